/*
 * Draws one throwaway triangle per listed variant whose pass can be found and applied. WarmUp
 * fills a single dynamic vertex chunk, then for each variant picks a pass, applies its programs
 * through a local pass context and draws that same chunk again. The vertex format comes from a
 * static object that RegisterWarmUpVertexFormat hands to the registry; while its format is null,
 * programs are applied but nothing is drawn.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/GfxDevice/ChannelAssignments.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

namespace
{
StaticVertexFormat s_WarmUpVertexFormat;

// The first pass of the light mode in the first subshader within the LOD
// limit that has one.
Quillmark::Pass* FindWarmUpPass(const Quillmark::RuntimeShader& runtime, int lightMode)
{
    // A subshader within the limit that lacks the light mode does not end the search; the next one
    // is tried, and null means that none has it.
    for (int s = 0; s < runtime.GetSubShaderCount(); ++s)
    {
        const Quillmark::SubShader& subShader = runtime.GetSubShader(s);
        if (subShader.m_LOD > GetGlobalMaximumLOD())
            continue;
        for (int p = 0; p < subShader.GetPassCount(); ++p)
            if (subShader.GetPass(p)->GetLightMode() == lightMode)
                return subShader.GetPass(p);
    }
    return nullptr;
}

} // namespace

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set ahead of the checks below, so a call that returns early, for an empty list or no device,
    // also counts and later calls do nothing.
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Only a frame begun here is ended here; a caller already inside a frame keeps it open, on the
    // early return as well.
    const bool beganFrame = !device->GetState().insideFrame;
    if (beganFrame)
        device->BeginFrame();
    if (!device->IsValidState())
    {
        if (beganFrame)
            device->EndFrame();
        return;
    }
    DynamicVBO* vbo = device->GetRenderer() != kGfxRendererNone ? device->GetDynamicVBO() : nullptr;
    DynamicVBOChunkHandle chunk;
    if (vbo != nullptr && vbo->GetChunk(kWarmUpVertexStride, 3, 0, kPrimitiveTriangles, &chunk))
    {
        std::memset(chunk.vertexPointer, 0, kWarmUpVertexStride * 3);
        vbo->ReleaseChunk(chunk, 3, 0);
        DeviceMatricesState saved(*device);
        SetPixelSpaceMatrices(0, *device, -1.0f, 100.0f);

        ShaderPassContext context(kMemShader);
        if (const ShaderPassContext* global = GetGlobalShaderPassContext())
            context.CopyFrom(*global);
        for (const ShaderVariants& entry : m_Shaders)
        {
            Quillmark::RuntimeShader* runtime = GetShaderRuntime(entry.shader);
            if (runtime == nullptr)
                continue;
            for (const Variant& variant : entry.variants)
            {
                if (variant.passType > Quillmark::kLightModeMotionVectors)
                    continue;
                Quillmark::Pass* pass = FindWarmUpPass(*runtime, variant.passType);
                if (pass == nullptr || pass->GetKind() != Quillmark::Pass::kNormal)
                    continue;
                // Changes the local context only, so the global keywords stay as they were, and
                // replaces the previous variant's set.
                context.keywords = variant.keywords;
                const ChannelAssignments* channels = ApplyPassPrograms(
                    *pass, 0, &runtime->GetDefaultProperties(), context, entry.shader, nullptr, nullptr);
                // The declaration is chosen by the channels this variant reads, so variants
                // sharing the chunk can still use different declarations.
                if (channels != nullptr && s_WarmUpVertexFormat.format != nullptr)
                    vbo->DrawChunk(chunk, channels, kWarmUpVertexChannels,
                                   s_WarmUpVertexFormat.format->GetVertexDeclaration(channels->m_SourceMask));
            }
        }
    }
    if (beganFrame)
        device->EndFrame();
}

void RegisterWarmUpVertexFormat()
{
    StaticObjectRegistry::Register(&s_WarmUpVertexFormat, kWarmUpVertexChannels);
}
