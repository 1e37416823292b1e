// The ad client's overlays on the headless scene with the GUI module: the
// history column, the cross-promotion dialog and the test menu as the
// player's GUI pass draws them (the rectangles, texts and styles the
// native controls receive), operated by touches through the engine's touch
// input; the history writers; and the two sample user-info builders.

#include "App/Scripts/Ads/RBAdConfig.h"
#include "App/Scripts/Ads/RBAdEvents.h"
#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"
#include "App/Scripts/Ads/RBAdTestMenu.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Runtime/Core/Threads/WallClock.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/GUIDrawRecorder.h"

#include <algorithm>
#include <optional>

namespace
{
    using AdTests::Utf8;
    using AdScripts::RBAdDialog;
    using AdScripts::RBAdManager;
    using AdScripts::RBAdTestMenu;
    using AdScripts::RBAdTestMenuPage;
    using GUIDrawRecorder::Call;
    using Scripting::NewString;
    using Scripting::Ref;

    using AdTests::kSettings;
    using AdTests::kOptions;

    std::vector<std::string> s_Calls;
    bool s_RewardedReady = false;

    AdScripts::RBAdEntryPoints RecordingEntries()
    {
        AdScripts::RBAdEntryPoints e = AdScripts::NativeAdEntryPoints();
        e.disableAd = [](const char* object, const char*) { s_Calls.push_back(std::string("_disableAd ") + object); };
        e.isAdDisabled = [] { return false; };
        e.isRewardedVideoReady = [] { return s_RewardedReady; };
        e.showRewardedVideo = [](std::int32_t amount, const char* text) {
            s_Calls.push_back("_showRewardedVideo " + std::to_string(amount) + " " + text);
        };
        return e;
    }

    bool Near(float a, float b)
    {
        return std::abs(a - b) < 0.01f;
    }

    std::optional<Call> Find(const std::string& control, const std::string& text)
    {
        const std::vector<Call> calls = GUIDrawRecorder::Repainted(control);
        const auto it = std::find_if(calls.rbegin(), calls.rend(), [&](const Call& c) { return c.text == text; });
        if (it == calls.rend())
            return std::nullopt;
        return *it;
    }

    class OverlayTest : public AdTests::AdClientTest
    {
    protected:
        OverlayTest()
        {
            s_Calls.clear();
            s_RewardedReady = false;
            WriteAsset(AdScripts::RBAdConfigLoader::kSettingsFileName, kSettings);
            WriteAsset(AdScripts::RBAdConfigLoader::kOptionsFileName, kOptions);
            AdScripts::RBDeviceAdPlatform::SetEntryPoints(RecordingEntries());
            // The GUI module the player starts, and the input event queue
            // its start-up builds; behaviours made after it join its pass.
            RunInitCallbacks();
            CreateIMGUIModule();
            GUIDrawRecorder::Calls().clear();
        }
        ~OverlayTest() override
        {
            DestroyIMGUIModule();
            UiTestScene::SetScreenSize(1136, 640);
            SetWallClockSource(nullptr, nullptr);
        }

        Ref<RBAdManager> StartManager(bool history)
        {
            if (history)
                RBAdManager::SetOverrides(false, true, true, false, false);
            const Ref<RBAdManager> manager = UiTestScene::NewObject("Manager")->AddComponent<RBAdManager>();
            scene.StepFrame();
            scene.StepFrame();
            return manager;
        }

        void TapCentre(const Call& call)
        {
            AdTests::TapGUI(scene, call.rect.x + call.rect.width / 2, call.rect.y + call.rect.height / 2);
        }

        Ref<RBAdTestMenuPage> TopPage()
        {
            return Scripting::Cast<RBAdTestMenuPage>(RBAdManager::testMenu->pageStack->Peek());
        }
    };
}

TEST_F(OverlayTest, WithTheHistoryOffNothingIsDrawnEvenAfterCrossPromotion)
{
    StartManager(false);
    AdScripts::RBCrossPromoEvents::RaiseCrossPromo();
    scene.StepFrame();
    scene.StepFrame();
    EXPECT_TRUE(GUIDrawRecorder::Calls().empty());
    EXPECT_FALSE(RBAdDialog::visible);
}

TEST_F(OverlayTest, TheDialogOnAPortraitScreenIsCentredAndItsFirstButtonDisablesAds)
{
    UiTestScene::SetScreenSize(640, 1136);
    StartManager(true);
    // The dialog opens from the first frame after cross promotion once the
    // overlay has been drawn.
    EXPECT_FALSE(Find("draw", Scripting::ToUTF8(NewString(RBAdDialog::kText))));
    AdScripts::RBCrossPromoEvents::RaiseCrossPromo();
    scene.StepFrame();
    const auto box = Find("draw", Scripting::ToUTF8(NewString(RBAdDialog::kText)));
    ASSERT_TRUE(box);
    EXPECT_TRUE(Near(box->rect.x, 131) && Near(box->rect.y, 461.5f) && Near(box->rect.width, 378) &&
                Near(box->rect.height, 213))
        << box->rect.x << ", " << box->rect.y << ", " << box->rect.width << " x " << box->rect.height;
    const auto disable = Find("button", Scripting::ToUTF8(NewString(RBAdDialog::kDisableText)));
    ASSERT_TRUE(disable);
    EXPECT_TRUE(Near(disable->rect.x, 173) && Near(disable->rect.y, 532.5f) && Near(disable->rect.width, 126) &&
                Near(disable->rect.height, 71))
        << disable->rect.x << ", " << disable->rect.y << ", " << disable->rect.width << " x " << disable->rect.height;

    TapCentre(*disable);
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "_disableAd RBAdManager"), 1);
    EXPECT_FALSE(RBAdDialog::visible);
    GUIDrawRecorder::Calls().clear();
    scene.StepFrame();
    EXPECT_FALSE(Find("draw", Scripting::ToUTF8(NewString(RBAdDialog::kText))));
    EXPECT_TRUE(Find("label", "Ad test: Menu")) << "the menu stays";
}

TEST_F(OverlayTest, TheHistoryColumnTakesAThirtiethOfTheShortSideAsItsFontSize)
{
    UiTestScene::SetScreenSize(750, 1334);
    StartManager(true);
    RBAdManager::historyText = NewString("first line\n");
    scene.StepFrame();
    const auto title = Find("draw", "Ad history");
    const auto body = Find("draw", "first line\n");
    ASSERT_TRUE(title && body);
    EXPECT_EQ(title->fontSize, 25);
    EXPECT_EQ(body->fontSize, 25);
    EXPECT_EQ(body->alignment, 3) << "middle left";
    EXPECT_LE(body->rect.x + body->rect.width, 750 / 2 - 50) << "the left column";
}

TEST_F(OverlayTest, TheWritersRecordEveryEventAndTheRewardWithItsAmountAndName)
{
    StartManager(true);
    using namespace AdScripts;
    RBAdManager::historyText = NewString("");
    RBRewardedEvents::RaiseRewarded(5, NewString("coins"));
    EXPECT_EQ(Utf8(RBAdManager::historyText), "Rewarded video completed\nReward: 5 of coins\n");

    RBAdManager::historyText = NewString("");
    RBCrossPromoEvents::RaiseAdDisabled(true);
    RBCrossPromoEvents::RaiseAdDisabled(false);
    RBBannerEvents::RaiseBannerLoaded();
    RBInterstitialEvents::RaiseVideoClosed();
    RBRewardedEvents::RaiseRewardedShown();
    RBCrossPromoEvents::RaiseOtherAdEvent();
    EXPECT_EQ(Utf8(RBAdManager::historyText), "Ads disabled: yes\nAds disabled: no\nBanner loaded\nVideo closed\n"
                                               "Rewarded video shown\nAd event of another kind\n");

    // A second run adds the same writers again.
    RBAdManager::historyText = NewString("");
    RBAdManager::SubscribeHistory();
    RBBannerEvents::RaiseBannerShown();
    EXPECT_EQ(Utf8(RBAdManager::historyText), "Banner shown\nBanner shown\n");
}

TEST_F(OverlayTest, TheTestMenuLaysOutTheRightHalfOnceAndBackReturnsToTheParentPage)
{
    UiTestScene::SetScreenSize(1242, 2208);
    const Ref<RBAdTestMenu> menu = RBAdTestMenu::New();
    const Ref<RBAdTestMenuPage> root = menu->rootPage;
    EXPECT_EQ(root->buttonWidth, 207);
    EXPECT_EQ(root->buttonHeight, 276);
    EXPECT_EQ(root->titleRect, OrvanEngine::Rect(621, 138, 621, 276));
    const Ref<RBAdTestMenuPage> ads = (*root->children)[1];
    ASSERT_EQ(ads->buttons->Count(), 6);
    EXPECT_EQ((*ads->buttons)[3]->rect, OrvanEngine::Rect(621, 552, 207, 276)) << "the fourth child";
    for (std::int32_t i = 0; i < root->buttons->Count(); ++i)
        EXPECT_NE(Utf8((*root->buttons)[i]->title), "Back") << "the root offers no back entry";

    // Through the overlay: ads, banner, back, each tapped.
    UiTestScene::SetScreenSize(1136, 640);
    RBAdManager::ResetStatics();
    StartManager(true);
    scene.StepFrame();
    ASSERT_TRUE(Find("button", "Ads"));
    TapCentre(*Find("button", "Ads"));
    EXPECT_EQ(Utf8(TopPage()->title), "Ads");
    scene.StepFrame();
    TapCentre(*Find("button", "Banner"));
    EXPECT_EQ(Utf8(TopPage()->title), "Banner");
    scene.StepFrame();
    TapCentre(*Find("button", "Back"));
    EXPECT_EQ(Utf8(TopPage()->title), "Ads") << "back on the banner page shows the ads page";
    EXPECT_EQ(RBAdManager::testMenu->pageStack->get_Count(), 2);
}

TEST_F(OverlayTest, ShowRewardedVideoRecordsTheReadinessLineEvenWhenNotReady)
{
    const Ref<RBAdTestMenu> menu = RBAdTestMenu::New();
    const Ref<RBAdTestMenuPage> ads = (*menu->rootPage->children)[1];
    const Ref<RBAdTestMenuPage> rewarded = (*ads->children)[5];
    const auto show = (*rewarded->buttons)[3];
    ASSERT_EQ(Utf8(show->title), "Show rewarded video");

    show->action->Invoke();
    EXPECT_NE(Utf8(RBAdManager::historyText).find("Rewarded video ready: False\n"), std::string::npos);
    EXPECT_TRUE(s_Calls.empty()) << s_Calls[0];

    s_RewardedReady = true;
    RBAdManager::historyText = NewString("");
    show->action->Invoke();
    EXPECT_EQ(s_Calls, std::vector<std::string>{"_showRewardedVideo 10 test reward"});
    EXPECT_NE(Utf8(RBAdManager::historyText).find("Rewarded video ready: True\n"), std::string::npos);
}

namespace
{
    // 2020-06-01 12:00 universal time.
    std::uint64_t JuneFirst2020(void*)
    {
        return 1591012800000ull;
    }
}

TEST_F(OverlayTest, TheBuildersTurnBirthdaysGendersAndStatusesIntoTexts)
{
    SetWallClockSource(&JuneFirst2020, nullptr);
    using AdScripts::RBDotDateUserInfo;
    using AdScripts::RBSlashDateUserInfo;
    struct Case
    {
        const char* name;
        const char* text;
        bool slash;
        const char* birthday;
        const char* age;
    };
    const Case cases[] = {
        {"month/day/year", "05/31/1990", true, "1990-05-31", "30"},
        {"days short of thirty years", "06/05/1990", true, "1990-06-05", "29"},
        {"month and day only", "05/31", true, "0000-05-31", ""},
        {"no month 31", "31/31/1990", true, "", ""},
        {"empty parts dropped", "//05//31//1990", true, "1990-05-31", "30"},
        {"a year that does not parse", "05/31/x", true, "0000-05-31", ""},
        {"one part", "1990", true, "", ""},
        {"day.month.year", "31.05.1990", false, "1990-05-31", "30"},
        {"no 30 February", "30.02.2000", false, "", ""},
        {"two dotted parts", "31.05", false, "", ""},
    };
    for (const Case& c : cases)
    {
        Ref<AdScripts::RBUserInfo> info;
        if (c.slash)
            info = RBSlashDateUserInfo::New()->SetBirthday(NewString(c.text));
        else
            info = RBDotDateUserInfo::New()->SetBirthday(NewString(c.text));
        EXPECT_EQ(Utf8(info->birthday), c.birthday) << c.name;
        EXPECT_EQ(Utf8(info->age), c.age) << c.name;
    }

    const Ref<RBDotDateUserInfo> dot = RBDotDateUserInfo::New();
    EXPECT_EQ(Utf8(dot->SetGender(1)->SetGender(3)->gender), "male") << "an unknown code keeps the gender";
    EXPECT_EQ(Utf8(dot->SetGender(2)->gender), "female");
    EXPECT_EQ(Utf8(dot->SetStatus(0)->maritalStatus), "unknown");
    EXPECT_EQ(Utf8(dot->SetStatus(8)->maritalStatus), "unknown");
    EXPECT_EQ(Utf8(dot->SetStatus(6)->maritalStatus), "engaged");
    const Ref<RBSlashDateUserInfo> slash = RBSlashDateUserInfo::New();
    EXPECT_EQ(Utf8(slash->SetGender(nullptr)->gender), "");
    EXPECT_EQ(Utf8(slash->SetStatus(NewString("married"))->maritalStatus), "married");
}
