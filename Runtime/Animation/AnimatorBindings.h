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
};

struct SkeletonTransformBindings
{
    // One transform per skeleton node, null when none drives it.
    std::uint32_t nodeCount = 0;
    Transform** transforms = nullptr;
};
