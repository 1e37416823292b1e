/*
 * Builds the per-node light lists in three stages. The scheduling call allocates one job block,
 * decides on its own thread which nodes need lights and splits the nodes into ranges. The range
 * jobs test the active lights against their nodes and append the hits, sorted by importance, to a
 * list of their own, with offsets relative to that list. The merge joins the lists in range order,
 * rebases the offsets and frees the block. Nodes, active lights and output are held by pointer, so
 * they must stay in place until the output's fence is done.
 */
#include "Runtime/RenderLoops/Culling/PerObjectLightLists.h"

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Geometry/Intersection.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <new>

namespace
{
constexpr int kMaxLightJobs = 16;
// Sizes the first reservation and is no limit: a node keeps as many lights as touch it.
constexpr int kReservedLightsPerNode = 5;
// Indices from here up, 0xFFFE and 0xFFFF, count as having no lightmap.
constexpr std::uint16_t kFirstNoLightmapIndex = 0xFFFE;
constexpr int kLastOpaqueQueue = 2500;
constexpr std::uint32_t kNodeSingleProbeBit = 1u << 12;
constexpr std::uint32_t kNodeProbeUsageBits = (1u << 15) | (1u << 16);

struct ForwardLightJobData
{
    int renderingPath = 1;
    bool probesInUse = false;
    bool realtimeGIInUse = false;
    const RenderNode* nodes = nullptr;
    int nodeCount = 0;
    const ActiveLights* activeLights = nullptr;
    PerObjectLightLists* output = nullptr;
    // One byte per node, written before the jobs are scheduled and only read by them.
    dynamic_array<std::uint8_t> needsLights{kMemTempJobAlloc};
    // One list per range, so that the jobs append without locking.
    dynamic_array<ForwardLightEntry> jobLists[kMaxLightJobs];
    // Start of each node's lights within its own job's list, with kOffScreenLightFlag in bit 31;
    // the merge turns it into a position in the joined list.
    dynamic_array<std::uint32_t> offsets{kMemTempJobAlloc};
    BlockRange ranges[kMaxLightJobs] = {};
    int rangeCount = 0;

    ForwardLightJobData()
    {
        for (auto& list : jobLists)
            list.set_memory_label(kMemTempJobAlloc);
    }
};

// Most important first; equal importances in no set order.
void SortLightsByImportance(ForwardLightEntry* begin, ForwardLightEntry* end)
{
    std::sort(begin, end, [](const ForwardLightEntry& a, const ForwardLightEntry& b) { return a.importance > b.importance; });
}

// True only for a node with neither a static nor a dynamic lightmap. The probe usage bits count
// only while probes are in use, the single-probe bit only while realtime GI is.
bool IsNodeLitByProbesOrRealtimeGI(const RenderNode& node, const ForwardLightJobData& data)
{
    const bool probes = ((node.nodeFlags & kNodeProbeUsageBits) != 0 && data.probesInUse) ||
                        ((node.nodeFlags & kNodeSingleProbeBit) != 0 && data.realtimeGIInUse);
    return probes && node.rendererData.lightmapIndex >= kFirstNoLightmapIndex &&
           node.rendererData.lightmapIndexDynamic >= kFirstNoLightmapIndex;
}

// The world boxes give a cheap early rejection. The frustum test that follows uses the node's
// local box, which fits a rotated node more tightly than its world box.
bool SpotLightTouchesNode(const ActiveLight& active, const SharedLightData& light, const RenderNode& node)
{
    const TransformInfo& info = node.rendererData.transformInfo;
    if (!IntersectAABBAABBStrict(info.worldAABB, active.bounds))
        return false;
    const float range = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
    // Grows with the range but stays at or above 0.0001: a range of 100 gives 0.001, a range of 5
    // gives 0.0001.
    const float nearPlane = std::max(range * 0.00001f, 0.0001f);
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, nearPlane, range);
    // Light space and the projection differ in the sign of z; without the flip the planes would
    // enclose the space on the other side of the light.
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Plane planes[6];
    // Read from right to left: node space, world, light space, flipped z, clip space. The
    // extracted planes are therefore in node space and can be tested against localAABB directly.
    ExtractProjectionPlanes(projection * flipZ * light.m_WorldToLight * info.worldMatrix, planes);
    return IntersectAABBFrustum(info.localAABB, planes);
}

bool PointLightTouchesNode(const ActiveLight& active, const RenderNode& node)
{
    const TransformInfo& info = node.rendererData.transformInfo;
    const Sphere sphere{active.position, active.range};
    return IntersectAABBSphere(info.worldAABB, sphere) &&
           IntersectTransformedAABBSphere(info.localAABB, info.worldMatrix, info.transformType, sphere);
}

// Handles one range of nodes. It writes an offset for every node of the range, including those
// that get no lights, because a node's count is the difference between two neighbouring offsets.
void ForwardLightCullingJob(void* userData, unsigned jobIndex)
{
    ForwardLightJobData& data = *static_cast<ForwardLightJobData*>(userData);
    const BlockRange& range = data.ranges[jobIndex];
    dynamic_array<ForwardLightEntry>& list = data.jobLists[jobIndex];
    const ActiveLights& active = *data.activeLights;
    // Lights are stored group after group, with the off-screen groups last. With 1 directional, 2
    // spot and 3 point lights, indices from 6 on are off-screen.
    const int offScreenStart = active.counts[kActiveDirectionalLights] + active.counts[kActiveSpotLights] +
                               active.counts[kActivePointLights];
    for (std::uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const std::uint32_t start = std::uint32_t(list.size());
        if (data.needsLights[i] == 0)
        {
            // The next node starts at the same position, so this node's count comes out as 0.
            data.offsets[i] = start;
            continue;
        }
        const RenderNode& node = data.nodes[i];
        // Such nodes skip the lights of bakeKind 1. Probes and realtime GI have this effect in all
        // paths but vertex lit; a static lightmap has it in all of them.
        const bool excludeBaked = node.rendererData.lightmapIndex < kFirstNoLightmapIndex ||
                                  (data.renderingPath != 0 && IsNodeLitByProbesOrRealtimeGI(node, data));
        const std::uint32_t layerBit = 1u << (std::uint32_t(node.layer) & 31u);
        bool offScreen = false;
        int lightIndex = 0;
        for (int group = 0; group < kActiveLightGroupCount; ++group)
        {
            // lightIndex advances in the loop header, so a light skipped by continue still moves
            // it on and it stays in step with the groups.
            for (int k = 0; k < active.counts[group]; ++k, ++lightIndex)
            {
                const ActiveLight& entry = active.lights[std::size_t(lightIndex)];
                if ((excludeBaked && entry.bakeKind == 1) || (entry.cullingMask & layerBit) == 0)
                    continue;
                const SharedLightData& light = *entry.light;
                // Directional lights have no shape to test and reach every node that passes the
                // bake and layer checks.
                if (group == kActiveSpotLights || group == kActiveOffScreenSpotLights)
                {
                    if (!SpotLightTouchesNode(entry, light, node))
                        continue;
                }
                else if (group != kActiveDirectionalLights && !PointLightTouchesNode(entry, node))
                    continue;

                float importance = entry.luminance;
                if (light.m_Type == kLightDirectional)
                {
                    if (light.m_Shadows.m_Type != 0)
                        importance *= 16.0f;
                }
                else
                {
                    const float range = light.m_Type == kLightArea ? light.m_AreaRange : light.m_Range;
                    const Vector3f d = node.rendererData.transformInfo.worldAABB.m_Center - entry.position;
                    // Distance is taken from the centre of the node's box. A light of luminance 2
                    // at half its range scores 2 / (1 + 25 * 0.25), about 0.28.
                    importance *= LightAttenuationApprox(SqrMagnitude(d), range * range);
                }
                // Added after the scaling, so that neither distance nor the shadow factor weakens
                // the render mode's effect.
                importance += GetLightRenderModeBias(entry.renderMode);
                list.push_back(ForwardLightEntry{lightIndex, importance});
                offScreen = offScreen || lightIndex >= offScreenStart;
            }
        }
        // Sorts just the tail that this node appended; the entries before it belong to earlier
        // nodes of the range.
        if (list.size() - start > 1)
            SortLightsByImportance(list.begin() + start, list.end());
        data.offsets[i] = start | (offScreen ? kOffScreenLightFlag : 0u);
    }
}

// Needs the results of all range jobs, and is the last user of the job block.
void ForwardLightCullingMerge(void* userData)
{
    ForwardLightJobData* data = static_cast<ForwardLightJobData*>(userData);
    PerObjectLightLists& output = *data->output;
    std::size_t total = 0;
    for (int j = 0; j < data->rangeCount; ++j)
        total += data->jobLists[j].size();
    output.lights.reserve(total);
    output.offsets.resize_uninitialized(std::size_t(data->nodeCount) + 1);
    for (int j = 0; j < data->rangeCount; ++j)
    {
        const std::uint32_t base = std::uint32_t(output.lights.size());
        const BlockRange& range = data->ranges[j];
        for (std::uint64_t i = range.start; i < range.start + range.count; ++i)
        {
            const std::uint32_t o = data->offsets[i];
            // The flag is taken off before the addition and put back after it. If earlier ranges
            // hold 7 lights, a node at offset 3 of this range moves to 10 with its bit 31
            // unchanged.
            output.offsets[i] = (base + (o & ~kOffScreenLightFlag)) | (o & kOffScreenLightFlag);
        }
        const dynamic_array<ForwardLightEntry>& list = data->jobLists[j];
        output.lights.insert(output.lights.end(), list.begin(), list.end());
    }
    // Closing entry, which gives the last node an end to subtract from.
    output.offsets[std::size_t(data->nodeCount)] = std::uint32_t(output.lights.size());
    // The block was built with placement new, so the destructor must be called by hand to release
    // the arrays before the memory goes back under the same label.
    data->~ForwardLightJobData();
    LabelledFree(data, kMemTempJobAlloc);
}

// In the two deferred paths a node needs the list as soon as one of its materials is drawn
// forward: its queue is above 2500, or its shader has no sub-shader for the path. A node without
// materials needs none there.
bool NodeNeedsForwardLights(const RenderNode& node, int renderingPath, ForwardLightMaterialQuery* query)
{
    if (renderingPath != 2 && renderingPath != 3)
        return true;
    for (int m = 0; m < node.materialCount; ++m)
    {
        int queue = 0;
        bool hasPathSubShader = false;
        query(node.materials[m], renderingPath, queue, hasPathSubShader);
        if (queue > kLastOpaqueQueue || !hasPathSubShader)
            return true;
    }
    return false;
}
}

// Gives 1 at the light, 0.5 at a fifth of the range and 1/26 at the full range, so it never
// reaches 0. sqrRange is a divisor and must not be 0.
float LightAttenuationApprox(float sqrDistance, float sqrRange)
{
    return 1.0f / (1.0f + 25.0f * sqrDistance / sqrRange);
}

// Mode 1 ranks a light ahead of unbiased ones and mode 2 behind them, as long as the plain
// importances stay well below 1000.
float GetLightRenderModeBias(int renderMode)
{
    return renderMode == 1 ? 1000.0f : (renderMode == 2 ? -1000.0f : 0.0f);
}

void QueryMaterialForForwardLights(const RenderNodeMaterial& slot, int renderingPath, int& queue,
                                   bool& hasPathSubShader)
{
    const Shader* shader = slot.sharedMaterialData != nullptr ? slot.sharedMaterialData->shader : nullptr;
    const Quillmark::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // A custom queue of 0 or more wins over the shader's. Without a material or shader the queue
    // falls back to 2000 and no path sub-shader is reported, so the node still gets forward
    // lights.
    queue = slot.customRenderQueue >= 0 ? slot.customRenderQueue : (runtime != nullptr ? runtime->GetQueue() : 2000);
    // The shader's own path numbers: 3 the light pre-pass, 4 deferred shading.
    const int shaderPath = renderingPath == 2 ? 3 : 4;
    hasPathSubShader = runtime != nullptr && runtime->GetSubShaderIndexForPath(shaderPath) >= 0;
}

void ScheduleForwardLightCulling(int renderingPath, const RenderNodeQueue& renderNodeQueue,
                                 const ActiveLights& activeLights, PerObjectLightLists& output,
                                 const ForwardLightSettings& settings)
{
    const int nodeCount = renderNodeQueue.GetNodeCount();
    const int lightCount = activeLights.GetTotalCount();
    if (nodeCount <= 0 || lightCount <= 0)
        return;
    void* memory = LabelledAlloc(sizeof(ForwardLightJobData), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__,
                                 __LINE__);
    ForwardLightJobData* data = new (memory) ForwardLightJobData();
    data->renderingPath = renderingPath;
    data->probesInUse = settings.probesInUse;
    data->realtimeGIInUse = settings.realtimeGIInUse;
    data->nodes = &renderNodeQueue.GetNode(0);
    data->nodeCount = nodeCount;
    data->activeLights = &activeLights;
    data->output = &output;

    // Multiplied in 64 bits, since nodes times lights can exceed an int.
    const std::int64_t work = std::int64_t(nodeCount) * lightCount;
    // Rounds up: 300 nodes with 4 lights are 1200 tests, hence 3 jobs of 100 nodes. With more jobs
    // than nodes the division below gives 0, which is raised to 1.
    const int jobs = int((work + kPerObjectLightWorkPerJob - 1) / kPerObjectLightWorkPerJob);
    const int perJob = std::max(nodeCount / jobs, 1);
    data->rangeCount = ConfigureBlockRangesWithMinIndicesPerJob(data->ranges, nodeCount, perJob);
    for (int j = 0; j < data->rangeCount; ++j)
        data->jobLists[j].reserve(std::size_t(data->ranges[j].count) * kReservedLightsPerNode);
    // Sized before scheduling, because the jobs write their elements by index and must not resize
    // the shared array.
    data->offsets.resize_uninitialized(std::size_t(nodeCount));
    data->needsLights.resize_uninitialized(std::size_t(nodeCount));
    // The material query runs here, on the calling thread; the jobs read just the resulting byte
    // and leave materials alone.
    for (int i = 0; i < nodeCount; ++i)
        data->needsLights[std::size_t(i)] =
            NodeNeedsForwardLights(renderNodeQueue.GetNode(i), renderingPath, settings.materialQuery) ? 1 : 0;
    // From here on the block belongs to the jobs, and the merge may free it at any moment, so data
    // must not be used after this call.
    ScheduleJobForEach(output.fence, &ForwardLightCullingJob, data, data->rangeCount, &ForwardLightCullingMerge);
}
