#pragma once
// The binding union of the clips an animator plays: one entry per distinct
// animated value of all the clips' generic bindings, grouped by kind and
// sorted, the value constant that numbers them in the animator's value
// array, and per clip the maps from each value to the clip's curve. The
// transform channels that keep one constant value in every clip follow the
// animated ones, with their values, so that the hierarchy binding can skip
// writing them. A controller's union also holds, per layer, which values
// the layer's skeleton mask lets through.
//
// Built on the main thread from clips that have runtime data (others are
// left out); read-only afterwards, by evaluation jobs too. Every record
// comes from and goes back to the caller's allocator.

#include "Runtime/Player/AnimationBinding.h"

#include <cstddef>
#include <cstdint>

class AnimationClip;
namespace rotavex
{
struct ClipBindingSet;
struct ControllerConstant;
struct ValueArrayConstant;
namespace memory
{
class Allocator;
}
} // namespace rotavex

// A transform binding of the union: the path hash and the channel (the
// binding's attribute: 1 position, 2 quaternion or 4 euler rotation, 3
// scale).
struct AnimationSetTransformBinding
{
    std::uint32_t path = 0;
    std::uint32_t channel = 0;
};

struct AnimationSetBindings
{
    std::uint32_t floatBindingCount = 0;
    GenericBinding* floatBindings = nullptr;
    std::uint32_t pptrBindingCount = 0;
    GenericBinding* pptrBindings = nullptr;
    // The leading transform bindings some clip animates; the others keep
    // one value in every clip.
    std::uint32_t animatedTransformCount = 0;
    std::uint32_t transformBindingCount = 0;
    AnimationSetTransformBinding* transformBindings = nullptr;
    // The constant transform bindings' values in their order, each with
    // its channel's component count.
    std::uint32_t constantValueCount = 0;
    float* constantValues = nullptr;
    rotavex::ClipBindingSet* clipSet = nullptr;
};

// Curves a binding takes in a clip: 3 for a transform position, scale or
// euler rotation, 4 for a quaternion rotation, 1 otherwise.
std::uint32_t GetBindingComponentCount(const GenericBinding& binding);

// Null clips and clips without runtime data are skipped; parameters may be
// null.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, std::size_t clipCount,
                                                 std::uint32_t layerCount,
                                                 const rotavex::ValueArrayConstant* parameters,
                                                 rotavex::memory::Allocator& alloc);
// The controller's clips by instance id, one value mask per layer.
AnimationSetBindings* CreateControllerAnimationSetBindings(const rotavex::ControllerConstant& controller,
                                                           const int* clipInstanceIDs, std::size_t clipCount,
                                                           rotavex::memory::Allocator& alloc);
AnimationSetBindings* CreateSingleClipAnimationSetBindings(AnimationClip* const* clips, std::size_t clipCount,
                                                           rotavex::memory::Allocator& alloc);
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, rotavex::memory::Allocator& alloc);
