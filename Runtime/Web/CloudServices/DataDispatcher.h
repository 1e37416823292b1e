#pragma once
// The data dispatcher of a service context: uploads event blocks in batches,
// one POST each through the context's REST client, and deletes a block's
// folder once every record went out. It takes closed blocks from the
// producer when idle and otherwise scans the archive folder (blocks of
// earlier runs included). Transport errors and 5xx answers are retried after
// a growing back-off until the block expires; 4xx answers drop the batch.
// After a run of back-to-back requests it pauses.
//
// Threads: Configure, Stop, ResetBackOff, Poll and OnDownloadDone run on the
// main thread; everything else (the producer's calls, body building, archive
// access and the start of each request) runs as jobs on the context's
// worker. The fields both sides touch are atomics; the rest follows the job
// order of the single worker.

#include "Runtime/Web/CloudServices/EventBlockProducer.h"
#include "Runtime/Web/CloudServices/RestClient.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace OrvanEngine::CloudWebService
{
class ICloudJobScheduler;

// Filled by the connect client from its configuration; read by reference.
struct DispatcherConfig
{
    std::uint8_t singleDocument = 1;
    std::int32_t maxEventsPerRequest = 1;       // 0: no limit
    std::int32_t blockExpirySec = 2592000;      // 0: never
    std::int32_t maxContinuousRequests = 20;    // 0: no limit
    std::int32_t continuousPauseSec = 60;       // 0: no pause
    std::string headerKey = "header";
    std::string eventsKey = "events";
    std::string eventsUrl;
    std::vector<std::int32_t> retryIntervalsSec;
};

enum class DispatcherState : std::int32_t
{
    NotInitialised = 0,
    Running = 1,
    Stopped = 3,
};

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    explicit DataDispatcher(IRestClient& client);
    ~DataDispatcher() override;
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;

    bool Init(const std::string& archiveFolder, char* buffer, std::size_t bufferSize, ICloudJobScheduler* scheduler);
    bool Configure(const DispatcherConfig& config);
    // The block in hand is put back into its folder once no request runs.
    bool Stop();
    void Shutdown();
    void ResetBackOff();
    void RequestScan();
    void Poll();

    void OnBlockWritten(EventBlock& block) override;
    void OnBlockReady(EventBlock& block) override;
    void OnDownloadDone(RestDownloader& downloader) override;

    DispatcherState GetState() const { return DispatcherState(state.load()); }
    bool IsIdle() const { return idle.load() != 0; }
    std::uint32_t GetRetryWait() const { return retryWait.load(); }
    bool IsRequestRunning() const { return requestRunning.load(std::memory_order_acquire); }

private:
    static void TakeBlockJob(void* data);
    static void BatchDoneJob(void* data);
    static void ArchiveJob(void* data);
    static void RetryJob(void* data);
    static void PutAwayJob(void* data);

    bool IsRunning() const { return state.load() == std::int32_t(DispatcherState::Running); }
    bool TakeBlock(EventBlock& block);
    std::uint64_t SendBatch(EventBlock& block);
    void SetBatchHeaders(const std::string& url);
    void Send();
    void BatchDone();
    // Deletes the block's folder and lets go of it; false when the folder
    // resisted (the delete-failed report went out instead).
    bool FinishBlock(EventBlock& block);
    void SendFromArchive();
    EventBlock* ScanArchive();
    void SendDeleteFailedReport(EventBlock& block);
    void PutAway();
    bool HasExpired(std::uint64_t createdAtSec) const;
    void BackOff();

    std::atomic<std::int32_t> state{0};
    const DispatcherConfig* config = nullptr;
    std::string archiveFolder;
    ICloudJobScheduler* scheduler = nullptr;
    std::string writingFolder;
    std::atomic<std::uint8_t> idle{1};
    char* buffer = nullptr;
    std::size_t bufferSize = 0;
    std::uint64_t batchCount = 0;
    std::uint64_t attempt = 0;
    std::uint64_t retryIndex = 0;
    std::atomic<std::uint32_t> retryStart{0};
    std::atomic<std::uint32_t> retryWait{0};
    std::uint32_t continuousCount = 0;
    std::uint32_t expiredDropped = 0;
    IRestClient& client;
    RestDownloader downloader;
    // Set on the worker once a request started, cleared on the main thread
    // when its end was taken: the hand-over point of the client between them.
    std::atomic<bool> requestRunning{false};
    std::string body;
    EventBlock* current = nullptr;
    EventBlock diskBlock;
    std::set<std::string> failedDeletes;
};
} // namespace OrvanEngine::CloudWebService
