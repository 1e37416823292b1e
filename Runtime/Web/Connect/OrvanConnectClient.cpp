/*
 * Turns session states into client states and carries events from callers to the cloud service
 * context. OnSessionState starts the client when needed and passes a request to RequestState,
 * which picks the handler that stores the new state and does its work. Configuration takes two
 * reads: OnConfigRead first loads the stored copy and the saved values and begins a download, then
 * applies what is on disk once the download has ended. Applying it lets a configuring client run,
 * and OnRunning sets up the context and hands over the events held in pending.
 */
#include "Runtime/Web/Connect/OrvanConnectClient.h"

#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/Folders.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Web/Connect/DeviceFacts.h"
#include "Runtime/Web/Connect/OrvanConnectSettings.h"

#include <set>

namespace OrvanEngine::Connect
{
using CloudWebService::CloudServiceContext;
using CloudWebService::QueuedEventRecord;

namespace
{
constexpr const char* kPlatformName = "iPhonePlayer";
constexpr const char* kConfigFile = "config";
constexpr const char* kValuesFile = "values";
constexpr const char* kValuesPreference = "orvan.analytics_values";

// Empty without settings. With them, the call may create and save a new id, so it is more than a
// plain read.
std::string CloudUserId()
{
    OrvanConnectSettings* settings = GetConnectSettingsOrNull();
    return settings != nullptr ? settings->GetCloudUserId() : std::string();
}

// Clients that main-thread callbacks may still reach; a callback posted by
// a client destroyed since finds it gone.
std::mutex gLiveClientsMutex;
std::set<const void*> gLiveClients;

bool IsLive(const void* client)
{
    // The lock is released before the caller uses the client, so the answer holds only while
    // clients are destroyed on the thread that asks.
    std::lock_guard<std::mutex> lock(gLiveClientsMutex);
    return gLiveClients.count(client) != 0;
}

void OnSessionStateChanged(void* client, int state, unsigned long long sessionId, unsigned long long elapsedMs)
{
    static_cast<BaseOrvanConnectClient*>(client)->OnSessionState(state, sessionId, elapsedMs);
}
} // namespace

// Only the address of values is taken. The derived class passes a member of its own that is not
// constructed yet, so nothing may be read through it here.
BaseOrvanConnectClient::BaseOrvanConnectClient(const char* serviceName, BasePersistentValues& values)
    : serviceName(serviceName), values(&values)
{
    std::lock_guard<std::mutex> lock(gLiveClientsMutex);
    gLiveClients.insert(this);
}

BaseOrvanConnectClient::~BaseOrvanConnectClient()
{
    {
        // Leaving the live set comes first, so that a configuration callback still waiting on the
        // main thread finds no client.
        std::lock_guard<std::mutex> lock(gLiveClientsMutex);
        gLiveClients.erase(this);
    }
    DropPending();
    if (context != nullptr)
    {
        // The listener is cleared before the reference is given up, because the context can have
        // other holders and must not call a destroyed client.
        context->SetListener(nullptr);
        context->Release();
    }
}

void BaseOrvanConnectClient::StoreState(std::int32_t newState)
{
    // On failure compare_exchange_weak reloads expected, so the loop ends with newState in place
    // whatever another thread stored meanwhile.
    std::int32_t expected = state.load();
    while (!state.compare_exchange_weak(expected, newState))
    {
    }
}

bool BaseOrvanConnectClient::RequestState(std::int32_t requested)
{
    // The resolver may answer with another state than the one requested. This class itself never
    // requests kClientConfiguring, so that handler runs on the resolver's decision. The result is
    // true when a handler ran, not when the requested state was reached.
    const std::int32_t next =
        ResolveConnectTransition(state.load(), requested, connectEnabled, configApplied, sessionChanged);
    switch (next)
    {
    case kClientStarting: OnStarting(); break;
    case kClientConfiguring: OnConfiguring(); break;
    case kClientRunning: OnRunning(); break;
    case kClientPaused: OnPaused(); break;
    case kClientStopped: OnStopped(); break;
    default: return false;
    }
    return true;
}

bool BaseOrvanConnectClient::Start(const std::string& id)
{
    // An empty id leaves the client untouched. Otherwise the result is true even if RequestState
    // refuses the change, so it tells only that the id was accepted.
    if (id.empty())
        return false;
    appId = id;
    RequestState(kClientStarting);
    return true;
}

bool BaseOrvanConnectClient::Stop()
{
    // A client that never started, or has no context, has nothing to flush or stop.
    if (state.load() == kClientNotStarted || context == nullptr)
        return false;
    return RequestState(kClientStopped);
}

void BaseOrvanConnectClient::OnSessionState(std::int32_t serviceState, std::uint64_t id, std::uint64_t elapsedMs)
{
    // Compared before sessionId is overwritten. With 0 held, a start with id 7 gives true and a
    // later resume with id 7 gives false.
    sessionChanged = id != sessionId;
    sessionId = id;
    sessionElapsedMs = elapsedMs;
    if (serviceState == kSessionPaused)
    {
        RequestState(kClientPaused);
        return;
    }
    if (serviceState == kSessionStopped)
    {
        Stop();
        return;
    }
    const std::int32_t current = state.load();
    // A stopped client passes through starting again, so a new session after a stop works like the
    // first one.
    if (current == kClientNotStarted || current == kClientStopped)
    {
        if (OrvanConnectSettings* settings = GetConnectSettingsOrNull(); settings != nullptr && settings->testMode)
        {
            // An empty test address leaves the override alone, and the address from the
            // configuration is used instead.
            if (!settings->testConfigUrl.empty())
                configUrlOverride = settings->testConfigUrl;
            if (!settings->testEventUrl.empty())
                eventUrlOverride = settings->testEventUrl;
        }
        // Without player settings the id is empty, Start refuses it and the client stays in its
        // present state.
        if (!Start(GetPlayerSettingsRaw() != nullptr ? GetPlayerSettings().cloudProjectId : std::string()))
            return;
    }
    // Going on with the same session skips RequestAdsId, which is called for a start or a new
    // session.
    if (serviceState == kSessionResumed && !sessionChanged)
    {
        RequestState(kClientRunning);
        return;
    }
    if (RequestState(kClientRunning))
        RequestAdsId();
}

void BaseOrvanConnectClient::OnStarting()
{
    StoreState(kClientStarting);
    // A restart must apply a configuration again, but configLoaded is kept, so OnConfiguring can
    // skip the first read and download at once.
    configApplied = false;
    common.appid = appId;
    common.userid = CloudUserId();
    common.sdk_ver = std::string("u") + kOrvanVersionString;
    common.platform = kPlatformName;
    common.localprojectid =
        GetPlayerSettingsRaw() != nullptr ? GUIDToString(GetPlayerSettings().productGUID) : std::string();
    const char* deviceId = GetDeviceUniqueIdentifier();
    common.deviceid = deviceId != nullptr ? deviceId : "";
    // Decides for LoadValues and SaveValues alike whether the values live in a file or in the
    // preferences, so it must be set before either runs.
    canWriteFiles = !GetPersistentDataFolder().empty();
    // The context is created and retained once, then reused by later starts; the destructor gives
    // that one reference back.
    if (context == nullptr)
    {
        context = CreateServiceContext();
        if (context != nullptr)
            context->Retain();
    }
    if (context != nullptr)
    {
        context->Start(appId);
        context->SetListener(this);
    }
}

void BaseOrvanConnectClient::OnConfiguring()
{
    // Read before StoreState overwrites it, as the test below needs the state the client came
    // from.
    const std::int32_t old = state.load();
    StoreState(kClientConfiguring);
    // A pause does not cancel a load, so its callbacks are left to finish the configuration and no
    // second load is begun beside it.
    if (old == kClientPaused && !configApplied)
        return;
    configApplied = false;
    // After the first read the configuration and the saved tag are already in memory, so the
    // stored file need not be read before the download.
    if (configLoaded)
        DownloadConfig();
    else if (context != nullptr)
        context->ReadFileAsync(kConfigFile);
}

// The worker only hands the text over: the configuration, the values and
// the context's download list belong to the main thread.
void BaseOrvanConnectClient::OnFileRead(CloudWebService::FileReadRequest&, const std::string& content, bool success)
{
    // Tested here and again in OnConfigRead, because a stop can come between the worker's call and
    // the main-thread callback.
    if (state.load() == kClientStopped)
        return;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        readText = success ? content : std::string();
        readSucceeded = success;
    }
    GetBackgroundJobQueue().ScheduleMainThreadCallback(&OnConfigReadOnMainThread, this);
}

void BaseOrvanConnectClient::OnConfigReadOnMainThread(void* client)
{
    // The set and the callback both hold the BaseOrvanConnectClient pointer, so the addresses
    // compare equal, and nothing is read through it until the test passes.
    if (IsLive(client))
        static_cast<BaseOrvanConnectClient*>(client)->OnConfigRead();
}

void BaseOrvanConnectClient::OnConfigRead()
{
    if (state.load() == kClientStopped)
        return;
    std::string text;
    bool success;
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        text = std::move(readText);
        readText.clear();
        success = readSucceeded;
    }
    // A failed read keeps the configuration already in memory, and the steps below go on with it.
    if (success)
        ParseConnectConfig(text, config);
    // configLoaded tells the two reads apart: false means the stored copy was read and a download
    // must follow, true means the download is over and its result can be applied.
    if (configLoaded)
    {
        ApplyConfig();
        return;
    }
    configLoaded = true;
    // Must come before DownloadConfig, which sends the tag held in these values.
    LoadValues();
    DownloadConfig();
}

void BaseOrvanConnectClient::DownloadConfig()
{
    // The first address taken from the configuration stays as the override, so a later
    // configuration does not move the download.
    if (configUrlOverride.empty())
        configUrlOverride = config.configUrl;
    CloudWebService::WWWRestHeaderMap headers;
    headers["platform"] = kPlatformName;
    headers["userid"] = CloudUserId();
    // With the tag, a server can answer 304 and send no body when the stored file is current.
    // Without one the whole file is requested.
    if (!values->config_etag.empty())
        headers["If-None-Match"] = values->config_etag;
    // An address of "base" and an app id of "abc" give "base/abc.json".
    if (context != nullptr)
        context->DownloadFile(kConfigFile, configUrlOverride + "/" + appId + ".json", &headers);
}

void BaseOrvanConnectClient::OnFileDownloaded(const std::string&, const std::string& etag, bool changed,
                                              std::int32_t status)
{
    if (state.load() == kClientStopped)
        return;
    // The tag names the stored file: only a saved body or a confirmation
    // that the stored one is current may set it, or a failed answer that
    // carries a tag would pin a stale file.
    const bool saved = status >= 200 && status < 300 && changed;
    if (!etag.empty() && (saved || status == 304))
        values->config_etag = etag;
    // The file is read after a failed download too. Without this read ApplyConfig would not be
    // reached and the client would stay in the configuring state.
    if (context != nullptr)
        context->ReadFileAsync(kConfigFile);
}

// Also runs while the client is paused: the configuration then counts as applied, but running
// waits for the next request.
void BaseOrvanConnectClient::ApplyConfig()
{
    connectEnabled = config.connectEnabled;
    if (!connectEnabled)
        DropPending();
    // A negative version means the configuration gives none, and the present one stays.
    if (config.protocolVersion >= 0)
        protocolVersion = config.protocolVersion;
    // Set before the request, since RequestState passes it to the resolver.
    configApplied = true;
    if (state.load() == kClientConfiguring)
        RequestState(kClientRunning);
}

void BaseOrvanConnectClient::OnRunning()
{
    StoreState(kClientRunning);
    // The second test catches a pause during loading. A start with id 7 sets sessionChanged, a
    // pause with id 7 clears it, but the header still holds the earlier session's id, so the
    // session counts as new.
    const bool newSession = sessionChanged || sessionId != common.sessionid;
    if (newSession)
    {
        if (context != nullptr)
            context->ResetRetry();
        common.sessionid = sessionId;
    }
    const bool development = IsDevelopmentBuild();
    common.debug_device = development;
    // Version 0 sends a single document with its shared part under "header"; other versions use
    // "common" and no single document.
    dispatcherConfig.headerKey = protocolVersion == 0 ? "header" : "common";
    dispatcherConfig.eventsKey = "events";
    dispatcherConfig.eventsUrl = !eventUrlOverride.empty() ? eventUrlOverride : config.eventsUrl;
    dispatcherConfig.singleDocument = protocolVersion == 0 ? 1 : 0;
    dispatcherConfig.maxEventsPerRequest = config.maxNumInGroup;
    dispatcherConfig.retryIntervalsSec = config.dispatchRetrySec;
    dispatcherConfig.blockExpirySec = config.archivedSessionExpirySec;
    dispatcherConfig.maxContinuousRequests = config.maxContinuousRequest;
    dispatcherConfig.continuousPauseSec = config.maxContinuousRequestTimeoutSec;
    if (context != nullptr)
    {
        context->ConfigureProducer(WriteCommonHeader(common), config.maxNumInQueue, config.maxTimeoutSec);
        CloudWebService::WWWRestHeaderMap headers;
        if (development)
            headers["debug_device"] = "true";
        context->ConfigureDispatcher(dispatcherConfig, headers);
    }
    // Comes after the producer has its header and before the held events, so a new session's start
    // event goes ahead of what was queued while waiting.
    QueueSessionEvents(newSession);
    // Saved after the session events, which change the install flag, the hash and the versions.
    SaveValues();
    {
        // The lock is held across the calls into the context. std::mutex is not recursive, so the
        // context must not call back into a method here that takes queueMutex.
        std::lock_guard<std::mutex> lock(queueMutex);
        for (QueuedEventRecord* record : pending)
        {
            if (context != nullptr)
                context->QueueEvent(record);
            // The client's own reference is given up whether or not the context took the event;
            // with no context the event is dropped.
            record->Release();
        }
        pending.clear();
    }
    sessionChanged = false;
}

void BaseOrvanConnectClient::ReportRunningTime()
{
    SendAppRunning();
    SaveValues();
}

void BaseOrvanConnectClient::OnPaused()
{
    // Must precede StoreState: the running-time event is not forced, so once the state is paused
    // it would wait in pending and miss the flush below.
    ReportRunningTime();
    StoreState(kClientPaused);
    if (context != nullptr)
    {
        context->FlushAll();
        context->PauseProducer(true);
    }
}

void BaseOrvanConnectClient::OnStopped()
{
    // A paused client reported its time when it paused, so only a running one does so here.
    if (state.load() == kClientRunning)
        ReportRunningTime();
    QueueStopEvent();
    // Flushed before the producer and dispatcher stop, so that the stop event is included.
    if (context != nullptr)
        context->FlushAll();
    StoreState(kClientStopped);
    if (context != nullptr)
    {
        context->StopProducer();
        context->StopDispatcher();
    }
}

// Stamps and serialises at once, so the time is that of the call and not of sending. The caller's
// event is changed by the stamp. A held event returns true; otherwise the result is the context's
// answer.
bool BaseOrvanConnectClient::QueueEvent(CloudWebService::CloudServiceEvent& event, bool force)
{
    event.AddTimestamp(GetWallClockMilliseconds());
    std::string text;
    event.Serialize(text, std::uint32_t(protocolVersion), serviceName);
    QueuedEventRecord* record = new QueuedEventRecord(std::move(text), std::string(),
                                                      std::uint32_t(event.GetDispatchFlags()));
    // force skips the state test but not the context test: without a context even a forced event
    // is held.
    if (context != nullptr && (force || state.load() == kClientRunning))
    {
        const bool queued = context->QueueEvent(record);
        record->Release();
        return queued;
    }
    std::lock_guard<std::mutex> lock(queueMutex);
    pending.push_back(record);
    return true;
}

std::size_t BaseOrvanConnectClient::GetPendingCount()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    return pending.size();
}

std::vector<std::string> BaseOrvanConnectClient::GetPendingTexts()
{
    // The texts are copied under the lock, because the records may be released as soon as it is
    // free.
    std::lock_guard<std::mutex> lock(queueMutex);
    std::vector<std::string> texts;
    for (const QueuedEventRecord* record : pending)
        texts.push_back(record->text);
    return texts;
}

void BaseOrvanConnectClient::DropPending()
{
    std::lock_guard<std::mutex> lock(queueMutex);
    for (QueuedEventRecord* record : pending)
        record->Release();
    pending.clear();
}

// Missing or unreadable values leave the present ones as they are.
void BaseOrvanConnectClient::LoadValues()
{
    std::string text;
    if (canWriteFiles)
    {
        if (context != nullptr && context->ReadFile(kValuesFile, text))
            ParsePersistentValues(text, *values);
        return;
    }
    text = GetPreferenceString(kValuesPreference, "");
    if (!text.empty())
        ParsePersistentValues(text, *values);
}

void BaseOrvanConnectClient::SaveValues()
{
    const std::string text = WritePersistentValues(*values);
    if (canWriteFiles)
    {
        if (context != nullptr)
            context->WriteFile(kValuesFile, text);
        return;
    }
    SetPreferenceString(kValuesPreference, text);
}

OrvanConnectClient::OrvanConnectClient() : BaseOrvanConnectClient("analytics", persistentValues) {}

OrvanConnectClient::~OrvanConnectClient()
{
    // Stopping belongs here and not in the base destructor: it writes persistentValues, which is
    // destroyed before the base destructor runs.
    Unregister();
    Stop();
}

void OrvanConnectClient::Register()
{
    if (registered)
        return;
    GlobalCallbacks::Get().sessionStateChanged.Register(&OnSessionStateChanged, this);
    registered = true;
}

void OrvanConnectClient::Unregister()
{
    if (!registered)
        return;
    GlobalCallbacks::Get().sessionStateChanged.Unregister(&OnSessionStateChanged);
    registered = false;
}

void BaseOrvanConnectClient::SendAppRunning()
{
    // Whole seconds, rounded down: 1999 ms reports 1, and 999 ms reports nothing.
    const std::uint64_t seconds = sessionElapsedMs / 1000;
    if (seconds == 0)
        return;
    AppRunningEvent event(std::uint32_t(seconds),
                          LocalTimeOffsetMs(std::int64_t(GetWallClockMilliseconds() / 1000)));
    QueueEvent(event, false);
}

void BaseOrvanConnectClient::QueueSessionEvents(bool newSession)
{
    // Taken before the install event sets the flag, so that a first run is not mistaken for an
    // update.
    const bool installedBefore = values->app_installed;
    if (newSession)
    {
        AppStartEvent start;
        QueueEvent(start, true);
        if (!values->app_installed)
        {
            AppInstallEvent install;
            QueueEvent(install, true);
            values->app_installed = true;
        }
    }
    CheckDeviceInfo(installedBefore);
}

// Filters twice: the cache catches facts already seen in this run, the stored hash those reported
// in an earlier one. OnRunning reaches this on every entry, so most of its work must be skipped
// when nothing changed.
void BaseOrvanConnectClient::CheckDeviceInfo(bool installedBefore)
{
    DeviceInfoEvent event;
    const bool unchanged = deviceInfoCache.has_value() && *deviceInfoCache == event.GetFacts();
    deviceInfoCache = event.GetFacts();
    if (unchanged || event.GetHash() == values->app_info_hash)
        return;
    event.AddDeviceMembers();
    values->app_info_hash = event.GetHash();
    bool updateQueued = false;
    if (installedBefore)
    {
        // Built from the stored versions, which is why they are replaced only at the end. With 1.0
        // stored and 1.1 running, the update is made from 1.0 and then 1.1 is stored.
        AppUpdateEvent update(values->engine_ver, values->app_ver);
        if (update.HasMembers())
        {
            QueueEvent(update, true);
            updateQueued = true;
        }
    }
    QueueEvent(event, true);
    if (updateQueued || !installedBefore)
    {
        values->engine_ver = event.GetFacts().engineVersion;
        values->app_ver = event.GetFacts().appVersion;
    }
}

void BaseOrvanConnectClient::QueueStopEvent()
{
    AppStopEvent event;
    // Forced because a stop can arrive while the client is paused, when an unforced event would be
    // held in pending.
    QueueEvent(event, true);
}

void OrvanConnectClient::OnAdsIdReceived(const std::string& adsId, bool trackingEnabled, const std::string& error)
{
    if (!error.empty())
        return;
    DeviceInfoEvent event(adsId, trackingEnabled);
    // Bypasses CheckDeviceInfo, so the cache and the stored hash stay untouched, and the event
    // waits if the client is not running.
    QueueEvent(event, false);
}

CloudServiceContext* OrvanConnectClient::CreateServiceContext()
{
    CloudWebService::CloudWebServicesManager* manager = CloudWebService::GetCloudWebServicesManager();
    // The reference is not retained here; OnStarting does that and also copes with null.
    return manager != nullptr ? manager->GetOrCreateContext(CloudWebService::CloudServiceKind::Analytics) : nullptr;
}
} // namespace OrvanEngine::Connect
