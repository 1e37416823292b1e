#pragma once
// The bridge between the shell's displays and the engine's render surfaces:
// the shell's OpenGL ES buffers and Metal textures wrapped as engine render
// surfaces, the main
// display handed to the engine as its back buffer, a finished frame copied
// onto a display's layer surface, the connected displays reported to
// scripts, and the shell's contexts given to the OpenGL ES device. Without
// an OpenGL ES device the surface calls make plain records (or nothing
// without any device). Main thread.

#include <cstdint>

class EAGLContext;
class MTLTexture;
struct RenderSurfaceBase;

// The shell's selected rendering API (2, 3 OpenGL ES; 4 Metal; 0 none).
int GetSelectedRenderingAPI();

// What the context bridge asks of the shell. Installing it lets the OpenGL
// ES device take the shell's contexts (InitGLESContextBridge runs when the
// device starts); null takes it away again.
struct GLESContextBridgeShell
{
    EAGLContext* (*probedContext)();
    void (*initMainDisplayRendering)();
    EAGLContext* (*mainDisplayContext)();
};
void SetGLESContextBridgeShell(const GLESContextBridgeShell* shell);
// The probed context becomes the engine's shared one, the main display makes
// its context (sharing with it) and that context is made current; false
// without a probed context or a main display context.
bool InitGLESContextBridge();
bool MakeMainContextCurrent();
void ClearCurrentContext();
EAGLContext* GetCurrentGLESContext();
// The probed context the displays' contexts share with; null before the bridge.
EAGLContext* GetEngineGLESContext();
bool SupportsGLESContextSharing();
// No memoryless buffers: the flag is 0.
bool QueryGLESMemoryless(int* memoryless);

// Engine surfaces over the shell's GL objects: a colour surface over a
// renderbuffer or (renderbuffer 0) a texture, a depth surface over a depth
// renderbuffer (packed: also the stencil), or one with nothing behind it
// (ResetDepthSurface). An existing record is rewritten in place. The GL
// objects stay the shell's: destroying the surface leaves them.
RenderSurfaceBase* CreateColorSurfaceGLES(RenderSurfaceBase* existing, unsigned renderbuffer, unsigned texture,
                                          int width, int height, int samples);
RenderSurfaceBase* CreateDepthSurfaceGLES(RenderSurfaceBase* existing, unsigned renderbuffer, bool packedStencil,
                                          int width, int height, int samples);
RenderSurfaceBase* ResetDepthSurface(RenderSurfaceBase* existing, int width, int height, int samples);
// Releases what the surface holds, then the record (display surfaces are
// system surfaces, which the device's own destruction leaves alone).
void DestroyRenderSurface(RenderSurfaceBase* surface);

// Engine surfaces over the shell's Metal textures, on the Metal device: a
// surface holds a reference of each texture it is given; the texture's pixel
// format decides the surface's (sRGB or not). A null texture makes a surface
// with nothing behind it. Display surfaces are system surfaces (the drawable
// and what stands for it: viewports run top down). An existing record is
// rewritten in place. Without the Metal device, the record is answered as
// it came.
struct DisplaySurfaceDescMTL
{
    int width = 0;
    int height = 0;
    int samples = 1;
};
RenderSurfaceBase* CreateRenderSurfaceMTL(RenderSurfaceBase* parent, bool colorSurface, MTLTexture* texture,
                                          const DisplaySurfaceDescMTL& desc);
// Rendering into texture resolves into resolveTexture (when given).
RenderSurfaceBase* CreateColorSurfaceMTL(RenderSurfaceBase* parent, MTLTexture* texture, MTLTexture* resolveTexture,
                                         const DisplaySurfaceDescMTL& desc);
RenderSurfaceBase* CreateDepthSurfaceMTL(RenderSurfaceBase* parent, MTLTexture* depthTexture,
                                         MTLTexture* stencilTexture, const DisplaySurfaceDescMTL& desc);
// The framebuffer the shell made for a surface pair: rendering to the pair
// binds it.
void RegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, unsigned framebuffer);
// Binds through the device's binding cache (index 0 draw, 1 read; where the
// API has one framebuffer target, both): binding the bound name again does
// nothing. Outside the device's context, straight to GL.
void BindFramebufferGLES(int targetIndex, unsigned framebuffer);
// The pair becomes the device's back buffer.
void SetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The device renders into (and reads from) the pair until the next frame
// starts: a capture then reads the resolved frame, not a multisampled one.
void SetDisplayRenderTargets(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws the texture surface source over the colour and depth pair (a
// display's layer surfaces) with the device's screen blitter; on Metal with
// the process-wide final blit, from the source's resolve texture when it
// has one. The main display's record then shows that texture.
void BlitToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The main display's record: the texture it shows (an id of the device's
// texture table), its size and texel size (the height's negated on Metal,
// whose rows run top down).
struct DisplayTextureRecord
{
    unsigned texture = 0;
    int width = 0;
    int height = 0;
    float texelSize[2] = {0.0f, 0.0f};
};
const DisplayTextureRecord& GetMainDisplayTextureRecord();
// The Metal blit's objects go (at exit, or before its device does).
void ReleaseDisplayBlitterMTL();

// The main display's (re)made buffers become the engine's back buffer; the
// screen size follows the display.
void InstallMainDisplayBuffers(int width, int height, void* colorBuffer, void* depthBuffer);
// Before a display goes: its rendering ends, and every camera drawing into
// its surfaces loses those targets.
void OnDisplayDisconnected(void* colorBuffer, void* depthBuffer);
// The shell's connected screens (native handles, main first) become the
// scripts' display list; scripts hear of it at the next frame's deferred
// events.
void RecreateDisplayList(const void* const* screens, int count);

// 8 records of 22 values; values 6 and 7 are the rendering width and height.
struct DisplayInfo
{
    std::int32_t values[22];
};
// Null above index 7 or from the shell's display count on.
const DisplayInfo* GetDisplayInfo(int index);
// No relative mouse here: both outputs 0.
int GetRelativeMouseAt(float x, float y, int* display, float* position);

// The per-frame counters the shell's present receives; it does not read them.
struct OrvanFrameStats
{
    int frameIndex;
};
// Hands the frame's statistics to the shell's present (NotifyPresent).
void ReportFrameStatistics();
