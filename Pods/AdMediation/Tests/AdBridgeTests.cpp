// The native ad bridge: its entry points' log lines, the orientation
// notification, banner sizes by idiom and scale, and its send-message to
// scripts as the engine delivers it.

#include "Pods/AdMediation/RBAdBridge.h"
#include "Pods/AdMediation/RBInterstitial.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSString.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Mono/ScriptingSendMessage.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
    std::string SystemLog(const std::function<void()>& call)
    {
        testing::internal::CaptureStderr();
        call();
        return testing::internal::GetCapturedStderr();
    }

    std::string g_Console;
    std::vector<std::string> g_Received;

    bool CaptureConsole(int, const char* format, va_list args)
    {
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        g_Console += line;
        return false;
    }

    bool Receive(GameObject& gameObject, const char* method, ScriptingObjectPtr argument)
    {
        const std::string text =
            argument != nullptr ? ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(argument)) : "<none>";
        g_Received.push_back(std::string(gameObject.GetName()) + "." + method + "(" + text + ")");
        return true;
    }

    class AdBridgeTest : public testing::Test
    {
    protected:
        void TearDown() override
        {
            UIDevice::currentDevice().reset();
            UIScreen::resetScreens();
        }
    };
}

TEST_F(AdBridgeTest, BannerSizesFollowTheIdiomAndTheScreensScale)
{
    struct Case
    {
        int idiom;
        double scale;
        std::int32_t width;
        std::int32_t height;
    };
    for (const Case& c : {Case{UIUserInterfaceIdiomPhone, 3.0, 960, 150}, Case{UIUserInterfaceIdiomPad, 2.0, 1456, 180},
                          Case{UIUserInterfaceIdiomPhone, 2.61, 835, 130}, Case{UIUserInterfaceIdiomTV, 2.0, -1, -1}})
    {
        UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        UIScreen::configureMainScreen(CGSize{375.0, 667.0}, c.scale, c.scale);
        EXPECT_EQ(_getBannerWidth(), c.width) << c.idiom << " " << c.scale;
        EXPECT_EQ(_getBannerHeight(), c.height) << c.idiom << " " << c.scale;
    }
}

TEST_F(AdBridgeTest, EntryPointsLogTheirLinesAndOnlySomeShow)
{
    struct Case
    {
        std::function<void()> call;
        const char* lines;
    };
    const std::vector<Case> cases = {
        {&_resumeSceneEvent, "\n_resumeSceneEvent is Invoked\n"},
        {&_showInterstitialOnExit, "_showInterstitialOnExit\n"},
        {&_newSceneEvent, "\n_newSceneEvent is Invoked\n_showInterstitial\n[RBInterstitial show]\n"},
        {&_pauseSceneEvent, "\n_pauseSceneEvent is Invoked\n_showInterstitial\n[RBInterstitial show]\n"},
        {&_applicationInactiveEvent, "\n_applicationInactiveEvent is Invoked\n_showInterstitial\n[RBInterstitial show]\n"},
        {&_showMandatoryInterstitial, "_showMandatoryInterstitial\n[RBInterstitial forceShow]\n"},
        {[] { _addAdListener("Manager", "banner"); },
         "invoked empty addAdListener for object Manager with banner type banner\n[RBInterstitial addAdListener]\n"},
        {[] { _setUserInfo("{}"); }, "user info {}\n[RBInterstitial setUserInfo]\n"},
        {[] { EXPECT_FALSE(_isVideoLoaded()); }, "[RBInterstitial isVideoLoaded]\n"},
        {[] { EXPECT_FALSE(_setInterstitialListenerWithGameObject("Manager")); },
         "_setInterstitialListenerWithGameObject Manager\n[RBInterstitial setInterstitialListenerWithGameObject]\n"},
        {[] { _showRewardedVideo(5, "coins"); }, "[RBInterstitial showRewardedVideo]\n"},
        {[] { _enableCross("Manager", "OnCrossPromoMessage"); }, "[RBInterstitial ADenableCross:method:]\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLog(c.call), c.lines);
}

TEST_F(AdBridgeTest, NotificationsCarryTheLoweredOrientationAndTheSessionRequests)
{
    std::vector<std::string> posted;
    int owner = 0;
    NSNotificationCenter& centre = NSNotificationCenter::defaultCenter();
    centre.addObserver(&owner, RbOrvanDidChangeOrientationNotification, [&posted](const NSNotification& note) {
        const auto* text = static_cast<const NSString*>(note.object);
        posted.push_back(note.name + " " + text->UTF8String().value_or("?"));
    });
    for (const char* name : {RBAnalyticsNeedEnableBackgroundSessionNotification, RBAnalyticsNeedDisableBackgroundSessionNotification,
                             RBAnalyticsNeedPauseBackgroundSessionNotification})
    {
        centre.addObserver(&owner, name, [&posted](const NSNotification& note) {
            posted.push_back(note.name + (note.object == nullptr ? " nil" : " object"));
        });
    }
    const std::string lines = SystemLog([] {
        _orientationChanged("LandscapeLeft");
        RBInterstitial::enableAnalyticsBackgroundSession();
        RBInterstitial::disableAnalyticsBackgroundSession();
        RBInterstitial::pauseAnalyticsBackgroundSession();
    });
    centre.removeObserver(&owner);
    EXPECT_EQ(posted, (std::vector<std::string>{"RbOrvanDidChangeOrientationNotification landscapeleft",
                                                "RBAnalyticsNeedEnableBackgroundSessionNotification nil",
                                                "RBAnalyticsNeedDisableBackgroundSessionNotification nil",
                                                "RBAnalyticsNeedPauseBackgroundSessionNotification nil"}));
    EXPECT_EQ(lines.rfind("_orientationChanged to LandscapeLeft\n", 0), 0u);
}

TEST_F(AdBridgeTest, SendMessagesReachNamedObjectsAndAMissingOneIsLogged)
{
    static const char* const kArgs[] = {"AdMediationTests"};
    ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArgs));
    StartObjectModel();
    g_Console.clear();
    g_Received.clear();
    SetScriptingMessageReceiver(&Receive);
    SetConsoleHook(&CaptureConsole);
    CreateGameObject("Manager", {"Transform"});
    CreateGameObject(RBInterstitial::kDefaultGameObject, {"Transform"});

    const std::string lines = SystemLog([] {
        RBInterstitial::orvanSendMessage("{\"kind\":\"banner\"}", "onAdEvent", "Manager");
        RBInterstitial::orvanSendMessage("x", "onAdEvent", "Nobody");
        RBInterstitial::onInterstitialLoaded();
        RBInterstitial::onInterstitialFailed();
    });
    EXPECT_TRUE(g_Received.empty());
    DeliverQueuedMessages(GetMessageQueue());
    EXPECT_EQ(g_Received, (std::vector<std::string>{"Manager.onAdEvent({\"kind\":\"banner\"})",
                                                    "RBMobInterstitialGameObject.onInterstitialLoaded()",
                                                    "RBMobInterstitialGameObject.onInterstitialFailed()"}));
    EXPECT_EQ(g_Console, "SendMessage: object Nobody not found!\n");
    EXPECT_NE(lines.find("orvanSendMessage {\"kind\":\"banner\"} for method onAdEvent with param Manager\n"),
              std::string::npos);
    EXPECT_NE(lines.find("[RBInterstitial onInterstitialLoaded]\nonInterstitialLoadedWithGameObject RBMobInterstitialGameObject\n"),
              std::string::npos);

    SetConsoleHook(nullptr);
    SetScriptingMessageReceiver(nullptr);
    StopObjectModel();
    CleanupScriptingRuntime();
}
