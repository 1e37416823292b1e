#pragma once
// The application delegate: turns every application event into calls on the
// engine's start-up glue. The engine starts in two halves: without graphics
// at launch, and with graphics, the first scene and the display link on the
// first activation (startOrvan). Its parts live in one file each: launch and
// the second half here, the life cycle, notifications and URLs, rendering.
// The view hierarchy, the orientation handling and the splash are its
// ViewHandling part. Main thread only.

#include "Classes/Orvan/DisplayManager.h"
#include "Platform/Host/UIApplication.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CADisplayLink;
struct NSNotification;
class NSMutableDictionary;
class OrvanView;
class OrvanViewControllerBase;
class RootViewPresenter;
class UIView;
class UIViewController;
class UIWindow;

// The delegate class's registered name.
extern const char AppControllerClassName[];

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
    void didReceiveLocalNotification(UIApplication& application, const NSMutableDictionary& notification) override;
    void didReceiveRemoteNotification(UIApplication& application, const NSMutableDictionary& payload) override;
    void didReceiveRemoteNotificationWithCompletion(UIApplication& application, const NSMutableDictionary& payload,
                                                    const std::function<void(int)>& completionHandler) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application,
                                                          const std::string& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(UIApplication& application,
                                                          const std::string& error) override;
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

    // ViewHandling: the view hierarchy, view controllers and orientation.
    virtual std::shared_ptr<OrvanView> createOrvanView();
    std::shared_ptr<OrvanViewControllerBase> createAutorotatingOrvanViewController();
    std::shared_ptr<OrvanViewControllerBase> createOrvanViewControllerForOrientation(int orientation);
    std::shared_ptr<OrvanViewControllerBase> createRootViewControllerForOrientation(int orientation);
    std::shared_ptr<OrvanViewControllerBase> createRootViewController();
    UIViewController* topMostController() const;
    void willStartWithViewController(const std::shared_ptr<UIViewController>& controller);
    void willTransitionToViewController(UIViewController* toController, UIViewController* fromController);
    void transitionToViewController(const std::shared_ptr<UIViewController>& controller);
    void updateAppOrientation(int orientation);
    void interfaceWillChangeOrientationTo(int orientation);
    void interfaceDidChangeOrientationFrom(int orientation);
    std::shared_ptr<UIView> createSnapshotView();
    void createUI();
    void showGameUI();
    void orientInterface(int orientation);
    void orientOrvan(int orientation) { orientInterface(orientation); }
    void checkOrientationRequest();

    // Properties.
    const std::shared_ptr<OrvanView>& orvanView() const { return _orvanView; }
    const std::shared_ptr<UIView>& rootView() const { return _rootView; }
    const std::shared_ptr<UIViewController>& rootViewController() const { return _rootController; }
    // What native plug-ins present on; null while there is no root view
    // controller.
    RootViewPresenter* rootViewPresenter() const;
    DisplayConnection* mainDisplay() const { return _mainDisplay; }
    UIWindow* window() const { return _window.get(); }
    void setWindow(UIWindow*) {}
    const std::shared_ptr<UIView>& snapshotView() const { return _snapshotView; }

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
    std::int64_t interfaceOrientation() const { return _curOrientation; }

    const std::shared_ptr<RenderPluginDelegate>& renderDelegate() const { return _renderDelegate; }
    void setRenderDelegate(std::shared_ptr<RenderPluginDelegate> delegate) { _renderDelegate = std::move(delegate); }
    const std::function<void()>& quitHandler() const { return _quitHandler; }
    void setQuitHandler(std::function<void()> handler) { _quitHandler = std::move(handler); }

private:
    void removeSnapshotView();
    void applyHeadsetRule();

    std::shared_ptr<OrvanView> _orvanView;
    std::unique_ptr<CADisplayLink> _displayLink;
    std::shared_ptr<UIWindow> _window;
    std::shared_ptr<UIView> _rootView;
    std::shared_ptr<UIViewController> _rootController;
    std::unique_ptr<RootViewPresenter> _rootPresenter;
    std::shared_ptr<UIView> _snapshotView;
    DisplayConnection* _mainDisplay = nullptr;
    std::shared_ptr<OrvanViewControllerBase> _viewControllerForOrientation[5];
    std::int64_t _curOrientation = 0;
    std::shared_ptr<RenderPluginDelegate> _renderDelegate;
    std::function<void()> _quitHandler;
    bool m_AcceptInputEachFrame = false;
};

// Registers the controller under AppControllerClassName.
void RegisterOrvanAppController();
// The application's delegate as the controller; null when it is another.
OrvanAppController* GetAppController();

// The context retained from the API choice; null in batch mode or for Metal.
class EAGLContext;
EAGLContext* GetProbedGLESContext();
// Lets the retained context go once the player has ended (its device is gone).
void ReleaseProbedGLESContext();

// One engine frame on the main display.
void RepaintFrame();

// Plain accessors for other layers.
UIViewController* GetRootViewController();
OrvanView* GetOrvanView();
int GetContentOrientation();

// The main display's objects for the engine. The Metal ones answer null
// unless Metal was selected: the bundle (an opaque marker), the system's
// MTLDevice and the main display's MTLCommandQueue.
void InitMainDisplayRendering();
void* GetMetalBundle();
void* GetMetalDevice();
void* GetMainDisplayCommandQueue();
void* GetMainDisplayColorBuffer();
void* GetMainDisplayDepthBuffer();

// The extension flags of OpenGL ES surfaces, from the current context
// (OpenGL ES 3 has all three); another API is an assertion failure.
void InitRenderingGLES();
bool HasDiscardFramebuffer();
bool HasPackedDepthStencil();
// Called by the engine when scripts ask to quit.
void QuitApplication();

// The plain functions the engine side calls.
int OrvanSelectedRenderingAPI();
void NotifyGfxInited();
void NotifyPresent(const OrvanFrameStats* stats);

// Whether an API can run here; the default probes a context (batch mode:
// the null context answers for both OpenGL ES levels) or, for Metal, asks
// the platform for its device (never in batch mode). Null restores it.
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
