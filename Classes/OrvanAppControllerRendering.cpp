// The controller's rendering: the API choice, the display link and its frame
// interval, one frame, and the engine's graphics callbacks; and the
// rendering plug-in delegates.
#include "Classes/OrvanAppController.h"

#include "Classes/Orvan/DisplaySurfaceGLES.h"
#include "Classes/Orvan/DisplaySurfaceMTL.h"
#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrvanView.h"
#include "Classes/UI/OrvanViewControllerBase.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/GLES/EAGLContext.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalShell.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxShellQueries.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"

namespace
{
// The API chosen for the process, apiNone until selectRenderingAPI has found one. It drives the
// rest of the setup: which display backend is installed, what the graphics device is told to
// create, and which branch callbackGfxInited takes. ResetAppControllerState clears it together
// with the other variables here.
int s_SelectedAPI = apiNone;
// Owns the context that proved OpenGL ES works. It stays null in batch mode and when a replacement
// probe answered, and selectRenderingAPI uses that to tell whether a real context exists.
std::unique_ptr<EAGLContext> s_ProbedContext;
// The system's Metal device once API selection found one (a reference).
MTLDevice* s_MetalDevice = nullptr;
// Where the platform keeps the framework; the bundle stands for it.
const char kMetalBundle[] = "/System/Library/Frameworks/Metal.framework";
// The device threading asked for before Metal made it direct (-1: untouched).
int s_ThreadingBeforeMetal = -1;
// Replaces ProbeRenderingAPI when set; null means the built-in probe.
RenderingAPIProbe s_Probe = nullptr;
// The OpenGL ES surface extensions, set by InitRenderingGLES.
bool s_HasDiscardFramebuffer = false;
bool s_HasPackedDepthStencil = false;

bool ContextHasExtension(const char* name)
{
    // The engine's extension query on the current context; the null context
    // of batch mode reports none.
    return !IsBatchMode() && IsGLExtensionSupported(name);
}

int SelectedAPIForDevice()
{
    // Handed over as a function pointer, so the device sees the value at the time it asks, not at
    // the time of registration.
    return s_SelectedAPI;
}

// Metal runs when the platform makes its device; it is kept for the process.
bool ProbeMetal()
{
    MTLDevice* device = MTLCreateSystemDefaultDevice();
    if (device == nullptr)
        return false;
    // The new device is retained before the old one is released, so if both are the same object
    // its count cannot drop to zero in between.
    device->retain();
    if (s_MetalDevice != nullptr)
        s_MetalDevice->release();
    s_MetalDevice = device;
    return true;
}

// Whether the API can run here. In batch mode the null device draws, and a
// null context answers for both OpenGL ES levels; there is no Metal layer
// then.
bool ProbeRenderingAPI(int api)
{
    // The batch mode test comes first, so no Metal device is created there and s_MetalDevice stays
    // as it was.
    if (api == apiMetal)
        return !IsBatchMode() && ProbeMetal();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        return false;
    if (IsBatchMode())
        return true;
    // The cast relies on apiOpenGLES2 and apiOpenGLES3 having the same values as the matching
    // EAGLRenderingAPI members.
    std::unique_ptr<EAGLContext> context = EAGLContext::Create(EAGLRenderingAPI(api));
    if (context == nullptr)
        return false;
    // Kept rather than dropped, since the context bridge hands this same context out through
    // GetProbedGLESContext.
    s_ProbedContext = std::move(context);
    return true;
}

RenderSurfaceBase* EngineSurface(void* buffer)
{
    return static_cast<RenderSurfaceBase*>(buffer);
}

// What the Metal device asks of the shell: the frame's drawable through the
// displays, the main display as back buffer, the present through the
// controller's callback.
MetalShellCallbacks MakeMetalShell()
{
    // The lambdas capture nothing and look up the display and its buffers on each call, so the
    // table can be installed before the main display has a surface.
    MetalShellCallbacks shell;
    shell.getDevice = [] { return static_cast<MTLDevice*>(GetMetalDevice()); };
    shell.getMainDisplayCommandQueue = [] { return static_cast<MTLCommandQueue*>(GetMainDisplayCommandQueue()); };
    shell.initMainDisplayRendering = InitMainDisplayRendering;
    shell.getScreenSize = [](std::uint32_t& width, std::uint32_t& height) {
        const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
        // Without a main display the size is 0 by 0; fractions of a pixel are cut off by the
        // conversion below.
        const CGSize size = main != nullptr ? main->screenSize() : CGSize{0, 0};
        width = std::uint32_t(size.width);
        height = std::uint32_t(size.height);
    };
    shell.startFrameRendering = [] {
        StartFrameRendering();
        SetMainDisplayAsBackBuffer();
    };
    shell.endFrameRendering = [](MTLCommandBuffer*) { EndFrameRendering(); };
    shell.getMainDisplayColorSurface = [] { return EngineSurface(GetMainDisplayColorBuffer()); };
    shell.getMainDisplayDepthSurface = [] { return EngineSurface(GetMainDisplayDepthBuffer()); };
    shell.sendPresentCallback = [](const void*) { ReportFrameStatistics(); };
    return shell;
}

// Registered by address, so it needs static lifetime; ResetAppControllerState withdraws it before
// the probed context is destroyed.
const GLESContextBridgeShell kContextBridgeShell = {
    GetProbedGLESContext,
    InitMainDisplayRendering,
    GetMainDisplayGLESContext,
};

void SubscribeIfPresent(RenderPluginDelegate* delegate, const RenderPluginDelegate::NotificationListener& listener,
                        const char* name)
{
    // An empty listener is not registered, so the notification centre never gets a callable that
    // would throw when invoked.
    if (listener)
        NSNotificationCenter::defaultCenter().addObserver(delegate, name, listener);
}
} // namespace

void ResetStartScheduled();

void SetRenderingAPIProbe(RenderingAPIProbe probe)
{
    // Takes effect only if set before selectRenderingAPI runs; ResetAppControllerState removes it
    // again.
    s_Probe = probe;
}

int OrvanAppController::FrameIntervalFor(int targetFrameRate)
{
    // Zero and negative rates mean no particular target and give every refresh; the test also
    // keeps zero out of the division.
    if (targetFrameRate <= 0)
        return 1;
    // Counts refreshes of a 60 Hz display per frame, rounded down, so the result is never slower
    // than asked: 30 gives 2, 25 gives 2.4 and so 2, 45 gives 1. A rate of 120 gives 0.5, cut to
    // 0, which the next line raises to 1.
    const int interval = int(60.0f / float(targetFrameRate));
    return interval < 1 ? 1 : interval;
}

void OrvanAppController::selectRenderingAPI()
{
    // The choice is made once; a second call asserts and leaves the first result and its installed
    // backends alone. A call that found no API leaves apiNone, so selection can be tried again.
    if (s_SelectedAPI != apiNone)
    {
        ShellAssertionFailure("[OrvanAppController selectRenderingApi] called twice");
        return;
    }
    int apis[3] = {};
    // The engine fills in at most three candidates in order of preference, and the first that
    // passes wins. With Metal, OpenGL ES 3 and OpenGL ES 2 on iOS 7, Metal is skipped unprobed,
    // OpenGL ES 3 is probed, and OpenGL ES 2 is tried only if that fails.
    const int count = GetShellEngine().selectRenderingAPIs(3, apis);
    const ShellFlags& flags = GetShellFlags();
    const RenderingAPIProbe probe = s_Probe != nullptr ? s_Probe : ProbeRenderingAPI;
    for (int i = 0; i < count; ++i)
    {
        const int api = apis[i];
        if ((api == apiOpenGLES3 && !flags.isOS7OrLater) || (api == apiMetal && !flags.isOS8OrLater))
            continue;
        // Values outside the three known APIs never reach the probe, so a replacement probe need
        // not handle them.
        if (api != apiOpenGLES2 && api != apiOpenGLES3 && api != apiMetal)
            continue;
        if (probe(api))
        {
            s_SelectedAPI = api;
            break;
        }
    }
    // Where a real context answered, the displays' surfaces are OpenGL ES
    // objects, and the device renders in the main display's context.
    if (s_ProbedContext != nullptr && (s_SelectedAPI == apiOpenGLES2 || s_SelectedAPI == apiOpenGLES3))
    {
        // With a replacement probe or in batch mode there is no context, and the display backend
        // is left as it was even though an API has been selected.
        SetDisplaySurfaceBackend(&GetDisplaySurfaceBackendGLES());
        SetGLESContextBridgeShell(&kContextBridgeShell);
    }
    // With the platform's device, the displays are Metal layers and the Metal
    // device reaches the shell through its table.
    if (s_MetalDevice != nullptr && s_SelectedAPI == apiMetal)
    {
        SetDisplaySurfaceBackend(&GetDisplaySurfaceBackendMTL());
        SetMetalShellCallbacks(MakeMetalShell());
        // The layers, drawables and surface records are the main thread's
        // here, and the device's table reaches them: the device runs on the
        // main thread rather than behind the render worker.
        s_ThreadingBeforeMetal = GetRequestedGfxThreadingMode();
        // The mode requested before was saved just above, so ResetAppControllerState can put it
        // back.
        SetRequestedGfxThreadingMode(kGfxRequestDirect);
    }
    // The device is created for the API chosen here; its video memory
    // estimate (and with it every shadow map's budget) comes from the
    // physical memory.
    SetGfxShellQueries(SelectedAPIForDevice, &GetPhysicalMemoryMB);
}

int OrvanAppController::renderingAPI() const
{
    // Asking too early asserts but still returns apiNone; OrvanSelectedRenderingAPI gives the same
    // value without the assertion.
    if (s_SelectedAPI == apiNone)
        ShellAssertionFailure(
            "[OrvanAppController renderingAPI] called before [OrvanAppController selectRenderingApi]");
    return s_SelectedAPI;
}

void OrvanAppController::createDisplayLink()
{
    _displayLink = std::make_unique<CADisplayLink>([this] { repaintDisplayLink(); });
    // The link must exist by now, because callbackFramerateChange sets the interval on it, and it
    // joins the run loop only afterwards so that its first tick already has the right interval.
    callbackFramerateChange(GetShellEngine().getTargetFrameRateForDisplayLink());
    _displayLink->addToRunLoop(MainRunLoop::main());
}

void OrvanAppController::callbackFramerateChange(int targetFrameRate)
{
    // Works without a display link too: the input setting is updated and only the interval is
    // skipped. createDisplayLink calls this again for the new link.
    const int interval = FrameIntervalFor(targetFrameRate);
    static const int processors = GetProcessorCount();
    // Input is pumped after each frame only at the full rate, with at least two processors and
    // before iOS 10. A target of 30 gives interval 2 and turns it off, whatever the device.
    m_AcceptInputEachFrame = interval == 1 && processors >= 2 && !GetShellFlags().isOS10OrLater;
    if (_displayLink != nullptr)
        _displayLink->setFrameInterval(interval);
}

void OrvanAppController::repaintDisplayLink()
{
    // RepaintFrame may run the run loop to take pending input, and an active link could then start
    // a second frame inside the first. Paused, it cannot fire until the frame is done.
    _displayLink->setPaused(true);
    if (!GetShellFlags().didResignActive)
        repaint();
    _displayLink->setPaused(false);
}

void OrvanAppController::repaint()
{
    // Orientation and surface changes are settled before the frame, so it draws into a surface
    // that fits. They and the pending keyboard are handled even while the player is paused; only
    // the frame itself is left out.
    checkOrientationRequest();
    if (_orvanView != nullptr)
        _orvanView->recreateGLESSurfaceIfNeeded();
    const ShellEngine& engine = GetShellEngine();
    engine.processPendingKeyboardShow();
    if (!engine.isPlayerPaused())
        RepaintFrame();
}

void OrvanAppController::callbackGfxInited()
{
    ShellFlags& flags = GetShellFlags();
    // Metal takes multisampling as given, whereas InitRenderingGLES finds it out from the API
    // level or the extensions.
    if (s_SelectedAPI == apiMetal)
        flags.supportsMSAA = true;
    else
        InitRenderingGLES();
    flags.renderingInited = true;
    // Comes before _renderDelegate is read, so that a delegate attached during this call still
    // hears of the main display.
    shouldAttachRenderDelegate();
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    // The delegate is told before the view recreates its surface below, so its listeners are in
    // place for that recreation.
    if (_renderDelegate != nullptr)
        _renderDelegate->mainDisplayInited(main != nullptr ? main->surface() : nullptr);
    if (_orvanView != nullptr)
        _orvanView->recreateGLESSurface();
    if (main != nullptr && main->surface() != nullptr)
        main->surface()->allowScreenshot = 1;
}

void OrvanAppController::callbackPresent(const OrvanFrameStats*)
{
    const ShellFlags& flags = GetShellFlags();
    // The last frame drawn in applicationWillResignActive is still presented, because
    // didResignActive is set only at the end of that method.
    if (flags.skipPresent || flags.didResignActive)
        return;
    DisplayManager::Instance().present();
}

void RepaintFrame()
{
    // What the frame autoreleases goes with it.
    const MTLAutoreleasePoolScope pool;
    // The frame runs in the main display's context, when it has one.
    const ContextSwitcher context(GetMainDisplayGLESContext());
    const ShellEngine& engine = GetShellEngine();
    // Input is updated only in pause state 0, but the player loop steps in any state; repaint is
    // where a paused player is held back.
    if (engine.getPlayerPauseState() == 0)
        engine.updatePlayerInput();
    engine.playerLoopStep(false);
    OrvanAppController* controller = GetAppController();
    // The controller is fetched after the step and may be null. Pending input is left waiting
    // while the application ignores interaction events.
    if (controller != nullptr && controller->acceptInputEachFrame() &&
        !UIApplication::sharedApplication().isIgnoringInteractionEvents())
        MainRunLoop::main().acceptPendingInput();
}

void InitRenderingGLES()
{
    const int api = s_SelectedAPI;
    // Needs a finished selection of an OpenGL ES level; with Metal or apiNone it asserts and
    // leaves the capability flags untouched.
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        ShellAssertionFailure("api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    const bool es3 = api == apiOpenGLES3;
    // OpenGL ES 3 has these three features in its core, so the extension strings are asked for
    // only at level 2, where the query needs a current context.
    s_HasDiscardFramebuffer = es3 || ContextHasExtension("GL_EXT_discard_framebuffer");
    GetShellFlags().supportsMSAA = es3 || ContextHasExtension("GL_APPLE_framebuffer_multisample");
    s_HasPackedDepthStencil = es3 || ContextHasExtension("GL_OES_packed_depth_stencil");
}

bool HasDiscardFramebuffer()
{
    return s_HasDiscardFramebuffer;
}

bool HasPackedDepthStencil()
{
    return s_HasPackedDepthStencil;
}

void InitMainDisplayRendering()
{
    if (OrvanAppController* controller = GetAppController(); controller != nullptr && controller->mainDisplay())
        controller->mainDisplay()->initRendering();
}

namespace
{
const OrvanDisplaySurfaceBase* MainDisplaySurface()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    return main != nullptr ? main->surface() : nullptr;
}
} // namespace

void* GetMetalBundle()
{
    // Null unless a Metal device was found, so callers can use it as a test for Metal.
    return s_MetalDevice != nullptr ? const_cast<char*>(kMetalBundle) : nullptr;
}

void* GetMetalDevice()
{
    // The pointer is borrowed: the reference belongs to s_MetalDevice and ends in
    // ResetAppControllerState, so a caller that keeps it longer must retain it.
    return s_MetalDevice;
}

void* GetMainDisplayCommandQueue()
{
    const OrvanDisplaySurfaceBase* surface = MainDisplaySurface();
    // The api field is checked first because the cast below is valid only for a Metal surface; an
    // OpenGL ES surface has no command queue and gives null.
    if (surface == nullptr || surface->api != apiMetal)
        return nullptr;
    return static_cast<const OrvanDisplaySurfaceMTL*>(surface)->commandQueue;
}

void* GetMainDisplayColorBuffer()
{
    const OrvanDisplaySurfaceBase* surface = MainDisplaySurface();
    // Null while there is no main display or it has no surface yet; the depth buffer follows the
    // same rule.
    return surface != nullptr ? surface->engineColorBuffer : nullptr;
}

void* GetMainDisplayDepthBuffer()
{
    const OrvanDisplaySurfaceBase* surface = MainDisplaySurface();
    return surface != nullptr ? surface->engineDepthBuffer : nullptr;
}

EAGLContext* GetProbedGLESContext()
{
    // Ownership stays here, and the pointer dangles after ReleaseProbedGLESContext or
    // ResetAppControllerState.
    return s_ProbedContext.get();
}

void ReleaseProbedGLESContext()
{
    s_ProbedContext.reset();
}

int OrvanSelectedRenderingAPI()
{
    return s_SelectedAPI;
}

void NotifyGfxInited()
{
    // Without a controller the event is dropped, not kept for a later one; NotifyPresent does the
    // same.
    if (OrvanAppController* controller = GetAppController())
        controller->callbackGfxInited();
}

void NotifyPresent(const OrvanFrameStats* stats)
{
    if (OrvanAppController* controller = GetAppController())
        controller->callbackPresent(stats);
}

void ResetAppControllerState()
{
    s_SelectedAPI = apiNone;
    // The bridge goes first, since its table leads to the probed context that is destroyed further
    // down.
    SetGLESContextBridgeShell(nullptr);
    SetShellDisplayRenderingSizeAt(nullptr);
    SetAdObjectReleaseFunctions(nullptr, nullptr);
    // Only a backend that selectRenderingAPI could have installed is removed; one set from
    // elsewhere stays in place.
    if (&GetDisplaySurfaceBackend() == &GetDisplaySurfaceBackendGLES() ||
        &GetDisplaySurfaceBackend() == &GetDisplaySurfaceBackendMTL())
        SetDisplaySurfaceBackend(nullptr);
    if (s_MetalDevice != nullptr)
    {
        // The callbacks are cleared before the device is released, so the table can no longer hand
        // out the old pointer.
        SetMetalShellCallbacks(MetalShellCallbacks{});
        s_MetalDevice->release();
        s_MetalDevice = nullptr;
    }
    // Zero and above is a saved mode to restore. At -1 Metal never changed the request, so
    // whatever is set now is kept.
    if (s_ThreadingBeforeMetal >= 0)
        SetRequestedGfxThreadingMode(s_ThreadingBeforeMetal);
    s_ThreadingBeforeMetal = -1;
    s_ProbedContext.reset();
    s_Probe = nullptr;
    // Lets the next activation schedule startOrvan again.
    ResetStartScheduled();
    ResetShellFlags();
    SetGfxShellQueries(nullptr, nullptr);
    s_HasDiscardFramebuffer = s_HasPackedDepthStencil = false;
    ResetViewControllerInfoCache();
}

RenderPluginDelegate::~RenderPluginDelegate()
{
    // The observers were registered with this object as their key, so they must go before it does,
    // or a later notification would reach a destroyed delegate.
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void RenderPluginDelegate::mainDisplayInited(void* surface)
{
    mainDisplaySurface = surface;
    // Only listeners already assigned are subscribed, so a plug-in must fill them in before the
    // main display is initialised. One assigned later is not registered by this call.
    SubscribeIfPresent(this, didFinishLaunching, "UIApplicationDidFinishLaunchingNotification");
    SubscribeIfPresent(this, didBecomeActive, "UIApplicationDidBecomeActiveNotification");
    SubscribeIfPresent(this, willResignActive, "UIApplicationWillResignActiveNotification");
    SubscribeIfPresent(this, didEnterBackground, "UIApplicationDidEnterBackgroundNotification");
    SubscribeIfPresent(this, willEnterForeground, "UIApplicationWillEnterForegroundNotification");
    SubscribeIfPresent(this, willTerminate, "UIApplicationWillTerminateNotification");
    // Runs last, when the surface is stored and the subscriptions exist, so the callback can rely
    // on both.
    if (onMainDisplayInited)
        onMainDisplayInited(surface);
}

void RenderPluginDelegate::onBeforeSurfaceRecreate(RenderingSurfaceParams* params)
{
    if (onBeforeMainDisplaySurfaceRecreate)
        onBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginDelegate::onAfterSurfaceRecreate()
{
    if (onAfterMainDisplaySurfaceRecreate)
        onAfterMainDisplaySurfaceRecreate();
}

void RenderPluginDelegate::frameResolved()
{
    if (onFrameResolved)
        onFrameResolved();
}

void RenderPluginArrayDelegate::mainDisplayInited(void* surface)
{
    // The array is a delegate in its own right: its own listeners are subscribed and called first,
    // then the members in array order, with null entries skipped. The other overrides keep this
    // order.
    RenderPluginDelegate::mainDisplayInited(surface);
    for (const auto& member : delegateArray)
        if (member != nullptr)
            member->mainDisplayInited(surface);
}

void RenderPluginArrayDelegate::onBeforeSurfaceRecreate(RenderingSurfaceParams* params)
{
    // The members get the same params pointer one after another, so a change made through it by
    // one is seen by those that follow.
    RenderPluginDelegate::onBeforeSurfaceRecreate(params);
    for (const auto& member : delegateArray)
        if (member != nullptr)
            member->onBeforeSurfaceRecreate(params);
}

void RenderPluginArrayDelegate::onAfterSurfaceRecreate()
{
    RenderPluginDelegate::onAfterSurfaceRecreate();
    for (const auto& member : delegateArray)
        if (member != nullptr)
            member->onAfterSurfaceRecreate();
}

void RenderPluginArrayDelegate::frameResolved()
{
    RenderPluginDelegate::frameResolved();
    for (const auto& member : delegateArray)
        if (member != nullptr)
            member->frameResolved();
}
