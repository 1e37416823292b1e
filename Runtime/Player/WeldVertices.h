#pragma once
// Merges the vertices of a mesh that share a position (and, when given, a
// skin weight record), so geometry handed to physics has no duplicates, and
// renumbers an index list to the merged vertices. The first occurrence of
// every distinct vertex is kept, in first-occurrence order, so a mesh that
// is already unique keeps its order.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

struct Vector3f;
struct BoneInfluence;

// True when at least one vertex was merged. weights and indices may be
// empty; remap receives the new index of every input vertex. Indices are
// 16-bit, so more than 65536 vertices cannot be renumbered: the answer is
// then false and every array is left as it was, as it is when weights are
// given but not one per vertex. Indices past the vertices stay as they are.
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& weights,
                  dynamic_array<std::uint16_t>& indices, dynamic_array<std::uint16_t>& remap);
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<BoneInfluence>& weights,
                  dynamic_array<std::uint16_t>& indices);
