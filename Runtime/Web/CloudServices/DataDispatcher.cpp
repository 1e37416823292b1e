#include "Runtime/Web/CloudServices/DataDispatcher.h"

#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/CloudJobScheduler.h"
#include "Runtime/Web/CloudServices/CloudServiceFiles.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace OrvanEngine::CloudWebService
{
namespace
{
constexpr std::uint32_t kDefaultRetrySec = 60;

std::uint32_t NowSeconds()
{
    return std::uint32_t(GetWallClockSeconds());
}

// The 16 bytes of the body's 128-bit hash in memory order, as hex.
std::string BlockHashText(const std::string& text)
{
    std::uint64_t hash[2] = {0, 0};
    SpookyHash::Hash128(text.data(), text.size(), &hash[0], &hash[1]);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (const std::uint64_t half : hash)
    {
        for (int i = 0; i < 8; ++i)
        {
            const unsigned byte = unsigned(half >> (8 * i)) & 0xFF;
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        }
    }
    return out;
}

std::string JsonString(const std::string& text)
{
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    writer.String(text.data(), rapidjson::SizeType(text.size()));
    return std::string(out.GetString(), out.GetSize());
}

std::string Quoted(const std::string& key)
{
    return "\"" + key + "\"";
}
} // namespace

DataDispatcher::DataDispatcher(IRestClient& client) : client(client)
{
    downloader.SetListener(this);
}

DataDispatcher::~DataDispatcher()
{
    client.SetDownloader(nullptr);
}

bool DataDispatcher::Init(const std::string& newArchiveFolder, char* newBuffer, std::size_t newBufferSize,
                          ICloudJobScheduler* newScheduler)
{
    if (state.load() != std::int32_t(DispatcherState::NotInitialised))
        return false;
    archiveFolder = newArchiveFolder;
    buffer = newBuffer;
    bufferSize = newBufferSize;
    scheduler = newScheduler;
    current = nullptr;
    idle = 1;
    requestRunning = false;
    diskBlock.Clear();
    diskBlock.basePath = archiveFolder;
    writingFolder.clear();
    client.SetDownloader(&downloader);
    state = std::int32_t(DispatcherState::Stopped);
    return true;
}

bool DataDispatcher::Configure(const DispatcherConfig& newConfig)
{
    const std::int32_t current = state.load();
    if (current == std::int32_t(DispatcherState::NotInitialised))
        return false;
    if (current == std::int32_t(DispatcherState::Running))
        return true;
    config = &newConfig;
    client.SetUrl(config->eventsUrl);
    client.SetRequestHeader("Accept", "*/*");
    client.SetRequestHeader("Content-Type", "application/json");
    state = std::int32_t(DispatcherState::Running);
    // The job itself does nothing while a block is in hand.
    scheduler->ScheduleJob(ArchiveJob, this);
    return true;
}

bool DataDispatcher::Stop()
{
    std::int32_t expected = std::int32_t(DispatcherState::Running);
    if (!state.compare_exchange_strong(expected, std::int32_t(DispatcherState::Stopped)))
        return false;
    scheduler->ScheduleJob(PutAwayJob, this);
    return true;
}

void DataDispatcher::Shutdown()
{
    state = std::int32_t(DispatcherState::NotInitialised);
}

void DataDispatcher::ResetBackOff()
{
    retryIndex = 0;
    if (retryWait.load() != 0 && config != nullptr)
        retryWait = config->retryIntervalsSec.empty() ? kDefaultRetrySec : std::uint32_t(config->retryIntervalsSec[0]);
}

void DataDispatcher::RequestScan()
{
    scheduler->ScheduleJob(ArchiveJob, this);
}

void DataDispatcher::Poll()
{
    // A request that runs when the dispatcher stops is still heard out, so a
    // delivered batch is not sent again.
    if (requestRunning.load(std::memory_order_acquire))
        client.Poll();
    if (!IsRunning())
        return;
    const std::uint32_t wait = retryWait.load();
    if (wait != 0 && std::int64_t(NowSeconds()) - std::int64_t(retryStart.load()) >= std::int64_t(wait))
    {
        retryWait = 0;
        scheduler->ScheduleJob(RetryJob, this);
    }
}

void DataDispatcher::OnBlockWritten(EventBlock& block)
{
    writingFolder = block.folderName;
}

void DataDispatcher::OnBlockReady(EventBlock& block)
{
    writingFolder.clear();
    if (idle.load())
        TakeBlock(block);
}

void DataDispatcher::BackOff()
{
    const std::vector<std::int32_t>& intervals = config->retryIntervalsSec;
    if (retryIndex + 1 < intervals.size())
        ++retryIndex;
    retryStart = NowSeconds();
    retryWait = intervals.empty() ? kDefaultRetrySec : std::uint32_t(intervals[retryIndex]);
}

void DataDispatcher::OnDownloadDone(RestDownloader& finished)
{
    const std::int32_t status = client.StatusCode();
    const bool dropped = !finished.HasFailed() || (status >= 400 && status <= 499);
    // Release: what the main thread read of the client happens before the
    // worker's next start.
    requestRunning.store(false, std::memory_order_release);
    if (!IsRunning())
    {
        scheduler->ScheduleJob(dropped ? BatchDoneJob : PutAwayJob, this);
        return;
    }
    if (!dropped)
    {
        BackOff();
        return;
    }
    retryWait = 0;
    retryIndex = 0;
    scheduler->ScheduleJob(BatchDoneJob, this);
}

bool DataDispatcher::TakeBlock(EventBlock& block)
{
    if (!IsRunning())
        return false;
    idle = 0;
    block.acquired = 1;
    block.heldByDispatcher = 1;
    current = &block;
    if (SendBatch(block) != 0)
        return true;
    block.DeleteBlock();
    block.Clear();
    current = nullptr;
    idle = 1;
    return false;
}

std::uint64_t DataDispatcher::SendBatch(EventBlock& block)
{
    batchCount = block.records.size();
    if (config->maxEventsPerRequest > 0 && std::uint64_t(config->maxEventsPerRequest) < batchCount)
        batchCount = std::uint64_t(config->maxEventsPerRequest);
    if (batchCount == 0)
        return 0;

    std::string url = config->eventsUrl;
    body.clear();
    if (!config->eventsKey.empty() && config->singleDocument)
    {
        body += "{";
        if (!block.header.empty())
            body += Quoted(config->headerKey) + ":" + block.header + ",";
        body += Quoted(config->eventsKey) + ":[";
        bool first = true;
        for (std::uint64_t i = 0; i < batchCount; ++i)
        {
            const std::string& text = block.records[i]->text;
            if (text.empty())
                continue;
            if (!first)
                body += ",";
            body += text;
            first = false;
        }
        body += "]}";
    }
    else if (!config->eventsKey.empty())
    {
        if (!block.header.empty())
            body += "{" + Quoted(config->headerKey) + ":" + block.header + "}\n";
        for (std::uint64_t i = 0; i < batchCount; ++i)
        {
            if (!block.records[i]->text.empty())
                body += block.records[i]->text + "\n";
        }
    }
    else
    {
        if (!block.group.empty())
            url = config->eventsUrl + "/" + block.group;
        body = block.records[0]->text;
        batchCount = 1;
    }
    SetBatchHeaders(url);

    ++continuousCount;
    if (config->maxContinuousRequests > 0 && continuousCount > std::uint32_t(config->maxContinuousRequests) &&
        config->continuousPauseSec > 0)
    {
        retryStart = NowSeconds();
        retryWait = std::uint32_t(config->continuousPauseSec);
        continuousCount = 1;
        return batchCount;
    }
    Send();
    return batchCount;
}

void DataDispatcher::SetBatchHeaders(const std::string& url)
{
    // Every batch carries its own URL and content headers, whatever an
    // earlier group batch or a later reconfiguration left in the client.
    client.SetUrl(url);
    client.SetRequestHeader("Accept", "*/*");
    client.SetRequestHeader("Content-Type", "application/json");
    client.SetRequestHeader("event_count", std::to_string(batchCount));
    client.SetPostData(body.data(), body.size());
    client.SetRequestHeader("data_block_id", BlockHashText(body));
    client.SetRequestHeader("expired_session_dropped", std::to_string(expiredDropped));
    expiredDropped = 0;
    attempt = 0;
}

void DataDispatcher::Send()
{
    ++attempt;
    client.SetRequestHeader("data_retry_count", std::to_string(attempt));
    client.SetRequestHeader("continuous_request", std::to_string(continuousCount));
    if (client.StartPost())
    {
        requestRunning.store(true, std::memory_order_release);
        return;
    }
    // Nothing will report the end of a request that never started: wait and
    // try again like after a transport error.
    BackOff();
}

void DataDispatcher::BatchDoneJob(void* data)
{
    static_cast<DataDispatcher*>(data)->BatchDone();
}

void DataDispatcher::BatchDone()
{
    if (current != nullptr)
        current->RemoveFirst(std::size_t(batchCount));
    if (!IsRunning())
    {
        PutAway();
        return;
    }
    if (current != nullptr)
    {
        if (SendBatch(*current) != 0)
            return;
        if (!FinishBlock(*current))
            return;
    }
    SendFromArchive();
}

void DataDispatcher::PutAwayJob(void* data)
{
    DataDispatcher* dispatcher = static_cast<DataDispatcher*>(data);
    if (!dispatcher->requestRunning.load(std::memory_order_acquire) && !dispatcher->IsRunning())
        dispatcher->PutAway();
}

void DataDispatcher::PutAway()
{
    if (current == nullptr)
        return;
    // The folder is made to hold exactly the records not yet delivered.
    if (current->dirty)
    {
        if (current->records.empty())
            current->DeleteBlock();
        else
            current->WriteBlock();
    }
    current->Clear();
    current = nullptr;
    idle = 1;
}

bool DataDispatcher::FinishBlock(EventBlock& block)
{
    if (!block.DeleteBlock())
    {
        WriteCloudServiceFile(PathJoin(block.FolderPath(), "d"), std::string());
        SendDeleteFailedReport(block);
        return false;
    }
    block.Clear();
    current = nullptr;
    idle = 1;
    return true;
}

void DataDispatcher::ArchiveJob(void* data)
{
    static_cast<DataDispatcher*>(data)->SendFromArchive();
}

void DataDispatcher::SendFromArchive()
{
    while (current == nullptr && IsRunning())
    {
        EventBlock* block = ScanArchive();
        if (block == nullptr)
        {
            idle = 1;
            continuousCount = 0;
            return;
        }
        TakeBlock(*block);
    }
}

bool DataDispatcher::HasExpired(std::uint64_t createdAtSec) const
{
    const std::uint64_t now = GetWallClockSeconds();
    return createdAtSec != 0 && createdAtSec <= now && config->blockExpirySec > 0 &&
           std::uint64_t(config->blockExpirySec) <= now - createdAtSec;
}

EventBlock* DataDispatcher::ScanArchive()
{
    for (int pass = 0; pass < 2; ++pass)
    {
        std::set<std::string> entries;
        EnumerateIntoSet(archiveFolder.c_str(), 0, entries);
        if (entries.empty())
            return nullptr;
        for (const std::string& entry : entries)
        {
            const std::string name = PathLastComponent(entry);
            if (name == writingFolder)
                return nullptr;
            const bool listed = failedDeletes.count(name) != 0;
            if (!listed)
            {
                if (HasExpired(ParseBlockId(name) / 100000))
                    ++expiredDropped;
                else if (!PathExists(PathJoin(entry, "d").c_str()) && diskBlock.LoadBlock(name, buffer, bufferSize))
                    return &diskBlock;
            }
            diskBlock.Clear();
            diskBlock.folderName = name;
            if (diskBlock.DeleteBlock())
                failedDeletes.erase(name);
            else
                failedDeletes.insert(name);
            diskBlock.Clear();
        }
    }
    return nullptr;
}

void DataDispatcher::RetryJob(void* data)
{
    DataDispatcher* dispatcher = static_cast<DataDispatcher*>(data);
    EventBlock* block = dispatcher->current;
    if (block == nullptr || !dispatcher->IsRunning())
        return;
    if (dispatcher->HasExpired(block->createdAt))
    {
        ++dispatcher->expiredDropped;
        if (dispatcher->FinishBlock(*block))
            dispatcher->SendFromArchive();
        return;
    }
    dispatcher->Send();
}

void DataDispatcher::SendDeleteFailedReport(EventBlock& block)
{
    const std::string basePath = block.basePath;
    const std::string folder = block.folderName;
    const auto fileRecord = [](const char* fileName, std::uint8_t deleted, std::uint8_t locked) {
        return std::string("{\"name\":\"") + fileName + "\",\"result\":" + (deleted ? "1" : "0") +
               ",\"locked\":" + (locked ? "1" : "0") + "}";
    };
    const std::string files = "[" + fileRecord("e", block.eDeleted, block.eLocked) + "," +
                              fileRecord("s", block.sDeleted, block.sLocked) + "]";
    const std::string header = block.header;

    failedDeletes.insert(folder);
    batchCount = 1;
    block.Clear();
    current = nullptr;
    idle = 1;

    body = "{";
    if (!header.empty())
        body += Quoted(config->headerKey) + ":" + header + ",";
    body += Quoted(config->eventsKey) +
            ":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":" + JsonString(basePath) +
            ",\"folder\":" + JsonString(folder) + ",\"files\":" + files + "}}]}";
    SetBatchHeaders(config->eventsUrl);
    Send();
}
} // namespace OrvanEngine::CloudWebService
