/*
 * Empties the blend shape arrays by swapping each with a fresh temporary that carries the same
 * memory label and then destroys the old contents.
 */
#include "Runtime/Meshes/BlendShapeData.h"

void BlendShapeData::Clear()
{
    dynamic_array<BlendShapeVertex>(vertices.get_memory_label()).swap(vertices);
    dynamic_array<MeshBlendShape>(shapes.get_memory_label()).swap(shapes);
    while (!channels.empty())
        channels.pop_back();
    dynamic_array<MeshBlendShapeChannel>(channels.get_memory_label()).swap(channels);
    dynamic_array<float>(fullWeights.get_memory_label()).swap(fullWeights);
}
