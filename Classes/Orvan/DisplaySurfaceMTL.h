#pragma once
// Metal display surfaces: the view's CAMetalLayer, one drawable per frame,
// an off-screen target of another size (or one backed by the texture cache),
// a multisampled target, depth and stencil textures, and the engine's render
// surfaces over them, built, copied and presented for one display
// connection. Main thread (the Metal device calls the frame functions
// through the shell's table on the thread that drives it).

#include "Classes/Orvan/DisplayManager.h"

// The operations table for Metal (SetDisplaySurfaceBackend).
const DisplaySurfaceBackend& GetDisplaySurfaceBackendMTL();

// The layer's pixel formats as the record keeps them.
constexpr std::uint32_t kColorFormatBGRA8Unorm = 80;
constexpr std::uint32_t kColorFormatBGRA8UnormSRGB = 81;

void CreateSystemRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface);
void DestroySystemRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface);
void CreateRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface);
void DestroyRenderingSurfaceMTL(OrvanDisplaySurfaceMTL* surface);
void CreateSharedDepthbufferMTL(OrvanDisplaySurfaceMTL* surface);
void DestroySharedDepthbufferMTL(OrvanDisplaySurfaceMTL* surface);
void CreateEngineRenderBuffersMTL(OrvanDisplaySurfaceMTL* surface);
void DestroyEngineRenderBuffersMTL(OrvanDisplaySurfaceMTL* surface);
// Takes the frame's drawable; without one (or without its texture) the
// display's frame set-up is skipped.
void StartFrameRenderingMTL(OrvanDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(OrvanDisplaySurfaceMTL* surface);
void PreparePresentMTL(OrvanDisplaySurfaceMTL* surface);
// Presents the drawable on the Metal device's command buffer of the frame.
void PresentMTL(OrvanDisplaySurfaceMTL* surface);

// The main display's engine colour and depth buffers become the engine's
// back buffer.
void SetMainDisplayAsBackBuffer();
