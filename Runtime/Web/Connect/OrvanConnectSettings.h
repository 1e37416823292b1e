#pragma once
// OrvanConnectSettings: the global manager (table slot 22, class 310) that
// carries the build's connect settings and owns the connect machinery: the
// crash reporting, analytics and one other service's settings, the connect
// service and the connect client. Main thread only.

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Web/Analytics/OrvanAnalyticsSettings.h"
#include "Runtime/Web/Connect/CrashReportingSettings.h"
#include "Runtime/Web/Connect/OrvanConnectClient.h"
#include "Runtime/Web/Connect/OrvanConnectService.h"

#include <string>
#include <vector>

namespace OrvanEngine::Connect
{
class OrvanConnectSettings : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(OrvanConnectSettings, GlobalGameManager, 310, "OrvanConnectSettings", false)
    ORVAN_DECLARE_SERIALIZE(OrvanConnectSettings)
public:
    void Reset() override;

    // The cached id, else the stored one, else an earlier analytics
    // installation's, else a new GUID; the last two are stored.
    std::string GetCloudUserId();

    CrashReportingSettings crashReporting;
    NestedServiceSettings nestedService;
    Analytics::OrvanAnalyticsSettings analytics;
    OrvanConnectService service;
    OrvanConnectClient client;
    std::vector<BaseConnectSettings*> children;
    std::string cloudUserId;
    bool enabled = false;
    bool testMode = false;
    std::string testEventUrl;
    std::string testConfigUrl;

protected:
    explicit OrvanConnectSettings(MemoryLabel label);
    ~OrvanConnectSettings() override;
};

// Slot 22; both are null before the manager exists.
OrvanConnectSettings* GetConnectSettings();
OrvanConnectSettings* GetConnectSettingsOrNull();
} // namespace OrvanEngine::Connect

// Enters the manager's class into the class registration table.
void RegisterConnectClasses();
