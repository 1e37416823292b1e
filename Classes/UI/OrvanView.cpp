#include "Classes/UI/OrvanView.h"

#include "Classes/Orvan/DisplayManager.h"
#include "Classes/OrvanAppController.h"
#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Metal/MetalLayer.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchInput.h"

namespace
{
const char* s_LayerClass = nullptr;

// UIAccessibilityTraitAllowsDirectInteraction
constexpr unsigned long kAllowsDirectInteraction = 1ul << 13;

// What the main surface should be now.
struct WantedSurface
{
    std::int32_t width;
    std::int32_t height;
    std::int32_t msaaSampleCount;
    std::int32_t srgb;
    std::int32_t disableDepthAndStencil;
};

WantedSurface GatherWantedSurface()
{
    const IPhoneScreenState screen = GetIPhoneScreenState();
    const ShellEngine& engine = GetShellEngine();
    return WantedSurface{screen.requestedWidth, screen.requestedHeight, engine.getQualityAntiAliasing(0),
                         engine.isLinearColorSpace() ? 1 : 0, engine.getDisableDepthAndStencilBuffers()};
}

DisplayConnection* MainDisplay()
{
    return DisplayManager::Instance().mainDisplay();
}
} // namespace

void OrvanRenderingView::InitializeForAPI(int api)
{
    if (api == apiOpenGLES2 || api == apiOpenGLES3)
        s_LayerClass = "CAEAGLLayer";
    else if (api == apiMetal)
        s_LayerClass = "CAMetalLayer";
}

const char* OrvanRenderingView::layerClass()
{
    return s_LayerClass;
}

CAEAGLLayer& OrvanRenderingView::glLayer()
{
    // Sized as the display sizes its system surface, so that the layer's
    // storage and the surface agree.
    if (m_GLLayer == nullptr)
        m_GLLayer = std::make_unique<CAEAGLLayer>([this](int& width, int& height) {
            const CGRect extent = bounds();
            const double scale = contentScaleFactor();
            width = int(extent.size.width * scale);
            height = int(extent.size.height * scale);
        });
    return *m_GLLayer;
}

CAMetalLayer& OrvanRenderingView::metalLayer()
{
    if (!m_MetalLayer)
        m_MetalLayer = MTLRef<CAMetalLayer>::Adopt(new CAMetalLayer());
    return *m_MetalLayer.get();
}

OrvanView::OrvanView(CGRect frame, double scaleFactor) : OrvanRenderingView(frame)
{
    initImpl(scaleFactor);
}

std::shared_ptr<OrvanView> OrvanView::initFromMainScreen()
{
    const UIScreen& screen = UIScreen::mainScreen();
    return std::make_shared<OrvanView>(screen.bounds(), double(ScreenScale(screen)));
}

void OrvanView::initImpl(double scaleFactor)
{
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    setContentScaleFactor(scaleFactor);
    isAccessibilityElement = true;
    accessibilityTraits = kAllowsDirectInteraction;
    if (OrvanSelectedRenderingAPI() == apiMetal)
    {
        metalLayer().setFramebufferOnly(false);
        // The main view's layer is the one the screen shows.
        metalLayer().setShowsOnScreen(true);
    }
    onUpdateSurfaceSize(frame().size);
}

void OrvanView::onUpdateSurfaceSize(CGSize size)
{
    _surfaceSize = size;
    const double scale = contentScaleFactor();
    if (OrvanSelectedRenderingAPI() == apiMetal)
        metalLayer().setDrawableSize(std::uint32_t(size.width * scale), std::uint32_t(size.height * scale));
    _curOrientation = UpdateScreenSize(int(unsigned(size.width * scale)), int(unsigned(size.height * scale)),
                                       contentOrientation());
}

void OrvanView::layoutSubviews()
{
    const CGSize size = bounds().size;
    if (!(_surfaceSize == size))
        _recreateView = true;
    onUpdateSurfaceSize(size);
    for (const std::shared_ptr<UIView>& subview : subviews())
        if (auto* listener = dynamic_cast<OrvanViewLayoutListener*>(subview.get()))
            listener->onOrvanUpdateViewLayout();
    UIView::layoutSubviews();
}

void OrvanView::willRotateToOrientation(long toOrientation, long fromOrientation)
{
    const int to = ConvertToIosScreenOrientation(toOrientation);
    const int from = ConvertToIosScreenOrientation(fromOrientation);
    if (from != 0)
        _curOrientation = OrientationAfterTransform(_curOrientation, TransformBetweenOrientations(from, to));
    else
        _curOrientation = to;
}

void OrvanView::didRotate()
{
    if (!_recreateView)
        return;
    recreateGLESSurface();
    if (GetShellFlags().appReady && !GetShellEngine().isPlayerPaused())
        RepaintFrame();
}

void OrvanView::recreateGLESSurfaceIfNeeded()
{
    DisplayConnection* display = MainDisplay();
    const OrvanDisplaySurfaceBase* surface = display != nullptr ? display->surface() : nullptr;
    if (surface == nullptr)
    {
        recreateGLESSurface();
        return;
    }
    const WantedSurface wanted = GatherWantedSurface();
    const std::uint32_t width = wanted.width > 0 ? std::uint32_t(wanted.width) : surface->systemWidth;
    const std::uint32_t height = wanted.height > 0 ? std::uint32_t(wanted.height) : surface->systemHeight;
    const bool unchanged = !_recreateView && surface->targetWidth == width && surface->targetHeight == height &&
                           surface->disableDepthAndStencil == wanted.disableDepthAndStencil &&
                           (surface->msaaSampleCount == wanted.msaaSampleCount || !GetShellFlags().supportsMSAA) &&
                           surface->srgb == wanted.srgb;
    if (!unchanged)
        recreateGLESSurface();
}

void OrvanView::recreateGLESSurface()
{
    ShellFlags& flags = GetShellFlags();
    DisplayConnection* display = MainDisplay();
    if (flags.renderingInited && display != nullptr)
    {
        const WantedSurface wanted = GatherWantedSurface();
        RenderingSurfaceParams params{wanted.msaaSampleCount, wanted.width,      wanted.height,
                                      wanted.srgb,            wanted.disableDepthAndStencil, 0};
        OrvanAppController* controller = GetAppController();
        RenderPluginDelegate* delegate = controller != nullptr ? controller->renderDelegate().get() : nullptr;
        if (delegate != nullptr)
            delegate->onBeforeSurfaceRecreate(&params);
        display->recreateSurface(params);
        const OrvanDisplaySurfaceBase* surface = display->surface();
        GetShellEngine().installMainDisplayBuffers(int(surface->targetWidth), int(surface->targetHeight),
                                                   surface->engineColorBuffer, surface->engineDepthBuffer);
        if (delegate != nullptr)
            delegate->onAfterSurfaceRecreate();
        if (flags.appReady)
        {
            flags.skipPresent = true;
            if (!GetShellEngine().isPlayerPaused())
                RepaintFrame();
            flags.skipPresent = false;
        }
    }
    _recreateView = false;
}

void OrvanView::touchesBegan(const std::vector<const UITouch*>& touches, const UIEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}

void OrvanView::touchesMoved(const std::vector<const UITouch*>& touches, const UIEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}

void OrvanView::touchesEnded(const std::vector<const UITouch*>& touches, const UIEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}

void OrvanView::touchesCancelled(const std::vector<const UITouch*>& touches, const UIEvent& event)
{
    ProcessTouches(touches, event.allTouches);
}
