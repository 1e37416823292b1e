/*
 * Answers overlap questions between boxes, spheres, rays and planes, and computes bounds and
 * corner points for culling and shadow work. The functions keep no state between calls and return
 * extra results through reference parameters. A point is inside a plane when its signed distance
 * is zero or more, so plane sets must face inwards. Two helpers carry much of the rest:
 * SqrDistancePointAABB serves the sphere tests, and ClipPolygonByPlane serves the clipped bounds
 * and the light hull. The functions on eight corners expect the order of GetMinMaxAABBCorners and
 * GetFrustumCornersFromInverseMatrix.
 */
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/RenderLoops/Geometry/IntersectionInline.h"

#include <algorithm>
#include <cmath>
#include <immintrin.h>
#include <limits>
#include <utility>
#include <vector>

const AABB kZeroAABB(Vector3f::zero, Vector3f::zero);

void EncapsulateAABB(MinMaxAABB& box, const AABB& other)
{
    const Vector3f low = other.m_Center - other.m_Extent;
    const Vector3f high = other.m_Center + other.m_Extent;
    box.m_Min = Vector3f(std::min(box.m_Min.x, low.x), std::min(box.m_Min.y, low.y), std::min(box.m_Min.z, low.z));
    box.m_Max = Vector3f(std::max(box.m_Max.x, high.x), std::max(box.m_Max.y, high.y), std::max(box.m_Max.z, high.z));
}

// Adds up, per axis, the square of how far the point lies beyond the box face, so a point inside
// gives 0. With a box at the origin of extent 1 and the point (3, 0.5, -2), the excesses are 2, 0
// and -1 and the result is 5.
float SqrDistancePointAABB(const Vector3f& p, const AABB& box)
{
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float d = p[i] - box.m_Center[i];
        const float e = box.m_Extent[i];
        float excess = 0.0f;
        if (d < -e)
            excess = d + e;
        else if (d > e)
            excess = d - e;
        sum += excess * excess;
    }
    return sum;
}

// Bits 0, 1 and 2 of the index choose the positive side in x, y and z: corner 5 is (+, -, +). This
// is not the order of GetMinMaxAABBCorners, which swaps 2 with 3 and 6 with 7.
void GetAABBCorners(const AABB& box, Vector3f out[8])
{
    for (int i = 0; i < 8; ++i)
    {
        const Vector3f sign((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f);
        out[i] = box.m_Center + Scale(sign, box.m_Extent);
    }
}

// Walks round the low z face and then the high z face, so that i + 4 lies straight across from i
// and neighbours in each group share an edge.
void GetMinMaxAABBCorners(const MinMaxAABB& box, Vector3f out[8])
{
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    out[0] = Vector3f(lo.x, lo.y, lo.z);
    out[1] = Vector3f(hi.x, lo.y, lo.z);
    out[2] = Vector3f(hi.x, hi.y, lo.z);
    out[3] = Vector3f(lo.x, hi.y, lo.z);
    out[4] = Vector3f(lo.x, lo.y, hi.z);
    out[5] = Vector3f(hi.x, lo.y, hi.z);
    out[6] = Vector3f(hi.x, hi.y, hi.z);
    out[7] = Vector3f(lo.x, hi.y, hi.z);
}

// Expects an affine matrix, as there is no division by w. The result is written at the very end,
// so out may be the same object as box.
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& out)
{
#if defined(__SSE__)
    // The canvas sync bounds every moved row with this. Each lane takes
    // MultiplyPoint3's products and sums in its order, the products shared
    // by corners are the same roundings, and the corners are taken into the
    // min and max in the same order (which decides NaN and -0), so the bits
    // are the scalar walk's.
    const __m128 c0 = _mm_loadu_ps(&m.m_Data[0]);
    const __m128 c1 = _mm_loadu_ps(&m.m_Data[4]);
    const __m128 c2 = _mm_loadu_ps(&m.m_Data[8]);
    const __m128 c3 = _mm_loadu_ps(&m.m_Data[12]);
    const Vector3f& lo = box.m_Min;
    const Vector3f& hi = box.m_Max;
    const __m128 x0 = _mm_mul_ps(c0, _mm_set1_ps(lo.x));
    const __m128 x1 = _mm_mul_ps(c0, _mm_set1_ps(hi.x));
    const __m128 y0 = _mm_mul_ps(c1, _mm_set1_ps(lo.y));
    const __m128 y1 = _mm_mul_ps(c1, _mm_set1_ps(hi.y));
    const __m128 z0 = _mm_mul_ps(c2, _mm_set1_ps(lo.z));
    const __m128 z1 = _mm_mul_ps(c2, _mm_set1_ps(hi.z));
    // In GetMinMaxAABBCorners's order.
    const __m128 xy[4] = {_mm_add_ps(x0, y0), _mm_add_ps(x1, y0), _mm_add_ps(x1, y1), _mm_add_ps(x0, y1)};
    __m128 low = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 high = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    for (const __m128 z : {z0, z1})
    {
        for (const __m128 plane : xy)
        {
            const __m128 p = _mm_add_ps(_mm_add_ps(plane, z), c3);
            // The operand order counts: the instruction returns its second operand when either one
            // is NaN or when both are zeros.
            low = _mm_min_ps(low, p);
            high = _mm_max_ps(high, p);
        }
    }
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    out = MinMaxAABB{Vector3f(lows[0], lows[1], lows[2]), Vector3f(highs[0], highs[1], highs[2])};
#else
    Vector3f corners[8];
    GetMinMaxAABBCorners(box, corners);
    const float inf = std::numeric_limits<float>::infinity();
    MinMaxAABB result{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
    for (const Vector3f& corner : corners)
    {
        const Vector3f p = m.MultiplyPoint3(corner);
        result.m_Min = Min(result.m_Min, p);
        result.m_Max = Max(result.m_Max, p);
    }
    out = result;
#endif
}

// Shared faces still count as inside, so a box is inside itself.
bool IsAABBInsideAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] < b.m_Min[i] || a.m_Max[i] > b.m_Max[i])
            return false;
    return true;
}

// Boxes that only touch do not count: centres 2 apart with extents 1 and 1 fail 2 < 2. The negated
// comparison also turns NaN into a miss.
bool IntersectAABBAABBStrict(const AABB& a, const AABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(a.m_Center[i] - b.m_Center[i]) < a.m_Extent[i] + b.m_Extent[i]))
            return false;
    return true;
}

// Unlike the strict test, touching faces count as an overlap here.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.m_Min[i] > b.m_Max[i] || a.m_Max[i] < b.m_Min[i])
            return false;
    return true;
}

// On a miss out is left as it was. Boxes that only touch give a box with no thickness on that
// axis.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    out.m_Min = Max(a.m_Min, b.m_Min);
    out.m_Max = Min(a.m_Max, b.m_Max);
    return true;
}

namespace
{
// Solves for the ray parameter and the weights u of c and v of b at once, and leaves as soon as
// one is out of range. Both faces are hit, since only the size of the determinant is checked. For
// a at the origin, b (1, 0, 0), c (0, 1, 0) and a ray from (0.25, 0.25, -1) along +z, the
// determinant is 1, u and v are 0.25 and the hit is at 1.
bool RayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float* t)
{
    const Vector3f e1 = c - a;
    const Vector3f e2 = b - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    // Near zero the ray runs along the triangle's plane and the division below would blow up. The
    // limit is absolute, so triangle size and direction length both weigh in.
    if (std::fabs(det) < 0.000001f)
        return false;
    const float inv = 1.0f / det;
    const Vector3f s = ray.origin - a;
    const float u = Dot(s, p) * inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = Dot(ray.direction, q) * inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    // Measured in lengths of the direction vector, so it is a distance only for a unit direction.
    const float hit = Dot(e2, q) * inv;
    if (hit < 0.0f)
        return false;
    if (t)
        *t = hit;
    return true;
}
} // namespace

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    return RayTriangle(ray, a, b, c, &t);
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return RayTriangle(ray, a, b, c, nullptr);
}

// Hits must lie strictly ahead: an origin on the plane gives t = 0 and false. For a parallel ray t
// is not written, but for a plane behind the origin it is, with a negative or zero value.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float q = Dot(plane.normal, ray.direction);
    if (std::fabs(q) <= 1e-6f)
        return false;
    t = (-Dot(plane.normal, ray.origin) - plane.distance) / q;
    return t > 0.0f;
}

// Both end points count as on the segment. The point is written only on success, and a segment
// nearly parallel to the plane, or very short, has no crossing.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& point)
{
    const Vector3f delta = p1 - p0;
    const float q = Dot(plane.normal, delta);
    if (std::fabs(q) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, p0) - plane.distance) / q;
    if (t < 0.0f || t > 1.0f)
        return false;
    point = p0 + delta * t;
    return true;
}

// Strict, so a sphere that only touches the box misses it, and a sphere of radius 0 misses even
// from inside.
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return SqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

namespace
{
inline bool BoxBehindPlane(const AABB& box, const Plane& plane)
{
    return BoxBehindPlaneInline(box, plane);
}
} // namespace

// Each plane is judged by itself, so a box beyond a corner of the volume that is behind no single
// plane still passes. This suits culling: true means perhaps visible. With no planes the answer is
// true.
bool IntersectAABBPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlanes(box, planes, 6);
}

bool IntersectAABBPlanesMasked(const AABB& box, const Plane* planes, std::uint32_t mask)
{
    // Bit i selects planes[i], so the array has to reach the highest set bit: mask 5 tests planes
    // 0 and 2. When bit 31 is set, the shift finally makes the bit 0, and the first condition ends
    // the loop.
    for (std::uint32_t i = 0, bit = 1; bit != 0 && bit <= mask; ++i, bit <<= 1)
        if ((mask & bit) && BoxBehindPlane(box, planes[i]))
            return false;
    return true;
}

// Among the planes that have the point behind them, takes the one it is closest to and returns
// that distance as a positive number: distances 2, -3 and -1 give 1. Behind none, the result is 0.
float PointPlanesOutsideDistance(const Vector3f& p, const Plane* planes, int count)
{
    bool any = false;
    float nearest = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float d = planes[i].GetDistanceToPoint(p);
        if (d < 0.0f && (!any || d > nearest))
        {
            nearest = d;
            any = true;
        }
    }
    return any ? -nearest : 0.0f;
}

// Lays the planes out four to a group, one array per component, for the SIMD tests. The out array
// needs (count + 3) / 4 groups, and the return value is the padded count that those tests expect.
int PackPlanes(const Plane* planes, int count, PackedPlanes* out)
{
    if (count <= 0)
        return 0;
    const int last = count - 1;
    for (int k = 0; k < count; k += 4)
    {
        PackedPlanes& group = out[k / 4];
        for (int lane = 0; lane < 4; ++lane)
        {
            // Spare lanes repeat the last plane, which cannot change an answer: 6 planes fill two
            // groups, the second holding planes 4, 5, 5 and 5, and 8 is returned.
            const Plane& plane = planes[std::min(k + lane, last)];
            group.x[lane] = plane.normal.x;
            group.y[lane] = plane.normal.y;
            group.z[lane] = plane.normal.z;
            group.d[lane] = plane.distance;
        }
    }
    return (count + 3) & ~3;
}

bool IntersectAABBPackedPlanes(const AABB& box, const PackedPlanes* planes, int paddedCount)
{
    return IntersectAABBPackedPlanesInline(box, planes, paddedCount);
}

// Tests four planes at a time and rejects when the centre lies more than the radius behind one of
// them; a sphere that just touches from outside passes. The count must be a multiple of 4, as
// PackPlanes returns it.
bool IntersectSpherePackedPlanes(const Sphere& sphere, const PackedPlanes* planes, int paddedCount)
{
    const __m128 cx = _mm_set1_ps(sphere.center.x);
    const __m128 cy = _mm_set1_ps(sphere.center.y);
    const __m128 cz = _mm_set1_ps(sphere.center.z);
    const __m128 negRadius = _mm_set1_ps(-sphere.radius);
    for (int g = 0; g < paddedCount / 4; ++g)
    {
        const PackedPlanes& p = planes[g];
        const __m128 dist = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(p.x), cx), _mm_mul_ps(_mm_load_ps(p.y), cy)),
                       _mm_mul_ps(_mm_load_ps(p.z), cz)),
            _mm_load_ps(p.d));
        if (_mm_movemask_ps(_mm_cmplt_ps(dist, negRadius)) != 0)
            return false;
    }
    return true;
}

// Measures how far the sphere's centre is from the transformed box. Without bit 2 in transformType
// the sphere is moved into the box's space; with it, the distance is measured in world space,
// because uneven scale would turn the sphere into an ellipsoid.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& transform, std::uint32_t transformType,
                                    const Sphere& worldSphere)
{
    const Vector3f axes[3] = {transform.GetAxisX(), transform.GetAxisY(), transform.GetAxisZ()};
    const float r = worldSphere.radius;
    if ((transformType & 2u) == 0)
    {
        // Here the axes are taken to be perpendicular and of one length, so the x axis gives the
        // scale for all; for type 0 they must be unit length. Projecting on an axis of length 2
        // doubles the value and the inverse scale halves it, hence s squared: v (4, 0, 0) gives 8
        // * 0.25 = 2, and radius 1 becomes 0.5.
        const float s = transformType != 0 ? 1.0f / Magnitude(axes[0]) : 1.0f;
        const Vector3f v = worldSphere.center - transform.GetPosition();
        const float s2 = s * s;
        const Vector3f local(s2 * Dot(v, axes[0]), s2 * Dot(v, axes[1]), s2 * Dot(v, axes[2]));
        const float rs = r * s;
        return SqrDistancePointAABB(local, localBox) < rs * rs;
    }

    const Vector3f v = worldSphere.center - transform.MultiplyPoint3(localBox.m_Center);
    // The box's centre is inside the sphere, so the axes need not be looked at.
    if (SqrMagnitude(v) < r * r)
        return true;

    Vector3f unit[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(axes[i]);
        // An axis scaled to nothing gets a zero vector instead of a division by zero; its slab
        // then separates nothing.
        unit[i] = lengths[i] > 0.0f ? axes[i] / lengths[i] : Vector3f::zero;
    }
    const float skew = std::max({std::fabs(Dot(unit[0], unit[1])), std::fabs(Dot(unit[1], unit[2])),
                                 std::fabs(Dot(unit[2], unit[0]))});
    const bool skewed = skew > 1e-4f;

    Vector3f normals[3];
    float half[3];
    // On a skewed box the face normals are no longer the axes. They are the columns of the inverse
    // transpose, and each half thickness is the extent times the axis's projection on its normal.
    if (skewed)
    {
        Matrix4x4f basis;
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row)
                basis.Get(row, c) = unit[c][row];
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(basis, inverse);
        inverse.Transpose();
        for (int i = 0; i < 3; ++i)
        {
            const Vector3f column(inverse.Get(0, i), inverse.Get(1, i), inverse.Get(2, i));
            const float length = Magnitude(column);
            normals[i] = length < 1e-5f ? Vector3f::zero : column / length;
            half[i] = localBox.m_Extent[i] * Dot(axes[i], normals[i]);
        }
    }
    else
    {
        for (int i = 0; i < 3; ++i)
        {
            normals[i] = unit[i];
            half[i] = localBox.m_Extent[i] * lengths[i];
        }
    }

    float s[3];
    // The gap between the centre and the slab on this normal, 0 when it lies between the faces.
    // The absolute value of half covers a projection with a negative sign.
    for (int i = 0; i < 3; ++i)
        s[i] = std::max(0.0f, std::fabs(Dot(v, normals[i])) - std::fabs(half[i]));
    // Skewed normals are not perpendicular, so their gaps cannot be added as squares. The largest
    // gap is never more than the true distance, so a near miss may count as a hit but a hit is not
    // lost. With gaps 3, 4 and 0 and radius 4.5 this returns true, while the exact sum below, 25
    // against 20.25, would be false.
    if (skewed)
        return std::max({s[0], s[1], s[2]}) < r;
    return s[0] * s[0] + s[1] * s[1] + s[2] * s[2] < r * r;
}

// Walks the edges and keeps the part of the polygon on the plane's inner side. Crossing points go
// both to the output and to newVertices. outCount starts at 0 but newCount does not, so a caller
// can gather the crossings of several polygons and must reset it itself. The output must not
// overlap the input, which is still being read.
bool ClipPolygonByPlane(std::uint8_t count, const Vector3f* vertices, const Plane& plane, std::uint8_t& outCount,
                        Vector3f* outVertices, std::uint8_t& newCount, Vector3f* newVertices)
{
    outCount = 0;
    if (count < 3)
        return false;
    // Adds nothing when the edge is too close to parallel for a crossing. A vertex exactly on the
    // plane can be added again here after it was kept as a vertex.
    auto addCrossing = [&](const Vector3f& a, const Vector3f& b) {
        Vector3f point;
        if (!IntersectSegmentPlane(a, b, plane, point))
            return;
        outVertices[outCount++] = point;
        newVertices[newCount++] = point;
    };
    for (int k = 0; k < count; ++k)
    {
        const Vector3f& current = vertices[k];
        const Vector3f& next = vertices[(k + 1) % count];
        const bool currentInside = plane.GetDistanceToPoint(current) >= 0.0f;
        const bool nextInside = plane.GetDistanceToPoint(next) >= 0.0f;
        // Each edge emits its end point, never its start, so a kept vertex comes from one edge
        // only. Cutting a square through the middle gives 4 vertices: two old ones and two
        // crossings.
        if (currentInside && nextInside)
            outVertices[outCount++] = next;
        else if (currentInside)
            addCrossing(current, next);
        else if (nextInside)
        {
            addCrossing(current, next);
            outVertices[outCount++] = next;
        }
    }
    return outCount != 0;
}

namespace
{
// Transforms with the division by w. A w near zero returns the origin instead of an infinite or
// undefined point.
Vector3f PerspectivePoint(const Matrix4x4f& m, const Vector3f& p)
{
    const Vector4f h = m.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
    if (std::fabs(h.w) <= 0.0000001f)
        return Vector3f::zero;
    return Vector3f(h.x / h.w, h.y / h.w, h.z / h.w);
}
} // namespace

// Grows bounds by the projected corners of what the plane leaves of each polygon, so the caller
// must have set bounds to a start value. Clipping comes before projection, because points on the
// far side of the plane might not project sensibly.
void CalculateClippedPolyhedronBounds(const Vector3f* vertices, const std::uint8_t* polygonCounts, int polygonCount,
                                      const Plane& plane, const Matrix4x4f& m, MinMaxAABB& bounds)
{
    Vector3f clipped[256];
    Vector3f added[256];
    for (int polygon = 0; polygon < polygonCount; ++polygon)
    {
        const std::uint8_t count = polygonCounts[polygon];
        std::uint8_t clippedCount = 0, addedCount = 0;
        ClipPolygonByPlane(count, vertices, plane, clippedCount, clipped, addedCount, added);
        for (int i = 0; i < clippedCount; ++i)
        {
            const Vector3f p = PerspectivePoint(m, clipped[i]);
            bounds.m_Min = Min(bounds.m_Min, p);
            bounds.m_Max = Max(bounds.m_Max, p);
        }
        // The polygons lie one after another in the array, so this advance is needed even when one
        // was clipped away.
        vertices += count;
    }
    // Only x and y are limited to the clip range; z stays as computed. A start box of +infinity
    // and -infinity stays inverted if nothing was added.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0f);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0f);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0f);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0f);
}

namespace
{
// The array has room for every index that the 8-bit count can form. At this size the polygons are
// better kept in vectors than on the stack in numbers.
struct HullPolygon
{
    std::uint8_t count = 0;
    Vector3f vertices[256];
};

// Entry and exit parameters of origin + t dir against the box; false on a miss.
bool SlabRange(const Vector3f& origin, const Vector3f& dir, const MinMaxAABB& box, float& tNear, float& tFar)
{
    tNear = -1e30f;
    tFar = 1e30f;
    for (int i = 0; i < 3; ++i)
    {
        // Parallel to this pair of faces, the line meets the box only if it already runs between
        // them; this also avoids the division by almost zero.
        if (std::fabs(dir[i]) <= 1e-10f)
        {
            if (origin[i] < box.m_Min[i] || origin[i] > box.m_Max[i])
                return false;
            continue;
        }
        float t0 = (box.m_Min[i] - origin[i]) / dir[i];
        float t1 = (box.m_Max[i] - origin[i]) / dir[i];
        // A negative direction meets the high face first: from 2 along -1 into the range 0 to 1,
        // the parameters are 2 and 1 and have to be swapped.
        if (t0 > t1)
            std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
    }
    return tNear <= tFar;
}
} // namespace

// Clips the volume given by the corners to the box, then adds each remaining vertex and the point
// where it leaves the box when moved against the direction. The results are appended to outPoints,
// whose earlier contents stay.
void CalculateLightExtrudedHullPoints(const Vector3f corners[8], const Vector3f& direction, const MinMaxAABB& box,
                                      dynamic_array<Vector3f>& outPoints)
{
    static const int kQuads[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    // The planes face into the box: for the first one the distance is y - min.y, which is zero or
    // more inside.
    const Plane planes[6] = {Plane{Vector3f(0, 1, 0), -box.m_Min.y}, Plane{Vector3f(0, -1, 0), box.m_Max.y},
                             Plane{Vector3f(1, 0, 0), -box.m_Min.x}, Plane{Vector3f(-1, 0, 0), box.m_Max.x},
                             Plane{Vector3f(0, 0, 1), -box.m_Min.z}, Plane{Vector3f(0, 0, -1), box.m_Max.z}};

    std::vector<HullPolygon> polygons(6);
    for (int q = 0; q < 6; ++q)
    {
        polygons[q].count = 4;
        for (int k = 0; k < 4; ++k)
            polygons[q].vertices[k] = corners[kQuads[q][k]];
    }

    HullPolygon gathered;
    for (int p = 0; p < 6; ++p)
    {
        std::vector<HullPolygon> kept;
        kept.reserve(polygons.size() + 1);
        gathered.count = 0;
        for (const HullPolygon& polygon : polygons)
        {
            HullPolygon clipped;
            // The crossings of all polygons with this plane collect in gathered, which is why its
            // count is reset once per plane and not per polygon.
            if (ClipPolygonByPlane(polygon.count, polygon.vertices, planes[p], clipped.count, clipped.vertices,
                                   gathered.count, gathered.vertices))
                kept.push_back(clipped);
        }
        // The crossings form the face that closes the cut, and later planes must clip it too.
        // After the last plane it is left out, because its points are already vertices of the kept
        // polygons and only points are wanted.
        if (p < 5 && gathered.count != 0)
            kept.push_back(gathered);
        polygons.swap(kept);
    }
    if (polygons.empty())
        return;

    std::size_t vertexCount = 0;
    for (const HullPolygon& polygon : polygons)
        vertexCount += polygon.count;
    // Room for two points per vertex, the vertex itself and its swept copy.
    outPoints.reserve(outPoints.size() + vertexCount * 2);
    const Vector3f sweep = -direction;
    for (const HullPolygon& polygon : polygons)
        for (int i = 0; i < polygon.count; ++i)
        {
            const Vector3f& v = polygon.vertices[i];
            outPoints.push_back(v);
            float tNear, tFar;
            if (!SlabRange(v, sweep, box, tNear, tFar))
                continue;
            // The far parameter is where the path leaves the box. With a box from y 0 to 10, a
            // vertex at y 3 and the direction straight down, the sweep goes up, tFar is 7 and the
            // added point has y 10.
            if (tFar >= 0.0f)
                outPoints.push_back(v + sweep * tFar);
            else if (tNear >= 0.0f)
                outPoints.push_back(v + sweep * tNear);
        }
}

// Takes the corners of a clip cube with z from -1 to 1 back through the inverse matrix. The first
// four have z -1 and the last four z 1, each straight behind its partner, as LerpFrustumCorners
// needs.
void GetFrustumCornersFromInverseMatrix(const Matrix4x4f& inverseViewProjection, Vector3f out[8])
{
    static const Vector3f kClip[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                      {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i)
        out[i] = PerspectivePoint(inverseViewProjection, kClip[i]);
}

// Cuts a slice between fractions a and b of the four side edges: 0.25 and 0.5 give the second
// quarter. The temporary array lets out be the same array as corners.
void LerpFrustumCorners(const Vector3f corners[8], Vector3f out[8], float a, float b)
{
    Vector3f result[8];
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f edge = corners[i + 4] - corners[i];
        result[i] = corners[i] + edge * a;
        result[i + 4] = corners[i] + edge * b;
    }
    std::copy(result, result + 8, out);
}

namespace
{
double Determinant3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of the 4x4 matrix whose rows are r[k][0..3].
double Determinant4(const double r[4][4])
{
    double sum = 0.0;
    for (int c = 0; c < 4; ++c)
    {
        double minor[9];
        int n = 0;
        for (int row = 1; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                if (col != c)
                    minor[n++] = r[row][col];
        const double sign = (c & 1) ? -1.0 : 1.0;
        sum += sign * r[0][c] *
               Determinant3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
    }
    return sum;
}
} // namespace

// Gets the sphere from five determinants over the points' coordinates and squared lengths, in
// doubles because large terms cancel. The points must not lie in one plane, as a is zero then and
// everything is divided by it. For (1, 0, 0), (-1, 0, 0), (0, 1, 0) and (0, 0, 1) the centre terms
// are 0 and e = -a, so the radius is 1.
void CalculateSphereThroughFourPoints(const Vector3f points[4], Vector3f& center, float& radius)
{
    double rows[4][4];
    // Refills all rows for each determinant, so the calls do not depend on one another's contents.
    auto fill = [&](auto column) {
        for (int k = 0; k < 4; ++k)
        {
            const double x = points[k].x, y = points[k].y, z = points[k].z;
            const double s = x * x + y * y + z * z;
            column(rows[k], x, y, z, s);
        }
        return Determinant4(rows);
    };
    const double a = fill([](double* r, double x, double y, double z, double) { r[0] = x; r[1] = y; r[2] = z; r[3] = 1; });
    const double dx = fill([](double* r, double, double y, double z, double s) { r[0] = s; r[1] = y; r[2] = z; r[3] = 1; });
    const double dy = -fill([](double* r, double x, double, double z, double s) { r[0] = s; r[1] = x; r[2] = z; r[3] = 1; });
    const double dz = fill([](double* r, double x, double y, double, double s) { r[0] = s; r[1] = x; r[2] = y; r[3] = 1; });
    const double e = fill([](double* r, double x, double y, double z, double s) { r[0] = s; r[1] = x; r[2] = y; r[3] = z; });
    center = Vector3f(static_cast<float>(dx / (2.0 * a)), static_cast<float>(dy / (2.0 * a)),
                      static_cast<float>(dz / (2.0 * a)));
    radius = std::sqrt(SqrMagnitude(center) - static_cast<float>(e / a));
}

// Looks at corners 0, 3, 5 and 7 only, and so relies on a slice that is symmetric about its axis.
// It tries the smallest candidates first and falls back to the sphere through all four points.
void CalculateFrustumSliceBoundingSphere(const Vector3f corners[8], Vector3f& center, float& radius)
{
    const Vector3f& A = corners[0];
    const Vector3f& B = corners[3];
    const Vector3f& C = corners[5];
    const Vector3f& D = corners[7];

    Vector3f c = (C + D) * 0.5f;
    float r2 = SqrMagnitude(C - c);
    // The far diagonal is the diameter if the near corners fit in. With half diagonals 5 and 3 and
    // depth 4, a near corner is at 16 + 9 = 25, just within 5 squared; a deeper slice needs
    // another sphere.
    if (SqrMagnitude(A - c) <= r2 && SqrMagnitude(B - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    c = (A + B) * 0.5f;
    r2 = SqrMagnitude(A - c);
    if (SqrMagnitude(C - c) <= r2 && SqrMagnitude(D - c) <= r2)
    {
        center = c;
        radius = std::sqrt(r2);
        return;
    }
    const Vector3f points[4] = {A, B, C, D};
    CalculateSphereThroughFourPoints(points, center, radius);
}

// The tip is the matrix's position and the base is a square at local z = depth, listed round its
// edge. Its half width is depth / k, so depth 10 and k 2 give 5; k must not be zero.
void GetSpotLightPyramidPoints(const Matrix4x4f& m, Vector3f out[5], float depth, float k)
{
    const float h = depth / k;
    out[0] = m.GetPosition();
    out[1] = m.MultiplyPoint3(Vector3f(-h, -h, depth));
    out[2] = m.MultiplyPoint3(Vector3f(h, -h, depth));
    out[3] = m.MultiplyPoint3(Vector3f(h, h, depth));
    out[4] = m.MultiplyPoint3(Vector3f(-h, h, depth));
}
