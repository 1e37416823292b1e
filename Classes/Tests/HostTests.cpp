/*
 * Drives the host layer by hand and checks what it leaves behind: the main run loop, display
 * links, the headless host, transforms, windows and screens. The loop, the notification center,
 * the application and the screen list are shared by the tests, so a test that changes one resets
 * it, or removes its observer or window, before it returns. Queued blocks run when
 * runPendingBlocks is called or when a host runs its turns. The tests with workers therefore first
 * wait until a block is queued and only then run or drop it.
 */
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIApplication.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UIViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The host makes the delegate itself from a registered factory, so the test has no object to ask;
// the callbacks write to this list instead. Clear it before a run, as the checks compare the whole
// list.
std::vector<std::string> s_Events;

class RecordingDelegate : public UIApplicationDelegate
{
public:
    bool didFinishLaunchingWithOptions(UIApplication&) override
    {
        s_Events.push_back("launch");
        return true;
    }
    void applicationDidBecomeActive(UIApplication&) override { s_Events.push_back("active"); }
    void applicationWillResignActive(UIApplication&) override { s_Events.push_back("resign"); }
    void applicationWillTerminate(UIApplication&) override { s_Events.push_back("terminate"); }
};
} // namespace

TEST(HostTest, BlocksQueuedDuringATurnWaitForTheNext)
{
    // runPendingBlocks takes only the blocks queued before it started. Block 1 queues 3 while the
    // turn runs, so the first turn gives 1, 2 and the second adds 3. A loop that drained until
    // empty would give 1, 2, 3 at once, and a block that requeues itself would never let the turn
    // end.
    MainRunLoop& loop = MainRunLoop::main();
    std::vector<int> order;
    loop.dispatchAsync([&] {
        order.push_back(1);
        loop.dispatchAsync([&] { order.push_back(3); });
    });
    loop.dispatchAsync([&] { order.push_back(2); });
    // Queuing from the main thread runs nothing in place.
    EXPECT_TRUE(order.empty());
    loop.runPendingBlocks();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.runPendingBlocks();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    loop.reset();
}

// A worker waiting in dispatchSync when the run ends (the host's reset, a
// test's set-up) returns without its block instead of waiting for good:
// a waiting export's queue kept the next test's exports, and the process's
// exit, waiting.
TEST(HostTest, AResetReleasesAWorkerWaitingForItsBlock)
{
    MainRunLoop& loop = MainRunLoop::main();
    loop.reset();
    bool ran = false;
    std::thread worker([&] { loop.dispatchSync([&] { ran = true; }); });
    // Without this wait the reset could come before the worker has queued its block; the block
    // would then arrive in an empty loop that nobody runs, and join would hang.
    loop.waitForPendingBlocks();
    loop.reset();
    worker.join();
    // ran is a plain bool written on the worker's behalf; reading it only after join keeps the two
    // threads from racing on it.
    EXPECT_FALSE(ran);
    EXPECT_FALSE(loop.hasPendingBlocks());

    // One that is run returns as before.
    std::thread second([&] { loop.dispatchSync([&] { ran = true; }); });
    loop.waitForPendingBlocks();
    loop.runPendingBlocks();
    second.join();
    EXPECT_TRUE(ran);
}

// The process may end while workers are still in dispatchSync: one whose
// block has just run and is still waking up (an export's pump reporting its
// file as the app quits), one whose block never ran. Neither may touch the
// loop's state after it is gone; the first is the thread sanitizer's to see.
TEST(HostTest, WorkersInDispatchSyncOutliveTheLoopAtExit)
{
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // which matters here because the statement starts threads of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both workers are detached, as joining the second would hang: its block is never run.
    // std::exit then destroys static objects while either worker may still be inside dispatchSync,
    // and the child must still end with code 0.
    EXPECT_EXIT(
        {
            MainRunLoop& loop = MainRunLoop::main();
            std::thread ran([&] { loop.dispatchSync([] {}); });
            loop.waitForPendingBlocks();
            loop.runPendingBlocks();
            std::thread waiting([&] { loop.dispatchSync([] {}); });
            loop.waitForPendingBlocks();
            ran.detach();
            waiting.detach();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(HostTest, DisplayLinkFiresEveryIntervalWhileNotPaused)
{
    int frames = 0;
    CADisplayLink link([&] { ++frames; });
    // With an interval of 3, nine refreshes fire the link 9 / 3 = 3 times. The zero after it must
    // leave the 3 in place.
    link.setFrameInterval(3);
    link.setFrameInterval(0); // ignored
    link.addToRunLoop(MainRunLoop::main());
    for (int i = 0; i < 9; ++i)
        MainRunLoop::main().refresh();
    EXPECT_EQ(frames, 3);
    link.setPaused(true);
    for (int i = 0; i < 9; ++i)
        MainRunLoop::main().refresh();
    EXPECT_EQ(frames, 3);
    link.invalidate();
    // Unpausing shows that the zero from refresh is due to invalidate and not to the pause still
    // being on.
    link.setPaused(false);
    EXPECT_EQ(MainRunLoop::main().refresh(), 0);
}

TEST(HostTest, RunLaunchesActivatesTicksOnTheClockAndTerminates)
{
    s_Events.clear();
    RegisterApplicationDelegateClass("RecordingDelegate", [] { return std::make_unique<RecordingDelegate>(); });
    ManualHostClock clock;
    HeadlessHost host(clock, 60);
    // An unregistered name makes run fail before it does anything visible: the event list and the
    // clock reading checked below cover both runs, so a callback or a tick from this one would
    // break them.
    EXPECT_FALSE(host.run("NoSuchDelegate", 3));

    int posted = 0;
    // The address of posted is the observer's key. The block holds posted by reference, so the
    // observer has to be removed before the test returns.
    NSNotificationCenter::defaultCenter().addObserver(&posted, "UIApplicationWillTerminateNotification",
                                                      [&](const NSNotification&) { ++posted; });
    CADisplayLink link([] {});
    MainRunLoop::main().dispatchAsync([&] { link.addToRunLoop(MainRunLoop::main()); });
    EXPECT_TRUE(host.run("RecordingDelegate", 4));
    EXPECT_EQ(host.framesRun(), 4);
    EXPECT_EQ(s_Events, (std::vector<std::string>{"launch", "active", "resign", "terminate"}));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(UIApplication::sharedApplication().delegate(), nullptr);
    // Four refreshes, 1/60 s apart; the first turn adds the link before it refreshes.
    EXPECT_NEAR(clock.now(), 3.0 / 60.0, 1e-9);
    NSNotificationCenter::defaultCenter().removeObserver(&posted);
}

TEST(HostTest, TransformsConcatenateAndInvert)
{
    // Two quarter turns make a half turn: a = cos(pi) = -1 and b = sin(pi) = 0, within rounding.
    const CGAffineTransform quarter = CGAffineTransformMakeRotation(1.5707963267948966);
    const CGAffineTransform half = CGAffineTransformConcat(quarter, quarter);
    EXPECT_NEAR(half.a, -1.0, 1e-12);
    EXPECT_NEAR(half.b, 0.0, 1e-12);
    // Scale (2, 4), then move (3, -8). The inverse scales by (0.5, 0.25) and moves by (-1.5, 2),
    // so x goes to (2x + 3) * 0.5 - 1.5 = x. These values are exact in binary, which lets the test
    // ask for the identity without a tolerance.
    const CGAffineTransform moved{2.0, 0.0, 0.0, 4.0, 3.0, -8.0};
    const CGAffineTransform back = CGAffineTransformConcat(moved, CGAffineTransformInvert(moved));
    EXPECT_TRUE(CGAffineTransformIsIdentity(back));
    const CGAffineTransform singular{};
    EXPECT_EQ(CGAffineTransformInvert(singular).a, 0.0) << "returned unchanged";
}

TEST(HostTest, ARootControllerTurnsTheInterfaceToWhatItSupportsAndLaysOutOnce)
{
    class LayoutCounter : public UIView
    {
    public:
        using UIView::UIView;
        void layoutSubviews() override { ++layouts; }
        int layouts = 0;
    };
    class LandscapeOnly : public UIViewController
    {
    public:
        // A mask with one bit for each orientation value: bit 4 alone allows only orientation 4,
        // so the interface has to leave the 1 set below.
        unsigned long supportedInterfaceOrientations() const override { return 1ul << 4; }
    };
    UIApplication::sharedApplication().setStatusBarOrientation(1);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    auto view = std::make_shared<LayoutCounter>(CGRectMake(0, 0, 320, 480));
    auto controller = std::make_shared<LandscapeOnly>();
    controller->setView(view);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    EXPECT_EQ(UIApplication::sharedApplication().statusBarOrientation(), 4);
    // The portrait 320 x 480 view is now 480 wide: the turn swapped its sides.
    EXPECT_EQ(view->bounds().size.width, 480.0);
    EXPECT_EQ(view->superview(), window.get());
    UIWindow::layoutVisibleWindows();
    // The second pass finds nothing that needs layout, so the count stays at 1.
    UIWindow::layoutVisibleWindows();
    EXPECT_EQ(view->layouts, 1);
    window->setHidden(true);
    UIApplication::sharedApplication().setStatusBarOrientation(1);
}

TEST(HostTest, ScreensConnectAndDisconnectWithTheirNotifications)
{
    UIScreen::resetScreens();
    std::vector<std::string> posted;
    NSNotificationCenter::defaultCenter().addObserver(&posted, UIScreenDidConnectNotification,
                                                      [&](const NSNotification& n) { posted.push_back(n.name); });
    NSNotificationCenter::defaultCenter().addObserver(&posted, UIScreenDidDisconnectNotification,
                                                      [&](const NSNotification& n) { posted.push_back(n.name); });
    std::shared_ptr<UIScreen> second = UIScreen::connectScreen(CGSize{1920, 1080}, 1.0);
    EXPECT_EQ(UIScreen::screens().size(), 2u);
    EXPECT_EQ(second->preferredMode().size, (CGSize{1920, 1080}));
    UIScreen::disconnectScreen(second);
    // Disconnecting a screen that is already gone posts nothing; the exact list below holds one
    // disconnect, not two.
    UIScreen::disconnectScreen(second);
    EXPECT_EQ(UIScreen::screens().size(), 1u);
    EXPECT_EQ(posted, (std::vector<std::string>{UIScreenDidConnectNotification, UIScreenDidDisconnectNotification}));
    NSNotificationCenter::defaultCenter().removeObserver(&posted);
}
