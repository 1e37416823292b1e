/*
 * Runs one cloud service: events pass from the producer to the dispatcher, while files are
 * downloaded, written and read in the same folder. Start brings up the worker before the parts
 * that use it, and Stop takes them down before the worker ends. Between the two, Update must be
 * called regularly, since downloads, the block timeout and the dispatcher's polling advance only
 * there. The started flag gates the operations, and the reference count decides when the object is
 * deleted.
 */
#include "Runtime/Web/CloudServices/CloudServiceContext.h"

#include "Runtime/Core/Utilities/FileUtilities.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/CloudWebServicesManager.h"

namespace OrvanEngine::CloudWebService
{
const char* GetCloudServiceName(CloudServiceKind kind)
{
    switch (kind)
    {
        case CloudServiceKind::Analytics:
            return "Analytics";
        case CloudServiceKind::EditorAnalytics:
            return "EditorAnalytics";
        default:
            return nullptr;
    }
}

CloudServiceContext::CloudServiceContext(CloudWebServicesManager* manager, CloudServiceKind kind,
                                         const char* serviceName)
    : manager(manager), kind(kind), serviceName(serviceName != nullptr ? serviceName : ""), dispatcher(restClient)
{
}

CloudServiceContext::~CloudServiceContext()
{
    Stop();
}

bool CloudServiceContext::Start(const std::string& key)
{
    if (started)
        return false;
    contextKey = key;
    std::string dataFolder = GetPersistentDataFolder();
    if (dataFolder.empty())
        dataFolder = GetTemporaryCacheFolder();
    // With key "k" and the Analytics service this gives "<data>/Orvan/k/Analytics"; the archive is
    // a subfolder of it.
    folder = dataFolder + "/Orvan/" + contextKey + "/" + serviceName;
    archiveFolder = PathJoin(folder, "ArchivedEvents");
    // A folder that cannot be made only makes the archive writes fail.
    CreateDirectoryRecursive(archiveFolder);

    // Has to come before both Init calls, because the scheduler silently drops jobs while it is
    // stopped.
    scheduler.Start();
    readBuffer = std::make_unique<char[]>(kReadBufferSize);
    producer.Init(archiveFolder, &scheduler);
    // The dispatcher gets a bare pointer; the buffer stays owned here and has to outlive the
    // worker's jobs.
    dispatcher.Init(archiveFolder, readBuffer.get(), kReadBufferSize, &scheduler);
    producer.SetListener(&dispatcher);
    if (manager != nullptr)
        manager->AddActiveContext(this);
    started = 1;
    return true;
}

bool CloudServiceContext::Stop()
{
    if (!started)
        return false;
    started = 0;
    if (manager != nullptr)
        manager->RemoveActiveContext(this);
    // The open block is written and the block in hand put back into its
    // folder by jobs that the scheduler still runs before its worker ends.
    producer.StopProducing();
    dispatcher.Stop();
    producer.Shutdown();
    dispatcher.Shutdown();
    // Blocks until the queued jobs have run. Only then may the read buffer go, and after this no
    // read job can still hold a pointer to this context.
    scheduler.Stop();
    readBuffer.reset();
    downloads.clear();
    return true;
}

void CloudServiceContext::Release()
{
    // fetch_sub returns the count before the decrement, so only the caller that saw 1 goes on to
    // free the object.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Needs the manager pointer to leave the active list. The destructor calls Stop again, which
    // then finds the context stopped and does nothing.
    Stop();
    if (manager != nullptr)
        manager->ForgetContext(this);
    delete this;
}

bool CloudServiceContext::ConfigureProducer(const std::string& header, std::int32_t eventsPerBlock,
                                            std::int32_t blockTimeoutSec)
{
    return started && producer.Configure(header, eventsPerBlock, blockTimeoutSec);
}

bool CloudServiceContext::PauseProducer(bool flush)
{
    return started && producer.Pause(flush);
}

bool CloudServiceContext::StopProducer()
{
    return started && producer.StopProducing();
}

bool CloudServiceContext::ConfigureDispatcher(const DispatcherConfig& config, const WWWRestHeaderMap& requestHeaders)
{
    if (!started)
        return false;
    dispatcherConfig = config;
    // The dispatcher was built over this same client, so the headers are in place before it is
    // configured.
    restClient.RequestHeaders() = requestHeaders;
    return dispatcher.Configure(dispatcherConfig);
}

bool CloudServiceContext::StopDispatcher()
{
    return started && dispatcher.Stop();
}

void CloudServiceContext::ResetRetry()
{
    dispatcher.ResetBackOff();
}

bool CloudServiceContext::QueueEvent(QueuedEventRecord* record)
{
    return started && producer.Add(record);
}

bool CloudServiceContext::FlushAll()
{
    if (!started)
        return false;
    dispatcher.RequestScan();
    producer.RequestFlush();
    return true;
}

bool CloudServiceContext::DownloadFile(const std::string& name, const std::string& url,
                                       const WWWRestHeaderMap* requestHeaders)
{
    if (!started)
        return false;
    auto download = std::make_unique<Download>();
    download->SetName(name);
    download->GetClient().SetUrl(url);
    // Nothing has been queued yet, so a target that cannot be set leaves the other downloads as
    // they were.
    if (!download->SetTargetFile(PathJoin(folder, name)))
        return false;
    if (requestHeaders != nullptr)
        download->GetClient().RequestHeaders() = *requestHeaders;
    downloads.push_back(std::move(download));
    // A size of 1 means that no other download is in progress. Otherwise the new one waits until
    // Update has removed those ahead of it.
    if (downloads.size() == 1)
        StartFrontDownload();
    return true;
}

void CloudServiceContext::StartFrontDownload()
{
    Download& front = *downloads.front();
    // A request that cannot start is reported as failed by the next update.
    if (!front.GetClient().StartGet())
        front.OnFailure();
}

bool CloudServiceContext::WriteFile(const std::string& name, const std::string& text)
{
    if (!started)
        return false;
    RestFileDownloader writer;
    if (!writer.SetTargetFile(PathJoin(folder, name)))
        return false;
    // Uses the downloader as a plain file writer. A short write, say 3 of 5 bytes, gives false
    // whatever the finishing step reports, and HasFailed is asked last so that a failure while
    // finishing counts too.
    const bool all = writer.OnData(text.data(), text.size()) == text.size();
    writer.OnSuccess();
    return all && !writer.HasFailed();
}

bool CloudServiceContext::ReadFolderFile(const std::string& name, std::string& out) const
{
    // Does not look at started: reads still queued when Stop clears the flag run before the worker
    // ends, and they come through here.
    return ReadTextFile(out, PathJoin(folder, name).c_str());
}

bool CloudServiceContext::ReadFile(const std::string& name, std::string& out)
{
    return started && ReadFolderFile(name, out);
}

bool CloudServiceContext::ReadFileAsync(const std::string& name)
{
    if (!started)
        return false;
    // The request's single reference passes to the job, which releases it after the listener call;
    // a listener that keeps the request must retain it.
    return scheduler.ScheduleJob(ReadFileJob, new FileReadRequest(name, this));
}

void CloudServiceContext::ReadFileJob(void* data)
{
    FileReadRequest* request = static_cast<FileReadRequest*>(data);
    CloudServiceContext* context = request->context;
    std::string content;
    const bool success = context->ReadFolderFile(request->name, content);
    // Failed reads are reported as well. Their content is empty, just like that of an empty file,
    // so success has to be checked.
    if (context->listener != nullptr)
        context->listener->OnFileRead(*request, content, success);
    request->Release();
}

void CloudServiceContext::Update()
{
    if (!downloads.empty())
    {
        Download& front = *downloads.front();
        front.GetClient().Poll();
        if (front.IsDone())
        {
            front.CompareETag();
            if (listener != nullptr)
            {
                listener->OnFileDownloaded(front.GetName(), front.GetETag(), front.GetChanged() != 0,
                                           front.GetClient().StatusCode());
            }
            // Removed only after the report. If the listener queues another download, the finished
            // one still counts, so the size is 2 and the new one is started below, not twice. The
            // reference to the front entry stays valid even if the vector grows, as its elements
            // are pointers, but it ends with this erase.
            downloads.erase(downloads.begin());
            if (!downloads.empty())
                StartFrontDownload();
        }
    }
    producer.CheckTimeout();
    dispatcher.Poll();
}
} // namespace OrvanEngine::CloudWebService
