/*
 * Fills in short-lived renderers and keeps them in lists that own them. Initialize works out the
 * world bounds and the transform type once, from the matrix it is given. Add then copies the
 * renderer's layer and world bounds into two parallel arrays, so Initialize has to come first.
 * Clear cuts both arrays to the same length and deletes the renderers it took out.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kScaleTolerance = 0.00001f;
} // namespace

IntermediateRenderer::~IntermediateRenderer()
{
    if (m_SecondSheet != nullptr)
        m_SecondSheet->Release(kMemShader);
}

std::uint32_t ComputeTransformType(const Matrix4x4f& matrix)
{
    float lengths[3];
    for (int column = 0; column < 3; ++column)
    {
        const float x = matrix.Get(0, column);
        const float y = matrix.Get(1, column);
        const float z = matrix.Get(2, column);
        lengths[column] = x * x + y * y + z * z;
    }
    // These are squared column lengths, so the first test needs no square root. Columns of length
    // 2, 2 and 2 give 4 and 4: they fail that test, then pass the ratio test as a uniform scale.
    const float smallest = std::min({lengths[0], lengths[1], lengths[2]});
    const float largest = std::max({lengths[0], lengths[1], lengths[2]});
    if (smallest >= 1.0f - kScaleTolerance && largest <= 1.0f + kScaleTolerance)
        return kNoScaleTransform;
    // A zero-length column would divide by zero here, so it counts as non-uniform.
    if (smallest != 0.0f && std::sqrt(largest) / std::sqrt(smallest) < 1.0f + kScaleTolerance)
        return kUniformScaleTransform;
    return kNonUniformScaleTransform;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localBounds, std::int32_t material,
                                      int layer, int castShadows, int receiveShadows)
{
    m_Material = material;
    m_Layer = layer >= 0 && layer <= 31 ? std::uint32_t(layer) : 0u;
    std::uint32_t flags = m_Data.GetFlags() & ~(kCastShadowsMask | kReceiveShadowsBit | (1u << 9) | kMotionVectorsBit);
    flags |= (std::uint32_t(castShadows) & 3u) << kCastShadowsShift;
    flags |= (std::uint32_t(receiveShadows) & 1u) << 8;
    m_Data.SetFlags(flags);
    TransformInfo& info = m_Data.transformInfo;
    info.worldMatrix = worldMatrix;
    info.transformType = ComputeTransformType(worldMatrix);
    info.localAABB = localBounds;
    TransformAABB(localBounds, worldMatrix, info.worldAABB);
    RendererBecameVisible();
    // Nothing is left to update: the world bounds were computed above, and UpdateTransformInfo
    // does nothing for these renderers.
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    AABB bounds;
    renderer->GetTransformInfo(bounds);
    m_Entries.push_back(RendererSceneEntry{renderer, renderer->GetLayer(), -1, 0, 0, 0, 0, 0, 0});
    m_Bounds.push_back(bounds);
}

void IntermediateRenderers::Clear(std::size_t first)
{
    if (first >= m_Entries.size())
        return;
    // Cut first, so a destructor that looks at the list sees it short.
    dynamic_array<RendererSceneEntry> doomed;
    doomed.assign(m_Entries.begin() + std::ptrdiff_t(first), m_Entries.end());
    m_Entries.resize_uninitialized(first);
    m_Bounds.resize_uninitialized(first);
    for (const RendererSceneEntry& entry : doomed)
        delete static_cast<IntermediateRenderer*>(entry.renderer);
}
