#include "Platform/Host/HeadlessHost.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIApplication.h"
#include "Platform/Host/UIView.h"
#include "Platform/Metal/MetalObject.h"

#include <chrono>
#include <thread>

namespace
{
class SystemHostClock final : public HostClock
{
public:
    double now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    }
    void waitUntil(double seconds) override
    {
        const double remaining = seconds - now();
        if (remaining > 0.0)
            std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
    }

private:
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};

UIApplicationDelegate* Delegate()
{
    return UIApplication::sharedApplication().delegate();
}

// The application posts each life-cycle event after its delegate heard it.
void Post(const char* name)
{
    NSNotificationCenter::defaultCenter().postNotification(name, &UIApplication::sharedApplication());
}

// One life-cycle event: the delegate, when there is one, then the
// notification, when the event has one.
void Tell(void (UIApplicationDelegate::*event)(UIApplication&), const char* notification)
{
    if (UIApplicationDelegate* delegate = Delegate())
        (delegate->*event)(UIApplication::sharedApplication());
    if (notification != nullptr)
        Post(notification);
}
} // namespace

HostClock& GetSystemHostClock()
{
    static SystemHostClock clock;
    return clock;
}

HeadlessHost::HeadlessHost(HostClock& clock, int refreshRate)
    : m_Clock(clock), m_RefreshSeconds(1.0 / double(refreshRate > 0 ? refreshRate : 60))
{
}

HeadlessHost::~HeadlessHost()
{
    if (m_Launched)
    {
        UIApplication::sharedApplication().resetDelegate();
        MainRunLoop::main().reset();
    }
}

bool HeadlessHost::launch(const std::string& delegateClassName)
{
    UIApplication& application = UIApplication::sharedApplication();
    if (!application.makeDelegate(delegateClassName))
        return false;
    m_Launched = true;
    application.delegate()->willFinishLaunchingWithOptions(application);
    application.delegate()->didFinishLaunchingWithOptions(application);
    Post("UIApplicationDidFinishLaunchingNotification");
    return true;
}

// The state changes as on the device: active before the delegate hears it
// became active, still active while it hears it will resign, in the
// background before it hears so, and inactive once it has heard it will
// come to the foreground.
void HeadlessHost::becomeActive()
{
    UIApplication::sharedApplication().setApplicationState(UIApplicationStateActive);
    Tell(&UIApplicationDelegate::applicationDidBecomeActive, "UIApplicationDidBecomeActiveNotification");
}

void HeadlessHost::resignActive()
{
    Tell(&UIApplicationDelegate::applicationWillResignActive, "UIApplicationWillResignActiveNotification");
    UIApplication::sharedApplication().setApplicationState(UIApplicationStateInactive);
}

void HeadlessHost::enterBackground()
{
    UIApplication::sharedApplication().setApplicationState(UIApplicationStateBackground);
    Tell(&UIApplicationDelegate::applicationDidEnterBackground, "UIApplicationDidEnterBackgroundNotification");
}

void HeadlessHost::enterForeground()
{
    Tell(&UIApplicationDelegate::applicationWillEnterForeground, "UIApplicationWillEnterForegroundNotification");
    UIApplication::sharedApplication().setApplicationState(UIApplicationStateInactive);
}

void HeadlessHost::memoryWarning()
{
    Tell(&UIApplicationDelegate::applicationDidReceiveMemoryWarning, nullptr);
}

void HeadlessHost::terminate()
{
    Tell(&UIApplicationDelegate::applicationWillTerminate, "UIApplicationWillTerminateNotification");
    UIApplication::sharedApplication().resetDelegate();
    MainRunLoop::main().reset();
    m_Launched = false;
}

bool HeadlessHost::openURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation)
{
    UIApplicationDelegate* delegate = Delegate();
    return delegate != nullptr && delegate->openURL(UIApplication::sharedApplication(), url, sourceApplication, annotation);
}

int HeadlessHost::tick()
{
    if (m_NextRefresh < 0.0)
        m_NextRefresh = m_Clock.now();
    m_Clock.waitUntil(m_NextRefresh);
    m_NextRefresh += m_RefreshSeconds;
    ++m_Ticks;
    // Each turn of the run loop drains what it autoreleased, as the
    // platform's does (a drawable dropped unshown goes back to its layer).
    const MTLAutoreleasePoolScope pool;
    if (m_BeforeRefresh)
        m_BeforeRefresh();
    std::vector<std::vector<TouchRow>> touches;
    touches.swap(m_QueuedTouches);
    for (const auto& rows : touches)
        m_Touches.deliver(rows);
    MainRunLoop::main().runPendingBlocks();
    UIWindow::layoutVisibleWindows();
    return MainRunLoop::main().refresh();
}

bool HeadlessHost::run(const std::string& delegateClassName, int frameCount)
{
    if (!launch(delegateClassName))
        return false;
    becomeActive();
    // A link that never fires (no graphics, a paused player) must not hold the
    // run forever: a frame may take at most this many refreshes.
    constexpr int kRefreshesPerFrameLimit = 60;
    const long tickLimit = long(frameCount) * kRefreshesPerFrameLimit + kRefreshesPerFrameLimit;
    m_FramesRun = 0;
    for (long refresh = 0; refresh < tickLimit && m_FramesRun < frameCount && !m_StopRequested; ++refresh)
    {
        m_FramesRun += tick();
    }
    if (!m_StopRequested)
        resignActive();
    terminate();
    return true;
}
