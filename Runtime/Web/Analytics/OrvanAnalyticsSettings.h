#pragma once
// The analytics part of the connect settings, and the user id an earlier
// analytics installation left in its "values" file. Main thread only.

#include "Runtime/Web/Connect/BaseConnectSettings.h"

#include <string>

namespace OrvanEngine::Analytics
{
class OrvanAnalyticsSettings : public Connect::BaseConnectSettings
{
public:
    static const char* GetTypeString() { return "OrvanAnalyticsSettings"; }

    void ResetToDefaults() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(initializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(testMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(testEventUrl, "m_TestEventUrl");
        transfer.Align();
        transfer.Transfer(testConfigUrl, "m_TestConfigUrl");
        transfer.Align();
        transfer.Align();
    }

    bool enabled = false;
    bool initializeOnStartup = true;
    bool testMode = false;
    std::string testEventUrl;
    std::string testConfigUrl;
};

// The longest values file read, and the longest id accepted: the id travels
// in a request header, so anything longer or not printable ASCII is refused.
constexpr std::size_t kMaxStoredValuesBytes = 64 * 1024;
constexpr std::size_t kMaxStoredUserIdBytes = 64;

// The first "userid" text of "<persistent>/Orvan/<project>/Analytics/values",
// or of ".../Cloud/Analytics/values" when the first cannot be opened; empty
// when there is none. The file is searched for the pattern, not parsed.
std::string ReadStoredAnalyticsUserId();
// The same search over given folders and text, for callers that know them.
std::string ReadStoredAnalyticsUserId(const std::string& persistentFolder, const std::string& projectId);
std::string FindStoredUserId(const std::string& text);
} // namespace OrvanEngine::Analytics
