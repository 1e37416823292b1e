/*
 * Turns visible renderers into a flat array of render nodes and later gives back what those nodes
 * hold. ScheduleRenderNodeExtraction reserves one slot per visible entry and splits the entries
 * into ranges; each ExtractionJob fills one range, and CombineRenderNodeJobs closes the gaps.
 * FinishRenderNodeExtraction waits, extracts the renderers left to its own thread, appends
 * projector nodes and frees the header. While nodes are written, a release record kept by the
 * queue notes their references and clean-ups, so Clear need not walk the recorded nodes again. The
 * order of calls is Schedule, Finish, then Clear before the next Schedule.
 */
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
// Range numbers index both the job arrays here and the release record's ranges, so the two limits
// must stay equal.
constexpr int kMaxExtractionJobs = kMaxRenderNodeRanges;
// Clear also uses this: it considers jobs only from 2 * 128 = 256 nodes on.
constexpr int kMinRenderersPerJob = 128;

// The callbacks of one renderer type. The job extractor is used only when mainThread is set too;
// otherwise the type's renderers are deferred to FinishRenderNodeExtraction, which falls back to
// FlattenEveryRenderer when mainThread is null.
struct ExtractorEntry
{
    RenderNodeExtractor* mainThread;
    RenderNodeExtractor* job;
    RenderNodeScratchCreate* createScratch;
    RenderNodeScratchDestroy* destroyScratch;
};
ExtractorEntry s_Extractors[kRendererTypeCount] = {};

// Puts off a run of renderers of one type by listing their list number and position. The first is
// taken without a check, so the caller must pass a position below end with a non-null renderer; in
// return the cursor moves on by at least one, which ExtractionJob relies on to make progress.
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
        // A null record while none is pending also lands here. The count it adds is harmless,
        // because Flush zeroes it without a release when m_Record is null.
        if (record == m_Record)
        {
            ++m_Count;
            return;
        }
        // Tested after the comparison, so a null does not end a run: A, A, null, A, B releases A
        // once with a count of 3 when B arrives.
        if (record == nullptr)
            return;
        Flush();
        m_Record = record;
        m_Count = 1;
    }
    // A run of count references to one record.
    void Add(T* record, std::int32_t count)
    {
        // Unlike the single form, this one does not skip null; ReleaseRecorder::AddRun keeps null
        // records out of the runs passed here.
        if (record != m_Record)
        {
            Flush();
            m_Record = record;
        }
        m_Count += count;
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

// Only the address matters: it differs between threads that are alive at the same time and so
// serves as a thread's identity.
thread_local char t_RangeToken;

// Each job of a group over count ranges takes one range: first one this
// thread worked on last time, else any left.
int ClaimRange(std::atomic<std::uint8_t>* claimed, std::atomic<std::uintptr_t>* threads, int count)
{
    // The token is compared, not dereferenced. If a later thread gets the address of one that
    // ended, it merely prefers a range whose nodes are not in its cache.
    const auto self = reinterpret_cast<std::uintptr_t>(&t_RangeToken);
    int chosen = -1;
    for (int r = 0; r < count && chosen < 0; ++r)
    {
        // The plain load skips ranges already taken without writing to their cache line; the
        // exchange then decides, since only one thread can see the 0 it replaces.
        if (threads[r].load(std::memory_order_relaxed) == self && claimed[r].load(std::memory_order_relaxed) == 0 &&
            claimed[r].exchange(1) == 0)
            chosen = r;
    }
    for (int r = 0; r < count && chosen < 0; ++r)
    {
        if (claimed[r].load(std::memory_order_relaxed) == 0 && claimed[r].exchange(1) == 0)
            chosen = r;
    }
    // At most count calls may be made per group: with no range left, chosen would still be -1
    // here. The identity is stored in the queue, so a thread that extracted a range tends to get
    // the range of the same number in Clear and in the next extraction.
    threads[chosen].store(self, std::memory_order_relaxed);
    return chosen;
}

// Gives back one reference for the sheet and one per material entry. It reads the node, so a
// clean-up must have run before it.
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
    // Positions count from NodeRelease::nodes, not from the start of the queue. The alignment of
    // the struct keeps two jobs from writing to one cache line when they append to their lists.
    BlockRange range;
    dynamic_array<std::int32_t> cleanups{kMemTempJobAlloc};
};

// Shared by the jobs of one Clear. The claimed flags must start at zero, and the nodes must stay
// in place until the group has been waited for.
struct NodeRelease
{
    RenderNodeQueue* queue;
    RenderNode* nodes;
    int rangeCount;
    std::atomic<std::uint8_t> claimed[kMaxExtractionJobs];
    NodeReleaseRange ranges[kMaxExtractionJobs];
};

// The index passed in is ignored, because ClaimRange picks the range by thread. The batches belong
// to the job and are flushed when it returns, so two jobs may each release the same record.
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

template <typename T>
struct ReleaseRun
{
    T* record;
    std::int32_t count;
};

// What the nodes one extraction range wrote hold: runs of references to one
// record, and the nodes with a clean-up in ascending order.
struct alignas(64) RangeReleases
{
    dynamic_array<ReleaseRun<ShaderPropertySheet>> sheets;
    dynamic_array<ReleaseRun<SharedMaterialData>> materials;
    dynamic_array<std::int32_t> cleanups;
};

// Counts the references of nodes as they are written into runs of one
// record, as ReleaseBatch would release them, and lists the clean-ups.
class ReleaseRecorder
{
public:
    explicit ReleaseRecorder(RangeReleases& range) : m_Range(range) {}
    // Closes the runs still open. Until the recorder is destroyed the last sheet and the last
    // material are missing from the range, so it must go before the record is used.
    ~ReleaseRecorder()
    {
        CloseSheetRun(m_End);
        AddRun(m_Range.materials, m_Material, m_MaterialCount);
    }
    ReleaseRecorder(const ReleaseRecorder&) = delete;
    ReleaseRecorder& operator=(const ReleaseRecorder&) = delete;

    // The common node (no clean-up, no materials, the sheet of the node
    // before) costs three loads and one branch; a run's count is the nodes
    // it spans less those without a sheet inside it.
    void Record(const RenderNode* nodes, std::uint32_t first, std::uint32_t end)
    {
        // Successive calls must follow on from each other, first being the end of the call before:
        // a sheet run is counted by the span of indices it covers, and skipped slots would be
        // counted as references.
        m_End = end;
        ShaderPropertySheet* const sheet = m_Sheet;
        const RenderNode* const last = nodes + end;
        for (const RenderNode* node = nodes + first; node < last; ++node)
        {
            // Zero only when all three parts are: no clean-up, no materials, and a sheet equal to
            // the current one (the exclusive or of equal pointers is 0). One test thus replaces
            // three.
            const std::uintptr_t uncommon =
                reinterpret_cast<std::uintptr_t>(node->cleanup) | std::uint32_t(node->materialCount) |
                (reinterpret_cast<std::uintptr_t>(node->rendererData.customProperties) ^
                 reinterpret_cast<std::uintptr_t>(sheet));
            if (uncommon != 0) [[unlikely]]
            {
                // Takes the rest of this call's nodes, so the loop must not go on after it.
                RecordUncommon(nodes, std::uint32_t(node - nodes), end);
                return;
            }
        }
    }

private:
    template <typename T>
    [[gnu::noinline]] static void AddRun(dynamic_array<ReleaseRun<T>>& runs, T* record, std::int32_t count)
    {
        // The first run closed by a recorder has no record yet, as m_Sheet and m_Material start
        // out null; it is dropped here.
        if (record != nullptr)
            runs.push_back({record, count});
    }
    [[gnu::noinline]] static void AddCleanup(dynamic_array<std::int32_t>& cleanups, std::uint32_t index)
    {
        cleanups.push_back(std::int32_t(index));
    }
    // Materials are counted one by one, since a node can hold several. A null entry leaves the run
    // open, as in ReleaseBatch: X, null, X, Y records X with 2 and then opens Y.
    void RecordMaterials(const RenderNode& node)
    {
        for (int m = 0; m < node.materialCount; ++m)
        {
            SharedMaterialData* data = node.materials[m].sharedMaterialData;
            if (data == m_Material)
                ++m_MaterialCount;
            else if (data != nullptr)
            {
                AddRun(m_Range.materials, m_Material, m_MaterialCount);
                m_Material = data;
                m_MaterialCount = 1;
            }
        }
    }

    // Nodes from i on, starting with one the fast loop could not take.
    [[gnu::noinline]] void RecordUncommon(const RenderNode* nodes, std::uint32_t i, std::uint32_t end)
    {
        for (; i < end; ++i)
        {
            const RenderNode& node = nodes[i];
            if (node.cleanup != nullptr)
                m_Range.cleanups.push_back(std::int32_t(i));
            ShaderPropertySheet* nodeSheet = node.rendererData.customProperties;
            // With sheets A, null, A, B in nodes 0 to 3, node 0 opens A at 0, node 1 adds a gap,
            // node 2 changes nothing, and node 3 closes A with 3 - 0 - 1 = 2 references and opens
            // B at 3.
            if (nodeSheet != m_Sheet)
            {
                if (nodeSheet == nullptr)
                    ++m_SheetGaps;
                else
                {
                    CloseSheetRun(i);
                    m_Sheet = nodeSheet;
                }
            }
            if (node.materialCount > 0)
                RecordMaterials(node);
        }
        // Back to the fast loop for the next nodes.
    }
    // end is the index just past the run and becomes the start of the next. The gaps are taken off
    // because nodes without a sheet lie within the span but hold no reference.
    void CloseSheetRun(std::uint32_t end)
    {
        AddRun(m_Range.sheets, m_Sheet, std::int32_t(end - m_SheetStart) - m_SheetGaps);
        m_SheetStart = end;
        m_SheetGaps = 0;
    }

    RangeReleases& m_Range;
    ShaderPropertySheet* m_Sheet = nullptr;
    // The first node of the current sheet run, and the nodes without a sheet
    // in it: runs of nodes without a sheet do not end a run.
    std::uint32_t m_SheetStart = 0;
    std::int32_t m_SheetGaps = 0;
    // The end of the last recorded nodes, which the destructor needs to close the final sheet run.
    std::uint32_t m_End = 0;
    SharedMaterialData* m_Material = nullptr;
    std::int32_t m_MaterialCount = 0;
};

// Renderers an extractor is given at a time while their nodes are recorded:
// their nodes are still in the first-level cache when they are read back.
constexpr int kRecordedRunLength = 64;
} // namespace

struct RenderNodeReleaseRecord
{
    explicit RenderNodeReleaseRecord(MemoryLabel label)
    {
        for (RangeReleases& range : ranges)
        {
            range.sheets.set_memory_label(label);
            range.materials.set_memory_label(label);
            range.cleanups.set_memory_label(label);
        }
    }

    // Must run before new nodes are recorded, since recorders append to the lists; leftovers would
    // be released a second time.
    void Reset()
    {
        for (RangeReleases& range : ranges)
        {
            range.sheets.clear();
            range.materials.clear();
            range.cleanups.clear();
        }
        rangeCount = 0;
        jobNodeCount = 0;
        nodeCount = 0;
        recording = false;
        complete = false;
    }

    // One per extraction range, then the main-thread pass's.
    RangeReleases ranges[kMaxRenderNodeRanges + 1];
    // Ranges below this belong to jobs. Those between it and the last are empty, and the last one
    // is the main-thread pass's.
    int rangeCount = 0;
    // The nodes the jobs kept once compacted: a range's clean-up at or past
    // this index was moved into a gap, and is listed again where it went.
    std::uint32_t jobNodeCount = 0;
    // Nodes [0, nodeCount) are recorded once complete.
    std::uint32_t nodeCount = 0;
    // recording is set from Schedule to Finish when the queue started out empty; complete is set
    // by Finish and tells Clear that it may trust the lists. ExtractedNodesChanged drops it again.
    bool recording = false;
    bool complete = false;
};

// One range's output. Its nodes lie without gaps from firstNode on, writtenNodes of them; the
// entries it put off wait in deferred until FinishRenderNodeExtraction handles them.
struct RenderNodeExtractionJob
{
    RenderNodeExtractionHeader* header;
    std::uint32_t firstNode;
    std::uint32_t writtenNodes;
    PageBuffer allocator;
    dynamic_array<RenderNodeDeferredItem> deferred{kMemTempJobAlloc};
};

// The state of one extraction, from Schedule to Finish. Jobs and cursors hold pointers into it, so
// it is freed only after the fence has been waited for.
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

// Defined here because the header type is complete only in this source file.
std::uint32_t RenderNodeExtractionCursor::GetFlags() const
{
    return header->flags;
}

// levelOfDetailData travels untyped through the header and must point to a LODCameraResults. The
// fade belongs to the renderer at the current position, so it has to be read before the cursor
// moves on.
float RenderNodeExtractionCursor::GetLODFade() const
{
    return ComputeLODFade(static_cast<const LODCameraResults*>(header->levelOfDetailData),
                         sceneNodes[visibleIndices[position]]);
}

// A type out of range is ignored and a second call replaces the first. Do not call it between
// Schedule and Finish: the jobs read the table, and scratch made by one createScratch would go to
// another destroyScratch.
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
    // Clear reads the release record, so the record can be freed only after it.
    Clear();
    if (m_ReleaseRecord != nullptr)
    {
        m_ReleaseRecord->~RenderNodeReleaseRecord();
        LabelledFree(m_ReleaseRecord, m_Nodes.get_memory_label());
    }
}

// To be called when nodes are altered after extraction: the record then no longer matches what
// they hold. With complete dropped, Clear walks all nodes from index 0 and releases what it finds
// in them.
void RenderNodeQueue::ExtractedNodesChanged()
{
    if (m_ReleaseRecord != nullptr)
        m_ReleaseRecord->complete = false;
}

// Empties the queue in two parts. Recorded nodes get their clean-ups from the lists and their
// references released as ready-made runs; nodes after them, or all nodes without a usable record,
// are walked, by jobs when there are enough.
void RenderNodeQueue::Clear()
{
    // Neighbouring nodes often hold the same sheet or material data, so a
    // run of references to one record goes back in one atomic step.
    ReleaseBatch<ShaderPropertySheet> sheets(kMemShader);
    ReleaseBatch<SharedMaterialData> materials(kMemMaterial);
    RenderNodeReleaseRecord* record = m_ReleaseRecord;
    // An array shorter than the recorded part also rules the record out, as its indices could lie
    // past the end.
    if (record != nullptr && !(record->complete && record->nodeCount <= m_Nodes.size()))
        record = nullptr;
    // The recorded nodes' clean-ups first, in node order: each runs while its
    // node still holds its references.
    int walkStart = 0;
    if (record != nullptr)
    {
        for (int r = 0; r <= kMaxRenderNodeRanges; ++r)
        {
            // Steps over the unused ranges between rangeCount and the last one, which holds the
            // nodes written by FinishRenderNodeExtraction.
            const bool jobRange = r < record->rangeCount;
            if (!jobRange && r < kMaxRenderNodeRanges)
                continue;
            for (const std::int32_t index : record->ranges[r].cleanups)
            {
                // This node was moved into a gap by CombineRenderNodeJobs and is listed there
                // under its new index. Its old slot may by now hold a node of the main-thread
                // pass, whose clean-up would run twice.
                if (jobRange && std::uint32_t(index) >= record->jobNodeCount)
                    continue;
                RenderNode& node = m_Nodes[std::size_t(index)];
                // The list holds indices only, so the node is asked again whether it still has a
                // clean-up.
                if (node.cleanup != nullptr)
                    node.cleanup(*this, index);
            }
        }
        walkStart = int(record->nodeCount);
    }
    // The nodes added after the recorded ones (all of them without a record).
    const int nodeCount = int(m_Nodes.size()) - walkStart;
    JobQueue* jobQueue = nullptr;
    // Prefers the queue given to the last extraction, whose threads have those nodes in their
    // caches. It is forgotten below, so it serves one Clear only.
    if (nodeCount >= 2 * kMinRenderersPerJob)
        jobQueue = m_ExtractionJobQueue != nullptr ? m_ExtractionJobQueue : GetJobQueue();
    m_ExtractionJobQueue = nullptr;
    const int jobCount =
        jobQueue != nullptr && jobQueue->GetWorkerCount() > 0
            ? jobQueue->CalculateJobCountWithMinIndicesPerJob(nodeCount, kMinRenderersPerJob)
            : 1;
    // Stays null for a single job and when the allocation fails; both lead to the plain loop in
    // the else branch.
    void* memory = jobCount > 1 ? LabelledAlloc(sizeof(NodeRelease), alignof(NodeRelease), kMemTempJobAlloc, 0,
                                                __FILE__, __LINE__)
                                : nullptr;
    if (memory != nullptr)
    {
        // The nodes were written on the threads that ran the extraction; jobs
        // read them there instead of pulling every node to this thread.
        auto* release = new (memory) NodeRelease();
        release->queue = this;
        release->nodes = m_Nodes.data() + walkStart;
        BlockRange ranges[kMaxExtractionJobs];
        release->rangeCount = ConfigureBlockRanges(ranges, nodeCount, jobCount);
        for (int i = 0; i < release->rangeCount; ++i)
            release->ranges[i].range = ranges[i];
        JobFence fence;
        jobQueue->ScheduleJobForEach(fence, &NodeReleaseJob, release, release->rangeCount, nullptr);
        // The jobs must be done before their lists are read and before the block is freed.
        jobQueue->WaitForJobGroup(fence.group, fence.version);
        for (int r = 0; r < release->rangeCount; ++r)
        {
            for (const std::int32_t offset : release->ranges[r].cleanups)
            {
                // The jobs counted from the end of the recorded nodes: with walkStart 1000, offset
                // 12 is node 1012.
                const int index = walkStart + offset;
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
        for (std::size_t i = std::size_t(walkStart); i < m_Nodes.size(); ++i)
        {
            RenderNode& node = m_Nodes[i];
            if (node.cleanup != nullptr)
                node.cleanup(*this, int(i));
            ReleaseNodeReferences(node, sheets, materials);
        }
    }
    // Only now, after the recorded nodes' clean-ups, may their references go. Ranges that were not
    // used hold no runs and add nothing.
    if (record != nullptr)
    {
        for (const RangeReleases& range : record->ranges)
        {
            for (const ReleaseRun<ShaderPropertySheet>& run : range.sheets)
                sheets.Add(run.record, run.count);
            for (const ReleaseRun<SharedMaterialData>& run : range.materials)
                materials.Add(run.record, run.count);
        }
    }
    // Goes through the member, since the local pointer is null when the record was not usable, and
    // stale lists must go in that case too.
    if (m_ReleaseRecord != nullptr)
        m_ReleaseRecord->Reset();
    // Gives back the last pending runs here rather than in the destructors, which would run after
    // the pages are released.
    sheets.Flush();
    materials.Flush();
    // The array keeps its storage: the next extraction fills as many slots.
    m_Nodes.clear();
    m_NodeCount = 0;
    m_ExtraNodeCount = 0;
    // Comes last: whatever renderers took from these pages while flattening must stay readable for
    // the clean-ups and walks above.
    m_Allocator.ReleaseAll();
}

namespace
{
// The fallback for types without an extractor of their own: flattens a run of renderers of one
// type, one at a time. It stops at end, at a null entry or at another type, leaving the cursor
// there.
void FlattenEveryRenderer(RenderNodeExtractionCursor& cursor)
{
    BaseRenderer* first = cursor.CurrentRenderer();
    // The -1 is never compared: with a null first renderer the loop breaks at once.
    const int type = first != nullptr ? first->GetRendererType() : -1;
    while (cursor.position < cursor.end)
    {
        BaseRenderer* renderer = cursor.CurrentRenderer();
        if (renderer == nullptr || renderer->GetRendererType() != type)
            break;
        const bool skip =
            (cursor.GetFlags() & kExtractShadowCastersOnly) != 0 && renderer->GetData().GetCastShadows() == 0;
        // A skipped renderer still moves position on but uses no slot, so the nodes stay without
        // gaps.
        if (!skip)
        {
            const RenderNodeRequest request{renderer, cursor.GetLODFade(), cursor.nextNode, cursor.allocator};
            const std::uint32_t index = renderer->FlattenToRenderNode(cursor.nodes, request);
            // On kNoRenderNode nextNode stays put and the next renderer gets the same slot.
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
    // The pointer accessor does not make a manager, as GetRenderManager might; without one there
    // are no projectors.
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || manager->GetProjectors().empty())
        return;
    PageBuffer pageBuffer(queue.GetAllocator());
    for (const auto& [position, projector] : manager->GetProjectors())
    {
        const int index = queue.m_NodeCount + queue.m_ExtraNodeCount;
        // Slots were reserved for the projectors known at Schedule. If the map has grown since,
        // those that no longer fit are left out instead of being written past the end.
        if (projector != nullptr && index < queue.size())
            queue.m_ExtraNodeCount += AddProjectorNode(position, index, *projector, queue, pageBuffer);
    }
}

// The list holding concatenated index item and the position in it.
void LocateItem(const RenderNodeExtractionHeader& header, std::uint64_t item, int& list, int& position)
{
    // With lists of 5 and 7 entries, item 8 gives list 1, position 3. Empty lists are stepped
    // over, and an item past the end gives kRendererListCount, at which ExtractionJob's loop
    // stops.
    list = 0;
    while (list < kRendererListCount && item >= std::uint64_t(header.visible[list].count))
    {
        item -= std::uint64_t(header.visible[list].count);
        ++list;
    }
    position = int(item);
}

// Leaves position, end and nextNode at zero for the caller to set. The cursor points into the job
// and the header and must not outlive them.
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

// Fills the slots of one claimed range. A range counts entries over all lists laid end to end, so
// it may start inside one list and finish in another.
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
    RenderNodeReleaseRecord* record = header.queue->m_ReleaseRecord;
    // Without recording, several jobs share the main-thread range here. That causes no race,
    // because a recorder that was given no node adds nothing when destroyed.
    ReleaseRecorder recorder(record->ranges[record->recording ? index : kMaxRenderNodeRanges]);
    const int runLength = record->recording ? kRecordedRunLength : 0x7FFFFFFF;
    while (remaining > 0 && list < kRendererListCount)
    {
        RenderNodeExtractionCursor cursor = MakeCursor(header, job, list);
        cursor.nextNode = nextNode;
        cursor.position = position;
        const std::uint64_t available = std::uint64_t(header.visible[list].count - position);
        // With lists of 5 and 7, a range starting at item 3 with 6 entries takes positions 3 and 4
        // of list 0, then 0 to 3 of list 1.
        const int listEnd = int(position + (remaining < available ? remaining : available));
        while (cursor.position < listEnd)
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
            const std::uint32_t firstNode = cursor.nextNode;
            // Compares the difference rather than the sum, since before + runLength could overflow
            // when runLength is the largest int. While recording, 100 renderers of one type are
            // given as 64 and then 36.
            cursor.end = listEnd - before > runLength ? before + runLength : listEnd;
            extractor(cursor);
            // An extractor that took nothing would be called with the same position forever; its
            // renderers go to the main thread instead.
            if (cursor.position == before)
                DeferEveryRenderer(cursor);
            if (record->recording)
                recorder.Record(cursor.nodes, firstNode, cursor.nextNode);
        }
        remaining -= std::uint64_t(listEnd - position);
        nextNode = cursor.nextNode;
        ++list;
        position = 0;
    }
    // Can be less than the range's count: null entries, deferred renderers and those that give no
    // node use no slot. The rest of the range is the gap CombineRenderNodeJobs closes.
    job.writtenNodes = nextNode - job.firstNode;
}
} // namespace

// Runs once all ranges are written and makes the nodes contiguous from 0 by moving late ones into
// earlier gaps, so node order no longer follows the visible lists. With ranges [0,4) and [4,8)
// holding 2 and 3 nodes the total is 5: slots 2 and 3 are filled, while slot 7 lies past the total
// and stays unused.
void CombineRenderNodeJobs(void* userData)
{
    auto& header = *static_cast<RenderNodeExtractionHeader*>(userData);
    RenderNode* nodes = header.queue->GetNodes();
    RenderNodeReleaseRecord& record = *header.queue->m_ReleaseRecord;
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
            // A plain copy: the references now count for the new slot, and the old one is
            // overwritten or cut off later. The runs recorded for the moved node stay in its first
            // range, as only their sum matters.
            nodes[hole] = nodes[moved];
            // The holes of a range lie past its own nodes: its clean-up list
            // stays in node order.
            if (record.recording && nodes[hole].cleanup != nullptr)
                record.ranges[i].cleanups.push_back(std::int32_t(hole));
        }
    }
    header.queue->m_NodeCount = int(total);
    record.jobNodeCount = std::uint32_t(total);
}

// Sets up the extraction and starts the jobs. The result is null when nothing is visible or the
// header cannot be allocated; FinishRenderNodeExtraction accepts that null. Otherwise the caller
// must pass the header there exactly once, and leave the queue alone until then.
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
    if (queue.m_ReleaseRecord == nullptr)
    {
        const MemoryLabel label = queue.m_Nodes.get_memory_label();
        void* recordMemory = LabelledAlloc(sizeof(RenderNodeReleaseRecord), alignof(RenderNodeReleaseRecord), label,
                                           0, __FILE__, __LINE__);
        if (recordMemory == nullptr)
            ContainerAllocationFailed();
        queue.m_ReleaseRecord = new (recordMemory) RenderNodeReleaseRecord(label);
    }
    // Nodes left from before (no Clear since) are walked as ever: the record
    // would not know them.
    RenderNodeReleaseRecord& record = *queue.m_ReleaseRecord;
    // Before the jobs start, as they append to these lists and read the recording flag. The flag
    // has to be set while m_Nodes still has its old size, since it is resized below.
    record.Reset();
    record.recording = queue.m_Nodes.empty();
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
        // Made once per type for all jobs and destroyed in FinishRenderNodeExtraction.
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
    // The number of ranges actually made is used from here on, so that each job finds one to
    // claim.
    header->jobCount = ConfigureBlockRanges(header->ranges, sum, jobCount);
    record.rangeCount = header->jobCount;
    for (int i = 0; i < header->jobCount; ++i)
    {
        RenderNodeExtractionJob& job = header->jobs[i];
        job.header = header;
        job.firstNode = std::uint32_t(header->ranges[i].start);
        job.writtenNodes = 0;
        job.allocator.Init(queue.m_Allocator);
    }
    // Jobs may run as soon as this is called, so all they read must be set by now.
    // CombineRenderNodeJobs is passed along as the step that follows the last of them.
    if (header->jobQueue != nullptr)
        header->jobQueue->ScheduleJobForEach(header->fence, &ExtractionJob, header, header->jobCount,
                                             &CombineRenderNodeJobs);
    else
    {
        // Without a job queue the ranges are done in turn on this thread, each call claiming the
        // next one.
        for (int i = 0; i < header->jobCount; ++i)
            ExtractionJob(header, unsigned(i));
        CombineRenderNodeJobs(header);
    }
    return header;
}

// Completes and frees the extraction. Returns whether the final size differs from the one reserved
// at Schedule, which happens when entries gave no node; null gives false.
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
    RenderNodeReleaseRecord& record = *queue.m_ReleaseRecord;
    // Valid only after the wait, as CombineRenderNodeJobs sets it. The deferred nodes go behind
    // the compacted ones and fit, because each deferred entry left its own slot unused.
    std::uint32_t nextNode = std::uint32_t(queue.m_NodeCount);
    {
        ReleaseRecorder recorder(record.ranges[kMaxRenderNodeRanges]);
        for (int i = 0; i < header->jobCount; ++i)
        {
            RenderNodeExtractionJob& job = header->jobs[i];
            for (const RenderNodeDeferredItem& item : job.deferred)
            {
                RenderNodeExtractionCursor cursor = MakeCursor(*header, job, item.listNumber);
                cursor.nextNode = nextNode;
                cursor.position = item.position;
                // One entry at a time: deferred entries next to each other may come from different
                // lists.
                cursor.end = item.position + 1;
                BaseRenderer* renderer = cursor.CurrentRenderer();
                if (renderer != nullptr)
                {
                    // The table is read again, so a type with only a main-thread extractor gets it
                    // here.
                    RenderNodeExtractor* extractor = s_Extractors[renderer->GetRendererType()].mainThread;
                    (extractor != nullptr ? extractor : &FlattenEveryRenderer)(cursor);
                }
                if (record.recording)
                    recorder.Record(cursor.nodes, nextNode, cursor.nextNode);
                nextNode = cursor.nextNode;
            }
        }
    }
    queue.m_NodeCount = int(nextNode);
    // Projector nodes come after the recorded ones: Clear walks them.
    record.nodeCount = nextNode;
    // Copied from recording before that is reset; if the queue was not empty at Schedule, Clear
    // walks all nodes.
    record.complete = record.recording;
    record.recording = false;
    queue.m_ExtraNodeCount = 0;
    if ((header->flags & kExtractProjectors) != 0)
        AddProjectorNodes(queue);
    // Cuts off the slots that were reserved but not used, so that later walks do not read them.
    queue.m_Nodes.resize_uninitialized(std::size_t(queue.m_NodeCount + queue.m_ExtraNodeCount));
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        if (header->scratch[type] != nullptr && s_Extractors[type].destroyScratch != nullptr)
            s_Extractors[type].destroyScratch(header->scratch[type]);
    }
    const bool changed = header->expectedCount != queue.size();
    // Destroyed by hand, as it was built in place; this also destroys each job's deferred list and
    // page buffer, so no cursor may be left.
    header->~RenderNodeExtractionHeader();
    LabelledFree(header, kMemTempJobAlloc);
    return changed;
}
