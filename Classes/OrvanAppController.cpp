#include "Classes/OrvanAppController.h"
#include "Classes/Orvan/OrvanAds.h"
#include "Classes/Orvan/WWWConnection.h"

#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvanView.h"
#include "Classes/UI/RootViewPresenter.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Services/AVAudioSession.h"
#include "Pods/AdMediation/RBWrapper.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Platform/iOS/Sensors.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <cstdio>
#include <cstdlib>

const char AppControllerClassName[] = "OrvanAppController";

namespace
{
void ShellGfxInited()
{
    NotifyGfxInited();
}

void ShellReleaseDisplaySurfaces()
{
    DestroyDisplayEngineBuffers();
    // The Metal blit's objects go before the device does.
    ReleaseDisplayBlitterMTL();
}

void ShellPresent(const void* stats)
{
    NotifyPresent(static_cast<const OrvanFrameStats*>(stats));
}

int ShellDisplays()
{
    return DisplayManager::Instance().displayCount();
}

// The engine's native display key is the screen.
void ShellDisplaySystemSize(const void* nativeDisplay, int* width, int* height)
{
    GetDisplaySystemResolution(static_cast<const UIScreen*>(nativeDisplay), width, height);
}

void ShellDisplayRenderingSize(const void* nativeDisplay, int* width, int* height)
{
    GetDisplayRenderingResolution(static_cast<const UIScreen*>(nativeDisplay), width, height);
}
} // namespace

OrvanAppController::OrvanAppController() : _rootPresenter(std::make_unique<RootViewPresenter>(*this))
{
    UIApplication::sharedApplication().setIdleTimerDisabled(true);
    // The older overridable steps (createOrvanViewImpl, createViewHierarchyImpl,
    // createViewHierarchy) have no counterpart a subclass could override here.
}

OrvanAppController::~OrvanAppController()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    HideActivityIndicator();
    HideSplashScreen();
    KeyboardDelegate::Release();
    DisplayManager::Release();
}

bool OrvanAppController::willFinishLaunchingWithOptions(UIApplication&)
{
    return true;
}

bool OrvanAppController::didFinishLaunchingWithOptions(UIApplication& application)
{
    RBWrapper::start();

    AVAudioSession& session = AVAudioSession::sharedInstance();
    session.setCategory(AVAudioSessionCategoryPlayAndRecord);
    applyHeadsetRule();
    NSNotificationCenter::defaultCenter().addObserver(this, AVAudioSessionRouteChangeNotification,
                                                      [this](const NSNotification&) { audioRouteChangeListenerCallback(); });

    LogShellLine("-> applicationDidFinishLaunching()");
    // A notification the app was launched for reaches the engine, unposted.
    const UIApplication::LaunchOptions& options = application.launchOptions();
    if (options.localNotification != nullptr)
        AddReceivedLocalNotification(*options.localNotification);
    if (options.remoteNotification != nullptr)
        AddReceivedRemoteNotification(*options.remoteNotification);
    UIDevice& device = UIDevice::currentDevice();
    if (!device.isGeneratingDeviceOrientationNotifications())
        device.beginGeneratingDeviceOrientationNotifications();
    SetApplicationShellCallbacks(
        {ShellGfxInited, QuitApplication, ShellReleaseDisplaySurfaces, ShellPresent, ShellDisplays,
         ShellDisplaySystemSize, ShellDisplayRenderingSize});
    SetShellDisplayRenderingSizeAt(&GetDisplayRenderingResolutionAt);
    InstallAdObjectReleaseFunctions();
    // Downloads the engine starts, songs included, run on our connections.
    InstallWWWConnections();
    GetShellEngine().initApplicationNoGraphics(NSBundle::mainBundle().bundlePath().c_str());
    selectRenderingAPI();
    OrvanRenderingView::InitializeForAPI(OrvanSelectedRenderingAPI());

    _window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    _window->setScreen(&UIScreen::mainScreen());
    _orvanView = createOrvanView();
    SetTouchGameView(_orvanView.get());
    DisplayManager::Initialize();
    _mainDisplay = DisplayManager::Instance().mainDisplay();
    _mainDisplay->createWithWindowAndView(_window, _orvanView);

    createUI();
    // Native plug-ins present their pickers and sheets on the root view.
    SetRootViewPresenterLookup(&GetAppRootViewPresenter);
    preStartOrvan();
    KeyboardDelegate::Initialize();
    InstallKeyboardInterface();
    return true;
}

void OrvanAppController::startOrvan()
{
    ShellFlags& flags = GetShellFlags();
    if (flags.appReady)
    {
        ShellAssertionFailure("[OrvanAppController startOrvan:] called after Orvan has been initialized");
        return;
    }
    const ShellEngine& engine = GetShellEngine();
    engine.initApplicationGraphics();
    DisplayManager::Instance().updateDisplayListInOrvan();
    engine.startFirstScene();
    showGameUI();
    createDisplayLink();
    engine.setApplicationFocus(true);
}

bool OrvanAppController::paused() const
{
    return GetShellEngine().isPlayerPaused();
}

void OrvanAppController::setPaused(bool paused)
{
    GetShellEngine().setPlayerPause(paused);
}

void OrvanAppController::applicationDidEnterBackground(UIApplication&)
{
    LogShellLine("-> applicationDidEnterBackground()");
}

void OrvanAppController::applicationWillEnterForeground(UIApplication&)
{
    LogShellLine("-> applicationWillEnterForeground()");
    if (GetShellFlags().appReady && _orvanView != nullptr)
        _orvanView->recreateGLESSurfaceIfNeeded();
}

void OrvanAppController::applicationDidReceiveMemoryWarning(UIApplication&)
{
    LogShellLine("WARNING -> applicationDidReceiveMemoryWarning()");
}

void OrvanAppController::applicationWillTerminate(UIApplication&)
{
    LogShellLine("-> applicationWillTerminate()");
    GetShellEngine().cleanupPlayer();
    // A load still on the connection queues (a file feeding a bundle stream,
    // say) frees into the engine's heap, which ends after this: it must end
    // first.
    WaitForWWWConnectionQueues();
    StopMotionSensors();
}

void RegisterOrvanAppController()
{
    RegisterApplicationDelegateClass(AppControllerClassName, [] { return std::make_unique<OrvanAppController>(); });
}

OrvanAppController* GetAppController()
{
    return dynamic_cast<OrvanAppController*>(UIApplication::sharedApplication().delegate());
}

RootViewPresenter* OrvanAppController::rootViewPresenter() const
{
    return _rootController != nullptr ? _rootPresenter.get() : nullptr;
}

UIViewController* GetRootViewController()
{
    OrvanAppController* controller = GetAppController();
    return controller != nullptr ? controller->rootViewController().get() : nullptr;
}

OrvanView* GetOrvanView()
{
    OrvanAppController* controller = GetAppController();
    return controller != nullptr ? controller->orvanView().get() : nullptr;
}

int GetContentOrientation()
{
    const OrvanView* view = GetOrvanView();
    return view != nullptr ? view->contentOrientation() : 0;
}

void QuitApplication()
{
    GetShellFlags().didResignActive = true;
    OrvanAppController* controller = GetAppController();
    if (controller != nullptr && controller->quitHandler())
    {
        controller->quitHandler()();
        return;
    }
    std::fflush(nullptr);
    std::exit(0);
}
