#include "Runtime/Web/CloudServices/EventBlockProducer.h"

#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/FileUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/CloudJobScheduler.h"
#include "Runtime/Web/CloudServices/CloudServiceFiles.h"

#include <cinttypes>
#include <cstdio>

namespace OrvanEngine::CloudWebService
{
namespace
{
constexpr std::uint64_t kHeaderHashSeed = 0x12345678;
constexpr std::uint64_t kSequencesPerSecond = 100000;

// Process-wide: two blocks made in one second differ by it.
std::atomic<std::uint16_t> s_BlockSequence{0};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string EventLine(const QueuedEventRecord& record)
{
    std::string line;
    if (record.flags != 0)
        line = "(" + std::to_string(record.flags) + ")";
    line += record.text;
    line += '\n';
    return line;
}
} // namespace

std::string MakeBlockFolderName(std::uint64_t blockId, const std::string& header)
{
    std::uint64_t hash1 = kHeaderHashSeed;
    std::uint64_t hash2 = kHeaderHashSeed;
    SpookyHash::Hash128(header.data(), header.size(), &hash1, &hash2);
    char name[48];
    std::snprintf(name, sizeof name, "%" PRIu64 ".%08x", blockId, unsigned(std::uint32_t(hash1)));
    return name;
}

std::uint64_t ParseBlockId(const std::string& name)
{
    std::uint64_t value = 0;
    for (const char c : name)
    {
        if (!IsDigit(c))
            break;
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

void ParseEventLine(const std::string& line, std::string& text, std::uint32_t& flags)
{
    flags = 0;
    const std::size_t close = line.find(')');
    if (line.size() > 2 && line[0] == '(' && close != std::string::npos && close > 1)
    {
        std::uint64_t value = 0;
        std::size_t i = 1;
        for (; i < close && IsDigit(line[i]) && value <= UINT32_MAX; ++i)
            value = value * 10 + std::uint64_t(line[i] - '0');
        if (i == close && value <= UINT32_MAX)
        {
            flags = std::uint32_t(value);
            text = line.substr(close + 1);
            return;
        }
    }
    text = line;
}

EventBlock::~EventBlock()
{
    Clear();
}

void EventBlock::Clear()
{
    for (QueuedEventRecord* record : records)
        record->Release();
    records.clear();
    folderName.clear();
    group.clear();
    header.clear();
    acquired = 0;
    dirty = 0;
    heldByDispatcher = 0;
    timerArmed = 0;
    timeoutFired = 0;
    blockId = 0;
    createdAt = 0;
    sequence = 0;
    folderLocked = eDeleted = eLocked = sDeleted = sLocked = 0;
}

void EventBlock::RemoveFirst(std::size_t n)
{
    n = std::min(n, records.size());
    if (n == 0)
        return;
    for (std::size_t i = 0; i < n; ++i)
        records[i]->Release();
    records.erase(records.begin(), records.begin() + std::ptrdiff_t(n));
    dirty = 1;
}

void EventBlock::AssignId()
{
    createdAt = std::uint32_t(GetWallClockSeconds());
    sequence = s_BlockSequence.fetch_add(1, std::memory_order_relaxed);
    blockId = std::uint64_t(createdAt) * kSequencesPerSecond + sequence;
}

std::string EventBlock::FolderPath() const
{
    return PathJoin(basePath, folderName);
}

bool EventBlock::WriteBlock()
{
    if (folderName.empty())
    {
        if (blockId == 0)
            AssignId();
        folderName = MakeBlockFolderName(blockId, header);
    }
    const std::string folder = FolderPath();
    if (!CreateDirectoryAt(folder, false))
        return false;
    std::string events;
    for (const QueuedEventRecord* record : records)
        events += EventLine(*record);
    bool written = WriteCloudServiceFile(PathJoin(folder, "e"), events);
    written = WriteCloudServiceFile(PathJoin(folder, "s"), header) && written;
    if (!group.empty())
        written = WriteCloudServiceFile(PathJoin(folder, "g"), group) && written;
    if (written)
        dirty = 0;
    return written;
}

bool EventBlock::LoadBlock(const std::string& name, char* buffer, std::size_t bufferSize)
{
    Clear();
    folderName = name;
    blockId = ParseBlockId(name);
    createdAt = std::uint32_t(std::min<std::uint64_t>(blockId / kSequencesPerSecond, UINT32_MAX));
    sequence = std::uint16_t(blockId % kSequencesPerSecond);
    const std::string folder = FolderPath();

    bool eventsRead = false;
    FileAccessor file;
    if (bufferSize != 0 && file.Open(PathJoin(folder, "e").c_str(), kFileModeRead, 0))
    {
        eventsRead = true;
        std::string pending;
        for (;;)
        {
            std::uint64_t got = 0;
            if (!file.Read(bufferSize, buffer, &got) || got == 0)
                break;
            pending.append(buffer, std::size_t(got));
            std::size_t start = 0;
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n', start))
            {
                if (end > start)
                {
                    std::string text;
                    std::uint32_t flags = 0;
                    ParseEventLine(pending.substr(start, end - start), text, flags);
                    records.push_back(new QueuedEventRecord(std::move(text), std::string(), flags));
                }
                start = end + 1;
            }
            pending.erase(0, start);
        }
        file.Close();
    }
    const bool headerRead = ReadTextFile(header, PathJoin(folder, "s").c_str());
    if (!ReadTextFile(group, PathJoin(folder, "g").c_str()))
        group.clear();
    if (!eventsRead && !headerRead)
        return false;
    dirty = 0;
    return true;
}

bool EventBlock::DeleteBlock()
{
    folderLocked = eDeleted = eLocked = sDeleted = sLocked = 0;
    const std::string folder = FolderPath();
    const auto deleteFolder = [&folder] {
        DeleteFileOrDirectory(folder.c_str());
        return !IsDirectoryCreated(folder.c_str());
    };
    if (deleteFolder() || deleteFolder())
        return true;

    folderLocked = IsPathLocked(folder.c_str()) ? 1 : 0;
    const auto diagnose = [&folder](const char* fileName, std::uint8_t& deleted, std::uint8_t& locked) {
        const std::string path = PathJoin(folder, fileName);
        if (!PathExists(path.c_str()) || DeleteFileOrDirectory(path.c_str()))
        {
            deleted = 1;
            return;
        }
        locked = IsPathLocked(path.c_str()) ? 1 : 0;
        FileAccessor file;
        if (file.Open(path.c_str(), kFileModeReadWrite, 0))
        {
            std::uint64_t written = 0;
            file.WriteAt(0, 1, "\n", &written);
            file.Close();
        }
        deleted = DeleteFileOrDirectory(path.c_str()) ? 1 : 0;
    };
    diagnose("e", eDeleted, eLocked);
    diagnose("s", sDeleted, sLocked);
    return deleteFolder();
}

EventBlockProducer::EventBlockProducer() = default;

EventBlockProducer::~EventBlockProducer() = default;

bool EventBlockProducer::IsProducing() const
{
    const std::int32_t current = state.load();
    return current == std::int32_t(ProducerState::Running) || current == std::int32_t(ProducerState::Paused);
}

bool EventBlockProducer::Init(const std::string& archiveFolder, ICloudJobScheduler* newScheduler)
{
    if (state.load() != std::int32_t(ProducerState::NotInitialised))
        return false;
    for (std::int32_t i = 0; i < kBlockCount; ++i)
    {
        blocks[i].Clear();
        blocks[i].slotIndex = i;
        blocks[i].producer = this;
        blocks[i].basePath = archiveFolder;
    }
    scheduler = newScheduler;
    currentBlock = kNoBlock;
    state = std::int32_t(ProducerState::Stopped);
    return true;
}

bool EventBlockProducer::Configure(const std::string& newHeader, std::int32_t newEventsPerBlock,
                                   std::int32_t newBlockTimeoutSec)
{
    const std::int32_t current = state.load();
    if (current == std::int32_t(ProducerState::NotInitialised))
        return false;
    if (current == std::int32_t(ProducerState::Running))
        return true;
    header = newHeader;
    eventsPerBlock = newEventsPerBlock;
    blockTimeoutSec = newBlockTimeoutSec;
    timerArmedFlag = 0;
    armedKey = 0;
    observedKey = 0;
    observedSince = 0;
    state = std::int32_t(ProducerState::Running);
    return true;
}

bool EventBlockProducer::Pause(bool flush)
{
    std::int32_t expected = std::int32_t(ProducerState::Running);
    if (!state.compare_exchange_strong(expected, std::int32_t(ProducerState::Paused)))
        return false;
    if (flush)
        scheduler->ScheduleJob(FlushJob, this);
    return true;
}

bool EventBlockProducer::RequestFlush()
{
    if (state.load() == std::int32_t(ProducerState::NotInitialised))
        return false;
    scheduler->ScheduleJob(FlushJob, this);
    return true;
}

bool EventBlockProducer::StopProducing()
{
    if (!IsProducing())
        return false;
    state = std::int32_t(ProducerState::Stopped);
    timerArmedFlag = 0;
    // As a job, after the adds already queued, so the block is never touched
    // by two threads; in the stopped state it is written, not offered.
    scheduler->ScheduleJob(FlushJob, this);
    return true;
}

void EventBlockProducer::Shutdown()
{
    state = std::int32_t(ProducerState::NotInitialised);
}

bool EventBlockProducer::Add(QueuedEventRecord* record)
{
    if (record == nullptr || !IsProducing())
        return false;
    pendingJobs.fetch_add(1);
    record->producer = this;
    record->Retain();
    if (!scheduler->ScheduleJob(AddJob, record))
    {
        pendingJobs.fetch_sub(1);
        record->Release();
        return false;
    }
    return true;
}

void EventBlockProducer::AddJob(void* data)
{
    QueuedEventRecord* record = static_cast<QueuedEventRecord*>(data);
    EventBlockProducer* producer = record->producer;
    producer->AddStep(*record);
    record->Release();
    producer->pendingJobs.fetch_sub(1);
}

void EventBlockProducer::FlushJob(void* data)
{
    EventBlockProducer* producer = static_cast<EventBlockProducer*>(data);
    const std::int32_t current = producer->currentBlock.load();
    if (current != kNoBlock)
        producer->CloseBlock(producer->blocks[current]);
}

void EventBlockProducer::TimeoutJob(void* data)
{
    EventBlock* block = static_cast<EventBlock*>(data);
    EventBlockProducer* producer = block->producer;
    if (block->timerArmed && block->timeoutFired && producer->IsProducing())
        producer->CloseBlock(*block);
}

EventBlock* EventBlockProducer::AcquireBlock()
{
    for (std::int32_t i = 0; i < kBlockCount; ++i)
    {
        if (!blocks[i].acquired)
        {
            blocks[i].acquired = 1;
            blocks[i].header = header;
            currentBlock = i;
            return &blocks[i];
        }
    }
    currentBlock = kNoBlock;
    return nullptr;
}

void EventBlockProducer::AddStep(QueuedEventRecord& record)
{
    const std::int32_t current = currentBlock.load();
    EventBlock* block = current != kNoBlock ? &blocks[current] : AcquireBlock();
    if (block == nullptr)
        return;
    if (!record.group.empty())
    {
        if (!block->group.empty() && block->group != record.group)
        {
            CloseBlock(*block);
            block = AcquireBlock();
            if (block == nullptr)
                return;
            block->group = record.group;
        }
        else if (block->group.empty())
        {
            block->group = record.group;
        }
    }
    record.Retain();
    block->records.push_back(&record);
    if (block->blockId == 0)
        block->AssignId();
    block->dirty = 1;

    bool full = std::int64_t(block->records.size()) >= std::int64_t(eventsPerBlock);
    if (IsProducing())
    {
        if ((record.flags & kDispatchSendNow) != 0)
        {
            full = true;
        }
        else if ((record.flags & kDispatchWriteNow) != 0)
        {
            if (block->WriteBlock() && block->records.size() == 1 && listener != nullptr)
                listener->OnBlockWritten(*block);
        }
        if (!block->timerArmed && !full)
        {
            armedKey = block->Key();
            block->timerArmed = 1;
            block->timeoutFired = 0;
            timerArmedFlag = 1;
        }
        if (full)
            CloseBlock(*block);
    }
    else if (full || pendingJobs.load() == 1)
    {
        CloseBlock(*block);
    }
}

void EventBlockProducer::CloseBlock(EventBlock& block)
{
    timerArmedFlag = 0;
    std::int32_t expected = block.slotIndex;
    currentBlock.compare_exchange_strong(expected, kNoBlock);
    block.timerArmed = 0;
    block.timeoutFired = 0;
    if (block.dirty)
        block.WriteBlock();
    if (IsProducing() && listener != nullptr)
        listener->OnBlockReady(block);
    if (!block.heldByDispatcher)
        block.Clear();
}

void EventBlockProducer::CheckTimeout()
{
    if (state.load() != std::int32_t(ProducerState::Running) || timerArmedFlag.load() == 0)
        return;
    const std::int64_t now = std::int64_t(GetWallClockSeconds());
    const std::uint64_t armed = armedKey.load();
    if (armed != observedKey)
    {
        observedKey = armed;
        observedSince = now;
    }
    if (now - observedSince < std::int64_t(blockTimeoutSec))
        return;
    std::int32_t expected = 1;
    if (!timerArmedFlag.compare_exchange_strong(expected, 0))
        return;
    EventBlock& block = blocks[(observedKey & 0xFFFF) % kBlockCount];
    block.timeoutFired = 1;
    scheduler->ScheduleJob(TimeoutJob, &block);
}
} // namespace OrvanEngine::CloudWebService
