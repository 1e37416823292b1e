/*
 * Keeps one connection per screen and turns size, format and frame requests into calls on a
 * replaceable table of surface operations. A connection allocates its zeroed surface record once,
 * then recreateSurface compares each request with that record and rebuilds only the parts that
 * differ. The manager feeds frame start, frame end and present to the connections that have a
 * surface, and follows screens as they come and go. The engine-facing functions at the end go
 * through the singleton manager and create an external display's view and surface on demand. A new
 * resolution waits in the connection until its next present.
 */
#include "Classes/Orvan/DisplayManager.h"

#include "Classes/OrvanAppController.h"
#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrvanView.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/GLES/EAGLContext.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UIView.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Platform/iOS/DisplayGlue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
// Fills the slots of the default table, so callers can invoke an operation without testing it for
// null.
void NoSurfaceWork(OrvanDisplaySurfaceBase*) {}

// True as soon as recreateSurface has written both sizes, which stops EnsureDisplayIsInited from
// building the surface again on each query.
bool SizedSurfaceHasSystemPart(const OrvanDisplaySurfaceBase* surface)
{
    return surface->systemWidth != 0 && surface->systemHeight != 0;
}

// The entries are positional and must follow the field order of DisplaySurfaceBackend. Only the
// second has a different signature, so two others swapped by mistake would still compile.
const DisplaySurfaceBackend kNoObjectsBackend = {
    NoSurfaceWork, SizedSurfaceHasSystemPart, NoSurfaceWork, NoSurfaceWork, NoSurfaceWork,
    NoSurfaceWork, NoSurfaceWork,             NoSurfaceWork, NoSurfaceWork, NoSurfaceWork,
    NoSurfaceWork, NoSurfaceWork,             NoSurfaceWork, NoSurfaceWork, NoSurfaceWork,
};
// Not null at any time: SetDisplaySurfaceBackend puts the default table back when it is given
// null, and GetDisplaySurfaceBackend dereferences this without a test.
const DisplaySurfaceBackend* s_Backend = &kNoObjectsBackend;

// A function-local static, so the slot exists from its first use whatever the order in which other
// statics are set up.
std::unique_ptr<DisplayManager>& InstanceSlot()
{
    static std::unique_ptr<DisplayManager> instance;
    return instance;
}

// The engine's allocator, zeroed: the record is plain data.
OrvanDisplaySurfaceBase* AllocateZeroedSurface(int api)
{
    // The GLES and Metal records share only their base, so the API decides the size. It must be
    // the same API that initRendering stores in the record, because later casts go by that field.
    const std::size_t size = api == apiMetal ? sizeof(OrvanDisplaySurfaceMTL) : sizeof(OrvanDisplaySurfaceGLES);
    void* memory = ::operator new(size);
    // Zero stands for no object and no size: the backends test handles against it, and the first
    // recreateSurface sees a changed size because the old one is 0.
    std::memset(memory, 0, size);
    return static_cast<OrvanDisplaySurfaceBase*>(memory);
}

// The -1 sizes fail the "greater than 0" tests in recreateSurface, so the target takes the system
// size.
RenderingSurfaceParams NativeSizeParams(int msaa, bool srgb, bool disableDepth, bool textureCache)
{
    return RenderingSurfaceParams{msaa, -1, -1, srgb ? 1 : 0, disableDepth ? 1 : 0, textureCache ? 1 : 0};
}
} // namespace

const DisplaySurfaceBackend& GetDisplaySurfaceBackend()
{
    return *s_Backend;
}

void SetDisplaySurfaceBackend(const DisplaySurfaceBackend* backend)
{
    s_Backend = backend != nullptr ? backend : &kNoObjectsBackend;
}

float ScreenScale(const UIScreen& screen)
{
    if (screen.respondsToNativeScale())
    {
        const double scale = screen.nativeScale();
        // A NaN would otherwise spread into the pixel sizes computed from this scale and then into
        // their conversion to integers.
        return std::isnan(scale) ? 1.0f : float(scale);
    }
    return float(screen.scale());
}

DisplayConnection::DisplayConnection(std::shared_ptr<UIScreen> screen) : _screen(std::move(screen))
{
    // The mode is chosen before currentMode is read below, so the first screen size is that of the
    // preferred mode. It holds until a view is attached or a surface is made.
    _screen->setCurrentMode(_screen->preferredMode());
    _screen->setOverscanCompensation(2);
    _screenSize = _screen->currentMode().size;
}

DisplayConnection::~DisplayConnection()
{
    if (_surface != nullptr)
    {
        // The objects go first and releaseRendering last: under OpenGL ES it deletes the context
        // that the destroy functions switch to.
        const DisplaySurfaceBackend& backend = GetDisplaySurfaceBackend();
        backend.destroySystemSurface(_surface);
        backend.destroyRenderingSurface(_surface);
        backend.destroySharedDepthbuffer(_surface);
        backend.destroyEngineBuffers(_surface);
        backend.releaseRendering(_surface);
        // Only the Metal layer was retained by initRendering. The OpenGL ES layer pointer is
        // borrowed from the view and is not released here.
        if (_surface->api == apiMetal)
            if (CAMetalLayer* layer = static_cast<OrvanDisplaySurfaceMTL*>(_surface)->layer)
                layer->release();
        ::operator delete(_surface);
        _surface = nullptr;
    }
    // The view leaves its window only after the surface is gone, so its layer is still there while
    // the backend lets go of the layer's storage.
    if (_view != nullptr)
        _view->removeFromSuperview();
}

void DisplayConnection::createWithWindowAndView(std::shared_ptr<UIWindow> window, std::shared_ptr<UIView> view)
{
    _window = std::move(window);
    _view = std::move(view);
    const CGRect bounds = _view->bounds();
    const double scale = _view->contentScaleFactor();
    // Bounds are rounded to whole points before scaling: a width of 375.4 at scale 2 gives 375 * 2
    // = 750, not 750.8.
    _screenSize = CGSize{double(std::round(float(bounds.size.width))) * scale,
                         double(std::round(float(bounds.size.height))) * scale};
}

void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    // The main screen's window and view have to be handed in through createWithWindowAndView, so a
    // request to make them here changes nothing.
    if (_screen.get() == &UIScreen::mainScreen())
    {
        ShellAssertionFailure("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    // A second call keeps the existing window and view, whatever its arguments.
    if (_view != nullptr)
        return;
    const CGRect bounds = _screen->bounds();
    auto window = std::make_shared<UIWindow>(bounds);
    window->setScreen(_screen.get());
    std::shared_ptr<UIView> view;
    // The choice matters later: initRendering finds a layer only in an OrvanRenderingView, and
    // with a plain view the record's layer stays null.
    if (useForRendering)
        view = std::make_shared<OrvanRenderingView>(bounds);
    else
        view = std::make_shared<UIView>(bounds);
    // Must precede createWithWindowAndView, which reads this factor back to compute the screen
    // size in pixels.
    view->setContentScaleFactor(ScreenScale(*_screen));
    createWithWindowAndView(window, view);
    if (showRightAway)
    {
        _window->addSubview(_view);
        _window->makeKeyAndVisible();
    }
}

void DisplayConnection::shouldShowWindow(bool show)
{
    if (_window == nullptr)
        return;
    _window->setHidden(!show);
    // Hiding also takes the window off its screen, and showing puts it back on this connection's
    // screen.
    _window->setScreen(show ? _screen.get() : nullptr);
}

void DisplayConnection::initRendering()
{
    // One record per connection for its whole life, which lets recreateSurface call this every
    // time.
    if (_surface != nullptr)
        return;
    const int api = OrvanSelectedRenderingAPI();
    _surface = AllocateZeroedSurface(api);
    // Null when there is no view or only a plain one.
    auto* rendering = dynamic_cast<OrvanRenderingView*>(_view.get());
    // The record holds a reference of the layer (released at dealloc).
    if (api == apiMetal && rendering != nullptr)
        static_cast<OrvanDisplaySurfaceMTL*>(_surface)->layer =
            static_cast<CAMetalLayer*>(rendering->metalLayer().retain());
    else if (api != apiMetal && rendering != nullptr)
        static_cast<OrvanDisplaySurfaceGLES*>(_surface)->layer = &rendering->glLayer();
    // Set before the backend runs, since the OpenGL ES one reads it to choose a context version,
    // and the destructor and the typed accessors depend on it too.
    _surface->api = api;
    GetDisplaySurfaceBackend().initRendering(_surface);
}

void DisplayConnection::recreateSurface(const RenderingSurfaceParams& params)
{
    // Guarantees the record that is dereferenced below.
    initRendering();
    const float scale = ScreenScale(*_screen);
    const CGRect bounds = _view != nullptr ? _view->bounds() : _screen->bounds();
    _screenSize = CGSize{bounds.size.width * scale, bounds.size.height * scale};
    // The conversion drops fractions: bounds 333.5 wide at scale 1.5 give 500.25, stored as 500.
    const std::uint32_t systemWidth = std::uint32_t(_screenSize.width);
    const std::uint32_t systemHeight = std::uint32_t(_screenSize.height);

    OrvanDisplaySurfaceBase& surface = *_surface;
    const bool supportsMSAA = GetShellFlags().supportsMSAA;
    // The comparisons from here on need the old record, so they all come before the block that
    // overwrites it.
    const bool systemChanged = surface.systemWidth != systemWidth || surface.systemHeight != systemHeight;
    // A positive request is compared with the current target: 1280 against 1920 is a change. A
    // request for native size is a change only if the target differed from the old system size:
    // 1280 on a 1920 system is, 1920 on 1920 is not. A new system size is caught by systemChanged
    // instead.
    const auto axisChanged = [](std::int32_t wanted, std::uint32_t target, std::uint32_t oldSystem) {
        return wanted > 0 ? std::uint32_t(wanted) != target : target != oldSystem;
    };
    const bool targetChanged = axisChanged(params.renderWidth, surface.targetWidth, surface.systemWidth) ||
                               axisChanged(params.renderHeight, surface.targetHeight, surface.systemHeight);
    // Without multisampling support the stored count is forced to 0 below, so comparing it would
    // report a change on each request for samples.
    const bool msaaChanged = supportsMSAA && surface.msaaSampleCount != params.msaaSampleCount;
    const bool cacheChanged = surface.useTextureCache != params.useTextureCache;
    const bool depthChanged = surface.disableDepthAndStencil != params.disableDepthAndStencil;

    // The record is complete before any backend call, because the create functions take their
    // sizes and options from it.
    surface.disableDepthAndStencil = params.disableDepthAndStencil;
    surface.useTextureCache = params.useTextureCache;
    surface.srgb = params.srgb;
    surface.systemWidth = systemWidth;
    surface.systemHeight = systemHeight;
    surface.targetWidth = params.renderWidth > 0 ? std::uint32_t(params.renderWidth) : systemWidth;
    surface.targetHeight = params.renderHeight > 0 ? std::uint32_t(params.renderHeight) : systemHeight;
    surface.msaaSampleCount = supportsMSAA ? params.msaaSampleCount : 0;

    const DisplaySurfaceBackend& backend = GetDisplaySurfaceBackend();
    // The second test covers a surface whose size is unchanged but whose system part has been
    // destroyed or was not made.
    const bool systemMade = systemChanged || !backend.hasSystemSurface(_surface);
    if (systemMade)
        backend.createSystemSurface(_surface);
    const bool renderingMade = systemChanged || targetChanged || msaaChanged || cacheChanged;
    if (renderingMade)
        backend.createRenderingSurface(_surface);
    // Follows the rendering surface because the OpenGL ES backend attaches the depth buffer to the
    // framebuffer made there, or to the system one.
    if (systemChanged || targetChanged || msaaChanged || depthChanged)
        backend.createSharedDepthbuffer(_surface);
    // Last, since the engine's buffers wrap the names created by the steps above.
    if (renderingMade || systemMade)
        backend.createEngineBuffers(_surface);
}

void DisplayConnection::requestRenderingResolution(CGSize size)
{
    // Only noted here, so the buffers of the frame in progress stay until it is presented. Of
    // several requests before one present, the last one counts.
    _requestedRenderingSize = size;
    _needRecreateSurface = true;
}

void DisplayConnection::present()
{
    if (_surface == nullptr)
        return;
    const DisplaySurfaceBackend& backend = GetDisplaySurfaceBackend();
    backend.preparePresent(_surface);
    backend.present(_surface);
    if (!_needRecreateSurface)
        return;
    // Everything but the size is carried over from the current record. The cache option follows
    // whether a cache really exists.
    const RenderingSurfaceParams params{_surface->msaaSampleCount,
                                        std::int32_t(_requestedRenderingSize.width),
                                        std::int32_t(_requestedRenderingSize.height),
                                        _surface->srgb,
                                        _surface->disableDepthAndStencil,
                                        _surface->textureCache != nullptr ? 1 : 0};
    recreateSurface(params);
    _needRecreateSurface = false;
    // The request is replaced by the size obtained: -1 by -1 on a 1920 by 1080 system reads back
    // as 1920 by 1080.
    _requestedRenderingSize = CGSize{double(_surface->targetWidth), double(_surface->targetHeight)};
    // The engine keeps its own record of its back buffer: it takes the
    // re-made buffers, as after the view re-creates the surface.
    if (DisplayManager::Instance().mainDisplay() == this)
        GetShellEngine().installMainDisplayBuffers(int(_surface->targetWidth), int(_surface->targetHeight),
                                                   _surface->engineColorBuffer, _surface->engineDepthBuffer);
}

// A connection without a record passes the check and gives null, so callers before initRendering
// must expect that.
OrvanDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    if (_surface != nullptr && _surface->api == apiMetal)
        ShellAssertionFailure("_surface->api != apiMetal");
    return static_cast<OrvanDisplaySurfaceGLES*>(_surface);
}

// Null before initRendering, like surfaceGLES.
OrvanDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    if (_surface != nullptr && _surface->api != apiMetal)
        ShellAssertionFailure("_surface->api == apiMetal");
    return static_cast<OrvanDisplaySurfaceMTL*>(_surface);
}

void DisplayManager::Initialize()
{
    if (InstanceSlot() != nullptr)
    {
        ShellAssertionFailure("[DisplayManager Initialize] called after creating handler");
        return;
    }
    InstanceSlot() = std::make_unique<DisplayManager>();
}

DisplayManager& DisplayManager::Instance()
{
    // This also applies after Release: the next call builds a new manager that registers the
    // current screens again.
    if (InstanceSlot() == nullptr)
        InstanceSlot() = std::make_unique<DisplayManager>();
    return *InstanceSlot();
}

void DisplayManager::Release()
{
    InstanceSlot().reset();
}

DisplayManager::DisplayManager()
{
    // Both callbacks capture this object, which is why the destructor has to remove the observer.
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    center.addObserver(this, "UIScreenDidConnectNotification", [this](const NSNotification& notification) {
        screenDidConnect(static_cast<const UIScreen*>(notification.object));
    });
    center.addObserver(this, "UIScreenDidDisconnectNotification", [this](const NSNotification& notification) {
        screenDidDisconnect(static_cast<const UIScreen*>(notification.object));
    });
    for (const std::shared_ptr<UIScreen>& screen : UIScreen::screens())
        registerScreen(screen);
    // Looked up after the screens are registered; it is null if the main screen is not among them.
    _mainDisplay = display(&UIScreen::mainScreen());
}

DisplayManager::~DisplayManager()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void DisplayManager::registerScreen(std::shared_ptr<UIScreen> screen)
{
    // Skips a screen that is already known, so one that is both listed at start and announced
    // later keeps its single connection.
    if (screen == nullptr || display(screen.get()) != nullptr)
        return;
    auto connection = std::make_unique<DisplayConnection>(screen);
    _displayConnection.emplace_back(std::move(screen), std::move(connection));
}

// Compares addresses only, so a pointer to a screen that no longer exists can be looked up without
// being read.
DisplayConnection* DisplayManager::display(const UIScreen* screen) const
{
    for (const auto& entry : _displayConnection)
        if (entry.first.get() == screen)
            return entry.second.get();
    return nullptr;
}

// Skipping connections without a surface lets the blocks pass surface() on untested. A block must
// not add or remove displays, which would invalidate the loop over the vector.
void DisplayManager::enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const
{
    for (const auto& entry : _displayConnection)
        if (entry.second->surface() != nullptr)
            block(*entry.second);
}

void DisplayManager::startFrameRendering()
{
    enumerateDisplaysWithBlock(
        [](DisplayConnection& display) { GetDisplaySurfaceBackend().startFrameRendering(display.surface()); });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplaysWithBlock(
        [](DisplayConnection& display) { GetDisplaySurfaceBackend().endFrameRendering(display.surface()); });
}

void DisplayManager::present()
{
    enumerateDisplaysWithBlock([](DisplayConnection& display) { display.present(); });
}

DisplayConnection* DisplayManager::displayAt(int index) const
{
    if (index < 0)
        return nullptr;
    // The index drops only for screens that have a connection. With screens A, B and C where B has
    // none, index 1 passes A, ignores B and returns C.
    for (const std::shared_ptr<UIScreen>& screen : UIScreen::screens())
        if (DisplayConnection* connection = display(screen.get()); connection != nullptr && index-- == 0)
            return connection;
    return nullptr;
}

void DisplayManager::updateDisplayListInOrvan()
{
    std::vector<const void*> screens;
    // The same order and filter as displayAt, so a position in the engine's list names the same
    // display there.
    for (const std::shared_ptr<UIScreen>& screen : UIScreen::screens())
        if (display(screen.get()) != nullptr)
            screens.push_back(screen.get());
    RecreateDisplayList(screens.data(), int(screens.size()));
}

void DisplayManager::screenDidConnect(const UIScreen* screen)
{
    // The notification carries a plain pointer; the shared owner that the connection needs is
    // found in the screen list.
    for (const std::shared_ptr<UIScreen>& candidate : UIScreen::screens())
        if (candidate.get() == screen)
            registerScreen(candidate);
    updateDisplayListInOrvan();
}

void DisplayManager::screenDidDisconnect(const UIScreen* screen)
{
    auto found = std::find_if(_displayConnection.begin(), _displayConnection.end(),
                              [screen](const auto& entry) { return entry.first.get() == screen; });
    if (found == _displayConnection.end())
        return;
    // The engine hears of it while the buffers still exist, because erasing the entry destroys
    // them.
    if (const OrvanDisplaySurfaceBase* surface = found->second->surface())
        GetShellEngine().onDisplayDisconnected(surface->engineColorBuffer, surface->engineDepthBuffer);
    // Cleared before the erase, which would leave the pointer dangling.
    if (_mainDisplay == found->second.get())
        _mainDisplay = nullptr;
    _displayConnection.erase(found);
    // After the erase, so the screen is left out of the new list even if the platform still lists
    // it.
    updateDisplayListInOrvan();
}

bool DisplayAvailable(const UIScreen* screen)
{
    return DisplayManager::Instance().displayAvailable(screen);
}

void EnsureDisplayIsInited(DisplayConnection* display)
{
    if (display == nullptr)
        return;
    if (display->view() == nullptr)
        display->createView(true);
    // A surface that already has its system part keeps its settings; the defaults below apply only
    // to a first or lost surface.
    const OrvanDisplaySurfaceBase* surface = display->surface();
    if (surface != nullptr && GetDisplaySurfaceBackend().hasSystemSurface(surface))
        return;
    // Starts at native size without multisampling, sRGB or a texture cache; only the depth choice
    // comes from the engine.
    display->recreateSurface(
        NativeSizeParams(0, false, GetShellEngine().getDisableDepthAndStencilBuffers() != 0, false));
    // The new display's context may have become current: the frame goes on in
    // the main display's.
    if (EAGLContext* context = GetMainDisplayGLESContext())
        EAGLContext::SetCurrentContext(context);
    if (DisplayConnection* main = DisplayManager::Instance().mainDisplay(); main != nullptr && main->surface())
        GetDisplaySurfaceBackend().startFrameRendering(main->surface());
}

namespace
{
// Null for an unknown screen or a display that got no surface, and the size queries below then
// leave the caller's values untouched.
DisplayConnection* InitedDisplay(const UIScreen* screen)
{
    DisplayConnection* display = DisplayManager::Instance().display(screen);
    EnsureDisplayIsInited(display);
    return display != nullptr && display->surface() != nullptr ? display : nullptr;
}
} // namespace

void GetDisplaySystemResolution(const UIScreen* screen, int* width, int* height)
{
    if (DisplayConnection* display = InitedDisplay(screen))
    {
        *width = int(display->surface()->systemWidth);
        *height = int(display->surface()->systemHeight);
    }
}

void GetDisplayRenderingResolution(const UIScreen* screen, int* width, int* height)
{
    if (DisplayConnection* display = InitedDisplay(screen))
    {
        *width = int(display->surface()->targetWidth);
        *height = int(display->surface()->targetHeight);
    }
}

bool GetDisplayRenderingResolutionAt(int index, int* width, int* height)
{
    DisplayConnection* display = DisplayManager::Instance().displayAt(index);
    if (display == nullptr)
        return false;
    // May create the display's view and surface on the way, so asking for a size can allocate.
    GetDisplayRenderingResolution(display->screen(), width, height);
    return true;
}

// Null without a main display, without a surface and under Metal; ContextSwitcher takes null as no
// switch.
EAGLContext* GetMainDisplayGLESContext()
{
    const DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->api == apiMetal)
        return nullptr;
    return static_cast<const OrvanDisplaySurfaceGLES*>(main->surface())->context;
}

void StartFrameRendering()
{
    DisplayManager::Instance().startFrameRendering();
}

void EndFrameRendering()
{
    DisplayManager::Instance().endFrameRendering();
}

// Drops only the engine's buffers; the records, contexts and system surfaces stay until the
// connections are destroyed.
void DestroyDisplayEngineBuffers()
{
    DisplayManager::Instance().enumerateDisplaysWithBlock(
        [](DisplayConnection& display) { GetDisplaySurfaceBackend().destroyEngineBuffers(display.surface()); });
}
