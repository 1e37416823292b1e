/*
 * Gives native plug-ins a table of plain functions over the live Metal device. An init entry
 * registers the table at start-up, before a device need exist, so the device entries look it up
 * afresh on each call. Platform objects pass through Autoreleased on their way out, and the
 * shell's present uses the same command buffer getter as the table.
 */
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
GfxDeviceMetal* RealMetalDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    // The renderer test is what makes the static_cast valid; a device of another kind counts as
    // none.
    return device != nullptr && device->GetRenderer() == kGfxRendererMetal ? static_cast<GfxDeviceMetal*>(device)
                                                                           : nullptr;
}

// Handed out retained and autoreleased, as the platform hands out objects.
template <typename T>
T* Autoreleased(T* object)
{
    // The pair leaves the reference count unchanged once the pool drains, so a caller that keeps
    // the object longer must retain it.
    if (object != nullptr)
        object->retain()->autorelease();
    return object;
}

MTLTexture* Texture(RenderSurfaceBase* surface)
{
    return surface != nullptr ? Autoreleased(AsMetal(surface)->texture) : nullptr;
}

MTLTexture* ResolveTexture(RenderSurfaceBase* surface)
{
    // The second texture has two meanings: a colour surface keeps its resolve target there, a
    // depth surface its stencil. colorSurface picks the right one, here and in StencilTexture.
    return surface != nullptr && surface->colorSurface != 0 ? Autoreleased(AsMetal(surface)->secondTexture) : nullptr;
}

MTLTexture* StencilTexture(RenderSurfaceBase* surface)
{
    return surface != nullptr && surface->colorSurface == 0 ? Autoreleased(AsMetal(surface)->secondTexture) : nullptr;
}

// Initialised by position, so the entries must stay in the order of the struct's fields.
MetalPluginInterface s_Interface = {
    // The stand-in platform has no framework bundle object.
    [] () -> void* { return nullptr; },
    [] { return Autoreleased(RealMetalDevice() != nullptr ? GetGfxMetalDevice() : nullptr); },
    [] { return GetCurrentCommandBufferForPresent(); },
    [] {
        GfxDeviceMetal* device = RealMetalDevice();
        return device != nullptr ? Autoreleased(device->GetRenderEncoder()) : nullptr;
    },
    [] {
        if (GfxDeviceMetal* device = RealMetalDevice())
            device->EndRenderPass();
    },
    [](RenderSurfaceBase* surface) {
        // Asks the device in current use, not the real one; without a device the surface comes
        // back unchanged.
        GfxDevice* device = GetGfxDevice();
        return device != nullptr ? device->ResolveRenderSurface(surface) : surface;
    },
    &Texture,
    &ResolveTexture,
    &StencilTexture,
};

void Register(void*)
{
    RegisterMetalPluginInterface();
}

// After the registry, which is made at order -1.
[[maybe_unused]] int s_Registered = RegisterInitCleanupStatic(0, &Register, nullptr, 0, nullptr);
} // namespace

void RegisterMetalPluginInterface()
{
    RunInAutoreleasePool([] { GetPluginInterfaces().RegisterInterface(kMetalPluginInterfaceGUID, &s_Interface); });
}

const MetalPluginInterface& GetMetalPluginInterface()
{
    return s_Interface;
}

MTLCommandBuffer* GetCurrentCommandBufferForPresent()
{
    GfxDeviceMetal* device = RealMetalDevice();
    return device != nullptr ? Autoreleased(device->GetCommandContext().commandBuffer) : nullptr;
}
