#pragma once
// The engine's analytics client. It follows the connect service's session
// states, fetches its configuration with an ETag, keeps a few values across
// runs, stamps and serialises events and hands them to its cloud service
// context, holding them back until it runs.
//
// Main thread, except OnFileRead, which the context calls on its worker: it
// only passes the text on to the main thread. `state` is atomic and
// `pending` is guarded because events may be queued from any thread.

#include "Runtime/Web/CloudServices/CloudServiceContext.h"
#include "Runtime/Web/CloudServices/DataDispatcher.h"
#include "Runtime/Web/Connect/ConnectConfig.h"
#include "Runtime/Web/Connect/LifecycleEvents.h"
#include "Runtime/Web/Connect/OrvanConnectService.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace OrvanEngine::CloudWebService
{
class CloudServiceEvent;
class QueuedEventRecord;
} // namespace OrvanEngine::CloudWebService

namespace OrvanEngine::Connect
{
class BaseOrvanConnectClient : public CloudWebService::ICloudServiceHandlerListener
{
public:
    void OnFileDownloaded(const std::string& name, const std::string& etag, bool changed,
                          std::int32_t status) override;
    void OnFileRead(CloudWebService::FileReadRequest& request, const std::string& content, bool success) override;
    ~BaseOrvanConnectClient() override;

    bool RequestState(std::int32_t requested);
    bool Start(const std::string& appId);
    bool Stop();
    bool QueueEvent(CloudWebService::CloudServiceEvent& event, bool force);
    void OnSessionState(std::int32_t serviceState, std::uint64_t sessionId, std::uint64_t elapsedMs);

    std::int32_t GetState() const { return state.load(); }
    std::int32_t GetProtocolVersion() const { return protocolVersion; }
    const ConnectConfig& GetConfig() const { return config; }
    BasePersistentValues& GetValues() { return *values; }
    const CommonHeader& GetCommonHeader() const { return common; }
    CloudWebService::CloudServiceContext* GetContext() const { return context; }
    const CloudWebService::DispatcherConfig& GetDispatcherConfig() const { return dispatcherConfig; }
    bool IsConfigApplied() const { return configApplied; }
    std::size_t GetPendingCount();
    // The serialised events waiting for the running state, in order.
    std::vector<std::string> GetPendingTexts();

    // Runs on the main thread after a read of the configuration file.
    void ApplyConfig();

protected:
    BaseOrvanConnectClient(const char* serviceName, BasePersistentValues& values);

    virtual CloudWebService::CloudServiceContext* CreateServiceContext() = 0;
    virtual void OnStarting();
    virtual void OnConfiguring();
    virtual void OnRunning();
    virtual void ReportRunningTime();
    virtual void OnPaused();
    virtual void OnStopped();
    virtual void SendAppRunning();
    // The lifecycle events of a new session and the device-information
    // check, and the stop event.
    virtual void QueueSessionEvents(bool newSession);
    virtual void QueueStopEvent();
    virtual void RequestAdsId() {}
    void CheckDeviceInfo(bool installedBefore);

    void DownloadConfig();
    void LoadValues();
    void SaveValues();
    void StoreState(std::int32_t newState);
    void DropPending();

    std::atomic<std::int32_t> state{kClientNotStarted};
    std::int32_t protocolVersion = 0;
    const char* serviceName;
    std::string appId;
    std::uint64_t sessionId = 0;
    std::uint64_t sessionElapsedMs = 0;
    bool sessionChanged = false;
    bool canWriteFiles = false;
    bool configApplied = false;
    bool configLoaded = false;
    bool connectEnabled = true;
    std::string configUrlOverride;
    std::string eventUrlOverride;
    CloudWebService::DispatcherConfig dispatcherConfig;
    CloudWebService::CloudServiceContext* context = nullptr;
    std::mutex queueMutex;
    CommonHeader common;
    ConnectConfig config;
    BasePersistentValues* values;
    std::vector<CloudWebService::QueuedEventRecord*> pending;
    // The device facts last reported in this run.
    std::optional<DeviceInfoFacts> deviceInfoCache;
    // The last read of the configuration file, from the worker to the main
    // thread (under queueMutex).
    std::string readText;
    bool readSucceeded = false;

private:
    static void OnConfigReadOnMainThread(void* client);
    void OnConfigRead();
};

class OrvanConnectClient : public BaseOrvanConnectClient, public IAdsIdListener
{
public:
    OrvanConnectClient();
    ~OrvanConnectClient() override;

    void Register();
    void Unregister();

    void OnAdsIdReceived(const std::string& adsId, bool trackingEnabled, const std::string& error) override;

    PersistentValues& GetPersistentValues() { return persistentValues; }

protected:
    CloudWebService::CloudServiceContext* CreateServiceContext() override;

private:
    PersistentValues persistentValues;
    bool registered = false;
};
} // namespace OrvanEngine::Connect
