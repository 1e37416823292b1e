/*
 * Renders screen-space motion into a temporary texture: a full-screen quad writes the camera's
 * motion, then selected opaque objects draw theirs over it. RenderMotionVectors sets up the target
 * and copies the objects into a reference-counted loop, from which BuildMotionVectorRecords makes
 * one draw record per object that needs one. The records are sorted, by a job if there is a job
 * queue, and split into ranges that the device draws behind the sort's fence. Records point into
 * the object list by index, so that list must stay unchanged once they are built.
 */
#include "Runtime/RenderLoops/Deferred/MotionVectorRenderLoop.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/Deferred/DeferredLightPass.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int kHiddenHideFlags = 61;
constexpr int kMotionVectorFormat = 13;  // two 16-bit float channels
constexpr int kMotionVectorSlot = 15;
constexpr int kOwnDepthFormat = 2;
constexpr std::int32_t kDepthTextureModeDepthAndMotion = 1 | 4;
// The renderer can draw its own previous positions.
constexpr std::uint32_t kLastPositionDataBit = 1u << 9;
constexpr float kMotionVectorDepthBias = -0.001f;

// Instance ID of the material kept between calls, resolved anew on each use; 0 means there is
// none.
std::int32_t s_MaterialID = 0;

struct Properties
{
    std::int32_t hasLastPositionData = ShaderPropertyID::Lookup("_HasLastPositionData");
    std::int32_t previousM = ShaderPropertyID::Lookup("_PreviousM");
    std::int32_t previousVP = ShaderPropertyID::Lookup("_PreviousVP");
    std::int32_t nonJitteredVP = ShaderPropertyID::Lookup("_NonJitteredVP");
    std::int32_t depthBias = ShaderPropertyID::Lookup("_MotionVectorDepthBias");
    std::int32_t texture = ShaderPropertyID::Lookup("_CameraMotionVectorsTexture");
    std::int32_t lightAsQuad = ShaderPropertyID::Lookup("_LightAsQuad");
};

const Properties& Props()
{
    // The names are looked up on the first call, not at program start. Initialisation of a local
    // static is thread-safe, so chunks may call this from several threads.
    static const Properties properties;
    return properties;
}

Shader* MotionVectorShader()
{
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    return settings != nullptr ? static_cast<Shader*>(settings->GetBuiltinShaderSettings(BuiltinShaderType::MotionVectors).m_Shader)
                               : nullptr;
}

Material* MotionVectorMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettingsPointer();
    if (settings == nullptr)
        return nullptr;
    Object* slot = s_MaterialID != 0 ? dynamic_cast<Material*>(DereferenceInstanceID(s_MaterialID)) : nullptr;
    PrepareBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(BuiltinShaderType::MotionVectors), slot, 3,
                                 kHiddenHideFlags);
    // The slot is read back after the call, so the ID follows whatever material is there now, and
    // a null slot resets it to 0.
    s_MaterialID = slot != nullptr ? slot->GetInstanceID() : 0;
    return dynamic_cast<Material*>(slot);
}

// A negative request means that the object names no sub-shader, and the shader's active one is
// taken.
int ActiveSubShader(const Shader& shader, int requested)
{
    return requested >= 0 ? requested : shader.GetActiveSubShaderIndex();
}

// Keeps the sign and the upper seven exponent bits of the float, which puts distances into ranges
// a factor of four wide. Distances from 2 to just under 8 all give 0x40, while 1.5 gives 0x3F and
// 8 gives 0x41.
std::uint32_t TopDistanceBits(float distance)
{
    std::uint32_t bits;
    std::memcpy(&bits, &distance, sizeof(bits));
    return bits >> 24;
}

// Sorts the records in place, either as a job or called directly. Nothing else may read or change
// them until it is done.
void SortRecords(void* userData)
{
    auto& loop = *static_cast<MotionVectorRenderLoop*>(userData);
    std::stable_sort(loop.records.begin(), loop.records.end(),
                     [&loop](const MotionVectorRecord& a, const MotionVectorRecord& b) {
                         return CompareMotionVectorRecords(loop, a, b);
                     });
}

// Draws the records from firstRecord up to, but not including, endRecord. The loop is shared by
// all chunks and only read here; the device and the pass state come from the chunk's own scratch.
void MotionVectorChunk(GfxDeviceAsyncCommand* command, const void* userData)
{
    auto& scratch = static_cast<MotionVectorRenderLoopScratch&>(*command);
    const auto& loop = *static_cast<const MotionVectorRenderLoop*>(userData);
    GfxDevice& device = *scratch.device;
    RenderNodeQueue& queue = *loop.context->nodeQueue;
    ShaderPassContext& passContext = scratch.passContext;
    const Properties& props = Props();
    BatchRenderer renderer(queue, false);
    for (std::uint32_t r = scratch.firstRecord; r < scratch.endRecord; ++r)
    {
        const MotionVectorRecord& record = loop.records[r];
        const RenderObject& object = loop.objects[std::size_t(record.renderObjectIndex)];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        // Pending draws go out before the fade, the transform sign and the sheet change, since the
        // values set below belong to this node alone.
        renderer.Flush();
        ApplyLODFade(device, passContext.keywords, node.lodFade);
        SetWorldTransformSign(device, (node.rendererData.transformInfo.transformType & 4u) != 0);
        const bool lastPositions = (node.rendererData.GetFlags() & kLastPositionDataBit) != 0;
        DynamicPropertySheet& sheet = renderer.GetSheet();
        sheet.SetFloat(props.hasLastPositionData, 0, lastPositions ? 1.0f : 0.0f);
        sheet.SetFloat(props.depthBias, 0, kMotionVectorDepthBias);
        // The matrices travel in the per-draw sheet, because the fallback material data is shared
        // by many records and cannot hold a different previous model matrix for each.
        sheet.SetMatrix(props.nonJitteredVP, record.nonJitteredViewProjection, 0);
        sheet.SetMatrix(props.previousVP, record.previousViewProjection, 0);
        sheet.SetMatrix(props.previousM, record.previousModel, 0);
        DrawNodeWithPass(renderer, passContext, *record.material, record.shader, record.subShaderIndex,
                         record.passIndex, int(object.nodeIndex), object.subMeshIndex,
                         lastPositions && node.DrawSecond() != nullptr);
    }
    // The loop flushes only ahead of the next record, so the last one's draw needs this call.
    renderer.Flush();
}
} // namespace

// Gives back the reference that RenderMotionVectors acquired and handed over. As the loop is
// itself reference-counted, this happens only when its last user lets go, so records may use the
// material data until then.
MotionVectorRenderLoop::~MotionVectorRenderLoop()
{
    if (material != nullptr)
        material->Release(kMemMaterial);
}

// A shader without runtime data or an index outside its sub-shaders gives -1, so callers may pass
// the -1 of an unresolved sub-shader straight in.
int FindMotionVectorPass(const Shader& shader, int subShaderIndex)
{
    const Quillmark::RuntimeShader* runtime = shader.GetRuntimeShader();
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return -1;
    const Quillmark::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    for (int p = 0; p < subShader.GetPassCount(); ++p)
    {
        if (subShader.GetPass(p)->GetLightMode() == Quillmark::kLightModeMotionVectors)
            return p;
    }
    return -1;
}

bool CanRenderMotionVectors()
{
    const Shader* shader = MotionVectorShader();
    return shader != nullptr && shader->IsSupported() &&
           GetGraphicsCaps().supportsRenderTextureFormat[kMotionVectorFormat];
}

// Leaves the projection's jitter out, since its sub-pixel offset would otherwise show up as
// motion. The projection is converted to the device's conventions before the view matrix is
// multiplied in; without a device it is used as the camera gives it.
Matrix4x4f CalculateNonJitteredViewProjection(Camera& camera)
{
    Matrix4x4f projection = camera.GetNonJitteredProjectionMatrix();
    if (const GfxDevice* device = GetGfxDevice())
    {
        const bool clipDepth = GetGraphicsCaps().usesMinusOneToOneClipDepth;
        device->CalculateDeviceProjectionMatrix(projection, clipDepth, !clipDepth);
    }
    return projection * camera.GetWorldToCameraMatrix();
}

// Appends at most one record per object, in object order. A non-null fallback shader must come
// with valid sub-shader and pass indices, because they are used here without a check; the caller
// gets them from FindMotionVectorPass.
void BuildMotionVectorRecords(MotionVectorRenderLoop& loop, const SharedMaterialData& fallbackMaterial,
                              Shader* fallbackShader, int fallbackSubShader, int fallbackPassIndex,
                              const Matrix4x4f& previousViewProjection, const Matrix4x4f& nonJitteredViewProjection)
{
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    // One record at most per object, so this bound avoids moving the records, each with three
    // matrices, while the list grows.
    loop.records.reserve(loop.objects.size());
    const Quillmark::SubShader* fallback =
        fallbackShader != nullptr && fallbackShader->GetRuntimeShader() != nullptr
            ? &fallbackShader->GetRuntimeShader()->GetSubShader(fallbackSubShader)
            : nullptr;
    for (std::size_t i = 0; i < loop.objects.size(); ++i)
    {
        const RenderObject& object = loop.objects[i];
        const RenderNode& node = queue.GetNode(int(object.nodeIndex));
        const std::uint32_t flags = node.rendererData.GetFlags();
        // A renderer without this flag gets no record, and its pixels keep the camera motion that
        // the quad wrote.
        if ((flags & kMotionVectorsBit) == 0)
            continue;
        const int subShader = object.shader != nullptr ? ActiveSubShader(*object.shader, object.subShaderIndex) : -1;
        const int ownPass = object.shader != nullptr ? FindMotionVectorPass(*object.shader, subShader) : -1;
        const TransformInfo& transform = node.rendererData.transformInfo;
        // An object is left out only if all three hold: no last positions, no pass of its own, and
        // a world matrix that has barely changed. A resting object with its own pass is still
        // drawn, as its shader may move vertices.
        if ((flags & kLastPositionDataBit) == 0 && ownPass < 0 &&
            IsMatrixApproximatelyEqual(transform.worldMatrix, transform.prevWorldMatrix))
            continue;
        MotionVectorRecord record;
        if (ownPass >= 0)
        {
            record.material = node.materials[object.materialIndex].sharedMaterialData;
            record.shader = object.shader;
            record.subShaderIndex = subShader;
            record.passIndex = ownPass;
            record.pass = object.shader->GetRuntimeShader()->GetSubShader(subShader).GetPass(ownPass);
        }
        else
        {
            // With neither a pass of its own nor a fallback, the object keeps the camera's motion
            // only.
            if (fallback == nullptr)
                continue;
            record.material = &fallbackMaterial;
            record.shader = fallbackShader;
            record.subShaderIndex = fallbackSubShader;
            record.passIndex = fallbackPassIndex;
            record.pass = fallback->GetPass(fallbackPassIndex);
        }
        // This is the index in loop.objects, not in the records: if object 1 of three is skipped,
        // the two records hold 0 and 2.
        record.renderObjectIndex = std::int32_t(i);
        record.previousViewProjection = previousViewProjection;
        record.previousModel = transform.prevWorldMatrix;
        record.nonJitteredViewProjection = nonJitteredViewProjection;
        loop.records.push_back(record);
    }
}

// Orders by sorting key, queue, coarse distance, geometry key, exact distance and tie-break, each
// step deciding only where the ones before it are equal. It reads the objects and nodes through
// the loop, so both must stay in place while the sort runs.
bool CompareMotionVectorRecords(const MotionVectorRenderLoop& loop, const MotionVectorRecord& a,
                                const MotionVectorRecord& b)
{
    const RenderObject& ra = loop.objects[std::size_t(a.renderObjectIndex)];
    const RenderObject& rb = loop.objects[std::size_t(b.renderObjectIndex)];
    const RenderNodeQueue& queue = *loop.context->nodeQueue;
    const RenderNode& na = queue.GetNode(int(ra.nodeIndex));
    const RenderNode& nb = queue.GetNode(int(rb.nodeIndex));
    if (na.rendererData.sortingKey != nb.rendererData.sortingKey)
        return na.rendererData.sortingKey < nb.rendererData.sortingKey;
    if (ra.queue != rb.queue)
        return ra.queue < rb.queue;
    // The coarse range comes before the geometry key, so equal geometry is grouped only within a
    // range. Distances 3 and 5 share 0x40 and are ordered by geometry key, while 1.5 with 0x3F
    // goes ahead of both.
    if (TopDistanceBits(ra.distance) != TopDistanceBits(rb.distance))
        return TopDistanceBits(ra.distance) < TopDistanceBits(rb.distance);
    if (ra.geometryKey != rb.geometryKey)
        return ra.geometryKey > rb.geometryKey;
    // Within one range and geometry key the larger distance goes first, so 5 precedes 3.
    if (ra.distance != rb.distance)
        return ra.distance > rb.distance;
    if (na.sortTieBreak != nb.sortTieBreak)
        return na.sortTieBreak > nb.sortTieBreak;
    // Each record has its own object index, so no two records tie and the order is the same on
    // each run.
    return a.renderObjectIndex < b.renderObjectIndex;
}

void SplitMotionVectorChunks(int recordCount, int workerCount, dynamic_array<std::pair<int, int>>& ranges)
{
    // A worker count of 0, which the caller passes without a job queue, would divide by zero
    // below.
    const int workers = std::max(workerCount, 1);
    // The added 1 makes up for the division rounding down, so there are never more chunks than
    // workers. 1000 records and 3 workers give a size of 334 and the ranges (0, 334), (334, 668)
    // and (668, 1000); 200 records and 8 workers give 26, raised to 128, and the ranges (0, 128)
    // and (128, 200).
    const int chunkSize = std::max(recordCount / workers + 1, kMinMotionVectorChunkSize);
    ranges.clear();
    int first = 0;
    // The test comes last so that no records still yield the range (0, 0), whose chunk draws
    // nothing.
    do
    {
        const int end = std::min(first + chunkSize, recordCount);
        ranges.push_back({first, end});
        first = end;
    } while (first < recordCount);
}

namespace
{
// One device command per chunk of records, each with its own copy of the
// global pass state and a reference on the context, behind the sort.
void ScheduleMotionVectorChunks(MotionVectorRenderLoop& loop, const ShaderPassContext& global, GfxDevice& device,
                                int workerCount, JobFence& sortFence)
{
    dynamic_array<std::pair<int, int>> ranges(kMemTempAlloc);
    SplitMotionVectorChunks(int(loop.records.size()), workerCount, ranges);
    dynamic_array<GfxDeviceAsyncCommand*> scratches(kMemTempAlloc);
    for (const auto& range : ranges)
    {
        auto* scratch = NewAsyncCommandScratch<MotionVectorRenderLoopScratch>(global, *loop.context);
        scratch->firstRecord = std::uint32_t(range.first);
        scratch->endRecord = std::uint32_t(range.second);
        // The chunk function reads its records through the loop, so the scratch carries the loop
        // as its argument.
        scratch->argument = &loop;
        scratches.push_back(scratch);
    }
    device.ExecuteAsync(int(scratches.size()), &MotionVectorChunk, scratches.data(), &loop, sortFence);
    for (GfxDeviceAsyncCommand* scratch : scratches)
        DeleteAsyncCommandScratch(static_cast<MotionVectorRenderLoopScratch*>(scratch));
}
} // namespace

// Gives up without touching any render target if the device, the camera's mode, the shader or the
// material do not allow motion vectors. Once the material data is acquired, each way out must
// either release it or pass it on to the loop.
void RenderMotionVectors(RenderLoopContext& context)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* global = GetGlobalShaderPassContext();
    if (device == nullptr || global == nullptr || context.camera == nullptr || context.loop == nullptr)
        return;
    Camera& camera = *context.camera;
    // Both bits have to be set: a mode of 4 alone leaves 4 after the mask, not 5, and nothing is
    // drawn.
    if ((camera.GetDepthTextureMode() & kDepthTextureModeDepthAndMotion) != kDepthTextureModeDepthAndMotion ||
        !CanRenderMotionVectors())
        return;
    Shader* shader = MotionVectorShader();
    const Quillmark::RuntimeShader* runtime = shader->GetRuntimeShader();
    // The quad uses pass 1 or 2, so fewer than three passes cannot serve it.
    if (runtime == nullptr || runtime->GetActiveSubShader().GetPassCount() < 3)
        return;
    Material* material = MotionVectorMaterial();
    if (material == nullptr)
        return;
    // This reference belongs to the function until the loop takes it over further down.
    SharedMaterialData* materialData = material->AcquireSharedMaterialData();
    Shader* materialShader = material->GetShader();
    const int subShader = materialShader != nullptr ? materialShader->GetActiveSubShaderIndex() : -1;
    const int passIndex = materialShader != nullptr ? FindMotionVectorPass(*materialShader, subShader) : -1;
    RenderBufferManager* pool = GetRenderBufferManager();
    if (passIndex < 0 || pool == nullptr)
    {
        materialData->Release(kMemMaterial);
        return;
    }

    RenderTexture* target = camera.GetTargetTexture();
    // Colour and depth attached together need the same sample count. A target with two or more
    // samples therefore cannot lend its depth, and a camera without a target has none to lend, so
    // the texture brings its own.
    const bool ownDepth = target == nullptr || target->GetAntiAliasing() >= 2;
    int width = 0;
    int height = 0;
    if (!ownDepth)
    {
        // The size comes from the target itself, because its depth surface is attached next to the
        // new colour surface.
        width = target->GetDataWidth();
        height = target->GetDataHeight();
    }
    else
    {
        const RectInt pixels = RoundRectToPixels(camera.GetPixelRect());
        width = pixels.width;
        height = pixels.height;
    }
    RenderTexture* texture =
        pool->GetTempBuffer(width, height, ownDepth ? kOwnDepthFormat : 0, kMotionVectorFormat, 0, 0, 0, 1);
    if (texture == nullptr || !texture->Create())
    {
        // Without a texture the objects keep no motion and later passes
        // sample nothing; the pool never gave one out when it is null.
        ReportLogEntryOnce("Motion vectors need a temporary render texture, but none could be made", 512, 0);
        if (texture != nullptr)
            pool->ReleaseTempBuffer(texture);
        materialData->Release(kMemMaterial);
        return;
    }
    RenderLoop::SetBuiltinRenderTexture(*context.loop, kMotionVectorSlot, texture);
    RenderSurfaceBase* color = texture->GetColorSurface();
    RenderSurfaceBase* depth = ownDepth ? texture->GetDepthSurface() : target->GetDepthSurface();
    RenderTexture::SetActiveMRT(1, &color, depth, &texture, 0, -1, 0, 0);

    const Properties& props = Props();
    const Matrix4x4f previousViewProjection = camera.GetPreviousViewProjectionMatrix();
    const Matrix4x4f nonJittered = CalculateNonJitteredViewProjection(camera);
    // These values serve the camera quad only; the object draws get the same two matrices from
    // their records.
    material->SetMatrix(props.previousVP, previousViewProjection);
    material->SetMatrix(props.nonJitteredVP, nonJittered);
    // The camera pass rebuilds each pixel's point from the quad's corner
    // rays, as the lights drawn as quads do.
    material->SetFloat(props.lightAsQuad, 1.0f);
    {
        // The matrices are saved for the length of this block, so the object draws that follow do
        // not run with the quad's pixel-space ones.
        DeviceViewProjMatricesState savedMatrices(*device);
        SetPixelSpaceMatrices(false, *device, -1.0f, camera.GetFar());
        // The quad covers the whole viewport in the unit-square space the
        // pixel-space matrices set up; its rays start at the near plane.
        const ChannelAssignments* channels = material->SetPass(ownDepth ? 2 : 1, *global, subShader);
        // If the pass cannot be set, the quad is skipped but the objects still draw.
        if (channels != nullptr)
            DrawViewportQuad(*device, camera, channels, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNear());
    }

    auto* loop = NewThreadSharedObject<MotionVectorRenderLoop>(kMemTempJobAlloc);
    loop->context = &context;
    loop->material = materialData;
    // The records index this list, so it has to be filled before they are built.
    loop->objects = context.opaque;
    BuildMotionVectorRecords(*loop, *materialData, materialShader, subShader, passIndex, previousViewProjection,
                             nonJittered);
    // Stays empty when the sort runs directly; the records are then in order before the chunks are
    // scheduled.
    JobFence sortFence;
    JobQueue* jobs = GetJobQueue();
    if (jobs != nullptr)
        ScheduleJob(sortFence, &SortRecords, loop);
    else
        SortRecords(loop);

    ScheduleMotionVectorChunks(*loop, *global, *device, jobs != nullptr ? int(jobs->GetWorkerCount()) : 0,
                               sortFence);
    // The sort job holds only a raw pointer to the loop, so it must end before the reference below
    // is dropped.
    if (!sortFence.IsEmpty())
        SyncFence(sortFence);
    loop->Release(kMemTempJobAlloc);

    // The camera's target is made active again before the texture is published, so that no later
    // pass samples it while it is still being rendered to.
    RenderTexture::SetActive(target, 0, -1, 0, 0);
    global->properties.SetTexture(props.texture, texture);
}
