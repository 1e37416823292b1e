/*
 * Tests the banner and interstitial wrappers against simulated ad views, whose script... methods
 * play the part of the ad service. An ad's callbacks reach the rest of the program in two ways: as
 * deferred player events, which stay set until ProcessDeferredPlayerEvents takes them, and as
 * pause messages, which the recording engine keeps in s_Engine. Work that the wrappers put off
 * waits on the main run loop, so some checks hold only after runPendingBlocks.
 */
#include "Classes/Tests/ShellTestFixture.h"
#include "Classes/Orvan/OrvanAds.h"
#include "Platform/Host/UIViewController.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"

#include <string>

namespace
{
class OrvanAdsTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        // Takes events left set by earlier code, so that a flag seen in a test was set by that
        // test.
        ProcessDeferredPlayerEvents();
        m_Parent = std::make_shared<UIView>(CGRect{{0, 0}, {320, 480}});
    }
    void TearDown() override
    {
        // Blocks first, then events: a block may still set an event, and it must not stay set for
        // the next test.
        MainRunLoop::main().runPendingBlocks();
        ProcessDeferredPlayerEvents();
        AppControllerTest::TearDown();
    }

    std::shared_ptr<UIView> m_Parent;
};

TEST_F(OrvanAdsTest, TheLayoutCodePlacesTheBannerAndNoAdKeepsItBelowTheScreen)
{
    struct Case
    {
        ADAdType type;
        int layout;
        // The expected centers follow from the 320 x 480 parent. Code 1 puts a banner at the
        // bottom, y = 480 - 25 = 455; code 5 puts a rectangle at the bottom right, (320 - 150, 480
        // - 125) = (170, 355). A banner is as wide as the parent, so codes 0, 4 and 8 all give
        // (160, 25).
        CGPoint center;
    };
    // A banner is 320 x 50 here, a medium rectangle 300 x 250.
    for (const Case& c : {Case{ADAdTypeBanner, 0, {160, 25}}, Case{ADAdTypeBanner, 1, {160, 455}},
                          Case{ADAdTypeBanner, 4, {160, 25}}, Case{ADAdTypeBanner, 8, {160, 25}},
                          Case{ADAdTypeMediumRectangle, 5, {170, 355}},
                          Case{ADAdTypeMediumRectangle, 10, {160, 240}},
                          Case{ADAdTypeMediumRectangle, 0, {150, 125}}})
    {
        SCOPED_TRACE(std::to_string(c.type) + " code " + std::to_string(c.layout));
        OrvanADBanner banner(m_Parent, c.layout, c.type);
        const double height = banner.view().bounds().size.height;
        // For a banner this is 480 + 50 = 530, so its top edge is at 505, wholly below the parent.
        EXPECT_EQ(banner.view().center().y, 480 + height) << "no ad yet: at H + h";
        banner.showBanner(true);
        EXPECT_TRUE(banner.adVisible());
        EXPECT_EQ(banner.view().center().x, c.center.x);
        EXPECT_EQ(banner.view().center().y, c.center.y);
        banner.showBanner(false);
        EXPECT_EQ(banner.view().center().y, 480 + height);
    }

    // With -1 no layout code applies. The position is given while the banner is out of view and
    // has to be kept until it is shown.
    OrvanADBanner manual(m_Parent, -1, ADAdTypeMediumRectangle);
    manual.positionForUserLayout(CGPoint{100, 200});
    manual.showBanner(true);
    EXPECT_EQ(manual.view().center().x, 100);
    EXPECT_EQ(manual.view().center().y, 200);
}

TEST_F(OrvanAdsTest, ABannerActionPausesUnlessItLeavesAndItsEndResumesAndCountsAClick)
{
    OrvanADBanner banner(m_Parent, 1);
    banner.view().scriptAdLoaded();
    EXPECT_TRUE(IsDeferredPlayerEventSet(kDeferredBannerLoaded));

    // The argument says whether the action leaves the application. If it does, no pause is sent,
    // yet the end of the action still sends the resume, which gives the single false below.
    ASSERT_TRUE(banner.view().scriptTap(true));
    EXPECT_TRUE(s_Engine.pauseMessages.empty()) << "an action leaving the application does not pause";
    banner.view().scriptActionFinished();
    EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{false}));
    EXPECT_TRUE(IsDeferredPlayerEventSet(kDeferredBannerClicked));
    ProcessDeferredPlayerEvents();

    // Drops the first action's message, so that the list compared at the end holds this action's
    // pause and resume alone.
    s_Engine.pauseMessages.clear();
    ASSERT_TRUE(banner.view().scriptTap(false));
    EXPECT_TRUE(s_Engine.paused);
    banner.view().scriptActionFinished();
    EXPECT_FALSE(s_Engine.paused);
    EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{true, false}));
}

TEST_F(OrvanAdsTest, AFailedBannerPrintsTheErrorAndLeavesTheScreen)
{
    OrvanADBanner banner(m_Parent, 0);
    // Shown first, so that the failure has a visible banner to take away.
    banner.showBanner(true);
    testing::internal::CaptureStdout();
    banner.view().scriptFailure("no inventory");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADBannerView error: no inventory\n");
    EXPECT_FALSE(banner.adVisible());
    EXPECT_EQ(banner.view().center().y, 480 + 50);
    EXPECT_TRUE(IsDeferredPlayerEventSet(kDeferredBannerFailed));
}

TEST_F(OrvanAdsTest, RotationHidesTheBannerUntilTheTurnEnds)
{
    OrvanADBanner banner(m_Parent, 0);
    banner.showBanner(true);
    // The banner is hidden and not moved, so it comes back after the turn without being shown
    // again.
    NSNotificationCenter::defaultCenter().postNotification(kOrvanInterfaceWillChangeOrientation, nullptr);
    EXPECT_TRUE(banner.view().isHidden());
    NSNotificationCenter::defaultCenter().postNotification(kOrvanInterfaceDidChangeOrientation, nullptr);
    EXPECT_FALSE(banner.view().isHidden());
}

TEST_F(OrvanAdsTest, AnInterstitialPausesWhileShownAndReloadsOnceAfterItsAction)
{
    auto controller = std::make_shared<UIViewController>();
    OrvanInterstitialAd ad(controller, true);
    ASSERT_NE(ad.interstitial(), nullptr);
    ad.interstitial()->scriptLoaded();
    EXPECT_TRUE(IsDeferredPlayerEventSet(kDeferredInterstitialLoaded));

    ad.show();
    EXPECT_TRUE(ad.interstitial()->isPresented());
    // The pause hangs on this notification, the game's view having gone, and not on show itself.
    NSNotificationCenter::defaultCenter().postNotification(kOrvanViewDidDisappear, nullptr);
    EXPECT_TRUE(s_Engine.paused);
    EXPECT_TRUE(ad.interstitial()->scriptTap(false));
    EXPECT_TRUE(IsDeferredPlayerEventSet(kDeferredInterstitialViewed));

    const int made = ADInterstitialAd::createdCount();
    // The end of an action queues the reload on the main loop. A second end before the loop runs
    // must not queue another, so one ad is made and not two.
    ad.interstitial()->scriptActionFinished();
    ad.interstitial()->scriptActionFinished();
    MainRunLoop::main().runPendingBlocks();
    EXPECT_EQ(ADInterstitialAd::createdCount(), made + 1) << "two ends of one action reload once";
    // The game's view coming back resumes the engine and ends the listening; otherwise the next
    // disappearance, for whatever reason, would pause the game again.
    NSNotificationCenter::defaultCenter().postNotification(kOrvanViewWillAppear, nullptr);
    EXPECT_FALSE(s_Engine.paused);
    NSNotificationCenter::defaultCenter().postNotification(kOrvanViewDidDisappear, nullptr);
    EXPECT_FALSE(s_Engine.paused) << "the listener left when the game came back";

    testing::internal::CaptureStdout();
    ad.interstitial()->scriptFailure("timed out");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ADInterstitialAd error: timed out\n");
    // No blocks are run before this check: a failure makes its new ad directly, unlike the end of
    // an action.
    EXPECT_EQ(ADInterstitialAd::createdCount(), made + 2) << "a failure reloads at once";
}

TEST_F(OrvanAdsTest, ScriptsReleaseTheAdsByTheirAddress)
{
    InstallAdObjectReleaseFunctions();
    // Ownership passes to the destroy call below, which gets the object as an integer address; the
    // test must not delete it as well. The address 0 passed first has to do nothing.
    auto* banner = new OrvanADBanner(m_Parent, 0);
    ASSERT_EQ(m_Parent->subviews().size(), 1u);
    ADBannerView_Native_DestroyBanner(0);
    ADBannerView_Native_DestroyBanner(reinterpret_cast<std::intptr_t>(banner));
    // The banner's view leaves its parent only once the queued blocks have run; the interstitial
    // below is released within the call.
    MainRunLoop::main().runPendingBlocks();
    EXPECT_TRUE(m_Parent->subviews().empty()) << "the banner left its parent once released";

    const int released = ADInterstitialAd::releasedCount();
    auto* interstitial = new OrvanInterstitialAd(std::make_shared<UIViewController>(), false);
    ADInterstitialAd_Native_DestroyInterstitial(reinterpret_cast<std::intptr_t>(interstitial));
    EXPECT_EQ(ADInterstitialAd::releasedCount(), released + 1);
    // The release functions are set for the whole process, so they are taken out again.
    SetAdObjectReleaseFunctions(nullptr, nullptr);
}
} // namespace
