// The ad facade over the device adapter and the bridge's entry points (the
// real ones, or a table of recording or throwing ones), and the simulated
// adapter on the test's screen.

#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/Tests/ClassLayoutCheck.h"

namespace
{
    using AdScripts::RBAdMediation;
    using Scripting::NewString;
    using Scripting::Ref;

    std::vector<std::string> s_Calls;
    std::vector<bool> s_Disabled;
    int s_CrossPromos = 0;

    [[noreturn]] void Throw()
    {
        ThrowScriptingException(NewScriptingException(System::InvalidOperationException::s_ScriptingClass, "bridge down"));
    }

    // Every entry records its name; the queries answer true and 7.
    AdScripts::RBAdEntryPoints RecordingEntries()
    {
        AdScripts::RBAdEntryPoints e = AdScripts::NativeAdEntryPoints();
        e.pauseSceneEvent = [] { s_Calls.push_back("_pauseSceneEvent"); };
        e.resumeSceneEvent = [] { s_Calls.push_back("_resumeSceneEvent"); };
        e.showInterstitial = [] { s_Calls.push_back("_showInterstitial"); };
        e.orientationChanged = [](const char* name) { s_Calls.push_back(std::string("_orientationChanged ") + name); };
        e.enableCross = [](const char* object, const char* method) {
            s_Calls.push_back(std::string("_enableCross ") + object + " " + method);
        };
        e.showRewardedVideo = [](std::int32_t amount, const char* text) {
            s_Calls.push_back("_showRewardedVideo " + std::to_string(amount) + " " + text);
        };
        e.isVideoLoaded = [] { return true; };
        e.getBannerHeight = [] { return std::int32_t(7); };
        return e;
    }

    class AdPlatformTest : public AdTests::AdClientTest
    {
    protected:
        AdPlatformTest()
        {
            s_Calls.clear();
            s_Disabled.clear();
            s_CrossPromos = 0;
        }

        static std::string History() { return AdTests::Utf8(AdScripts::RBAdManager::get_historyText()); }
        static void OnDisabled(bool disabled) { s_Disabled.push_back(disabled); }
        static void OnCrossPromo() { ++s_CrossPromos; }
        static void Subscribe()
        {
            AdScripts::RBCrossPromoEvents::add_OnAdDisabled(
                Scripting::NewStaticDelegate<AdScripts::RBAdDisabledHandler, &AdPlatformTest::OnDisabled>());
            AdScripts::RBCrossPromoEvents::add_OnCrossPromo(
                Scripting::NewStaticDelegate<AdScripts::RBAdAction, &AdPlatformTest::OnCrossPromo>());
        }
    };
}

TEST_F(AdPlatformTest, TheFacadeReachesTheBridgeAndRecordsEachCall)
{
    ASSERT_NE(Scripting::As<AdScripts::RBDeviceAdPlatform>(RBAdMediation::get_platform()), nullptr);
    testing::internal::CaptureStderr();
    RBAdMediation::AddAdListener(NewString("RBAdManager"), NewString("banner"));
    EXPECT_FALSE(RBAdMediation::IsInterstitialLoaded());
    RBAdMediation::ShowInterstitial();
    const std::string system = testing::internal::GetCapturedStderr();
    EXPECT_NE(system.find("invoked empty addAdListener for object RBAdManager with banner type banner\n"), std::string::npos);
    EXPECT_NE(system.find("[RBInterstitial addAdListener]\n"), std::string::npos);
    EXPECT_NE(system.find("_showInterstitial\n[RBInterstitial show]\n"), std::string::npos);
    EXPECT_EQ(History(), "AddAdListener\nobject: RBAdManager\nbanner type: banner\nShowInterstitial\n");
    // Debug mode off: no debug line, only the history.
    EXPECT_TRUE(LinesWith("[RBAdManager]").empty());

    RBAdMediation::SetDebugMode(true);
    RBAdMediation::AddAdListener(NewString("RBAdManager"), NewString("video"));
    EXPECT_EQ(LinesWith("[RBAdManager] AddAdListener: RBAdManager with banner type video result: True").size(), 1u);
}

TEST_F(AdPlatformTest, AThrowingEntryIsLoggedAndAnswersTheDefault)
{
    AdScripts::RBAdEntryPoints entries = AdScripts::NativeAdEntryPoints();
    entries.addAdListener = [](const char*, const char*) { Throw(); };
    entries.isInterstitialLoaded = []() -> bool { Throw(); };
    entries.getBannerWidth = []() -> std::int32_t { Throw(); };
    entries.setInterstitialListenerWithGameObject = [](const char*) -> bool { Throw(); };
    AdScripts::RBDeviceAdPlatform::SetEntryPoints(entries);
    RBAdMediation::SetDebugMode(true);

    RBAdMediation::AddAdListener(NewString("Listener"), NewString("banner"));
    EXPECT_FALSE(RBAdMediation::IsInterstitialLoaded());
    EXPECT_EQ(RBAdMediation::GetBannerWidth(), 0);
    EXPECT_FALSE(RBAdMediation::SetInterstitialListener(NewString("Listener")));

    EXPECT_EQ(History(), "AddAdListener\nobject: Listener\nbanner type: banner\nbanner width: 0\n"
                         "SetInterstitialListener\nobject: Listener\n");
    EXPECT_EQ(LinesWith("[RBAdManager] AddAdListener: Listener with banner type banner result: False").size(), 1u);
    EXPECT_EQ(LinesWith("[RBAdManager] IsInterstitialLoaded: False").size(), 1u);
    EXPECT_EQ(LinesWith("[RBAdManager] GetBannerWidth: 0").size(), 1u);
    EXPECT_EQ(LinesWith("[RBAdManager] SetInterstitialListener: Listener result: False").size(), 1u);
    EXPECT_EQ(LinesWith("bridge down").size(), 4u);
}

TEST_F(AdPlatformTest, EachOperationCallsOnlyItsOwnEntry)
{
    AdScripts::RBDeviceAdPlatform::SetEntryPoints(RecordingEntries());
    UiTestScene::SetScreenSize(640, 1136);
    RBAdMediation::PauseSceneEvent();
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"_pauseSceneEvent"}));
    s_Calls.clear();
    RBAdMediation::ShowRewardedVideo(5, NewString("coins"));
    RBAdMediation::EnableCross(NewString("RBAdManager"));
    RBAdMediation::OrientationChanged();
    EXPECT_TRUE(RBAdMediation::IsVideoLoaded());
    EXPECT_EQ(RBAdMediation::GetBannerHeight(), 7);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"_showRewardedVideo 5 coins", "_enableCross RBAdManager OnCrossPromoMessage",
                                                 "_orientationChanged Portrait"}));
    EXPECT_EQ(History(), "PauseSceneEvent\nShowRewardedVideo\namount: 5\ntext: coins\nEnableCross\nobject: RBAdManager\n"
                         "OrientationChanged\norientation: Portrait\nbanner height: 7\n");
}

TEST_F(AdPlatformTest, TheDisabledAnswerRaisesAdDisabledAndRecordsTheState)
{
    Subscribe();
    struct Case
    {
        const char* answer;
        bool disabled;
    };
    for (const Case& c : {Case{"Disabled", true}, Case{"disabled", true}, Case{"enabled", false}, Case{"", false}})
    {
        AdScripts::RBAdManager::historyText = nullptr;
        s_Disabled.clear();
        RBAdMediation::AdDisabledCallback(NewString(c.answer));
        EXPECT_EQ(s_Disabled, std::vector<bool>{c.disabled}) << c.answer;
        EXPECT_EQ(History(), std::string("AdDisabledCallback ") + c.answer + "\nad disabled: False\n") << c.answer;
    }

    // With the latch on, cross promotion is delivered once until an
    // ad-disabled answer clears it.
    AdScripts::RBCrossPromoEvents::crossPromoOnce = true;
    for (int i = 0; i < 3; ++i)
        RBAdMediation::CrossPromoCallback();
    EXPECT_EQ(s_CrossPromos, 1);
    RBAdMediation::AdDisabledCallback(NewString("no"));
    RBAdMediation::CrossPromoCallback();
    EXPECT_EQ(s_CrossPromos, 2);
}

TEST_F(AdPlatformTest, TheSimulatedAdapterSizesBannersFromTheScreenWidth)
{
    Subscribe();
    UiTestScene::SetScreenSize(1242, 2208);
    const Ref<AdScripts::RBSimulatedAdPlatform> simulated(
        static_cast<AdScripts::RBSimulatedAdPlatform*>(NewScriptingObject(AdScripts::RBSimulatedAdPlatform::s_ScriptingClass)));
    EXPECT_EQ(simulated->GetBannerWidth(), 621);
    EXPECT_EQ(simulated->GetBannerHeight(), 194);
    EXPECT_EQ(History(), "simulated banner width: 621\nsimulated banner height: 194\n");

    EXPECT_FALSE(simulated->IsAdDisabled());
    simulated->DisableAd(NewString("RBAdManager"));
    EXPECT_TRUE(simulated->IsAdDisabled());
    EXPECT_EQ(s_Disabled, std::vector<bool>{true});
    // The disabled-state line asks the facade's adapter, not this one.
    EXPECT_NE(History().find("ad disabled: False\nSimulated DisableAd\nobject: RBAdManager\n"), std::string::npos);

    // The other adapters answer without the bridge.
    const Ref<AdScripts::IRBAdPlatform> log(
        static_cast<AdScripts::IRBAdPlatform*>(NewScriptingObject(AdScripts::RBEchoAdPlatform::s_ScriptingClass)));
    log->set_DebugMode(true);
    EXPECT_EQ(log->GetBannerWidth(), 0);
    EXPECT_FALSE(log->SetInterstitialListener(NewString("x")));
    EXPECT_EQ(LinesWith("[RBAdManager] [echo] GetBannerWidth: ").size(), 1u);
}

TEST_F(AdPlatformTest, LoggersPutTheirPrefixBeforeEachLineAtItsLevel)
{
    using AdScripts::RBScriptLogger;
    const auto tagged = RBScriptLogger::Create(NewString("[a] "));
    const auto other = RBScriptLogger::Create(NewString("[b] "));
    const auto bare = RBScriptLogger::Create(nullptr);
    tagged->Log(nullptr);
    tagged->LogError(nullptr);
    tagged->LogException(nullptr);
    EXPECT_TRUE(log.GetEntries().empty());

    tagged->Log(NewString(""));
    tagged->LogWarning(NewString("w"));
    other->LogError(NewString("e"));
    bare->Log(NewString("plain"));
    RBScriptLogger::get_defaultLogger()->Log(NewString("default"));
    EXPECT_EQ(RBScriptLogger::get_defaultLogger(), RBScriptLogger::get_defaultLogger());
    EXPECT_EQ(AdTests::Utf8(bare->lastMessage), "(no message yet)");

    std::vector<std::string> lines;
    for (const ScopedLogCapture::Entry& entry : log.GetEntries())
        lines.push_back(std::to_string(int(entry.type)) + " " + entry.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"3 [a] ", "2 [a] w", "0 [b] e", "3 plain", "3 default"}));
}

TEST_F(AdPlatformTest, EveryAdClassRegistersEachDataMember)
{
    std::string problems;
    const int checked = RuntimeTests::CheckRegisteredLayouts(
        [](ScriptingClassPtr klass) { return klass->m_Namespace.empty() && klass->m_Name.rfind("RB", 0) == 0; }, problems);
    EXPECT_GE(checked, 20);
    EXPECT_EQ(problems, "");
}
