/*
 * Turns a prepared header of casters and light matrices into a filled shadow map, returned as a
 * temporary texture that the caller then holds. RenderShadowMap gets the texture, sets the light's
 * built-in vectors, runs its begin commands and splits the work into jobs. RenderShadowMapJob sets
 * the matrices and bias for a face, cascade or spot view and calls RenderShadowCasters, which
 * sorts the visible draws by a packed key so that neighbours sharing state can be batched. The
 * jobs share the header, but each has its own caster list and pass context.
 */
#include "Runtime/RenderLoops/Shadows/ShadowMapRendering.h"

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ShadowMapCache.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/BillboardParams.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/CommandBuffers/CommandBufferExecution.h"
#include "Runtime/RenderLoops/Culling/LODFade.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Image/GraphicsHelper.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace
{
constexpr int kInsertionSortLimit = 31;
// Keeps bits 40 to 63 of a draw key: the material hash and the two-sided flag. Draws that agree in
// these bits can go on under the same pass.
constexpr std::uint64_t kStateKeyMask = ~((std::uint64_t(1) << 40) - 1);

// Kinds 4 to 7 in the low six bits of the renderer type; RenderShadowCasters draws these without
// normal bias.
bool IsBillboardKind(const RenderNode& node)
{
    const int kind = node.rendererData.GetRendererType() & 0x3F;
    return kind >= 4 && kind <= 7;
}

void InsertionSort(ShadowDrawSortEntry* first, ShadowDrawSortEntry* last)
{
    for (ShadowDrawSortEntry* i = first + 1; i < last; ++i)
    {
        const ShadowDrawSortEntry value = *i;
        ShadowDrawSortEntry* j = i;
        while (j > first && value.key < (j - 1)->key)
        {
            *j = *(j - 1);
            --j;
        }
        *j = value;
    }
}

// Returns one of the pointers passed in, so medians can be chained. With keys 5, 9, 7: a is below
// b, b is not below c, a is below c, so the answer is c.
ShadowDrawSortEntry* MedianOfThree(ShadowDrawSortEntry* a, ShadowDrawSortEntry* b, ShadowDrawSortEntry* c)
{
    if (a->key < b->key)
        return b->key < c->key ? b : (a->key < c->key ? c : a);
    return a->key < c->key ? a : (b->key < c->key ? c : b);
}

// Quicksort that turns to heap sort when it takes too many rounds, and to insertion sort for 31
// elements or fewer. The budget starts at the element count and loses a quarter per round: 100
// goes to 75, 56, 42 and reaches 0 after 14 rounds, which keeps the worst case at n log n.
void IntroSort(ShadowDrawSortEntry* first, ShadowDrawSortEntry* last, std::size_t budget)
{
    while (last - first > kInsertionSortLimit)
    {
        const std::ptrdiff_t count = last - first;
        if (budget == 0)
        {
            auto less = [](const ShadowDrawSortEntry& a, const ShadowDrawSortEntry& b) { return a.key < b.key; };
            std::make_heap(first, last, less);
            std::sort_heap(first, last, less);
            return;
        }
        budget = budget * 3 / 4;
        ShadowDrawSortEntry* mid = first + count / 2;
        ShadowDrawSortEntry* pivot;
        // Above 64 elements the pivot is a median of three medians. With 80 elements the step is
        // 10, so the samples sit at 0, 10, 20, then 30, 40, 50, then 59, 69, 79.
        if (count > 64)
        {
            const std::ptrdiff_t step = count / 8;
            ShadowDrawSortEntry* lo = MedianOfThree(first, first + step, first + 2 * step);
            ShadowDrawSortEntry* mi = MedianOfThree(mid - step, mid, mid + step);
            ShadowDrawSortEntry* hi = MedianOfThree(last - 1 - 2 * step, last - 1 - step, last - 1);
            pivot = MedianOfThree(lo, mi, hi);
        }
        else
            pivot = MedianOfThree(first, mid, last - 1);
        const std::uint64_t key = pivot->key;
        ShadowDrawSortEntry* i = first;
        ShadowDrawSortEntry* j = last - 1;
        for (;;)
        {
            // Neither scan needs a bounds check: the pivot, and after a swap the swapped elements,
            // stop it. Stopping on equal keys too keeps ranges full of duplicates evenly split.
            while (i->key < key)
                ++i;
            while (key < j->key)
                --j;
            if (i >= j)
                break;
            std::swap(*i, *j);
            ++i;
            --j;
        }
        // Elements up to j are not above the pivot key and those after j are not below it. Because
        // the pivot is a median, neither side is empty, so the range shrinks every round.
        ShadowDrawSortEntry* split = j + 1;
        // Recurse into the smaller side, loop on the larger.
        if (split - first < last - split)
        {
            IntroSort(first, split, budget);
            first = split;
        }
        else
        {
            IntroSort(split, last, budget);
            last = split;
        }
    }
    InsertionSort(first, last);
}

// From the top: two-sided flag (bit 63), material hash (40 to 62), static batch flag (39), mesh
// sort ID (23 to 38), sub-mesh (15 to 22) and depth (0 to 14). Sorting thus groups by state, then
// by mesh, and depth decides only among draws that agree on all the rest.
std::uint64_t ShadowDrawKey(float depth, const ShadowCasterDraw& draw, const RenderNode& node)
{
    // Clamped before the cast, since converting a negative float to an unsigned integer is
    // undefined. A depth of 0.5 becomes 8191.
    std::uint64_t key = std::uint64_t(std::clamp(depth, 0.0f, 1.0f) * 16383.0f) & 0x7FFF;
    key |= (std::uint64_t(std::uint32_t(draw.subMeshIndex)) & 0xFF) << 15;
    key |= (std::uint64_t(std::uint32_t(node.meshSortID)) & 0xFFFF) << 23;
    key |= std::uint64_t(node.staticBatchMeshID != 0 ? 1 : 0) << 39;
    const std::uint32_t hash = draw.material != nullptr ? draw.material->shadowCasterHash : 0;
    key |= (std::uint64_t(hash) & 0x7FFFFF) << 40;
    key |= std::uint64_t(node.rendererData.GetCastShadows() == 2 ? 1 : 0) << 63;
    return key;
}

// Writes straight into the device's built-in table, so the value stays until the same slot is
// written again.
void SetBuiltinVector(GfxDevice& device, int slot, float x, float y, float z, float w)
{
    float* v = device.GetState().builtins.vectors[slot];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

bool IsOpenGLES2(const GfxDevice& device) { return device.GetRenderer() == kGfxRendererOpenGLES20; }

void RefreshCameraMatrices(GfxDevice& device, const Matrix4x4f& projection, const Matrix4x4f& view)
{
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
}

void ClearTarget(ShaderPassContext& context)
{
    // White and depth 1 stand for the farthest distance, so a texel that no caster covers reads as
    // lit.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    GraphicsHelper::Clear(7, white, 1.0f, 0, context);
}
} // namespace

ShadowMapJobHeaderScratch::ShadowMapJobHeaderScratch(const ShaderPassContext& global) : passContext(kMemTempAlloc)
{
    // A private copy lets a job change keywords without touching the caller's context or that of
    // another job.
    passContext.CopyFrom(global);
}

void SortShadowDraws(ShadowDrawSortEntry* first, ShadowDrawSortEntry* last, std::size_t count)
{
    if (count > 1)
        IntroSort(first, last, count);
}

int CalculateShadowJobCount(int lightType, int workers, int casterCount)
{
    // The results all divide 6, so the cube faces split evenly. 8 workers with 400 casters give 3
    // jobs of two faces; 4 workers with 300 casters give 2 jobs of three.
    if (lightType == kLightPoint)
    {
        if (workers >= 6 && casterCount >= 769)
            return 6;
        if (workers >= 3 && casterCount >= 385)
            return 3;
        if (workers >= 2 && casterCount >= 257)
            return 2;
        return 1;
    }
    // One job, plus one for each full 128 casters, capped by the workers: 300 casters give 3 jobs
    // with 8 workers and 2 with two. No casters still gives one job, so the light's end commands
    // run.
    return std::max(1, std::min(workers, casterCount / 128 + 1));
}

void RenderShadowCasters(int index, const ShadowCullingState& culling, ShaderPassContext& passContext,
                         const ShadowCasterRecord* casters, int casterCount, const ShadowCasterDraw* draws,
                         RenderNodeQueue& queue, bool dynamicBatching)
{
    GfxDevice& device = *GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    std::vector<ShadowDrawSortEntry> entries;
    // One mask bit per cascade; a cube face or a spot view uses index 0.
    const std::int32_t bit = 1 << index;
    for (int i = 0; i < casterCount; ++i)
    {
        const ShadowCasterRecord& caster = casters[i];
        if ((caster.cascadeMask & bit) == 0)
            continue;
        const Vector4f clip = culling.shadowWorldToClip.MultiplyVector4(Vector4f(
            caster.bounds->m_Center.x, caster.bounds->m_Center.y, caster.bounds->m_Center.z, 1.0f));
        // The depth only steers the sort, so the box centre is precise enough, and a w of 0 can
        // simply count as depth 0.
        const float depth = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
        const RenderNode& node = queue.GetNode(caster.nodeIndex);
        for (std::int64_t d = caster.firstDraw; d < caster.endDraw; ++d)
            entries.push_back(ShadowDrawSortEntry{ShadowDrawKey(depth, draws[d], node), i, d});
    }
    SortShadowDraws(entries.data(), entries.data() + entries.size(), entries.size());
    device.GetFrameStats().counters.shadowCasters += std::uint32_t(entries.size());
    // Leaves before any render state is changed, so there is nothing to restore.
    if (entries.empty())
        return;

    device.SetGlobalDepthBias(1.0f, 1.0f);
    ApplyLODFade(device, passContext.keywords, 0.0f);
    BatchRenderer renderer(queue, dynamicBatching);
    LODFadeCache fadeCache;
    InitLODFadeCache(fadeCache, renderer);
    const float* biasSlot = device.GetState().builtins.vectors[kBuiltinVectorLightShadowBias];
    // Copied up front, because the writes in the loop target this same built-in vector. The
    // billboard version zeroes z, where RenderShadowMapJob puts a cascade's normal bias, and keeps
    // the rest.
    const float fullBias[4] = {biasSlot[0], biasSlot[1], biasSlot[2], biasSlot[3]};
    const float noNormalBias[4] = {biasSlot[0], biasSlot[1], 0.0f, biasSlot[3]};

    bool first = true;
    bool lastBillboard = false;
    int lastFadeMode = 0;
    std::uint64_t lastState = 0;
    bool lastTwoSided = false;
    Quillmark::Pass* pass = nullptr;
    int passIndex = -1;
    for (const ShadowDrawSortEntry& entry : entries)
    {
        const ShadowCasterRecord& caster = casters[entry.casterIndex];
        const ShadowCasterDraw& draw = draws[entry.drawIndex];
        const RenderNode& node = queue.GetNode(caster.nodeIndex);
        const bool billboard = IsBillboardKind(node);
        if (first || billboard != lastBillboard)
        {
            // Draws collected so far must go out with the old bias before the new one is written.
            renderer.Flush();
            renderer.WriteVector(std::int32_t(kBuiltinVectorPropertyBit | kBuiltinVectorLightShadowBias), billboard ? noNormalBias : fullBias);
            lastBillboard = billboard;
        }
        SetLODFadeBatched(fadeCache, caster.lodFade);
        const int fadeMode = GetLODFadeMode(caster.lodFade);
        const std::uint64_t state = entry.key & kStateKeyMask;
        // A new batch starts when the fade mode, the material hash, the two-sided flag or the
        // property sheet changes. A change of mesh or depth alone does not count, as those bits
        // are masked out of the state.
        if (first || fadeMode != lastFadeMode || state != lastState ||
            node.propertySheetHashes[0] != renderer.GetBatchPropertyHash())
        {
            renderer.Flush();
            SetLODFadeKeywords(passContext.keywords, fadeMode);
            const bool twoSided = node.rendererData.GetCastShadows() == 2;
            // The flag is the key's top bit, so after the first draw the sorted list switches it
            // at most once: normal casters come first, two-sided ones last.
            if (first || twoSided != lastTwoSided)
            {
                device.SetForceCullMode(twoSided ? 0 : -1);
                lastTwoSided = twoSided;
            }
            // pass and passIndex are kept together while the state is unchanged, so a new fade
            // mode or property sheet reuses both without another lookup.
            if (first || state != lastState || pass == nullptr)
                pass = draw.shader->GetShadowCasterPassToUse(draw.subShaderIndex, passIndex);
            if (pass != nullptr && draw.material != nullptr)
                renderer.SetPass(passContext, *draw.material, draw.shader, draw.subShaderIndex, *pass, passIndex,
                                 false);
            lastFadeMode = fadeMode;
            lastState = state;
            first = false;
        }
        else if (fadeMode != 0)
            renderer.Flush();
        // A draw whose shader has no shadow caster pass is dropped here. While fading, the flush
        // just above keeps successive draws out of one batch.
        if (pass != nullptr)
            renderer.Add(caster.nodeIndex, draw.subMeshIndex);
    }
    // The last batch is still pending and has to be drawn before the state it was collected under
    // is undone.
    renderer.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
}

namespace
{
// Where a view matrix looks from.
Vector3f ViewPosition(const Matrix4x4f& view)
{
    // A view matrix takes world space to eye space, so the translation of its inverse is the eye's
    // position in the world.
    Matrix4x4f inverse;
    Matrix4x4f::Invert(view, inverse);
    return inverse.GetPosition();
}
} // namespace

void RenderShadowMapJob(GfxDeviceAsyncCommand* record, const void* userData)
{
    auto& scratch = *static_cast<ShadowMapJobHeaderScratch*>(record);
    const auto& header = *static_cast<const ShadowMapJobHeader*>(userData);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : *GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool savedWireframe = device.GetWireframe();
    device.SetWireframe(false);
    device.SetUserFrontFaceFlip(header.lightType == kLightPoint);
    const float b = header.bias;
    const int casterCount = int(scratch.casters.size());
    const ShadowCasterDraw* draws = header.draws.data();
    auto& queue = const_cast<RenderNodeQueue&>(header.casterNodes);
    // Billboard casters face the light's view, not the camera's; the
    // camera's values come back when the job ends.
    BillboardParamsScope billboard(scratch.passContext.keywords, device.GetState().builtins);
    const Vector3f lightPosition = header.light->m_LocalToWorld.GetPosition();

    if (header.lightType == kLightPoint)
    {
        billboard.Set(true, header.faceViews[scratch.firstFace], lightPosition);
        for (int face = scratch.firstFace; face <= scratch.lastFace; ++face)
        {
            // A face belongs to a single job, so it can be cleared here. Other light types are
            // cleared once in RenderShadowMap: there several jobs draw into the same area, and a
            // clear in one would erase the casters of another.
            RenderTexture::SetActive(scratch.shadowMap, 0, face, 0, 12);
            ClearTarget(scratch.passContext);
            RefreshCameraMatrices(device, header.faceProjections[face], header.faceViews[face]);
            Plane planes[6];
            ExtractProjectionPlanes(header.faceProjections[face] * header.faceViews[face], planes);
            // Overwrites the cascade mask with a yes or no for this face, which is why a job needs
            // its own caster records. The mask 15 tests just the first four of the six planes.
            for (ShadowCasterRecord& caster : scratch.casters)
                caster.cascadeMask = IntersectAABBPlanesMasked(*caster.bounds, planes, 15) ? 1 : 0;
            RenderShadowCasters(0, header.culling, scratch.passContext, scratch.casters.data(), casterCount, draws,
                                queue, scratch.dynamicBatching);
        }
    }
    else if (header.lightType == kLightDirectional)
    {
        RenderTexture::SetActive(scratch.shadowMap, 0, -1, 0, 12);
        // Apart from cascadedShadowsAllowed, these are the conditions under which
        // ChooseScreenSpaceShadowSubShader looks for its 5x5 filter. A wider filter reads farther
        // from the receiver and needs a larger offset: a normal bias of 0.4 becomes 1.0.
        const bool softBias = header.shadowType == 2 && caps.shaderLevel >= 30 && header.cascadedShadowsAllowed &&
                              header.qualityShadowDistance > 0.0f && header.qualityShadows > 1 &&
                              !IsOpenGLES2(device);
        const float nb = softBias ? 2.5f * header.normalBias : header.normalBias;
        for (int k = 0; k < header.cascadeCount; ++k)
        {
            const ShadowCascade& cascade = header.cascades[k];
            if (!cascade.enabled)
                continue;
            // Cascades fill the atlas row by row. With 2 columns and tiles of 1024, cascade 3 gets
            // column 1, row 1 and a viewport starting at (1024, 1024).
            const int column = k % header.atlasColumns;
            const int row = k / header.atlasColumns;
            RefreshCameraMatrices(device, cascade.projection, cascade.view);
            billboard.Set(false, cascade.view, ViewPosition(cascade.view));
            // Read after RefreshCameraMatrices, as it is this cascade's depth scale, which turns
            // the bias into clip depth. The normal bias is scaled by the larger texel side: 1.0
            // with texels of 0.02 by 0.03 gives 0.03.
            const float s = device.GetDeviceProjectionMatrix().Get(2, 2);
            SetBuiltinVector(device, kBuiltinVectorLightShadowBias, -b * s, 1.0f,
                             nb * std::max(cascade.texelSizeX, cascade.texelSizeY), 0.0f);
            const RectInt viewport{column * header.tileWidth, row * header.tileHeight, header.tileWidth,
                                   header.tileHeight};
            device.SetViewport(viewport);
            // Keeps a one-texel frame at its cleared depth, so lookups clamped to the edge of a
            // lone cascade find no caster. A 1024 tile is drawn from 1 to 1022.
            if (header.cascadeCount == 1)
                device.SetScissorRect(RectInt{viewport.x + 1, viewport.y + 1, viewport.width - 2,
                                              viewport.height - 2});
            RenderShadowCasters(k, header.culling, scratch.passContext, scratch.casters.data(), casterCount, draws,
                                queue, scratch.dynamicBatching);
            if (header.cascadeCount == 1)
                device.DisableScissor();
        }
    }
    else
    {
        RenderTexture::SetActive(scratch.shadowMap, 0, -1, 0, 12);
        auto& writable = const_cast<ShadowMapJobHeader&>(header);
        RefreshCameraMatrices(device, writable.SpotProjection(), writable.SpotView());
        billboard.Set(false, writable.SpotView(), lightPosition);
        // A clip depth running from -1 to 1 is twice as long as one from 0 to 1, so the bias
        // doubles to cover the same share: 0.05 becomes 0.1.
        SetBuiltinVector(device, kBuiltinVectorLightShadowBias, caps.usesMinusOneToOneClipDepth ? 2.0f * b : b, 0.0f,
                         0.0f, 0.0f);
        RenderShadowCasters(0, header.culling, scratch.passContext, scratch.casters.data(), casterCount, draws,
                            queue, scratch.dynamicBatching);
    }
    // Put back before the end commands below, so they do not run with flipped winding or forced
    // solid fill.
    device.SetUserFrontFaceFlip(false);
    device.SetWireframe(savedWireframe);
    // Each job runs the end buffers once after its own draws.
    ExecuteEvent(header.light->m_RenderEvents, int(LightCommandEvent::ShadowMapEnd), scratch.passContext, queue);
}

void RenderShadowMapInto(ShadowMapJobHeader& header, ShaderPassContext& passContext, CachedShadowData& out)
{
    out.shadowMap = RenderShadowMap(header, passContext);
    std::copy(header.worldToShadow, header.worldToShadow + kMaxShadowCascades, out.worldToShadow);
    // One more entry than there are cascades, because the distances are the boundaries around
    // them.
    std::copy(header.splitDistances, header.splitDistances + kMaxShadowCascades + 1, out.splitDistances);
    std::memcpy(out.splitSphereCentersAndSquaredRadii, header.splitSpheres, sizeof(header.splitSpheres));
    out.cascadeCount = header.cascadeCount;
}

RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& passContext)
{
    if (GetRenderBufferManager() == nullptr)
        return nullptr;
    RenderBufferManager& pool = *GetRenderBufferManager();
    RenderTexture* map = pool.GetTempBuffer(header.width, header.height, 1, header.format,
                                            header.cube ? kRenderBufferCube : 0, 1, 0, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Filtering needs the shadow map format and a device that allows it. Given both, soft shadows
    // (type 2), allowed cascades or a device that filters regardless are each enough.
    const bool filtered = header.format == kShadowFormatShadowMap &&
                          (caps.shadowMapAlwaysFiltered || header.light->m_Shadows.m_Type == 2 ||
                           header.cascadedShadowsAllowed) &&
                          !caps.shadowMapNoFiltering;
    map->SetFilterMode(filtered ? 1 : 0);
    map->ApplySettings();
    if (!map->IsCreated() && !map->Create())
    {
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }
    // The casters and their nodes are read from here on, so the setup work behind this fence must
    // have finished.
    SyncFence(header.setupFence);
    CommandBufferEventLists& events = header.light->m_RenderEvents;
    // Both events are prepared here, before any job starts; the jobs just execute the end one.
    PrepareEvent(events, int(LightCommandEvent::ShadowMapBegin), passContext, header.casterNodes);
    PrepareEvent(events, int(LightCommandEvent::ShadowMapEnd), passContext, header.casterNodes);

    GfxDevice& device = *GetGfxDevice();
    const Vector3f& p = header.position;
    const Vector3f& d = header.direction;
    // The fourth component tells the two kinds apart: 0 marks a direction, 1 a position.
    if (header.lightType == kLightDirectional)
        SetBuiltinVector(device, kBuiltinVectorWorldSpaceLightPos0, d.x, d.y, d.z, 0.0f);
    else
        SetBuiltinVector(device, kBuiltinVectorWorldSpaceLightPos0, p.x, p.y, p.z, 1.0f);
    if (header.lightType == kLightPoint)
    {
        // Holds the inverse range, so a range of 10 is stored as 0.1; a range of 0 stores 0 and
        // avoids the division.
        SetBuiltinVector(device, kBuiltinVectorLightPositionRange, p.x, p.y, p.z,
                         header.range != 0.0f ? 1.0f / header.range : 0.0f);
        SetBuiltinVector(device, kBuiltinVectorLightShadowBias,
                         caps.usesMinusOneToOneClipDepth ? 2.0f * header.bias : header.bias, 0.0f, 0.0f, 0.0f);
    }
    else
    {
        RenderTexture::SetActive(map, 0, -1, 0, 12);
        ClearTarget(passContext);
    }
    ExecuteEvent(events, int(LightCommandEvent::ShadowMapBegin), passContext, header.casterNodes);

    // One worker makes CalculateShadowJobCount return 1 for any light type, so without jobified
    // rendering a single job draws everything, and that is also when dynamic batching is on.
    const int workers = passContext.jobifiedRendering ? int(GetJobQueueThreadCount()) : 1;
    const int n = int(header.casters.size());
    const int count = CalculateShadowJobCount(header.lightType, workers, n);
    std::vector<ShadowMapJobHeaderScratch*> scratches(std::size_t(count), nullptr);
    const bool batching = !passContext.jobifiedRendering;
    for (int j = 0; j < count; ++j)
    {
        auto* scratch = new ShadowMapJobHeaderScratch(passContext);
        scratch->shadowMap = map;
        scratch->dynamicBatching = batching;
        scratch->argument = &header;
        if (header.lightType == kLightPoint)
        {
            // Every point light job takes the full list, since a caster may reach any face; the
            // job culls it per face.
            scratch->casters.assign(header.casters.begin(), header.casters.end());
            // With 3 jobs, job 1 draws faces 2 and 3.
            scratch->firstFace = 6 / count * j;
            scratch->lastFace = 6 / count * (j + 1) - 1;
        }
        else
        {
            const int share = n / count;
            const int begin = share * j;
            // The last job takes the remainder: 450 casters over 4 jobs are shares of 112, and the
            // last runs from 336 to 450 with 114.
            const int end = j == count - 1 ? n : begin + share;
            scratch->casters.assign(header.casters.begin() + begin, header.casters.begin() + end);
        }
        scratches[std::size_t(j)] = scratch;
    }
    // The device takes an array of base pointers, so the derived ones are converted one by one
    // into a second array.
    std::vector<GfxDeviceAsyncCommand*> records(scratches.begin(), scratches.end());
    device.ExecuteAsync(count, &RenderShadowMapJob, records.data(), &header, header.setupFence);
    // The global values those buffers set inside the jobs reach this context
    // too.
    ApplyEventGlobalState(events, int(LightCommandEvent::ShadowMapEnd), passContext);
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        delete scratch;
    return map;
}
