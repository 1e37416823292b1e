#pragma once
// TransformHierarchy: the packed storage of one tree of transforms (a root
// and all its descendants). One heap block under label Default holds the
// header and every per-node array; each Transform names its node by a
// TransformAccess (hierarchy, slot).
//
// Used slots form one doubly linked sequence in depth-first order that starts
// at slot 0 (the root), so the subtree of node i is node i and the next
// deepChildCounts[i] - 1 nodes of the sequence. Free slots form a second
// doubly linked list that starts at firstFreeIndex. No world value is cached:
// world positions and matrices are computed by walking parentIndices.
//
// Owned by the transform at slot 0. Main thread only, no locks.
//
// Bad input: the sequence operations trust their slot arguments (they are
// called with slots of the hierarchy's own bookkeeping); a null hierarchy is
// accepted by Destroy only.

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

#include <atomic>
#include <cstdint>

class Transform;
struct TransformHierarchy;

// A transform's node: the hierarchy and the slot. A transform outside any
// hierarchy has a null hierarchy and index -1.
struct TransformAccess
{
    TransformHierarchy* hierarchy = nullptr;
    std::int32_t index = -1;
};

// Scale class of a node (a bit set).
using TransformType = std::int32_t;
constexpr TransformType kNoScaleTransform = 0;
constexpr TransformType kUniformScaleTransform = 1;
constexpr TransformType kNonUniformScaleTransform = 2;
constexpr TransformType kOddNegativeScaleTransform = 4;

// Bits of a transform change: the argument of "OnTransformChanged". The
// low five bits are what a node keeps pending.
using TransformChangeMask = std::int32_t;
constexpr TransformChangeMask kPositionChanged = 0x01;
constexpr TransformChangeMask kRotationChanged = 0x02;
constexpr TransformChangeMask kScaleChanged = 0x08;
constexpr TransformChangeMask kChangedThroughAncestor = 0x10;
constexpr TransformChangeMask kAnimatePhysics = 0x20;
constexpr TransformChangeMask kParentChanged = 0x40;
constexpr TransformChangeMask kInternalUpdate = 0x80;
constexpr TransformChangeMask kSiblingOrderChanged = 0x100;
constexpr TransformChangeMask kPendingChangeBits = 0x1F;
// A scale change moves and turns the children as well.
constexpr TransformChangeMask kScaleChangeMask = kPositionChanged | kRotationChanged | kScaleChanged;
constexpr TransformChangeMask kParentChangeMask = kScaleChangeMask | kParentChanged;

// A node's local values. Position and scale are kept as four floats with 0
// last so that all transform math can work on 16-byte vectors.
struct alignas(16) TransformTRS
{
    Vector3f position;
    float positionW;
    Quaternionf rotation;
    Vector3f scale;
    float scaleW;
};
static_assert(sizeof(TransformTRS) == 48 && alignof(TransformTRS) == 16);

// A run of the sequence: its first and last slot.
struct TransformNodeRun
{
    std::int32_t first;
    std::int32_t last;
};

// Moves on every write of local values and every change of the node
// links or slots of any hierarchy, so that a world matrix kept with the
// value it was made at is known to be current while the value has not
// moved. Relaxed load and store, not an exchange: threads that write
// different hierarchies at once (animation jobs) may lose a step between
// them, yet the count still moves off every value a reader stamped before.
extern std::atomic<std::uint64_t> g_TransformEdits;
// Inside a TransformEditRun the thread's edits move the count once, at the
// run's end.
extern thread_local constinit int t_TransformEditRunDepth;
extern thread_local constinit bool t_TransformEditRunNoted;
inline void NoteTransformEdit()
{
    if (t_TransformEditRunDepth != 0)
    {
        t_TransformEditRunNoted = true;
        return;
    }
    g_TransformEdits.store(g_TransformEdits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A run of local-value writes that reads no world values between them (an
// animation writing its hierarchies): the shared edit count is moved once
// when the outermost run ends, not once per value, so that threads writing
// different hierarchies do not pass its cache line back and forth.
class TransformEditRun
{
public:
    TransformEditRun() { ++t_TransformEditRunDepth; }
    ~TransformEditRun()
    {
        if (--t_TransformEditRunDepth == 0 && t_TransformEditRunNoted)
        {
            t_TransformEditRunNoted = false;
            NoteTransformEdit();
        }
    }
    TransformEditRun(const TransformEditRun&) = delete;
    TransformEditRun& operator=(const TransformEditRun&) = delete;
};
// A run inside a batch of such runs on several threads whose caller notes
// the edits itself, once, when every run is done (the animation write jobs'
// main thread after their fence): a thousand jobs a frame moving the count
// each would still pass its line between the workers.
class TransformEditRunNotedByCaller
{
public:
    TransformEditRunNotedByCaller() { ++t_TransformEditRunDepth; }
    ~TransformEditRunNotedByCaller()
    {
        // Inside an outer run the outer one still notes.
        if (--t_TransformEditRunDepth == 0)
            t_TransformEditRunNoted = false;
    }
    TransformEditRunNotedByCaller(const TransformEditRunNotedByCaller&) = delete;
    TransformEditRunNotedByCaller& operator=(const TransformEditRunNotedByCaller&) = delete;
};
inline std::uint64_t GetTransformEdits()
{
    return g_TransformEdits.load(std::memory_order_relaxed);
}

// Moves on every change of which hierarchy and slot a transform has, of the
// node links and of hierarchy blocks (made, freed), never on a write of
// local values: a (hierarchy, slot) pair taken from a transform stays that
// transform's while the stamp has not moved. Layout changes are made on the
// main thread while no job writes local values, so jobs may read it.
extern std::atomic<std::uint64_t> g_TransformLayoutStamp;
inline void NoteTransformLayoutChange()
{
    g_TransformLayoutStamp.store(g_TransformLayoutStamp.load(std::memory_order_relaxed) + 1,
                                 std::memory_order_relaxed);
}
inline std::uint64_t GetTransformLayoutStamp()
{
    return g_TransformLayoutStamp.load(std::memory_order_relaxed);
}

struct TransformHierarchy
{
    std::uint32_t capacity;
    // First slot of the free list; -1 when every slot is in use.
    std::int32_t firstFreeIndex;
    TransformTRS* localTransforms;
    // Slot of the parent; -1 for the root.
    std::int32_t* parentIndices;
    // Nodes in the subtree rooted at the node, the node itself included.
    std::uint32_t* deepChildCounts;
    // Bit i set when node i's game object handles "OnTransformChanged".
    std::uint32_t* changeInterest;
    Transform** transforms;
    // Change bits recorded for the node and not yet dispatched.
    std::uint8_t* pendingChangeMasks;
    // The script-visible has-changed flag.
    std::uint8_t* hasChangedFlags;
    TransformType* transformTypes;
    // Used slots: the next / previous node in depth-first order (-1 past the
    // ends). Free slots: the next / previous free slot.
    std::int32_t* nextIndices;
    std::int32_t* prevIndices;

    // A hierarchy with every slot free (a capacity of 0 is taken as 1). Only
    // the sequence links are initialised.
    static TransformHierarchy* Create(std::uint32_t capacity);
    static void Destroy(TransformHierarchy* hierarchy);

    // Takes slots 0..last of a fresh hierarchy off the free list; they keep
    // their initial links 0 -> 1 -> ... -> last.
    static void ReserveFirstNodes(TransformHierarchy& hierarchy, std::int32_t last);

    // Copies the subtree of node into slots 0..n-1 of an empty destination
    // (local values, type, deep count, has-changed byte, transform pointer,
    // interest bit; pending bytes cleared). Parent indices are left for
    // FixupTransformIndices.
    static void CopySubtreeToNewHierarchy(const TransformHierarchy& source, std::int32_t node,
                                          TransformHierarchy& destination);
    // The same into free slots of a destination in use; the copied slots form
    // a run in free-list order, linked into nothing yet. The destination
    // must have room (EnsureHierarchyCapacity).
    static TransformNodeRun CopySubtreeIntoHierarchy(const TransformHierarchy& source, std::int32_t node,
                                                     TransformHierarchy& destination);

    // Sequence and count maintenance.
    static void InsertRunAfter(TransformHierarchy& hierarchy, std::int32_t after, std::int32_t first,
                               std::int32_t last);
    // The root run is never unlinked: the slot before a run is a used slot.
    static void UnlinkRun(TransformHierarchy& hierarchy, std::int32_t first, std::int32_t last);
    static void FreeRun(TransformHierarchy& hierarchy, std::int32_t first, std::int32_t last);
    // Adds delta to the deep counts of node and all its ancestors; nothing
    // for node -1.
    static void AdjustDeepChildCounts(TransformHierarchy& hierarchy, std::int32_t node, std::int32_t delta);

    // Stores the three values and recomputes the node's type; marks nothing.
    static void SetLocalTRS(TransformHierarchy& hierarchy, std::int32_t node, const Vector3f& position,
                            const Quaternionf& rotation, const Vector3f& scale);
    static void UpdateTransformType(TransformHierarchy& hierarchy, std::int32_t node);
    // The type of the node's whole chain: 1 and 2 accumulate, 4 by parity;
    // 1 is dropped when 2 is set.
    static TransformType GetCombinedTransformType(const TransformHierarchy& hierarchy, std::int32_t node);

    // The slot of the last node of the subtree of node.
    static std::int32_t GetLastDescendantIndex(const TransformHierarchy& hierarchy, std::int32_t node);

    // Sets the has-changed byte of node and every node of its subtree.
    static void SetHasChangedDeep(TransformHierarchy& hierarchy, std::int32_t node);

    // Whether the count nodes of the subtree of node lie in the slots node,
    // node + 1, ... in sequence order (a hierarchy built by appending
    // children, mostly): a walk of the subtree then needs no links, and its
    // loads do not wait on each other.
    static bool IsSubtreeInSlotOrder(const TransformHierarchy& hierarchy, std::int32_t node, std::uint32_t count);

    // Node is a slot, never negative: unsigned, the word and bit are a
    // shift and a mask.
    bool GetChangeInterest(std::int32_t node) const
    {
        const std::uint32_t slot = static_cast<std::uint32_t>(node);
        return (changeInterest[slot / 32] >> (slot % 32) & 1u) != 0;
    }
    void SetChangeInterest(std::int32_t node, bool interested)
    {
        const std::uint32_t slot = static_cast<std::uint32_t>(node);
        const std::uint32_t bit = 1u << (slot % 32);
        if (interested)
            changeInterest[slot / 32] |= bit;
        else
            changeInterest[slot / 32] &= ~bit;
    }
};

// Scale classification of a local scale (see the TransformType bits):
// mirrored when an odd number of components is negative, non-uniform when
// two components differ by more than 1e-4.
TransformType ComputeTransformType(const Vector3f& scale);
