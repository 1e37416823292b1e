/*
 * Checks the plain functions behind the connect client: the configuration parser, the reader and
 * writer of the persistent values, the common header writer and the state transition rule. None of
 * them needs a fixture; text or states go in, and the result is compared. The parser tests share
 * one idea: a document that parses may still hold unusable values, and those leave the field as it
 * was or are clamped, without failing the whole parse.
 */
#include "Runtime/Web/Connect/ConnectConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace OrvanEngine::Connect;

// Builds a configuration whose retry list holds count copies of element. The element goes in as
// raw JSON, so a string must bring its own quotes: Retries(3, "\"1\"") gives the list
// ["1","1","1"].
std::string Retries(int count, const char* element)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += std::string(i ? "," : "") + element;
    return R"({"connect":{"session":{"dispatch_retry_in_sec":[)" + list + "]}}}";
}

// The numbers 11 to 19 are all different, so a value read into the wrong field shows up.
TEST(ConnectConfigTest, ParsesEveryKeyUnderItsPath)
{
    ConnectConfig config;
    ASSERT_TRUE(ParseConnectConfig(R"({
        "connect": {"enabled": false, "events_end_point": "https://e.test/v1/events", "protocol_version": 0,
            "session": {"dispatch_retry_in_sec": [5, "x", 7],
                "grouping": {"max_num_in_group": 11, "max_timeout_in_sec": 12, "max_num_in_queue": 13,
                    "max_continuous_request": 14, "max_continuous_request_timeout_in_sec": 15,
                    "archived_session_expiry_time_in_sec": 16}}},
        "analytics": {"enabled": false, "events": {"custom_event":
            {"max_event_per_hour": 17, "max_num_of_items": 18, "max_total_items_size": 19}}}})",
                                   config));
    EXPECT_FALSE(config.connectEnabled);
    EXPECT_FALSE(config.analyticsEnabled);
    EXPECT_EQ(config.eventsUrl, "https://e.test/v1/events");
    EXPECT_EQ(config.protocolVersion, 0);
    // The "x" is dropped and its neighbours stay, in order.
    EXPECT_EQ(config.dispatchRetrySec, (std::vector<std::int32_t>{5, 7}));
    EXPECT_EQ(config.maxNumInGroup, 11);
    EXPECT_EQ(config.maxTimeoutSec, 12);
    EXPECT_EQ(config.maxNumInQueue, 13);
    EXPECT_EQ(config.maxContinuousRequest, 14);
    EXPECT_EQ(config.maxContinuousRequestTimeoutSec, 15);
    EXPECT_EQ(config.archivedSessionExpirySec, 16);
    EXPECT_EQ(config.maxEventPerHour, 17);
    EXPECT_EQ(config.maxNumOfItems, 18);
    EXPECT_EQ(config.maxTotalItemsSize, 19);
    // The document has no key for this URL, so the default from the endpoints remains.
    EXPECT_EQ(config.configUrl, GetConnectEndpoints().configUrl);
}

// The parse fails for bad syntax, a root that is not an object, too much nesting or too much text.
// A value of the wrong kind or out of range only leaves its own field alone, and the parse
// succeeds.
TEST(ConnectConfigTest, UnusableValuesKeepTheField)
{
    const ConnectConfig defaults;
    struct Case
    {
        const char* name;
        std::string text;
        bool parsed;
    };
    // The two endpoint rows are refused for lacking https; the test above accepts an https URL.
    // Group and queue sizes of 0 and -4 are ignored, not raised to a minimum. The last two rows
    // are valid JSON: the nested one is refused for its depth, and the long one exceeds the byte
    // limit by the 8 characters around its string.
    const Case cases[] = {
        {"empty", "", false},
        {"invalid", "{\"connect\":", false},
        {"not an object", "[1]", false},
        {"wrong kinds", R"({"connect":{"enabled":1,"protocol_version":"2","session":[]},"analytics":true})", true},
        {"strings as retries", Retries(3, "\"1\""), true},
        {"plain http endpoint", R"({"connect":{"events_end_point":"http://e.test/v1/events"}})", true},
        {"no-scheme endpoint", R"({"connect":{"events_end_point":"e.test"}})", true},
        {"groups of none",
         R"({"connect":{"session":{"grouping":{"max_num_in_group":0,"max_num_in_queue":-4}}}})", true},
        {"too deep", std::string(100000, '[') + std::string(100000, ']'), false},
        {"too long", "{\"a\":\"" + std::string(kMaxConnectJsonBytes, 'x') + "\"}", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ConnectConfig config;
        EXPECT_EQ(ParseConnectConfig(c.text, config), c.parsed);
        // Every row must leave the defaults in place, whether the parse succeeded or not.
        EXPECT_EQ(config.connectEnabled, defaults.connectEnabled);
        EXPECT_EQ(config.protocolVersion, defaults.protocolVersion);
        EXPECT_EQ(config.eventsUrl, defaults.eventsUrl);
        EXPECT_EQ(config.maxNumInGroup, defaults.maxNumInGroup);
        EXPECT_EQ(config.maxNumInQueue, defaults.maxNumInQueue);
        // A list without a single usable entry keeps the default retries instead of becoming
        // empty.
        EXPECT_EQ(config.dispatchRetrySec, defaults.dispatchRetrySec);
    }
}

TEST(ConnectConfigTest, NumbersAreClampedToWhatThePipelineUses)
{
    ConnectConfig config;
    ASSERT_TRUE(ParseConnectConfig(Retries(25, "9"), config));
    // 25 entries go in and the first 20 are kept.
    EXPECT_EQ(config.dispatchRetrySec, std::vector<std::int32_t>(20, 9));

    // Uses the same config again, which also shows that a new list replaces the old one instead of
    // being added to it. Entries below 1 become 1, 2.9 is cut to 2, and 99999999999 becomes the
    // largest 32-bit value.
    ASSERT_TRUE(ParseConnectConfig(
        R"({"connect":{"protocol_version":1e12,"session":{"dispatch_retry_in_sec":[0,-3,0.5,2.9,99999999999],
            "grouping":{"max_timeout_in_sec":-99999999999,"archived_session_expiry_time_in_sec":18446744073709551615}}}})",
        config));
    EXPECT_EQ(config.protocolVersion, 2147483647);
    EXPECT_EQ(config.dispatchRetrySec, (std::vector<std::int32_t>{1, 1, 1, 2, 2147483647}));
    // Unlike the group sizes, a negative timeout is accepted and only clamped. The smallest value
    // is written as a subtraction because 2147483648 does not fit in an int.
    EXPECT_EQ(config.maxTimeoutSec, -2147483647 - 1);
    // The input is 2^64 - 1. Converted to a signed type before the range check it would turn into
    // -1, so the clamp has to come first.
    EXPECT_EQ(config.archivedSessionExpirySec, 2147483647);
}

TEST(ConnectConfigTest, PersistentValuesRoundTripInOrder)
{
    PersistentValues values;
    values.config_etag = "v1";
    // Larger than a signed 32-bit integer can hold, and custom_event_time needs more than 32 bits.
    // Either would come back changed if it went through a narrower type.
    values.app_info_hash = 4000000000u;
    values.app_installed = true;
    values.engine_ver = "5.0";
    values.app_ver = "1.2";
    values.custom_event_time = 1700000000000ull;
    values.custom_event_count = 3;
    const std::string text = WritePersistentValues(values);
    EXPECT_EQ(text, R"({"config_etag":"v1","app_info_hash":4000000000,"app_installed":true,"engine_ver":"5.0",)"
                    R"("app_ver":"1.2","custom_event_time":1700000000000,"custom_event_count":3})");
    PersistentValues read;
    ASSERT_TRUE(ParsePersistentValues(text, read));
    // Writing the parsed values again compares all the written fields in one step.
    EXPECT_EQ(WritePersistentValues(read), text);

    PersistentValues partial = values;
    // The number for the tag and the string for the flag are ignored, so both keep their earlier
    // values, while the well-formed app_ver is taken over.
    EXPECT_TRUE(ParsePersistentValues(R"({"config_etag":7,"app_ver":"2.0","app_installed":"yes"})", partial));
    EXPECT_EQ(partial.config_etag, "v1");
    EXPECT_EQ(partial.app_ver, "2.0");
    EXPECT_TRUE(partial.app_installed);
    EXPECT_FALSE(ParsePersistentValues("not json", partial));
}

TEST(ConnectConfigTest, CommonHeaderLeavesOutEmptyOptionals)
{
    // The session id is the largest 64-bit value, which a detour through a double or a signed type
    // would alter. The initializers follow the struct's order; the written text differs and puts
    // platform before sdk_ver.
    CommonHeader header{"app", "user", 18446744073709551615ull, "u5.0", false, "iPhonePlayer", "", ""};
    EXPECT_EQ(WriteCommonHeader(header),
              R"({"appid":"app","userid":"user","sessionid":18446744073709551615,"platform":"iPhonePlayer","sdk_ver":"u5.0"})");
    header.debug_device = true;
    header.localprojectid = "p";
    header.deviceid = "d";
    EXPECT_EQ(WriteCommonHeader(header),
              R"({"appid":"app","userid":"user","sessionid":18446744073709551615,"platform":"iPhonePlayer","sdk_ver":"u5.0",)"
              R"("debug_device":true,"localprojectid":"p","deviceid":"d"})");
}

// Each cell is the state the client ends in, which need not be the one requested: from 1, asking
// for 3 leads to 2, since the configuration comes first. Asking for the current state is refused
// in states 1 to 5, and states 0 and 5 can only be left for 1.
TEST(ConnectConfigTest, TransitionRule)
{
    constexpr int R = kTransitionRefused;
    // Rows: current state; columns: requested 1..5; with connect enabled,
    // the configuration applied and the same session.
    const int table[6][5] = {
        {1, R, R, R, R}, // 0
        {R, 2, 2, R, 5}, // 1
        {1, R, 3, 4, 5}, // 2
        {1, 2, R, 4, 5}, // 3
        {1, 2, 3, R, 5}, // 4
        {1, R, R, R, R}, // 5
    };
    for (int current = 0; current < 6; ++current)
    {
        // Requests count from 1 and columns from 0, hence the shift by one. Request 0 has no
        // column and is checked on its own at the end.
        for (int requested = 1; requested <= 5; ++requested)
            EXPECT_EQ(ResolveConnectTransition(current, requested, true, true, false), table[current][requested - 1])
                << current << " -> " << requested;
    }
    // The exceptions to the table: with connect disabled, a request for running becomes paused;
    // with no applied configuration, or with a new session, it becomes configuring.
    EXPECT_EQ(ResolveConnectTransition(2, 3, false, true, false), 4);
    EXPECT_EQ(ResolveConnectTransition(4, 3, true, false, false), 2);
    EXPECT_EQ(ResolveConnectTransition(4, 3, true, true, true), 2);
    EXPECT_EQ(ResolveConnectTransition(3, 0, true, true, false), R);
}
} // namespace
