#include "Classes/OrvanAppController.h"

#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Services/AVAudioSession.h"
#include "Pods/AdMediation/RBWrapper.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"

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
    // The display manager owns the surfaces once displays are built.
}
} // namespace

OrvanAppController::OrvanAppController()
{
    UIApplication::sharedApplication().setIdleTimerDisabled(true);
}

OrvanAppController::~OrvanAppController()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

bool OrvanAppController::willFinishLaunchingWithOptions(UIApplication&)
{
    return true;
}

bool OrvanAppController::didFinishLaunchingWithOptions(UIApplication&)
{
    RBWrapper::start();

    AVAudioSession& session = AVAudioSession::sharedInstance();
    session.setCategory(AVAudioSessionCategoryPlayAndRecord);
    applyHeadsetRule();
    NSNotificationCenter::defaultCenter().addObserver(this, AVAudioSessionRouteChangeNotification,
                                                      [this](const NSNotification&) { audioRouteChangeListenerCallback(); });

    LogShellLine("-> applicationDidFinishLaunching()");
    SetApplicationShellCallbacks({ShellGfxInited, QuitApplication, ShellReleaseDisplaySurfaces});
    GetShellEngine().initApplicationNoGraphics(NSBundle::mainBundle().bundlePath().c_str());
    selectRenderingAPI();
    createUI();
    preStartOrvan();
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
    engine.startFirstScene();
    showGameUI();
    createDisplayLink();
    engine.setApplicationFocus(true);
}

void OrvanAppController::showGameUI()
{
    ShellFlags& flags = GetShellFlags();
    flags.appReady = true;
    // The first frame is drawn before the view is on screen: nothing to present.
    flags.skipPresent = true;
    if (!GetShellEngine().isPlayerPaused())
        RepaintFrame();
    flags.skipPresent = false;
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
    if (GetShellFlags().appReady)
        recreateGLESSurfaceIfNeeded();
}

void OrvanAppController::applicationDidReceiveMemoryWarning(UIApplication&)
{
    LogShellLine("WARNING -> applicationDidReceiveMemoryWarning()");
}

void OrvanAppController::applicationWillTerminate(UIApplication&)
{
    LogShellLine("-> applicationWillTerminate()");
    GetShellEngine().cleanupPlayer();
    // The motion sensors stop here once the sensor layer exists.
}

void RegisterOrvanAppController()
{
    RegisterApplicationDelegateClass(AppControllerClassName, [] { return std::make_unique<OrvanAppController>(); });
}

OrvanAppController* GetAppController()
{
    return dynamic_cast<OrvanAppController*>(UIApplication::sharedApplication().delegate());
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
