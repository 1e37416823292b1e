/*
 * Drives the analytics internal calls as managed code would, finding each call site by class and
 * method name, and checks result codes, raised exceptions and the JSON texts queued in the connect
 * settings' client. The fixture installs a clock, the two global managers and one created handler.
 * A test feeds in a configuration where it needs one, sends events or transactions, then reads the
 * pending queue and the stored quota values. Accepted items stay in the queue, so they can be
 * counted and parsed.
 */
#include "Runtime/Web/Analytics/AnalyticsBindings.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/RuntimeSceneManagerInternal.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Web/Analytics/OrvanAnalyticsManager.h"
#include "Runtime/Web/CloudServices/CloudServiceContext.h"
#include "Runtime/Web/Connect/OrvanConnectSettings.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
using MonoTests::Raised;
using namespace OrvanEngine::Analytics;
using OrvanEngine::Connect::OrvanConnectSettings;

constexpr const char* kHandler = "OrvanEngine.Analytics.OrvanAnalyticsHandler";
constexpr const char* kEvent = "OrvanEngine.Analytics.CustomEventData";
// The clock's first reading, in milliseconds. The quota test measures its hour of 3600000 from
// here.
constexpr std::uint64_t kStart = 1700000000000ull;

InternalCallSite& Site(const char* className, const char* method)
{
    InternalCallSite* found = FindEngineInternalCallSite(className, method);
    EXPECT_NE(found, nullptr) << className << "::" << method;
    return *found;
}

// SendName(nullptr) also comes through here and is expected to arrive at the call as a null
// managed string.
ScriptingStringPtr String(const char* text) { return NewScriptingString(text); }

// A scene manager whose only scene is the one the test names.
class OneSceneManager : public RuntimeSceneManager
{
public:
    // The override is const but has to return a mutable scene, hence the cast. A handle other than
    // the scene's own answers null.
    Scene* FindSceneByHandle(std::int32_t handle) const override
    {
        return handle == scene.GetHandle() ? const_cast<Scene*>(&scene) : nullptr;
    }
    // The closing 2 is the number that the scene load test reads back as level_num.
    Scene scene{"Assets/Third.scene", "", GUID(), 2};
};

// Handlers and events through the internal calls, over the connect
// settings' client (held back: not running) and a clock the test sets.
class AnalyticsBindingsTest : public MonoManagerTest
{
protected:
    void SetUp() override
    {
        MonoManagerTest::SetUp();
        GetBackgroundJobQueue();
        // The fixture passes itself as the user pointer, so ReadClock answers m_Now and a test
        // moves time by changing that field.
        SetWallClockSource(&ReadClock, this);
        m_Connect = ProduceObject<OrvanConnectSettings>(kMemManager);
        SetGlobalManager(ManagerContext::kConnectSettings, m_Connect);
        SetGlobalManager(ManagerContext::kAnalyticsManager, ProduceObject<OrvanAnalyticsManager>(kMemManager));
        // A new wrapper has no native handler behind it until InternalCreate runs on it. Tests use
        // bare wrappers to play destroyed handlers and events.
        m_Handler = NewWrapper();
        Site(kHandler, "InternalCreate").Call<void>(m_Handler);
    }
    void TearDown() override
    {
        // The handler goes first, while the managers and the runtime are still there. The clock
        // source has to be cleared because it points at this fixture, which does not outlive the
        // test.
        Site(kHandler, "InternalDestroy").Call<void>(m_Handler);
        SetWallClockSource(nullptr, nullptr);
        MonoManagerTest::TearDown();
    }

    static std::uint64_t ReadClock(void* self) { return static_cast<AnalyticsBindingsTest*>(self)->m_Now; }
    static ScriptingObjectPtr NewWrapper() { return NewScriptingObject(MonoTests::GetEngineObjectClass()); }

    void Configure(const std::string& text)
    {
        // Hands the text to the client as though its configuration had just been read, then runs
        // the waiting main thread callbacks, so the new limits are in force when this returns.
        OrvanEngine::CloudWebService::FileReadRequest request("config", nullptr);
        m_Connect->client.OnFileRead(request, text, true);
        GetBackgroundJobQueue().ExecuteMainThreadCallbacks();
    }

    ScriptingObjectPtr NewEvent(const char* name, int parameters)
    {
        // The parameters are named p0, p1 and so on, so no key repeats and the event holds exactly
        // as many as asked for.
        ScriptingObjectPtr event = NewWrapper();
        Site(kEvent, "InternalCreate").Call<void>(event, String(name));
        for (int i = 0; i < parameters; ++i)
            Site(kEvent, "AddInt32").Call<std::int32_t>(event, String(("p" + std::to_string(i)).c_str()), i);
        return event;
    }

    std::int32_t Send(ScriptingObjectPtr event)
    {
        return Site(kHandler, "SendCustomEvent").Call<std::int32_t>(m_Handler, event);
    }
    std::int32_t SendName(const char* name)
    {
        return Site(kHandler, "SendCustomEventName").Call<std::int32_t>(m_Handler, String(name));
    }
    std::int32_t Buy(ScriptingStringPtr product, ScriptingStringPtr currency)
    {
        // Only the product and the currency vary between calls; the amount, the two null strings
        // and the closing 0 stay fixed.
        return Site(kHandler, "InternalTransaction")
            .Call<std::int32_t>(m_Handler, product, 0.99, currency, ScriptingStringPtr(nullptr),
                                ScriptingStringPtr(nullptr), std::int32_t(0));
    }

    std::uint64_t m_Now = kStart;
    OrvanConnectSettings* m_Connect = nullptr;
    ScriptingObjectPtr m_Handler = nullptr;
};

// With a quota of 2 the window opens at kStart: a and b pass and c is the third. At 3599999 ms the
// window still holds, and at 3600001 ms a new one begins.
TEST_F(AnalyticsBindingsTest, HourlyQuotaAndParameterLimits)
{
    Configure(R"({"analytics":{"events":{"custom_event":{"max_event_per_hour":2}}}})");
    ASSERT_EQ(m_Connect->client.GetConfig().maxEventPerHour, 2);
    EXPECT_EQ(SendName("a"), kAnalyticsOk);
    m_Now += 1000;
    EXPECT_EQ(SendName("b"), kAnalyticsOk);
    EXPECT_EQ(SendName("c"), kAnalyticsTooManyRequests);
    m_Now = kStart + 3599999;
    EXPECT_EQ(SendName("d"), kAnalyticsTooManyRequests) << "still inside the window";
    m_Now = kStart + 3600001;
    EXPECT_EQ(SendName("e"), kAnalyticsOk) << "a new window";
    // The new window starts at the time of the event that opened it, not at the end of the old
    // one, which would be kStart + 3600000.
    EXPECT_EQ(m_Connect->client.GetPersistentValues().custom_event_time, kStart + 3600001);
    // The accepted events a, b and e; the refused c and d are not queued.
    EXPECT_EQ(m_Connect->client.GetPendingCount(), 3u);

    // The clock now reads kStart + 7200002, more than an hour after e, so the quota is whole
    // again.
    m_Now += 3600001;
    // Eleven refused and ten accepted puts the limit at ten parameters.
    EXPECT_EQ(Send(NewEvent("eleven", 11)), kAnalyticsTooManyItems);
    EXPECT_EQ(Send(NewEvent("ten", 10)), kAnalyticsOk);
    // Only the event with ten parameters was counted, so one of the two places is still free and
    // the refusal further down is due to size alone.
    EXPECT_EQ(m_Connect->client.GetPersistentValues().custom_event_count, 1u) << "rejections take no quota";

    // The size estimate: "s" plus 500 characters is above 500.
    ScriptingObjectPtr large = NewWrapper();
    Site(kEvent, "InternalCreate").Call<void>(large, String("large"));
    const std::string text(500, 'x');
    EXPECT_EQ(Site(kEvent, "AddString").Call<std::int32_t>(large, String("s"), String(text.c_str())), 1);
    // A key that is already present answers 0 and the long first value stays, since the event is
    // still too large when sent.
    EXPECT_EQ(Site(kEvent, "AddString").Call<std::int32_t>(large, String("s"), String("again")), 0);
    EXPECT_EQ(Send(large), kAnalyticsSizeLimitReached);
}

TEST_F(AnalyticsBindingsTest, DisabledAnalyticsAnswersTwoAndSkipsSceneLoads)
{
    Configure(R"({"analytics":{"enabled":false}})");
    EXPECT_EQ(SendName("a"), kAnalyticsDisabled);
    EXPECT_EQ(Send(NewEvent("b", 1)), kAnalyticsDisabled);
    EXPECT_EQ(Buy(String("sku"), String("EUR")), kAnalyticsDisabled);
    OrvanAnalytics* analytics = GetOrvanAnalyticsManager()->GetAnalytics();
    ASSERT_NE(analytics, nullptr);
    OneSceneManager scenes;
    // The scene needs a name here: a scene without one sends nothing even with analytics enabled,
    // and the check below would then prove nothing about the setting.
    scenes.scene.SetName("Third");
    RuntimeSceneManager* previous = GetRuntimeSceneManagerPtr();
    SetRuntimeSceneManagerInternal(&scenes);
    analytics->OnSceneLoaded(scenes.scene.GetHandle());
    // The global must not keep pointing at scenes, which is a local object, so the earlier manager
    // is put back before the test ends.
    SetRuntimeSceneManagerInternal(previous);
    EXPECT_EQ(m_Connect->client.GetPendingCount(), 0u);
}

TEST_F(AnalyticsBindingsTest, TransactionsAndNullArguments)
{
    // Empty and null texts are told apart: an empty product or currency answers a result code,
    // while a null one raises an exception.
    EXPECT_EQ(Buy(String("sku"), String("")), kAnalyticsInvalidData);
    EXPECT_EQ(Buy(String(""), String("EUR")), kAnalyticsInvalidData);
    // With both null the message names the product, so that one is checked first.
    EXPECT_EQ(Raised([&] { Buy(nullptr, nullptr); }), "NullReferenceException: productId is null");
    EXPECT_EQ(Raised([&] { Buy(String("sku"), nullptr); }), "NullReferenceException: currency is null");
    EXPECT_EQ(Raised([&] { SendName(nullptr); }), "NullReferenceException: customEventName is null");
    EXPECT_EQ(Raised([&] { Send(nullptr); }), "NullReferenceException: UserCustomEvent is null");
    // A wrapper that never went through InternalCreate has no native event, which the call reports
    // in the same way as a destroyed one.
    EXPECT_EQ(Raised([&] { Site(kEvent, "AddInt64").Call<std::int32_t>(NewWrapper(), String("k"), std::int64_t(1)); }),
              "NullReferenceException: UserCustomEvent has already been destroyed");
    // None of the refused calls queued anything, so the transaction sent next is the only entry in
    // the list.
    EXPECT_EQ(m_Connect->client.GetPendingCount(), 0u);

    EXPECT_EQ(Buy(String("sku"), String("EUR")), kAnalyticsOk);
    const std::vector<std::string> pending = m_Connect->client.GetPendingTexts();
    ASSERT_EQ(pending.size(), 1u);
    rapidjson::Document transaction;
    transaction.Parse(pending[0].c_str());
    EXPECT_STREQ(transaction["type"].GetString(), "transaction");
    EXPECT_GE(transaction["transactionid"].GetUint64(), 0u);

    // A destroyed handler answers 1 without an exception.
    ScriptingObjectPtr gone = NewWrapper();
    EXPECT_EQ(Site(kHandler, "SendCustomEventName").Call<std::int32_t>(gone, String("x")), kAnalyticsNotInitialized);
}

TEST_F(AnalyticsBindingsTest, TypedParametersAndTheSceneLoadEvent)
{
    ScriptingObjectPtr event = NewEvent("typed", 0);
    Site(kEvent, "AddInt64").Call<std::int32_t>(event, String("neg"), std::int64_t(-5));
    // The largest 16-bit unit shows that characters travel as unsigned numbers: it must come back
    // as 65535, not as -1.
    Site(kEvent, "AddChar").Call<std::int32_t>(event, String("ch"), char16_t(0xFFFF));
    Site(kEvent, "AddBool").Call<std::int32_t>(event, String("yes"), std::int32_t(1));
    // A null value is accepted, unlike a null event name, and is read back below as an empty
    // string.
    Site(kEvent, "AddString").Call<std::int32_t>(event, String("null"), ScriptingStringPtr(nullptr));
    EXPECT_EQ(Send(event), kAnalyticsOk);
    // The event was already turned into text when it was sent, so destroying it does not affect
    // the checks below. The second call covers a repeated destroy.
    Site(kEvent, "InternalDestroy").Call<void>(event);
    Site(kEvent, "InternalDestroy").Call<void>(event);

    BuildSettings* build = ProduceObject<BuildSettings>(kMemManager);
    // Five scenes, which the load event reports as total_levels.
    build->scenes = {"a", "b", "c", "d", "e"};
    SetGlobalManager(ManagerContext::kBuildSettings, build);
    OneSceneManager scenes;
    RuntimeSceneManager* previous = GetRuntimeSceneManagerPtr();
    SetRuntimeSceneManagerInternal(&scenes);
    OrvanAnalytics* analytics = GetOrvanAnalyticsManager()->GetAnalytics();
    scenes.scene.SetName("");
    analytics->OnSceneLoaded(scenes.scene.GetHandle());
    // The one pending text is the typed event sent earlier.
    EXPECT_EQ(m_Connect->client.GetPendingCount(), 1u) << "a scene without a name sends nothing";
    scenes.scene.SetName("Third");
    analytics->OnSceneLoaded(scenes.scene.GetHandle());
    // Both globals are put back before the checks, because a failing ASSERT leaves the test at
    // once and would skip a later clean-up.
    SetRuntimeSceneManagerInternal(previous);
    SetGlobalManager(ManagerContext::kBuildSettings, nullptr);

    const std::vector<std::string> pending = m_Connect->client.GetPendingTexts();
    ASSERT_EQ(pending.size(), 2u);
    rapidjson::Document typed;
    typed.Parse(pending[0].c_str());
    const auto& params = typed["custom_params"];
    EXPECT_EQ(params["neg"].GetInt64(), -5);
    EXPECT_EQ(params["ch"].GetInt(), 65535);
    EXPECT_TRUE(params["yes"].GetBool());
    EXPECT_STREQ(params["null"].GetString(), "");
    rapidjson::Document load;
    load.Parse(pending[1].c_str());
    EXPECT_STREQ(load["name"].GetString(), "orvan.sceneLoad");
    EXPECT_STREQ(load["custom_params"]["level_name"].GetString(), "Third");
    EXPECT_EQ(load["custom_params"]["level_num"].GetInt(), 2);
    EXPECT_EQ(load["custom_params"]["total_levels"].GetUint(), 5u);
    // Two texts are pending but the count is 1, which comes from the typed event.
    EXPECT_EQ(m_Connect->client.GetPersistentValues().custom_event_count, 1u) << "scene loads take no quota";
}
} // namespace
