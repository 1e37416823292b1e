#pragma once
// Reflection probes, the manager side. ReflectionProbes keeps the enabled
// probes, renders realtime ones through a hidden camera (spread over frames
// when asked), blurs the pictures into mip chains with the cube passes, keeps
// a compact snapshot of all probes (ReflectionProbesContext) that culling
// copies for each camera, and picks for each renderer up to two probes and a
// blend factor (SelectReflectionProbes).
//
// The probe component is not part of this system: ReflectionProbe holds the
// fields read and written here, plus the link to where the probe sits. The
// owner adds an enabled probe with AddProbe, takes a disabled one out with
// RemoveProbe (its queued commands still run) and calls ProbeDestroyed before
// the record goes away (its commands are dropped then: they hold plain
// pointers).
//
// Main thread, inside the frame's render step.

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"

#include <cstdint>
#include <string>

class Camera;
class GameObject;
class RenderTexture;
class Texture;
class Transform;
struct ProbeRenderData;

enum ReflectionProbeType : std::int32_t
{
    kReflectionProbeCube = 0,
    kReflectionProbeCard = 1,
};

enum ReflectionProbeMode : std::int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

enum ReflectionProbeTimeSlicing : std::int32_t
{
    kProbeTimeSlicingAllFacesAtOnce = 0,
    kProbeTimeSlicingIndividualFaces = 1,
    kProbeTimeSlicingNone = 2,
};

struct ReflectionProbe
{
    std::int32_t type = kReflectionProbeCube;
    std::int32_t mode = kReflectionProbeBaked;
    // 1: realtime probes re-render every frame.
    std::int32_t refreshMode = 0;
    std::int32_t timeSlicingMode = kProbeTimeSlicingAllFacesAtOnce;
    std::int32_t resolution = 128;
    std::int32_t importance = 1;
    Vector3f boxSize{10.0f, 10.0f, 10.0f};
    Vector3f boxOffset{0.0f, 0.0f, 0.0f};
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    std::uint32_t cullingMask = ~0u;
    std::uint32_t clearFlags = 1;
    ColorRGBAf backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    std::int32_t bakedTexture = 0;
    std::int32_t customBakedTexture = 0;
    float intensity = 1.0f;
    float blendDistance = 1.0f;
    bool hdr = true;
    bool boxProjection = false;
    bool useOcclusionCulling = true;

    bool updatePending = false;
    std::int32_t lastUpdateFrame = 0;
    std::int32_t renderId = 0;
    std::int32_t contextIndex = -1;
    bool needsUpdate = false;
    // Instance id of the probe's own cube (hidden, made on the first
    // finished update); valid once it holds a finished picture.
    std::int32_t realtimeTexture = 0;
    bool realtimeTextureValid = false;
    ProbeRenderData* renderData = nullptr;
    std::int32_t targetTexture = 0;

    // Where the owner sits: the world position and axes come from the
    // transform (the origin and identity without one).
    Transform* transform = nullptr;
    std::int32_t instanceID = 0;
    std::string name;
};

struct ProbeUpdateCommand
{
    ReflectionProbe* probe = nullptr;
    std::uint32_t faceMask = 63;
    // 0 render the faces, 1 blur mip 1, 2 blur the rest and finish, 3 all.
    std::int32_t commandType = 0;
};

struct ProbeRenderData
{
    std::uint64_t key[2] = {};
    bool free = true;
    RenderTexture* textureA = nullptr;
    RenderTexture* textureB = nullptr;
    bool ownsTextures = false;
};

struct CubeProbeData
{
    std::int32_t textureID = 0;
    Vector4f decode;
    Vector3f position;
    float boxProjection = 0.0f;
    std::int32_t importance = 0;
};

struct CardProbeBox
{
    Vector3f position;
    Vector3f forward;
};

struct CardProbeData
{
    Vector3f right;
    Vector3f up;
    std::int32_t textureID = 0;
    Vector4f decode;
};

// Fifteen 32-bit values, the order the shaders take them in.
struct ReflectionProbeShaderEntry
{
    Vector3f boxCenter;
    Vector3f boxExtents;
    std::int32_t textureID = 0;
    Vector4f decode;
    Vector3f probePosition;
    float boxProjection = 0.0f;
};
static_assert(sizeof(ReflectionProbeShaderEntry) == 60);

struct ReflectionProbeBlend
{
    ReflectionProbeShaderEntry entries[2];
    float blendFactor = 0.0f;
};
void ClearProbeBlend(ReflectionProbeBlend& blend);

struct ReflectionProbesContext
{
    dynamic_array<AABB> cubeBoxes{kMemRenderer};
    dynamic_array<CubeProbeData> cubeData{kMemRenderer};
    dynamic_array<CardProbeBox> cardBoxes{kMemRenderer};
    dynamic_array<CardProbeData> cardData{kMemRenderer};
    ReflectionProbeBlend defaultBlend;
};

class ReflectionProbes
{
public:
    ReflectionProbes();
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // The frame's work; true when a finishing step (type 2) ran.
    bool Update();

    void AddProbe(ReflectionProbe& probe);
    void RemoveProbe(ReflectionProbe& probe);
    void ProbeDestroyed(ReflectionProbe& probe);
    bool HasProbe(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    void SetDefaultReflection(std::int32_t textureInstanceID, float intensity);
    std::int32_t GetDefaultTextureID() const;
    Vector4f GetDefaultDecodeValues() const;
    ReflectionProbeBlend BuildDefaultBlend() const;

    Camera* GetCamera();
    void RebuildContext();
    void UpdateProbeEntry(ReflectionProbe& probe, int index);
    const ReflectionProbesContext& GetContext() const { return m_Context; }

    void ScheduleEveryFrameProbes();
    bool ProcessCommands();
    void QueueCommand(const ProbeUpdateCommand& command);
    ProbeRenderData* GetOrCreateRenderData(ReflectionProbe& probe);
    void ClearRenderDataPool(bool destroyTextures);

    std::size_t GetImmediateCommandCount() const { return m_ImmediateCommands.size(); }
    std::size_t GetTimeSlicedCommandCount() const { return m_TimeSlicedCommands.size(); }
    std::size_t GetRenderDataPoolSize() const { return m_RenderDataPool.size(); }

private:
    void ExecuteProbeCommand(const ProbeUpdateCommand& command);
    void RenderProbeFaces(ReflectionProbe& probe, std::uint32_t faceMask);
    void ConvolveProbeTextures(ReflectionProbe& probe, int startMip, int endMip, bool finish);
    void ConvolveProbeFirstMip(ReflectionProbe& probe);
    void ConvolveProbeRemainingMips(ReflectionProbe& probe);
    void FinishProbeUpdate(ReflectionProbe& probe);
    void BlendIntoProbeTexture(ReflectionProbe& probe, ProbeRenderData& data);
    // The probe's context entry shows black, so that a probe being rendered
    // does not see the reflections of others.
    void SetProbeEntryTexture(ReflectionProbe& probe);
    ProbeRenderData& BorrowRenderData(ReflectionProbe& probe);

    std::int32_t m_DefaultTexture = 0;
    float m_DefaultIntensity = 1.0f;
    std::int32_t m_CameraID = 0;
    dynamic_array<ReflectionProbe*> m_Probes{kMemRenderer};
    std::int32_t m_CachedRealtimeSetting = -1;
    dynamic_array<ProbeRenderData*> m_RenderDataPool{kMemRenderer};
    dynamic_array<ProbeUpdateCommand> m_ImmediateCommands{kMemRenderer};
    // First in, first out; short, so taking the front shifts the rest.
    dynamic_array<ProbeUpdateCommand> m_TimeSlicedCommands{kMemRenderer};
    ReflectionProbesContext m_Context;
};

void InitReflectionProbes();
void CleanupReflectionProbes();
// Null outside the render settings' class lifetime.
ReflectionProbes* GetReflectionProbes();

// Queues the update steps of an enabled probe; returns its renderId. A
// disabled probe logs a warning and keeps its renderId.
std::int32_t RequestProbeUpdate(ReflectionProbe& probe, int timeSlicingMode, std::int32_t targetTexture, bool force);

std::int32_t GetProbeTextureID(const ReflectionProbe& probe);
Vector4f GetProbeDecodeValues(const ReflectionProbe& probe);
Vector4f GetDecodeValues(const Texture* texture, float intensity);
AABB GetProbeWorldAABB(const ReflectionProbe& probe);
// The edge size a probe's textures get, with the warnings of the clamp.
int ClampProbeResolution(const ReflectionProbe& probe);
RenderTexture* CreateProbeTexture(const ReflectionProbe& probe, bool useMips);
bool ProbeTexturesUseMips();

void CopyReflectionProbesContext(ReflectionProbesContext& destination, const ReflectionProbesContext& source);
void GetRendererProbeBlend(const ReflectionProbesContext& context, const RenderNode& node,
                           const ReflectionProbeBlend& defaultBlend, ReflectionProbeBlend& out);
void SelectReflectionProbes(const ReflectionProbesContext& context, const AABB& bounds, int anchorIndex,
                            int anchorImportance, int usage, ReflectionProbeBlend& out);
// The probe-selection bounds of a renderer and the anchor's probe, if any.
void FindProbeAnchorBounds(const GameObject* anchor, const AABB& bounds, AABB& out, std::int16_t& anchorIndex,
                           std::int16_t& anchorImportance);
bool NodeUsesLightProbes(const RenderNode& node, bool lightProbesAvailable, bool secondFlag);
