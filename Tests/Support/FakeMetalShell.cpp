/*
 * Plays the part of the application shell for the Metal renderer, with a made-up device, queue and
 * three drawables. The constructor installs captureless callbacks that reach the object through
 * one static pointer, so a single instance can serve at a time. At each frame start the next
 * drawable is wrapped in the colour surface; at frame end a present is queued on the command
 * buffer, and its handler does the counting. Teardown drains that GPU work before the callbacks
 * and the pointer go.
 */
#include "Tests/Support/FakeMetalShell.h"

#include "Platform/Metal/MetalShell.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

FakeMetalShell* FakeMetalShell::s_Current = nullptr;

FakeMetalShell::FakeMetalShell(std::uint32_t width, std::uint32_t height, bool withDevice)
    : m_Device(MTLRef<MTLDevice>::Adopt(new MTLDevice("Fake Metal GPU"))), m_WithDevice(withDevice), m_Width(width),
      m_Height(height)
{
    m_Queue = MTLRef<MTLCommandQueue>::Adopt(m_Device->newCommandQueue());
    for (MTLRef<MTLTexture>& drawable : m_Drawables)
    {
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = MTLPixelFormat::BGRA8Unorm;
        descriptor.width = width;
        descriptor.height = height;
        drawable = MTLRef<MTLTexture>::Adopt(m_Device->newTextureWithDescriptor(descriptor));
        drawable->setLabel("Drawable");
    }
    // Set before the table is installed, because every callback dereferences it unchecked.
    s_Current = this;
    MetalShellCallbacks callbacks;
    callbacks.getDevice = [] { return s_Current->m_WithDevice ? s_Current->m_Device.get() : nullptr; };
    callbacks.getMainDisplayCommandQueue = [] { return s_Current->m_Queue.get(); };
    callbacks.initMainDisplayRendering = [] { ++s_Current->m_InitRenderingCalls; };
    callbacks.getScreenSize = [](std::uint32_t& w, std::uint32_t& h) {
        w = s_Current->m_Width;
        h = s_Current->m_Height;
    };
    callbacks.startFrameRendering = [] { s_Current->StartFrame(); };
    callbacks.endFrameRendering = [](MTLCommandBuffer* buffer) {
        if (buffer == nullptr)
            return;
        // The index is noted at hand-over, while the count rises only when the buffer runs the
        // handler, so the two can differ for a while.
        s_Current->m_LastPresented = s_Current->m_Current;
        buffer->presentDrawable([] { s_Current->m_Presented.fetch_add(1); });
    };
    callbacks.getMainDisplayColorSurface = [] { return s_Current->m_Color; };
    callbacks.getMainDisplayDepthSurface = [] { return s_Current->m_Depth; };
    callbacks.sendPresentCallback = [](const void*) { ++s_Current->m_PresentCallbacks; };
    SetMetalShellCallbacks(callbacks);
}

FakeMetalShell::~FakeMetalShell()
{
    // Pending present handlers use s_Current, so they must have run before it is cleared below.
    m_Device->AdvanceGpu(-1);
    m_Device->WaitForCompletionHandlers();
    SetMetalShellCallbacks(MetalShellCallbacks{});
    s_Current = nullptr;
    ReleaseSurfaces();
}

// The shell's surfaces are its own: the engine never destroys system surfaces.
void FakeMetalShell::ReleaseSurfaces()
{
    // Without a graphics device nothing is released and both pointers stay set.
    GfxDevice* device = GetGfxDevice();
    for (RenderSurfaceBase** surface : {&m_Color, &m_Depth})
        if (*surface != nullptr && device != nullptr)
        {
            // As a destroyed surface: the device forgets it as a target.
            device->DestroyRenderSurfacePlatform(*surface);
            device->DeallocRenderSurface(*surface);
            *surface = nullptr;
        }
}

// The next drawable, wrapped in the colour surface; the depth surface is made
// once, with a stencil texture.
void FakeMetalShell::StartFrame()
{
    ++m_FramesStarted;
    // The index starts at 0 and moves first, so the frames use drawables 1, 2, 0, 1 and so on.
    m_Current = (m_Current + 1) % 3;
    SystemSurfaceDescMetal desc;
    desc.width = int(m_Width);
    desc.height = int(m_Height);
    desc.texture = m_Drawables[m_Current].get();
    m_Color = SetupSystemSurfaceMetal(m_Color, true, 2, 0, 0, desc);
    if (m_Depth == nullptr)
    {
        // The descriptor is reused, so the drawable has to be taken out or the depth surface would
        // wrap it.
        desc.texture = nullptr;
        m_Depth = SetupSystemSurfaceMetal(nullptr, false, 2, 0, 0, desc);
        if (m_Depth != nullptr && GetGfxDevice() != nullptr)
            GetGfxDevice()->CreateDepthRenderSurfacePlatform(m_Depth, 2);
    }
}
