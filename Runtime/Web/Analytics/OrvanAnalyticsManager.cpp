/*
 * Decides whether an analytics event may go out and passes accepted ones to the connect client's
 * queue. The manager creates one OrvanAnalytics on first demand and holds a reference to it, and
 * others may hold their own. Custom events pass the enabled switch, then the item and size limits,
 * then the hourly quota. Transactions and scene loads need just the switch and valid data, so they
 * don't use up the quota.
 */
#include "Runtime/Web/Analytics/OrvanAnalyticsManager.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Web/Analytics/CloudServiceEvent.h"
#include "Runtime/Web/Connect/OrvanConnectSettings.h"

namespace OrvanEngine::Analytics
{
namespace
{
// One hour: 60 * 60 * 1000 milliseconds.
constexpr std::uint64_t kQuotaWindowMs = 3600000;

// The hook takes a plain function, so the service travels as the pointer given at registration.
void OnSceneLoadedCallback(void* analytics, int sceneHandle, AwakeFromLoadQueue&, int)
{
    static_cast<OrvanAnalytics*>(analytics)->OnSceneLoaded(sceneHandle);
}
} // namespace

BaseOrvanAnalytics::BaseOrvanAnalytics(Connect::OrvanConnectClient& client, const char* serviceName)
    : client(&client), serviceName(serviceName)
{
}

// fetch_sub returns the old count, so 1 means this was the last reference.
void BaseOrvanAnalytics::Release()
{
    if (refCount.fetch_sub(1) == 1)
        delete this;
}

OrvanAnalytics::OrvanAnalytics(Connect::OrvanConnectClient& client) : BaseOrvanAnalytics(client, "analytics")
{
    // Hands out this as a raw pointer, so the destructor has to unregister before the service is
    // gone.
    GlobalCallbacks::Get().sceneLoadedAfterWake.Register(&OnSceneLoadedCallback, this);
    sceneHookRegistered = true;
}

OrvanAnalytics::~OrvanAnalytics()
{
    if (sceneHookRegistered)
        GlobalCallbacks::Get().sceneLoadedAfterWake.Unregister(&OnSceneLoadedCallback);
}

void* OrvanAnalytics::operator new(std::size_t size) { return LabelledNew(size, kMemCloudService, 16, __FILE__, __LINE__); }
void OrvanAnalytics::operator delete(void* memory) { LabelledDelete(memory, kMemCloudService); }

// Asks the client's config at each call, so a changed switch applies from the next event.
std::int32_t OrvanAnalytics::CheckEnabled() const
{
    return client->GetConfig().analyticsEnabled ? kAnalyticsOk : kAnalyticsDisabled;
}

// Counts in a fixed window that starts with an accepted event, not a sliding one. With a limit of
// 100 and a count of 99, next is 100 and passes; the following call gets 101 and is refused until
// the window has run out. The count and start time are changed in place in the client's persistent
// values.
bool OrvanAnalytics::TakeHourlyQuota()
{
    Connect::PersistentValues& values = client->GetPersistentValues();
    const std::uint64_t now = GetWallClockMilliseconds();
    // Unsigned: if the clock has gone back, the difference wraps to a huge number and a new window
    // starts.
    if (now - values.custom_event_time < kQuotaWindowMs)
    {
        // 64 bits, so a full 32-bit count can't wrap to 0 and pass.
        const std::uint64_t next = std::uint64_t(values.custom_event_count) + 1;
        if (next > std::uint64_t(std::max<std::int32_t>(client->GetConfig().maxEventPerHour, 0)))
            return false;
        values.custom_event_count = std::uint32_t(next);
        return true;
    }
    values.custom_event_time = now;
    // Starts at 1 because the present event is counted.
    values.custom_event_count = 1;
    return true;
}

std::int32_t OrvanAnalytics::CheckLimits(UserCustomEvent& event)
{
    const Connect::ConnectConfig& config = client->GetConfig();
    // Reaching a limit is allowed: with 10 items permitted, 10 pass and 11 are refused. The signed
    // 64-bit comparison avoids turning a negative limit into a huge one.
    if (std::int64_t(event.GetParameterCount()) > config.maxNumOfItems)
        return kAnalyticsTooManyItems;
    // A negative limit is taken as 0, since the cast to unsigned would make it practically
    // unlimited.
    if (event.GetParamsSize() > std::uint64_t(std::max<std::int32_t>(config.maxTotalItemsSize, 0)))
        return kAnalyticsSizeLimitReached;
    // Has to be last because it uses up quota: an event refused for its items or size costs
    // nothing.
    if (!TakeHourlyQuota())
        return kAnalyticsTooManyRequests;
    return kAnalyticsOk;
}

std::int32_t OrvanAnalytics::SendCustomEvent(UserCustomEvent& event)
{
    // Before the limits, so a disabled service leaves the quota alone.
    if (const std::int32_t enabled = CheckEnabled(); enabled != kAnalyticsOk)
        return enabled;
    if (const std::int32_t limits = CheckLimits(event); limits != kAnalyticsOk)
        return limits;
    client->QueueEvent(event, false);
    return kAnalyticsOk;
}

std::int32_t OrvanAnalytics::SendCustomEventName(const std::string& name)
{
    if (CheckEnabled() != kAnalyticsOk)
        return kAnalyticsDisabled;
    // The event ends with this function, so QueueEvent must be done with the reference when it
    // returns.
    UserCustomEvent event(name);
    return SendCustomEvent(event);
}

std::int32_t OrvanAnalytics::Transaction(const std::string& productId, const std::string& currency,
                                         const std::string& receiptData, const std::string& signature,
                                         bool usingIAPService, double amount)
{
    if (CheckEnabled() != kAnalyticsOk)
        return kAnalyticsDisabled;
    // Null texts were already turned away by the script binding; this catches empty ones.
    if (productId.empty() || currency.empty())
        return kAnalyticsInvalidData;
    TransactionEvent event(productId, currency, receiptData, signature,
                           Connect::OrvanConnectService::NewTransactionId(), usingIAPService, amount);
    client->QueueEvent(event, false);
    return kAnalyticsOk;
}

void OrvanAnalytics::OnSceneLoaded(std::int32_t sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    const Scene* scene = scenes != nullptr ? scenes->FindSceneByHandle(sceneHandle) : nullptr;
    // Reached with a null scene when there is no scene manager or the handle isn't found.
    if (scene == nullptr || CheckEnabled() != kAnalyticsOk)
        return;
    const std::string name = scene->GetName().c_str();
    if (name.empty())
        return;
    // Queued directly below instead of through SendCustomEvent, which is how scene loads bypass
    // CheckLimits.
    UserCustomEvent event("orvan.sceneLoad");
    event.AddParam("level_name", name);
    event.AddParam("level_num", std::int32_t(scene->GetBuildIndex()));
    // Reports 0 without build settings; the raw pointer is tested before GetBuildSettings is used.
    // The casts choose the 32-bit overloads.
    event.AddParam("total_levels",
                   std::uint32_t(GetBuildSettingsRaw() != nullptr ? GetBuildSettings().GetSceneCount() : 0));
    client->QueueEvent(event, false);
}

OrvanAnalyticsManager::OrvanAnalyticsManager(MemoryLabel label) : GlobalGameManager(label) {}

OrvanAnalyticsManager::~OrvanAnalyticsManager()
{
    // Drops the manager's reference only; a script handler that still holds one keeps the service
    // alive.
    if (analytics != nullptr)
        analytics->Release();
}

template <class TransferFunction>
void OrvanAnalyticsManager::Transfer(TransferFunction& transfer)
{
    // Adds no fields of its own: the service is runtime state and isn't serialized.
    Super::Transfer(transfer);
}

ORVAN_IMPLEMENT_SERIALIZE(OrvanAnalyticsManager)

OrvanAnalytics* OrvanAnalyticsManager::GetOrCreateAnalytics()
{
    if (analytics == nullptr)
    {
        Connect::OrvanConnectSettings* connect = Connect::GetConnectSettingsOrNull();
        // The failure isn't remembered, so a later call tries again once the connect settings
        // exist.
        if (connect == nullptr)
            return nullptr;
        // The service keeps a pointer to this client, so the connect settings must outlive it.
        analytics = new OrvanAnalytics(connect->client);
    }
    return analytics;
}

OrvanAnalyticsManager* GetOrvanAnalyticsManager()
{
    // The cast is unchecked and relies on this slot holding an OrvanAnalyticsManager; null stays
    // null.
    return static_cast<OrvanAnalyticsManager*>(GetGlobalManager(ManagerContext::kAnalyticsManager));
}
} // namespace OrvanEngine::Analytics

void RegisterAnalyticsManagerClass()
{
    using OrvanEngine::Analytics::OrvanAnalyticsManager;
    RegisterEngineClassCallbacks(OrvanAnalyticsManager::kClassID, &ObjectClass<OrvanAnalyticsManager>::RegisterRTTI,
                                 nullptr, nullptr, nullptr);
}
