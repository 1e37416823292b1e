/*
 * Turns JSON text into connect settings and stored values, writes the stored values and the upload
 * header as JSON, and decides the client's state changes. Reading passes one document check, then
 * small typed readers that leave a field alone when its key is missing or has the wrong type, so
 * the caller's earlier values act as defaults. The persistent values are read and written through
 * virtual methods, which lets a derived record add its own keys. The shared state is one endpoint
 * pair, copied into a configuration when that is constructed.
 */
#include "Runtime/Web/Connect/ConnectConfig.h"

#include "Runtime/Web/Analytics/CloudServiceEvent.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace OrvanEngine::Connect
{
namespace
{
ConnectEndpoints& Endpoints()
{
    static ConnectEndpoints endpoints{"https://config.connect.orvan.invalid",
                                      "https://events.connect.orvan.invalid/v1/events"};
    return endpoints;
}

// Iterative parsing: a deeply nested text cannot exhaust the stack.
bool ParseDocument(const std::string& text, rapidjson::Document& document)
{
    // The size is checked before parsing, so an oversized text costs no parse work or memory.
    if (text.empty() || text.size() > kMaxConnectJsonBytes)
        return false;
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !document.HasParseError() && document.IsObject();
}

// The result points into the parent's document and is valid only as long as that document. The
// parent must itself be an object, because FindMember requires one.
const rapidjson::Value* Object(const rapidjson::Value& parent, const char* name)
{
    const auto member = parent.FindMember(name);
    return member != parent.MemberEnd() && member->value.IsObject() ? &member->value : nullptr;
}

// Needs a JSON number of whatever kind. 3000000000 fails IsInt, passes IsInt64 and is clamped to
// 2147483647; a number above the 64-bit signed range reaches the IsUint64 branch and gives the
// same.
std::int32_t SaturatedInt(const rapidjson::Value& value)
{
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (value.IsInt())
        return value.GetInt();
    if (value.IsInt64())
        return std::int32_t(std::clamp<std::int64_t>(value.GetInt64(), kMin, kMax));
    if (value.IsUint64())
        return std::int32_t(kMax);
    // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2. The bounds are compared as
    // doubles before the cast, since converting an out-of-range double to an integer is undefined.
    const double d = std::trunc(value.GetDouble());
    return d <= double(kMin) ? std::int32_t(kMin) : d >= double(kMax) ? std::int32_t(kMax) : std::int32_t(d);
}

void ReadInt(const rapidjson::Value& parent, const char* name, std::int32_t& field, std::int32_t minimum)
{
    const auto member = parent.FindMember(name);
    if (member == parent.MemberEnd() || !member->value.IsNumber())
        return;
    const std::int32_t value = SaturatedInt(member->value);
    // A value below the minimum is dropped, not raised to it: with a minimum of 1, both 0 and 0.9
    // (cut to 0) leave the field as it was.
    if (value >= minimum)
        field = value;
}

void ReadBool(const rapidjson::Value& parent, const char* name, bool& field)
{
    const auto member = parent.FindMember(name);
    // The numbers 0 and 1 are not taken for booleans.
    if (member != parent.MemberEnd() && member->value.IsBool())
        field = member->value.GetBool();
}

// Uploads carry user and device ids: a server-given address is taken only
// when it keeps them encrypted.
void ReadSecureUrl(const rapidjson::Value& parent, const char* name, std::string& field)
{
    const auto member = parent.FindMember(name);
    if (member == parent.MemberEnd() || !member->value.IsString())
        return;
    const std::string url(member->value.GetString(), member->value.GetStringLength());
    static constexpr char kScheme[] = "https://";
    if (url.size() > sizeof(kScheme) - 1 && url.compare(0, sizeof(kScheme) - 1, kScheme) == 0)
        field = url;
}

// As a minimum this is the lowest 32-bit value, so nothing SaturatedInt returns is turned down.
constexpr std::int32_t kAny = std::numeric_limits<std::int32_t>::min();

void ReadSession(const rapidjson::Value& session, ConnectConfig& config)
{
    const auto retries = session.FindMember("dispatch_retry_in_sec");
    if (retries != session.MemberEnd() && retries->value.IsArray())
    {
        std::vector<std::int32_t> list;
        // The cap covers the first 20 elements, not the first 20 numbers: skipped entries use up
        // places as well.
        const rapidjson::SizeType count = std::min<rapidjson::SizeType>(retries->value.Size(), kMaxDispatchRetries);
        for (rapidjson::SizeType i = 0; i < count; ++i)
        {
            // 0 is the dispatcher's "no wait pending": a wait under a second
            // would never end.
            if (retries->value[i].IsNumber())
                list.push_back(std::max<std::int32_t>(1, SaturatedInt(retries->value[i])));
        }
        // The list replaces the old schedule as a whole. For example [0, "x", 5.7, -3] becomes 1,
        // 5, 1, while an empty array or one without numbers keeps the earlier schedule.
        if (!list.empty())
            config.dispatchRetrySec = std::move(list);
    }
    const rapidjson::Value* grouping = Object(session, "grouping");
    if (grouping == nullptr)
        return;
    // Blocks and requests of no events would never fill.
    ReadInt(*grouping, "max_num_in_group", config.maxNumInGroup, 1);
    ReadInt(*grouping, "max_timeout_in_sec", config.maxTimeoutSec, kAny);
    ReadInt(*grouping, "max_num_in_queue", config.maxNumInQueue, 1);
    ReadInt(*grouping, "max_continuous_request", config.maxContinuousRequest, kAny);
    ReadInt(*grouping, "max_continuous_request_timeout_in_sec", config.maxContinuousRequestTimeoutSec, kAny);
    ReadInt(*grouping, "archived_session_expiry_time_in_sec", config.archivedSessionExpirySec, kAny);
}

void ReadString(const rapidjson::Value& parent, const char* name, std::string& field)
{
    const auto member = parent.FindMember(name);
    // The explicit length keeps embedded null characters. An empty string is a valid value and
    // overwrites the field.
    if (member != parent.MemberEnd() && member->value.IsString())
        field.assign(member->value.GetString(), member->value.GetStringLength());
}

void ReadUInt(const rapidjson::Value& parent, const char* name, std::uint32_t& field)
{
    const auto member = parent.FindMember(name);
    // Unlike ReadInt this does not saturate: a negative, fractional or too large number is
    // ignored. The hash is read this way, and a clamped hash would be a different one.
    if (member != parent.MemberEnd() && member->value.IsUint())
        field = member->value.GetUint();
}
} // namespace

const ConnectEndpoints& GetConnectEndpoints() { return Endpoints(); }
// Changes what earlier references from GetConnectEndpoints show, but not configurations already
// constructed, which hold copies.
void SetConnectEndpoints(const ConnectEndpoints& endpoints) { Endpoints() = endpoints; }

ConnectConfig::ConnectConfig() : eventsUrl(GetConnectEndpoints().eventsUrl), configUrl(GetConnectEndpoints().configUrl)
{
}

// True means that the text was a JSON object, not that a setting changed: "{}" succeeds and leaves
// the configuration alone. Settings are applied one by one, so a malformed value does not undo its
// neighbours.
bool ParseConnectConfig(const std::string& text, ConnectConfig& config)
{
    rapidjson::Document document;
    if (!ParseDocument(text, document))
        return false;
    if (const rapidjson::Value* connect = Object(document, "connect"))
    {
        ReadBool(*connect, "enabled", config.connectEnabled);
        ReadSecureUrl(*connect, "events_end_point", config.eventsUrl);
        ReadInt(*connect, "protocol_version", config.protocolVersion, kAny);
        if (const rapidjson::Value* session = Object(*connect, "session"))
            ReadSession(*session, config);
    }
    if (const rapidjson::Value* analytics = Object(document, "analytics"))
    {
        ReadBool(*analytics, "enabled", config.analyticsEnabled);
        const rapidjson::Value* events = Object(*analytics, "events");
        // The null check on events must come first, since Object dereferences its parent.
        if (const rapidjson::Value* custom = events != nullptr ? Object(*events, "custom_event") : nullptr)
        {
            ReadInt(*custom, "max_event_per_hour", config.maxEventPerHour, kAny);
            ReadInt(*custom, "max_num_of_items", config.maxNumOfItems, kAny);
            ReadInt(*custom, "max_total_items_size", config.maxTotalItemsSize, kAny);
        }
    }
    return true;
}

void BasePersistentValues::Read(const rapidjson::Value& value)
{
    if (!value.IsObject())
        return;
    ReadString(value, "config_etag", config_etag);
    ReadUInt(value, "app_info_hash", app_info_hash);
    ReadBool(value, "app_installed", app_installed);
    ReadString(value, "engine_ver", engine_ver);
    ReadString(value, "app_ver", app_ver);
}

void BasePersistentValues::Write(CloudWebService::JsonObjectNode& node) const
{
    AddString(node, "config_etag", config_etag);
    AddUInt(node, "app_info_hash", app_info_hash);
    AddBool(node, "app_installed", app_installed);
    AddString(node, "engine_ver", engine_ver);
    AddString(node, "app_ver", app_ver);
}

void PersistentValues::Read(const rapidjson::Value& value)
{
    BasePersistentValues::Read(value);
    // The base returns silently on a value that is no object, so the check is repeated before
    // FindMember is used here.
    if (!value.IsObject())
        return;
    const auto time = value.FindMember("custom_event_time");
    if (time != value.MemberEnd() && time->value.IsUint64())
        custom_event_time = time->value.GetUint64();
    ReadUInt(value, "custom_event_count", custom_event_count);
}

void PersistentValues::Write(CloudWebService::JsonObjectNode& node) const
{
    BasePersistentValues::Write(node);
    AddUInt64(node, "custom_event_time", custom_event_time);
    AddUInt(node, "custom_event_count", custom_event_count);
}

bool ParsePersistentValues(const std::string& text, BasePersistentValues& values)
{
    rapidjson::Document document;
    if (!ParseDocument(text, document))
        return false;
    // Virtual call: a PersistentValues passed by its base type also gets its event time and count.
    values.Read(document);
    return true;
}

std::string WritePersistentValues(const BasePersistentValues& values)
{
    rapidjson::Document document;
    CloudWebService::JsonObjectNode node(document);
    values.Write(node);
    std::string text;
    WriteJson(node, text);
    return text;
}

// The writer needs each key followed by its value, so the pairs must stay together. The first five
// keys are written even when empty; the debug flag, local project id and device id are left out
// when false or empty.
std::string WriteCommonHeader(const CommonHeader& header)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    const auto key = [&](const char* name) { writer.Key(name); };
    const auto text = [&](const std::string& value) {
        writer.String(value.data(), rapidjson::SizeType(value.size()));
    };
    writer.StartObject();
    key("appid");
    text(header.appid);
    key("userid");
    text(header.userid);
    key("sessionid");
    writer.Uint64(header.sessionid);
    key("platform");
    text(header.platform);
    key("sdk_ver");
    text(header.sdk_ver);
    if (header.debug_device)
    {
        key("debug_device");
        writer.Bool(true);
    }
    if (!header.localprojectid.empty())
    {
        key("localprojectid");
        text(header.localprojectid);
    }
    if (!header.deviceid.empty())
    {
        key("deviceid");
        text(header.deviceid);
    }
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::int32_t ResolveConnectTransition(std::int32_t current, std::int32_t requested, bool connectEnabled,
                                      bool configApplied, bool sessionChanged)
{
    // Asking for the current state is refused, and so is kClientNotStarted (0), which lies below
    // kClientStarting: no request leads back there.
    if (requested == current || requested < kClientStarting || requested > kClientStopped)
        return kTransitionRefused;
    switch (current)
    {
    case kClientNotStarted:
    case kClientStopped:
        return requested == kClientStarting ? kClientStarting : kTransitionRefused;
    case kClientStarting:
        // Running cannot be reached directly from starting; the request is turned into the
        // configuring step. A second request for running then leaves that step.
        if (requested == kClientRunning)
            return kClientConfiguring;
        return requested == kClientPaused ? kTransitionRefused : requested;
    case kClientConfiguring:
        // With connect disabled, the finished configuration leads to the paused state instead.
        if (requested == kClientRunning)
            return connectEnabled ? kClientRunning : kClientPaused;
        return requested;
    case kClientRunning:
        return requested;
    case kClientPaused:
        // Resuming skips configuration only if one was applied and the session is still the same;
        // otherwise the client configures again.
        if (requested == kClientRunning)
            return configApplied && !sessionChanged ? kClientRunning : kClientConfiguring;
        return requested;
    default:
        return kTransitionRefused;
    }
}
} // namespace OrvanEngine::Connect
