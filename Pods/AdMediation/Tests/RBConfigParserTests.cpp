#include "Pods/AdMediation/RBAnalyticConfigParser.h"
#include "Pods/AdMediation/RBAnalyticLiteConfigParser.h"
#include "Pods/AdMediation/RBBuildsConfigParser.h"
#include "Pods/AdMediation/RBClassesBehaviorConfigParser.h"
#include "Pods/AdMediation/RBMoPubConfigParser.h"
#include "Pods/AdMediation/RBProjectFileParser.h"
#include "Pods/AdMediation/RBURLConfigParser.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSException.h"
#include "Platform/Foundation/NSURLConnection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A bundle folder of its own per test, made the main bundle.
class ConfigBundleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-bundle-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Bundle = pattern;
        FoundationSetMainBundlePath(m_Bundle.string());
    }
    void TearDown() override
    {
        FoundationSetMainBundlePath("");
        std::error_code ignored;
        std::filesystem::remove_all(m_Bundle, ignored);
    }

    // folder is relative to the bundle ("" for a bundle resource).
    std::string Write(const std::string& folder, const std::string& file, const std::string& text)
    {
        const std::filesystem::path dir = m_Bundle / folder;
        std::filesystem::create_directories(dir);
        const std::filesystem::path path = dir / file;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path m_Bundle;
};

// What a completion handler was told, one line per call.
struct HandlerCalls
{
    std::vector<std::string> lines;
    RBAbstractConfigParser::CompletionHandler handler()
    {
        return [this](const NSError* error, const NSException* exception) {
            if (error != nullptr)
                lines.push_back("error");
            if (exception != nullptr)
                lines.push_back(exception->name() + ": " + exception->reason());
        };
    }
};

const std::string kInvalidLite = "NSInvalidArgumentException: Invalid format of rb_analytics_lite_config.txt";
}  // namespace

TEST_F(ConfigBundleTest, FileSearchTakesTheFirstPlaceThatHasTheFile)
{
    // A bundle resource beats the raw-data folder.
    const std::string resource = Write("", "rb_analytics_lite_config.txt", R"({"usage_url":"http://bundle/u"})");
    Write("Data/Raw", "rb_analytics_lite_config.txt", R"({"usage_url":"http://raw/u"})");
    RBAnalyticLiteConfigParser first;
    EXPECT_EQ(first.filePath(), resource);
    EXPECT_TRUE(first.parseWithCompletionHandler(nullptr));
    EXPECT_EQ(first.usage_url(), "http://bundle/u");
    EXPECT_FALSE(first.inst_url().has_value());

    // A file only in the fourth place is found there.
    const std::string fourth =
        Write("Contents/Resources/Data/StreamingAssets", "rb_builds.txt", R"({"build_params":[{"innerID":"inner-7"}]})");
    RBBuildsConfigParser builds;
    EXPECT_EQ(builds.filePath(), fourth);
    EXPECT_TRUE(builds.parseWithCompletionHandler(nullptr));
    EXPECT_EQ(builds.innerID(), "inner-7");

    // The third place wins over the fourth.
    const std::string third = Write("Contents/Data/StreamingAssets", "rb_builds.txt", "{}");
    EXPECT_EQ(RBBuildsConfigParser().filePath(), third);
}

TEST_F(ConfigBundleTest, ReadFailuresReachTheHandlerThenInvalidFormat)
{
    struct Case
    {
        const char* name;
        const char* text;  // null: no file
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"missing file", nullptr,
         {"NSInvalidArgumentException: file rb_analytics_lite_config.txt does not exist!", kInvalidLite}},
        {"not JSON", "{\"usage_url\":", {"error", kInvalidLite}},
        {"empty array", "[]", {kInvalidLite}},
        {"top-level number", "42", {kInvalidLite}},
        {"top-level text", "\"x\"", {kInvalidLite}},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove(m_Bundle / "rb_analytics_lite_config.txt");
        if (c.text != nullptr)
            Write("", "rb_analytics_lite_config.txt", c.text);
        RBAnalyticLiteConfigParser parser;
        HandlerCalls calls;
        EXPECT_FALSE(parser.parseWithCompletionHandler(calls.handler())) << c.name;
        EXPECT_EQ(calls.lines, c.expected) << c.name;
        EXPECT_FALSE(parser.usage_url().has_value()) << c.name;
        EXPECT_FALSE(parser.inst_url().has_value()) << c.name;
        // Without a handler the result alone tells it.
        EXPECT_FALSE(RBAnalyticLiteConfigParser().parseWithCompletionHandler(nullptr)) << c.name;
    }
}

TEST_F(ConfigBundleTest, OversizedFileIsRefusedAsUndecodable)
{
    Write("", "rb_analytics_config.txt",
          "{\"pad\":\"" + std::string(RBAbstractConfigParser::kMaxConfigFileBytes, 'x') + "\"}");
    RBAnalyticConfigParser parser;
    HandlerCalls calls;
    EXPECT_FALSE(parser.parseWithCompletionHandler(calls.handler()));
    EXPECT_EQ(calls.lines,
              (std::vector<std::string>{"error", "NSInvalidArgumentException: Invalid format of rb_analytics_config.txt"}));
}

TEST_F(ConfigBundleTest, HandlerThatRaisesStopsAtTheFirstCall)
{
    RBAnalyticLiteConfigParser parser;
    int calls = 0;
    auto raising = [&](const NSError*, const NSException* exception) {
        ++calls;
        throw *exception;
    };
    EXPECT_THROW(parser.parseWithCompletionHandler(raising), NSException);
    EXPECT_EQ(calls, 1);
}

TEST_F(ConfigBundleTest, BaseParseMustBeOverridden)
{
    RBAbstractConfigParser parser("anything", "txt");
    try
    {
        parser.parseWithCompletionHandler(nullptr);
        ADD_FAILURE() << "no exception";
    }
    catch (const NSException& exception)
    {
        EXPECT_STREQ(exception.name().c_str(), NSInternalInconsistencyException);
        EXPECT_EQ(exception.reason(), "You must override this method");
    }
}

TEST_F(ConfigBundleTest, AnalyticsKeysAndBuildIds)
{
    Write("", "rb_analytics_config.txt", R"({"analytics_sdk_api_key":"KEY1","other":1})");
    RBAnalyticConfigParser analytics;
    EXPECT_TRUE(analytics.parseWithCompletionHandler(nullptr));
    EXPECT_EQ(analytics.analyticsSdkApiKey(), "KEY1");

    struct Case
    {
        const char* name;
        const char* json;
        std::optional<std::string> innerID;
    };
    const Case cases[] = {
        {"first object", R"({"build_params":[{"innerID":"a"},{"innerID":"b"}]})", "a"},
        {"no build_params", R"({})", std::nullopt},
        {"empty array", R"({"build_params":[]})", std::nullopt},
        {"not an array", R"({"build_params":{"innerID":"a"}})", std::nullopt},
        {"element not an object", R"({"build_params":["a"]})", std::nullopt},
        {"id not a text", R"({"build_params":[{"innerID":7}]})", std::nullopt},
    };
    for (const Case& c : cases)
    {
        Write("", "rb_builds.txt", c.json);
        RBBuildsConfigParser parser;
        EXPECT_TRUE(parser.parseWithCompletionHandler(nullptr)) << c.name;
        EXPECT_EQ(parser.innerID(), c.innerID) << c.name;
    }
}

TEST_F(ConfigBundleTest, IncludedClassesFallBackAndPositionsNeedXAndY)
{
    Write("", "classes.txt", R"({
        "excluded_classes": [{"name":"Menu"}, "loose", {"title":"x"}, {"name":null}],
        "included_classes": [
            {"name":"Game", "banner_position":{"x":1,"y":2}},
            {"name":"Shop", "banner_position":{"x":1}},
            {"name":"Game", "banner_position":{"x":"left","y":"top"}},
            {"name":3, "banner_position":{"x":1,"y":2}}],
        "included_classes_banner": [],
        "included_classes_interstitial": [{"name":"Level"}]
    })");
    RBClassesBehaviorConfigParser parser("classes", "txt");
    ASSERT_TRUE(parser.parseWithCompletionHandler(nullptr));
    ASSERT_EQ(parser.excluded_classes()->size(), 2u);
    EXPECT_EQ(parser.excluded_classes()->at(0).stringValue(), "Menu");
    EXPECT_EQ(parser.excluded_classes()->at(1).kind(), NSPropertyListObject::Kind::Null);
    ASSERT_EQ(parser.included_classes()->size(), 4u);
    ASSERT_EQ(parser.included_classes_banner()->size(), 4u);
    EXPECT_EQ(parser.included_classes_banner()->at(1).stringValue(), "Shop");
    ASSERT_EQ(parser.included_classes_interstitial()->size(), 1u);
    // The later "Game" replaces the earlier; "Shop" lacks a y.
    const NSPropertyListObject* game = parser.bannerPositionOfIncludedClass("Game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->objectForKey("x")->stringValue(), "left");
    EXPECT_EQ(parser.bannerPositionOfIncludedClass("Shop"), nullptr);
    EXPECT_EQ(parser.bannerPositionsAtClass()->count(), 1u);

    // A missing banner list falls back too; a missing file is reported once,
    // by the reader, and no invalid-format call follows.
    RBClassesBehaviorConfigParser fromConfig(*NSPropertyListObjectFromJSON(R"({"included_classes":[{"name":"A"}]})"));
    EXPECT_EQ(fromConfig.included_classes_banner()->size(), 1u);
    RBClassesBehaviorConfigParser missing("absent", "txt");
    HandlerCalls calls;
    EXPECT_FALSE(missing.parseWithCompletionHandler(calls.handler()));
    EXPECT_EQ(calls.lines.size(), 1u);
    Write("", "array.txt", "[]");
    RBClassesBehaviorConfigParser array("array", "txt");
    HandlerCalls arrayCalls;
    EXPECT_FALSE(array.parseWithCompletionHandler(arrayCalls.handler()));
    EXPECT_EQ(arrayCalls.lines, std::vector<std::string>{"NSInvalidArgumentException: Invalid format of array.txt"});
}

TEST_F(ConfigBundleTest, ProjectFileFlagsOpacityAndTheirLogLines)
{
    struct Case
    {
        const char* name;
        const char* json;
        bool disableAutoInterstitial;
        bool advertisingAtTheStart;
        float opacity;
        const char* logLine;  // null: nothing logged
    };
    const Case cases[] = {
        {"yes", R"({"disable_auto_interstitial":"yes"})", true, true, 0.95f, nullptr},
        {"no", R"({"disable_auto_interstitial":"no"})", false, true, 0.95f, nullptr},
        {"one", R"({"disable_auto_interstitial":1})", true, true, 0.95f, nullptr},
        {"array flag", R"({"disable_auto_interstitial":[]})", false, true, 0.95f, "RBUtils: AutoInterstitial is enabled"},
        {"start off", R"({"advertising_at_the_start":"false"})", false, false, 0.95f, nullptr},
        {"start null", R"({"advertising_at_the_start":null})", false, true, 0.95f,
         "RBUtils: advertising_at_the_start was set to true by default"},
        {"opacity text", R"({"start_screen_opacity":"0.5 of it"})", false, true, 0.5f, nullptr},
        {"opacity word", R"({"start_screen_opacity":"opaque"})", false, true, 0.0f, nullptr},
        {"opacity array", R"({"start_screen_opacity":[1]})", false, true, 0.95f,
         "RBUtils: start_screen_opacity was set to 0.95 by default"},
        {"opacity too large", R"({"start_screen_opacity":"1e300"})", false, true, 0.95f,
         "RBUtils: start_screen_opacity was set to 0.95 by default"},
        {"opacity missing", R"({})", false, true, 0.95f, nullptr},
    };
    for (const Case& c : cases)
    {
        Write("", "project.txt", c.json);
        RBProjectFileParser parser("project", "txt");
        testing::internal::CaptureStderr();
        EXPECT_TRUE(parser.parseWithCompletionHandler(nullptr)) << c.name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(parser.disable_auto_interstitial(), c.disableAutoInterstitial) << c.name;
        EXPECT_EQ(parser.advertising_at_the_start(), c.advertisingAtTheStart) << c.name;
        EXPECT_FLOAT_EQ(parser.startScreenOpacity(), c.opacity) << c.name;
        EXPECT_FALSE(parser.cross_ad()) << c.name;
        EXPECT_EQ(parser.bannerPosition()->count(), 0u) << c.name;
        EXPECT_EQ(log, c.logLine != nullptr ? std::string(c.logLine) + "\n" : std::string()) << c.name;
    }

    // A missing file keeps the defaults set before reading and answers false.
    RBProjectFileParser missing("absent", "txt");
    EXPECT_FALSE(missing.parseWithCompletionHandler(nullptr));
    EXPECT_TRUE(missing.advertising_at_the_start());
    EXPECT_FLOAT_EQ(missing.startScreenOpacity(), 0.0f);

    // The banner position needs both keys; from a config only it is read.
    RBProjectFileParser config(
        *NSPropertyListObjectFromJSON(R"({"project_info":{"banner_position":{"x":"left","y":"top"}},"cross_ad":1})"));
    EXPECT_EQ(config.bannerPosition()->count(), 2u);
    EXPECT_FALSE(config.cross_ad());
    testing::internal::CaptureStderr();
    RBProjectFileParser broken(*NSPropertyListObjectFromJSON(R"({"project_info":"x"})"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("RBUtils: Parse banner position"), std::string::npos);
    EXPECT_EQ(broken.bannerPosition()->count(), 0u);
}

TEST_F(ConfigBundleTest, AdNetworkParsersCompareWithoutTheTwoLeftOutKeys)
{
    Write("", "a.txt", R"({"mopub_standard_ad_unit_id":"s","analytics_sdk_api_key":"k","heyzap_ads_publisher_id":"1","desktopad_app_secret":"secret"})");
    Write("", "b.txt", R"({"mopub_standard_ad_unit_id":"s","analytics_sdk_api_key":"k","heyzap_ads_publisher_id":"2","desktopad_app_secret":"secret"})");
    Write("", "c.txt", R"({"mopub_standard_ad_unit_id":"s","analytics_sdk_api_key":"other","desktopad_app_secret":"secret"})");
    RBMoPubConfigParser a("a", "txt"), b("b", "txt"), c("c", "txt");
    ASSERT_TRUE(a.parseWithCompletionHandler(nullptr));
    ASSERT_TRUE(b.parseWithCompletionHandler(nullptr));
    ASSERT_TRUE(c.parseWithCompletionHandler(nullptr));
    EXPECT_EQ(a.analyticsSdkApiKey(), "k");
    EXPECT_EQ(b.valueForKey("heyzap_ads_publisher_id"), "2");
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(nullptr));
    RBURLConfigParser other("a", "txt");
    EXPECT_FALSE(a.isEqual(&other));
    // The description shows no account value.
    const std::string description = a.description();
    EXPECT_EQ(description.rfind("<RBMoPubConfigParser: set, nil, nil, nil, set, nil", 0), 0u) << description;
    EXPECT_EQ(description.find("secret"), std::string::npos);
    EXPECT_EQ(description.find('k'), std::string::npos);
}

TEST_F(ConfigBundleTest, URLParserReadsItsSevenAddresses)
{
    Write("", "urls.txt", R"({"ad_url":"http://ads/a"})");
    RBURLConfigParser only("urls", "txt");
    HandlerCalls calls;
    EXPECT_TRUE(only.parseWithCompletionHandler(calls.handler()));
    EXPECT_TRUE(calls.lines.empty());
    EXPECT_EQ(only.ad_url(), "http://ads/a");
    EXPECT_FALSE(only.system_url() || only.req_url() || only.imp_url() || only.click_url() || only.app_info_url() ||
                 only.default_ad_url());

    Write("", "list.txt", "[1]");
    RBURLConfigParser array("list", "txt");
    array.setReq_url("kept");
    HandlerCalls arrayCalls;
    EXPECT_FALSE(array.parseWithCompletionHandler(arrayCalls.handler()));
    EXPECT_EQ(arrayCalls.lines, std::vector<std::string>{"NSInvalidArgumentException: Invalid format of list.txt"});
    EXPECT_EQ(array.req_url(), "kept");

    RBURLConfigParser missing("nowhere", "txt");
    HandlerCalls missingCalls;
    EXPECT_FALSE(missing.parseWithCompletionHandler(missingCalls.handler()));
    EXPECT_EQ(missingCalls.lines, (std::vector<std::string>{"NSInvalidArgumentException: file nowhere.txt does not exist!",
                                                            "NSInvalidArgumentException: Invalid format of nowhere.txt"}));

    Write("Data/Raw", "same.txt", R"({"ad_url":"http://ads/a"})");
    RBURLConfigParser same("same", "txt");
    ASSERT_TRUE(same.parseWithCompletionHandler(nullptr));
    EXPECT_TRUE(only.isEqual(&same));
    EXPECT_EQ(only.hash(), same.hash());
    same.setClick_url("http://ads/c");
    EXPECT_FALSE(only.isEqualToParser1(&same));
}
