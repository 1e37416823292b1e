/*
 * Computes the bounds of a transformed box, directly from the matrix or by visiting its corners,
 * and tests two boxes for overlap one axis at a time.
 */
#include "Runtime/Math/AABB.h"

#include "Runtime/Math/Matrix4x4f.h"

#include <cmath>

void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    const Vector3f& e = box.m_Extent;
    // Built in a local because e refers into box: writing out.m_Extent inside the loop would
    // corrupt later rows when out and box are the same object.
    Vector3f extent;
    for (int i = 0; i < 3; ++i)
        extent[i] = std::fabs(m.Get(i, 0) * e.x) + std::fabs(m.Get(i, 1) * e.y) + std::fabs(m.Get(i, 2) * e.z);
    out.m_Center = m.MultiplyPoint3(box.m_Center);
    out.m_Extent = extent;
}

void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out)
{
    Vector3f minimum;
    Vector3f maximum;
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f offset((corner & 1) ? box.m_Extent.x : -box.m_Extent.x,
                              (corner & 2) ? box.m_Extent.y : -box.m_Extent.y,
                              (corner & 4) ? box.m_Extent.z : -box.m_Extent.z);
        const Vector3f p = m.MultiplyPoint3(box.m_Center + offset);
        minimum = corner == 0 ? p : Min(minimum, p);
        maximum = corner == 0 ? p : Max(maximum, p);
    }
    out.m_Center = (maximum + minimum) * 0.5f;
    out.m_Extent = (maximum - minimum) * 0.5f;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    // One separated axis is enough to answer false. A NaN compares false here, so it never
    // separates the boxes.
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.m_Center[i] - b.m_Center[i]) > a.m_Extent[i] + b.m_Extent[i])
            return false;
    return true;
}
