#pragma once
// The application shell's Metal side for tests: a stand-in device and queue,
// a screen of a given size, and a BGRA8 drawable for each frame with a depth
// and stencil surface beside it, installed as the shell's callback table
// while it lives. Each frame start acquires the next drawable (three of them
// in turn) and presents count the frames the GPU completed.
//
// Thread contract: the test's thread; one at a time.

#include "Platform/Metal/MetalDevice.h"

#include <atomic>
#include <cstdint>

struct RenderSurfaceBase;

class FakeMetalShell
{
public:
    // withDevice false: the shell has no Metal device (the renderer fails).
    explicit FakeMetalShell(std::uint32_t width = 160, std::uint32_t height = 120, bool withDevice = true);
    ~FakeMetalShell();
    FakeMetalShell(const FakeMetalShell&) = delete;
    FakeMetalShell& operator=(const FakeMetalShell&) = delete;

    MTLDevice& Device() { return *m_Device.get(); }
    MTLCommandQueue* Queue() { return m_Queue.get(); }
    // The drawable of the current frame (null before the first frame start).
    MTLTexture* Drawable() const { return m_Drawables[m_Current].get(); }
    // The drawable the last present handed over (null before one).
    MTLTexture* PresentedDrawable() const { return m_LastPresented >= 0 ? m_Drawables[m_LastPresented].get() : nullptr; }
    RenderSurfaceBase* ColorSurface() const { return m_Color; }
    RenderSurfaceBase* DepthSurface() const { return m_Depth; }
    // Gives the surfaces back to the device that made them; call before the
    // device goes.
    void ReleaseSurfaces();
    int InitRenderingCalls() const { return m_InitRenderingCalls; }
    int FramesStarted() const { return m_FramesStarted; }
    int PresentCallbacks() const { return m_PresentCallbacks; }
    int Presented() const { return m_Presented.load(); }

private:
    static FakeMetalShell* s_Current;
    void StartFrame();

    MTLRef<MTLDevice> m_Device;
    MTLRef<MTLCommandQueue> m_Queue;
    bool m_WithDevice;
    std::uint32_t m_Width, m_Height;
    MTLRef<MTLTexture> m_Drawables[3];
    int m_Current = 0;
    int m_LastPresented = -1;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
    int m_InitRenderingCalls = 0;
    int m_FramesStarted = 0;
    int m_PresentCallbacks = 0;
    std::atomic<int> m_Presented{0};
};
