/*
 * Builds sorted draw lists for the depth and replacement passes and submits them to the graphics
 * device in chunks. A public entry point hands the node queue or an object list to RunDepth or
 * RunReplacement, which fills a record with the current camera's view matrix, the pass settings
 * and the sorted entries. ExecuteChunks then splits the entries into ranges and gives each range a
 * scratch with its own copy of the shader pass context. The chunk functions read the shared record
 * and draw their range through a local BatchRenderer. The record must be complete before
 * ExecuteChunks starts, because the chunks take everything but their range and context from it.
 */
#include "Runtime/RenderLoops/DepthPasses.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/Culling/LODFade.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kEntriesPerChunk = 256;

// Applies the third row of the view matrix to the centre of the node's world bounds. The result is
// a signed view-space z, not a length, so its sign takes part in the sort key.
float ViewDepth(const Matrix4x4f& view, const RenderNode& node)
{
    const Vector3f& c = node.rendererData.transformInfo.worldAABB.m_Center;
    return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// Missing build settings count as permission. Jobified rendering rules batching out whatever the
// settings say.
bool DynamicBatchingAllowed(const ShaderPassContext& context)
{
    const auto* build = static_cast<const BuildSettings*>(GetBuildSettingsRaw());
    return (build == nullptr || build->enableDynamicBatching) && !context.jobifiedRendering;
}

// Grows with the entry count but never passes the worker count, and is at least 1. With 8 workers,
// 255 entries give 255 / 256 + 1 = 1 chunk and 1000 entries give 4; with 2 workers, 1000 entries
// give 2. Without jobified rendering it is 1.
int ChunkCount(const ShaderPassContext& context, int n)
{
    const int workers = context.jobifiedRendering ? std::max(1, int(GetJobQueueThreadCount())) : 1;
    return std::max(1, std::min(workers, n / kEntriesPerChunk + 1));
}

// A material slot is not necessarily a sub-mesh number: when the node carries subset indices, the
// slot has to be looked up there before drawing.
int SlotSubMesh(const RenderNode& node, int slot) { return node.subsetIndices != nullptr ? node.subsetIndices[slot] : slot; }

// State shared by the chunks of one depth pass. They get it as const and the queue is borrowed
// from the scene, so the scene must outlive the pass.
struct DepthPassRecord : GfxDeviceAsyncCommand::Arg
{
    RenderNodeQueue* queue = nullptr;
    dynamic_array<DepthPassEntry> entries{kMemTempJobAlloc};
    Matrix4x4f worldToCamera;
    // Same value that CurrentShadowProjection falls back to without quality settings.
    int shadowProjection = 1;
    bool dynamicBatching = true;
};

// Counterpart of DepthPassRecord for the replacement pass, which sets no shadow keywords and so
// carries no projection.
struct ReplacementPassRecord : GfxDeviceAsyncCommand::Arg
{
    RenderNodeQueue* queue = nullptr;
    dynamic_array<ReplacementEntry> entries{kMemTempJobAlloc};
    Matrix4x4f worldToCamera;
    bool dynamicBatching = true;
};

// What one chunk owns: its range of entries and a private copy of the pass context. The chunks
// change keywords while drawing, and the copy keeps those changes out of the caller's context and
// out of other chunks.
struct DepthOrReplacementPassScratch : GfxDeviceAsyncCommand::ArgScratch
{
    explicit DepthOrReplacementPassScratch(const ShaderPassContext& global) : passContext(kMemTempAlloc)
    {
        passContext.CopyFrom(global);
    }
    ShaderPassContext passContext;
    int first = 0;
    int count = 0;
};

// Draws one range of depth entries. The casts rely on how ExecuteChunks pairs its arguments:
// record is a DepthOrReplacementPassScratch and userData is the DepthPassRecord. Neighbouring
// entries with equal state collect in the batch renderer, and a change of state flushes them
// first.
void RunDepthChunk(GfxDeviceAsyncCommand* record, const void* userData)
{
    auto& scratch = *static_cast<DepthOrReplacementPassScratch*>(record);
    const auto& pass = *static_cast<const DepthPassRecord*>(userData);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : *GetGfxDevice();
    RenderNodeQueue& queue = *pass.queue;
    BatchRenderer renderer(queue, pass.dynamicBatching);
    LODFadeCache fade;
    InitLODFadeCache(fade, renderer);
    device.SetViewMatrix(pass.worldToCamera);
    // The pass reuses shadow-caster passes, which may offset vertices by the light's shadow bias.
    // A zero bias keeps the camera's depth on the real surface.
    const float zero[4] = {0, 0, 0, 0};
    renderer.WriteVector(std::int32_t(kBuiltinVectorPropertyBit | kBuiltinVectorLightShadowBias), zero);
    ShaderPassContext& context = scratch.passContext;
    SetShadowKeywords(context.keywords, 1, 1, pass.shadowProjection, false, false);

    // State that has to match for two entries to share a batch. A new piece of state that is set
    // per batch belongs here too, or entries would be drawn with their predecessor's value.
    struct Key
    {
        const SharedMaterialData* material = nullptr;
        Shader* shader = nullptr;
        Quillmark::Pass* pass = nullptr;
        int subShader = -1;
        bool negative = false;
        int fadeMode = 0;
        bool operator==(const Key&) const = default;
    } cached;
    // Stays false until an entry gets past the skip below, so the first one drawn always sets a
    // pass.
    bool haveKey = false;
    for (int i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const DepthPassEntry& entry = pass.entries[std::size_t(i)];
        const RenderNode& node = queue.GetNode(entry.nodeIndex);
        const SharedMaterialData* material = node.materials[entry.materialIndex].sharedMaterialData;
        int passIndex = -1;
        // The entry stores shader and sub-shader but not the pass, so it is looked up again here;
        // the call also fills passIndex, which SetPass needs.
        Quillmark::Pass* casterPass = entry.shader->GetShadowCasterPassToUse(entry.subShaderIndex, passIndex);
        if (material == nullptr || casterPass == nullptr)
            continue;
        Key key{material, entry.shader, casterPass, entry.subShaderIndex,
                (node.rendererData.transformInfo.transformType & 4u) != 0, GetLODFadeMode(entry.lodFade)};
        SetLODFadeBatched(fade, entry.lodFade);
        // The property hash is compared apart from the key, against the batch the renderer
        // currently holds, so nodes with different property sheets do not merge.
        if (!haveKey || !(key == cached) || node.propertySheetHashes[0] != renderer.GetBatchPropertyHash())
        {
            // Must come before the keyword, transform sign and pass changes: the nodes already
            // collected belong to the old state.
            renderer.Flush();
            cached = key;
            haveKey = true;
            SetLODFadeKeywords(context.keywords, key.fadeMode);
            SetWorldTransformSign(device, key.negative);
            renderer.SetPass(context, *material, entry.shader, entry.subShaderIndex, *casterPass, passIndex, false);
        }
        renderer.Add(entry.nodeIndex, SlotSubMesh(node, entry.materialIndex));
    }
    // The last batch has no following state change to flush it.
    renderer.Flush();
}

// Draws one range of replacement entries. No state key is kept here: fade and transform sign are
// set for each entry, and DrawNodeWithPass receives the full shader state on each call.
void RunReplacementChunk(GfxDeviceAsyncCommand* record, const void* userData)
{
    auto& scratch = *static_cast<DepthOrReplacementPassScratch*>(record);
    const auto& pass = *static_cast<const ReplacementPassRecord*>(userData);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : *GetGfxDevice();
    RenderNodeQueue& queue = *pass.queue;
    BatchRenderer renderer(queue, pass.dynamicBatching);
    device.SetViewMatrix(pass.worldToCamera);
    ShaderPassContext& context = scratch.passContext;
    for (int i = scratch.first; i < scratch.first + scratch.count; ++i)
    {
        const ReplacementEntry& entry = pass.entries[std::size_t(i)];
        const RenderNode& node = queue.GetNode(entry.nodeIndex);
        const SharedMaterialData* material = node.materials[entry.materialIndex].sharedMaterialData;
        const Quillmark::RuntimeShader* runtime = entry.shader->GetRuntimeShader();
        if (material == nullptr || runtime == nullptr)
            continue;
        ApplyLODFade(device, context.keywords, entry.lodFade);
        SetWorldTransformSign(device, (node.rendererData.transformInfo.transformType & 4u) != 0);
        const int passCount = runtime->GetSubShader(entry.subShaderIndex).GetPassCount();
        // An entry runs through all passes of its sub-shader before the next entry starts, so with
        // two passes the order is A0, A1, B0, B1. This keeps the sorted order between objects.
        for (int p = 0; p < passCount; ++p)
            DrawNodeWithPass(renderer, context, *material, entry.shader, entry.subShaderIndex, p, entry.nodeIndex,
                             SlotSubMesh(node, entry.materialIndex), false);
    }
    renderer.Flush();
}

// Splits the record's sorted entries into consecutive ranges and runs function on each. An empty
// record returns early, since ChunkCount would still answer 1 and submit a chunk with nothing in
// it.
template <typename Record>
void ExecuteChunks(Record& record, ShaderPassContext& passContext, GfxDeviceAsyncCommandFunc function)
{
    const int n = int(record.entries.size());
    if (n == 0)
        return;
    const int count = ChunkCount(passContext, n);
    dynamic_array<DepthOrReplacementPassScratch*> scratches(kMemTempAlloc);
    dynamic_array<GfxDeviceAsyncCommand*> records(kMemTempAlloc);
    for (int j = 0; j < count; ++j)
    {
        auto* scratch = NewAsyncCommandScratch<DepthOrReplacementPassScratch>(passContext);
        scratch->first = n / count * j;
        // The last chunk takes the remainder of the division. For 515 entries in 3 chunks the
        // ranges start at 0, 171 and 342, with 171, 171 and 173 entries.
        scratch->count = j == count - 1 ? n - scratch->first : n / count;
        scratch->argument = &record;
        scratches.push_back(scratch);
        records.push_back(scratch);
    }
    // The records array holds bare pointers to the scratches, so they are deleted only after this
    // call has returned.
    GetGfxDevice()->ExecuteAsync(count, function, records.data(), &record, JobFence());
    for (DepthOrReplacementPassScratch* scratch : scratches)
        DeleteAsyncCommandScratch(scratch);
}

// Without a render manager or current camera, a default-constructed matrix is returned and the
// pass still runs.
Matrix4x4f CurrentWorldToCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    return camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f();
}

int CurrentShadowProjection()
{
    const QualitySettings* quality = GetQualitySettingsPointer();
    return quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
}
} // namespace

// Packs the sort criteria from most to least significant: sub-shader, static batch, distance,
// material, mesh, slot; the low 16 bits stay zero. Each field is masked to its width, so larger
// values wrap: sub-shader 32 sorts like 0, and a batch ID of -1 becomes 0xFF and sorts last. Equal
// keys therefore don't prove equal state, which is why RunDepthChunk compares the real values.
std::uint64_t DepthPassSortKey(int subShaderIndex, std::int32_t staticBatchID, float distance,
                               std::int32_t materialID, std::int32_t meshSortID, int materialIndex)
{
    std::uint32_t distanceBits;
    std::memcpy(&distanceBits, &distance, 4);
    std::uint64_t key = std::uint64_t(std::uint32_t(subShaderIndex) & 0x1F) << 59;
    key |= std::uint64_t(std::uint32_t(staticBatchID) & 0xFF) << 51;
    // Keeps sign, exponent and top mantissa bit of the float, a coarse logarithmic bucket. -1.0
    // gives 0x2FE, -2.0 and -2.9 both give 0x300, and -3.0 gives 0x301. Negative values thus sort
    // by growing magnitude, and after all positive ones.
    key |= std::uint64_t((distanceBits >> 22) & 0x3FF) << 41;
    // The lowest ID bit is dropped, so materials 2 and 3 share a value here.
    key |= std::uint64_t((std::uint32_t(materialID) >> 1) & 0x1F) << 36;
    key |= std::uint64_t(std::uint32_t(meshSortID) & 0xFFFF) << 20;
    key |= std::uint64_t(std::uint32_t(materialIndex) & 0xF) << 16;
    return key;
}

// A null list means the whole node queue, with distances computed from worldToCamera. With a list,
// the distances stored in its objects are used and the matrix is not read. Entries are appended to
// out without clearing it, and the sort covers everything in it.
void BuildDepthPassEntries(RenderNodeQueue& queue, const RenderObjectList* list, const Matrix4x4f& worldToCamera,
                           const ReplacementShaderRecord& replacement, dynamic_array<DepthPassEntry>& out)
{
    auto add = [&](int nodeIndex, int slot, float distance) {
        const RenderNode& node = queue.GetNode(nodeIndex);
        const RenderNodeMaterial& material = node.materials[slot];
        const SharedMaterialData* data = material.sharedMaterialData;
        if (data == nullptr || data->shader == nullptr)
            return;
        Shader* own = data->shader;
        // The object's own shader and the replacement tag decide the sub-shader; a negative index
        // leaves the slot out.
        const int subShader = GetReplacementSubShaderIndex(*own, replacement.shader, replacement.tag, data);
        if (subShader < 0)
            return;
        Shader* shader = replacement.shader != nullptr ? const_cast<Shader*>(replacement.shader) : own;
        int queueValue = material.customRenderQueue;
        // A negative custom queue means the material sets none, so the queue comes from the chosen
        // sub-shader of the shader that will draw, which may be the replacement.
        if (queueValue < 0)
        {
            const Quillmark::RuntimeShader* runtime = shader->GetRuntimeShader();
            if (runtime == nullptr)
                return;
            queueValue = runtime->GetQueue(subShader);
        }
        int passIndex = -1;
        // Leaves out slots beyond the opaque queues and shaders without a caster pass, so the
        // chunks normally find a pass for each entry.
        if (queueValue > kLastOpaqueQueue || shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
            return;
        out.push_back(DepthPassEntry{DepthPassSortKey(subShader, node.staticBatchMeshID, distance, data->ownerMaterial,
                                                      node.meshSortID, slot),
                                     nodeIndex, subShader, shader, slot, node.lodFade});
    };
    if (list != nullptr)
    {
        for (const RenderObject& object : *list)
            if (queue.GetNode(int(object.nodeIndex)).materialCount > 0)
                add(int(object.nodeIndex), object.materialIndex, object.distance);
    }
    else
    {
        for (int i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            // Shadows-only renderers are not seen by the camera.
            if (node.materialCount < 1 || node.rendererData.GetCastShadows() == 3)
                continue;
            // Taken once per node, so all its material slots sort at the same depth.
            const float distance = ViewDepth(worldToCamera, node);
            for (int j = 0; j < node.materialCount; ++j)
                add(i, j, distance);
        }
    }
    std::sort(out.begin(), out.end(), [](const DepthPassEntry& a, const DepthPassEntry& b) { return a.key < b.key; });
}

// Selects objects like BuildDepthPassEntries but without the queue, caster-pass and shadows-only
// tests, so transparent objects can get entries as well. A null shader leaves out untouched, and
// the pass then draws nothing.
void BuildReplacementEntries(RenderNodeQueue& queue, const RenderObjectList* list, const Matrix4x4f& worldToCamera,
                             const Shader* shader, int tag, dynamic_array<ReplacementEntry>& out)
{
    if (shader == nullptr)
        return;
    auto add = [&](int nodeIndex, int slot, float distance) {
        const RenderNode& node = queue.GetNode(nodeIndex);
        const SharedMaterialData* data = node.materials[slot].sharedMaterialData;
        if (data == nullptr || data->shader == nullptr)
            return;
        const int subShader = GetReplacementSubShaderIndex(*data->shader, shader, tag, data);
        if (subShader < 0)
            return;
        // canvasOrder is filled from the node's sortTieBreak, and sortingKey from its renderer
        // data; both serve the sort below.
        out.push_back(ReplacementEntry{DepthPassSortKey(subShader, node.staticBatchMeshID, distance,
                                                        data->ownerMaterial, node.meshSortID, slot),
                                       nodeIndex, subShader, const_cast<Shader*>(shader), slot, node.lodFade,
                                       node.rendererData.sortingKey, node.sortTieBreak});
    };
    if (list != nullptr)
    {
        for (const RenderObject& object : *list)
            if (queue.GetNode(int(object.nodeIndex)).materialCount > 0)
                add(int(object.nodeIndex), object.materialIndex, object.distance);
    }
    else
    {
        for (int i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            if (node.materialCount < 1)
                continue;
            const float distance = ViewDepth(worldToCamera, node);
            for (int j = 0; j < node.materialCount; ++j)
                add(i, j, distance);
        }
    }
    // The renderer's sorting key outranks the packed key, so state and distance order objects only
    // within one sorting key. On a full tie the larger canvasOrder goes first: 5 is drawn before
    // 2.
    std::sort(out.begin(), out.end(), [](const ReplacementEntry& a, const ReplacementEntry& b) {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.key != b.key)
            return a.key < b.key;
        return a.canvasOrder > b.canvasOrder;
    });
}

namespace
{
// Runs one depth pass from start to end. Dynamic batching needs both the general permission and a
// caller that did not ask to skip it.
void RunDepth(const RenderObjectList* list, SharedRendererScene& scene, const ReplacementShaderRecord& replacement,
              bool skipDynamicBatching, ShaderPassContext& passContext)
{
    DepthPassRecord* record = NewThreadSharedObject<DepthPassRecord>(kMemTempJobAlloc);
    record->queue = &scene.renderNodes;
    record->worldToCamera = CurrentWorldToCamera();
    record->shadowProjection = CurrentShadowProjection();
    record->dynamicBatching = DynamicBatchingAllowed(passContext) && !skipDynamicBatching;
    // Sorts with the same matrix the chunks later set on the device, so it has to be stored in the
    // record first.
    BuildDepthPassEntries(scene.renderNodes, list, record->worldToCamera, replacement, record->entries);
    ExecuteChunks(*record, passContext, &RunDepthChunk);
    // Gives up this function's reference; the record is not to be touched afterwards.
    record->Release(kMemTempJobAlloc);
}

// Same sequence as RunDepth, with a shader that is required rather than optional and no way for
// the caller to skip dynamic batching.
void RunReplacement(const RenderObjectList* list, SharedRendererScene& scene, const Shader* shader, int tag,
                    ShaderPassContext& passContext)
{
    ReplacementPassRecord* record = NewThreadSharedObject<ReplacementPassRecord>(kMemTempJobAlloc);
    record->queue = &scene.renderNodes;
    record->worldToCamera = CurrentWorldToCamera();
    record->dynamicBatching = DynamicBatchingAllowed(passContext);
    BuildReplacementEntries(scene.renderNodes, list, record->worldToCamera, shader, tag, record->entries);
    ExecuteChunks(*record, passContext, &RunReplacementChunk);
    record->Release(kMemTempJobAlloc);
}
} // namespace

// Passing null to RunDepth selects the whole queue. The count test avoids allocating a record for
// an empty scene.
void DepthPassRenderNodes(SharedRendererScene& scene, const ReplacementShaderRecord& replacement,
                          bool skipDynamicBatching, ShaderPassContext& passContext)
{
    if (scene.renderNodes.GetNodeCount() > 0)
        RunDepth(nullptr, scene, replacement, skipDynamicBatching, passContext);
}

// An empty list draws nothing; it does not fall back to the whole queue as a null list would.
void DepthPassRenderList(const RenderObjectList& list, SharedRendererScene& scene,
                         const ReplacementShaderRecord& replacement, bool skipDynamicBatching,
                         ShaderPassContext& passContext)
{
    if (!list.empty())
        RunDepth(&list, scene, replacement, skipDynamicBatching, passContext);
}

void ReplacementPassRenderNodes(SharedRendererScene& scene, const Shader* shader, int tag,
                                ShaderPassContext& passContext)
{
    if (scene.renderNodes.GetNodeCount() > 0)
        RunReplacement(nullptr, scene, shader, tag, passContext);
}

void ReplacementPassRenderList(const RenderObjectList& list, SharedRendererScene& scene, const Shader* shader,
                               int tag, ShaderPassContext& passContext)
{
    if (!list.empty())
        RunReplacement(&list, scene, shader, tag, passContext);
}

// With a null replacementShader each object is drawn with its own shader's caster pass. The
// record's tag keeps its default.
void DepthPass(SharedRendererScene& sharedScene, const Shader* replacementShader, ShaderPassContext& shaderState)
{
    ReplacementShaderRecord replacement;
    replacement.shader = const_cast<Shader*>(replacementShader);
    DepthPassRenderNodes(sharedScene, replacement, false, shaderState);
}

// Draws from the shared scene of the cull results, over its whole node queue rather than a list.
void RenderReplacementPass(CullResults& cullResults, const Shader* replacementShader, int replacementTag,
                           ShaderPassContext& shaderState)
{
    ReplacementPassRenderNodes(GetSharedRendererScene(cullResults), replacementShader, replacementTag, shaderState);
}
