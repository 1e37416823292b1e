#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/VertexChannelLayout.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/ShaderAssetHooks.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstring>

namespace
{
VertexChannelLayout WarmUpVertexLayout()
{
    VertexChannelLayout layout;
    layout.channels[0] = ChannelInfo{0, 0, kVertexFormatFloat, 3};
    layout.channels[1] = ChannelInfo{0, 12, kVertexFormatFloat, 3};
    layout.channels[2] = ChannelInfo{0, 24, kVertexFormatColor, 4};
    layout.channels[3] = ChannelInfo{0, 28, kVertexFormatFloat, 2};
    layout.channels[4] = ChannelInfo{0, 36, kVertexFormatFloat, 2};
    layout.channels[7] = ChannelInfo{0, 44, kVertexFormatFloat, 4};
    return layout;
}

// The first pass of the light mode in the first subshader within the LOD
// limit that has one.
Quillmark::Pass* FindWarmUpPass(const Quillmark::RuntimeShader& runtime, int lightMode)
{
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

// The device matrices of the caller, put back when the warm-up ends.
struct SavedMatrices
{
    explicit SavedMatrices(GfxDevice& d)
        : device(d), world(d.GetWorldMatrix()), view(d.GetViewMatrix()), projection(d.GetProjectionMatrix())
    {
    }
    ~SavedMatrices()
    {
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(world);
    }
    GfxDevice& device;
    Matrix4x4f world, view, projection;
};
} // namespace

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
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
        SavedMatrices saved(*device);
        // Pixel-space drawing of the whole target.
        Matrix4x4f identity;
        identity.SetIdentity();
        Matrix4x4f projection;
        const RectInt viewport = device->GetViewport();
        projection.SetOrtho(0.0f, float(viewport.width), 0.0f, float(viewport.height), -1.0f, 100.0f);
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(identity);
        device->SetWorldMatrix(identity);

        ShaderPassContext context(kMemShader);
        if (const ShaderPassContext* global = GetGlobalShaderPassContext())
            context.CopyFrom(*global);
        VertexDeclaration* declaration = device->GetVertexDeclaration(WarmUpVertexLayout());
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
                context.keywords = variant.keywords;
                const ChannelAssignments* channels = ApplyPassPrograms(
                    *pass, 0, &runtime->GetDefaultProperties(), context, entry.shader, nullptr, nullptr);
                if (channels != nullptr)
                    vbo->DrawChunk(chunk, channels, kWarmUpVertexChannels, declaration);
            }
        }
    }
    if (beganFrame)
        device->EndFrame();
}
