#pragma once
// Reading and writing animated values through bound curves: the four
// accessors of one bound curve, and the batch writers the animator calls
// after each evaluation (float values, object references, the transforms of
// its hierarchy, its root, a skeleton pose). Main thread, with no other
// scene change running, except that the transform and skeleton writers may
// run in a job for each transform hierarchy, one job per hierarchy at a
// time; nothing allocates.
//
// Bad input: unbound curves are skipped. Values come from clips and
// scripts: a NaN or infinite float is refused, the target keeps its value,
// and the refusal is logged as a warning once per target (among the last
// few targets reported).

#include <cstdint>

class Transform;
struct AnimatorBindings;
struct BoundCurve;
struct SkeletonTransformBindings;

namespace rotavex
{
namespace memory
{
class Allocator;
}
struct SkeletonPose;
struct ValueArray;
} // namespace rotavex

// True when a field's value changed: the game object's active flag and
// custom bindings report no change (they notify their targets themselves).
bool BoundCurveSetFloat(const BoundCurve& bound, float value);
float BoundCurveGetFloat(const BoundCurve& bound);
// An object reference by instance id (0 for none; a vanished object stores
// null). True when a script field's reference changed.
bool BoundCurveSetPPtr(const BoundCurve& bound, int instanceID);
int BoundCurveGetPPtr(const BoundCurve& bound);

// Value i to binding i; each run of changed bindings on one target ends with
// one FinishLoad (AnimationChanged) of that target.
void SetGenericFloatPropertyValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values);
void SetGenericPPtrPropertyValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values);
// Takes the ends of the float and reference bindings that have a target
// (genericTargetEnd, genericPPtrTargetEnd); after they are bound.
void NoteGenericTargetEnds(AnimatorBindings& bindings);
// Each transform binding takes the next vector of its channel's list;
// rotation and euler share the rotation list. A missing transform or the
// skipped one still takes its vector. With the writes built, they go
// straight to the slots of the transforms' hierarchy, taken again after any
// change of the transforms' layout (a worker may run it for the hierarchy
// of its job). A frame with the slots kept asks for none of their lines:
// writers of many bindings ask earlier (PrefetchTransformWrite).
void SetTransformPropertyValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values,
                                const Transform* skip);
// Asks for the lines that the next SetTransformPropertyValues of these
// bindings stores into, where its slots are taken; it reads the slots, so
// only from the thread about to write them. The other asks for the
// bindings' own line that holds what the common write reads of the slots
// (nothing for null), reading nothing of them.
void PrefetchTransformWrite(const AnimatorBindings& bindings);
void PrefetchTransformWriteRecord(const AnimatorBindings* bindings);
// Asks, from any thread, for what a later SetTransformPropertyValues of
// these bindings with these values reads and stores into, as far as the
// slots last taken tell: the values' lines (the record's first line only
// before the slots are taken or for null bindings) and the lines of the
// slots' run. Reads the bindings' slot line; a write taking the slots at
// the same time only makes it ask for other lines. Nothing for null.
void PrefetchTransformWriteAhead(const AnimatorBindings* bindings, const rotavex::ValueArray* values);
// Whether FlushOnlyClearsPending(own) holds, told from what the bindings
// took with their slots and from the pending bytes alone: own is the root
// of the slots' hierarchy and every pending node is one of the slots
// (leaves that fill a run of nodes) with nobody listening. False when that
// does not tell, as for a hierarchy past 64 slots; the hierarchy's own test
// answers then. Only reads, as its counterpart.
bool SlotWritesLeaveOnlyQuietLeaves(const AnimatorBindings& bindings, const Transform& own);
// The writes SetTransformPropertyValues makes of the transform bindings as
// they are now, kept in bindings.transformWrites with room for their slots
// (one block from alloc; the caller frees it with the bindings). Left without them where an index would not
// fit.
void BuildTransformWrites(AnimatorBindings& bindings, rotavex::memory::Allocator& alloc);
enum class RootMotionWrite
{
    All = 0,
    ScaleOnly = 1,
};
void SetRootTransformValues(const AnimatorBindings& bindings, const rotavex::ValueArray& values, Transform& root,
                            RootMotionWrite write);
// Whether SetRootTransformValues would write anything.
bool HasRootTransformValues(const AnimatorBindings& bindings, RootMotionWrite write);
// Translation and rotation of every node from firstNode on that has a
// transform; scale is not written.
void SetSkeletonPoseToTransforms(const SkeletonTransformBindings& bindings, const rotavex::SkeletonPose& pose,
                                 std::uint32_t firstNode);
