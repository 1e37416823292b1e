/*
 * Returns a renderer's local box and, when the renderer is placed by a transform other than the
 * game object's own, re-expresses it in the object's space; a false result leaves the output
 * untouched.
 */
#include "Runtime/RenderLoops/RendererBounds.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Shaders/Renderers/Renderer.h"

namespace
{
bool IsEmpty(const AABB& box)
{
    const Vector3f& e = box.m_Extent;
    const bool inverted = e.x < 0.0f || e.y < 0.0f || e.z < 0.0f;
    // A flat box such as extents (1, 0, 1) still counts as having bounds.
    return inverted || (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f);
}
} // namespace

bool CalculateLocalRendererBounds(GameObject& gameObject, AABB& bounds)
{
    Renderer* renderer = gameObject.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    AABB world;
    // Needed for its refresh alone; the world box is not used.
    renderer->GetTransformInfo(world);
    const TransformInfo& info = renderer->GetTransformInfoExpectUpToDate();
    if (IsEmpty(info.localAABB))
        return false;
    bounds = info.localAABB;
    const Transform* own = gameObject.QueryTransform();
    if (own != nullptr && renderer->GetEffectiveTransform() != own)
        TransformAABB(info.localAABB, own->GetWorldToLocalMatrix() * info.worldMatrix, bounds);
    return true;
}
