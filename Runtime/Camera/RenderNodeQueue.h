#pragma once
// The draw-time record of a visible renderer and the per-culling array of
// them, filled by extraction jobs and completed on the main thread.
//
// Thread contract: scheduling, the main-thread pass and Clear run on the main
// thread; range jobs write only their own node slots, allocator view,
// deferred list and release record; the render loops only read a finished
// queue. Clear hands the references of nodes it must walk to jobs when there
// are many; clean-ups run on the main thread.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/PageAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class JobQueue;
class RenderNodeQueue;
struct RenderNodeReleaseRecord;
class SharedMaterialData;
struct RendererSceneEntry;
struct ShaderPassContext;

struct RenderNodeMaterial
{
    SharedMaterialData* sharedMaterialData;
    std::int32_t customRenderQueue;
};

struct RenderNodeBatchItem
{
    std::int32_t nodeIndex;
    std::int32_t subsetIndex;
};

using RenderNodeDrawSingle = void(RenderNodeQueue& queue, int nodeIndex, ShaderPassContext& context, int subsetIndex);
using RenderNodeDrawSecond = void();
using RenderNodeDrawBatch = void(RenderNodeQueue& queue, const RenderNodeBatchItem* items, int count,
                                 bool allowDynamicBatching, ShaderPassContext& context);
using RenderNodeCleanup = void(RenderNodeQueue& queue, int nodeIndex);

// The draw callbacks that every node of one kind shares. A node points at its
// kind's table rather than carrying the three pointers: extraction stores one
// pointer instead of three, into a node 16 bytes smaller.
struct RenderNodeDrawFunctions
{
    RenderNodeDrawSingle* single;
    RenderNodeDrawSecond* second;
    RenderNodeDrawBatch* batch;
};

// The one table of the nodes drawn by these functions (the second draw
// function is never set).
template <RenderNodeDrawSingle* Single, RenderNodeDrawBatch* Batch = nullptr>
inline constexpr RenderNodeDrawFunctions kRenderNodeDraw{Single, nullptr, Batch};

enum : std::uint32_t
{
    kRenderNodeBatchable = 1,
    kRenderNodeNotStaticBatched = 2,
};

// A node's probe lookups, kept beside the node in the queue's pages: only lit
// passes read them, and extraction for any other pass then writes a smaller
// node per renderer.
struct RenderNodeProbes
{
    AABB probeSelectionBounds = AABB();
    float lightProbeWeights[4] = {};
    float lightProbeExtra = 0.0f;
    std::int32_t lightProbeTetrahedron = 0;
    std::int16_t lightProbeProxyVolumeIndex = -1;
    std::int16_t reflectionProbeIndex = -1;
    std::int16_t reflectionProbeImportance = -1;
};

struct RenderNode
{
    BaseRendererData rendererData;
    // The fields every node starts with at zero come first and together
    // (node kind to sort tie-break), so filling a node clears them in a few
    // wide stores.
    std::int32_t nodeKind;
    // Extraction reads these and the property sheet just before them back
    // for Clear: together they share a cache line or two.
    std::int32_t materialCount;
    RenderNodeMaterial* materials;
    RenderNodeCleanup* cleanup;
    std::int32_t meshSortID;
    std::int32_t staticBatchMeshID;
    float sortDistanceBias;
    std::uint32_t nodeFlags;
    // Null until the node's probes are looked up (lit passes only): read
    // through GetRenderNodeProbes, which gives the defaults for null.
    RenderNodeProbes* probes;
    std::int32_t* subsetIndices;
    void* drawData;
    // Null: the node draws nothing.
    const RenderNodeDrawFunctions* draw;
    std::uint16_t sortTieBreak;
    std::int32_t layer;
    float lodFade;
    std::int32_t propertySheetHashes[2];
    std::int32_t rendererInstanceID;
    BaseRenderer* renderer;

    RenderNodeDrawSingle* DrawSingle() const { return draw != nullptr ? draw->single : nullptr; }
    RenderNodeDrawSecond* DrawSecond() const { return draw != nullptr ? draw->second : nullptr; }
    RenderNodeDrawBatch* DrawBatch() const { return draw != nullptr ? draw->batch : nullptr; }
};

inline void BaseRenderer::FillRenderNodeBase(RenderNode& node, float lodFade)
{
    // Every field is written, so a slot needs no clearing beforehand and
    // nothing of a node that used the slot before can show through; the
    // extractors then set what their type fills. The fields that start at
    // zero lie together (node kind to sort tie-break): a few wide stores.
    node.rendererData = m_Data;
    std::memset(static_cast<void*>(&node.nodeKind), 0,
                offsetof(RenderNode, sortTieBreak) + sizeof(node.sortTieBreak) - offsetof(RenderNode, nodeKind));
    node.layer = std::int32_t(GetLayer());
    node.lodFade = lodFade;
    if (ShaderPropertySheet* sheet = node.rendererData.customProperties)
        TakeNodeSheet(node, sheet);
    else
    {
        node.propertySheetHashes[0] = 0;
        node.propertySheetHashes[1] = 0;
    }
    node.rendererInstanceID = GetRendererType() <= kLastComponentRendererType ? GetOwnerInstanceID() : 0;
    node.renderer = this;
}

inline bool BaseRenderer::FillMaterials(PageBuffer& allocator, RenderNode& node, bool mayLoad)
{
    // Without materials the node keeps what FillRenderNodeBase gave it: no
    // lists and a count of 0.
    const int count = GetMaterialCount();
    return count < 1 || FillMaterialList(allocator, node, count, mayLoad);
}

inline bool BaseRenderer::FillNodeMaterials(PageBuffer& allocator, RenderNode& node)
{
    return FillMaterials(allocator, node, true);
}

inline bool BaseRenderer::TryFillNodeMaterials(PageBuffer& allocator, RenderNode& node)
{
    return FillMaterials(allocator, node, false);
}

// What a node without looked-up probes reads.
inline constexpr RenderNodeProbes kNoRenderNodeProbes{};

inline const RenderNodeProbes& GetRenderNodeProbes(const RenderNode& node)
{
    return node.probes != nullptr ? *node.probes : kNoRenderNodeProbes;
}

// Extraction flags.
enum : std::uint32_t
{
    kExtractProjectors = 1,
    kExtractLightingData = 2,
    kExtractShadowCastersOnly = 4,
};

constexpr int kRendererListCount = 5;
// Extraction and Clear split the nodes into at most this many ranges.
constexpr int kMaxRenderNodeRanges = 16;

struct RendererCullingList
{
    const RendererSceneEntry* nodes = nullptr;
    const AABB* bounds = nullptr;
    int count = 0;
};

struct VisibleIndexList
{
    const std::int32_t* indices = nullptr;
    int count = 0;
};

struct RenderNodeDeferredItem
{
    std::int32_t listNumber;
    std::int32_t position;
};

struct RenderNodeExtractionHeader;

// Where a per-type extractor reads and writes. An extractor consumes one run
// of renderers of its type from position (up to end), writing a node at
// nextNode and advancing both, or deferring what it cannot finish.
struct RenderNodeExtractionCursor
{
    RenderNode* nodes;
    std::uint32_t nextNode;
    const std::int32_t* visibleIndices;
    std::int32_t listNumber;
    std::int32_t position;
    std::int32_t end;
    const RendererSceneEntry* sceneNodes;
    PageBuffer* allocator;
    dynamic_array<RenderNodeDeferredItem>* deferred;
    RenderNodeExtractionHeader* header;

    // Inline: extractors ask for it several times per renderer.
    BaseRenderer* CurrentRenderer() const { return sceneNodes[visibleIndices[position]].renderer; }
    std::uint32_t GetFlags() const;
    // The current renderer's level-of-detail fade for this camera.
    float GetLODFade() const;
};

using RenderNodeExtractor = void(RenderNodeExtractionCursor& cursor);
using RenderNodeScratchCreate = void*();
using RenderNodeScratchDestroy = void(void* scratch);

void RegisterRenderNodeExtractors(int rendererType, RenderNodeExtractor* mainThreadExtractor,
                                  RenderNodeExtractor* jobExtractor, RenderNodeScratchCreate* createScratch,
                                  RenderNodeScratchDestroy* destroyScratch);

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemoryLabel label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Runs every node's clean-up, releases the references the nodes hold and
    // drops the nodes and frees their side data; the node array's storage is
    // kept for the next extraction. A large queue releases on the job queue of
    // its last extraction (which must still exist), else on the global one.
    void Clear();

    // An extraction into an empty queue records, while its nodes are still in
    // the cache, the references they hold and which have a clean-up: Clear
    // then releases what was recorded and walks only the nodes added after
    // them. A node that drops what it holds without releasing it (a node
    // neutralised) needs nothing more. Code that gives an extracted node a
    // reference or a clean-up says so here, and releases itself whatever it
    // took away: Clear then walks every node.
    void ExtractedNodesChanged();

    int GetNodeCount() const { return m_NodeCount; }
    int GetExtraNodeCount() const { return m_ExtraNodeCount; }
    int size() const { return int(m_Nodes.size()); }
    RenderNode& GetNode(int index) { return m_Nodes[std::size_t(index)]; }
    const RenderNode& GetNode(int index) const { return m_Nodes[std::size_t(index)]; }
    RenderNode* GetNodes() { return m_Nodes.data(); }
    PageAllocator& GetAllocator() { return m_Allocator; }

    // Written by the extraction passes.
    dynamic_array<RenderNode> m_Nodes;
    int m_NodeCount = 0;
    int m_ExtraNodeCount = 0;
    PageAllocator m_Allocator;
    // The queue an extraction was given, until the next Clear; null: global.
    JobQueue* m_ExtractionJobQueue = nullptr;
    // The thread that last worked on each node range: the next extraction or
    // Clear gives a range back to the thread whose cache still holds it, as
    // a node written on one core and read or rewritten on another costs a
    // transfer per cache line.
    std::atomic<std::uintptr_t> m_RangeThreads[kMaxRenderNodeRanges] = {};
    // Made by the first extraction; kept, with its storage, for the next.
    RenderNodeReleaseRecord* m_ReleaseRecord = nullptr;
};

// Null when nothing is visible. levelOfDetailData is the per-manager
// level-of-detail results of the camera (LODCameraResults, or null for
// none); extractors read it through the cursor. With kExtractProjectors the
// camera manager's projectors add their nodes after the renderers' nodes.
// jobQueue null means the global queue (or inline work when there is none).
RenderNodeExtractionHeader* ScheduleRenderNodeExtraction(RenderNodeQueue& queue,
                                                         const RendererCullingList* rendererLists,
                                                         const VisibleIndexList* visibleLists,
                                                         const void* levelOfDetailData, std::uint32_t flags,
                                                         JobQueue* jobQueue = nullptr);
// Waits, runs the main-thread pass and frees the header; true when the node
// count differs from the one expected at scheduling. Null gives false.
bool FinishRenderNodeExtraction(RenderNodeExtractionHeader* header);
