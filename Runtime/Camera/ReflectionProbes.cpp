/*
 * Keeps the list of reflection probes, renders the realtime ones and picks the probes that light a
 * renderer. RequestProbeUpdate turns a request into queued commands; Update rebuilds the context
 * from the probe list and then runs commands, which render into pooled textures, convolve their
 * mips and copy the result to the probe's own or a target texture. SelectReflectionProbes reads
 * only the context, a flat snapshot that can be copied, so changes to a probe show there after
 * RebuildContext or UpdateProbeEntry. The manager is a single instance that lives from
 * InitReflectionProbes to CleanupReflectionProbes.
 */
#include "Runtime/Camera/ReflectionProbes.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CubemapPasses.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/StandaloneRender.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/SpookyHash.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int kHiddenHideFlags = 61;
constexpr int kMinProbeResolution = 16;
constexpr int kMaxProbeResolution = 2048;
constexpr int kFilterTrilinear = 2;
// Lower limit for a card's width and height scale. The card's camera and its context entry both
// apply it, which keeps the two in step and avoids a division by zero.
constexpr float kMinCardScale = 0.01f;

ReflectionProbes* s_Manager = nullptr;
// Raised while a probe renders; render code tells probe renders apart by it.
int s_ProbeRendersInProgress = 0;

int CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Without render settings a single bounce is assumed, the case in which RenderProbeFaces blacks
// out the probe entries.
int ReflectionBounces()
{
    const RenderSettings* settings = GetRenderSettingsPointer();
    return settings != nullptr ? settings->m_ReflectionBounces : 1;
}

// The id map caches every live object; only ids it misses go to the
// persistent manager.
Object* ResolveInstanceIDCached(std::int32_t instanceID)
{
    return DereferenceInstanceID(instanceID);
}

// Gives null both for an id that does not resolve and for an object that is not a texture, so
// callers need one test for the two cases.
Texture* ResolveTexture(std::int32_t instanceID)
{
    return dynamic_cast<Texture*>(ResolveInstanceIDCached(instanceID));
}

std::int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

TextureID TextureIDOf(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : 0;
}

Vector3f ProbePosition(const ReflectionProbe& probe)
{
    return probe.transform != nullptr ? probe.transform->GetPosition() : Vector3f(0, 0, 0);
}

// The unscaled world axes of the probe's transform and its lossy scale.
struct ProbeFrame
{
    Vector3f right{1, 0, 0};
    Vector3f up{0, 1, 0};
    Vector3f forward{0, 0, 1};
    Vector3f position{0, 0, 0};
    Vector3f scale{1, 1, 1};
};

// Without a transform the defaults stand: world axes, the origin and a scale of one.
ProbeFrame GetProbeFrame(const ReflectionProbe& probe)
{
    ProbeFrame frame;
    if (probe.transform == nullptr)
        return frame;
    const Quaternionf rotation = probe.transform->GetRotation();
    frame.right = RotateVectorByQuat(rotation, Vector3f(1, 0, 0));
    frame.up = RotateVectorByQuat(rotation, Vector3f(0, 1, 0));
    frame.forward = RotateVectorByQuat(rotation, Vector3f(0, 0, 1));
    frame.position = probe.transform->GetPosition();
    frame.scale = probe.transform->GetLossyScale();
    return frame;
}

// Rounds the channels to steps of 1/255 and makes the colour opaque. A channel of 0.5 becomes
// int(127.5 + 0.5) = 128, thus 128/255; values above 1 are cut to 1.
ColorRGBAf QuantizedBackground(const ColorRGBAf& color)
{
    auto channel = [](float value) { return float(int(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f; };
    return ColorRGBAf(channel(color.r), channel(color.g), channel(color.b), 1.0f);
}

// Camera settings shared by cube and card renders.
void ApplyProbeCameraSettings(Camera& camera, const ReflectionProbe& probe)
{
    camera.SetBackgroundColor(QuantizedBackground(probe.backgroundColor));
    camera.SetNear(probe.nearClip);
    camera.SetFar(probe.farClip);
    camera.SetClearFlags(probe.clearFlags);
    camera.SetCullingMask(probe.cullingMask);
}

// Swaps the quality level's shadow distance for the probe's and back.
class ShadowDistanceScope
{
public:
    explicit ShadowDistanceScope(float distance) : m_Quality(GetQualitySettingsPointer())
    {
        if (m_Quality == nullptr)
            return;
        m_Saved = m_Quality->GetShadowDistance();
        // Negative distances count as zero.
        m_Quality->SetShadowDistance(std::max(distance, 0.0f));
    }
    ~ShadowDistanceScope()
    {
        if (m_Quality != nullptr)
            m_Quality->SetShadowDistance(m_Saved);
    }
    // A copy would write the saved distance back a second time, possibly after the outer scope has
    // ended.
    ShadowDistanceScope(const ShadowDistanceScope&) = delete;
    ShadowDistanceScope& operator=(const ShadowDistanceScope&) = delete;

private:
    QualitySettings* m_Quality;
    float m_Saved = 0.0f;
};

struct ProbeRenderScope
{
    ProbeRenderScope() { ++s_ProbeRendersInProgress; }
    ~ProbeRenderScope() { --s_ProbeRendersInProgress; }
};

// Renders the faces named by the mask, one bit per face, with the shared probe camera. That camera
// also serves card probes, so the orthographic flag, the rotation and the aspect are set here
// again instead of being taken as they are.
void RenderCubeProbe(Camera& camera, const ReflectionProbe& probe, RenderTexture* target, std::uint32_t faceMask,
                     bool occlusion)
{
    if (target == nullptr)
        return;
    // The second argument is true just when the mask covers all six faces. A time-sliced step such
    // as 1 << 2 = 4 draws one face, and the faces drawn by earlier steps are still needed.
    if (target->IsCreated())
        RenderTexture::DiscardContents(target, faceMask == 63, true);
    Transform* transform = camera.GetGameObject().QueryComponent<Transform>();
    // The faces are aligned to the world axes, so the probe's own rotation plays no part.
    transform->SetRotation(Quaternionf(0, 0, 0, 1));
    camera.SetOrthographic(false);
    ProbeRenderScope rendering;
    transform->SetPosition(ProbePosition(probe));
    ShadowDistanceScope shadows(probe.shadowDistance);
    ApplyProbeCameraSettings(camera, probe);
    camera.SetAspect(1.0f);
    camera.SetOcclusionCulling(occlusion);
    RenderToCubemap(camera, target, int(faceMask));
}

// Takes a flat picture of what lies behind the card, looking against its forward axis. The view's
// half height and half width are the card's y and x scale, the same lengths by which
// UpdateProbeEntry divides the card's axes.
void RenderCardProbe(Camera& camera, const ReflectionProbe& probe, RenderTexture* target, bool occlusion)
{
    const ProbeFrame frame = GetProbeFrame(probe);
    Transform* transform = camera.GetGameObject().QueryComponent<Transform>();
    // The camera looks back along the negative forward axis, so moving it forward by the near
    // distance puts its near plane on the card itself.
    transform->SetPosition(frame.position + frame.forward * probe.nearClip);
    Quaternionf rotation(0, 0, 0, 1);
    QuaternionFromLookDirection(-frame.forward, -frame.up, rotation);
    transform->SetRotation(rotation);
    ShadowDistanceScope shadows(probe.shadowDistance);
    ApplyProbeCameraSettings(camera, probe);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera.SetOrthographic(true);
    const float sx = std::max(frame.scale.x, kMinCardScale);
    const float sy = std::max(frame.scale.y, kMinCardScale);
    camera.SetOrthographicSize(sy);
    // The orthographic size gives the half height, and the aspect widens it: a scale of 4 by 2
    // gives a size of 2 and an aspect of 2, hence a half width of 4.
    camera.SetAspect(sx / sy);
    camera.SetOcclusionCulling(occlusion);
    camera.SetTargetTexture(target);
    StandaloneRender(camera, 4, nullptr, std::string());
}

// Joins the box and the data of one cube probe, which are held in two arrays under the same index.
// The index must be in range; SelectReflectionProbes sees to that for its anchor index.
ReflectionProbeShaderEntry EntryFromContext(const ReflectionProbesContext& context, int index)
{
    ReflectionProbeShaderEntry entry;
    const AABB& box = context.cubeBoxes[std::size_t(index)];
    const CubeProbeData& data = context.cubeData[std::size_t(index)];
    entry.boxCenter = box.m_Center;
    entry.boxExtents = box.m_Extent;
    entry.textureID = data.textureID;
    entry.decode = data.decode;
    entry.probePosition = data.position;
    entry.boxProjection = data.boxProjection;
    return entry;
}

// Cuts the boxes axis by axis. On one axis, 0..2 and 1..5 share 1..2, giving a center of 1.5 and
// an extent of 0.5. Boxes that merely touch count as meeting, with an overlap of zero volume; when
// they are apart, the overlap is left unwritten.
bool Intersects(const AABB& a, const AABB& b, AABB& overlap)
{
    const Vector3f minA = a.GetMin(), maxA = a.GetMax(), minB = b.GetMin(), maxB = b.GetMax();
    Vector3f lo, hi;
    for (int i = 0; i < 3; ++i)
    {
        lo[i] = std::max(minA[i], minB[i]);
        hi[i] = std::min(maxA[i], maxB[i]);
        if (lo[i] > hi[i])
            return false;
    }
    overlap = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    return true;
}

// Every face of inner lies within outer; touching faces count as inside.
bool IsInside(const AABB& inner, const AABB& outer)
{
    const Vector3f minI = inner.GetMin(), maxI = inner.GetMax(), minO = outer.GetMin(), maxO = outer.GetMax();
    for (int i = 0; i < 3; ++i)
        if (minI[i] < minO[i] || maxI[i] > maxO[i])
            return false;
    return true;
}

struct ProbeCandidate
{
    int index;
    float weight;
    int importance;
};

// Orders candidates: higher importance, then (beyond a small margin) the
// larger weight, then the box center nearer the renderer's.
bool CompareCandidates(const ReflectionProbesContext& context, const Vector3f& center, const ProbeCandidate& a,
                       const ProbeCandidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    // The squared difference makes the margin about 0.0032 in volume. Weights of 1.000 and 1.002
    // differ by 0.000004 when squared and go on to the distance test, while 1.00 and 1.01 give
    // 0.0001 and the larger wins.
    const float difference = a.weight - b.weight;
    if (difference * difference > 0.00001f)
        return a.weight > b.weight;
    return SqrMagnitude(context.cubeBoxes[std::size_t(a.index)].m_Center - center) <
           SqrMagnitude(context.cubeBoxes[std::size_t(b.index)].m_Center - center);
}

// Gives the share of the first entry in the blend. The weights are overlap volumes, so dividing
// one by the renderer's volume tells how much of the renderer that probe covers.
float ComputeProbeBlendFactor(const ReflectionProbesContext& context, const AABB& bounds,
                              const ProbeCandidate* candidates, int count, int usage)
{
    const Vector3f size = bounds.GetSize();
    // The floor keeps flat bounds, such as those of a plane with no thickness, from causing a
    // division by zero.
    const float volume = std::max(size.x * size.y * size.z, 0.00001f);
    const float w1 = candidates[0].weight;
    const float w2 = count > 1 ? candidates[1].weight : 0.0f;
    if (w2 > 0.0f)
    {
        const int i1 = candidates[0].importance;
        const int i2 = candidates[1].importance;
        // The more important probe counts as far as it covers the renderer, and the other fills
        // the rest: a volume of 8 with an overlap of 6 gives 0.75, whatever the second weight is.
        if (i1 > i2)
            return w1 / volume;
        if (i2 > i1)
            return 1.0f - w2 / volume;
        const AABB& box1 = context.cubeBoxes[std::size_t(candidates[0].index)];
        const AABB& box2 = context.cubeBoxes[std::size_t(candidates[1].index)];
        // A probe nested in a larger one of equal importance is treated like a more important one,
        // so it takes over fully where it covers the renderer.
        if (IsInside(box1, box2))
            return w1 / volume;
        if (IsInside(box2, box1))
            return 1.0f - w2 / volume;
        // Neither box contains the other, so the overlaps are compared with one another: weights
        // of 6 and 2 give 6 / 8 = 0.75.
        return w1 / (w1 + w2);
    }
    // With a lone probe, usage 2 fades towards the default reflection, which
    // SelectReflectionProbes puts in the second entry. An overlap of 2 in a volume of 8 gives
    // 0.25; other usages take the probe at full strength.
    if (usage == 2)
        return std::clamp(w1 / volume, 0.0f, 1.0f);
    return 1.0f;
}

void GrowToEnclose(ReflectionProbeShaderEntry& entry, const AABB& bounds)
{
    Vector3f lo = entry.boxCenter - entry.boxExtents;
    Vector3f hi = entry.boxCenter + entry.boxExtents;
    for (const Vector3f& corner : {bounds.GetMin(), bounds.GetMax()})
        for (int i = 0; i < 3; ++i)
        {
            lo[i] = std::min(lo[i], corner[i]);
            hi[i] = std::max(hi[i], corner[i]);
        }
    entry.boxCenter = (lo + hi) * 0.5f;
    entry.boxExtents = (hi - lo) * 0.5f;
}

// Render data is pooled by its settings and kept after use, so a change of scene is the point at
// which the pooled textures are destroyed.
void OnActiveSceneChanged(int, int)
{
    if (s_Manager != nullptr)
        s_Manager->ClearRenderDataPool(true);
}
} // namespace

void ClearProbeBlend(ReflectionProbeBlend& blend)
{
    std::memset(static_cast<void*>(&blend), 0, sizeof(blend));
}

// ---------------------------------------------------------------------------
// Free functions

Vector4f GetDecodeValues(const Texture* texture, float intensity)
{
    if (texture == nullptr)
        return GetTextureDecodeValues(0, 0);
    // The texture's stored colour space matters just when the active colour space is 1; otherwise
    // 0 is passed on. The intensity is folded into the decode values, so shaders get both in one
    // vector.
    const int colorSpace = GetActiveColorSpace() == 1 ? texture->GetStoredColorSpace() : 0;
    return GetTextureDecodeValuesWithMultiplier(texture->GetUsageMode(), colorSpace, intensity);
}

// Custom and baked ids are returned without checking that they resolve; UpdateProbeEntry falls
// back to a black texture when they do not.
std::int32_t GetProbeTextureID(const ReflectionProbe& probe)
{
    switch (probe.mode)
    {
    case kReflectionProbeCustom:
        return probe.customBakedTexture;
    case kReflectionProbeRealtime:
        // The valid flag is raised by BlendIntoProbeTexture, so until the first update has
        // finished the black cube stands in for the probe's texture.
        if (probe.realtimeTexture != 0 && probe.realtimeTextureValid && ResolveTexture(probe.realtimeTexture))
            return probe.realtimeTexture;
        return InstanceIDOf(GetBlackCubeTexture());
    case kReflectionProbeBaked:
        return probe.bakedTexture;
    default:
        ReportLogEntry(Format("Unknown probe mode: %d", probe.mode).c_str(), 0, __FILE__, __LINE__, kLogModeError,
                       probe.instanceID);
        return 0;
    }
}

Vector4f GetProbeDecodeValues(const ReflectionProbe& probe)
{
    return GetDecodeValues(ResolveTexture(GetProbeTextureID(probe)), probe.intensity);
}

// The box stays aligned to the world axes: the transform adds its position, but not its rotation
// or scale. Negative sizes are accepted, so a size of (-4, 2, 6) gives extents of (2, 1, 3).
AABB GetProbeWorldAABB(const ReflectionProbe& probe)
{
    const Vector3f size = probe.boxSize;
    return AABB(ProbePosition(probe) + probe.boxOffset,
                Vector3f(std::fabs(size.x), std::fabs(size.y), std::fabs(size.z)) * 0.5f);
}

// Keeps the size within 16..2048 and logs a warning when it has to change it: 10 becomes 16 and
// 4096 becomes 2048. The probe's own field is not altered, so the warning returns on the next
// call.
int ClampProbeResolution(const ReflectionProbe& probe)
{
    int size = probe.resolution;
    if (size < kMinProbeResolution)
    {
        ReportLogEntry(Format("The minimum cubemap resolution is %d. The reflection probe '%s' will use this "
                              "resolution instead when baking the cubemap.",
                              kMinProbeResolution, probe.name.c_str())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, probe.instanceID);
        size = kMinProbeResolution;
    }
    else if (size > kMaxProbeResolution)
    {
        ReportLogEntry(Format("The maximum cubemap resolution is %d. The reflection probe '%s' will use this "
                              "resolution instead when baking the cubemap.",
                              kMaxProbeResolution, probe.name.c_str())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, probe.instanceID);
        size = kMaxProbeResolution;
    }
    return size;
}

// Mips are of use when shaders can choose the level to read. Without them ConvolveProbeTextures
// skips its work, and the probe keeps just its sharp top level.
bool ProbeTexturesUseMips()
{
    const GfxDevice* device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20)
        return caps.gles.hasShaderTextureLod;
    return caps.shaderLevel > 20;
}

RenderTexture* CreateProbeTexture(const ReflectionProbe& probe, bool useMips)
{
    const int size = ClampProbeResolution(probe);
    RenderTexture* texture = static_cast<RenderTexture*>(
        Produce(RenderTexture::kClassID, 0, kMemBaseObject, ObjectCreationMode::Default));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->FinishLoad(AwakeFromLoadMode::Created);
    texture->SetHideFlags(kHiddenHideFlags);
    texture->SetName(probe.name.c_str());
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->SetColorFormat(probe.hdr ? kRTFormatDefaultHDR : kRTFormatDefault);
    texture->SetDepthFormat(0);
    texture->SetDimension(probe.type == kReflectionProbeCard ? kRTDimension2D : kRTDimensionCube);
    // HDR textures are never marked sRGB; others are when the active colour space is 1.
    texture->SetSRGB(GetActiveColorSpace() == 1 && !probe.hdr);
    texture->SetMipMap(useMips);
    // The lower mips are written by ConvolveCubemap, so they must not be generated from the top
    // level.
    texture->SetGenerateMips(false);
    if (useMips)
        texture->SetFilterMode(kFilterTrilinear);
    texture->SetAnisoLevel(0);
    // Comes last, since the size, format and mip settings above decide what is created.
    texture->Create();
    return texture;
}

// Queues the work and returns the probe's render id, which is the frame of its latest accepted
// request. A refused request returns the earlier id unchanged. Nothing is rendered here; the
// commands run in ProcessCommands.
std::int32_t RequestProbeUpdate(ReflectionProbe& probe, int timeSlicingMode, std::int32_t targetTexture, bool force)
{
    ReflectionProbes* manager = GetReflectionProbes();
    if (manager == nullptr || !manager->HasProbe(probe))
    {
        ReportLogEntry("Attempting to update a disabled Reflection Probe. Action will be ignored.", 0, __FILE__,
                       __LINE__, kLogModeWarning, probe.instanceID);
        return probe.renderId;
    }
    // A probe whose update is still under way is left alone unless the caller forces it, which
    // keeps repeated requests from piling up commands.
    if (probe.updatePending && !force)
        return probe.renderId;
    probe.updatePending = false;
    probe.renderData = nullptr;
    probe.targetTexture = targetTexture;
    if (timeSlicingMode == kProbeTimeSlicingNone)
    {
        probe.needsUpdate = true;
        // One command of type 3 does the whole update at once, with bit mask 63 for all six faces.
        // Probes of the other modes get no command on this path.
        if (probe.mode == kReflectionProbeRealtime)
            manager->QueueCommand({&probe, 63, 3});
    }
    else
    {
        // Since ProcessCommands runs one time-sliced command per call, this choice sets the length
        // of the update: six faces and two convolution steps take eight calls, all faces together
        // take three.
        if (timeSlicingMode == kProbeTimeSlicingIndividualFaces)
            for (int face = 0; face < 6; ++face)
                manager->QueueCommand({&probe, 1u << face, 0});
        else
            manager->QueueCommand({&probe, 63, 0});
        // The order matters: the first mip is convolved from the rendered faces, the rest follows,
        // and type 2 also finishes the update and returns the render data.
        manager->QueueCommand({&probe, 63, 1});
        manager->QueueCommand({&probe, 63, 2});
        probe.updatePending = true;
    }
    probe.renderId = CurrentFrame();
    return probe.renderId;
}

// The arrays are copied by value, so later changes to the manager's context do not reach the copy.
// Slot numbers stay the same, and a probe's context index fits both.
void CopyReflectionProbesContext(ReflectionProbesContext& destination, const ReflectionProbesContext& source)
{
    destination.cubeBoxes.assign(source.cubeBoxes.begin(), source.cubeBoxes.end());
    destination.cubeData.assign(source.cubeData.begin(), source.cubeData.end());
    destination.cardBoxes.assign(source.cardBoxes.begin(), source.cardBoxes.end());
    destination.cardData.assign(source.cardData.begin(), source.cardData.end());
    destination.defaultBlend = source.defaultBlend;
}

void SelectReflectionProbes(const ReflectionProbesContext& context, const AABB& bounds, int anchorIndex,
                            int anchorImportance, int usage, ReflectionProbeBlend& out)
{
    const int probeCount = int(context.cubeBoxes.size());
    if (probeCount == 0)
    {
        out = context.defaultBlend;
        return;
    }
    // Only the first two of the sorted candidates are used: they are picked
    // in one pass, earlier probes first among equals as a stable sort would.
    const Vector3f center = bounds.m_Center;
    auto before = [&](const ProbeCandidate& a, const ProbeCandidate& b) {
        return CompareCandidates(context, center, a, b);
    };
    ProbeCandidate best[2] = {};
    int count = 0;
    // Keeps the best two in order. Offering importances 1, 5 and 3 leaves first {1}, then {5, 1},
    // and finally {5, 3}.
    auto offer = [&](const ProbeCandidate& candidate) {
        if (count == 0 || before(candidate, best[0]))
        {
            best[1] = best[0];
            best[0] = candidate;
        }
        else if (count == 1 || before(candidate, best[1]))
            best[1] = candidate;
        count = std::min(count + 1, 2);
    };
    if (anchorIndex != -1)
    {
        // An anchor index outside the context names no probe.
        if (anchorIndex < 0 || anchorIndex >= probeCount)
        {
            out = context.defaultBlend;
            return;
        }
        offer({anchorIndex, 1.0f, anchorImportance});
        // Marks the anchored case, in which the blend factor is 1 and the anchor's probe is used
        // alone.
        usage = 3;
    }
    else
    {
        for (int i = 0; i < probeCount; ++i)
        {
            AABB overlap;
            if (!Intersects(context.cubeBoxes[std::size_t(i)], bounds, overlap))
                continue;
            const Vector3f size = overlap.GetSize();
            // The weight is the overlap volume. Its floor gives a probe that only touches the
            // bounds a weight above zero, on which ComputeProbeBlendFactor relies to see a second
            // probe.
            offer({i, std::max(size.x * size.y * size.z, 0.00001f), context.cubeData[std::size_t(i)].importance});
        }
    }
    if (count == 0)
    {
        out = context.defaultBlend;
        return;
    }
    out.entries[0] = EntryFromContext(context, best[0].index);
    // With a single candidate, the second entry is the default reflection, so a factor below 1
    // fades into it.
    out.entries[1] = count > 1 ? EntryFromContext(context, best[1].index) : context.defaultBlend.entries[1];
    out.blendFactor = usage == 3 ? 1.0f : ComputeProbeBlendFactor(context, bounds, best, count, usage);
    // Done after the blend factor, which needs the probes' real boxes from the context. Just the
    // copies in the result grow, and the default entry is not among those visited.
    for (int i = 0; i < std::min(count, 2); ++i)
        if (out.entries[i].boxProjection != 0.0f)
            GrowToEnclose(out.entries[i], bounds);
}

void GetRendererProbeBlend(const ReflectionProbesContext& context, const RenderNode& node,
                           const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& out)
{
    const std::uint32_t usage = (node.rendererData.GetFlags() & kReflectionProbeUsageMask) >> kReflectionProbeUsageShift;
    // Usage 0 means the renderer takes no probes, and it gets the caller's blend rather than the
    // context's default.
    if (usage == 0)
    {
        out = defaultBlend;
        return;
    }
    const RenderNodeProbes& probes = GetRenderNodeProbes(node);
    SelectReflectionProbes(context, probes.probeSelectionBounds, probes.reflectionProbeIndex,
                           probes.reflectionProbeImportance, int(usage), out);
}

// Gives SelectReflectionProbes its bounds and anchor. An index of -1 tells it to search by
// overlap; any other index pins the renderer to that probe's slot, which holds until the context
// is next rebuilt.
void FindProbeAnchorBounds(const GameObject* anchor, const AABB& bounds, AABB& out, std::int16_t& anchorIndex,
                           std::int16_t& anchorImportance)
{
    anchorIndex = -1;
    anchorImportance = -1;
    if (anchor == nullptr)
    {
        out = bounds;
        return;
    }
    // The probe component (class 215) is outside this system: a game object
    // carries one when an enabled probe of the manager sits on it.
    if (const ReflectionProbes* manager = GetReflectionProbes())
        for (const ReflectionProbe* probe : manager->GetProbes())
        {
            if (probe->transform == nullptr || probe->transform->GetGameObjectPtr() != anchor)
                continue;
            if (probe->type == kReflectionProbeCube && probe->contextIndex != -1)
            {
                out = bounds;
                anchorIndex = std::int16_t(probe->contextIndex);
                // Importance is stored in 16 bits here, so it is clamped rather than wrapped:
                // 40000 becomes 32767.
                anchorImportance = std::int16_t(std::clamp(probe->importance, -32768, 32767));
                return;
            }
            // The anchor's probe is a card or has no slot yet, so it cannot be pinned and the
            // anchor's position is used instead.
            break;
        }
    const Transform* transform = anchor->QueryComponent<Transform>();
    // The renderer keeps its size but is moved to the anchor, so that renderers sharing an anchor
    // are tested around the same point.
    out = AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), bounds.m_Extent);
}

bool NodeUsesLightProbes(const RenderNode& node, bool lightProbesAvailable, bool secondFlag)
{
    const std::uint32_t flags = node.rendererData.GetFlags();
    const bool usesProbes = (((flags & kLightProbeUsageMask) != 0) && lightProbesAvailable) ||
                            ((flags & kSkipProbeInterpolationBit) != 0 && secondFlag);
    // An index below 0xFFFE in either lightmap field rules light probes out: a node with lightmap
    // index 3 gives false whatever its flags say.
    return usesProbes && node.rendererData.lightmapIndex >= 0xFFFE && node.rendererData.lightmapIndexDynamic >= 0xFFFE;
}

// ---------------------------------------------------------------------------
// The manager

ReflectionProbes::ReflectionProbes()
{
    ClearProbeBlend(m_Context.defaultBlend);
}

ReflectionProbes::~ReflectionProbes()
{
    // Emptied without destroying textures: the object registry owns them and
    // may already have let them go.
    ClearRenderDataPool(false);
}

// Adding a probe twice has no effect. The probe gets its place in the context at the next
// RebuildContext.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    if (!HasProbe(probe))
        m_Probes.push_back(&probe);
}

void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    auto it = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (it != m_Probes.end())
        m_Probes.erase(it);
    // With -1 the probe no longer refers to a slot. The context itself still holds the old entry
    // until it is rebuilt, and queued commands stay queued.
    probe.contextIndex = -1;
}

// Commands and the probe list hold plain pointers, so both must let go of the probe before its
// memory ends.
void ReflectionProbes::ProbeDestroyed(ReflectionProbe& probe)
{
    RemoveProbe(probe);
    auto matches = [&](const ProbeUpdateCommand& command) { return command.probe == &probe; };
    m_ImmediateCommands.erase(std::remove_if(m_ImmediateCommands.begin(), m_ImmediateCommands.end(), matches),
                              m_ImmediateCommands.end());
    m_TimeSlicedCommands.erase(std::remove_if(m_TimeSlicedCommands.begin(), m_TimeSlicedCommands.end(), matches),
                               m_TimeSlicedCommands.end());
    if (probe.renderData != nullptr)
        probe.renderData->free = true;
    probe.renderData = nullptr;
    if (Object* texture = DereferenceInstanceID(probe.realtimeTexture))
        DestroyObjectHighLevel(texture);
    probe.realtimeTexture = 0;
    probe.realtimeTextureValid = false;
}

bool ReflectionProbes::HasProbe(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

void ReflectionProbes::SetDefaultReflection(std::int32_t textureInstanceID, float intensity)
{
    m_DefaultTexture = textureInstanceID;
    m_DefaultIntensity = intensity;
    // The default blend is part of the context, so the new texture shows without waiting for the
    // next Update.
    RebuildContext();
}

std::int32_t ReflectionProbes::GetDefaultTextureID() const
{
    if (ResolveTexture(m_DefaultTexture) != nullptr)
        return m_DefaultTexture;
    return InstanceIDOf(GetBlackCubeTexture());
}

Vector4f ReflectionProbes::GetDefaultDecodeValues() const
{
    return GetDecodeValues(ResolveTexture(GetDefaultTextureID()), m_DefaultIntensity);
}

// Builds the reflection used where no probe applies. Both entries are the same, so mixing them
// gives the same result for any factor.
ReflectionProbeBlend ReflectionProbes::BuildDefaultBlend() const
{
    ReflectionProbeBlend blend;
    ClearProbeBlend(blend);
    ReflectionProbeShaderEntry entry;
    entry.boxCenter = Vector3f(0, 0, 0);
    const float infinity = std::numeric_limits<float>::infinity();
    // The infinite box has no edge within the scene, and box projection is off for it, so no
    // finite box is needed.
    entry.boxExtents = Vector3f(infinity, infinity, infinity);
    const Texture* texture = ResolveTexture(m_DefaultTexture);
    entry.textureID = std::int32_t(texture != nullptr ? TextureIDOf(texture) : GetBlackCubeTextureID());
    entry.decode = GetDecodeValues(texture != nullptr ? texture : ResolveTexture(GetDefaultTextureID()),
                                   m_DefaultIntensity);
    entry.probePosition = Vector3f(0, 0, 0);
    entry.boxProjection = 0.0f;
    blend.entries[0] = entry;
    blend.entries[1] = entry;
    blend.blendFactor = 0.0f;
    return blend;
}

// One hidden camera serves all probes. It is remembered by instance id, so if it has been
// destroyed the lookup fails and a new one is made.
Camera* ReflectionProbes::GetCamera()
{
    if (Camera* camera = dynamic_cast<Camera*>(DereferenceInstanceID(m_CameraID)))
        return camera;
    GameObject& gameObject =
        CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kHiddenHideFlags, {"Transform", "Camera"});
    Camera* camera = gameObject.QueryComponent<Camera>();
    m_CameraID = InstanceIDOf(camera);
    if (camera != nullptr)
        camera->SetEnabled(false);
    return camera;
}

// Numbers the slots afresh and stores them in the probes, so indices taken before this call may
// name another probe. Cubes and cards are counted apart: a list of cube, card, cube gets the slots
// 0, 0 and 1.
void ReflectionProbes::RebuildContext()
{
    const std::size_t count = m_Probes.size();
    m_Context.cubeBoxes.clear();
    m_Context.cubeData.clear();
    m_Context.cardBoxes.clear();
    m_Context.cardData.clear();
    m_Context.cubeBoxes.reserve(count);
    m_Context.cubeData.reserve(count);
    m_Context.cardBoxes.reserve(count);
    m_Context.cardData.reserve(count);
    m_Context.defaultBlend = BuildDefaultBlend();
    int cubes = 0;
    int cards = 0;
    for (ReflectionProbe* probe : m_Probes)
    {
        int slot = 0;
        if (probe->type == kReflectionProbeCube)
        {
            slot = cubes++;
            // The slot has to exist before UpdateProbeEntry runs, which writes only to indices
            // below the array's size.
            m_Context.cubeBoxes.push_back(AABB());
            m_Context.cubeData.push_back(CubeProbeData());
        }
        else if (probe->type == kReflectionProbeCard)
        {
            slot = cards++;
            m_Context.cardBoxes.push_back(CardProbeBox());
            m_Context.cardData.push_back(CardProbeData());
        }
        UpdateProbeEntry(*probe, slot);
    }
}

// Refreshes a single slot. FinishProbeUpdate uses it to show a new texture without rebuilding the
// rest; an index of -1 means the probe is not in the context and nothing is written.
void ReflectionProbes::UpdateProbeEntry(ReflectionProbe& probe, int index)
{
    if (index == -1)
        return;
    probe.contextIndex = index;
    const Texture* texture = ResolveTexture(GetProbeTextureID(probe));
    const std::int32_t textureID = std::int32_t(TextureIDOf(texture));
    if (probe.type == kReflectionProbeCube && std::size_t(index) < m_Context.cubeBoxes.size())
    {
        m_Context.cubeBoxes[std::size_t(index)] = GetProbeWorldAABB(probe);
        CubeProbeData& data = m_Context.cubeData[std::size_t(index)];
        data.textureID = textureID != 0 ? textureID : std::int32_t(GetBlackCubeTextureID());
        data.decode = GetDecodeValues(texture, probe.intensity);
        data.position = ProbePosition(probe);
        data.boxProjection = probe.boxProjection ? 1.0f : 0.0f;
        data.importance = probe.importance;
    }
    else if (probe.type == kReflectionProbeCard && std::size_t(index) < m_Context.cardBoxes.size())
    {
        const ProbeFrame frame = GetProbeFrame(probe);
        m_Context.cardBoxes[std::size_t(index)] = CardProbeBox{frame.position, frame.forward};
        CardProbeData& data = m_Context.cardData[std::size_t(index)];
        // Dividing by the scale lets a dot product give card coordinates. With an x scale of 4 the
        // vector is 0.25 long, and a point 4 units to the right, on the card's edge, gives 1.
        data.right = frame.right / std::max(frame.scale.x, kMinCardScale);
        data.up = frame.up / std::max(frame.scale.y, kMinCardScale);
        data.textureID = textureID != 0 ? textureID : std::int32_t(GetBlackTextureID());
        data.decode = GetDecodeValues(texture, probe.intensity);
    }
}

// Puts black in place of the probe's texture but keeps its box and position, so probe selection is
// unchanged. The change is temporary: RebuildContext writes the real texture back.
void ReflectionProbes::SetProbeEntryTexture(ReflectionProbe& probe)
{
    const int index = probe.contextIndex;
    if (index < 0)
        return;
    const Vector4f decode = GetDecodeValues(nullptr, 1.0f);
    if (probe.type == kReflectionProbeCube && std::size_t(index) < m_Context.cubeData.size())
    {
        m_Context.cubeData[std::size_t(index)].textureID = std::int32_t(GetBlackCubeTextureID());
        m_Context.cubeData[std::size_t(index)].decode = decode;
    }
    else if (probe.type == kReflectionProbeCard && std::size_t(index) < m_Context.cardData.size())
    {
        m_Context.cardData[std::size_t(index)].textureID = std::int32_t(GetBlackTextureID());
        m_Context.cardData[std::size_t(index)].decode = decode;
    }
}

// The order counts: requests made by the first step can run in this same call, and the rebuilt
// context gives the commands current positions and valid slot numbers.
bool ReflectionProbes::Update()
{
    ScheduleEveryFrameProbes();
    RebuildContext();
    return ProcessCommands();
}

void ReflectionProbes::ScheduleEveryFrameProbes()
{
    // A copy: a request may not change the list, but the walk stays safe.
    dynamic_array<ReflectionProbe*> probes(kMemTempAlloc);
    probes.assign(m_Probes.begin(), m_Probes.end());
    for (ReflectionProbe* probe : probes)
        if (probe->refreshMode == 1 && probe->mode == kReflectionProbeRealtime)
            RequestProbeUpdate(*probe, probe->timeSlicingMode, 0, false);
}

// Commands for probes outside the list are dropped. Type 3 goes to its own queue, at most one per
// probe, since a single one already does the full update; time-sliced steps are appended in the
// order given.
void ReflectionProbes::QueueCommand(const ProbeUpdateCommand& command)
{
    if (command.probe == nullptr || !HasProbe(*command.probe))
        return;
    if (command.commandType == 3)
    {
        for (const ProbeUpdateCommand& queued : m_ImmediateCommands)
            if (queued.probe == command.probe && queued.commandType == 3)
                return;
        m_ImmediateCommands.push_back(command);
        command.probe->updatePending = true;
        return;
    }
    m_TimeSlicedCommands.push_back(command);
}

// Runs all the immediate commands but just one time-sliced command per call, which spreads the
// cost over frames. Returns true when a type 2 command ran, the step that ends a time-sliced
// update.
bool ReflectionProbes::ProcessCommands()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    m_CachedRealtimeSetting = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    // With realtime probes switched off the queues are kept, and their commands run once the
    // setting is on again.
    if (m_CachedRealtimeSetting == 0)
        return false;
    bool finished = false;
    // Taken out first: a command may queue further ones.
    dynamic_array<ProbeUpdateCommand> immediate(kMemTempAlloc);
    immediate.assign(m_ImmediateCommands.begin(), m_ImmediateCommands.end());
    m_ImmediateCommands.clear();
    for (const ProbeUpdateCommand& command : immediate)
    {
        ExecuteProbeCommand(command);
        finished = finished || command.commandType == 2;
    }
    if (!m_TimeSlicedCommands.empty())
    {
        // Copied before the erase, which would leave a reference to the front element pointing at
        // the wrong command.
        const ProbeUpdateCommand command = m_TimeSlicedCommands.front();
        m_TimeSlicedCommands.erase(m_TimeSlicedCommands.begin());
        ExecuteProbeCommand(command);
        finished = finished || command.commandType == 2;
    }
    return finished;
}

// Gives the probe the same render data from its first step to its last, so the faces drawn in
// earlier calls are there for the convolution. FinishProbeUpdate ends the loan.
ProbeRenderData& ReflectionProbes::BorrowRenderData(ReflectionProbe& probe)
{
    if (probe.renderData == nullptr)
        probe.renderData = GetOrCreateRenderData(probe);
    return *probe.renderData;
}

void ReflectionProbes::ExecuteProbeCommand(const ProbeUpdateCommand& command)
{
    ReflectionProbe& probe = *command.probe;
    switch (command.commandType)
    {
    case 0:
        RenderProbeFaces(probe, command.faceMask);
        break;
    case 1:
        ConvolveProbeFirstMip(probe);
        break;
    case 2:
        ConvolveProbeRemainingMips(probe);
        break;
    case 3:
        // A pass finishes by updating the probe's entry in the context, so with more than one
        // bounce the next pass can pick up the reflections made by the one before.
        for (int bounce = 0; bounce < ReflectionBounces(); ++bounce)
        {
            RenderProbeFaces(probe, 63);
            ConvolveProbeFirstMip(probe);
            ConvolveProbeRemainingMips(probe);
        }
        break;
    default:
        break;
    }
}

void ReflectionProbes::RenderProbeFaces(ReflectionProbe& probe, std::uint32_t faceMask)
{
    // With one bounce, a probe must not pick up reflections from other probes or from its own
    // earlier result. All entries are black during the render, and the rebuild afterwards restores
    // them.
    const bool blackEntries = ReflectionBounces() == 1;
    if (blackEntries)
        for (ReflectionProbe* other : m_Probes)
            SetProbeEntryTexture(*other);
    ProbeRenderData& data = BorrowRenderData(probe);
    if (Camera* camera = GetCamera())
    {
        if (probe.type == kReflectionProbeCube)
            RenderCubeProbe(*camera, probe, data.textureA, faceMask, probe.useOcclusionCulling);
        else if (probe.type == kReflectionProbeCard)
            RenderCardProbe(*camera, probe, data.textureA, probe.useOcclusionCulling);
    }
    if (blackEntries)
        RebuildContext();
}

void ReflectionProbes::ConvolveProbeTextures(ReflectionProbe& probe, int startMip, int endMip, bool finish)
{
    ProbeRenderData& data = BorrowRenderData(probe);
    // Skipped for textures without mips, as there are no lower levels to fill. The second texture
    // of the render data is handed over along with the first.
    if (data.textureA != nullptr && data.textureA->HasMipMap())
        ConvolveCubemap(data.textureA, data.textureB, 1, 63, startMip, endMip, finish);
}

void ReflectionProbes::ConvolveProbeFirstMip(ReflectionProbe& probe)
{
    ConvolveProbeTextures(probe, 1, 1, false);
}

void ReflectionProbes::ConvolveProbeRemainingMips(ReflectionProbe& probe)
{
    // Starts at mip 2 because ConvolveProbeFirstMip has done mip 1, so the two steps have to run
    // in that order.
    ConvolveProbeTextures(probe, 2, -1, true);
    FinishProbeUpdate(probe);
}

// The result is copied out first, then the context entry is pointed at it. Only after that is the
// render data marked free, since another probe may then take it and draw over it.
void ReflectionProbes::FinishProbeUpdate(ReflectionProbe& probe)
{
    ProbeRenderData& data = BorrowRenderData(probe);
    BlendIntoProbeTexture(probe, data);
    UpdateProbeEntry(probe, probe.contextIndex);
    probe.needsUpdate = false;
    data.free = true;
    probe.renderData = nullptr;
}

void ReflectionProbes::BlendIntoProbeTexture(ReflectionProbe& probe, ProbeRenderData& data)
{
    if (RenderTexture* target = dynamic_cast<RenderTexture*>(DereferenceInstanceID(probe.targetTexture)))
    {
        // Both sources are the same texture, so the blend works as a plain copy.
        BlendCubemaps(data.textureA, data.textureA, target, 1.0f);
        if (Object* own = DereferenceInstanceID(probe.realtimeTexture))
            DestroyObjectHighLevel(own);
        // With a target texture the probe keeps no texture of its own, and a realtime probe then
        // shows the black cube in the context.
        probe.realtimeTexture = 0;
    }
    else
    {
        RenderTexture* own = dynamic_cast<RenderTexture*>(DereferenceInstanceID(probe.realtimeTexture));
        // The probe's own texture is made when its first update finishes and reused by later ones,
        // so its id stays the same.
        if (own == nullptr)
        {
            own = CreateProbeTexture(probe, ProbeTexturesUseMips());
            probe.realtimeTexture = InstanceIDOf(own);
        }
        BlendCubemaps(data.textureA, data.textureA, own, 1.0f);
        probe.realtimeTextureValid = true;
        probe.lastUpdateFrame = CurrentFrame();
    }
    probe.updatePending = false;
}

// Looks for a free pool entry made for the same settings and creates one if there is none. The
// entry is marked as taken before it is returned, so two probes under update do not share
// textures.
ProbeRenderData* ReflectionProbes::GetOrCreateRenderData(ReflectionProbe& probe)
{
    // The device's 8-byte value is 0 on both devices of this system.
    struct
    {
        std::uint64_t device = 0;
        std::int32_t type;
        std::int32_t resolution;
        std::uint8_t hdr;
        std::int32_t colorSpace;
        std::uint8_t linearLDR;
    } fields;
    fields.type = probe.type;
    fields.resolution = probe.resolution;
    fields.hdr = probe.hdr ? 1 : 0;
    fields.colorSpace = GetActiveColorSpace();
    fields.linearLDR = fields.colorSpace == 1 && !probe.hdr ? 1 : 0;
    // The fields are packed one after another, 8 + 4 + 4 + 1 + 4 + 1 = 22 bytes. Hashing the
    // struct itself would take in its padding, whose content is undefined, and equal settings
    // could give different keys.
    std::uint8_t bytes[22];
    std::size_t at = 0;
    auto put = [&](const void* value, std::size_t size) {
        std::memcpy(bytes + at, value, size);
        at += size;
    };
    put(&fields.device, 8);
    put(&fields.type, 4);
    put(&fields.resolution, 4);
    put(&fields.hdr, 1);
    put(&fields.colorSpace, 4);
    put(&fields.linearLDR, 1);
    std::uint64_t key[2] = {0, 0};
    SpookyHash::Hash128(bytes, at, &key[0], &key[1]);

    for (ProbeRenderData* data : m_RenderDataPool)
        if (data->free && data->key[0] == key[0] && data->key[1] == key[1])
        {
            data->free = false;
            return data;
        }
    void* memory = LabelledNew(sizeof(ProbeRenderData), kMemRenderer, 16, __FILE__, __LINE__);
    auto* data = new (memory) ProbeRenderData();
    data->key[0] = key[0];
    data->key[1] = key[1];
    const bool mips = ProbeTexturesUseMips();
    data->textureA = CreateProbeTexture(probe, mips);
    data->textureB = CreateProbeTexture(probe, mips);
    data->ownsTextures = true;
    data->free = false;
    m_RenderDataPool.push_back(data);
    return data;
}

void ReflectionProbes::ClearRenderDataPool(bool destroyTextures)
{
    // Pointers to pool entries are cleared before the entries are deleted. The commands are walked
    // too, because a probe removed from the list can still have commands waiting. An update caught
    // halfway borrows new render data at its next step.
    for (ReflectionProbe* probe : m_Probes)
        probe->renderData = nullptr;
    for (ProbeUpdateCommand& command : m_ImmediateCommands)
        command.probe->renderData = nullptr;
    for (ProbeUpdateCommand& command : m_TimeSlicedCommands)
        command.probe->renderData = nullptr;
    for (ProbeRenderData* data : m_RenderDataPool)
    {
        if (destroyTextures && data->ownsTextures)
        {
            DestroyObjectHighLevel(data->textureA);
            DestroyObjectHighLevel(data->textureB);
        }
        // The entries were built in labelled memory by placement new, so the destructor call and
        // the release are separate steps.
        data->~ProbeRenderData();
        LabelledDelete(data, kMemRenderer);
    }
    m_RenderDataPool.clear();
}

void InitReflectionProbes()
{
    // A second call keeps the existing manager and does not register the scene callback again.
    if (s_Manager != nullptr)
        return;
    void* memory = LabelledNew(sizeof(ReflectionProbes), kMemRenderer, 16, __FILE__, __LINE__);
    s_Manager = new (memory) ReflectionProbes();
    GlobalCallbacks::Get().activeSceneChange.Register(&OnActiveSceneChanged);
}

void CleanupReflectionProbes()
{
    // Unregistered first, so a scene change can no longer reach the manager while it is taken
    // down.
    GlobalCallbacks::Get().activeSceneChange.Unregister(&OnActiveSceneChanged);
    if (s_Manager == nullptr)
        return;
    s_Manager->~ReflectionProbes();
    LabelledDelete(s_Manager, kMemRenderer);
    s_Manager = nullptr;
}

// Null before InitReflectionProbes and after CleanupReflectionProbes, which is why callers test
// the result.
ReflectionProbes* GetReflectionProbes()
{
    return s_Manager;
}
