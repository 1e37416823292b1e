#pragma once
// The application delegate: turns every application event into calls on the
// engine's start-up glue. The engine starts in two halves: without graphics
// at launch, and with graphics, the first scene and the display link on the
// first activation (startOrvan). Its parts live in one file each: launch and
// the second half here, the life cycle, notifications and URLs, rendering.
// Views, displays and the splash are not built yet: the operations standing
// for them do the least the life cycle needs. Main thread only.

#include "Platform/Host/UIApplication.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CADisplayLink;
struct NSNotification;
class NSMutableDictionary;

// The delegate class's registered name.
extern const char AppControllerClassName[];

// Rendering API numbers shared by the shell.
enum ShellRenderingAPI
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// The request record for (re)creating a display surface.
struct RenderingSurfaceParams
{
    std::int32_t msaaSampleCount;
    std::int32_t renderWidth;
    std::int32_t renderHeight;
    std::int32_t srgb;
    std::int32_t disableDepthAndStencil;
    std::int32_t useTextureCache;
};

// Passed to callbackPresent; not read by the shell.
struct OrvanFrameStats
{
};

// A rendering plug-in's listener record: every member is optional, and an
// absent one neither receives its call nor subscribes to its notification.
class RenderPluginDelegate
{
public:
    using NotificationListener = std::function<void(const NSNotification&)>;

    virtual ~RenderPluginDelegate();

    std::function<void(void* surface)> onMainDisplayInited;
    std::function<void(RenderingSurfaceParams*)> onBeforeMainDisplaySurfaceRecreate;
    std::function<void()> onAfterMainDisplaySurfaceRecreate;
    std::function<void()> onFrameResolved;
    NotificationListener didFinishLaunching;
    NotificationListener didBecomeActive;
    NotificationListener willResignActive;
    NotificationListener didEnterBackground;
    NotificationListener willEnterForeground;
    NotificationListener willTerminate;

    void* mainDisplaySurface = nullptr;

    // Stores the surface, subscribes each present notification member, then
    // tells onMainDisplayInited.
    virtual void mainDisplayInited(void* surface);
    virtual void onBeforeSurfaceRecreate(RenderingSurfaceParams* params);
    virtual void onAfterSurfaceRecreate();
    virtual void frameResolved();
};

// Forwards each call to every member of the array, in order, after its own.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    std::vector<std::shared_ptr<RenderPluginDelegate>> delegateArray;

    void mainDisplayInited(void* surface) override;
    void onBeforeSurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterSurfaceRecreate() override;
    void frameResolved() override;
};

class OrvanAppController : public UIApplicationDelegate
{
public:
    OrvanAppController();
    ~OrvanAppController() override;

    // Application events.
    bool willFinishLaunchingWithOptions(UIApplication& application) override;
    bool didFinishLaunchingWithOptions(UIApplication& application) override;
    void applicationDidBecomeActive(UIApplication& application) override;
    void applicationWillResignActive(UIApplication& application) override;
    void applicationDidEnterBackground(UIApplication& application) override;
    void applicationWillEnterForeground(UIApplication& application) override;
    void applicationDidReceiveMemoryWarning(UIApplication& application) override;
    void applicationWillTerminate(UIApplication& application) override;
    bool openURL(UIApplication& application, const std::string& url, const std::string& sourceApplication,
                 const std::string& annotation) override;
    int supportedInterfaceOrientationsForWindow() const { return 30; }

    // The dictionary an opened URL is posted with: keys with no value are left out.
    static NSMutableDictionary OpenURLUserInfo(const std::string& url, const std::string& sourceApplication,
                                               const std::string& annotation);

    // Audio routing.
    void audioRouteChangeListenerCallback();
    bool isHeadsetPluggedIn() const;

    // The second start-up half.
    void startOrvan();
    // Empty hooks for subclasses.
    virtual void preStartOrvan() {}
    virtual void shouldAttachRenderDelegate() {}

    // Stand-ins for the views and the splash until they are built.
    void createUI() {}
    void showGameUI();
    void checkOrientationRequest() {}
    void recreateGLESSurfaceIfNeeded() {}

    // Rendering.
    void selectRenderingAPI();
    int renderingAPI() const;
    void createDisplayLink();
    void callbackFramerateChange(int targetFrameRate);
    void repaintDisplayLink();
    void repaint();
    void callbackGfxInited();
    void callbackPresent(const OrvanFrameStats* stats);
    // The frame interval for a target rate: 60 / rate, truncated, at least 1.
    static int FrameIntervalFor(int targetFrameRate);

    // OrvanInterface: the player's pause as scripts and plug-ins see it.
    bool paused() const;
    void setPaused(bool paused);

    CADisplayLink* displayLink() const { return _displayLink.get(); }
    bool acceptInputEachFrame() const { return m_AcceptInputEachFrame; }
    int presentCount() const { return m_PresentCount; }
    bool snapshotShown() const { return m_SnapshotShown; }
    std::int64_t interfaceOrientation() const { return _curOrientation; }

    const std::shared_ptr<RenderPluginDelegate>& renderDelegate() const { return _renderDelegate; }
    void setRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate) { _renderDelegate = std::move(delegate); }
    const std::function<void()>& quitHandler() const { return _quitHandler; }
    void setQuitHandler(std::function<void()> handler) { _quitHandler = std::move(handler); }

private:
    void removeSnapshotView();
    void applyHeadsetRule();

    std::unique_ptr<CADisplayLink> _displayLink;
    std::int64_t _curOrientation = 0;
    std::shared_ptr<RenderPluginDelegate> _renderDelegate;
    std::function<void()> _quitHandler;
    bool m_SnapshotShown = false;
    bool m_AcceptInputEachFrame = false;
    int m_PresentCount = 0;
};

// Registers the controller under AppControllerClassName.
void RegisterOrvanAppController();
// The application's delegate as the controller; null when it is another.
OrvanAppController* GetAppController();

// The context retained from the API choice; null in batch mode or for Metal.
class EAGLContext;
EAGLContext* GetProbedGLESContext();

// One engine frame on the main display.
void RepaintFrame();
// Called by the engine when scripts ask to quit.
void QuitApplication();

// The plain functions the engine side calls.
int OrvanSelectedRenderingAPI();
void NotifyGfxInited();
void NotifyPresent(const OrvanFrameStats* stats);

// Whether an API can run here; the default probes a context (batch mode:
// the null context answers for both OpenGL ES levels). Null restores it.
using RenderingAPIProbe = bool (*)(int api);
void SetRenderingAPIProbe(RenderingAPIProbe probe);

// Process-wide values back to their start (a new run in one process: tests):
// the selected API, the scheduled-start flag and the shell flags.
void ResetAppControllerState();

// The notifications the controller posts.
extern const char kOrvanDidReceiveLocalNotification[];
extern const char kOrvanDidReceiveRemoteNotification[];
extern const char kOrvanDidRegisterForRemoteNotificationsWithDeviceToken[];
extern const char kOrvanDidFailToRegisterForRemoteNotificationsWithError[];
extern const char kOrvanOnOpenURL[];
void PostAppNotification(const char* name, const NSMutableDictionary& userInfo);
