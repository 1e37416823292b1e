/*
 * Merges equal vertices in place through a hash table. A position is hashed to a bucket, whose
 * chain of kept vertices is searched for an equal one; a match supplies the new index, and a miss
 * moves the vertex down to the next free slot and links it in. Arrays are cut and indices
 * renumbered only if something merged.
 */
#include "Runtime/Player/WeldVertices.h"

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Meshes/Mesh.h"

#include <cmath>
#include <cstring>

namespace
{
// The highest index is then 65535, the largest that a 16-bit remap entry holds.
constexpr std::size_t kMaxWeldableVertices = 65536;
constexpr float kWeightTolerance = 1e-6f;

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sign bit of every coordinate drops out of the mask, so 0.0 and -0.0
// land in one bucket and then compare equal as floats.
std::uint32_t HashPosition(const Vector3f& v, std::uint32_t bucketMask)
{
    // The odd factors keep a sign bit in bit 31, where the mask removes it: 11 times 0x80000000
    // wraps to 0x80000000.
    const std::uint32_t e = (FloatBits(v.x) + 11u * FloatBits(v.y) - 17u * FloatBits(v.z)) & 0x7FFFFFFFu;
    return (e ^ (e >> 12) ^ (e >> 22)) & bucketMask;
}

bool SameInfluence(const BoneInfluence& a, const BoneInfluence& b)
{
    // Slots are compared in order, so the same bones listed in another order do not match.
    for (int i = 0; i < 4; ++i)
    {
        if (std::fabs(a.weight[i] - b.weight[i]) > kWeightTolerance || a.boneIndex[i] != b.boneIndex[i])
            return false;
    }
    return true;
}
}  // namespace

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& weights,
                  dynamic_array<std::uint16_t>& indices, dynamic_array<std::uint16_t>& remap)
{
    const std::size_t vertexCount = vertices.size();
    const bool hasWeights = !weights.empty();
    if (vertexCount > kMaxWeldableVertices || (hasWeights && weights.size() != vertexCount))
        return false;

    std::size_t bucketCount = 1;
    // A power of two lets a mask pick the bucket: 5 vertices give 8 buckets and mask 7, and an
    // empty mesh gives one bucket.
    while (bucketCount < vertexCount)
        bucketCount <<= 1;
    const std::uint32_t bucketMask = static_cast<std::uint32_t>(bucketCount - 1);

    // Bucket heads first, then the chain link of every kept vertex.
    dynamic_array<std::int32_t> chains(kMemTempAlloc);
    chains.resize_initialized(bucketCount + vertexCount, -1);
    std::int32_t* heads = chains.data();
    std::int32_t* next = chains.data() + bucketCount;

    remap.resize_uninitialized(vertexCount);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < vertexCount; ++i)
    {
        const Vector3f position = vertices[i];
        const std::uint32_t bucket = HashPosition(position, bucketMask);
        std::int32_t match = -1;
        for (std::int32_t k = heads[bucket]; k != -1; k = next[k])
        {
            const Vector3f& candidate = vertices[k];
            if (candidate.x == position.x && candidate.y == position.y && candidate.z == position.z &&
                (!hasWeights || SameInfluence(weights[k], weights[i])))
            {
                match = k;
                break;
            }
        }
        if (match != -1)
        {
            remap[i] = static_cast<std::uint16_t>(match);
            continue;
        }
        remap[i] = static_cast<std::uint16_t>(kept);
        // kept never exceeds i, so no vertex still to be read is overwritten. For A, B, A, C the
        // remap becomes 0, 1, 0, 2 and three vertices stay.
        vertices[kept] = position;
        if (hasWeights)
            weights[kept] = weights[i];
        next[kept] = heads[bucket];
        heads[bucket] = static_cast<std::int32_t>(kept);
        ++kept;
    }

    // Nothing has moved in this case and the remap is the identity, so the indices already fit.
    if (kept == vertexCount)
        return false;
    vertices.resize_uninitialized(kept);
    if (hasWeights)
        weights.resize_uninitialized(kept);
    for (std::uint16_t& index : indices)
    {
        if (index < vertexCount)
            index = remap[index];
    }
    return true;
}

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& weights,
                  dynamic_array<std::uint16_t>& indices)
{
    dynamic_array<std::uint16_t> remap(kMemTempAlloc);
    return WeldVertices(vertices, weights, indices, remap);
}
