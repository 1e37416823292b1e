#pragma once
// The record an animator hands on with "OnAnimatorMoveBuiltin" once it has
// worked out a frame's root motion; a receiver that moves the object by it
// sets didApply, so that no second receiver moves it again.

#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"

struct RootMotionData
{
    Vector3f deltaPosition;
    Quaternionf targetRotation;
    // 0: the animation alone moves the body vertically; 1: gravity alone.
    float gravityWeight = 0.0f;
    bool didApply = false;
};
