#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/HeadlessHost.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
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
    MainRunLoop& loop = MainRunLoop::main();
    std::vector<int> order;
    loop.dispatchAsync([&] {
        order.push_back(1);
        loop.dispatchAsync([&] { order.push_back(3); });
    });
    loop.dispatchAsync([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty());
    loop.runPendingBlocks();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.runPendingBlocks();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    loop.reset();
}

TEST(HostTest, DisplayLinkFiresEveryIntervalWhileNotPaused)
{
    int frames = 0;
    CADisplayLink link([&] { ++frames; });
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
    link.setPaused(false);
    EXPECT_EQ(MainRunLoop::main().refresh(), 0);
}

TEST(HostTest, RunLaunchesActivatesTicksOnTheClockAndTerminates)
{
    s_Events.clear();
    RegisterApplicationDelegateClass("RecordingDelegate", [] { return std::make_unique<RecordingDelegate>(); });
    ManualHostClock clock;
    HeadlessHost host(clock, 60);
    EXPECT_FALSE(host.run("NoSuchDelegate", 3));

    int posted = 0;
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
