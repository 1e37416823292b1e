#pragma once
// Mesh deformation: blend shapes move vertices by weighted deltas and
// skinning moves them with up to four bone matrices each, every frame, into
// a vertex buffer of the deformed renderer's own (a SharedGfxBuffer, so the
// render thread may still draw last frame's buffer). The deformed renderer
// itself is not an engine component here: SkinnedRendererData holds what
// the deformation reads and writes, and its owner enters it into the
// process-wide pending list.
//
// Thread contract: the list, the preparation and the scheduling run on the
// main thread (the cloth pass inside the physics step); bone-matrix jobs,
// skin jobs and the device's geometry jobs run on job workers, ordered by
// fences. A record's source vertices stay alive through its reference on
// the mesh's shared data.
//
// Bad input: bone indices outside the bind poses are refused with an error
// and the renderer is skipped for the frame; blend-shape data that points
// past the vertices or the frames is skipped, never read.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/ListElement.h"

#include <cstdint>

class Cloth;
class GameObject;
class Mesh;
class Object;
class SharedGfxBuffer;
class SharedMeshData;
class Transform;
struct BlendShapeData;
struct GPUSkinPoseBuffer;

// What the deformation uses of a skinned renderer.
class SkinnedRendererData
{
public:
    SkinnedRendererData();
    // Leaves the pending list and drops the output buffer.
    ~SkinnedRendererData();
    SkinnedRendererData(const SkinnedRendererData&) = delete;
    SkinnedRendererData& operator=(const SkinnedRendererData&) = delete;

    GameObject* gameObject = nullptr;
    std::int32_t instanceID = 0;
    Mesh* mesh = nullptr;
    // Bone transforms by instance id; may be empty.
    dynamic_array<std::int32_t> bones;
    std::int32_t rootBone = 0;
    // The renderer's own transform (null: identity).
    Transform* transform = nullptr;

    // The animator binding.
    Object* animator = nullptr;
    dynamic_array<std::uint16_t> skeletonIndices;
    std::int32_t rootSkeletonIndex = 0;
    JobFence boneMatrixFence;

    dynamic_array<float> blendShapeWeights;
    // The mesh's blend shape channel count as the renderer keeps it.
    int blendShapeChannelCount = 0;
    // Bones per vertex: 1, 2 or 4; 0 lets the quality settings decide.
    int quality = 0;

    SharedGfxBuffer* outputBuffer = nullptr;
    dynamic_array<std::uint8_t> cpuOutput;
    Cloth* cloth = nullptr;
    GPUSkinPoseBuffer* gpuSkinPoseBuffer = nullptr;
    // The device's geometry job writing the output buffer (0: none).
    GeometryJobFenceID pendingGeometryJob = 0;
    AABB localBounds;
    std::uint8_t flags = 0;

    ListElement<SkinnedRendererData> pendingNode;
};

// The pose-fetch job's record: what the animation module's pose fetch reads
// to write the bone matrices of the linked animator's pose. Allocated under
// TempJobAlloc; RunSkinMatrixJob frees it, with the reference on the mesh
// data it holds (null unless asked for).
struct SkinMatrixJobData
{
    Object* animator;
    const std::uint16_t* skeletonIndices;
    std::int32_t rootIndex;
    std::int32_t boneCount;
    SharedMeshData* sharedMeshData;
    std::int32_t mode;
    Matrix4x4f* matrices;
};

void AddPendingDeformation(SkinnedRendererData& renderer);
void RemovePendingDeformation(SkinnedRendererData& renderer);
int GetPendingDeformationCount();

// One renderer's deformation, allocated as one block (header, bone
// matrices, blend shape weights; 64-byte aligned, TempJobAlloc).
struct SkinJobRecord
{
    // Written by the device when the job runs as one of its geometry jobs.
    GeometryJobOutput output;
    std::uint32_t bonesPerVertex;
    const void* boneInfluences;
    std::uint32_t boneCount;
    const std::uint8_t* sourceVertices;
    std::uint8_t* destinationVertices;
    std::int32_t sourceStride;
    std::int32_t destinationStride;
    std::uint32_t normalOffset;
    std::uint32_t tangentOffset;
    std::uint8_t hasNormals;
    std::uint8_t hasTangents;
    std::int32_t vertexCount;
    Matrix4x4f* boneMatrices;
    float* blendShapeWeights;
    std::int32_t blendShapeCount;
    const BlendShapeData* blendShapeData;
    JobFence boneMatrixFence;
    std::uint8_t freeWhenDone;
    std::uint8_t skinOnGPU;
    GfxBuffer* gpuInfluenceBuffer;
    SharedMeshData* sharedMeshData;
    // The device reads this until the job has run, so it lives in the block.
    GeometryJobData geometryJob;
};

// PrepareSkinJob flags.
enum : std::uint32_t
{
    kSkinKeepOutputBuffer = 1u << 0,
    kSkinToCPUOutput = 1u << 1,
    kSkinAllowGPU = 1u << 3,
};

// Runs the pending deformations of one kind: the graphics pass (renderers
// without cloth) into their output buffers, or the cloth pass (renderers
// with cloth) into their CPU output and the cloth. processed, when given,
// receives the renderers handled.
void ScheduleMeshDeformations(bool graphicsPass, dynamic_array<SkinnedRendererData*>* processed);
SkinJobRecord* PrepareSkinJob(SkinnedRendererData& renderer, std::uint32_t flags);
void RunSkinJob(SkinJobRecord& record);
void SkinJobCallback(SkinJobRecord* record);
void FreeSkinJobRecord(SkinJobRecord* record);
// The transform behind the root bone reference, or null.
Transform* GetRootBone(const SkinnedRendererData& renderer);
Transform* GetSkinRootTransform(const SkinnedRendererData& renderer);
// Without cloth, with a GPU pose buffer, GPU skinning asked for by the
// player settings and offered by the device.
bool UseGPUSkinning(const SkinnedRendererData& renderer);
// The pose-fetch record for count matrices into out, binding to the
// animator first when the renderer has no bone map yet; null when there is
// no bone map or no pose fetch installed. Takes a reference on mesh when
// given.
SkinMatrixJobData* CreatePoseFetchJob(SkinnedRendererData& renderer, std::int32_t count, SharedMeshData* mesh,
                                      Matrix4x4f* out);
// A job body over a pose-fetch record: the animation module's pose job runs
// (when there is one), then the record goes with its mesh data reference.
void RunSkinMatrixJob(void* userData);
// Links the renderer to the animator above it, which it then listens to, so
// the link goes when the animator is destroyed.
void BindSkinToAnimator(SkinnedRendererData& renderer);
// Stops listening, waits for the last pose job and drops the bone map.
void ReleaseAnimatorLink(SkinnedRendererData& renderer);
// World matrices of the first n bones (identity for an empty reference);
// without bones, the linked animator's pose. False for n outside 1..bone
// count, or when there is no pose to fetch.
bool GetBoneMatrices(SkinnedRendererData& renderer, Matrix4x4f* out, int n);
// The bone matrices (into scratch) times the mesh's bind poses, into out.
bool GetSkinMatrices(SkinnedRendererData& renderer, Matrix4x4f* out, Matrix4x4f* scratch, int n);
// After the cloth simulation: moves each renderer's CPU output into its
// output buffer and takes the cloth's world bounds as local bounds.
void ApplyClothResults(const dynamic_array<SkinnedRendererData*>& renderers, const AABB* clothWorldBounds);

// Blend shapes into destination: the record's source copied, then every
// channel's weighted frames added.
void ApplyBlendShapes(const SkinJobRecord& record, std::uint8_t* destination);
// One frame's deltas with weight (clamped to 1; nothing at or below 0.0001).
void ApplyBlendShapeFrame(const SkinJobRecord& record, int frame, float weight, std::uint8_t* destination);
