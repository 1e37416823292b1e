/*
 * Draws a list of render objects through their forward or vertex-lit shader passes, for either the
 * opaque or the transparent queue range. Render picks a sub-shader, a light block and a
 * shadow-receiver flag per object, and emits one entry per pass in use. The entries are sorted, on
 * a worker when there is a job queue, while the calling thread renders shadow maps and sets the
 * camera up. RunChunk then walks contiguous slices of the sorted entries, each with its own copy
 * of the shader pass context, batching neighbours whose state matches. Callback nodes from the
 * queue are interleaved by queue number, so chunk starts are worked out by replay before slices
 * run apart.
 */
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ForwardObjectLights.h"
#include "Runtime/Camera/LightShaderSetup.h"
#include "Runtime/Camera/LightmapShaderParameters.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/RenderLoops/Culling/CullingNodeTests.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/LightProbeInterpolation.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kEventForwardOpaqueBegin = 10;
constexpr int kEventForwardOpaqueEnd = 11;
constexpr int kEventForwardTransparentBegin = 16;
constexpr int kEventForwardTransparentEnd = 17;
constexpr int kQueueCallbackNode = 1;
constexpr int kForwardPath = 2;

bool IsVertexLitMode(int lightMode)
{
    return lightMode == Quillmark::kLightModeVertex || lightMode == Quillmark::kLightModeVertexLM ||
           lightMode == Quillmark::kLightModeVertexLMRGBM;
}

std::uint32_t TopDistanceBits(float distance)
{
    std::uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// Packs both lightmap indices into one comparable value, the dynamic index in the upper half.
// Index 3 with dynamic index 0xFFFF gives 0xFFFF0003, so sorting by it groups by dynamic lightmap
// first and by baked lightmap within that.
std::uint32_t LightmapKey(const RenderNode& node)
{
    return std::uint32_t(node.rendererData.lightmapIndex) |
           (std::uint32_t(node.rendererData.lightmapIndexDynamic) << 16);
}

int ShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// The sub-shader the forward loop draws an object with; -1 skips it.
int ChooseSubShader(const RenderObject& object, bool vertexLitPath, bool lightmapped)
{
    // An index chosen earlier wins over the path rules. Render writes its choice back into the
    // object, and RunChunk reads it from there.
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Quillmark::RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return -1;
    if (!vertexLitPath)
    {
        // A shader without a forward sub-shader is not skipped yet: it falls through to the
        // vertex-lit lookup below, even on the forward path.
        const int forward = runtime->GetSubShaderIndexForPath(kForwardPath);
        if (forward >= 0)
            return forward;
    }
    // Path 1 is asked for when the object is lightmapped and path 0 when it is not.
    const int vertexLit = runtime->GetSubShaderIndexForPath(lightmapped ? 1 : 0);
    if (vertexLit >= 0)
        return vertexLit;
    // A shader without lit passes serves every path with its active
    // sub-shader.
    if (!runtime->HasLitPass())
        return runtime->GetActiveSubShaderIndex();
    return -1;
}

// What a pass-state reset compares.
struct PassKey
{
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const Quillmark::Pass* pass = nullptr;
    std::uint32_t word = 0;
    std::uint32_t lightmaps = 0;
    const ForwardLightsBlock* block = nullptr;

    bool operator==(const PassKey& other) const
    {
        return material == other.material && shader == other.shader && pass == other.pass && word == other.word &&
               lightmaps == other.lightmaps;
    }
};

// Tells whether two blocks would set up the same light state. Harmonics are not compared, since
// RunChunk applies them per node and they need not break a batch.
bool SameLights(const ForwardLightsBlock* a, const ForwardLightsBlock* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    if (a->mainLight != b->mainLight || a->pixelLightCount != b->pixelLightCount ||
        a->vertexLightCount != b->vertexLightCount || std::fabs(a->pixelFade - b->pixelFade) > 1e-6f ||
        std::fabs(a->vertexFade - b->vertexFade) > 1e-6f)
        return false;
    // The lights are compared by pointer and in order, pixel lights first and vertex lights after
    // them. The counts were matched above, which keeps the read of b's list inside its bounds.
    const int count = a->pixelLightCount + a->vertexLightCount;
    return std::equal(a->GetLights(), a->GetLights() + count, b->GetLights());
}

// A probe-lit node's harmonics are the blend of the probes around it (one
// probe's with the single-probe flag); the same weights blend the main
// light's baked occlusion.
void AddNodeProbeLighting(const LightProbeSnapshot& probes, const RenderNode& node, ForwardLightsBlock& block)
{
    LightProbeLookup lookup;
    const RenderNodeProbes& nodeProbes = GetRenderNodeProbes(node);
    std::memcpy(lookup.weights, nodeProbes.lightProbeWeights, sizeof(lookup.weights));
    lookup.t = nodeProbes.lightProbeExtra;
    lookup.index = nodeProbes.lightProbeTetrahedron;
    // With this flag the tetrahedron field is used as the index of a single probe, and the weights
    // play no part.
    const bool single = (node.rendererData.GetFlags() & kSkipProbeInterpolationBit) != 0;
    float coefficients[kSHCoefficientCount];
    if (single)
        GetProbeSH(probes, std::uint32_t(lookup.index), coefficients);
    else
        InterpolateLightProbeSH(probes, lookup, coefficients);
    for (int k = 0; k < kSHCoefficientCount; ++k)
        block.harmonics.m_Coefficients[k] += coefficients[k];
    // Occlusion is looked up per light, so a block without a main light keeps the value it was
    // built with.
    if (block.mainLight != nullptr)
    {
        const SharedLightData* light = block.mainLight->light;
        block.mainLightOcclusion = single ? GetProbeOcclusion(probes, std::uint32_t(lookup.index), light)
                                          : InterpolateProbeOcclusion(probes, lookup, light);
    }
}

// Shadows need a projection without an off-centre skew along the view.
bool CanReceiveShadows(Camera& camera)
{
    if (!IsShadowingSupported(0))
        return false;
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // The comparison with zero is exact; any skew in these two elements turns shadow receiving off
    // for the whole Render call.
    return projection.Get(2, 0) == 0.0f && projection.Get(2, 1) == 0.0f;
}

void GrowReceiverBounds(ShadowEntry& entry, const AABB& bounds)
{
    EncapsulateAABB(entry.receiverBounds, bounds);
}

// Picks the entry a receiving pass samples for the light, or clears what an
// earlier pass set.
void ApplyShadowReceiving(ShadowReceivingHolder& holder, bool receiver, const ActiveLight* light)
{
    // A null result covers three cases: the object does not receive, the light casts no shadows,
    // or the loop holds no entry for the light. All three take the clearing branch, so keywords of
    // a previous light cannot leak into this pass.
    const ShadowEntry* shadow =
        receiver && LightHasShadows(light) ? holder.loop->FindShadow(light) : nullptr;
    if (shadow != nullptr)
        SetLightShadowReceiving(holder, *light, *shadow, light->type == kLightDirectional);
    else if (holder.keywordsSet)
    {
        ClearShadowKeywords(holder.passContext->keywords);
        holder.keywordsSet = false;
    }
}

// The sort job: the loop's order over its pass entries.
void SortPassEntriesNow(ForwardShaderRenderLoop& loop)
{
    const ForwardPassSortState state{&loop, loop.distanceSort};
    if (loop.opaque)
        std::sort(loop.entries.begin(), loop.entries.end(), [&](const ForwardPassEntry& a, const ForwardPassEntry& b) {
            return CompareForwardPassesOpaque(state, a, b);
        });
    else
        std::sort(loop.entries.begin(), loop.entries.end(), [&](const ForwardPassEntry& a, const ForwardPassEntry& b) {
            return CompareForwardPassesTransparent(state, a, b);
        });
}

void SortPassEntries(void* userData)
{
    auto* loop = static_cast<ForwardShaderRenderLoop*>(userData);
    SortPassEntriesNow(*loop);
}

// Without a context the walk only advances, as the chunks before the
// caller's would have.
void DrawCallbackNodes(RenderNodeQueue& queue, ShaderPassContext* context, std::uint32_t& next, int fromQueue,
                       int toQueue, bool inclusive)
{
    const int count = queue.size();
    for (; int(next) < count; ++next)
    {
        RenderNode& node = queue.GetNode(int(next));
        if (node.nodeKind != kQueueCallbackNode || node.DrawSingle() == nullptr)
            continue;
        const int nodeQueue = node.layer;
        if (nodeQueue < fromQueue)
            continue;
        if (inclusive ? nodeQueue > toQueue : nodeQueue >= toQueue)
            break;
        if (context != nullptr)
            node.draw->single(queue, int(next), *context, 0);
    }
}

// Callback nodes are looked for after the first GetNodeCount() nodes, the same position at which
// Render starts each chunk's callback walk.
bool HasCallbackNodes(const RenderNodeQueue& queue)
{
    for (int i = queue.GetNodeCount(); i < queue.size(); ++i)
        if (queue.GetNode(i).nodeKind == kQueueCallbackNode)
            return true;
    return false;
}

// Holds bare pointers to the loop and to Render's local chunk array, so the job must be done
// before either goes away.
struct ChunkStartJob
{
    const ForwardShaderRenderLoop* loop;
    ForwardShaderRenderLoopScratch* const* chunks;
    int chunkCount;
};

// Each chunk starts where the chunks before it would have left the callback
// walk: the next callback node and the current queue, found by replaying
// their queue changes over the sorted entries.
void FindChunkStarts(void* userData)
{
    const auto& job = *static_cast<const ChunkStartJob*>(userData);
    const ForwardShaderRenderLoop& loop = *job.loop;
    RenderNodeQueue& queue = *loop.context->nodeQueue;
    std::uint32_t next = job.chunks[0]->firstCallbackNode;
    int currentQueue = job.chunks[0]->currentQueue;
    for (int c = 0; c < job.chunkCount; ++c)
    {
        ForwardShaderRenderLoopScratch& chunk = *job.chunks[c];
        chunk.firstCallbackNode = next;
        chunk.currentQueue = currentQueue;
        for (std::uint32_t e = chunk.firstEntry; e < chunk.endEntry; ++e)
        {
            const int objectQueue = loop.objects[std::size_t(loop.entries[e].renderObjectIndex)].queue;
            // This test and the call below mirror the ones in RunChunk; if the two drift apart,
            // callbacks at a chunk border are drawn twice or not at all. The sorting key ranks
            // above the queue in the sort, so queues can drop between entries, and the highest one
            // seen is kept.
            if (objectQueue > currentQueue)
            {
                currentQueue = objectQueue;
                DrawCallbackNodes(queue, nullptr, next, loop.startQueue, currentQueue, true);
            }
        }
    }
}

// Draws one slice of the sorted entries. The loop is shared with the other chunks and read as
// const; keywords and properties are changed in the scratch's own pass context. The helpers below
// track per-node values, while the cached PassKey decides when the pass itself has to be set
// again.
void RunChunk(GfxDeviceAsyncCommand* record, const void* userData)
{
    auto& scratch = static_cast<ForwardShaderRenderLoopScratch&>(*record);
    const auto& loop = *static_cast<const ForwardShaderRenderLoop*>(userData);
    GfxDevice& device = *scratch.device;
    RenderNodeQueue& queue = *loop.context->nodeQueue;
    ShaderPassContext& passContext = scratch.passContext;
    // Saved because additive lights narrow the scissor; it is put back after each such draw and
    // once more at the end.
    const bool scissorWasOn = device.IsScissorEnabled();
    const RectInt scissorRect = device.GetScissorRect();
    const RectInt viewportPixels = loop.context->camera->GetScreenViewportRectInt();

    BatchRenderer renderer(queue, (loop.flags & ForwardShaderRenderLoop::kFlagDynamicBatching) != 0);
    SHState sh(renderer);
    ReflectionProbeState reflection(renderer);
    ProbeVolumeState volume(renderer);
    LightmapSTState lightmapST(renderer);
    sh.Init();
    const ReflectionProbesContext& reflectionProbes = loop.context->sharedScene->reflectionProbes;
    reflection.Init(reflectionProbes.defaultBlend);
    ReflectionProbeBlend nodeBlend;
    volume.Init();
    lightmapST.Init();
    LODFadeCache lodFade;
    InitLODFadeCache(lodFade, renderer);
    const float zeroSH[kSHCoefficientCount] = {};
    const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager();
    const bool volumesEnabled = volumes != nullptr && volumes->IsSupported();

    ShadowReceivingHolder shadowHolder{&passContext, &loop, false};
    // haveKey guards the first entry: until a pass has been set, the empty cached key must not
    // count as a match.
    PassKey cached;
    bool haveKey = false;
    bool previousWasAdd = false;
    std::uint32_t nextCallback = scratch.firstCallbackNode;
    int currentQueue = scratch.currentQueue;
    for (std::uint32_t e = scratch.firstEntry; e < scratch.endEntry; ++e)
    {
        const ForwardPassEntry& entry = loop.entries[e];
        const RenderObject& object = loop.objects[std::size_t(entry.renderObjectIndex)];
        const int nodeIndex = int(object.nodeIndex);
        RenderNode& node = queue.GetNode(nodeIndex);
        const ForwardLightsBlock& block = loop.GetLights(entry.renderObjectIndex);
        const int mode = entry.GetLightMode();
        if (object.queue > currentQueue)
        {
            // Nodes still waiting in the batch belong before the callbacks, so they are drawn
            // first.
            renderer.Flush();
            currentQueue = object.queue;
            DrawCallbackNodes(queue, &passContext, nextCallback, scratch.startQueue, currentQueue, true);
        }
        const SharedMaterialData& material = *node.materials[object.materialIndex].sharedMaterialData;
        PassKey key;
        key.material = &material;
        key.shader = object.shader;
        key.pass = entry.pass;
        const bool negativeScale = (node.rendererData.transformInfo.transformType & 4u) != 0;
        // Packs the per-object state that splits batches: sub-shader in bits 0 to 14, negative
        // scale in 15, fading in 16, negative fade in 17, receiver in 18. Sub-shader 1 with
        // negative scale on a receiver gives 0x48001. A fade of -0.5 sets both 16 and 17; its
        // amount is not part of the key, as it is applied per node.
        key.word = (std::uint32_t(object.subShaderIndex) & 0x7FFFu) | (negativeScale ? 1u << 15 : 0u) |
                   (node.lodFade != 0.0f ? 1u << 16 : 0u) | (node.lodFade < 0.0f ? 1u << 17 : 0u) |
                   // A receiver and a non-receiver differ in their shadow
                   // keywords, so they never share a batch.
                   (loop.receivers[std::size_t(entry.renderObjectIndex)] != 0 ? 1u << 18 : 0u);
        key.lightmaps = LightmapKey(node);
        key.block = &block;
        const bool add = mode == Quillmark::kLightModeForwardAdd;
        // An additive pass sets keywords and pass state per light, outside the cached key, so it
        // forces a reset for itself and also for the entry after it. A different property sheet
        // hash breaks the batch as well, since its properties would not hold for the nodes already
        // collected.
        const bool reset = previousWasAdd || add || !haveKey || !(key == cached) || !SameLights(&block, cached.block) ||
                           node.propertySheetHashes[0] != renderer.GetBatchPropertyHash();
        previousWasAdd = add;
        if (reset)
        {
            // Collected nodes must be drawn under the old keywords and winding, so the flush comes
            // before either changes.
            renderer.Flush();
            cached = key;
            haveKey = true;
            SetLODFadeKeywords(passContext.keywords, GetLODFadeMode(node.lodFade));
            SetWorldTransformSign(device, negativeScale);
        }
        else if (object.shader != nullptr && object.shader->IsBatchingDisabled(node.lodFade))
        {
            // A shader that cannot batch (always, or while this node fades) draws each node alone.
            renderer.Flush();
        }
        // From here to the reflection blend, the values are applied for each entry, reset or not.
        // Nodes in one batch may differ in lightmap offset, fade amount, harmonics and probes,
        // none of which the key compares.
        lightmapST.Apply(node);
        SetLODFadeBatched(lodFade, node.lodFade);
        // Passes other than ForwardBase get zero harmonics, so the ambient and probe light of the
        // block reaches an object through its base pass and is not added again by each additive
        // light.
        sh.Apply(mode == Quillmark::kLightModeForwardBase ? &block.harmonics.m_Coefficients[0] : zeroSH);
        if ((loop.probes.flags & LightProbeSnapshot::kHasProbeData) != 0)
            volume.ApplyIndex(loop.context->sharedScene->proxyVolumes, GetRenderNodeProbes(node).lightProbeProxyVolumeIndex,
                              volumesEnabled);
        GetRendererProbeBlend(reflectionProbes, node, reflectionProbes.defaultBlend, nodeBlend);
        reflection.Apply(nodeBlend);
        const int subShader = object.subShaderIndex;
        if (add)
        {
            // An additive entry is expanded here into one draw per pixel light of the block, in
            // list order.
            const ActiveLight* const* lights = block.GetLights();
            for (int l = 0; l < block.pixelLightCount; ++l)
            {
                const ActiveLight& light = *lights[l];
                // The block's fade applies to the last pixel light alone. With three lights and a
                // fade of 0.25 they are drawn at 1, 1 and 0.25.
                const float fade = l == block.pixelLightCount - 1 ? block.pixelFade : 1.0f;
                SetupForwardAddLight(*light.light, passContext.keywords, passContext.properties,
                                     light.light->GetCookie(), loop.spotCookie, loop.attenuation, fade);
                // Called for each light even when the object does not receive, because the light
                // before may have left its shadow keywords set.
                ApplyShadowReceiving(shadowHolder, loop.receivers[std::size_t(entry.renderObjectIndex)] != 0, &light);
                const bool directional = light.type == kLightDirectional;
                // A directional light has no limited extent on screen, so only the other types cut
                // the drawing down to their screen rectangle.
                if (!directional)
                    SetScissorFromLightRect(light.screenRects, light.stereo, viewportPixels, false, device);
                DrawNodeWithPass(renderer, passContext, material, object.shader, subShader, entry.GetPassIndex(),
                                 nodeIndex, object.subMeshIndex, false);
                if (!directional)
                    SetOrDisableScissor(scissorWasOn, scissorRect, device);
            }
            // The node has already been drawn once per light, so it must not also be added to the
            // batch below.
            continue;
        }
        if (reset)
        {
            if (IsVertexLitMode(mode))
            {
                device.SetWorldMatrix(Matrix4x4f::identity);
                // The local array holds eight lights, which caps the count. Vertex lights follow
                // the pixel lights in the block's list, hence the offset by pixelLightCount.
                const int count = std::min(block.vertexLightCount, 8);
                ActiveLight vertexLights[8];
                for (int v = 0; v < count; ++v)
                    vertexLights[v] = *block.GetLights()[block.pixelLightCount + v];
                SetupVertexLightsFromActiveLights(count, vertexLights, loop.context->worldToCamera,
                                                  passContext.keywords);
            }
            else if (mode == Quillmark::kLightModeForwardBase)
            {
                // Light, shadow and lightmap setup change keywords and properties, so they come
                // before SetPass, which takes the pass context they wrote to.
                SetupForwardBaseLights(block, passContext.keywords, passContext.properties, loop.spotCookie,
                                       loop.attenuation);
                ApplyShadowReceiving(shadowHolder, loop.receivers[std::size_t(entry.renderObjectIndex)] != 0,
                                     block.mainLight);
            }
            SetupRendererLightmaps(loop.lightmaps, node.rendererData.lightmapIndex,
                                   node.rendererData.lightmapIndexDynamic, passContext);
            // The shader is not tested for null here: Render had to go through its runtime shader
            // and this sub-shader to create the entry.
            const Quillmark::RuntimeShader* runtime = object.shader->GetRuntimeShader();
            renderer.SetPass(passContext, material, object.shader, subShader,
                             *runtime->GetSubShader(subShader).GetPass(entry.GetPassIndex()), entry.GetPassIndex(),
                             (entry.flags & ForwardPassEntry::kSeveralUsedPasses) != 0);
        }
        // Reached with or without a reset; without one the node joins the batch started by an
        // earlier entry with equal state.
        renderer.Add(nodeIndex, object.subMeshIndex);
    }
    // The last batch is still pending when the loop ends, and has to be drawn before the keywords
    // and the scissor are put back.
    renderer.Flush();
    renderer.FlushPerObjectProperties();
    if (shadowHolder.keywordsSet)
        ClearShadowKeywords(passContext.keywords);
    SetOrDisableScissor(scissorWasOn, scissorRect, device);
    // Callbacks beyond the last object's queue are left to the last chunk; an earlier chunk would
    // draw them ahead of later entries. The end is exclusive, so in the opaque loop a node at
    // endQueue is left for the transparent loop, whose startQueue is that same number.
    if (scratch.lastChunk)
        DrawCallbackNodes(queue, &passContext, nextCallback, scratch.startQueue, scratch.endQueue, false);
}
} // namespace

// Gives the chunk a private copy of the global pass context, so its keyword changes do not reach
// the other chunks. The reference taken here keeps the loop context alive until AfterExecute or
// the destructor gives it back.
RenderLoopScratch::RenderLoopScratch(const ShaderPassContext& global, RenderLoopContext& loopContext)
    : passContext(kMemTempAlloc), context(&loopContext)
{
    passContext.CopyFrom(global);
    context->AddRef();
}

RenderLoopScratch::~RenderLoopScratch()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
}

void RenderLoopScratch::AfterExecute()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
    // Cleared so that the destructor, which tests the same pointer, does not release the reference
    // a second time.
    context = nullptr;
}

// Objects that were skipped for want of a sub-shader have a placeholder offset of 0 and no block
// of their own. They have no pass entries either, so callers that start from an entry do not meet
// them.
const ForwardLightsBlock& ForwardShaderRenderLoop::GetLights(int objectIndex) const
{
    return GetForwardLightsBlock(lightBlocks, lightOffsets[std::size_t(objectIndex)]);
}

// Decides whether a pass is drawn for an object. On the vertex-lit path, exactly one of the three
// vertex modes fits a given pair of lightmapped and rgbm: a lightmapped object without RGBM takes
// VertexLM. On the forward path, ForwardAdd is dropped when the object has no pixel lights, which
// saves an entry that would draw nothing.
bool IsForwardPassUsed(bool softVegetation, std::uint32_t passFlags, int lightMode, bool lightmapped, bool rgbm,
                       bool vertexLit, bool hasAdditionalPixelLights)
{
    if ((passFlags & Quillmark::kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    if (vertexLit)
    {
        switch (lightMode)
        {
        case Quillmark::kLightModeAlways:
            return true;
        case Quillmark::kLightModeVertex:
            return !lightmapped;
        case Quillmark::kLightModeVertexLM:
            return lightmapped && !rgbm;
        case Quillmark::kLightModeVertexLMRGBM:
            return lightmapped && rgbm;
        default:
            return false;
        }
    }
    switch (lightMode)
    {
    case Quillmark::kLightModeAlways:
    case Quillmark::kLightModeForwardBase:
        return true;
    case Quillmark::kLightModeForwardAdd:
        return hasAdditionalPixelLights;
    default:
        return false;
    }
}

// Orders opaque entries mainly to keep equal state adjacent, with distance used coarsely before
// the state keys and exactly after them. Each key is tested for inequality before it decides,
// which keeps this a strict ordering as std::sort requires.
bool CompareForwardPassesOpaque(const ForwardPassSortState& state, const ForwardPassEntry& a,
                                const ForwardPassEntry& b)
{
    const ForwardShaderRenderLoop& loop = *state.loop;
    const RenderObject& ra = loop.objects[std::size_t(a.renderObjectIndex)];
    const RenderObject& rb = loop.objects[std::size_t(b.renderObjectIndex)];
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    const RenderNode& na = queue.GetNode(int(ra.nodeIndex));
    const RenderNode& nb = queue.GetNode(int(rb.nodeIndex));
    if (na.rendererData.sortingKey != nb.rendererData.sortingKey)
        return na.rendererData.sortingKey < nb.rendererData.sortingKey;
    if (ra.queue != rb.queue)
        return ra.queue < rb.queue;
    const bool fa = (a.flags & ForwardPassEntry::kFirstUsedPass) != 0;
    const bool fb = (b.flags & ForwardPassEntry::kFirstUsedPass) != 0;
    // First passes of a queue go before all later passes. Two objects with a base and an additive
    // pass are drawn base, base, add, add, so depth from the first passes is laid down before the
    // extra lights.
    if (fa != fb)
        return fa;
    // Just the coarse bucket is compared, so objects at roughly similar distances can still be
    // grouped by lightmap, shader and material below.
    if (state.distanceSort && TopDistanceBits(ra.distance) != TopDistanceBits(rb.distance))
        return TopDistanceBits(ra.distance) < TopDistanceBits(rb.distance);
    if (LightmapKey(na) != LightmapKey(nb))
        return LightmapKey(na) < LightmapKey(nb);
    if (na.staticBatchMeshID != nb.staticBatchMeshID)
        return na.staticBatchMeshID > nb.staticBatchMeshID;
    // Ordered by instance ID and not by address, which gives an order that does not depend on
    // where the shaders lie in memory.
    if (ra.shader != rb.shader && ShaderID(ra.shader) != ShaderID(rb.shader))
        return ShaderID(ra.shader) < ShaderID(rb.shader);
    if (ra.materialID != rb.materialID)
        return ra.materialID < rb.materialID;
    if (a.GetPassIndex() != b.GetPassIndex())
        return a.GetPassIndex() < b.GetPassIndex();
    if (ra.geometryKey != rb.geometryKey)
        return ra.geometryKey > rb.geometryKey;
    // Exact distance decides only among entries whose state keys are equal, where reordering costs
    // no state change. For negative distances, greater means closer to zero, the same direction as
    // the coarse bucket.
    if (ra.distance != rb.distance)
        return ra.distance > rb.distance;
    if (na.sortTieBreak != nb.sortTieBreak)
        return na.sortTieBreak > nb.sortTieBreak;
    return a.renderObjectIndex < b.renderObjectIndex;
}

// Orders transparent entries by exact distance right after the queue, because blending depends on
// draw order; state keys merely break ties. The direction is the reverse of the opaque one: the
// smaller distance and the smaller tie break come first.
bool CompareForwardPassesTransparent(const ForwardPassSortState& state, const ForwardPassEntry& a,
                                     const ForwardPassEntry& b)
{
    const ForwardShaderRenderLoop& loop = *state.loop;
    const RenderObject& ra = loop.objects[std::size_t(a.renderObjectIndex)];
    const RenderObject& rb = loop.objects[std::size_t(b.renderObjectIndex)];
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    const RenderNode& na = queue.GetNode(int(ra.nodeIndex));
    const RenderNode& nb = queue.GetNode(int(rb.nodeIndex));
    if (na.rendererData.sortingKey != nb.rendererData.sortingKey)
        return na.rendererData.sortingKey < nb.rendererData.sortingKey;
    if (ra.queue != rb.queue)
        return ra.queue < rb.queue;
    if (ra.distance != rb.distance)
        return ra.distance < rb.distance;
    if (na.sortTieBreak != nb.sortTieBreak)
        return na.sortTieBreak < nb.sortTieBreak;
    // Submeshes of one node tie on distance and tie break, so their material slot decides. This
    // stands before the first-pass test, so a slot's passes are drawn together before the next
    // slot begins.
    if (ra.materialIndex != rb.materialIndex)
        return ra.materialIndex < rb.materialIndex;
    const bool fa = (a.flags & ForwardPassEntry::kFirstUsedPass) != 0;
    const bool fb = (b.flags & ForwardPassEntry::kFirstUsedPass) != 0;
    if (fa != fb)
        return fa;
    if (state.distanceSort && TopDistanceBits(ra.distance) != TopDistanceBits(rb.distance))
        return TopDistanceBits(ra.distance) < TopDistanceBits(rb.distance);
    if (LightmapKey(na) != LightmapKey(nb))
        return LightmapKey(na) < LightmapKey(nb);
    if (na.staticBatchMeshID != nb.staticBatchMeshID)
        return na.staticBatchMeshID > nb.staticBatchMeshID;
    if (ra.shader != rb.shader && ShaderID(ra.shader) != ShaderID(rb.shader))
        return ShaderID(ra.shader) < ShaderID(rb.shader);
    if (ra.materialID != rb.materialID)
        return ra.materialID < rb.materialID;
    if (a.GetPassIndex() != b.GetPassIndex())
        return a.GetPassIndex() < b.GetPassIndex();
    return a.renderObjectIndex < b.renderObjectIndex;
}

namespace
{
// Copies what the draw helpers read of the lightmap settings into the loop and
// sets the decode values for the whole render.
void TakeLightmapSnapshot(ForwardShaderRenderLoop& loop, ShaderPassContext& passContext)
{
    if (LightmapSettings* settings = GetLightmapSettingsOrNull())
    {
        const SharedLightmapSettingsData& data = settings->GetSharedData();
        for (const SharedLightmapSettingsData::TexturePair& pair : data.lightmapTextureIDs)
            loop.lightmapPairs.push_back(LightmapTexturePair{pair.lightmap, pair.indirectLightmap});
        for (const SharedLightmapSettingsData::TextureTriple& triple : data.realtimeTextureIDs)
            loop.dynamicLightmaps.push_back(DynamicLightmapTextures{triple.ids[0], triple.ids[1], triple.ids[2]});
        loop.lightmaps.secondaryMode = data.lightingSetupMode;
        loop.lightmaps.m_LightmapsMode = data.m_LightmapsMode;
        loop.lightmapDecode = GetLightmapDecodeValues(*settings);
        loop.dynamicLightmapDecode = GetRealtimeLightmapDecodeValues(*settings);
    }
    // The pointers are taken after both arrays are filled, since push_back may move their storage;
    // the arrays must not grow after this. Without settings the counts are zero and the loop's
    // initial decode values are sent.
    loop.lightmaps.lightmaps = loop.lightmapPairs.data();
    loop.lightmaps.lightmapCount = int(loop.lightmapPairs.size());
    loop.lightmaps.dynamicLightmaps = loop.dynamicLightmaps.data();
    loop.lightmaps.dynamicLightmapCount = int(loop.dynamicLightmaps.size());
    SetLightmapHDRParameters(loop.lightmapDecode, loop.dynamicLightmapDecode, passContext);
}
} // namespace

// Runs one phase from object list to finished draws. The order matters: entries are complete
// before the sort starts, shadow maps come before the camera's view and clear, and the values the
// chunks read from the loop are set before they execute. deferredLeftovers has one effect here,
// which is to turn dynamic batching off.
void ForwardShaderRenderLoop::Render(RenderLoopContext& context, const RenderObjectList& list,
                                     CullResults& cullResults, bool opaque, bool deferredLeftovers, bool clearTarget,
                                     int setupFlags)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* global = GetGlobalShaderPassContext();
    if (device == nullptr || global == nullptr || context.camera == nullptr)
        return;
    Camera& camera = *context.camera;
    SharedRendererScene& scene = *context.sharedScene;
    RenderNodeQueue& queue = *context.nodeQueue;

    ForwardShaderRenderLoop* loop = NewThreadSharedObject<ForwardShaderRenderLoop>(kMemTempJobAlloc);
    if (loop == nullptr)
        return;
    loop->context = &context;
    loop->opaque = opaque;
    // The range bounds the callback nodes. The opaque end equals the transparent start, so the two
    // phases split the callbacks without overlap.
    loop->startQueue = opaque ? 0 : kLastOpaqueQueue + 1;
    loop->endQueue = opaque ? kLastOpaqueQueue + 1 : 5000;
    loop->objects = list;
    loop->lightOffsets.reserve(list.size());
    // An estimate with room for four light pointers per object; objects with more lights can make
    // the array grow and move.
    loop->lightBlocks.reserve(list.size() * (sizeof(ForwardLightsBlock) + 4 * sizeof(void*)));
    TakeLightProbeSnapshot(loop->probes, GetLightmapSettingsOrNull(), GetRenderSettingsPointer());
    TakeLightmapSnapshot(*loop, *global);

    const QualitySettings* qualitySettings = GetQualitySettingsPointer();
    const QualitySetting* quality = qualitySettings != nullptr ? &qualitySettings->GetCurrent() : nullptr;
    const bool vertexLitPath = cullResults.parameters.renderingPath == 0;
    // The vertex-lit path has no pixel lights at all; without quality settings the forward path
    // falls back to four.
    const int pixelLightCount = vertexLitPath ? 0 : (quality != nullptr ? quality->pixelLightCount : 4);
    const bool softVegetation = quality != nullptr && quality->softVegetation;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const ShadowCullingState* shadowCulling = context.shadowCulling;
    const bool considerShadows = opaque && !vertexLitPath && shadowCulling != nullptr && CanReceiveShadows(camera);
    const ActiveLight* mainShadowedLight = nullptr;
    loop->receivers.reserve(list.size());
    // The lightmaps this system bakes are never RGBM-encoded.
    const bool rgbm = false;

    // The per-object light lists may still be being written by a job, so wait before reading the
    // offsets or entries.
    if (!scene.objectLights.fence.IsEmpty())
        SyncFence(scene.objectLights.fence);
    // The lists are used only if there is at least one more offset than there are nodes. Otherwise
    // objects are built with an empty light list instead of reading past the offsets.
    const bool haveLists = scene.objectLights.offsets.size() > std::size_t(queue.GetNodeCount());
    SphericalHarmonicsL2 ambient;
    std::memcpy(&ambient, loop->probes.ambient, sizeof(ambient));

    for (std::size_t i = 0; i < loop->objects.size(); ++i)
    {
        RenderObject& object = loop->objects[i];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        // Indices 0xFFFE and 0xFFFF do not count as a lightmap.
        const bool lightmapped = node.rendererData.lightmapIndex < 0xFFFE;
        std::uint64_t passFlags = lightmapped ? kForwardPassLightmapped : 0;
        if (vertexLitPath)
            passFlags |= kForwardPassVertexLit;
        const int subShaderIndex = ChooseSubShader(object, vertexLitPath, lightmapped);
        if (subShaderIndex < 0)
        {
            // Placeholders keep lightOffsets and receivers parallel to objects, since both are
            // indexed by object index.
            loop->lightOffsets.push_back(0);
            loop->receivers.push_back(0);
            continue;
        }
        object.subShaderIndex = std::int16_t(subShaderIndex);
        const Quillmark::SubShader& subShader = object.shader->GetRuntimeShader()->GetSubShader(subShaderIndex);
        if (!vertexLitPath)
        {
            if (!subShader.m_HasForwardAddPass)
                passFlags |= kForwardPassNoAddLights;
            if (subShader.m_ForwardBaseOnlyDirectional)
                passFlags |= kForwardPassNoObjectLights;
        }
        // The pixel light limit travels in the upper 32 bits and leaves the lower half to the
        // flags: a limit of 4 adds 0x400000000.
        passFlags |= std::uint64_t(std::uint32_t(pixelLightCount)) << 32;
        ForwardObjectInfo info;
        info.layer = node.layer;
        info.worldBounds = node.rendererData.transformInfo.worldAABB;
        // Without probes to blend, a probe-lit object takes the ambient probe.
        info.usesProbeLighting = !lightmapped && node.rendererData.GetLightProbeUsage() != kLightProbeUsageOff &&
                                 (loop->probes.flags & LightProbeSnapshot::kHasTetrahedra) != 0;
        const ForwardLightEntry* entries = haveLists ? scene.objectLights.GetLights(int(object.nodeIndex)) : nullptr;
        const int entryCount = haveLists ? scene.objectLights.GetLightCount(int(object.nodeIndex)) : 0;
        const std::size_t offset = BuildForwardObjectLights(loop->lightBlocks, entries, entryCount, scene.activeLights,
                                                            info, false, passFlags, ambient);
        loop->lightOffsets.push_back(std::uint32_t(offset));
        // The block lives inside lightBlocks, so this reference holds only until the next object's
        // block is appended. Later code goes through the stored offset instead.
        auto& block = const_cast<ForwardLightsBlock&>(GetForwardLightsBlock(loop->lightBlocks, offset));
        if (info.usesProbeLighting)
            AddNodeProbeLighting(loop->probes, node, block);

        const AABB& bounds = node.rendererData.transformInfo.worldAABB;
        const bool receiver = considerShadows && (node.rendererData.GetFlags() & kReceiveShadowsBit) != 0 &&
                              IsAABBInShadowRange(*shadowCulling, bounds);
        loop->receivers.push_back(receiver ? 1 : 0);
        if (receiver)
        {
            if (LightHasShadows(block.mainLight))
            {
                // The first shadowed main light met on a receiver becomes the loop's main shadow
                // light. If three receivers have main lights A, A and B, the bounds of the first
                // two grow mainShadow and the third goes to the additional shadows with B.
                if (mainShadowedLight == nullptr)
                    mainShadowedLight = block.mainLight;
                if (block.mainLight == mainShadowedLight)
                    GrowReceiverBounds(loop->mainShadow, bounds);
                else
                    AddShadowReceiver(bounds, *block.mainLight, context.worldToCamera, loop->additionalShadows,
                                      shadowCulling->shadowDistance);
            }
            if (subShader.m_ForwardAddSupportsShadows)
                for (int l = 0; l < block.pixelLightCount; ++l)
                {
                    const ActiveLight* light = block.GetLights()[l];
                    if (light != mainShadowedLight && LightHasShadows(light))
                        AddShadowReceiver(bounds, *light, context.worldToCamera, loop->additionalShadows,
                                          shadowCulling->shadowDistance);
                }
        }

        int used = 0;
        const int passCount = subShader.GetPassCount();
        // Counting stops at two because the flags below need to know just none, one or several.
        // The count has to be known before the first entry is written, hence two walks; both must
        // call IsForwardPassUsed with the same arguments.
        for (int p = 0; p < passCount && used < 2; ++p)
        {
            const Quillmark::Pass& pass = *subShader.GetPass(p);
            if (IsForwardPassUsed(softVegetation, pass.GetPassFlags(), pass.GetLightMode(), lightmapped, rgbm,
                                  vertexLitPath, block.pixelLightCount > 0))
                ++used;
        }
        bool first = true;
        for (int p = 0; p < passCount && used > 0; ++p)
        {
            Quillmark::Pass& pass = *subShader.GetPass(p);
            if (!IsForwardPassUsed(softVegetation, pass.GetPassFlags(), pass.GetLightMode(), lightmapped, rgbm,
                                   vertexLitPath, block.pixelLightCount > 0))
                continue;
            ForwardPassEntry entry;
            entry.pass = &pass;
            entry.renderObjectIndex = std::int32_t(i);
            // The pass index fills the low bits and the light mode starts at kLightModeShift, so
            // the index must stay below that shift.
            entry.flags = std::uint32_t(p) | (std::uint32_t(pass.GetLightMode()) << ForwardPassEntry::kLightModeShift) |
                          (first ? ForwardPassEntry::kFirstUsedPass : 0u) |
                          (used > 1 ? ForwardPassEntry::kSeveralUsedPasses : 0u);
            first = false;
            loop->entries.push_back(entry);
        }
    }

    if (considerShadows)
        mainShadowedLight = PrepareShadowEntries(*loop, mainShadowedLight, cullResults);

    // The opaque distance sort follows the camera's mode; under mode 0 the
    // OpenGL ES device says that distance sorting does not pay.
    const int sortMode = camera.GetOpaqueSortMode();
    const bool distanceSort = opaque ? (sortMode == 1 || (sortMode == 0 && !caps.isES)) : true;
    // Set before the job is scheduled, because the sort reads it.
    loop->distanceSort = distanceSort;
    // The entries sort on a worker while this thread sets the frame up; the
    // device waits for the sort before the chunk runs, and the loop outlives
    // that wait.
    JobFence sortFence;
    if (GetJobQueue() != nullptr)
        ScheduleJob(sortFence, &SortPassEntries, loop);
    else
        SortPassEntries(loop);

    RenderShadowMaps(*loop, mainShadowedLight, setupFlags, *global);
    // The view is set after the shadow maps have been rendered, so that the clear, the camera
    // event and the chunks start from the camera's own matrix.
    device->SetViewMatrix(context.worldToCamera);
    if (clearTarget)
        ClearCamera(camera, false);
    RunCameraEvent(camera, opaque ? kEventForwardOpaqueBegin : kEventForwardTransparentBegin);

    const auto* build = static_cast<const BuildSettings*>(GetBuildSettingsRaw());
    if ((build == nullptr || build->enableDynamicBatching) && !global->jobifiedRendering && !deferredLeftovers)
        loop->flags |= kFlagDynamicBatching;
    const RenderSettings* renderSettings = GetRenderSettingsPointer();
    loop->spotCookie = renderSettings != nullptr ? renderSettings->GetSpotCookie() : nullptr;
    loop->attenuation = GetAttenuationTexture();

    // Chunks of at least 128 entries, one per worker when rendering is split
    // over the workers; the last ends at the last entry.
    const std::uint32_t entryCount = std::uint32_t(loop->entries.size());
    const std::uint32_t workers =
        global->jobifiedRendering ? std::max<std::uint32_t>(1, std::uint32_t(GetJobQueueThreadCount())) : 1;
    // The added 1 keeps the chunk count from exceeding the workers. 1000 entries on 4 workers give
    // a size of 251 and 4 chunks, the last with 247; 300 entries give the minimum of 128 and 3
    // chunks, the last with 44. With no entries one empty chunk remains, which still draws the
    // callback nodes.
    const std::uint32_t chunkSize = std::max<std::uint32_t>(128, entryCount / workers + 1);
    const int chunkCount = std::max(1, int((entryCount + chunkSize - 1) / chunkSize));
    dynamic_array<ForwardShaderRenderLoopScratch*> chunks(kMemTempAlloc);
    dynamic_array<GfxDeviceAsyncCommand*> records(kMemTempAlloc);
    for (int c = 0; c < chunkCount; ++c)
    {
        // The scratch is handed the global pass context at this point, so global values such as
        // the lightmap decode parameters have to be set earlier.
        auto* scratch = NewAsyncCommandScratch<ForwardShaderRenderLoopScratch>(*global, context);
        scratch->firstEntry = std::uint32_t(c) * chunkSize;
        scratch->endEntry = c == chunkCount - 1 ? entryCount : scratch->firstEntry + chunkSize;
        // Each chunk gets the start values of the first one. They stand when there is a single
        // chunk or no callback node; otherwise FindChunkStarts replaces them.
        scratch->firstCallbackNode = std::uint32_t(queue.GetNodeCount());
        scratch->currentQueue = loop->startQueue;
        scratch->startQueue = loop->startQueue;
        scratch->endQueue = loop->endQueue;
        scratch->lastChunk = c == chunkCount - 1;
        scratch->argument = loop;
        chunks.push_back(scratch);
        records.push_back(scratch);
    }
    ChunkStartJob startJob{loop, chunks.data(), chunkCount};
    // The chunks wait on this fence. When the start job is scheduled it is replaced by that job's
    // fence, which itself depends on the sort, so one wait covers both.
    JobFence executeFence = sortFence;
    if (chunkCount > 1 && entryCount > 0 && HasCallbackNodes(queue))
    {
        if (GetJobQueue() != nullptr)
        {
            JobFence startFence;
            ScheduleJobDepends(startFence, &FindChunkStarts, &startJob, sortFence);
            executeFence = startFence;
        }
        else
            FindChunkStarts(&startJob);
    }
    device->ExecuteAsync(chunkCount, &RunChunk, records.data(), loop, executeFence);
    for (ForwardShaderRenderLoopScratch* scratch : chunks)
        DeleteAsyncCommandScratch(scratch);

    // Set again after the chunks, so the end event sees the camera's view whatever the draws left
    // on the device.
    device->SetViewMatrix(context.worldToCamera);
    RunCameraEvent(camera, opaque ? kEventForwardOpaqueEnd : kEventForwardTransparentEnd);
    ReleaseShadowEntries(loop);
}
