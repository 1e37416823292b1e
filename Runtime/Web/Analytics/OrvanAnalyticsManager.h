#pragma once
// Script analytics: the global manager (table slot 21, class 303) that owns
// the one reference-counted analytics service. The service checks that
// analytics is enabled and that a script's custom event stays inside the
// connect configuration's limits, then hands it to the connect client; it
// also reports every loaded scene. Main thread only.

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <atomic>
#include <cstdint>
#include <string>

class AwakeFromLoadQueue;

namespace OrvanEngine::Connect
{
class BaseOrvanConnectClient;
class OrvanConnectClient;
} // namespace OrvanEngine::Connect

namespace OrvanEngine::Analytics
{
class UserCustomEvent;

// The answers of the send operations, as the script side maps them.
enum AnalyticsResultCode : std::int32_t
{
    kAnalyticsOk = 0,
    kAnalyticsNotInitialized = 1,
    kAnalyticsDisabled = 2,
    kAnalyticsTooManyItems = 3,
    kAnalyticsSizeLimitReached = 4,
    kAnalyticsTooManyRequests = 5,
    kAnalyticsInvalidData = 6,
};

class BaseOrvanAnalytics
{
public:
    BaseOrvanAnalytics(Connect::OrvanConnectClient& client, const char* serviceName);
    BaseOrvanAnalytics(const BaseOrvanAnalytics&) = delete;
    BaseOrvanAnalytics& operator=(const BaseOrvanAnalytics&) = delete;

    void AddRef() { refCount.fetch_add(1); }
    // The last release destroys the object.
    void Release();
    std::int32_t GetRefCount() const { return refCount.load(); }

protected:
    virtual ~BaseOrvanAnalytics() = default;

    Connect::OrvanConnectClient* client;
    const char* serviceName;
    std::atomic<std::int32_t> refCount{1};
};

class OrvanAnalytics : public BaseOrvanAnalytics
{
public:
    explicit OrvanAnalytics(Connect::OrvanConnectClient& client);

    static void* operator new(std::size_t size);
    static void operator delete(void* memory);

    std::int32_t CheckEnabled() const;
    std::int32_t CheckLimits(UserCustomEvent& event);
    std::int32_t SendCustomEvent(UserCustomEvent& event);
    std::int32_t SendCustomEventName(const std::string& name);
    std::int32_t Transaction(const std::string& productId, const std::string& currency,
                             const std::string& receiptData, const std::string& signature, bool usingIAPService,
                             double amount);
    void OnSceneLoaded(std::int32_t sceneHandle);

protected:
    ~OrvanAnalytics() override;

private:
    // One unit of the hourly quota of script custom events.
    bool TakeHourlyQuota();

    bool sceneHookRegistered = false;
};

class OrvanAnalyticsManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(OrvanAnalyticsManager, GlobalGameManager, 303, "OrvanAnalyticsManager", false)
    ORVAN_DECLARE_SERIALIZE(OrvanAnalyticsManager)
public:
    // Made on first use over the connect service's client; null without
    // connect settings.
    OrvanAnalytics* GetOrCreateAnalytics();
    OrvanAnalytics* GetAnalytics() const { return analytics; }

protected:
    explicit OrvanAnalyticsManager(MemoryLabel label);
    ~OrvanAnalyticsManager() override;

private:
    OrvanAnalytics* analytics = nullptr;
};

// Slot 21; null before the manager exists.
OrvanAnalyticsManager* GetOrvanAnalyticsManager();
} // namespace OrvanEngine::Analytics

void RegisterAnalyticsManagerClass();
