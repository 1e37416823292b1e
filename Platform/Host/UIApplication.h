#pragma once
// Stand-in for the device's application object: the shared instance, its
// delegate (made by class name from a table the shell registers into), the
// life-cycle callbacks the host drives, URL opening and the system idle timer
// (enabled unless disabled, as on the device).
//
// Main thread, except the idle timer switch and the application state (any
// thread).

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class UIApplication;
class NSMutableDictionary;

// The delegate's operations the host calls. Each does nothing unless the
// delegate overrides it, as an optional protocol member that is absent.
class UIApplicationDelegate
{
public:
    virtual ~UIApplicationDelegate() = default;

    virtual bool willFinishLaunchingWithOptions(UIApplication&) { return true; }
    virtual bool didFinishLaunchingWithOptions(UIApplication&) { return true; }
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationDidReceiveMemoryWarning(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    // sourceApplication and annotation are empty when absent.
    virtual bool openURL(UIApplication&, const std::string& url, const std::string& sourceApplication,
                         const std::string& annotation)
    {
        (void)url;
        (void)sourceApplication;
        (void)annotation;
        return false;
    }
    // Notifications: the local one and remote payloads as dictionaries, the
    // device token as its bytes, the error as its description.
    virtual void didReceiveLocalNotification(UIApplication&, const NSMutableDictionary&) {}
    virtual void didReceiveRemoteNotification(UIApplication&, const NSMutableDictionary&) {}
    // The handler takes the fetch result (1: no new data); it may be empty.
    virtual void didReceiveRemoteNotificationWithCompletion(UIApplication&, const NSMutableDictionary&,
                                                            const std::function<void(int)>&)
    {
    }
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const std::string&) {}
    virtual void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const std::string&) {}
};

inline constexpr unsigned long UIBackgroundTaskInvalid = 0;

enum UIApplicationState : long
{
    UIApplicationStateActive = 0,
    UIApplicationStateInactive = 1,
    UIApplicationStateBackground = 2,
};

using UIApplicationDelegateFactory = std::function<std::unique_ptr<UIApplicationDelegate>()>;

class UIApplication
{
public:
    static UIApplication& sharedApplication();

    bool idleTimerDisabled() const { return m_IdleTimerDisabled.load(); }
    void setIdleTimerDisabled(bool disabled) { m_IdleTimerDisabled.store(disabled); }

    // Null before the host made one.
    UIApplicationDelegate* delegate() const { return m_Delegate.get(); }
    // Makes the delegate of the registered class name; false (and no
    // delegate) when the name is unknown.
    bool makeDelegate(const std::string& className);
    // Drops the delegate (end of a host run, tests).
    void resetDelegate();

    // Stand-in control: the answer to isIgnoringInteractionEvents.
    bool isIgnoringInteractionEvents() const { return m_IgnoringInteraction; }
    void setIgnoringInteractionEvents(bool ignoring) { m_IgnoringInteraction = ignoring; }

    // The launch options' notifications: a local notification or a remote
    // payload the application was launched for; empty when absent.
    struct LaunchOptions
    {
        std::shared_ptr<NSMutableDictionary> localNotification;
        std::shared_ptr<NSMutableDictionary> remoteNotification;
    };
    const LaunchOptions& launchOptions() const { return m_LaunchOptions; }
    // Host control, before launch.
    void setLaunchOptions(LaunchOptions options) { m_LaunchOptions = std::move(options); }

    // Inactive until the host makes the application active; the host's
    // life-cycle calls keep it (any thread may read it).
    UIApplicationState applicationState() const { return m_ApplicationState.load(); }
    void setApplicationState(UIApplicationState state) { m_ApplicationState.store(state); }

    // Background tasks: beginBackgroundTaskWithExpirationHandler: answers a
    // new identifier (never UIBackgroundTaskInvalid); endBackgroundTask:
    // ends it, an unknown or ended one is ignored. The host decides when
    // time runs out (expireBackgroundTasks), calling each running task's
    // handler once, outside the lock. Any thread.
    unsigned long beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
    void endBackgroundTask(unsigned long identifier);
    std::size_t runningBackgroundTaskCount() const;
    void expireBackgroundTasks();

    // The interface orientation (1 portrait, 2 upside down, 3 landscape
    // right, 4 landscape left); portrait at start.
    long statusBarOrientation() const { return m_StatusBarOrientation; }
    void setStatusBarOrientation(long orientation) { m_StatusBarOrientation = orientation; }

    bool isStatusBarHidden() const { return m_StatusBarHidden; }
    void setStatusBarHidden(bool hidden) { m_StatusBarHidden = hidden; }

    // openURL: the host records the URL (there is no system to hand it to)
    // and answers true.
    bool openURL(const std::string& url)
    {
        m_OpenedURLs.push_back(url);
        return true;
    }
    const std::vector<std::string>& openedURLs() const { return m_OpenedURLs; }
    void clearOpenedURLs() { m_OpenedURLs.clear(); }

private:
    UIApplication() = default;

    std::atomic<bool> m_IdleTimerDisabled{false};
    std::atomic<UIApplicationState> m_ApplicationState{UIApplicationStateInactive};
    mutable std::mutex m_TaskLock;
    unsigned long m_NextTask = 1;
    std::map<unsigned long, std::function<void()>> m_Tasks;
    bool m_IgnoringInteraction = false;
    long m_StatusBarOrientation = 1;
    bool m_StatusBarHidden = false;
    std::vector<std::string> m_OpenedURLs;
    LaunchOptions m_LaunchOptions;
    std::unique_ptr<UIApplicationDelegate> m_Delegate;
};

// The table of delegate classes by name; the shell registers its controller
// before the host starts.
void RegisterApplicationDelegateClass(const std::string& className, UIApplicationDelegateFactory factory);
