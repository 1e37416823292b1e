#pragma once
// The records of the connect client that outlive one request: the
// configuration the server sends, the values kept across runs, and the
// common header of every upload; with the client's state transition rule.
// Parsing takes untrusted text: it is capped, read without recursion, and
// every number is clamped to what the pipeline can use.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OrvanEngine::CloudWebService
{
class JsonObjectNode;
}

namespace OrvanEngine::Connect
{
// The longest configuration or values text parsed.
constexpr std::size_t kMaxConnectJsonBytes = 1024 * 1024;
constexpr std::size_t kMaxDispatchRetries = 20;

// The connect endpoints: the configuration base address (no path) and the
// events address, whose path is "/v1/events".
struct ConnectEndpoints
{
    std::string configUrl;
    std::string eventsUrl;
};
const ConnectEndpoints& GetConnectEndpoints();
void SetConnectEndpoints(const ConnectEndpoints& endpoints);

struct ConnectConfig
{
    ConnectConfig();

    bool connectEnabled = true;
    bool analyticsEnabled = true;
    std::string eventsUrl;
    std::string configUrl;
    std::int32_t protocolVersion = -1;
    std::int32_t maxNumInGroup = 30;
    std::int32_t maxTimeoutSec = 300;
    std::int32_t maxNumInQueue = 300;
    std::int32_t maxContinuousRequest = 20;
    std::int32_t maxContinuousRequestTimeoutSec = 60;
    std::int32_t archivedSessionExpirySec = 2592000;
    std::int32_t maxEventPerHour = 100;
    std::int32_t maxNumOfItems = 10;
    std::int32_t maxTotalItemsSize = 500;
    std::vector<std::int32_t> dispatchRetrySec{1, 2, 30, 60, 120, 300};
};

// Applies the text's known keys; empty, oversized or invalid text changes
// nothing (false).
bool ParseConnectConfig(const std::string& text, ConnectConfig& config);

class BasePersistentValues
{
public:
    virtual ~BasePersistentValues() = default;
    virtual void Read(const rapidjson::Value& value);
    virtual void Write(CloudWebService::JsonObjectNode& node) const;

    std::string config_etag;
    std::uint32_t app_info_hash = 0;
    bool app_installed = false;
    std::string engine_ver;
    std::string app_ver;
};

class PersistentValues : public BasePersistentValues
{
public:
    void Read(const rapidjson::Value& value) override;
    void Write(CloudWebService::JsonObjectNode& node) const override;

    std::uint64_t custom_event_time = 0;
    std::uint32_t custom_event_count = 0;
};

// Empty, oversized or invalid text, or no object, changes nothing (false).
bool ParsePersistentValues(const std::string& text, BasePersistentValues& values);
std::string WritePersistentValues(const BasePersistentValues& values);

struct CommonHeader
{
    std::string appid;
    std::string userid;
    std::uint64_t sessionid = 0;
    std::string sdk_ver;
    bool debug_device = false;
    std::string platform;
    std::string localprojectid;
    std::string deviceid;
};
std::string WriteCommonHeader(const CommonHeader& header);

enum ConnectClientState : std::int32_t
{
    kClientNotStarted = 0,
    kClientStarting = 1,
    kClientConfiguring = 2,
    kClientRunning = 3,
    kClientPaused = 4,
    kClientStopped = 5,
};
constexpr std::int32_t kTransitionRefused = -1;

// The state a request leads to from the current one, or kTransitionRefused.
std::int32_t ResolveConnectTransition(std::int32_t current, std::int32_t requested, bool connectEnabled,
                                      bool configApplied, bool sessionChanged);
} // namespace OrvanEngine::Connect
