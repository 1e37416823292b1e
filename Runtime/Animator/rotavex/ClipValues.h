#pragma once
// A clip's sampled curve values into the typed generic values of a node,
// through the clip's binding: three curves make a position or a scale,
// four a quaternion, three Euler angles in degrees a quaternion by a
// per-value rotation order, one a float, and one an index into the clip's
// object-reference table for an int. The values a clip has at its start,
// its stop and in its reference pose fill three more arrays for loop
// blending and additive clips.
//
// A curve index that lies outside the sampled values (or the clip's
// start and stop values) counts as no curve, and an object-reference index
// past the table reads 0. Pure functions over caller-owned arrays;
// evaluation jobs, any thread; nothing allocates.

#include "Runtime/Animator/rotavex/Math.h"

#include <cstdint>

namespace rotavex
{
namespace memory
{
class Allocator;
}
struct ClipMuscleConstant;
struct ClipOutput;
struct ClipValueBinding;
struct ValueArray;
struct ValueArrayMask;

// Half-angle polynomials of the humanoid code, signs by rotation order
// 0-5 (order 0 applies X first: qz · qy · qx). Not normalised.
math::float4 EulerToQuaternion(const math::float4& degrees, std::int32_t order);

// Every position, rotation, scale, float and int value of out: from its
// curves (mask byte 1), else from defaults (mask byte defaultMark). Bools
// stay. A null mask takes no flags.
void WriteCurveValues(const ValueArray* defaults, const ClipOutput& values, const ClipValueBinding& binding,
                      std::int32_t stride, ValueArray* out, ValueArrayMask* mask, std::uint8_t defaultMark);
// How many values of each kind a binding's lists hold.
struct ClipValueCounts
{
    std::uint32_t positions = 0;
    std::uint32_t quaternions = 0;
    std::uint32_t scales = 0;
    std::uint32_t floats = 0;
    std::uint32_t ints = 0;
};
// The binding's write plan from its filled lists, replacing any it had
// (released through alloc); none when some value lacks its own curves, a
// rotation reads Euler angles, or allocating fails. The writes give the
// same values and flags with the plan as without it.
void BuildCurveWritePlan(ClipValueBinding& binding, const ClipValueCounts& counts, memory::Allocator& alloc);

// The start, stop and reference values of every masked position, rotation,
// scale and float value the clip animates; without a reference pose the
// reference is the start. Other values keep what they held.
void WriteCurveStartStopValues(const ClipMuscleConstant& clip, const ClipValueBinding& binding,
                               const ValueArrayMask* mask, ValueArray* start, ValueArray* stop,
                               ValueArray* reference);
} // namespace rotavex
