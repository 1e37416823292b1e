#pragma once
// The working set behind one cloud service: its folders, a worker
// (CloudJobScheduler), the block producer, the data dispatcher with the REST
// client it posts through, and a queue of file downloads. Made by the
// CloudWebServicesManager; freed when its last reference goes.
//
// Threads: every operation runs on the main thread, as does the per-frame
// Update; producer and dispatcher work, archive access and asynchronous
// reads (with their listener call) run on the context's worker. Operations
// on a context that is not started answer false and do nothing, except
// SetListener and ResetRetry.

#include "Runtime/Web/CloudServices/CloudJobScheduler.h"
#include "Runtime/Web/CloudServices/DataDispatcher.h"
#include "Runtime/Web/CloudServices/EventBlockProducer.h"
#include "Runtime/Web/CloudServices/RestClient.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrvanEngine::CloudWebService
{
class CloudServiceContext;
class CloudWebServicesManager;

enum class CloudServiceKind : std::int32_t
{
    Unknown = 0,
    Analytics = 1,
    EditorAnalytics = 2,
    Reserved = 3,
};

// One asynchronous read: the file's name and its context. Created with one
// reference.
class FileReadRequest : public CloudServiceAllocated
{
public:
    FileReadRequest(std::string name, CloudServiceContext* context) : name(std::move(name)), context(context) {}

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    std::string name;
    CloudServiceContext* context;

private:
    std::atomic<std::int32_t> refCount{1};
};

class ICloudServiceHandlerListener
{
public:
    // Main thread, from the per-frame update.
    virtual void OnFileDownloaded(const std::string& name, const std::string& etag, bool changed,
                                  std::int32_t status) = 0;
    // The context's worker.
    virtual void OnFileRead(FileReadRequest& request, const std::string& content, bool success) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

class CloudServiceContext : public CloudServiceAllocated
{
public:
    static constexpr std::size_t kReadBufferSize = 2048;

    CloudServiceContext(CloudWebServicesManager* manager, CloudServiceKind kind, const char* serviceName);
    ~CloudServiceContext();
    CloudServiceContext(const CloudServiceContext&) = delete;
    CloudServiceContext& operator=(const CloudServiceContext&) = delete;

    // False when already started.
    bool Start(const std::string& key);
    void SetListener(ICloudServiceHandlerListener* newListener) { listener = newListener; }
    // False when not started; waits for the worker.
    bool Stop();
    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release stops the context, removes it from its manager and
    // frees it.
    void Release();

    bool ConfigureProducer(const std::string& header, std::int32_t eventsPerBlock, std::int32_t blockTimeoutSec);
    bool PauseProducer(bool flush);
    bool StopProducer();
    bool ConfigureDispatcher(const DispatcherConfig& config, const WWWRestHeaderMap& requestHeaders);
    bool StopDispatcher();
    void ResetRetry();
    // The producer takes its own reference; false while it is not
    // configured (the caller's reference is untouched either way).
    bool QueueEvent(QueuedEventRecord* record);
    bool FlushAll();

    // Queues a download of the URL into the file of that name in the
    // context's folder; it starts once the ones before it were reported.
    bool DownloadFile(const std::string& name, const std::string& url, const WWWRestHeaderMap* requestHeaders);
    // True only when every byte reached the file (old content kept otherwise).
    bool WriteFile(const std::string& name, const std::string& text);
    // False, with out untouched, when the file cannot be read.
    bool ReadFile(const std::string& name, std::string& out);
    bool ReadFileAsync(const std::string& name);

    // The per-frame step: downloads, the producer's timeout, the dispatcher.
    void Update();

    CloudServiceKind GetKind() const { return kind; }
    bool IsStarted() const { return started != 0; }
    const std::string& GetFolder() const { return folder; }
    const std::string& GetArchiveFolder() const { return archiveFolder; }
    EventBlockProducer& GetProducer() { return producer; }
    DataDispatcher& GetDispatcher() { return dispatcher; }
    void DetachManager() { manager = nullptr; }

private:
    using Download = WebFileDownloader<WWWRestClient, WWWRestHeaderMap>;

    static void ReadFileJob(void* data);
    bool ReadFolderFile(const std::string& name, std::string& out) const;
    void StartFrontDownload();

    CloudWebServicesManager* manager;
    CloudServiceKind kind;
    std::string contextKey;
    std::string serviceName;
    std::string folder;
    std::string archiveFolder;
    DispatcherConfig dispatcherConfig;
    CloudJobScheduler scheduler;
    WWWRestClient restClient;
    EventBlockProducer producer;
    DataDispatcher dispatcher;
    std::unique_ptr<char[]> readBuffer;
    std::uint8_t started = 0;
    std::atomic<std::int32_t> refCount{1};
    std::vector<std::unique_ptr<Download>> downloads;
    ICloudServiceHandlerListener* listener = nullptr;
};

// The service name of a kind; null for kinds that get no context.
const char* GetCloudServiceName(CloudServiceKind kind);
} // namespace OrvanEngine::CloudWebService
