// Deformation scheduling: the pending list, the preparation of one
// renderer's skin job record, bone matrices, and the two passes.
#include "Runtime/Meshes/MeshSkinning.h"

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace
{
// Blend shape weights at or below this value count as zero when the last active channel is looked
// for.
constexpr float kBlendWeightEpsilon = 0.0001f;
constexpr int kAnimatorClassID = 95;
// Record size rounded up to a multiple of 64, so the matrices placed right after it start on a
// 64-byte boundary inside a 64-byte aligned block. A 200-byte record would give (200 + 63) & ~63 =
// 256.
constexpr std::size_t kRecordHeaderBytes = (sizeof(SkinJobRecord) + 63) & ~std::size_t(63);
// Buffer modes of the output buffer.
constexpr int kBufferModeStatic = 1;
constexpr int kBufferModeDynamic = 2;
constexpr int kBufferModeGPUSkinning = 3;

// Head of the circular list of renderers waiting for deformation. It is linked to itself on first
// use, so an empty list is one where head.next is the head, and loops need no null test.
ListElement<SkinnedRendererData>& PendingHead()
{
    static ListElement<SkinnedRendererData> s_Head;
    if (s_Head.prev == nullptr)
        s_Head.MakeEmptyHead();
    return s_Head;
}

// Allocates the record, its bone matrices and its blend weights as one block, so one free releases
// all three. With 20 matrices and 3 weights, the matrices start at kRecordHeaderBytes and the
// weights 20 * sizeof(Matrix4x4f) further on. A count of zero leaves its pointer null.
SkinJobRecord* AllocateSkinJobRecord(std::uint32_t matrixCount, std::uint32_t weightCount)
{
    const std::size_t bytes = kRecordHeaderBytes + sizeof(Matrix4x4f) * matrixCount + sizeof(float) * weightCount;
    void* memory = LabelledAlloc(bytes, 64, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Only the header is cleared. The matrices and weights behind it hold garbage until the caller
    // or the bone matrix job fills them.
    std::memset(memory, 0, kRecordHeaderBytes);
    auto* record = new (memory) SkinJobRecord();
    std::uint8_t* tail = static_cast<std::uint8_t*>(memory) + kRecordHeaderBytes;
    record->boneMatrices = matrixCount != 0 ? reinterpret_cast<Matrix4x4f*>(tail) : nullptr;
    record->blendShapeWeights =
        weightCount != 0 ? reinterpret_cast<float*>(tail + sizeof(Matrix4x4f) * matrixCount) : nullptr;
    record->freeWhenDone = 1;
    return record;
}

// Takes the renderer's own quality, or the global setting when that is 0, and rounds it to 1, 2 or
// 4 influences. A value of 3 becomes 4, and anything below 1 becomes 1.
int BonesPerVertex(const SkinnedRendererData& renderer)
{
    int count = renderer.quality;
    if (count == 0)
    {
        const QualitySettings* settings = GetQualitySettingsPointer();
        count = settings != nullptr ? settings->GetCurrent().blendWeights : 4;
    }
    return count <= 1 ? 1 : count <= 2 ? 2 : 4;
}

} // namespace

// Cloth rules out the GPU, because the cloth pass reads the deformed vertices back in main memory.
// Otherwise a pose buffer, the device capability and the player setting are all required.
bool UseGPUSkinning(const SkinnedRendererData& renderer)
{
    if (renderer.cloth != nullptr || renderer.gpuSkinPoseBuffer == nullptr || !GetGraphicsCaps().hasGPUSkinning)
        return false;
    const auto* settings = static_cast<const PlayerSettings*>(GetPlayerSettingsRaw());
    return settings != nullptr && settings->gpuSkinning;
}

namespace
{
int OutputBufferMode(const GfxDevice& device, bool gpuSkinning)
{
    if (gpuSkinning)
        return kBufferModeGPUSkinning;
    const int renderer = device.GetRenderer();
    if (renderer == 0)
        return kBufferModeDynamic;
    if (renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore)
        return GetGraphicsCaps().glesPrefersDynamicBuffers ? kBufferModeDynamic : kBufferModeStatic;
    return kBufferModeStatic;
}

// Fills out[k] with root * bone * bind pose, which takes a vertex from mesh space to bone space,
// then to world space, then into the root's space.
bool ComputeBoneMatricesFromTransforms(const SkinnedRendererData& renderer, const SharedMeshData& mesh,
                                       const Matrix4x4f& rootMatrix, Matrix4x4f* out)
{
    const std::size_t boneCount = mesh.m_BindPose.size();
    // Extra bones are tolerated, but each bind pose needs a bone entry, since the loop indexes
    // both arrays with k.
    if (boneCount > renderer.bones.size())
        return false;
    // A missing bone does not fail the renderer; its matrix keeps the default-constructed value.
    // Only when no bone at all resolves does the method return false, and the caller then drops
    // the record.
    bool anyResolved = false;
    for (std::size_t k = 0; k < boneCount; ++k)
    {
        Matrix4x4f boneMatrix;
        if (const Transform* bone = PPtr<Transform>(renderer.bones[k]).Dereference())
        {
            boneMatrix = bone->GetLocalToWorldMatrix();
            anyResolved = true;
        }
        out[k] = rootMatrix;
        out[k].Multiply(boneMatrix).Multiply(mesh.m_BindPose[k]);
    }
    return anyResolved;
}

// Undoes CreatePoseFetchJob: gives back the mesh reference, if one was taken, and then the memory.
void FreeSkinMatrixJobData(SkinMatrixJobData* data)
{
    if (data->sharedMeshData != nullptr)
        data->sharedMeshData->Release(kMemVertexData);
    LabelledFree(data, kMemTempJobAlloc);
}

} // namespace

// Takes ownership of the job data and frees it even when no animation job is available, so the
// caller must not touch the data after running or scheduling this.
void RunSkinMatrixJob(void* userData)
{
    auto* data = static_cast<SkinMatrixJobData*>(userData);
    if (IAnimation* animation = GetIAnimation())
        if (IAnimation::SkinMatrixJobFunction job = animation->GetSkinMatrixJob())
            job(data);
    FreeSkinMatrixJobData(data);
}

// Builds the input for an animator pose job, binding the renderer to its animator first if that
// has not happened yet. Returns null when no animator drives the renderer or memory runs out;
// nothing needs to be released in that case.
SkinMatrixJobData* CreatePoseFetchJob(SkinnedRendererData& renderer, std::int32_t boneCount, SharedMeshData* mesh,
                                      Matrix4x4f* out)
{
    if (renderer.skeletonIndices.empty())
        BindSkinToAnimator(renderer);
    IAnimation* animation = GetIAnimation();
    if (renderer.skeletonIndices.empty() || animation == nullptr || renderer.animator == nullptr ||
        animation->GetSkinMatrixJob() == nullptr)
        return nullptr;
    void* memory = LabelledAlloc(sizeof(SkinMatrixJobData), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__,
                                 __LINE__);
    if (memory == nullptr)
        return nullptr;
    // The reference keeps the bind poses alive while the job may still run on another thread;
    // FreeSkinMatrixJobData drops it.
    if (mesh != nullptr)
        mesh->AddRef();
    // The skeleton indices and the output are borrowed pointers. The index array must therefore
    // not be changed or freed before the job has finished, which is why ReleaseAnimatorLink waits
    // on the fence before clearing it.
    return new (memory) SkinMatrixJobData{renderer.animator, renderer.skeletonIndices.data(),
                                          renderer.rootSkeletonIndex, boneCount, mesh, 0, out};
}

namespace
{
bool ScheduleAnimatorBoneMatrices(SkinnedRendererData& renderer, SkinJobRecord& record, SharedMeshData& mesh,
                                  JobBatchDispatcher* batch)
{
    SkinMatrixJobData* data =
        CreatePoseFetchJob(renderer, std::int32_t(record.boneCount), &mesh, record.boneMatrices);
    if (data == nullptr)
        return false;
    IAnimation* animation = GetIAnimation();
    JobFence* animatorFence = animation->GetAnimatorJobFence(*renderer.animator);
    // The animator's current fence is copied before it is overwritten below. The new job waits for
    // the old work, and its own fence then becomes the animator's. With two renderers on one
    // animator, the second job therefore waits for the first.
    const JobFence after = animatorFence != nullptr ? *animatorFence : JobFence();
    JobFence fence;
    // Without a job queue the matrices are computed here, and the fence keeps its default value.
    if (GetJobQueue() == nullptr)
        RunSkinMatrixJob(data);
    else if (batch != nullptr)
        batch->ScheduleJob(fence, &RunSkinMatrixJob, data, after);
    else
        ScheduleJobDepends(fence, &RunSkinMatrixJob, data, after);
    if (animatorFence != nullptr)
        *animatorFence = fence;
    // The fence is kept twice: the renderer needs it to guard its skeleton indices, and the record
    // needs it because the job writes into the record's matrices.
    renderer.boneMatrixFence = fence;
    record.boneMatrixFence = fence;
    return true;
}

// Where the channel lies in the first stream as three floats; false when
// the mesh has no such channel there.
bool FloatChannelInFirstStream(const VertexData& vertices, int channel, std::uint32_t& offset)
{
    const ChannelInfo& info = vertices.GetChannel(channel);
    // The channel must be float with at least three components and lie in stream 0, the only
    // stream whose source pointer and stride go into the record.
    if (!info.IsValid() || info.stream != 0 || info.format != kVertexFormatFloat || info.dimension < 3)
        return false;
    offset = info.offset;
    return true;
}

// Decides between skinning, blending and the GPU path, then builds a record that holds all the
// deformation needs. A null return means there is nothing to deform or a step failed, and whatever
// was acquired up to then has been released. On success the caller owns the record.
SkinJobRecord* PrepareSkinJobInBatch(SkinnedRendererData& renderer, std::uint32_t flags, JobBatchDispatcher* batch)
{
    Mesh* mesh = renderer.mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const int boneCount = int(mesh->GetSharedMeshData().m_BindPose.size());
    const int keptChannels = renderer.blendShapeChannelCount;
    int weightCount = 0;
    const int consideredWeights = std::min(int(renderer.blendShapeWeights.size()), keptChannels);
    // Finds the last active weight, so trailing inactive channels cost nothing. Weights {0, 0.5,
    // 0, 0} give a count of 2: the leading zero is kept because weights are matched to channels by
    // index.
    for (int i = 0; i < consideredWeights; ++i)
        if (renderer.blendShapeWeights[std::size_t(i)] > kBlendWeightEpsilon)
            weightCount = i + 1;

    bool skin = false;
    bool blend = false;
    bool gpu = false;
    if (boneCount <= 0)
        blend = keptChannels != 0;
    else if (!mesh->VerifyBoneIndices(boneCount))
    {
        ReportLogEntry("Bone influences do not match bones.", 0, __FILE__, __LINE__, kLogModeError,
                       renderer.instanceID);
        return nullptr;
    }
    else if (!mesh->GetSharedMeshData().m_Skin.empty())
    {
        // Explicit bone transforms win. The animator is looked up only when there are neither
        // transforms nor indices from an earlier binding.
        if (renderer.bones.empty() && renderer.skeletonIndices.empty())
            BindSkinToAnimator(renderer);
        skin = !renderer.bones.empty() || !renderer.skeletonIndices.empty();
        blend = skin ? weightCount > 0 : keptChannels != 0;
        // One active blend shape is enough to send the renderer down the CPU path, even when GPU
        // skinning is available.
        gpu = skin && (flags & kSkinAllowGPU) != 0 && weightCount == 0 && UseGPUSkinning(renderer);
    }
    else
        blend = keptChannels != 0;
    if (!blend)
        weightCount = 0;

    const int bonesPerVertex = BonesPerVertex(renderer);
    // The influence caches are made before the shared data is taken: making
    // them replaces a shared record.
    const void* influences = skin ? mesh->GetSkinData(bonesPerVertex) : nullptr;
    GfxBuffer* gpuInfluences = gpu ? mesh->GetSkinBuffer(bonesPerVertex) : nullptr;
    // Without an influence buffer the renderer falls back to CPU skinning instead of being
    // dropped.
    if (gpu && gpuInfluences == nullptr)
        gpu = false;
    // This reference must be given back on each early return until the record takes it over; from
    // then on FreeSkinJobRecord releases it.
    SharedMeshData* shared = mesh->AcquireSharedMeshData();
    const VertexData& vertices = shared->m_VertexData;
    // Influences are read one per vertex: fewer than the vertices (a script
    // may set any number) cannot be skinned.
    if (vertices.GetData() == nullptr || vertices.GetVertexCount() == 0 ||
        (skin && (influences == nullptr || shared->m_Skin.size() < vertices.GetVertexCount())))
    {
        shared->Release(kMemVertexData);
        return nullptr;
    }

    // One extra matrix is reserved when no blend shape is active or cloth is present. 20 bones
    // without weights give 21 matrices, and 20 bones with two weights and no cloth give 20. Cloth
    // without skinning gives 1, which is the slot written through boneMatrices[0] below.
    const bool spareMatrix = weightCount == 0 || renderer.cloth != nullptr;
    const std::uint32_t matrixCount = std::uint32_t(skin ? boneCount : 0) + (spareMatrix ? 1u : 0u);
    SkinJobRecord* record = AllocateSkinJobRecord(matrixCount, std::uint32_t(weightCount));
    if (record == nullptr)
    {
        shared->Release(kMemVertexData);
        return nullptr;
    }
    record->sharedMeshData = shared;
    record->boneCount = skin ? std::uint32_t(boneCount) : 0;
    record->blendShapeCount = weightCount;
    record->vertexCount = std::int32_t(vertices.GetVertexCount());
    record->skinOnGPU = gpu ? 1 : 0;
    record->gpuInfluenceBuffer = gpuInfluences;

    Transform* root = GetSkinRootTransform(renderer);
    if (skin)
    {
        record->bonesPerVertex = std::uint32_t(bonesPerVertex);
        record->boneInfluences = influences;
        const Matrix4x4f rootMatrix = root != nullptr ? root->GetWorldToLocalMatrixNoScale() : Matrix4x4f();
        // Transforms are read here on the calling thread, so those matrices are ready at once. The
        // animator route may only schedule a job, and the matrices are then valid only after
        // record->boneMatrixFence.
        const bool ready = !renderer.bones.empty()
                               ? ComputeBoneMatricesFromTransforms(renderer, *shared, rootMatrix, record->boneMatrices)
                               : ScheduleAnimatorBoneMatrices(renderer, *record, *shared, batch);
        if (!ready)
        {
            FreeSkinJobRecord(record);
            return nullptr;
        }
    }
    else if (renderer.cloth != nullptr)
    {
        // Unskinned cloth gets the root's rotation and scale but not its position, so the vertices
        // stay relative to the root's origin.
        Matrix4x4f rotationAndScale = root != nullptr ? root->GetLocalToWorldMatrix() : Matrix4x4f();
        rotationAndScale.SetPosition(Vector3f::zero);
        record->boneMatrices[0] = rotationAndScale;
    }
    else
        record->boneMatrices = nullptr;

    if (weightCount > 0)
    {
        // The weights are copied so that later changes on the renderer cannot reach a job already
        // in flight.
        std::copy(renderer.blendShapeWeights.begin(), renderer.blendShapeWeights.begin() + weightCount,
                  record->blendShapeWeights);
        record->blendShapeData = &mesh->GetBlendShapeData();
    }

    const StreamInfo& stream = vertices.GetStream(0);
    // This points straight into the shared mesh data and stays valid only while the record holds
    // its reference.
    record->sourceVertices = vertices.GetData() + stream.offset;
    record->sourceStride = stream.stride;
    record->destinationStride = stream.stride;

    if ((flags & kSkinKeepOutputBuffer) == 0)
    {
        GfxDevice* device = GetGfxDevice();
        renderer.outputBuffer = renderer.outputBuffer != nullptr ? SharedGfxBuffer::Unshare(renderer.outputBuffer)
                                                                 : SharedGfxBuffer::Create(GfxBufferKind::Vertex);
        GfxBuffer* buffer = renderer.outputBuffer != nullptr ? renderer.outputBuffer->GetBuffer() : nullptr;
        if (device == nullptr || buffer == nullptr)
        {
            FreeSkinJobRecord(record);
            return nullptr;
        }
        const int mode = OutputBufferMode(*device, gpu);
        // The output has the same layout as the first source stream: 1000 vertices with a stride
        // of 32 need 32000 bytes. The buffer is set up again only when its size or mode differs,
        // so an unchanged renderer keeps its storage between calls.
        const std::uint32_t size = std::uint32_t(stream.stride) * vertices.GetVertexCount();
        if (buffer->usage != mode || buffer->size != size)
            device->UpdateBuffer(buffer, mode, 0, size, nullptr, 0);
    }
    // Normal and tangent offsets serve the CPU path only; the GPU path takes its channels from the
    // mesh's channel mask in ScheduleSkinJob.
    if (gpu)
        return record;

    std::uint32_t offset = 0;
    record->hasNormals = FloatChannelInFirstStream(vertices, kShaderChannelNormal, offset) ? 1 : 0;
    record->normalOffset = offset;
    offset = 0;
    record->hasTangents = FloatChannelInFirstStream(vertices, kShaderChannelTangent, offset) ? 1 : 0;
    record->tangentOffset = offset;
    if ((flags & kSkinToCPUOutput) != 0)
    {
        // The job writes directly into this array, so it must not be resized or freed until the
        // job is done. Its contents are undefined until then.
        renderer.cpuOutput.resize_uninitialized(std::size_t(record->vertexCount) * std::size_t(stream.stride));
        record->destinationVertices = renderer.cpuOutput.data();
    }
    return record;
}

void RunGeometrySkinJob(GeometryJobData* data)
{
    SkinJobCallback(static_cast<SkinJobRecord*>(data->jobData));
}

void RunSkinJobForCloth(void* userData)
{
    SkinJobCallback(static_cast<SkinJobRecord*>(userData));
}

// Hands one record to the GPU or to a geometry job and takes ownership of it: the record is freed
// on each path, either here or by the job's callback.
void ScheduleSkinJob(GfxDevice& device, SkinnedRendererData& renderer, SkinJobRecord& record, bool isLastGPURecord)
{
    // An earlier job on the same renderer is ended first, because pendingGeometryJob can track
    // only one job at a time.
    if (renderer.pendingGeometryJob != 0)
    {
        device.EndGeometryJob(renderer.pendingGeometryJob);
        renderer.pendingGeometryJob = 0;
    }
    if (record.skinOnGPU != 0)
    {
        // The pose upload reads the matrices right away on this thread, so the animator job must
        // have finished.
        SyncFence(record.boneMatrixFence);
        device.UpdateSkinPoseBuffer(renderer.gpuSkinPoseBuffer, record.boneMatrices, int(record.boneCount));
        const SharedMeshRenderingData& rendering = renderer.mesh->GetSharedMeshRenderingData();
        GPUSkinningInfo info;
        info.source = rendering.m_VertexStreams[0];
        info.boneInfluences = record.gpuInfluenceBuffer;
        info.destination = renderer.outputBuffer->GetBuffer();
        info.vertexCount = std::uint32_t(record.vertexCount);
        info.bonesPerVertex = record.bonesPerVertex;
        const std::uint32_t channels = record.sharedMeshData->m_VertexData.GetChannelMask();
        // Position is always skinned; normal and tangent only if the mesh has them. The masking
        // relies on kSkinNormal and kSkinTangent being the same bits as in the channel mask.
        info.channelFlags = kSkinPosition | (channels & kSkinNormal) | (channels & kSkinTangent);
        // Only the last GPU record of a pass asks for execution. With records GPU, CPU, GPU, that
        // is the third.
        info.executeNow = isLastGPURecord;
        device.SkinOnGPU(info, renderer.gpuSkinPoseBuffer);
        FreeSkinJobRecord(&record);
        return;
    }
    const GeometryJobFenceID fence = device.AllocateGeometryJobFence();
    GfxBuffer* buffer = renderer.outputBuffer->GetBuffer();
    if (fence == 0)
    {
        // No handle left: the device cannot map the buffer for the job.
        FreeSkinJobRecord(&record);
        return;
    }
    renderer.pendingGeometryJob = fence;
    // The job description lives inside the record, so it lasts as long as the job needs it.
    GeometryJobData& job = record.geometryJob;
    job = GeometryJobData{};
    job.fence = fence;
    job.output = &record.output;
    job.jobData = &record;
    job.vertexBuffer = buffer;
    job.vertexOffset = 0;
    job.vertexBytes = buffer->size;
    // In the graphics pass the callback frees the record, possibly before this call returns, so
    // neither record nor job may be used after it.
    device.ScheduleGeometryJobs(&RunGeometrySkinJob, &job, 1);
}

// The path of transform below ancestor, names joined by '/'; empty when
// transform is not below it.
std::string PathBelow(const Transform& ancestor, const Transform& transform)
{
    std::string path;
    // Walks upwards and puts each name in front. For C under B under the ancestor, the path grows
    // from "C" to "B/C". Reaching the top of the hierarchy without meeting the ancestor gives an
    // empty string.
    for (const Transform* t = &transform; t != nullptr && t != &ancestor; t = t->GetParent())
    {
        const GameObject* gameObject = t->GetGameObjectPtr();
        const std::string name = gameObject != nullptr ? gameObject->GetName() : "";
        path = path.empty() ? name : name + "/" + path;
        if (t->GetParent() == nullptr)
            return std::string();
    }
    return path;
}

// Drops the link when the animator is destroyed, so the renderer does not keep a dangling pointer
// to it.
void OnAnimatorEvent(void* userData, Object*, int eventCode)
{
    if (eventCode == kEventObjectDestroyed)
        ReleaseAnimatorLink(*static_cast<SkinnedRendererData*>(userData));
}

// Searches the object itself first and then its parents, so the nearest animator wins.
Object* FindAnimator(const GameObject& gameObject)
{
    for (const Transform* t = gameObject.QueryTransform(); t != nullptr; t = t->GetParent())
    {
        const GameObject* owner = t->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (Object* animator = owner->QueryComponentByClassID(kAnimatorClassID))
            return animator;
    }
    return nullptr;
}
} // namespace

SkinnedRendererData::SkinnedRendererData()
    : bones(kMemAnimation), skeletonIndices(kMemAnimation), blendShapeWeights(kMemAnimation),
      cpuOutput(kMemAnimation), pendingNode(this)
{
}

// The pose job reads the skeleton indices owned by this object, so its fence is waited on before
// the members go away. The second wait also covers the case where no animator is linked and
// ReleaseAnimatorLink returned early.
SkinnedRendererData::~SkinnedRendererData()
{
    pendingNode.Unlink();
    ReleaseAnimatorLink(*this);
    SyncFence(boneMatrixFence);
    SharedGfxBuffer::Release(outputBuffer);
}

void AddPendingDeformation(SkinnedRendererData& renderer)
{
    // Inserting before the head of a circular list appends at the end, so renderers are handled in
    // the order they were added. Adding one twice has no effect.
    if (!renderer.pendingNode.IsLinked())
        renderer.pendingNode.InsertBefore(PendingHead());
}

void RemovePendingDeformation(SkinnedRendererData& renderer)
{
    renderer.pendingNode.Unlink();
}

int GetPendingDeformationCount()
{
    int count = 0;
    ListElement<SkinnedRendererData>& head = PendingHead();
    for (auto* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

Transform* GetRootBone(const SkinnedRendererData& renderer)
{
    return PPtr<Transform>(renderer.rootBone).Dereference();
}

Transform* GetSkinRootTransform(const SkinnedRendererData& renderer)
{
    if (Transform* root = GetRootBone(renderer))
        return root;
    return renderer.transform;
}

SkinJobRecord* PrepareSkinJob(SkinnedRendererData& renderer, std::uint32_t flags)
{
    return PrepareSkinJobInBatch(renderer, flags, nullptr);
}

// Accepts null. The wait comes first because the matrix job may still be writing into this block.
// The destructor is called by hand because the record was built with placement new in memory from
// LabelledAlloc.
void FreeSkinJobRecord(SkinJobRecord* record)
{
    if (record == nullptr)
        return;
    SyncFence(record->boneMatrixFence);
    if (record->sharedMeshData != nullptr)
        record->sharedMeshData->Release(kMemVertexData);
    record->~SkinJobRecord();
    LabelledFree(record, kMemTempJobAlloc);
}

void SkinJobCallback(SkinJobRecord* record)
{
    // For a geometry job the target is the mapped vertex buffer that arrives through output; for
    // cloth the pointer is null and the CPU array set during preparation stays in use.
    if (record->output.vertexPointer != nullptr)
        record->destinationVertices = static_cast<std::uint8_t*>(record->output.vertexPointer);
    RunSkinJob(*record);
    if (record->freeWhenDone != 0)
        FreeSkinJobRecord(record);
}

// Links the renderer to the nearest animator and translates bone name hashes into skeleton
// indices. The old link goes first, so any failure leaves the renderer unbound with an empty index
// array, which is what callers test for.
void BindSkinToAnimator(SkinnedRendererData& renderer)
{
    ReleaseAnimatorLink(renderer);
    renderer.skeletonIndices.clear();
    renderer.rootSkeletonIndex = 0;
    Mesh* mesh = renderer.mesh;
    if (mesh == nullptr)
        return;
    const dynamic_array<std::uint32_t>& hashes = mesh->GetBoneNameHashes();
    // Each bind pose needs exactly one name hash, because indices and bind poses are later matched
    // by position.
    if (hashes.size() != mesh->GetSharedMeshData().m_BindPose.size())
    {
        ReportLogEntry("Bones do not match bindpose.", 0, __FILE__, __LINE__, kLogModeError, mesh->GetInstanceID());
        return;
    }
    IAnimation* animation = GetIAnimation();
    Object* animator = renderer.gameObject != nullptr ? FindAnimator(*renderer.gameObject) : nullptr;
    if (animation == nullptr || animator == nullptr)
        return;
    std::uint16_t rootIndex = 0;
    const auto* animatorComponent = static_cast<const Orvan::Component*>(animator);
    // An animator on the renderer's own object leaves the root index at 0. Otherwise the root is
    // found by hash: the one stored in the mesh, or the CRC32 of the path from the animator down
    // to this object, such as "Body/Head".
    if (animatorComponent->GetGameObjectPtr() != renderer.gameObject)
    {
        std::uint32_t rootHash = mesh->GetRootBoneNameHash();
        if (rootHash == 0)
        {
            const Transform* animatorTransform = animatorComponent->GetGameObjectPtr()->QueryTransform();
            const Transform* own = renderer.gameObject->QueryTransform();
            const std::string path =
                animatorTransform != nullptr && own != nullptr ? PathBelow(*animatorTransform, *own) : std::string();
            rootHash = ComputeCRC32(path.data(), path.size());
        }
        if (rootHash == 0 || !animation->BindSkeletonIndices(*animator, &rootHash, 1, &rootIndex))
            return;
    }
    renderer.skeletonIndices.resize_uninitialized(hashes.size());
    if (!animation->BindSkeletonIndices(*animator, hashes.data(), int(hashes.size()), renderer.skeletonIndices.data()))
    {
        renderer.skeletonIndices.clear();
        return;
    }
    // The link is recorded and the event registered only after all lookups succeeded.
    // ReleaseAnimatorLink uses the animator pointer to tell whether there is an event to remove.
    renderer.animator = animator;
    renderer.rootSkeletonIndex = rootIndex;
    GetEventManager().AddEvent(animator, &OnAnimatorEvent, &renderer);
}

void ReleaseAnimatorLink(SkinnedRendererData& renderer)
{
    if (renderer.animator == nullptr)
        return;
    GetEventManager().RemoveEvent(renderer.animator, &OnAnimatorEvent, &renderer);
    // A running pose job still reads the index array, so the wait has to come before the array is
    // cleared and its memory returned.
    SyncFence(renderer.boneMatrixFence);
    renderer.skeletonIndices.clear();
    renderer.skeletonIndices.shrink_to_fit();
    renderer.animator = nullptr;
}

// Writes n bone matrices without bind poses, from the animator when there are no bone transforms
// and otherwise from the transforms. A missing transform yields identity. On false, out must not
// be relied on.
bool GetBoneMatrices(SkinnedRendererData& renderer, Matrix4x4f* out, int n)
{
    if (renderer.bones.empty())
    {
        if (renderer.mesh == nullptr || renderer.mesh->GetSharedMeshData().m_BindPose.empty() || n <= 0)
            return false;
        // No mesh is passed, so no reference is taken; GetSkinMatrices applies the bind poses
        // itself.
        SkinMatrixJobData* data = CreatePoseFetchJob(renderer, n, nullptr, out);
        if (data == nullptr)
            return false;
        // Run at once: the caller reads the matrices on return.
        RunSkinMatrixJob(data);
        return true;
    }
    if (n < 1 || std::size_t(n) > renderer.bones.size())
        return false;
    for (int i = 0; i < n; ++i)
    {
        if (const Transform* bone = PPtr<Transform>(renderer.bones[std::size_t(i)]).Dereference())
            bone->GetWorldTransformInto(out[i]);
        else
            out[i].SetIdentity();
    }
    return true;
}

// Multiplies each bone matrix by its bind pose; scratch must have room for n matrices. With n = 5
// and three bind poses, entries 3 and 4 stay plain bone matrices.
bool GetSkinMatrices(SkinnedRendererData& renderer, Matrix4x4f* out, Matrix4x4f* scratch, int n)
{
    if (!GetBoneMatrices(renderer, scratch, n))
        return false;
    const dynamic_array<Matrix4x4f>& bindPoses = renderer.mesh != nullptr
                                                     ? renderer.mesh->GetSharedMeshData().m_BindPose
                                                     : dynamic_array<Matrix4x4f>();
    for (int i = 0; i < n; ++i)
    {
        out[i] = scratch[i];
        if (std::size_t(i) < bindPoses.size())
            out[i].Multiply(bindPoses[std::size_t(i)]);
    }
    return true;
}

// Prepares all matching pending renderers first and launches their deformation afterwards. The
// graphics pass leaves its CPU jobs running, while the cloth pass waits for its results. The
// pending list itself is not changed.
void ScheduleMeshDeformations(bool graphicsPass, dynamic_array<SkinnedRendererData*>* processed)
{
    const int pending = GetPendingDeformationCount();
    dynamic_array<SkinnedRendererData*> renderers(kMemTempAlloc);
    dynamic_array<SkinJobRecord*> records(kMemTempAlloc);
    renderers.reserve(std::size_t(pending));
    records.reserve(std::size_t(pending));
    SkinJobRecord* lastGPURecord = nullptr;
    {
        // Bone-matrix jobs of animators start together once all are known.
        std::optional<JobBatchDispatcher> batch;
        if (GetJobQueue() != nullptr)
            batch.emplace(0, JobBatchDispatcher::kKickNever);
        ListElement<SkinnedRendererData>& head = PendingHead();
        for (auto* node = head.next; node != &head; node = node->next)
        {
            SkinnedRendererData& renderer = *node->owner;
            // The graphics pass takes renderers without cloth, the other pass those with cloth, so
            // each renderer belongs to exactly one pass.
            if ((renderer.cloth == nullptr) != graphicsPass)
                continue;
            SkinJobRecord* record = PrepareSkinJobInBatch(
                renderer, graphicsPass ? kSkinAllowGPU : kSkinToCPUOutput, batch ? &*batch : nullptr);
            if (record == nullptr)
                continue;
            // Cloth records must outlive their callback, because the loop at the end still reads
            // their vertex pointers and frees them there.
            record->freeWhenDone = renderer.cloth == nullptr ? 1 : 0;
            // The two arrays grow together, so index i names the same renderer in both even though
            // skipped renderers leave no gap.
            renderers.push_back(&renderer);
            records.push_back(record);
            if (record->skinOnGPU != 0)
                lastGPURecord = record;
        }
    }
    // Done before the early return, so the caller's list is replaced even when nothing was
    // prepared.
    if (processed != nullptr)
        processed->assign(renderers.begin(), renderers.end());
    if (records.empty())
        return;

    if (graphicsPass)
    {
        GfxDevice* device = GetGfxDevice();
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            if (device == nullptr)
                FreeSkinJobRecord(records[i]);
            else
                ScheduleSkinJob(*device, *renderers[i], *records[i], records[i] == lastGPURecord);
        }
        return;
    }

    dynamic_array<JobFence> fences(kMemTempAlloc);
    fences.resize_initialized(records.size(), JobFence());
    {
        // The dispatcher is told not to start jobs by itself, so it has to go out of scope before
        // the fences are waited on below.
        std::optional<JobBatchDispatcher> batch;
        if (GetJobQueue() != nullptr)
            batch.emplace(0, JobBatchDispatcher::kKickNever);
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            if (batch)
                batch->ScheduleJob(fences[i], &RunSkinJobForCloth, records[i]);
            else
                RunSkinJobForCloth(records[i]);
        }
    }
    IPhysics* physics = GetIPhysics();
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        SyncFence(fences[i]);
        SkinJobRecord& record = *records[i];
        SkinnedRendererData& renderer = *renderers[i];
        // With normals at offset 12 and a stride of 24, the normal of vertex i lies at
        // destinationVertices + 12 + 24 * i. A mesh without usable normals passes null instead.
        if (physics != nullptr && renderer.cloth != nullptr && record.destinationVertices != nullptr)
            physics->UpdateClothVertices(*renderer.cloth, renderer.mesh, record.destinationVertices,
                                         record.hasNormals != 0 ? record.destinationVertices + record.normalOffset
                                                                : nullptr,
                                         record.destinationStride, false);
        FreeSkinJobRecord(&record);
    }
}

// Copies the cloth vertices from main memory into each renderer's vertex buffer. The bounds array,
// if given, runs parallel to renderers, so it needs an entry even for those skipped here.
void ApplyClothResults(const dynamic_array<SkinnedRendererData*>& renderers, const AABB* clothWorldBounds)
{
    GfxDevice* device = GetGfxDevice();
    for (std::size_t i = 0; i < renderers.size(); ++i)
    {
        SkinnedRendererData& renderer = *renderers[i];
        if (renderer.cpuOutput.empty() || device == nullptr)
            continue;
        renderer.outputBuffer = renderer.outputBuffer != nullptr ? SharedGfxBuffer::Unshare(renderer.outputBuffer)
                                                                 : SharedGfxBuffer::Create(GfxBufferKind::Vertex);
        if (renderer.outputBuffer == nullptr)
            continue;
        GfxBuffer* buffer = renderer.outputBuffer->GetBuffer();
        const std::uint32_t bytes = std::uint32_t(renderer.cpuOutput.size());
        // The buffer only ever grows here and keeps its usage mode; a larger one is reused, and
        // only the first bytes are written.
        if (buffer->size < bytes)
            device->UpdateBuffer(buffer, buffer->usage, 0, bytes, nullptr, 0);
        if (void* target = device->BeginBufferWrite(buffer, 0, bytes))
        {
            std::memcpy(target, renderer.cpuOutput.data(), bytes);
            device->EndBufferWrite(buffer, bytes);
        }
        if (clothWorldBounds != nullptr)
        {
            const Transform* root = GetSkinRootTransform(renderer);
            // The cloth bounds arrive in world space but are stored relative to the skin root.
            const Matrix4x4f worldToLocal = root != nullptr ? root->GetWorldToLocalMatrix() : Matrix4x4f();
            TransformAABB(clothWorldBounds[i], worldToLocal, renderer.localBounds);
        }
        renderer.flags = 0;
    }
}
