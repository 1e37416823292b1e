#include "Platform/Host/HeadlessHost.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIApplication.h"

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

void HeadlessHost::becomeActive()
{
    if (UIApplicationDelegate* delegate = Delegate())
        delegate->applicationDidBecomeActive(UIApplication::sharedApplication());
    Post("UIApplicationDidBecomeActiveNotification");
}

void HeadlessHost::resignActive()
{
    if (UIApplicationDelegate* delegate = Delegate())
        delegate->applicationWillResignActive(UIApplication::sharedApplication());
    Post("UIApplicationWillResignActiveNotification");
}

void HeadlessHost::enterBackground()
{
    if (UIApplicationDelegate* delegate = Delegate())
        delegate->applicationDidEnterBackground(UIApplication::sharedApplication());
    Post("UIApplicationDidEnterBackgroundNotification");
}

void HeadlessHost::enterForeground()
{
    if (UIApplicationDelegate* delegate = Delegate())
        delegate->applicationWillEnterForeground(UIApplication::sharedApplication());
    Post("UIApplicationWillEnterForegroundNotification");
}

void HeadlessHost::memoryWarning()
{
    if (UIApplicationDelegate* delegate = Delegate())
        delegate->applicationDidReceiveMemoryWarning(UIApplication::sharedApplication());
}

void HeadlessHost::terminate()
{
    if (UIApplicationDelegate* delegate = Delegate())
        delegate->applicationWillTerminate(UIApplication::sharedApplication());
    Post("UIApplicationWillTerminateNotification");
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
    MainRunLoop::main().runPendingBlocks();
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
