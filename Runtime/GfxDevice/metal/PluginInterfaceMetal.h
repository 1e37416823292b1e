#pragma once
// What native rendering plug-ins get of the Metal device: nine functions in a
// table registered in the plug-in interface registry under a fixed
// identifier at engine start-up, plus the command buffer the shell presents
// on. Every platform object handed out is retained and autoreleased: the
// caller owns none of them. Functions 2 to 5 answer null (or do nothing)
// while no Metal device exists.
//
// Thread contract: the thread that drives the device.

#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

class MTLCommandBuffer;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLTexture;
struct RenderSurfaceBase;

struct MetalPluginInterface
{
    void* (*GetMetalBundle)();
    MTLDevice* (*GetMetalDevice)();
    MTLCommandBuffer* (*GetCurrentCommandBuffer)();
    MTLRenderCommandEncoder* (*GetCurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    RenderSurfaceBase* (*GetRealRenderSurface)(RenderSurfaceBase* surface);
    MTLTexture* (*TextureFromRenderSurface)(RenderSurfaceBase* surface);
    MTLTexture* (*ResolveTextureFromRenderSurface)(RenderSurfaceBase* surface);
    MTLTexture* (*StencilTextureFromRenderSurface)(RenderSurfaceBase* surface);
};

constexpr PluginInterfaceGUID kMetalPluginInterfaceGUID = {0x992c8eaea95811e5ull, 0x9a62c4b5b9876117ull};

// Fills the table and registers it (the engine's init table runs it).
void RegisterMetalPluginInterface();
const MetalPluginInterface& GetMetalPluginInterface();

// The real device's command buffer (autoreleased), for the shell's present.
MTLCommandBuffer* GetCurrentCommandBufferForPresent();
