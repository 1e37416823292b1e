/*
 * Keeps a transform tree's nodes in one memory block of parallel arrays indexed by slot.
 * nextIndices and prevIndices thread two kinds of list through the slots: the tree's nodes, each
 * followed directly by its descendants, and the free slots from firstFreeIndex. A deep count
 * includes the node itself, so a subtree is a node plus the count - 1 links after it. Nodes arrive
 * by a copy into free slots and InsertRunAfter, and leave by UnlinkRun and then FreeRun. These
 * list operations leave parentIndices and the ancestors' deep counts alone, so the caller updates
 * both, the counts through AdjustDeepChildCounts.
 */
#include "Runtime/Objects/TransformHierarchy.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include <emmintrin.h>

namespace
{
// An absolute tolerance, used both between two axes and against 1, so small rounding drift in a
// scale does not change the node's type.
constexpr float kTransformTypeEpsilon = 1e-4f;

std::uint64_t AlignUp(std::uint64_t offset, std::uint64_t alignment)
{
    // Works only for a power-of-two alignment, whose lower bits form the mask. With alignment 64,
    // offset 70 gives 133 & ~63 = 128, while 64 stays 64.
    return (offset + alignment - 1) & ~(alignment - 1);
}

// Byte offsets of the arrays inside the block, header first.
struct HierarchyLayout
{
    // The fields are not in memory order: the types and both link arrays lie before changeInterest
    // in the block. ComputeLayout alone decides the order.
    std::uint64_t localTransforms;
    std::uint64_t transforms;
    std::uint64_t parentIndices;
    std::uint64_t deepChildCounts;
    std::uint64_t changeInterest;
    std::uint64_t transformTypes;
    std::uint64_t nextIndices;
    std::uint64_t prevIndices;
    std::uint64_t pendingChangeMasks;
    std::uint64_t hasChangedFlags;
    std::uint64_t size;
};

// The block's alignment: its offsets below are line offsets too.
constexpr int kHierarchyBlockAlignment = 64;

// Widest elements first, so that each array is aligned to its element size
// without padding between them. The change bookkeeping that an animation's
// write and its flush test read every frame (interest words, pending bytes,
// has-changed bytes) starts a line of its own: a rig's fits in one. The
// pending bytes stay right before the has-changed ones, which a test that
// loads sixteen pending bytes at a time may read past the capacity.
HierarchyLayout ComputeLayout(std::uint64_t capacity)
{
    HierarchyLayout layout;
    std::uint64_t offset = AlignUp(sizeof(TransformHierarchy), 16);
    layout.localTransforms = offset;
    offset += capacity * sizeof(TransformTRS);
    layout.transforms = offset;
    offset += capacity * sizeof(Transform*);
    layout.parentIndices = offset;
    offset += capacity * sizeof(std::int32_t);
    layout.deepChildCounts = offset;
    offset += capacity * sizeof(std::uint32_t);
    layout.transformTypes = offset;
    offset += capacity * sizeof(TransformType);
    layout.nextIndices = offset;
    offset += capacity * sizeof(std::int32_t);
    layout.prevIndices = offset;
    offset += capacity * sizeof(std::int32_t);
    offset = AlignUp(offset, kHierarchyBlockAlignment);
    layout.changeInterest = offset;
    // One bit per slot, rounded up to whole 32-bit words: capacity 32 takes one word and 33 takes
    // two. Create clears the same number of words, so the two expressions have to stay equal.
    offset += (capacity + 31) / 32 * sizeof(std::uint32_t);
    layout.pendingChangeMasks = offset;
    offset += capacity;
    layout.hasChangedFlags = offset;
    offset += capacity;
    layout.size = offset;
    return layout;
}

template <class T>
T* At(void* block, std::uint64_t offset)
{
    return reinterpret_cast<T*>(static_cast<char*>(block) + offset);
}

// Copies one node's data (not its links or parent) from source slot s to
// destination slot d, clearing the pending byte.
void CopyNode(const TransformHierarchy& source, std::int32_t s, TransformHierarchy& destination, std::int32_t d)
{
    // The copied pointer makes both slots name the same Transform, but its own access still points
    // at the source slot until SetTransformAccessInternal is called. The destination's parent
    // index also keeps its old value, since slot numbers differ between the two hierarchies.
    NoteTransformEdit();
    destination.localTransforms[d] = source.localTransforms[s];
    destination.transformTypes[d] = source.transformTypes[s];
    destination.deepChildCounts[d] = source.deepChildCounts[s];
    destination.hasChangedFlags[d] = source.hasChangedFlags[s];
    destination.transforms[d] = source.transforms[s];
    destination.SetChangeInterest(d, source.GetChangeInterest(s));
    destination.pendingChangeMasks[d] = 0;
}
} // namespace

TransformHierarchy* TransformHierarchy::Create(std::uint32_t capacity)
{
    // The free list needs at least one slot: its end is written at count - 1 below.
    if (capacity == 0)
        capacity = 1;
    const HierarchyLayout layout = ComputeLayout(capacity);
    void* block =
        LabelledAlloc(layout.size, kHierarchyBlockAlignment, kMemDefault, kAllocateOptionNone, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;

    NoteTransformEdit();
    NoteTransformLayoutChange();
    TransformHierarchy* hierarchy = new (block) TransformHierarchy;
    hierarchy->capacity = capacity;
    hierarchy->firstFreeIndex = 0;
    hierarchy->localTransforms = At<TransformTRS>(block, layout.localTransforms);
    hierarchy->transforms = At<Transform*>(block, layout.transforms);
    hierarchy->parentIndices = At<std::int32_t>(block, layout.parentIndices);
    hierarchy->deepChildCounts = At<std::uint32_t>(block, layout.deepChildCounts);
    hierarchy->changeInterest = At<std::uint32_t>(block, layout.changeInterest);
    hierarchy->transformTypes = At<TransformType>(block, layout.transformTypes);
    hierarchy->nextIndices = At<std::int32_t>(block, layout.nextIndices);
    hierarchy->prevIndices = At<std::int32_t>(block, layout.prevIndices);
    hierarchy->pendingChangeMasks = At<std::uint8_t>(block, layout.pendingChangeMasks);
    hierarchy->hasChangedFlags = At<std::uint8_t>(block, layout.hasChangedFlags);

    // The interest words are or-ed into bit by bit, so they start clear. The
    // whole-hierarchy flush tests free slots' pending bytes and deep counts
    // with the used ones, sixteen at a time: they start clear too, so that a
    // free slot reads as quiet rather than as whatever the block held.
    for (std::uint32_t word = 0; word < (capacity + 31) / 32; ++word)
        hierarchy->changeInterest[word] = 0;
    std::memset(hierarchy->pendingChangeMasks, 0, capacity);
    std::memset(hierarchy->hasChangedFlags, 0, capacity);
    std::memset(hierarchy->deepChildCounts, 0, sizeof(std::uint32_t) * capacity);

    // All slots start on the free list in ascending order. Capacity 3 gives next 1, 2, -1 and prev
    // -1, 0, 1. ReserveFirstNodes relies on this order. Parents, local values, types and Transform
    // pointers are not initialised here, so a slot has to be filled before it is read.
    const std::int32_t count = static_cast<std::int32_t>(capacity);
    for (std::int32_t i = 0; i < count; ++i)
    {
        hierarchy->prevIndices[i] = i - 1;
        hierarchy->nextIndices[i] = i + 1;
    }
    hierarchy->nextIndices[count - 1] = -1;
    return hierarchy;
}

void TransformHierarchy::Destroy(TransformHierarchy* hierarchy)
{
    if (hierarchy == nullptr)
        return;
    NoteTransformEdit();
    NoteTransformLayoutChange();
    // The arrays share the header's block, so this one free releases them too. The Transforms they
    // point to are not touched, and their accesses must not be used afterwards.
    hierarchy->~TransformHierarchy();
    LabelledFree(hierarchy, kMemDefault);
}

void TransformHierarchy::ReserveFirstNodes(TransformHierarchy& hierarchy, std::int32_t last)
{
    // Splits slots 0 to last off the front of a fresh free list, where they are already linked in
    // order. With capacity 4 and last 1, slots 0 and 1 become the used list and 2 the first free
    // slot.
    const std::int32_t following = hierarchy.nextIndices[last];
    hierarchy.firstFreeIndex = following;
    if (following != -1)
        hierarchy.prevIndices[following] = -1;
    hierarchy.nextIndices[last] = -1;
}

void TransformHierarchy::CopySubtreeToNewHierarchy(const TransformHierarchy& source, std::int32_t node,
                                                   TransformHierarchy& destination)
{
    const std::int32_t count = static_cast<std::int32_t>(source.deepChildCounts[node]);
    ASSERT(static_cast<std::uint32_t>(count) <= destination.capacity, "subtree larger than the new hierarchy");
    // count includes the node itself, so the last reserved slot is count - 1. Walking the source
    // by its links while d simply counts up packs the subtree into ascending slots, whatever order
    // it had before, which lets IsSubtreeInSlotOrder succeed on the copy.
    ReserveFirstNodes(destination, count - 1);
    std::int32_t s = node;
    for (std::int32_t d = 0; d < count; ++d)
    {
        CopyNode(source, s, destination, d);
        s = source.nextIndices[s];
    }
}

TransformNodeRun TransformHierarchy::CopySubtreeIntoHierarchy(const TransformHierarchy& source, std::int32_t node,
                                                              TransformHierarchy& destination)
{
    const std::uint32_t count = source.deepChildCounts[node];
    // Takes slots in free-list order, which need not be ascending. With free slots 5, 2, 7 and a
    // subtree of two, the run is 5 to 2 and slot 7 becomes the first free one. The run stays
    // detached, closed with -1 at both ends, until InsertRunAfter links it in.
    TransformNodeRun run{destination.firstFreeIndex, -1};
    std::int32_t s = node;
    std::int32_t d = destination.firstFreeIndex;
    for (std::uint32_t k = 0; k < count; ++k)
    {
        ASSERT(d != -1, "no free slot left for the copied subtree");
        CopyNode(source, s, destination, d);
        run.last = d;
        s = source.nextIndices[s];
        d = destination.nextIndices[d];
    }
    // d already holds the slot after the run, read before the run's last link is cut. Cutting that
    // link first would lose the rest of the free list.
    destination.firstFreeIndex = d;
    if (d != -1)
        destination.prevIndices[d] = -1;
    destination.nextIndices[run.last] = -1;
    return run;
}

void TransformHierarchy::InsertRunAfter(TransformHierarchy& hierarchy, std::int32_t after, std::int32_t first,
                                        std::int32_t last)
{
    NoteTransformEdit();
    NoteTransformLayoutChange();
    // The old successor is saved before its link is overwritten. Inserting run 5, 6 after 1 in 0,
    // 1, 2 gives 0, 1, 5, 6, 2. To keep subtrees contiguous in the list, a run that follows a
    // sibling goes after that sibling's last descendant, not after the sibling itself.
    const std::int32_t old = hierarchy.nextIndices[after];
    hierarchy.nextIndices[after] = first;
    hierarchy.prevIndices[first] = after;
    hierarchy.nextIndices[last] = old;
    if (old != -1)
        hierarchy.prevIndices[old] = last;
}

void TransformHierarchy::UnlinkRun(TransformHierarchy& hierarchy, std::int32_t first, std::int32_t last)
{
    NoteTransformEdit();
    NoteTransformLayoutChange();
    // Both neighbours are read before the run's ends are cut, then joined to each other. The links
    // inside the run survive, so it can go straight to InsertRunAfter or FreeRun.
    const std::int32_t before = hierarchy.prevIndices[first];
    const std::int32_t after = hierarchy.nextIndices[last];
    ASSERT(before != -1, "the root run is never unlinked");
    hierarchy.prevIndices[first] = -1;
    hierarchy.nextIndices[before] = after;
    hierarchy.nextIndices[last] = -1;
    if (after != -1)
        hierarchy.prevIndices[after] = before;
}

void TransformHierarchy::FreeRun(TransformHierarchy& hierarchy, std::int32_t first, std::int32_t last)
{
    NoteTransformEdit();
    NoteTransformLayoutChange();
    const std::int32_t oldFirstFree = hierarchy.firstFreeIndex;
    // The run goes to the front of the free list as a whole, so its slots are the next to be
    // reused. It has to be unlinked first: overwriting its outer links here would leave its former
    // neighbours pointing into the free list.
    hierarchy.nextIndices[last] = oldFirstFree;
    if (oldFirstFree != -1)
        hierarchy.prevIndices[oldFirstFree] = last;
    hierarchy.prevIndices[first] = -1;
    hierarchy.firstFreeIndex = first;
}

void TransformHierarchy::AdjustDeepChildCounts(TransformHierarchy& hierarchy, std::int32_t node, std::int32_t delta)
{
    // Starts at node itself and goes up to the root, so for a run added or removed below a parent,
    // node is that parent. With counts 5 at the root and 3 at its child, a delta of -2 from the
    // child leaves 3 and 1.
    while (node != -1)
    {
        hierarchy.deepChildCounts[node] =
            static_cast<std::uint32_t>(static_cast<std::int64_t>(hierarchy.deepChildCounts[node]) + delta);
        node = hierarchy.parentIndices[node];
    }
}

void TransformHierarchy::SetLocalTRS(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& position,
                                     const Quaternionf& rotation, const Vector3f& scale)
{
    NoteTransformEdit();
    TransformTRS& trs = hierarchy.localTransforms[node];
    trs.position = position;
    trs.positionW = 0.0f;
    trs.rotation = rotation;
    trs.scale = scale;
    trs.scaleW = 0.0f;
    // The cached type depends on the scale, so it is refreshed with every store here. Code that
    // writes a scale into localTransforms directly has to call UpdateTransformType itself.
    // Has-changed flags and pending bits are not set by this method.
    UpdateTransformType(hierarchy, node);
}

void TransformHierarchy::UpdateTransformType(TransformHierarchy& hierarchy, std::int32_t node)
{
    hierarchy.transformTypes[node] = ComputeTransformType(hierarchy.localTransforms[node].scale);
}

TransformType TransformHierarchy::GetCombinedTransformType(const TransformHierarchy& hierarchy, std::int32_t node)
{
    TransformType combined = hierarchy.transformTypes[node];
    for (std::int32_t p = hierarchy.parentIndices[node]; p != -1; p = hierarchy.parentIndices[p])
    {
        const TransformType ancestor = hierarchy.transformTypes[p];
        // Scale bits accumulate, but mirroring toggles: a node scaled (-1, 1, 1) under a parent
        // scaled the same ends up unmirrored. It keeps the non-uniform bit, which then replaces
        // the uniform one below.
        combined |= ancestor & (kUniformScaleTransform | kNonUniformScaleTransform);
        combined ^= ancestor & kOddNegativeScaleTransform;
    }
    if ((combined & kNonUniformScaleTransform) != 0)
        combined &= ~kUniformScaleTransform;
    return combined;
}

std::int32_t TransformHierarchy::GetLastDescendantIndex(const TransformHierarchy& hierarchy, std::int32_t node)
{
    std::int32_t last = node;
    // Follows count - 1 links, so a leaf, with count 1, returns itself. The cost grows with the
    // size of the subtree.
    for (std::uint32_t k = 1; k < hierarchy.deepChildCounts[node]; ++k)
        last = hierarchy.nextIndices[last];
    return last;
}

void TransformHierarchy::SetHasChangedDeep(TransformHierarchy& hierarchy, std::int32_t node)
{
    // A leaf (each animated bone, mostly) reads no links.
    const std::uint32_t count = hierarchy.deepChildCounts[node];
    if (count == 0)
        return;
    hierarchy.hasChangedFlags[node] = 1;
    if (count == 1)
        return;
    if (IsSubtreeInSlotOrder(hierarchy, node, count))
    {
        // In slot order the descendants fill the slots right after node, so one fill replaces the
        // link walk: node 4 with count 3 sets flags 5 and 6.
        std::memset(hierarchy.hasChangedFlags + node + 1, 1, count - 1);
        return;
    }
    std::int32_t current = node;
    for (std::uint32_t k = 1; k < count; ++k)
    {
        current = hierarchy.nextIndices[current];
        hierarchy.hasChangedFlags[current] = 1;
    }
}

bool TransformHierarchy::IsSubtreeInSlotOrder(const TransformHierarchy& hierarchy, std::int32_t node,
                                              std::uint32_t count)
{
    // The sum is made in 64 bits so that it cannot wrap past the capacity test. The test also
    // keeps the vector loads below inside nextIndices.
    if (node < 0 || count == 0 || std::uint64_t(node) + count > hierarchy.capacity)
        return false;
    // The links of all but the last node, four to a vector and sixteen
    // between tests: a subtree out of order mostly shows it in its first
    // sixteen.
    const std::int32_t* next = hierarchy.nextIndices + node;
    const std::uint32_t links = count - 1;
    std::uint32_t k = 0;
    __m128i expected = _mm_setr_epi32(node + 1, node + 2, node + 3, node + 4);
    const __m128i step = _mm_set1_epi32(4);
    // Differences are gathered over sixteen links before the single branch. Any nonzero lane makes
    // the mask differ from 0xFFFF. For count 20 there are 19 links: one round here and three in
    // the scalar loop.
    while (k + 16 <= links)
    {
        __m128i differs = _mm_setzero_si128();
        for (int v = 0; v < 4; ++v, k += 4)
        {
            const __m128i links4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + k));
            differs = _mm_or_si128(differs, _mm_xor_si128(links4, expected));
            expected = _mm_add_epi32(expected, step);
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(differs, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
    std::uint32_t differs = 0;
    for (; k < links; ++k)
        differs |= std::uint32_t(next[k] ^ (node + std::int32_t(k) + 1));
    return differs == 0;
}

TransformType ComputeTransformType(const Vector3f& scale)
{
    // The xor of the sign bits is set for an odd number of negative axes: (-1, 1, 1) and (-1, -1,
    // -1) are mirrored, (-1, -1, 1) is not. Because it reads the bit and not the value, -0 counts
    // as negative.
    const bool mirrored = ((FloatToBits(scale.x) ^ FloatToBits(scale.y) ^ FloatToBits(scale.z)) & 0x80000000u) != 0;
    const bool nonUniform = std::fabs(scale.x - scale.y) > kTransformTypeEpsilon ||
                            std::fabs(scale.y - scale.z) > kTransformTypeEpsilon ||
                            std::fabs(scale.z - scale.x) > kTransformTypeEpsilon;
    // A mirrored scale is always reported as non-uniform, even (-2, -2, -2), so the uniform type
    // implies that no mirroring is involved.
    if (mirrored || nonUniform)
        return kNonUniformScaleTransform | (mirrored ? kOddNegativeScaleTransform : 0);
    // All three axes have to be off 1 by more than the tolerance. The axes already agree within it
    // here, so (2, 2, 2) is uniform scale, while (1.00005, 1, 1) counts as no scale.
    const bool scaled = std::fabs(scale.x - 1.0f) > kTransformTypeEpsilon &&
                        std::fabs(scale.y - 1.0f) > kTransformTypeEpsilon &&
                        std::fabs(scale.z - 1.0f) > kTransformTypeEpsilon;
    return scaled ? kUniformScaleTransform : kNoScaleTransform;
}
