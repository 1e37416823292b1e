#pragma once
// What the animator's batch writers read of its bound hierarchy: the bound
// curves of the transform channels, of the float values and of the object
// references, index-aligned with the animator's value array, and the
// transforms that drive the nodes of its avatar skeleton. The animator's
// hierarchy binding creates and fills them from its allocator and owns
// them; the writers only read them. Main thread.

#include "Runtime/Player/AnimationBinding.h"

#include <cstdint>

class Transform;
struct AnimationSetBindings;
struct TransformHierarchy;
struct TransformTRS;
namespace rotavex
{
struct AvatarConstant;
struct ControllerConstant;
struct SkeletonPose;
struct TransformBinding;
struct ValueArray;
struct ValueArrayConstant;
struct ValueCopyPlan;
} // namespace rotavex

// What an animator's controller writes, shaped for its avatar: the values
// in use (the union's first ones), their defaults read from the scene, per
// avatar node the channel value indices that drive it, and per layer
// whether the layer moves the root.
struct ControllerBindings
{
    rotavex::ValueArrayConstant* values = nullptr;
    rotavex::ValueArray* defaultValues = nullptr;
    std::uint32_t nodeCount = 0;
    rotavex::TransformBinding* nodeChannels = nullptr;
    std::uint32_t layerCount = 0;
    std::uint8_t* layerRootMotion = nullptr;
    const rotavex::AvatarConstant* avatar = nullptr;
    const rotavex::ControllerConstant* controller = nullptr;
    const AnimationSetBindings* bindings = nullptr;
    // The curve-driven parameters' copy from values into the controller's
    // parameters, each frame; null where there is none to plan.
    rotavex::ValueCopyPlan* parameterCopy = nullptr;
};

// One write of the transform bindings as SetTransformPropertyValues makes
// them: a transform's position and rotation bound in the same place of their
// channels go as one write; -1 where a channel is not written. Indices are
// into the channel's values.
struct TransformWrite
{
    Transform* transform = nullptr;
    std::int16_t position = -1;
    std::int16_t rotation = -1;
    std::int16_t scale = -1;
};

// A transform write again as the slot of its transform in the hierarchy
// that all the written transforms share, and the write it came from.
struct TransformSlotWrite
{
    std::int32_t node = -1;
    std::int16_t position = -1;
    std::int16_t rotation = -1;
    std::int16_t scale = -1;
    std::uint16_t write = 0;
};

struct AnimatorBindings
{
    // targetType is the channel (1 position, 2 rotation, 3 scale, 4 euler
    // angles), targetObject the transform, null when its path was not found.
    std::uint32_t transformBindingCount = 0;
    BoundCurve* transformBindings = nullptr;
    std::uint32_t genericBindingCount = 0;
    BoundCurve* genericBindings = nullptr;
    std::uint32_t genericPPtrBindingCount = 0;
    BoundCurve* genericPPtrBindings = nullptr;
    // Where the root's own bindings read their channel's value list; -1
    // when the root has none of that channel.
    std::int32_t rootPositionIndex = -1;
    std::int32_t rootRotationIndex = -1;
    std::int32_t rootScaleIndex = -1;
    // Optimized hierarchies: per exposed transform, 1 when its node or an
    // ancestor node has an animated scale.
    std::uint32_t scaleAnimatedCount = 0;
    std::uint8_t* scaleAnimated = nullptr;
    ControllerBindings* controllerBindings = nullptr;
    // Bits 0 and 1: some transform binding is bound; bit 3: a bound one
    // animates scale.
    std::uint32_t bindingMask = 0;
    // Constant bindings are skipped and every one matches the scene.
    bool constantsMatch = false;
    // The writes of the transform bindings in their order, worked out once
    // with the bindings (BuildTransformWrites), so that a frame reads a few
    // lines of them instead of every bound curve; null: worked out from the
    // bindings on every write.
    std::uint32_t transformWriteCount = 0;
    TransformWrite* transformWrites = nullptr;
    // The same writes as slots of the one hierarchy their transforms are in
    // (the skipped transform's left out), so that a frame writes straight
    // into the hierarchy instead of reading every transform first. Taken by
    // the first write after the transforms' layout moved (slotLayoutStamp:
    // GetTransformLayoutStamp then, 0 when not taken) or the skipped
    // transform changed; a null slotHierarchy writes through the transforms
    // (they are not in one hierarchy). The table shares the writes' block.
    // All that a frame of the common write and its settling read lies on
    // the record's first line (it is aligned to them), and the rest after.
    alignas(64) mutable const Transform* slotSkip = nullptr;
    mutable std::uint64_t slotLayoutStamp = 0;
    // The hierarchy's local values and pending bytes, taken with the slots
    // (null while none are): a block keeps them for its life, and a block
    // is made or freed only with a layout change. A frame then writes and
    // tests the slots without the hierarchy's own line. Its has-changed
    // bytes follow the pending ones, and its interest words lie the offset
    // in bytes from them.
    mutable TransformTRS* slotLocalTransforms = nullptr;
    mutable std::uint8_t* slotPendingMasks = nullptr;
    // Taken with the slots, for slotNodesInRun (below): in the four bits
    // from 4k, which of the run's values node k of the run takes, so that a
    // frame walks the nodes in their order and reads no slot of the table.
    static constexpr std::uint32_t kSlotRunNodes = 16;
    mutable std::uint64_t slotRunValueOrder = 0;
    // Taken with the slots: the first node of the run they lie in (below).
    mutable std::int32_t slotRunFirst = 0;
    mutable std::uint32_t slotCapacity = 0;
    mutable std::int32_t slotChangeInterestOffset = 0;
    // Taken with the slots: the ends of the value lists' indices they take
    // (an index fits 16 bits), and the lists' indices of the first slot.
    mutable std::uint16_t slotPositionEnd = 0;
    mutable std::uint16_t slotRotationEnd = 0;
    mutable std::int16_t slotFirstPosition = 0;
    mutable std::int16_t slotFirstRotation = 0;
    // Taken with the slots, for the prefetches of their lines: how many
    // lines from the one of the run's first node they take (0 when they lie
    // in no run or too many); and how many lines past its record's first
    // the slots' values take in the value array of the write that took them
    // (0 when not in reach), so that the write job of the Animator before
    // asks for those while it runs. These and the fields they go with (the
    // local values, pending bytes and run's first node) are written and
    // read as relaxed atomics, as another job reads them.
    mutable std::uint8_t slotRunLineCount = 0;
    mutable std::uint8_t slotValueLineCount = 0;
    // The writes of a run (slotNodesInRun below), at most kSlotRunNodes.
    mutable std::uint8_t slotRunCount = 0;
    // Taken with the slots, on top of slotsPositionAndRotation: at least
    // four slots, of distinct nodes without children, take values that
    // follow each other. A frame then reads the values with no lookup and
    // marks the nodes with no subtree walk. A node's children change only
    // with the layout, so the test holds while the slots are kept.
    mutable bool slotsLeavesInValueOrder : 1 = false;
    // Taken with the slots, on top of slotsLeavesInValueOrder: the nodes
    // are the whole run, whose value order is slotRunValueOrder.
    mutable bool slotNodesInRun : 1 = false;
    // Taken with the slots: the skipped transform is the root of their
    // hierarchy (an Animator's own transform, mostly).
    mutable bool slotSkipIsRoot : 1 = false;
    // No float or reference binding has a target (both ends below are 0),
    // as NoteGenericTargetEnds found.
    bool noGenericTargets : 1 = false;

    mutable std::uint32_t slotWriteCount = 0;
    // Taken with the slots: the run of nodes they lie in, when it is shorter
    // than twice their count (0 nodes otherwise), so that a frame asks for
    // the run's lines instead of a line per write.
    mutable std::uint32_t slotRunNodes = 0;
    // Taken with the slots: every slot writes a position and a rotation and
    // no scale, with indices below the ends. A frame whose value lists
    // reach the ends writes the bones four at a time, without a test per
    // value.
    mutable bool slotsPositionAndRotation = false;
    mutable TransformHierarchy* slotHierarchy = nullptr;
    TransformSlotWrite* slotWrites = nullptr;
    // The float and reference bindings from these on have no target, so
    // their writes stop there (NoteGenericTargetEnds, as they are bound);
    // all of them while not worked out. A destroyed target only leaves
    // fewer with one before the end.
    std::uint32_t genericTargetEnd = ~0u;
    std::uint32_t genericPPtrTargetEnd = ~0u;
};

// A transform an optimized hierarchy keeps: a direct child of the root with
// its skeleton node and the node of its skin's root bone.
struct ExposedTransform
{
    Transform* transform = nullptr;
    std::int32_t skeletonIndex = -1;
    std::int32_t skinRootIndex = -1;
};

struct SkeletonTransformBindings
{
    // One transform per skeleton node, null when none drives it.
    std::uint32_t nodeCount = 0;
    Transform** transforms = nullptr;
    // 3 when some node has a transform.
    std::uint32_t boundMask = 0;
    // The root's game object's instance id (0 without one).
    std::int32_t rootGameObject = 0;
    std::uint32_t exposedCount = 0;
    ExposedTransform* exposed = nullptr;
    // Full hierarchies: the scene's local pose of the bound nodes.
    rotavex::SkeletonPose* pose = nullptr;
};
