#pragma once
// The displays: one DisplayConnection per connected screen (the main one and
// every external one), each owning a window, a view and a display surface
// record that the engine renders into. The surface objects themselves are
// made through one table of per-API operations (DisplaySurfaceBackend); the
// connection decides what to re-create when a request or the screen
// changes, and applies a requested resolution after the next present. Also
// the plain functions through which the engine asks for displays, sizes and
// frame boundaries. Main thread (screen notifications arrive there).

#include "Platform/Host/UIGeometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class CAEAGLLayer;
class CAMetalDrawable;
class CAMetalLayer;
class EAGLContext;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
class UIScreen;
class UIView;
class UIWindow;

// Rendering API numbers shared by the shell.
enum ShellRenderingAPI
{
    apiNone = 0,
    apiOpenGLES2 = 2,
    apiOpenGLES3 = 3,
    apiMetal = 4,
};

// The request record for (re)creating a display surface; sizes of 0 or
// less mean the system (native) size.
struct RenderingSurfaceParams
{
    std::int32_t msaaSampleCount;
    std::int32_t renderWidth;
    std::int32_t renderHeight;
    std::int32_t srgb;
    std::int32_t disableDepthAndStencil;
    std::int32_t useTextureCache;
};

// The common part of a display surface record; made zeroed by initRendering.
struct OrvanDisplaySurfaceBase
{
    void* engineColorBuffer;
    void* engineDepthBuffer;
    void* systemColorBuffer;
    void* systemDepthBuffer;
    void* textureCache;
    void* cacheTexture;
    void* pixelBuffer;
    std::uint32_t targetWidth;
    std::uint32_t targetHeight;
    std::uint32_t systemWidth;
    std::uint32_t systemHeight;
    std::int32_t msaaSampleCount;
    std::int32_t useTextureCache;
    std::int32_t srgb;
    std::int32_t disableDepthAndStencil;
    std::int32_t allowScreenshot;
    std::int32_t api;
};

struct OrvanDisplaySurfaceGLES : OrvanDisplaySurfaceBase
{
    CAEAGLLayer* layer;
    EAGLContext* context;
    std::uint32_t systemFB;
    std::uint32_t systemColorRB;
    std::uint32_t targetFB;
    std::uint32_t targetColorRT;
    std::uint32_t msaaFB;
    std::uint32_t msaaColorRB;
    void* resolvedColorBuffer;
    std::uint32_t depthRB;
    std::uint32_t colorFormat;
    std::uint32_t depthFormat;
};

// The Metal objects own one reference each (released where the Metal
// surface functions say).
struct OrvanDisplaySurfaceMTL : OrvanDisplaySurfaceBase
{
    CAMetalLayer* layer;
    MTLDevice* device;
    MTLCommandQueue* commandQueue;
    CAMetalDrawable* drawable;
    MTLTexture* systemColorRB;
    MTLTexture* targetColorRT;
    MTLTexture* targetAAColorRT;
    MTLTexture* depthRB;
    MTLTexture* stencilRB;
    std::uint32_t colorFormat;
    std::uint32_t depthFormat;
};

// The per-API surface operations. The default table makes no objects: a
// surface counts as having its system part once it has been sized.
struct DisplaySurfaceBackend
{
    // The record's context (OpenGL ES) or device objects (Metal).
    void (*initRendering)(OrvanDisplaySurfaceBase* surface);
    bool (*hasSystemSurface)(const OrvanDisplaySurfaceBase* surface);
    void (*createSystemSurface)(OrvanDisplaySurfaceBase* surface);
    void (*destroySystemSurface)(OrvanDisplaySurfaceBase* surface);
    void (*createRenderingSurface)(OrvanDisplaySurfaceBase* surface);
    void (*destroyRenderingSurface)(OrvanDisplaySurfaceBase* surface);
    void (*createSharedDepthbuffer)(OrvanDisplaySurfaceBase* surface);
    void (*destroySharedDepthbuffer)(OrvanDisplaySurfaceBase* surface);
    void (*createEngineBuffers)(OrvanDisplaySurfaceBase* surface);
    void (*destroyEngineBuffers)(OrvanDisplaySurfaceBase* surface);
    void (*preparePresent)(OrvanDisplaySurfaceBase* surface);
    void (*present)(OrvanDisplaySurfaceBase* surface);
    void (*startFrameRendering)(OrvanDisplaySurfaceBase* surface);
    void (*endFrameRendering)(OrvanDisplaySurfaceBase* surface);
    // Releases what initRendering made (the connection's end).
    void (*releaseRendering)(OrvanDisplaySurfaceBase* surface);
};
const DisplaySurfaceBackend& GetDisplaySurfaceBackend();
// Null restores the default table.
void SetDisplaySurfaceBackend(const DisplaySurfaceBackend* backend);

// The screen's nativeScale when it answers one (1 for NaN), else its scale.
float ScreenScale(const UIScreen& screen);

class DisplayConnection
{
public:
    // init:
    explicit DisplayConnection(std::shared_ptr<UIScreen> screen);
    // dealloc
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void createWithWindowAndView(std::shared_ptr<UIWindow> window, std::shared_ptr<UIView> view);
    // External screens only: a window on the screen and a rendering view (or
    // a plain one), shown at once unless told otherwise.
    void createView(bool useForRendering, bool showRightAway = true);
    void shouldShowWindow(bool show);

    void initRendering();
    void recreateSurface(const RenderingSurfaceParams& params);
    // Applied after the next present.
    void requestRenderingResolution(CGSize size);
    void present();

    UIScreen* screen() const { return _screen.get(); }
    UIWindow* window() const { return _window.get(); }
    UIView* view() const { return _view.get(); }
    CGSize screenSize() const { return _screenSize; }
    OrvanDisplaySurfaceBase* surface() const { return _surface; }
    OrvanDisplaySurfaceGLES* surfaceGLES() const;
    OrvanDisplaySurfaceMTL* surfaceMTL() const;
    bool needRecreateSurface() const { return _needRecreateSurface; }
    CGSize requestedRenderingSize() const { return _requestedRenderingSize; }

private:
    bool _needRecreateSurface = false;
    CGSize _requestedRenderingSize{-1.0, -1.0};
    std::shared_ptr<UIScreen> _screen;
    std::shared_ptr<UIWindow> _window;
    std::shared_ptr<UIView> _view;
    CGSize _screenSize;
    OrvanDisplaySurfaceBase* _surface = nullptr;
};

class DisplayManager
{
public:
    // Creates the instance; a second call is an assertion failure that keeps
    // the existing one.
    static void Initialize();
    // Created on first use.
    static DisplayManager& Instance();
    // Drops the instance and its connections (end of a host run, tests).
    static void Release();

    DisplayManager();
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    int displayCount() const { return int(_displayConnection.size()); }
    bool displayAvailable(const UIScreen* screen) const { return display(screen) != nullptr; }
    // Null for an unknown screen.
    DisplayConnection* display(const UIScreen* screen) const;
    DisplayConnection* mainDisplay() const { return _mainDisplay; }

    // Each connection that has a surface, in map order.
    void enumerateDisplaysWithBlock(const std::function<void(DisplayConnection&)>& block) const;
    void startFrameRendering();
    void endFrameRendering();
    void present();

    void screenDidConnect(const UIScreen* screen);
    void screenDidDisconnect(const UIScreen* screen);
    // The connected screens, in the screens' order, become the engine's
    // display list (scripts hear of it at the next frame).
    void updateDisplayListInOrvan();
    // The connection of the index-th connected screen in the screens' order
    // (0 the main one); null past the end.
    DisplayConnection* displayAt(int index) const;

private:
    void registerScreen(std::shared_ptr<UIScreen> screen);

    // Keyed by screen identity, in registration order.
    std::vector<std::pair<std::shared_ptr<UIScreen>, std::unique_ptr<DisplayConnection>>> _displayConnection;
    DisplayConnection* _mainDisplay = nullptr;
};

// Plain functions for the engine (its GetDisplayCount asks the instance's
// displayCount through the shell callbacks).
bool DisplayAvailable(const UIScreen* screen);
// An external display gets its window, view and surface when first asked.
void EnsureDisplayIsInited(DisplayConnection* display);
void GetDisplaySystemResolution(const UIScreen* screen, int* width, int* height);
void GetDisplayRenderingResolution(const UIScreen* screen, int* width, int* height);
// The rendering size of the index-th connected display (the engine's
// SetShellDisplayRenderingSizeAt); false past the end.
bool GetDisplayRenderingResolutionAt(int index, int* width, int* height);
EAGLContext* GetMainDisplayGLESContext();
void StartFrameRendering();
void EndFrameRendering();
// Every display's engine buffers (shutdown).
void DestroyDisplayEngineBuffers();
