/*
 * Ties the connect settings to the running parts: constructing the object hooks up the analytics
 * client and the session service and links the child settings to their owner. It also transfers
 * the settings to and from storage and finds or creates the user id that the client sends.
 */
#include "Runtime/Web/Connect/OrvanConnectSettings.h"

#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace OrvanEngine::Connect
{
namespace
{
constexpr const char* kCloudUserIdKey = "orvan.cloud_userid";
constexpr const char* kNoUserId = "00000000000000000000000000000000";
} // namespace

OrvanConnectSettings::OrvanConnectSettings(MemoryLabel label) : GlobalGameManager(label)
{
    // The client listens before the service can turn an engine callback into a session state, so
    // it misses no broadcast.
    client.Register();
    service.RegisterNotifications();
    for (BaseConnectSettings* child :
         {static_cast<BaseConnectSettings*>(&crashReporting), static_cast<BaseConnectSettings*>(&nestedService),
          static_cast<BaseConnectSettings*>(&analytics)})
    {
        children.push_back(child);
        child->SetOwner(this);
    }
}

OrvanConnectSettings::~OrvanConnectSettings()
{
    // The children are shut down here while their owner is still whole; as members they are
    // destroyed after this body.
    for (BaseConnectSettings* child : children)
        child->Shutdown();
}

// The order of the calls and the Align steps shape the stored data, so a change here must suit
// data already written.
template <class TransferFunction>
void OrvanConnectSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(enabled, "m_Enabled");
    transfer.Transfer(testMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(testEventUrl, "m_TestEventUrl");
    transfer.Align();
    transfer.Transfer(testConfigUrl, "m_TestConfigUrl");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(crashReporting, "CrashReportingSettings");
    transfer.Transfer(nestedService, "NestedServiceSettings");
    transfer.Transfer(analytics, "OrvanAnalyticsSettings");
}

ORVAN_IMPLEMENT_SERIALIZE(OrvanConnectSettings)

void OrvanConnectSettings::Reset()
{
    Super::Reset();
    // The test addresses keep their text, but the client takes them up only in test mode.
    enabled = false;
    testMode = false;
    for (BaseConnectSettings* child : children)
        child->ResetToDefaults();
}

std::string OrvanConnectSettings::GetCloudUserId()
{
    // Sources are tried in order: the copy in memory, the preference, the stored analytics id,
    // then a new GUID. What is found is kept in memory, so later calls stop here.
    if (!cloudUserId.empty())
        return cloudUserId;
    cloudUserId = GetPreferenceString(kCloudUserIdKey, "");
    // A preference equal to kNoUserId counts as missing, and the steps below replace it.
    if (!cloudUserId.empty() && cloudUserId != kNoUserId)
        return cloudUserId;
    cloudUserId = Analytics::ReadStoredAnalyticsUserId();
    if (!cloudUserId.empty())
    {
        SetPreferenceString(kCloudUserIdKey, cloudUserId);
        return cloudUserId;
    }
    GUID guid;
    guid.Init();
    cloudUserId = GUIDToString(guid);
    SetPreferenceString(kCloudUserIdKey, cloudUserId);
    // A new id exists nowhere else yet, so the preferences are synced at once; losing it would
    // give the next run a different user.
    SyncPreferences();
    return cloudUserId;
}

OrvanConnectSettings* GetConnectSettings()
{
    // The cast is unchecked, so this slot may hold nothing but OrvanConnectSettings. Null passes
    // through it unchanged, and callers must test for that.
    return static_cast<OrvanConnectSettings*>(GetGlobalManager(ManagerContext::kConnectSettings));
}

OrvanConnectSettings* GetConnectSettingsOrNull() { return GetConnectSettings(); }
} // namespace OrvanEngine::Connect

void RegisterConnectClasses()
{
    using OrvanEngine::Connect::OrvanConnectSettings;
    RegisterEngineClassCallbacks(OrvanConnectSettings::kClassID, &ObjectClass<OrvanConnectSettings>::RegisterRTTI,
                                 nullptr, nullptr, nullptr);
}
