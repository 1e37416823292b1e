#pragma once
// Binding an animator's controller to the hierarchy under its game object:
// hashed paths become live transforms and components. The skeleton binding
// gives the transform of each avatar node (with the scene's pose); the
// animator bindings give a BoundCurve per transform channel, float value
// and object reference of the clips' binding union, the avatar's node
// channel map and default values read from the scene. Each comes in a
// full-hierarchy variant and one for an optimized hierarchy, whose only
// transforms are the exposed children of the root.
//
// A path's hash is the running path hash of AvatarRootSearch.h completed:
// the root's is 0, a grandchild's the CRC-32 of "Parent/Child".
//
// Main thread. Every record comes from the caller's allocator and listens
// to the destruction of its bound objects, clearing what pointed at them;
// destroy a record with its own destroy function.

#include "Runtime/Animation/AnimatorBindings.h"

class Transform;
struct AnimationSetBindings;
namespace rotavex
{
struct AvatarConstant;
struct ControllerConstant;
namespace memory
{
class Allocator;
}
} // namespace rotavex

std::uint32_t ComputeTransformPathHash(const Transform& root, const Transform& transform);

SkeletonTransformBindings* CreateSkeletonTransformBindings(Transform& root, const rotavex::AvatarConstant& avatar,
                                                           rotavex::memory::Allocator& alloc);
SkeletonTransformBindings* CreateExposedTransformBindings(Transform& root, const rotavex::AvatarConstant& avatar,
                                                          rotavex::memory::Allocator& alloc);
void DestroySkeletonTransformBindings(SkeletonTransformBindings* bindings, rotavex::memory::Allocator& alloc);

AnimatorBindings* CreateAnimatorBindings(const AnimationSetBindings& set, Transform& root,
                                         const rotavex::AvatarConstant& avatar,
                                         const rotavex::ControllerConstant* controller, bool skipConstants,
                                         rotavex::memory::Allocator& alloc);
AnimatorBindings* CreateOptimizedAnimatorBindings(const AnimationSetBindings& set, Transform& root,
                                                  const rotavex::AvatarConstant& avatar,
                                                  const rotavex::ControllerConstant* controller,
                                                  const SkeletonTransformBindings& exposed, bool skipConstants,
                                                  rotavex::memory::Allocator& alloc);
void DestroyAnimatorBindings(AnimatorBindings* bindings, rotavex::memory::Allocator& alloc);
