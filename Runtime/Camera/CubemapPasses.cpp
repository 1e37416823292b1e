/*
 * Draws cube mips one face at a time: BlendCubemaps and ConvolveCubemap choose sources, levels and
 * targets, and DrawCubeFaceQuad issues each quad. Both make a target active, save the device
 * matrices and load pixel-space ones, then keep one CubePassState so that a pass is applied only
 * when the material changes. Per-draw values travel in its sheet, which has to be filled again for
 * each quad because drawing empties it. InitializeCubemapPasses has to run before either, as the
 * property ids start at -1.
 */
#include "Runtime/Camera/CubemapPasses.h"

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>

// DrawCubeFaceQuad puts entry 0 at (0, 0), 1 at (1, 0), 2 at (1, 1) and 3 at (0, 1), so the order
// within a row fixes the face's orientation; swapping two entries mirrors or twists it.
const float kCubeFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

namespace
{
constexpr int kHiddenHideFlags = 61;
constexpr int kFilterPoint = 0;
constexpr int kFilterTrilinear = 2;
// Just inside the far plane of the pixel-space matrices; each draw of a
// convolution steps 2^-16 nearer, so no two draws share a depth.
constexpr float kFirstDepth = 0.99998474f;
constexpr float kDepthStep = 0.00001526f;

// The values index both kCubeShaderNames and s_MaterialIDs, so a new kind goes before the count
// and needs its name at the same position.
enum CubeMaterialKind
{
    kCubeBlend,
    kCubeCopy,
    kCubeBlur,
    kCubeMaterialCount
};
const char* const kCubeShaderNames[kCubeMaterialCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
// Instance ids: the materials are hidden objects that outlive any one call,
// and a test's object model may be torn down under them.
int s_MaterialIDs[kCubeMaterialCount] = {};

std::int32_t s_MainTex = -1;
std::int32_t s_Texel = -1;
std::int32_t s_Level = -1;
std::int32_t s_Scale = -1;
std::int32_t s_Radius = -1;
std::int32_t s_TexA = -1;
std::int32_t s_TexB = -1;
std::int32_t s_Value = -1;

// Looks the material up by id on each call and builds a new one when the object is gone. A failure
// leaves the id at 0, so the next call tries again.
Material* GetCubeMaterial(CubeMaterialKind kind)
{
    if (Material* material = dynamic_cast<Material*>(FindObjectInIDMap(s_MaterialIDs[kind])))
        return material;
    s_MaterialIDs[kind] = 0;
    const ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kCubeShaderNames[kind]) : nullptr;
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kHiddenHideFlags);
    if (material != nullptr)
        s_MaterialIDs[kind] = material->GetInstanceID();
    return material;
}

// Bit n stands for face n: mask 5 (binary 101) selects faces 0 and 2, mask 63 all six.
bool InMask(int faceMask, int face)
{
    return (faceMask & (1 << face)) != 0;
}
} // namespace

// The material is remembered even when there is no shader or pass context; channels is then null,
// and selecting the same material again does not retry.
void CubePassState::SelectMaterial(Material* selected)
{
    if (selected == material)
        return;
    material = selected;
    Shader* shader = selected->GetShader();
    ShaderPassContext* context = GetGlobalShaderPassContext();
    channels = shader != nullptr && context != nullptr
                   ? selected->SetPass(0, *context, shader->GetActiveSubShaderIndex())
                   : nullptr;
}

void DrawCubeFaceQuad(GfxDevice& device, CubePassState& state, RenderTexture* target, int mip, int face, float z)
{
    RenderTexture::SetActive(target, mip, face, 0);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.needsFullClears || caps.gles.clearOnDontCareLoad)
    {
        const float color[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        device.Clear(kGfxClearColor, color, 1.0f, 0);
    }
    // The half-texel shift depends on the viewport, which differs per mip, so the matrices are
    // rebuilt once the mip is active: 0.5/64 for a 64-pixel face, 0.5/32 for the next.
    if (caps.needsHalfTexelOffset)
        SetPixelSpaceMatrices(false, device, -1.0f, 100.0f);
    device.SetShaderPropertiesCopied(state.sheet);
    state.sheet.Clear(true);

    const float(&c)[4][3] = kCubeFaceCorners[face];
    device.ImmediateBegin(kPrimitiveQuads, state.channels);
    device.ImmediateTexCoordAll(c[0][0], c[0][1], c[0][2]);
    device.ImmediateVertex(0.0f, 0.0f, z);
    device.ImmediateTexCoordAll(c[3][0], c[3][1], c[3][2]);
    device.ImmediateVertex(0.0f, 1.0f, z);
    device.ImmediateTexCoordAll(c[2][0], c[2][1], c[2][2]);
    device.ImmediateVertex(1.0f, 1.0f, z);
    device.ImmediateTexCoordAll(c[1][0], c[1][1], c[1][2]);
    device.ImmediateVertex(1.0f, 0.0f, z);
    device.ImmediateEnd();
}

bool BlendCubemaps(Texture* textureA, Texture* textureB, RenderTexture* target, float blend)
{
    Material* material = GetCubeMaterial(kCubeBlend);
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || target == nullptr || device == nullptr)
        return false;
    material->SetTexture(s_TexA, textureA);
    material->SetTexture(s_TexB, textureB);
    material->SetFloat(s_Value, std::clamp(blend, 0.0f, 1.0f));

    RenderTexture::SetActive(target, 0, 0);
    {
        DeviceMatricesState matrices(*device);
        SetPixelSpaceMatrices(false, *device, -1.0f, 100.0f);
        CubePassState state(*device);
        state.SelectMaterial(material);
        const int width = target->GetDataWidth();
        // A 128-wide cube gives mips 0 to 7, hence 48 quads. The limit of 31 keeps the shift below
        // the width of an int.
        for (int mip = 0; mip < 31 && (width >> mip) > 0; ++mip)
        {
            for (int face = 0; face < 6; ++face)
            {
                state.sheet.SetFloat(s_Level, 0, float(mip));
                DrawCubeFaceQuad(*device, state, target, mip, face, kFirstDepth);
            }
        }
    }
    RenderTexture::SetActive(nullptr, 0, -1);
    return true;
}

// Takes r = mip / 6 and x = r^1.9 * 2 * width, then returns roughly log2(x) - 1, using a straight
// line between powers of two. For width 128 and mip 3, r is 0.5 and x about 68.6; the exponent
// stops at 6 and the level is 5 + 4.6 / 64, about 5.07. The 1x1 mip reads level 7 whatever the
// width.
float CubeRoughnessLevel(int width, int mip)
{
    if ((width >> mip) <= 1)
        return 7.0f;
    const double roughness = double(mip) / 6.0;
    const double x = std::pow(roughness, 1.9) * 2.0 * double(width);
    int exponent = 8;
    while (exponent > -64 && std::ldexp(1.0, exponent) > x)
        --exponent;
    const double power = std::ldexp(1.0, exponent);
    return float(double(exponent - 1) + (x - power) / power);
}

// Each mip is blurred from the next larger one in the other texture, so odd mips land in B and
// even ones in A: for width 128, A's mip 0 gives B's mip 1, that gives A's mip 2, and so on to B's
// mip 7. The chain can be split over several calls with startMip and endMip; a call that does not
// finish copies its odd mips back to A, where the next call finds them.
int ConvolveCubemap(RenderTexture* textureA, RenderTexture* textureB, int copyMode, int faceMask, int startMip,
                    int endMip, bool finish)
{
    if (textureA == nullptr || textureB == nullptr)
        return -1;
    Material* blur = GetCubeMaterial(kCubeBlur);
    Material* copy = GetCubeMaterial(kCubeCopy);
    GfxDevice* device = GetGfxDevice();
    if (blur == nullptr || copy == nullptr || device == nullptr)
        return -1;

    textureA->SetFilterMode(kFilterPoint);
    textureB->SetFilterMode(kFilterPoint);
    const bool beganFrame = !device->GetState().insideFrame;
    if (beganFrame)
        device->BeginFrame();

    RenderTexture::SetActive(textureA, 0, 0);
    int result = 0;
    {
        DeviceMatricesState matrices(*device);
        SetPixelSpaceMatrices(false, *device, -1.0f, 100.0f);
        CubePassState state(*device);

        const int width = textureA->GetDataWidth();
        // As unsigned, an endMip of -1 becomes the largest value, and a startMip of 0 makes start
        // - 1 match no mip.
        const unsigned start = unsigned(startMip);
        const unsigned end = unsigned(endMip);
        const bool distinct = textureA != textureB;
        float z = kFirstDepth;
        // Every face drawn by this call: its own depth, one step nearer.
        auto draw = [&](Material* material, RenderTexture* source, RenderTexture* target, int mip, float level) {
            for (int face = 0; face < 6; ++face)
            {
                if (!InMask(faceMask, face))
                    continue;
                state.SelectMaterial(material);
                state.sheet.SetTexture(s_MainTex, source);
                state.sheet.SetFloat(s_Level, 0, level);
                if (material == blur)
                {
                    state.sheet.SetFloat(s_Texel, 0, 1.0f / float(width >> mip));
                    state.sheet.SetFloat(s_Scale, 0, 1.0f);
                    state.sheet.SetFloat(s_Radius, 0, 3.0f);
                }
                DrawCubeFaceQuad(*device, state, target, mip, face, z);
                z -= kDepthStep;
            }
        };

        bool completed = false;
        for (int mip = 1; mip < 31 && (width >> mip) >= 1 && unsigned(mip) <= end; ++mip)
        {
            // A resumed chain may lack its source in B: with start 4, mip 3 lies in A but the blur
            // into mip 4 reads B, so it is copied over first unless bit 0 of copyMode is set. An
            // odd start reads A and needs no copy.
            const bool odd = (mip & 1) != 0;
            if (unsigned(mip) >= start)
                draw(blur, odd ? textureA : textureB, odd ? textureB : textureA, mip, float(mip - 1));
            else if (distinct && unsigned(mip) == start - 1 && odd && (copyMode & 1) == 0)
                draw(copy, textureA, textureB, mip, float(mip));
            if ((width >> mip) == 1)
                completed = true;
        }

        if (completed && finish)
        {
            // Completes B's chain: with start 4, mips 0 to 3 and the even ones come from A, while
            // 5 and 7 were just blurred into B.
            for (int mip = 0; mip < 31 && (width >> mip) >= 1; ++mip)
                if (unsigned(mip) < start || (mip & 1) == 0)
                    draw(copy, textureA, textureB, mip, float(mip));
            // CubeRoughnessLevel returns fractions such as 5.07, which need mixing between two
            // mips. The loop starts at 1, so A's mip 0 stays as rendered.
            textureB->SetFilterMode(kFilterTrilinear);
            for (int mip = 1; mip < 31 && (width >> mip) >= 1; ++mip)
                draw(copy, textureB, textureA, mip, CubeRoughnessLevel(width, mip));
            result = InMask(faceMask, 5) ? 1 : 0;
        }
        else if (distinct && width >= 2)
        {
            int lastCopied = -1;
            for (int mip = 1; mip < 31 && (width >> mip) >= 1; mip += 2)
            {
                if (unsigned(mip) < start || unsigned(mip) > end)
                    continue;
                draw(copy, textureB, textureA, mip, float(mip));
                lastCopied = mip;
            }
            result = lastCopied >= 0 && (width >> lastCopied) == 1 && InMask(faceMask, 5) ? 1 : 0;
        }
    }
    RenderTexture::SetActive(nullptr, 0, -1);
    if (result == 1)
        textureA->SetFilterMode(kFilterTrilinear);
    if (beganFrame)
        device->EndFrame();
    return result;
}

void InitializeCubemapPasses()
{
    ShaderPropertyID::Init(s_MainTex, "_MainTex");
    ShaderPropertyID::Init(s_Texel, "_Texel");
    ShaderPropertyID::Init(s_Level, "_Level");
    ShaderPropertyID::Init(s_Scale, "_Scale");
    ShaderPropertyID::Init(s_Radius, "_Radius");
    ShaderPropertyID::Init(s_TexA, "_TexA");
    ShaderPropertyID::Init(s_TexB, "_TexB");
    ShaderPropertyID::Init(s_Value, "_value");
}
