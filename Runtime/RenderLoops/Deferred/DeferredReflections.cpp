/*
 * Draws the default reflection and then the sorted probes into a temporary colour target, and in a
 * second step blends that target into the lighting buffer. RenderDeferredReflections orders the
 * probes with CompareReflectionProbesForDeferred, asks PlanDeferredProbe for each probe's box and
 * case, and turns the case into cull, depth and stencil states. Material pass 0 shades the default
 * reflection and the probes, pass 1 does the final blend. The camera's depth surface must already
 * hold the scene and its non-background stencil bit, because the probe draws test against them.
 */
#include "Runtime/RenderLoops/Deferred/DeferredReflections.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/RenderLoops/Deferred/DeferredShared.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kReflectionsSlot = 14;
constexpr int kHDRFormat = 2;
constexpr int kLinearFormat = 8;
constexpr std::uint8_t kCompareEqual = 3;
constexpr std::uint8_t kCompareLessEqual = 4;
constexpr std::uint8_t kCompareGreater = 5;
constexpr std::uint8_t kCompareAlways = 8;
constexpr std::uint8_t kStencilZero = 1;
constexpr int kCullOff = 0;
constexpr int kCullFront = 1;
constexpr int kCullBack = 2;
// Blend factor numbers of the device.
constexpr float kBlendZero = 0.0f;
constexpr float kBlendOne = 1.0f;
constexpr float kBlendDstColor = 2.0f;
constexpr float kBlendSrcAlpha = 5.0f;
constexpr float kBlendOneMinusSrcAlpha = 10.0f;

// The built-in vectors are written straight to the device and so use built-in ids; the other ids
// go through the property sheet or the material.
struct Properties
{
    std::int32_t cube = ShaderPropertyID::Lookup("orvan_SpecCube0");
    std::int32_t hdr = GetBuiltinPropertyID("orvan_SpecCube0_HDR");
    std::int32_t boxMin = GetBuiltinPropertyID("orvan_SpecCube0_BoxMin");
    std::int32_t boxMax = GetBuiltinPropertyID("orvan_SpecCube0_BoxMax");
    std::int32_t position = GetBuiltinPropertyID("orvan_SpecCube0_ProbePosition");
    std::int32_t position1 = GetBuiltinPropertyID("orvan_SpecCube1_ProbePosition");
    std::int32_t lightAsQuad = ShaderPropertyID::Lookup("_LightAsQuad");
    std::int32_t srcBlend = ShaderPropertyID::Lookup("_SrcBlend");
    std::int32_t dstBlend = ShaderPropertyID::Lookup("_DstBlend");
    std::int32_t reflections = ShaderPropertyID::Lookup("_CameraReflectionsTexture");
};

// The ids are looked up on the first call, not at program start, and are kept from then on.
const Properties& Props()
{
    static const Properties properties;
    return properties;
}

// A null probe counts as importance 1 here and as size 0 in HalfSizeLength, so the sort can
// compare null entries without reading them.
int ProbeImportance(const ReflectionProbe* probe)
{
    return probe != nullptr ? probe->importance : 1;
}

// The sign of the box size is dropped, so a negative size ranks like its positive twin. Size (8,
// 4, 8) gives the half-size (4, 2, 4) and the length 6.
float HalfSizeLength(const ReflectionProbe* probe)
{
    if (probe == nullptr)
        return 0.0f;
    const Vector3f h(std::fabs(probe->boxSize.x * 0.5f), std::fabs(probe->boxSize.y * 0.5f),
                     std::fabs(probe->boxSize.z * 0.5f));
    return Magnitude(h);
}

// An id that resolves to nothing, or to an object that is not a texture, gives texture id 0.
TextureID TextureOf(std::int32_t instanceID)
{
    const auto* texture = dynamic_cast<const Texture*>(DereferenceInstanceID(instanceID));
    return texture != nullptr ? texture->GetTextureID() : TextureID(0);
}

// position1 carries the blend distance in w, although it goes to the position property of the
// second cube. All values are written for each draw, so none is left over from the previous probe.
void SetProbeValues(GfxDevice& device, ShaderPassContext& passContext, TextureID texture, const Vector4f& decode,
                    const Vector4f& boxMin, const Vector4f& boxMax, const Vector4f& position, const Vector4f& position1)
{
    const Properties& props = Props();
    passContext.properties.SetTextureIDAndDimension(props.cube, texture, kTexDimCube);
    WriteBuiltinVector(device, props.hdr, decode);
    WriteBuiltinVector(device, props.boxMin, boxMin);
    WriteBuiltinVector(device, props.boxMax, boxMax);
    WriteBuiltinVector(device, props.position, position);
    WriteBuiltinVector(device, props.position1, position1);
}

// Called after material.SetPass, so that these states replace the ones the pass brings. Depth
// writes stay off because the bound depth is the camera's own, which later probes and the lights
// still test against.
void SetStates(GfxDevice& device, int cull, std::uint8_t depthCompare, const GfxStencilState& stencil, int reference)
{
    GfxRasterState raster;
    raster.cullMode = cull;
    device.SetRasterState(device.CreateRasterState(raster));
    GfxDepthState depth;
    depth.depthWrite = 0;
    depth.depthFunc = depthCompare;
    device.SetDepthState(device.CreateDepthState(depth));
    device.SetStencilState(device.CreateStencilState(stencil), reference);
}

// Unmarked, the test asks for the non-background bit alone. Marked, it also asks for the light
// volume bit and sets that bit to zero on pass, on stencil fail and on depth fail. The draw thus
// wipes its own mark wherever its faces land, and the next probe starts with none; the write mask
// keeps the other stencil bits untouched.
GfxStencilState ProbeStencil(bool marked)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.writeMask = marked ? std::uint8_t(kStencilBitLightVolume) : 255;
    state.readMask = marked ? std::uint8_t(kStencilBitNonBackground | kStencilBitLightVolume)
                            : std::uint8_t(kStencilBitNonBackground);
    state.stencilFuncFront = state.stencilFuncBack = kCompareEqual;
    const std::uint8_t op = marked ? kStencilZero : 0;
    state.stencilPassOpFront = state.stencilFailOpFront = state.stencilZFailOpFront = op;
    state.stencilPassOpBack = state.stencilFailOpBack = state.stencilZFailOpBack = op;
    return state;
}

// Null without the resource manager or when the resource is no mesh. Probes drawn as a box are
// then skipped, while covering ones still appear, as they use the viewport quad.
Mesh* CubeMesh()
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer();
    return resources != nullptr ? dynamic_cast<Mesh*>(resources->GetResource(Mesh::kClassID, "Cube.fbx")) : nullptr;
}
} // namespace

// Later draws blend over earlier ones, so the most important and, among equals, the smallest box
// ends on top. Importance 1 goes before 2; with equal importance a half-size length of 9 goes
// before 3.
bool CompareReflectionProbesForDeferred(const ReflectionProbe* a, const ReflectionProbe* b)
{
    const int ia = ProbeImportance(a);
    const int ib = ProbeImportance(b);
    if (ia != ib)
        return ia < ib;
    return HalfSizeLength(a) > HalfSizeLength(b);
}

// Works on the sphere around the grown box, so the result does not depend on how the box is turned
// to the view. viewDirection must have length 1, or d is no distance comparable with the clip
// planes.
DeferredProbeDraw PlanDeferredProbe(const ReflectionProbe& probe, const Vector3f& cameraPosition,
                                    const Vector3f& viewDirection, float nearPlane, float farPlane)
{
    DeferredProbeDraw draw;
    const float blend = probe.blendDistance;
    const Vector3f position = probe.transform != nullptr ? probe.transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f center = position + probe.boxOffset;
    const Vector3f half(std::fabs(probe.boxSize.x * 0.5f), std::fabs(probe.boxSize.y * 0.5f),
                        std::fabs(probe.boxSize.z * 0.5f));
    const Vector3f grown = half + Vector3f(blend, blend, blend);
    draw.box.SetTRS(center, Quaternionf::identity, grown * 2.0f);
    // The shader gets the box without the blend margin, while the drawn box includes it; the
    // margin itself travels in blendPosition.w.
    draw.boxMin = Vector4f(center.x - half.x, center.y - half.y, center.z - half.z, 1.0f);
    draw.boxMax = Vector4f(center.x + half.x, center.y + half.y, center.z + half.z, 1.0f);
    draw.probePosition = Vector4f(position.x, position.y, position.z, probe.boxProjection ? 1.0f : 0.0f);
    // The lower bound keeps w above zero for a probe with blend distance 0.
    draw.blendPosition = Vector4f(0.0f, 0.0f, 0.0f, std::max(blend, 0.001f));
    const float d = Dot(center - cameraPosition, viewDirection);
    const float r = Magnitude(grown);
    const float nearLimit = nearPlane * 1.001f;
    const float farLimit = farPlane * 0.999f;
    // With half (5, 2, 5) and blend 1, grown is (6, 3, 6) and r is 9. Planes 0.3 and 1000 give the
    // limits 0.3003 and 999. At d 20 the range 11 to 29 lies between them: marked. At d 5 the
    // range -4 to 14 gives crossesNear. A radius of 1200 at d 0 passes both limits: covering. A
    // range that passes the far limit alone sets none of the three flags.
    draw.covering = d - r <= nearLimit && d + r >= farLimit;
    draw.marked = !draw.covering && d - r > nearLimit && d + r < farLimit;
    draw.crossesNear = !draw.covering && d - r <= nearLimit;
    return draw;
}

RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Material& material, RenderSurfaceBase* cameraDepth,
                                         bool hdr, ShaderPassContext& passContext)
{
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const Properties& props = Props();
    // HDR without support for format 2 falls through to format 8, and to 0 when that is missing
    // too.
    int format = 0;
    if (hdr && caps.supportsRenderTextureFormat[kHDRFormat])
        format = kHDRFormat;
    else if (caps.supportsRenderTextureFormat[kLinearFormat])
        format = kLinearFormat;
    const RectInt pixels = RoundRectToPixels(camera.GetPixelRect());
    RenderBufferManager* pool = GetRenderBufferManager();
    RenderTexture* target =
        pool != nullptr ? pool->GetTempBuffer(pixels.width, pixels.height, 0, format, 0, 0, 0, 1) : nullptr;
    // A buffer that cannot be created goes back to the pool at once, so the null return leaves
    // nothing for the caller to release.
    if (target != nullptr && !target->IsCreated() && !target->Create())
    {
        pool->ReleaseTempBuffer(target);
        target = nullptr;
    }
    if (target == nullptr)
    {
        const std::string message = Format("Failed to create RenderTexture with format %d", format);
        ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarning, 0);
        return nullptr;
    }
    target->SetName("Deferred Reflections");
    target->SetFilterMode(0);
    RenderLoop::SetBuiltinRenderTexture(*context.loop, kReflectionsSlot, target);
    RenderSurfaceBase* color = target->GetColorSurface();
    // The target has no depth of its own; the camera's depth is bound with it for the depth and
    // stencil tests below.
    RenderTexture::SetActiveMRT(1, &color, cameraDepth, &target, 0, -1, 0, 0);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GraphicsHelper::Clear(1, clear, 1.0f, 0, passContext);
    device.SetUserFrontFaceFlip(false);
    RunCameraEvent(camera, kCameraEventReflectionsBegin);
    GfxStencilState disabled;
    device.SetStencilState(device.CreateStencilState(disabled), 0);
    Mesh* cube = CubeMesh();
    const Shader* shader = material.GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const float near = camera.GetNear();
    const float far = camera.GetFar();

    // The default reflection under everything.
    const float inf = std::numeric_limits<float>::infinity();
    ReflectionProbes* probes = GetReflectionProbes();
    const TextureID defaultTexture =
        probes != nullptr ? TextureOf(probes->GetDefaultTextureID()) : GetBlackCubeTextureID();
    const Vector4f defaultDecode = probes != nullptr ? probes->GetDefaultDecodeValues() : Vector4f(1, 1, 0, 0);
    // The infinite box puts no limit on where the default reflection applies.
    SetProbeValues(device, passContext, defaultTexture, defaultDecode, Vector4f(-inf, -inf, -inf, 1.0f),
                   Vector4f(inf, inf, inf, 1.0f), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 1));
    passContext.properties.SetFloat(props.lightAsQuad, 0, 1.0f);
    // One and zero overwrite the target, so this first layer does not depend on what was there.
    material.SetFloat(props.srcBlend, kBlendOne);
    material.SetFloat(props.dstBlend, kBlendZero);
    {
        // The inner scope ends the saved state before the probe loop, whose boxes need the
        // camera's matrices again and not the pixel-space ones.
        DeviceViewProjMatricesState saved(device);
        SetPixelSpaceMatrices(false, device, 0.0f, far);
        const ChannelAssignments* channels = material.SetPass(0, passContext, subShader);
        GfxDepthState always;
        always.depthWrite = 0;
        always.depthFunc = kCompareAlways;
        device.SetDepthState(device.CreateDepthState(always));
        DrawViewportQuad(device, camera, channels, Rectf(0, 0, 1, 1), near * 1.001f);
    }

    dynamic_array<ReflectionProbe*> sorted(kMemTempAlloc);
    if (probes != nullptr)
        sorted = probes->GetProbes();
    // The stable sort keeps probes that compare equal in the order of the probe list, so
    // overlapping ones do not swap between frames.
    std::stable_sort(sorted.begin(), sorted.end(), &CompareReflectionProbesForDeferred);
    // From here on each probe is mixed by its alpha: at alpha 0.25 a pixel keeps three quarters of
    // what lies below.
    material.SetFloat(props.srcBlend, kBlendSrcAlpha);
    material.SetFloat(props.dstBlend, kBlendOneMinusSrcAlpha);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f cameraPosition(cameraToWorld.Get(0, 3), cameraToWorld.Get(1, 3), cameraToWorld.Get(2, 3));
    // The camera looks along its negative z axis, hence the negated third column.
    const Vector3f view(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
    for (ReflectionProbe* probe : sorted)
    {
        if (probe == nullptr)
            continue;
        const DeferredProbeDraw draw = PlanDeferredProbe(*probe, cameraPosition, view, near, far);
        SetProbeValues(device, passContext, TextureOf(GetProbeTextureID(*probe)), GetProbeDecodeValues(*probe),
                       draw.boxMin, draw.boxMax, draw.probePosition, draw.blendPosition);
        if (draw.covering)
        {
            DeviceViewProjMatricesState saved(device);
            SetPixelSpaceMatrices(false, device, 0.0f, far);
            passContext.properties.SetFloat(props.lightAsQuad, 0, 1.0f);
            const ChannelAssignments* channels = material.SetPass(0, passContext, subShader);
            // The quad sits at the near plane: every covered pixel passes.
            SetStates(device, kCullOff, kCompareAlways, ProbeStencil(false), kStencilBitNonBackground);
            DrawViewportQuad(device, camera, channels, Rectf(0, 0, 1, 1), near * 1.001f);
            continue;
        }
        // Must be set before SetPass, because a covering probe earlier in the loop may have left
        // the value at 1.
        passContext.properties.SetFloat(props.lightAsQuad, 0, 0.0f);
        if (cube == nullptr)
            continue;
        if (draw.marked)
        {
            // The marking draw comes first, since the stencil test of the shading draw demands the
            // bit it leaves.
            if (const ChannelAssignments* mark =
                    SetupLightStencilMarkStates(device, passContext, 0, int(kStencilBitNonBackground)))
                DrawMeshWithMatrix(*mark, *cube, draw.box, -1);
            device.SetBlendState(device.CreateBlendState(GfxBlendState()));
        }
        const ChannelAssignments* channels = material.SetPass(0, passContext, subShader);
        const int reference = int(draw.marked ? kStencilBitNonBackground | kStencilBitLightVolume
                                              : kStencilBitNonBackground);
        // The near plane may cut away the front faces of such a box, so its back faces are drawn,
        // and they pass where they lie behind the scene's surface. marked and crossesNear exclude
        // each other, so no mark is expected here.
        if (draw.crossesNear)
            SetStates(device, kCullFront, kCompareGreater, ProbeStencil(false), reference);
        else
            SetStates(device, kCullBack, kCompareLessEqual, ProbeStencil(draw.marked), reference);
        if (channels != nullptr)
            DrawMeshWithMatrix(*channels, *cube, draw.box, -1);
    }
    // Turns the stencil test off again so that the last probe's state does not reach the event or
    // later passes.
    device.SetStencilState(device.CreateStencilState(disabled), 0);
    RunCameraEvent(camera, kCameraEventReflectionsEnd);
    return target;
}

// Needs a material with at least two passes; with one pass, or without a lighting target, the
// lighting buffer stays as it is.
void BlendReflectionsIntoLighting(RenderLoopContext& context, Material& material, RenderTexture* reflections,
                                  RenderTexture* lightingTarget, RenderSurfaceBase* cameraDepth, bool hdr,
                                  ShaderPassContext& passContext)
{
    const Shader* shader = material.GetShader();
    if (shader == nullptr || material.GetPassCount() <= 1 || lightingTarget == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    const Properties& props = Props();
    // HDR adds: 0.5 in the buffer and 0.4 from the reflections give 0.9. LDR multiplies, giving
    // 0.2, as that buffer holds encoded light which the final pass decodes.
    material.SetFloat(props.srcBlend, hdr ? kBlendOne : kBlendDstColor);
    material.SetFloat(props.dstBlend, hdr ? kBlendOne : kBlendZero);
    passContext.properties.SetTexture(props.reflections, reflections);
    passContext.properties.SetFloat(props.lightAsQuad, 0, 1.0f);
    RenderSurfaceBase* color = lightingTarget->GetColorSurface();
    RenderTexture::SetActiveMRT(1, &color, cameraDepth, &lightingTarget, 0, -1, 0, 0);
    DeviceViewProjMatricesState saved(device);
    SetPixelSpaceMatrices(false, device, 0.0f, camera.GetFar());
    const ChannelAssignments* channels = material.SetPass(1, passContext, shader->GetActiveSubShaderIndex());
    DrawViewportQuad(device, camera, channels, Rectf(0, 0, 1, 1), camera.GetNear() * 1.001f);
}
