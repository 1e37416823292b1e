/*
 * Puts clears, textured quads, program parameter values and render target setups into the form the
 * graphics device takes. A clear goes straight to the device unless a Metal device would ignore a
 * partial viewport; then a quad is drawn with the clear shader pass that matches the flags. Load
 * and store actions travel from the surfaces into a single setup and are reset on the way. The
 * surface registry is one process-wide map that has to be created before registrations are kept,
 * and lookups without it find nothing.
 */
#include "Runtime/Textures/Image/GraphicsHelper.h"

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Shaders/QuillmarkPassState.h"
#include "Runtime/Shaders/QuillmarkProgram.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <bit>
#include <unordered_map>

namespace
{
// Three flag bits give the pass numbers 0 to 7, so a shader with exactly this many passes makes
// every masked index valid.
constexpr int kClearShaderPassCount = 8;
constexpr float kClearQuadDepth = -100.0f;

// Null while no registry exists, which each function using it tests. Surfaces are keyed by
// address, and the map owns neither them nor the textures.
std::unordered_map<const RenderSurfaceBase*, RenderTexture*>* s_SurfaceRegistry = nullptr;
} // namespace

namespace GraphicsHelper
{
void Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil, ShaderPassContext& context)
{
    GfxDevice& device = *GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererMetal && !GetGraphicsCaps().clearsHonourViewport)
    {
        const RectInt viewport = device.GetViewport();
        // A viewport equal to the target needs no quad, since a clear of everything gives the same
        // area.
        const bool wholeTarget = viewport.x == 0 && viewport.y == 0 &&
                                 viewport.width == device.GetCurrentTargetWidth() &&
                                 viewport.height == device.GetCurrentTargetHeight();
        if (!wholeTarget)
        {
            ClearWithQuad(clearFlags, color, context);
            return;
        }
    }
    device.Clear(clearFlags, color, depth, stencil);
}

void ClearWithQuad(std::uint32_t clearFlags, const float color[4], ShaderPassContext& context)
{
    Shader* shader = GetClearShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return;
    Quillmark::SubShader& subShader = shader->GetRuntimeShader()->GetActiveSubShader();
    if (subShader.GetPassCount() != kClearShaderPassCount)
        return;

    GfxDevice& device = *GetGfxDevice();
    // Constructed before SetPixelSpaceMatrices replaces the matrices, so that it sees the
    // caller's.
    DeviceMatricesState savedMatrices(device);
    SetPixelSpaceMatrices(false, device, -1.0f, 100.0f);
    // The flags are the pass number: colour with stencil is 1 + 4 = 5.
    const int pass = int(clearFlags & 7);
    const ChannelAssignments* channels =
        ApplyPassPrograms(*subShader.GetPass(pass), pass, nullptr, context, shader, nullptr, nullptr);

    const bool wireframe = device.GetWireframe();
    // In wireframe the quad would be drawn as lines and leave its inside uncleared. The caller's
    // setting is put back after the draw.
    device.SetWireframe(false);
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    device.ImmediateVertex(0.0f, 0.0f, kClearQuadDepth);
    device.ImmediateVertex(0.0f, 1.0f, kClearQuadDepth);
    device.ImmediateVertex(1.0f, 1.0f, kClearQuadDepth);
    device.ImmediateVertex(1.0f, 0.0f, kClearQuadDepth);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
}

void DrawQuad(GfxDevice& device, const ChannelAssignments* channels, bool flipY, const Rectf& rect)
{
    // Flipping swaps only the texture rows and leaves the vertex positions and winding alone: a
    // rect of height 1 at y = 0 gives the vertices at y = 0 the coordinate 1.
    const float y0 = flipY ? rect.y + rect.height : rect.y;
    const float y1 = flipY ? rect.y : rect.y + rect.height;
    const float x1 = rect.x + rect.width;
    device.ImmediateBegin(kPrimitiveQuads, channels);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Immediate mode attaches the current texture coordinate to the next vertex, so each
    // coordinate is set before its vertex.
    device.ImmediateTexCoordAll(rect.x, y0, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(rect.x, y1, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(x1, y1, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(x1, y0, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}
} // namespace GraphicsHelper

void PrepareShaderParameterBuffers(dynamic_array<std::uint8_t>& buffer, GpuProgramSet& programs,
                                   GpuProgramParameterRecords& parameters, GpuProgramPreparedValues& values,
                                   Quillmark::SubProgram* const passPrograms[kGpuProgramStageSlots],
                                   const ShaderPropertySheet* properties, const ShaderPropertySheet* global,
                                   std::uint32_t valueStages)
{
    const ShaderPropertySheetSource source(properties, global);
    // Positions are kept as offsets during the first loop, because growing the buffer can
    // invalidate pointers into it.
    std::size_t offsets[kGpuProgramStageSlots] = {};
    std::uint32_t preparedStages = 0;
    for (int stage = 0; stage < kGpuProgramStageSlots; ++stage)
    {
        // Cleared before any early continue, so entries from an earlier pass never survive in the
        // reused sets.
        programs.programs[stage] = nullptr;
        parameters.parameters[stage] = nullptr;
        values.values[stage] = nullptr;
        const Quillmark::SubProgram* program = passPrograms[stage];
        if (program == nullptr)
            continue;
        programs.programs[stage] = program->GetGpuProgram();
        parameters.parameters[stage] = &program->GetParameters();
        if ((valueStages & (1u << stage)) == 0)
            continue;
        // Must be read before PrepareValues appends. If the buffer starts with 64 bytes and stage
        // 0 adds 32, stage 0 is at 64 and the next prepared stage at 96.
        offsets[stage] = buffer.size();
        preparedStages |= 1u << stage;
        program->GetParameters().PrepareValues(source, buffer, nullptr, nullptr);
    }
    // Appending may have moved the bytes: the pointers are taken only now.
    for (std::uint32_t left = preparedStages; left != 0; left &= left - 1u)
    {
        const int stage = std::countr_zero(left);
        values.values[stage] = buffer.data() + offsets[stage];
    }
}

void SetRenderTargets(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colorSurfaces,
                      RenderSurfaceBase* depthSurface, int mipLevel, int cubeFace, int depthSlice,
                      std::uint32_t flags)
{
    RenderTargetSetup setup;
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount && i < kMaxColorRenderTargets; ++i)
    {
        RenderSurfaceBase* surface = colorSurfaces[i];
        setup.color[i] = surface;
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->loadAction;
        setup.colorStoreAction[i] = surface->storeAction;
        // The actions count for one binding only. Unless they are set again, the next setup with
        // this surface carries 0 for both.
        surface->loadAction = 0;
        surface->storeAction = 0;
    }
    if (depthSurface != nullptr)
    {
        setup.depth = depthSurface;
        setup.depthLoadAction = depthSurface->loadAction;
        setup.depthStoreAction = depthSurface->storeAction;
        depthSurface->loadAction = 0;
        depthSurface->storeAction = 0;
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}

void CreateRenderSurfaceRegistry()
{
    // Creating again drops the old map first, so the new registry starts empty and nothing leaks.
    DestroyRenderSurfaceRegistry();
    // The 32 is a starting bucket count, not a limit.
    s_SurfaceRegistry = new std::unordered_map<const RenderSurfaceBase*, RenderTexture*>(32);
}

void DestroyRenderSurfaceRegistry()
{
    delete s_SurfaceRegistry;
    // Makes a second destroy harmless and turns later registrations and lookups into no-ops.
    s_SurfaceRegistry = nullptr;
}

void RegisterRenderSurface(const RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (surface != nullptr && s_SurfaceRegistry != nullptr)
        (*s_SurfaceRegistry)[surface] = texture;
}

void UnregisterRenderSurface(const RenderSurfaceBase* surface)
{
    if (s_SurfaceRegistry != nullptr)
        s_SurfaceRegistry->erase(surface);
}

RenderTexture* FindRenderTextureForSurface(const RenderSurfaceBase* surface)
{
    if (s_SurfaceRegistry == nullptr || surface == nullptr)
        return nullptr;
    const auto found = s_SurfaceRegistry->find(surface);
    return found != s_SurfaceRegistry->end() ? found->second : nullptr;
}
