#pragma once
// The blend shapes of a mesh: per-vertex deltas grouped into shapes, shapes
// grouped into named channels of frames, and the full weight of every frame.
// The mesh keeps the records as loaded; the deformation that reads them and
// their serialized form live beside the skinning and file code. Plain value
// type; main thread, with the mesh.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

struct BlendShapeVertex
{
    Vector3f vertex;
    Vector3f normal;
    Vector3f tangent;
    std::uint32_t index = 0;
};

struct MeshBlendShape
{
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    LabelledString name{kMemString};
    std::uint32_t nameHash = 0;
    std::int32_t frameIndex = 0;
    std::int32_t frameCount = 0;
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices;
    dynamic_array<MeshBlendShape> shapes;
    dynamic_array<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights;

    // Labels in parentheses: braces would pick the element-list constructor.
    BlendShapeData()
        : vertices(kMemDynamicArray), shapes(kMemDynamicArray), channels(kMemDynamicArray), fullWeights(kMemDynamicArray)
    {
    }

    // Frees every array; channel records go from the last to the first.
    void Clear();
};
