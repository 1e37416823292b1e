#pragma once
// Axis-aligned bounding box as center and extent (half the size), the
// serialized "m_Center" and "m_Extent". An extent with a negative component
// is an inverted (empty) box.

#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Forward.h"

#include <cstddef>
#include <type_traits>

struct AABB
{
    Vector3f m_Center;
    Vector3f m_Extent;

    constexpr AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

    static AABB FromMinMax(const Vector3f& minimum, const Vector3f& maximum)
    {
        return AABB((maximum + minimum) * 0.5f, (maximum - minimum) * 0.5f);
    }

    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }
    Vector3f GetSize() const { return m_Extent * 2.0f; }

    // Closed box: points on the faces are inside.
    bool Contains(const Vector3f& p) const
    {
        const Vector3f d = Abs(p - m_Center);
        return d.x <= m_Extent.x && d.y <= m_Extent.y && d.z <= m_Extent.z;
    }

    // Grows the box just enough to hold p (or other).
    void Encapsulate(const Vector3f& p) { *this = FromMinMax(Min(GetMin(), p), Max(GetMax(), p)); }
    void Encapsulate(const AABB& other) { *this = FromMinMax(Min(GetMin(), other.GetMin()), Max(GetMax(), other.GetMax())); }

    // Adds amount to every component of the extent.
    void Expand(float amount) { m_Extent += Vector3f(amount, amount, amount); }

    bool IsFinite() const { return ::IsFinite(m_Center) && ::IsFinite(m_Extent); }
};

inline bool operator==(const AABB& a, const AABB& b) { return a.m_Center == b.m_Center && a.m_Extent == b.m_Extent; }
inline bool operator!=(const AABB& a, const AABB& b) { return !(a == b); }

// Box of the transformed box: center through m as a point, extent row i =
// |m(i,0) e.x| + |m(i,1) e.y| + |m(i,2) e.z|. Exact for the eight corners'
// hull under affine matrices.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& out);

// The same by transforming the eight corners and taking their bounds.
void TransformAABBSlow(const AABB& box, const Matrix4x4f& m, AABB& out);

// Touching boxes intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);

static_assert(sizeof(AABB) == 24 && offsetof(AABB, m_Extent) == 12);
static_assert(std::is_standard_layout_v<AABB> && std::is_trivially_copyable_v<AABB>);
