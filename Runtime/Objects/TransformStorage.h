#pragma once
// The transform-level operations on the packed hierarchy storage: growth,
// building a hierarchy for a loaded tree and dissolving it, the moves of a
// subtree when a transform changes parent or sibling position, the clone
// rebuild, and the change tracking (dispatch of "OnTransformChanged" and the
// flush of pending bits).
//
// Main thread only. Every operation that adds nodes to a hierarchy calls
// EnsureHierarchyCapacity first, so slots never run out.

#include "Runtime/Objects/TransformHierarchy.h"

#include <cstddef>
#include <cstdint>

class Transform;

// Replaces the transform's hierarchy by a copy of capacity slots, compacted
// into slots 0..n-1 in sequence order; nothing when the capacity is equal.
void ResizeHierarchyCapacity(Transform& transform, std::uint32_t capacity);
// Grows the transform's hierarchy to twice the needed size when the used
// slots plus additional exceed its capacity.
void EnsureHierarchyCapacity(Transform& transform, std::uint32_t additional);

// After a copy: every transform of the subtree at node points at its new
// slot, and the parent indices follow the transforms' fathers (-1 at slot 0).
void FixupTransformIndices(TransformHierarchy& hierarchy, std::int32_t node);

// After cloning copied a source hierarchy into hierarchy (transforms[] and
// parentIndices[] already name the clones and their parents): from firstNode
// to the end of the sequence, each clone gets its access, its father and its
// children in the order of its source transform's children.
// sourceTransforms[i] is the source of the clone at slot i of hierarchy;
// slotMap maps a source slot to the clone's slot.
void RebuildClonedTransforms(TransformHierarchy& hierarchy, Transform* const* sourceTransforms,
                             const std::int32_t* slotMap, std::int32_t firstNode);

// Drops the entries of the transform's children list that are null, that
// name another father, or that repeat an earlier entry, logging each case as
// an error (the repairs of loaded data).
void RemoveInconsistentChildren(Transform& transform);

// 1 + the sizes of all children's subtrees, through m_Children.
std::uint32_t CountTransformSubtree(const Transform& transform);

// Builds one hierarchy for the whole tree of the transform's root (found
// through the fathers), in depth-first order of the children lists. Loaded
// links are made consistent first: a cycle of father links is cut at the
// transform where it closes, and children entries that are null, that name
// another father or that repeat are dropped; each repair is logged as an
// error.
void BuildTransformHierarchy(Transform& transform);

// Gives every node's local values back to its transform's serialized fields
// and frees the hierarchy of the transform's tree.
void DissolveTransformHierarchy(Transform& transform);

// Moves the subtree of child (already linked to newFather, or made a root
// when newFather is null) from oldFather's place in the storage to the slot
// after insertionPoint in newFather's hierarchy. insertionPoint is the last
// node of newFather's subtree, taken before the move.
void MoveTransformSubtree(Transform& child, Transform* oldFather, Transform* newFather, std::int32_t insertionPoint);

// Moves the transform's run after insertionPoint within its hierarchy
// (sibling reordering; deep counts do not change).
void MoveTransformRunAfter(Transform& transform, std::int32_t insertionPoint);

// Frees the transform's run (a transform being destroyed with its subtree);
// the transforms keep their stale access.
void RemoveTransformRun(Transform& transform);

// Records the change at node and propagates it down the subtree, then sends
// "OnTransformChanged" to every interested node, parents before children,
// once the whole subtree's bookkeeping is final.
void DispatchTransformChanges(TransformHierarchy& hierarchy, std::int32_t node, std::int32_t mask);

// Delivers the changes that the deferred setters left pending in the
// transform's subtree; true when it sent any, so that a handler may have
// run.
bool FlushPendingTransformChanges(Transform& transform);
// Whether that flush would only clear the bytes of the transform's whole
// hierarchy: the transform is its root and every pending node is a leaf
// nobody listens to. Only reads, so a job that alone writes the hierarchy
// may ask it for the main thread.
bool FlushOnlyClearsPending(const Transform& transform);

// Receivers of a dispatch fit on the stack up to this many nodes.
constexpr std::uint32_t kDispatchStackEntries = 124;
