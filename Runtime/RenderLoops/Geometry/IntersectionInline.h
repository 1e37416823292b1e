#pragma once
// The box tests culling loops run once per renderer, inline: a call per box
// cost as much as the test. Intersection.cpp's own tests call these, so
// both give the same answer to the bit.

#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include <cmath>
#include <xmmintrin.h>

inline bool BoxBehindPlaneInline(const AABB& box, const Plane& plane)
{
    const Vector3f& n = plane.normal;
    const Vector3f& e = box.m_Extent;
    return plane.distance + Dot(n, box.m_Center) + std::fabs(n.x) * e.x + std::fabs(n.y) * e.y +
               std::fabs(n.z) * e.z <
           0.0f;
}

// A box broadcast to four lanes, and the lanes of one plane group it lies
// behind, in the order of the scalar test so that both agree to the bit.
struct PackedBox
{
    explicit PackedBox(const AABB& box)
        : cx(_mm_set1_ps(box.m_Center.x)), cy(_mm_set1_ps(box.m_Center.y)), cz(_mm_set1_ps(box.m_Center.z)),
          ex(_mm_set1_ps(box.m_Extent.x)), ey(_mm_set1_ps(box.m_Extent.y)), ez(_mm_set1_ps(box.m_Extent.z))
    {
    }

    __m128 BehindMask(const PackedPlanes& p) const
    {
        const __m128 signMask = _mm_set1_ps(-0.0f);
        const __m128 nx = _mm_load_ps(p.x);
        const __m128 ny = _mm_load_ps(p.y);
        const __m128 nz = _mm_load_ps(p.z);
        __m128 s = _mm_add_ps(_mm_load_ps(p.d),
                              _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, cx), _mm_mul_ps(ny, cy)), _mm_mul_ps(nz, cz)));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_andnot_ps(signMask, nx), ex));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_andnot_ps(signMask, ny), ey));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_andnot_ps(signMask, nz), ez));
        return _mm_cmplt_ps(s, _mm_setzero_ps());
    }

    __m128 cx, cy, cz, ex, ey, ez;
};

inline bool IntersectAABBPackedPlanesInline(const AABB& box, const PackedPlanes* planes, int paddedCount)
{
    const PackedBox packed(box);
    for (int g = 0; g < paddedCount / 4; ++g)
        if (_mm_movemask_ps(packed.BehindMask(planes[g])) != 0)
            return false;
    return true;
}

// The same answer for a plane count known at compile time (groups of four),
// without a branch per group: a loop over boxes keeps the planes in
// registers, and boxes in and out of view in no order mispredict an early
// exit about as often as it saves work.
template <int Groups>
inline bool IntersectAABBPackedPlanesFixed(const AABB& box, const PackedPlanes* planes)
{
    const PackedBox packed(box);
    __m128 behind = _mm_setzero_ps();
    for (int g = 0; g < Groups; ++g)
        behind = _mm_or_ps(behind, packed.BehindMask(planes[g]));
    return _mm_movemask_ps(behind) == 0;
}
