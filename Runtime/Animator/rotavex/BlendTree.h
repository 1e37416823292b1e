#pragma once
// Blend tree evaluation: the parameter values split each inner node's
// weight among its children (1D thresholds, simple or freeform directional
// and freeform cartesian 2D positions, or one parameter per child), and the
// weighted leaves come out with their clip, speed, cycle offset and mirror
// flag, together with the blended duration of the state.
//
// A 1D or 2D node whose parameter is missing, a direct node with fewer
// parameters than children and an unknown blend type give their children
// weight 0; a cartesian node whose weights all end at 0 gives equal
// weights. Child indices outside the tree and leaves beyond the output's
// capacity are skipped. Pure functions over the shared constant and one
// state machine's scratch records; evaluation on the main thread or a job,
// without allocation.

#include "Runtime/Animator/rotavex/ControllerMemory.h"

#include <cstdint>

namespace rotavex
{
struct ClipMuscleConstant;

// The runtime clips a tree's leaves name, by clip id; an entry may be null
// (a clip that does not resolve), and then the leaf's length is 0.
struct BlendTreeClips
{
    const ClipMuscleConstant* const* clips = nullptr;
    std::uint32_t count = 0;
};

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeOutput& output,
                       BlendTreeWorkspace& workspace, const BlendTreeClips& clips);
// The ids of the parameters EvaluateBlendTree may read for the tree, into
// ids (at most capacity of them, repeats kept); the count found, which may
// exceed capacity. Whatever else the weights depend on is the constant's.
std::uint32_t GetBlendTreeParameterIDs(const BlendTreeConstant& tree, std::uint32_t* ids, std::uint32_t capacity);
// Types 0 to 3 of the node at (x, y) into childWeights.
void ComputeChildWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights,
                         float x, float y);

void Blend1DWeights(const Blend1dDataConstant& data, float* weights, float x);
// x within the thresholds; neighbours share the weight linearly and equal
// neighbours each get 1.
float Blend1DChildWeight(const float* thresholds, std::uint32_t count, std::uint32_t child, float x);
void BlendSimpleDirectional2DWeights(const Blend2dDataConstant& data, float* weights, float x, float y);
void BlendFreeformDirectional2DWeights(const Blend2dDataConstant& data, float* weights, Vector2f* childPoints,
                                       float x, float y);
float FreeformDirectionalPairWeight(const Blend2dDataConstant& data, const Vector2f* childPoints, std::int32_t i,
                                    std::int32_t j, const Vector2f& input);
void BlendFreeformCartesian2DWeights(const Blend2dDataConstant& data, float* weights, Vector2f* childPoints,
                                     float x, float y);
} // namespace rotavex
