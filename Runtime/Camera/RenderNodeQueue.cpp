#include "Runtime/Camera/RenderNodeQueue.h"

#include "Runtime/Camera/LODManager.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <new>

namespace
{
constexpr int kMaxExtractionJobs = kMaxRenderNodeRanges;
constexpr int kMinRenderersPerJob = 128;

struct ExtractorEntry
{
    RenderNodeExtractor* mainThread;
    RenderNodeExtractor* job;
    RenderNodeScratchCreate* createScratch;
    RenderNodeScratchDestroy* destroyScratch;
};
ExtractorEntry s_Extractors[kRendererTypeCount] = {};

void DeferEveryRenderer(RenderNodeExtractionCursor& cursor)
{
    const int type = cursor.CurrentRenderer()->GetRendererType();
    do
    {
        cursor.deferred->push_back({cursor.listNumber, cursor.position});
        ++cursor.position;
    } while (cursor.position < cursor.end && cursor.CurrentRenderer() != nullptr &&
             cursor.CurrentRenderer()->GetRendererType() == type);
}

void FlattenEveryRenderer(RenderNodeExtractionCursor& cursor);

// Counts releases of one record and hands them back together.
template <typename T>
class ReleaseBatch
{
public:
    explicit ReleaseBatch(MemoryLabel label) : m_Label(label) {}
    ~ReleaseBatch() { Flush(); }
    ReleaseBatch(const ReleaseBatch&) = delete;
    ReleaseBatch& operator=(const ReleaseBatch&) = delete;

    // Inline: Clear adds one or more per node.
    [[gnu::always_inline]] void Add(T* record)
    {
        if (record == m_Record)
        {
            ++m_Count;
            return;
        }
        if (record == nullptr)
            return;
        Flush();
        m_Record = record;
        m_Count = 1;
    }
    void Flush()
    {
        if (m_Record != nullptr)
            m_Record->Release(m_Label, m_Count);
        m_Record = nullptr;
        m_Count = 0;
    }

private:
    T* m_Record = nullptr;
    std::int32_t m_Count = 0;
    MemoryLabel m_Label;
};

thread_local char t_RangeToken;

// Each job of a group over count ranges takes one range: first one this
// thread worked on last time, else any left.
int ClaimRange(std::atomic<std::uint8_t>* claimed, std::atomic<std::uintptr_t>* threads, int count)
{
    const auto self = reinterpret_cast<std::uintptr_t>(&t_RangeToken);
    int chosen = -1;
    for (int r = 0; r < count && chosen < 0; ++r)
    {
        if (threads[r].load(std::memory_order_relaxed) == self && claimed[r].load(std::memory_order_relaxed) == 0 &&
            claimed[r].exchange(1) == 0)
            chosen = r;
    }
    for (int r = 0; r < count && chosen < 0; ++r)
    {
        if (claimed[r].load(std::memory_order_relaxed) == 0 && claimed[r].exchange(1) == 0)
            chosen = r;
    }
    threads[chosen].store(self, std::memory_order_relaxed);
    return chosen;
}

[[gnu::always_inline]] inline void ReleaseNodeReferences(const RenderNode& node,
                                                         ReleaseBatch<ShaderPropertySheet>& sheets,
                                                         ReleaseBatch<SharedMaterialData>& materials)
{
    sheets.Add(node.rendererData.customProperties);
    for (int m = 0; m < node.materialCount; ++m)
        materials.Add(node.materials[m].sharedMaterialData);
}

// Clear's share for the jobs: each range releases the references of its
// nodes without a clean-up and lists the others for the main thread, whose
// clean-ups must run before their nodes' references go.
struct alignas(64) NodeReleaseRange
{
    BlockRange range;
    dynamic_array<std::int32_t> cleanups{kMemTempJobAlloc};
};

struct NodeRelease
{
    RenderNodeQueue* queue;
    RenderNode* nodes;
    int rangeCount;
    std::atomic<std::uint8_t> claimed[kMaxExtractionJobs];
    NodeReleaseRange ranges[kMaxExtractionJobs];
};

void NodeReleaseJob(void* userData, unsigned)
{
    auto& release = *static_cast<NodeRelease*>(userData);
    NodeReleaseRange& range =
        release.ranges[ClaimRange(release.claimed, release.queue->m_RangeThreads, release.rangeCount)];
    ReleaseBatch<ShaderPropertySheet> sheets(kMemShader);
    ReleaseBatch<SharedMaterialData> materials(kMemMaterial);
    const std::uint64_t end = range.range.start + range.range.count;
    for (std::uint64_t i = range.range.start; i < end; ++i)
    {
        const RenderNode& node = release.nodes[i];
        if (node.cleanup != nullptr)
            range.cleanups.push_back(std::int32_t(i));
        else
            ReleaseNodeReferences(node, sheets, materials);
    }
}
} // namespace

struct RenderNodeExtractionJob
{
    RenderNodeExtractionHeader* header;
    std::uint32_t firstNode;
    std::uint32_t writtenNodes;
    PageBuffer allocator;
    dynamic_array<RenderNodeDeferredItem> deferred{kMemTempJobAlloc};
};

struct RenderNodeExtractionHeader
{
    RenderNodeQueue* queue;
    RendererCullingList lists[kRendererListCount];
    VisibleIndexList visible[kRendererListCount];
    const void* levelOfDetailData;
    std::uint32_t flags;
    int expectedCount;
    int jobCount;
    std::atomic<std::uint8_t> claimed[kMaxExtractionJobs];
    BlockRange ranges[kMaxExtractionJobs];
    RenderNodeExtractionJob jobs[kMaxExtractionJobs];
    void* scratch[kRendererTypeCount];
    JobQueue* jobQueue;
    JobFence fence;
};

std::uint32_t RenderNodeExtractionCursor::GetFlags() const
{
    return header->flags;
}

float RenderNodeExtractionCursor::GetLODFade() const
{
    return ComputeLODFade(static_cast<const LODCameraResults*>(header->levelOfDetailData),
                         sceneNodes[visibleIndices[position]]);
}

void RegisterRenderNodeExtractors(int rendererType, RenderNodeExtractor* mainThreadExtractor,
                                  RenderNodeExtractor* jobExtractor, RenderNodeScratchCreate* createScratch,
                                  RenderNodeScratchDestroy* destroyScratch)
{
    if (rendererType < 0 || rendererType >= kRendererTypeCount)
        return;
    s_Extractors[rendererType] = {mainThreadExtractor, jobExtractor, createScratch, destroyScratch};
}

RenderNodeQueue::RenderNodeQueue(MemoryLabel label) : m_Nodes(label), m_Allocator(label, "RenderNodeQueue")
{
}

RenderNodeQueue::~RenderNodeQueue()
{
    Clear();
}

void RenderNodeQueue::Clear()
{
    // Neighbouring nodes often hold the same sheet or material data, so a
    // run of references to one record goes back in one atomic step.
    ReleaseBatch<ShaderPropertySheet> sheets(kMemShader);
    ReleaseBatch<SharedMaterialData> materials(kMemMaterial);
    const int nodeCount = int(m_Nodes.size());
    JobQueue* jobQueue = nullptr;
    if (nodeCount >= 2 * kMinRenderersPerJob)
        jobQueue = m_ExtractionJobQueue != nullptr ? m_ExtractionJobQueue : GetJobQueue();
    m_ExtractionJobQueue = nullptr;
    const int jobCount =
        jobQueue != nullptr && jobQueue->GetWorkerCount() > 0
            ? jobQueue->CalculateJobCountWithMinIndicesPerJob(nodeCount, kMinRenderersPerJob)
            : 1;
    void* memory = jobCount > 1 ? LabelledAlloc(sizeof(NodeRelease), alignof(NodeRelease), kMemTempJobAlloc, 0,
                                                __FILE__, __LINE__)
                                : nullptr;
    if (memory != nullptr)
    {
        // The nodes were written on the threads that ran the extraction; jobs
        // read them there instead of pulling every node to this thread.
        auto* release = new (memory) NodeRelease();
        release->queue = this;
        release->nodes = m_Nodes.data();
        BlockRange ranges[kMaxExtractionJobs];
        release->rangeCount = ConfigureBlockRanges(ranges, nodeCount, jobCount);
        for (int i = 0; i < release->rangeCount; ++i)
            release->ranges[i].range = ranges[i];
        JobFence fence;
        jobQueue->ScheduleJobForEach(fence, &NodeReleaseJob, release, release->rangeCount, nullptr);
        jobQueue->WaitForJobGroup(fence.group, fence.version);
        for (int r = 0; r < release->rangeCount; ++r)
        {
            for (const std::int32_t index : release->ranges[r].cleanups)
            {
                RenderNode& node = m_Nodes[std::size_t(index)];
                node.cleanup(*this, index);
                ReleaseNodeReferences(node, sheets, materials);
            }
        }
        release->~NodeRelease();
        LabelledFree(release, kMemTempJobAlloc);
    }
    else
    {
        for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        {
            RenderNode& node = m_Nodes[i];
            if (node.cleanup != nullptr)
                node.cleanup(*this, int(i));
            ReleaseNodeReferences(node, sheets, materials);
        }
    }
    sheets.Flush();
    materials.Flush();
    // The array keeps its storage: the next extraction fills as many slots.
    m_Nodes.clear();
    m_NodeCount = 0;
    m_ExtraNodeCount = 0;
    m_Allocator.ReleaseAll();
}

namespace
{
void FlattenEveryRenderer(RenderNodeExtractionCursor& cursor)
{
    BaseRenderer* first = cursor.CurrentRenderer();
    const int type = first != nullptr ? first->GetRendererType() : -1;
    while (cursor.position < cursor.end)
    {
        BaseRenderer* renderer = cursor.CurrentRenderer();
        if (renderer == nullptr || renderer->GetRendererType() != type)
            break;
        const bool skip =
            (cursor.GetFlags() & kExtractShadowCastersOnly) != 0 && renderer->GetData().GetCastShadows() == 0;
        if (!skip)
        {
            const RenderNodeRequest request{renderer, cursor.GetLODFade(), cursor.nextNode, cursor.allocator};
            const std::uint32_t index = renderer->FlattenToRenderNode(cursor.nodes, request);
            if (index != kNoRenderNode)
                cursor.nextNode = index + 1;
        }
        ++cursor.position;
    }
}

// The camera manager's projectors, in ascending key order, each adding at
// most one node after the renderers' nodes; the key is the node's
// render-queue position.
void AddProjectorNodes(RenderNodeQueue& queue)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || manager->GetProjectors().empty())
        return;
    PageBuffer pageBuffer(queue.GetAllocator());
    for (const auto& [position, projector] : manager->GetProjectors())
    {
        const int index = queue.m_NodeCount + queue.m_ExtraNodeCount;
        if (projector != nullptr && index < queue.size())
            queue.m_ExtraNodeCount += AddProjectorNode(position, index, *projector, queue, pageBuffer);
    }
}

// The list holding concatenated index item and the position in it.
void LocateItem(const RenderNodeExtractionHeader& header, std::uint64_t item, int& list, int& position)
{
    list = 0;
    while (list < kRendererListCount && item >= std::uint64_t(header.visible[list].count))
    {
        item -= std::uint64_t(header.visible[list].count);
        ++list;
    }
    position = int(item);
}

RenderNodeExtractionCursor MakeCursor(RenderNodeExtractionHeader& header, RenderNodeExtractionJob& job, int list)
{
    RenderNodeExtractionCursor cursor{};
    cursor.nodes = header.queue->GetNodes();
    cursor.visibleIndices = header.visible[list].indices;
    cursor.listNumber = list;
    cursor.sceneNodes = header.lists[list].nodes;
    cursor.allocator = &job.allocator;
    cursor.deferred = &job.deferred;
    cursor.header = &header;
    return cursor;
}

void ExtractionJob(void* userData, unsigned)
{
    auto& header = *static_cast<RenderNodeExtractionHeader*>(userData);
    const int index = ClaimRange(header.claimed, header.queue->m_RangeThreads, header.jobCount);
    RenderNodeExtractionJob& job = header.jobs[index];
    const BlockRange& range = header.ranges[index];
    NodeReferenceBatch references;
    // Slots are not cleared beforehand: filling a node writes all of it
    // (FillRenderNodeBase), and a slot no renderer fills is never read.
    std::uint32_t nextNode = job.firstNode;
    std::uint64_t remaining = range.count;
    int list = 0;
    int position = 0;
    LocateItem(header, range.start, list, position);
    while (remaining > 0 && list < kRendererListCount)
    {
        RenderNodeExtractionCursor cursor = MakeCursor(header, job, list);
        cursor.nextNode = nextNode;
        cursor.position = position;
        const std::uint64_t available = std::uint64_t(header.visible[list].count - position);
        cursor.end = int(position + (remaining < available ? remaining : available));
        while (cursor.position < cursor.end)
        {
            BaseRenderer* renderer = cursor.CurrentRenderer();
            if (renderer == nullptr)
            {
                // A renderer whose removal waits for the end of rendering.
                ++cursor.position;
                continue;
            }
            const ExtractorEntry& entry = s_Extractors[renderer->GetRendererType()];
            RenderNodeExtractor* extractor =
                entry.mainThread != nullptr && entry.job != nullptr ? entry.job : &DeferEveryRenderer;
            const int before = cursor.position;
            extractor(cursor);
            if (cursor.position == before)
                DeferEveryRenderer(cursor);
        }
        remaining -= std::uint64_t(cursor.end - position);
        nextNode = cursor.nextNode;
        ++list;
        position = 0;
    }
    job.writtenNodes = nextNode - job.firstNode;
}
} // namespace

void CombineRenderNodeJobs(void* userData)
{
    auto& header = *static_cast<RenderNodeExtractionHeader*>(userData);
    RenderNode* nodes = header.queue->GetNodes();
    BlockRange written[kMaxExtractionJobs];
    std::uint64_t total = 0;
    for (int i = 0; i < header.jobCount; ++i)
    {
        written[i] = {header.ranges[i].start, header.jobs[i].writtenNodes, std::uint64_t(header.jobCount)};
        total += header.jobs[i].writtenNodes;
    }
    for (int i = 0; i < header.jobCount; ++i)
    {
        const std::uint64_t holeEnd = header.ranges[i].start + header.ranges[i].count;
        for (std::uint64_t hole = written[i].start + written[i].count; hole < holeEnd && hole < total; ++hole)
        {
            const std::int64_t moved = PopLastBlockRangeElement(written, header.jobCount, i);
            if (moved < 0)
                break;
            nodes[hole] = nodes[moved];
        }
    }
    header.queue->m_NodeCount = int(total);
}

RenderNodeExtractionHeader* ScheduleRenderNodeExtraction(RenderNodeQueue& queue,
                                                         const RendererCullingList* rendererLists,
                                                         const VisibleIndexList* visibleLists,
                                                         const void* levelOfDetailData, std::uint32_t flags,
                                                         JobQueue* jobQueue)
{
    int sum = 0;
    for (int i = 0; i < kRendererListCount; ++i)
        sum += visibleLists[i].count;
    if (sum == 0)
        return nullptr;
    void* memory = LabelledAlloc(sizeof(RenderNodeExtractionHeader), alignof(RenderNodeExtractionHeader),
                                 kMemTempJobAlloc, 0, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    auto* header = new (memory) RenderNodeExtractionHeader();
    header->queue = &queue;
    header->levelOfDetailData = levelOfDetailData;
    header->flags = flags;
    header->jobQueue = jobQueue != nullptr ? jobQueue : GetJobQueue();
    queue.m_ExtractionJobQueue = jobQueue;
    for (int i = 0; i < kRendererListCount; ++i)
    {
        header->lists[i] = rendererLists[i];
        header->visible[i] = visibleLists[i];
    }
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        header->scratch[type] =
            s_Extractors[type].createScratch != nullptr ? s_Extractors[type].createScratch() : nullptr;
    }
    // Every visible entry owns a slot in advance, so jobs write unsynchronised;
    // each projector may add one node after them.
    const RenderManager* manager = GetRenderManagerPtr();
    const int projectors =
        (flags & kExtractProjectors) != 0 && manager != nullptr ? int(manager->GetProjectors().size()) : 0;
    // The jobs construct the slots of their ranges; the projectors' are
    // constructed here.
    queue.m_Nodes.resize_unconstructed(std::size_t(sum) + std::size_t(projectors));
    for (std::size_t i = std::size_t(sum); i < queue.m_Nodes.size(); ++i)
        new (&queue.m_Nodes[i]) RenderNode();
    header->expectedCount = queue.size();
    const int jobCount = header->jobQueue != nullptr
                             ? header->jobQueue->CalculateJobCountWithMinIndicesPerJob(sum, kMinRenderersPerJob)
                             : 1;
    header->jobCount = ConfigureBlockRanges(header->ranges, sum, jobCount);
    for (int i = 0; i < header->jobCount; ++i)
    {
        RenderNodeExtractionJob& job = header->jobs[i];
        job.header = header;
        job.firstNode = std::uint32_t(header->ranges[i].start);
        job.writtenNodes = 0;
        job.allocator.Init(queue.m_Allocator);
    }
    if (header->jobQueue != nullptr)
        header->jobQueue->ScheduleJobForEach(header->fence, &ExtractionJob, header, header->jobCount,
                                             &CombineRenderNodeJobs);
    else
    {
        for (int i = 0; i < header->jobCount; ++i)
            ExtractionJob(header, unsigned(i));
        CombineRenderNodeJobs(header);
    }
    return header;
}

bool FinishRenderNodeExtraction(RenderNodeExtractionHeader* header)
{
    if (header == nullptr)
        return false;
    if (header->jobQueue != nullptr && !header->fence.IsEmpty())
    {
        header->jobQueue->WaitForJobGroup(header->fence.group, header->fence.version);
        header->fence.Clear();
    }
    RenderNodeQueue& queue = *header->queue;
    std::uint32_t nextNode = std::uint32_t(queue.m_NodeCount);
    for (int i = 0; i < header->jobCount; ++i)
    {
        RenderNodeExtractionJob& job = header->jobs[i];
        for (const RenderNodeDeferredItem& item : job.deferred)
        {
            RenderNodeExtractionCursor cursor = MakeCursor(*header, job, item.listNumber);
            cursor.nextNode = nextNode;
            cursor.position = item.position;
            cursor.end = item.position + 1;
            BaseRenderer* renderer = cursor.CurrentRenderer();
            if (renderer != nullptr)
            {
                RenderNodeExtractor* extractor = s_Extractors[renderer->GetRendererType()].mainThread;
                (extractor != nullptr ? extractor : &FlattenEveryRenderer)(cursor);
            }
            nextNode = cursor.nextNode;
        }
    }
    queue.m_NodeCount = int(nextNode);
    queue.m_ExtraNodeCount = 0;
    if ((header->flags & kExtractProjectors) != 0)
        AddProjectorNodes(queue);
    queue.m_Nodes.resize_uninitialized(std::size_t(queue.m_NodeCount + queue.m_ExtraNodeCount));
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        if (header->scratch[type] != nullptr && s_Extractors[type].destroyScratch != nullptr)
            s_Extractors[type].destroyScratch(header->scratch[type]);
    }
    const bool changed = header->expectedCount != queue.size();
    header->~RenderNodeExtractionHeader();
    LabelledFree(header, kMemTempJobAlloc);
    return changed;
}
