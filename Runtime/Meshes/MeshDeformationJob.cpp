// The body of a deformation job: blend shapes into a scratch copy, then
// skinning with one, two or four bones per vertex. Runs on job workers and
// reads only the record and the shared data it holds.
#include "Runtime/Meshes/MeshSkinning.h"

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/BlendShapeData.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>

namespace
{
// Tested against a channel's weight, in the units of the full weights, and against the 0 to 1
// fraction of a single frame. Negative weights fall under it too and count as off.
constexpr float kBlendWeightEpsilon = 0.0001f;

// Attributes sit at arbitrary byte offsets, so the floats go through memcpy, which needs no
// alignment.
void Load3(const std::uint8_t* bytes, float out[3])
{
    std::memcpy(out, bytes, 12);
}

void Store3(std::uint8_t* bytes, const float in[3])
{
    std::memcpy(bytes, in, 12);
}

void AddScaled(std::uint8_t* bytes, float weight, const Vector3f& delta)
{
    float v[3];
    Load3(bytes, v);
    v[0] += weight * delta.x;
    v[1] += weight * delta.y;
    v[2] += weight * delta.z;
    Store3(bytes, v);
}

// S = sum of weight k times matrix k, all sixteen elements.
void BlendMatrices(const Matrix4x4f* matrices, const std::int32_t* indices, const float* weights, int count,
                   float out[16])
{
    // The first matrix initialises out, so count must be at least 1. Weights are not normalised: a
    // sum of 0.5 halves the whole matrix. A slot with weight 0 still has its matrix read, so its
    // bone index must be valid too.
    const float* first = matrices[indices[0]].GetPtr();
    for (int e = 0; e < 16; ++e)
        out[e] = first[e] * weights[0];
    for (int k = 1; k < count; ++k)
    {
        const float* m = matrices[indices[k]].GetPtr();
        for (int e = 0; e < 16; ++e)
            out[e] += m[e] * weights[k];
    }
}

// Column-major and affine: m[12] to m[14] hold the translation, and the bottom row is ignored,
// with no divide by w.
void TransformPointInPlace(const float m[16], std::uint8_t* bytes)
{
    float v[3];
    Load3(bytes, v);
    const float out[3] = {m[0] * v[0] + m[4] * v[1] + m[8] * v[2] + m[12],
                          m[1] * v[0] + m[5] * v[1] + m[9] * v[2] + m[13],
                          m[2] * v[0] + m[6] * v[1] + m[10] * v[2] + m[14]};
    Store3(bytes, out);
}

// Leaves out the translation, which must not shift a direction. Nothing is renormalised, so scale
// in the matrix changes the vector's length.
void TransformDirectionInPlace(const float m[16], std::uint8_t* bytes)
{
    float v[3];
    Load3(bytes, v);
    const float out[3] = {m[0] * v[0] + m[4] * v[1] + m[8] * v[2], m[1] * v[0] + m[5] * v[1] + m[9] * v[2],
                          m[2] * v[0] + m[6] * v[1] + m[10] * v[2]};
    Store3(bytes, out);
}

// Every vertex is copied whole, then its position, normal and tangent are
// moved: the fourth component of each attribute (the tangent's handedness)
// and the channels skinning does not touch come through unchanged. Tangents
// are skinned whether or not the mesh has normals.
template <int kBones>
void SkinVertices(const SkinJobRecord& record, const std::uint8_t* source)
{
    const std::size_t stride = std::size_t(record.sourceStride);
    std::uint8_t* destination = record.destinationVertices;
    const Matrix4x4f* matrices = record.boneMatrices;
    for (std::int32_t v = 0; v < record.vertexCount; ++v)
    {
        const std::uint8_t* in = source + std::size_t(v) * stride;
        std::uint8_t* out = destination + std::size_t(v) * std::size_t(record.destinationStride);
        // The source's normal and tangent offsets are reused on the copy, so both buffers share
        // one layout within a vertex, and destinationStride must not be smaller than sourceStride.
        std::memcpy(out, in, stride);
        float blended[16];
        if constexpr (kBones == 1)
        {
            // One-bone influences are a bare array of bone indices; the weight is implicitly 1, so
            // nothing is blended.
            const auto* indices = static_cast<const std::int32_t*>(record.boneInfluences);
            std::memcpy(blended, matrices[indices[v]].GetPtr(), sizeof(blended));
        }
        else if constexpr (kBones == 2)
        {
            const BoneInfluence2& influence = static_cast<const BoneInfluence2*>(record.boneInfluences)[v];
            BlendMatrices(matrices, influence.boneIndex, influence.weight, 2, blended);
        }
        else
        {
            const BoneInfluence& influence = static_cast<const BoneInfluence*>(record.boneInfluences)[v];
            BlendMatrices(matrices, influence.boneIndex, influence.weight, 4, blended);
        }
        TransformPointInPlace(blended, out);
        if (record.hasNormals != 0)
            TransformDirectionInPlace(blended, out + record.normalOffset);
        if (record.hasTangents != 0)
            TransformDirectionInPlace(blended, out + record.tangentOffset);
    }
}

void Skin(const SkinJobRecord& record, const std::uint8_t* source)
{
    // The count also picks the type that boneInfluences is cast to, so the two must agree; values
    // other than 1 and 2 read four-bone influences.
    switch (record.bonesPerVertex)
    {
    case 1: SkinVertices<1>(record, source); break;
    case 2: SkinVertices<2>(record, source); break;
    default: SkinVertices<4>(record, source); break;
    }
}
} // namespace

// Adds one frame's deltas onto what destination already holds. The frame number indexes the whole
// shapes array, not a channel's own frames.
void ApplyBlendShapeFrame(const SkinJobRecord& record, int frame, float weight, std::uint8_t* destination)
{
    if (weight <= kBlendWeightEpsilon)
        return;
    weight = std::min(weight, 1.0f);
    const BlendShapeData& data = *record.blendShapeData;
    if (frame < 0 || std::size_t(frame) >= data.shapes.size())
        return;
    const MeshBlendShape& shape = data.shapes[std::size_t(frame)];
    // Summed in 64 bits: 4294967290 + 10 would wrap to 4 in 32 bits and pass the check.
    if (std::uint64_t(shape.firstVertex) + shape.vertexCount > data.vertices.size())
        return;
    // Tangent deltas are applied only together with normal deltas. If the mesh or the shape lacks
    // tangents, normals still move alone; if either lacks normals, only positions move.
    const bool normalsAndTangents =
        record.hasNormals != 0 && record.hasTangents != 0 && shape.hasNormals && shape.hasTangents;
    const bool normalsOnly = !normalsAndTangents && record.hasNormals != 0 && shape.hasNormals;
    const std::size_t stride = std::size_t(record.sourceStride);
    for (std::uint32_t i = 0; i < shape.vertexCount; ++i)
    {
        const BlendShapeVertex& delta = data.vertices[shape.firstVertex + i];
        // Deltas for vertices the mesh does not have are dropped.
        if (delta.index >= std::uint32_t(record.vertexCount))
            continue;
        std::uint8_t* vertex = destination + std::size_t(delta.index) * stride;
        AddScaled(vertex, weight, delta.vertex);
        if (normalsAndTangents)
        {
            AddScaled(vertex + record.normalOffset, weight, delta.normal);
            AddScaled(vertex + record.tangentOffset, weight, delta.tangent);
        }
        else if (normalsOnly)
            AddScaled(vertex + record.normalOffset, weight, delta.normal);
    }
}

void ApplyBlendShapes(const SkinJobRecord& record, std::uint8_t* destination)
{
    // Channels accumulate onto this copy, so it has to come first. It also leaves valid vertices
    // for skinning when there is no shape data.
    std::memcpy(destination, record.sourceVertices, std::size_t(record.vertexCount) * std::size_t(record.sourceStride));
    if (record.blendShapeData == nullptr)
        return;
    const BlendShapeData& data = *record.blendShapeData;
    const int count = std::min(record.blendShapeCount, int(data.channels.size()));
    for (int i = 0; i < count; ++i)
    {
        const float weight = record.blendShapeWeights[i];
        if (weight <= kBlendWeightEpsilon)
            continue;
        const MeshBlendShapeChannel& channel = data.channels[std::size_t(i)];
        const int first = channel.frameIndex;
        const int frames = channel.frameCount;
        // The signs are tested before the casts, since a negative value would turn into a huge
        // unsigned one. The same index then serves fullWeights and shapes.
        if (frames <= 0 || first < 0 || std::size_t(first) + std::size_t(frames) > data.fullWeights.size())
            continue;
        const float* full = data.fullWeights.data() + first;
        // Below the first full weight the frame fades in from the undeformed mesh: weight 25 with
        // full[0] = 50 applies half of it. A lone frame at weight 150 of 100 gives 1.5, which
        // ApplyBlendShapeFrame caps at 1.
        if (weight < full[0] || frames == 1)
        {
            ApplyBlendShapeFrame(record, first, full[0] > 0.0f ? weight / full[0] : 1.0f, destination);
            continue;
        }
        int j = 0;
        // Finds the pair of frames around the weight. With full weights 50 and 100, weight 75
        // stops at j = 0 and gives t = 0.5, half of each frame; weight 120 ends at j = 1, the last
        // frame.
        while (j < frames - 1 && full[j + 1] < weight)
            ++j;
        if (j == frames - 1)
        {
            // Past the last full weight: the last frame, whole. Interpolating
            // on would read the next channel's frame.
            ApplyBlendShapeFrame(record, first + j, 1.0f, destination);
            continue;
        }
        const float span = full[j + 1] - full[j];
        // Two frames at the same full weight: the later one, whole.
        const float t = span > 0.0f ? (weight - full[j]) / span : 1.0f;
        // At t = 0 or t = 1 one of these two calls returns at once on its zero weight.
        ApplyBlendShapeFrame(record, first + j, 1.0f - t, destination);
        ApplyBlendShapeFrame(record, first + j + 1, t, destination);
    }
}

void RunSkinJob(SkinJobRecord& record)
{
    // Both the skinning and the cloth branch read boneMatrices, so the fence comes before any of
    // that work.
    SyncFence(record.boneMatrixFence);
    if (record.destinationVertices == nullptr || record.vertexCount <= 0)
        return;
    const std::size_t bytes = std::size_t(record.vertexCount) * std::size_t(record.sourceStride);
    if (record.boneCount == 0 && record.blendShapeCount == 0)
    {
        std::memcpy(record.destinationVertices, record.sourceVertices, bytes);
        if (record.boneMatrices != nullptr)
        {
            // A cloth without bones starts from the mesh turned and scaled
            // into world orientation.
            const float* m = record.boneMatrices[0].GetPtr();
            for (std::int32_t v = 0; v < record.vertexCount; ++v)
            {
                std::uint8_t* position =
                    record.destinationVertices + std::size_t(v) * std::size_t(record.destinationStride);
                // Used on positions here, so the matrix's translation is not applied.
                TransformDirectionInPlace(m, position);
            }
        }
        return;
    }
    // Stays null when no blend shapes are requested; skinning then reads the source vertices
    // directly.
    std::uint8_t* blended = nullptr;
    if (record.blendShapeCount > 0)
    {
        blended = static_cast<std::uint8_t*>(
            LabelledAlloc(bytes, 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__));
        if (blended == nullptr)
            return;
        ApplyBlendShapes(record, blended);
    }
    // Shapes are applied before skinning, so their deltas are turned by the bones along with the
    // vertex.
    if (record.boneCount > 0)
        Skin(record, blended != nullptr ? blended : record.sourceVertices);
    else
        std::memcpy(record.destinationVertices, blended, bytes);
    if (blended != nullptr)
        LabelledFree(blended, kMemTempAlloc);
}
