#pragma once
// What the Metal device asks of the application shell, as one table of
// callbacks the shell installs: its device and queue, the main display's
// rendering set-up, the frame's drawable and the surfaces made for it, the
// back-buffer binding and the present callback. Any entry may be null; the
// device then goes without (no device: no Metal renderer).
//
// Thread contract: installed before graphics start; called on the thread
// that drives the device.

#include <cstdint>

class MTLCommandBuffer;
class MTLCommandQueue;
class MTLDevice;
struct RenderSurfaceBase;

struct MetalShellCallbacks
{
    MTLDevice* (*getDevice)() = nullptr;
    MTLCommandQueue* (*getMainDisplayCommandQueue)() = nullptr;
    void (*initMainDisplayRendering)() = nullptr;
    void (*getScreenSize)(std::uint32_t& width, std::uint32_t& height) = nullptr;
    // Acquires the next drawable and makes its surfaces.
    void (*startFrameRendering)() = nullptr;
    // Presents the drawable on the frame's command buffer.
    void (*endFrameRendering)(MTLCommandBuffer* commandBuffer) = nullptr;
    RenderSurfaceBase* (*getMainDisplayColorSurface)() = nullptr;
    RenderSurfaceBase* (*getMainDisplayDepthSurface)() = nullptr;
    // The frame's statistics record, handed to the application delegate.
    void (*sendPresentCallback)(const void* frameStats) = nullptr;
};

void SetMetalShellCallbacks(const MetalShellCallbacks& callbacks);
const MetalShellCallbacks& GetMetalShellCallbacks();
