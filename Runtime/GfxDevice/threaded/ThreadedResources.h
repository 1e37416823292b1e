#pragma once
// The client-side objects that the threaded device hands to the engine in
// place of the real device's: the engine holds them at once, and the command
// stream carries their addresses so that the render worker can fill in and
// later use the real object inside each. In direct use the client fills them
// itself.

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include <atomic>
#include <cstdint>

class ComputeProgram;
class GfxDevice;

// State records: the descriptor first (callers read it as the device's
// state object), then the real state. One per distinct descriptor.
struct ClientDeviceBlendState : DeviceBlendState
{
    DeviceBlendState* real = nullptr;
};
struct ClientDeviceDepthState : DeviceDepthState
{
    DeviceDepthState* real = nullptr;
};
struct ClientDeviceStencilState : DeviceStencilState
{
    DeviceStencilState* real = nullptr;
};
struct ClientDeviceRasterState : DeviceRasterState
{
    DeviceRasterState* real = nullptr;
};

// Contents marks of a client surface.
constexpr std::uint32_t kSurfaceMarkNone = 0;
constexpr std::uint32_t kSurfaceMarkCleared = 1;
constexpr std::uint32_t kSurfaceMarkDrawn = 2;
constexpr std::uint32_t kSurfaceMarkLeftWithContents = 3;

struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real;
    std::uint32_t zero;
    std::uint32_t contentsMark;
};
static_assert(sizeof(ClientRenderSurface) == 48, "the client surface record is 48 bytes");

// The real buffer, and the staging block BeginBufferWrite hands out while
// commands are recorded.
struct ThreadedBuffer : GfxBuffer
{
    GfxBuffer* real = nullptr;
    std::uint8_t* staging = nullptr;
    std::uint32_t stagingOffset = 0;
    std::uint32_t stagingSize = 0;
};

struct ThreadedGPUSkinPoseBuffer : GPUSkinPoseBuffer
{
    int GetBoneCount() const override { return boneCount; }

    GPUSkinPoseBuffer* real = nullptr;
    int boneCount = 0;
};

// Resolved to the real declaration on first draw, by whoever draws.
class ThreadedVertexDeclaration : public VertexDeclaration
{
public:
    explicit ThreadedVertexDeclaration(const VertexChannelLayout& layout) : layout(layout) {}

    const VertexChannelLayout layout;
    std::atomic<VertexDeclaration*> real{nullptr};
};

// One cache for every client of the process; the clients share it by count.
class ThreadedVertexDeclarationCache : public VertexDeclarationCache
{
public:
    // The shared cache with one more reference, made on first use.
    static ThreadedVertexDeclarationCache& Acquire();
    // Drops a reference; the last one destroys the cache.
    static void Release();
    static ThreadedVertexDeclarationCache* Get();

    ~ThreadedVertexDeclarationCache() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;

private:
    static std::atomic<int> s_References;
};

// The real declaration behind a client declaration, made through device on
// first use and kept.
VertexDeclaration* ResolveVertexDeclaration(GfxDevice& device, VertexDeclaration* declaration);

// What the client hands out for a compute program.
struct ClientComputeProgram
{
    ComputeProgram* real = nullptr;
};

inline RenderSurfaceBase* RealSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const ClientRenderSurface*>(surface)->real : nullptr;
}
inline GfxBuffer* RealBuffer(const GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<const ThreadedBuffer*>(buffer)->real : nullptr;
}
