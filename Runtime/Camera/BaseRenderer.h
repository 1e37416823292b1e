#pragma once
// The record every drawable shares with the render nodes made from it, and
// the node-filling helpers that the generic flatten path and the per-type
// extraction jobs have in common.
//
// Thread contract: construction, the virtual operations and the scene
// bookkeeping run on the main thread. FillRenderNodeBase, UpdateNodeProbes
// and TryFillNodeMaterials may run on extraction jobs; they write only the
// node, the renderer's probe hint and the job's own allocator view.

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class BaseRenderer;
class PageBuffer;
class ShaderPropertySheet;
struct RenderNode;

using SceneHandle = std::int32_t;
constexpr SceneHandle kInvalidSceneHandle = -1;

enum RendererType : int
{
    kRendererMesh = 1,
    kRendererSprite = 3,
    kRendererCanvasBatch = 9,
    kRendererTypeCount = 16,
};
// Ids up to this one are components that carry an instance id.
constexpr int kLastComponentRendererType = 8;


// Bits of the 24-bit flags word (16-bit half plus 8-bit half).
enum : std::uint32_t
{
    kRendererTypeMask = 0x3F,
    kCastShadowsShift = 6,
    kCastShadowsMask = 3u << kCastShadowsShift,
    kReceiveShadowsBit = 1u << 8,
    kMotionVectorsBit = 1u << 10,
    kRendererVisibleBit = 1u << 11,
    kSkipProbeInterpolationBit = 1u << 12,
    kReflectionProbeUsageShift = 13,
    kReflectionProbeUsageMask = 3u << kReflectionProbeUsageShift,
    kLightProbeUsageShift = 15,
    kLightProbeUsageMask = 3u << kLightProbeUsageShift,
};

enum LightProbeUsage : std::uint32_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
    kLightProbeUsageCustom = 3,
};

struct TransformInfo
{
    Matrix4x4f worldMatrix;
    Matrix4x4f prevWorldMatrix;
    AABB worldAABB;
    AABB localAABB;
    std::uint32_t transformType;
};

// The renderer's transform and flag block; a render node starts with a copy.
struct BaseRendererData
{
    TransformInfo transformInfo;
    std::uint32_t sortingKey;
    Vector4f lightmapST;
    Vector4f lightmapSTDynamic;
    std::uint16_t lightmapIndex;
    std::uint16_t lightmapIndexDynamic;
    std::int32_t lightProbeHint;
    std::uint16_t flags;
    std::uint8_t flagsHigh;
    // Last, beside the node fields that clearing a render node reads.
    ShaderPropertySheet* customProperties;

    std::uint32_t GetFlags() const { return flags | (std::uint32_t(flagsHigh) << 16); }
    void SetFlags(std::uint32_t value)
    {
        flags = std::uint16_t(value);
        flagsHigh = std::uint8_t(value >> 16);
    }
    // Culling jobs read the type and shadow bits while the main thread sets
    // the visible bit of the same word: both sides go through atomics.
    std::uint16_t LoadFlags() const
    {
        return std::atomic_ref<std::uint16_t>(const_cast<std::uint16_t&>(flags)).load(std::memory_order_relaxed);
    }
    int GetRendererType() const { return LoadFlags() & kRendererTypeMask; }
    int GetCastShadows() const { return (LoadFlags() & kCastShadowsMask) >> kCastShadowsShift; }
    std::uint32_t GetLightProbeUsage() const { return (GetFlags() & kLightProbeUsageMask) >> kLightProbeUsageShift; }
};

// One registered renderer as culling reads it (scene and intermediate lists).
struct RendererSceneEntry
{
    BaseRenderer* renderer;
    std::uint32_t layer;
    std::int32_t occlusionIndex;
    std::uint16_t lodManagerIndex;
    std::uint16_t lodGroupIndex;
    std::uint32_t lodMask;
    std::uint8_t willRender;
    std::uint8_t boundsQueued;
    std::uint8_t removalPending;
};
static_assert(sizeof(RendererSceneEntry) == 32);

struct RenderNodeRequest
{
    BaseRenderer* renderer;
    float lodFade;
    std::uint32_t nodeIndex;
    PageBuffer* allocator;
};

constexpr std::uint32_t kNoRenderNode = 0xFFFFFFFFu;

// While one lives on a thread, the property sheet references that
// FillRenderNodeBase takes there come from blocks reserved in one atomic
// step when renderers in a row share a sheet, instead of one contended
// increment per node. Each node still owns one reference; the destructor
// hands back what was reserved and not used. Extraction jobs hold one.
class NodeReferenceBatch
{
public:
    NodeReferenceBatch();
    ~NodeReferenceBatch();
    NodeReferenceBatch(const NodeReferenceBatch&) = delete;
    NodeReferenceBatch& operator=(const NodeReferenceBatch&) = delete;

    // Adds one reference to sheet (not null) for a node.
    static void TakeSheetReference(ShaderPropertySheet* sheet);

private:
    void ReturnUnused();
    [[gnu::noinline]] static void TakeSheetReferenceSlow(NodeReferenceBatch* batch, ShaderPropertySheet* sheet);

    NodeReferenceBatch* m_Outer;
    ShaderPropertySheet* m_Sheet = nullptr;
    std::int32_t m_Reserved = 0;
    std::int32_t m_Block = 1;
};

class BaseRenderer
{
public:
    explicit BaseRenderer(int rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Fills nodes[request.nodeIndex]; returns the index, or kNoRenderNode.
    virtual std::uint32_t FlattenToRenderNode(RenderNode* nodes, const RenderNodeRequest& request);
    virtual void NotifyTypeCallbacks();
    virtual void RendererBecameVisible();
    virtual void RendererBecameInvisible();
    virtual std::uint32_t GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    virtual std::int32_t GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual std::int32_t GetStaticBatchMeshID() const { return 0; }
    virtual void UpdatePreviousWorldMatrix();
    virtual void UpdateTransformInfo() = 0;
    // The owning component's facts and the scene's word of a moved handle;
    // nothing owns an intermediate renderer.
    virtual std::int32_t GetOwnerInstanceID() const { return 0; }
    virtual const char* GetOwnerName() const { return nullptr; }
    virtual void SceneHandleMoved(SceneHandle handle) { (void)handle; }

    // Refreshes a dirty transform first.
    void GetTransformInfo(AABB& worldBounds);
    const TransformInfo& GetTransformInfoExpectUpToDate() const { return m_Data.transformInfo; }

    // Inline, defined beside RenderNode (RenderNodeQueue.h): extractors call
    // them once per node.
    inline void FillRenderNodeBase(RenderNode& node, float lodFade);
    void UpdateNodeProbes(RenderNode& node, PageBuffer& allocator);
    // After FillRenderNodeBase on the node.
    inline bool FillNodeMaterials(PageBuffer& allocator, RenderNode& node);
    inline bool TryFillNodeMaterials(PageBuffer& allocator, RenderNode& node);
    static void DisableNodeProbes(RenderNode& node);

    BaseRendererData& GetData() { return m_Data; }
    const BaseRendererData& GetData() const { return m_Data; }
    int GetRendererType() const { return m_Data.GetRendererType(); }
    bool IsVisibleInScene() const { return (m_Data.flags & kRendererVisibleBit) != 0; }
    // Instance id of the object whose proxy volume this renderer uses; 0 none.
    std::int32_t GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }
    void SetPropertySheet(ShaderPropertySheet* sheet);
    void SetTransformDirty() { m_TransformDirty = 1; }
    void SetBoundsDirty() { m_BoundsDirty = 1; }

protected:
    BaseRendererData m_Data;
    std::uint8_t m_TransformDirty = 1;
    std::uint8_t m_BoundsDirty = 1;
    std::int32_t m_ProbeAnchor = 0;
    std::int32_t m_LightProbeVolumeOverride = 0;

private:
    inline bool FillMaterials(PageBuffer& allocator, RenderNode& node, bool mayLoad);
    // Out of line: a renderer without materials pays only for the count.
    bool FillMaterialList(PageBuffer& allocator, RenderNode& node, int count, bool mayLoad);
    // The node's reference on its sheet (not null) and the sheet's hashes.
    static void TakeNodeSheet(RenderNode& node, ShaderPropertySheet* sheet);
};
