/*
 * Pins down what callers of the geometry helpers lean on: which way a touching case falls, the
 * order of corners, and what the outputs hold after a call returns false. Small inputs with
 * hand-worked answers cover much of this. The packed plane tests and TransformMinMaxAABB are
 * instead compared with plain reference computations over pseudo-random input. Each test builds
 * its own data and shares only stateless helpers, so the tests can run in any order.
 */
#include "Runtime/RenderLoops/Geometry/Intersection.h"

#include "Runtime/Math/Matrix4x4f.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
Plane MakePlane(float nx, float ny, float nz, float d) { return Plane{Vector3f(nx, ny, nz), d}; }

TEST(Intersection, PackPlanesPadsWithTheLastPlane)
{
    std::vector<Plane> planes;
    // Each field holds the plane index plus its own offset, so a value read back names both the
    // plane and the field it came from.
    for (int i = 0; i < 6; ++i)
        planes.push_back(MakePlane(float(i), float(10 + i), float(20 + i), float(30 + i)));
    PackedPlanes packed[2];
    EXPECT_EQ(PackPlanes(planes.data(), 6, packed), 8);
    // Six planes fill eight lanes: the second group holds planes 4 and 5, then plane 5 twice more.
    // Repeating a real plane leaves the answer of an all-planes test unchanged, which zeroed lanes
    // would not guarantee for a sphere or box test in general.
    const float expectedX[2][4] = {{0, 1, 2, 3}, {4, 5, 5, 5}};
    for (int g = 0; g < 2; ++g)
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_EQ(packed[g].x[lane], expectedX[g][lane]);
            EXPECT_EQ(packed[g].d[lane], expectedX[g][lane] + 30);
        }

    // The 7 is a sentinel: a zero or negative count must return 0 and leave the output alone.
    PackedPlanes untouched{};
    untouched.x[0] = 7;
    EXPECT_EQ(PackPlanes(planes.data(), 0, &untouched), 0);
    EXPECT_EQ(PackPlanes(planes.data(), -2, &untouched), 0);
    EXPECT_EQ(untouched.x[0], 7);
}

TEST(Intersection, BoxAgainstPlanes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Touching from behind: d + dot(n, c) + |n| e is exactly 0.
    const Plane touching = MakePlane(1, 0, 0, -1);
    // For this plane the sum is -1.5 + 0 + 1 = -0.5, below zero, so the whole box lies behind it.
    const Plane behind = MakePlane(1, 0, 0, -1.5f);
    EXPECT_TRUE(IntersectAABBPlanes(box, &touching, 1));
    EXPECT_FALSE(IntersectAABBPlanes(box, &behind, 1));
    // With a count of 0 no plane can reject the box, so the answer is true.
    EXPECT_TRUE(IntersectAABBPlanes(box, &behind, 0));

    // Bit i of the mask selects planes[i]: 0b010 tests only the rejecting plane, 0b101 skips it,
    // and an empty mask accepts the box.
    const Plane planes[3] = {touching, behind, touching};
    EXPECT_FALSE(IntersectAABBPlanesMasked(box, planes, 0b010));
    EXPECT_TRUE(IntersectAABBPlanesMasked(box, planes, 0b101));
    EXPECT_TRUE(IntersectAABBPlanesMasked(box, planes, 0));
}

TEST(Intersection, PackedTestsAgreeWithScalarTests)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int round = 0; round < 200; ++round)
    {
        // Counts run from 1 to 9, covering full and partly padded groups; 9 planes need three
        // groups, which sets the size of packed.
        const int count = 1 + round % 9;
        std::vector<Plane> planes;
        for (int i = 0; i < count; ++i)
            planes.push_back(MakePlane(unit(random), unit(random), unit(random), 2.0f * unit(random)));
        PackedPlanes packed[3];
        const int padded = PackPlanes(planes.data(), count, packed);
        // Abs keeps the extents non-negative, and the x extent also serves as the sphere radius
        // below.
        const AABB box(Vector3f(unit(random), unit(random), unit(random)) * 3.0f,
                       Abs(Vector3f(unit(random), unit(random), unit(random))));
        EXPECT_EQ(IntersectAABBPackedPlanes(box, packed, padded), IntersectAABBPlanes(box, planes.data(), count));

        const Sphere sphere{box.m_Center, box.m_Extent.x};
        bool expected = true;
        // The scalar rule for spheres: a plane rejects only when the centre is strictly more than
        // one radius behind it, so a sphere touching from behind still counts as intersecting.
        for (const Plane& plane : planes)
            expected = expected && !(plane.GetDistanceToPoint(sphere.center) < -sphere.radius);
        EXPECT_EQ(IntersectSpherePackedPlanes(sphere, packed, padded), expected);
    }
}

TEST(Intersection, PointPlanesOutsideDistance)
{
    // Zero normals make the distance to each plane equal its d at any point: -3, 2 and -1. The
    // expected 1 comes from the third plane, not from the deeper first one or the sum of both.
    const Plane planes[3] = {MakePlane(0, 0, 0, -3), MakePlane(0, 0, 0, 2), MakePlane(0, 0, 0, -1)};
    EXPECT_EQ(PointPlanesOutsideDistance(Vector3f::zero, planes, 3), 1.0f);
    EXPECT_EQ(PointPlanesOutsideDistance(Vector3f::zero, planes + 1, 1), 0.0f);
    EXPECT_EQ(PointPlanesOutsideDistance(Vector3f::zero, planes, 0), 0.0f);
}

TEST(Intersection, RayAndSegmentAgainstPlane)
{
    const Plane plane = MakePlane(0, 1, 0, 0);
    // The -7 shows whether a failed call wrote t. A ray starting on the plane returns false yet
    // sets t to 0, while a parallel ray returns false and leaves t as it was.
    float t = -7.0f;
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f::zero, Vector3f(0, 1, 0)}, plane, t));
    EXPECT_EQ(t, 0.0f);
    t = -7.0f;
    EXPECT_FALSE(IntersectRayPlane(Ray{Vector3f(0, 1, 0), Vector3f(1, 0, 0)}, plane, t));
    EXPECT_EQ(t, -7.0f);
    EXPECT_TRUE(IntersectRayPlane(Ray{Vector3f(0, 2, 0), Vector3f(0, -1, 0)}, plane, t));
    EXPECT_EQ(t, 2.0f);

    // p1 lies exactly on the plane y = 0, and an end point on the plane counts as a hit. The later
    // segment runs from y = 3 to y = 1 and never reaches it.
    const Vector3f p0(0, 3, 0), p1(1, 0, 0);
    Vector3f hit;
    ASSERT_TRUE(IntersectSegmentPlane(p0, p1, plane, hit));
    EXPECT_EQ(hit, p1);
    EXPECT_FALSE(IntersectSegmentPlane(p0, Vector3f(0, 1, 0), plane, hit));
}

TEST(Intersection, BoxesTouchingAtAFace)
{
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The smallest x of b is 2 - 1 = 1, the largest x of a, so the boxes share a face and no
    // volume. Only the strict test calls that a miss.
    const AABB b(Vector3f(2, 0, 0), Vector3f(1, 1, 1));
    EXPECT_FALSE(IntersectAABBAABBStrict(a, b));
    EXPECT_TRUE(IntersectAABBAABB(a, b));
    const MinMaxAABB ma{a.GetMin(), a.GetMax()};
    const MinMaxAABB mb{b.GetMin(), b.GetMax()};
    EXPECT_TRUE(IntersectMinMaxAABB(ma, mb));
    // The overlap of touching boxes is a flat box with x from 1 to 1, and it is still reported as
    // an intersection.
    MinMaxAABB overlap;
    ASSERT_TRUE(IntersectionMinMaxAABB(ma, mb, overlap));
    EXPECT_EQ(overlap.m_Min, Vector3f(1, -1, -1));
    EXPECT_EQ(overlap.m_Max, Vector3f(1, 1, 1));
    EXPECT_TRUE(IsAABBInsideAABB(ma, ma));
    EXPECT_FALSE(IsAABBInsideAABB(mb, ma));
    EXPECT_EQ(kZeroAABB, AABB(Vector3f::zero, Vector3f::zero));
}

TEST(Intersection, CornerOrders)
{
    Vector3f corners[8];
    // Both checked corners fit an order in which index bits 0, 1 and 2 pick the maximum of x, y
    // and z: 6 is 0b110, giving minimum x with maximum y and z.
    GetAABBCorners(AABB(Vector3f(0, 0, 0), Vector3f(1, 2, 3)), corners);
    EXPECT_EQ(corners[1], Vector3f(1, -2, -3));
    EXPECT_EQ(corners[6], Vector3f(-1, 2, 3));

    GetMinMaxAABBCorners(MinMaxAABB{Vector3f(-1, -1, -1), Vector3f(1, 1, 1)}, corners);
    Vector3f frustum[8];
    // A default matrix is the identity here, so the frustum corners are those of the cube from -1
    // to 1 and must come in the same index order as the box corners.
    GetFrustumCornersFromInverseMatrix(Matrix4x4f(), frustum);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(frustum[i], corners[i]) << i;

    MinMaxAABB moved;
    Matrix4x4f m;
    m.SetPosition(Vector3f(5, 0, 0));
    TransformMinMaxAABB(MinMaxAABB{Vector3f(-1, -1, -1), Vector3f(1, 1, 1)}, m, moved);
    EXPECT_EQ(moved.m_Min, Vector3f(4, -1, -1));
    EXPECT_EQ(moved.m_Max, Vector3f(6, 1, 1));
}

// The corner walk the transformed box must match bit for bit: each corner
// through MultiplyPoint3, folded into the min and max in corner order (the
// first corner is what folding it into the empty box gives).
MinMaxAABB TransformCornerByCorner(const MinMaxAABB& box, const Matrix4x4f& m)
{
    Vector3f points[8];
    GetMinMaxAABBCorners(box, points);
    for (Vector3f& point : points)
        point = m.MultiplyPoint3(point);
    // Keep the running value as the first operand and the new corner as the second: with NaN or
    // zeros of both signs, swapping them can change the resulting bits.
    MinMaxAABB folded{points[0], points[0]};
    for (int i = 1; i < 8; ++i)
        folded = MinMaxAABB{Min(folded.m_Min, points[i]), Max(folded.m_Max, points[i])};
    return folded;
}

// Bit for bit, but a NaN matches any NaN: which of two NaNs a sum keeps
// follows the operand order, which optimising builds choose either way.
bool SameBoxBits(const MinMaxAABB& a, const MinMaxAABB& b)
{
    // Reading six floats from m_Min.x counts on m_Min and m_Max lying side by side without
    // padding. memcmp then tells 0.0 from -0.0, which == would treat as equal.
    const float* left = &a.m_Min.x;
    const float* right = &b.m_Min.x;
    for (int i = 0; i < 6; ++i)
        if (!(std::isnan(left[i]) && std::isnan(right[i])) && std::memcmp(left + i, right + i, sizeof(float)) != 0)
            return false;
    return true;
}

TEST(Intersection, TransformedBoxesHaveTheCornerWalksBits)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float big = std::numeric_limits<float>::max();
    // These values make rounding and order visible: big + big overflows to infinity, 1e-30 squared
    // underflows to zero, and 3e7 + 1 rounds back to 3e7.
    const float values[] = {0.0f, -0.0f, 1.0f, -2.5f, 0.1f, 1e-30f, tiny, -tiny, big, -big, inf, -inf, nan, 3e7f};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(values) - 1);
    std::uniform_real_distribution<float> plain(-300.0f, 300.0f);
    for (int trial = 0; trial < 4000; ++trial)
    {
        // Mostly ordinary rows' boxes and matrices, with special values
        // mixed in so that NaN, signed zeros and overflow meet the min/max.
        const auto value = [&] { return trial % 4 == 0 ? plain(random) : values[pick(random)]; };
        // The matrix is plain when trial is a multiple of 3 or 4, the box when it is a multiple of
        // 4. Half of the trials therefore draw both from values.
        Matrix4x4f m;
        for (float& element : m.m_Data)
            element = trial % 3 == 0 ? plain(random) * 0.01f : value();
        // Minimum and maximum are drawn independently, so inverted boxes are compared too.
        const MinMaxAABB box{Vector3f(value(), value(), value()), Vector3f(value(), value(), value())};
        MinMaxAABB moved;
        TransformMinMaxAABB(box, m, moved);
        const MinMaxAABB expected = TransformCornerByCorner(box, m);
        ASSERT_TRUE(SameBoxBits(moved, expected)) << "trial " << trial;
    }
    // Zeros of both signs, which the order of the corners decides.
    Matrix4x4f flip;
    // Negating the x scale mirrors x, so a product such as -1 * 0.0 gives -0.0.
    flip.m_Data[0] = -1.0f;
    for (const float zero : {0.0f, -0.0f})
    {
        const MinMaxAABB flat{Vector3f(zero, -zero, zero), Vector3f(-zero, zero, zero)};
        MinMaxAABB moved;
        TransformMinMaxAABB(flat, flip, moved);
        const MinMaxAABB expected = TransformCornerByCorner(flat, flip);
        EXPECT_TRUE(SameBoxBits(moved, expected));
    }
}

TEST(Intersection, ClipPolygonByPlane)
{
    const Vector3f triangle[3] = {Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(0, 2, 0)};
    Vector3f out[8], added[8];
    // outCount starts at 9, a count this triangle cannot give, so a call that failed to write it
    // would show.
    std::uint8_t outCount = 9, addedCount = 0;
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, MakePlane(0, 1, 0, 0), outCount, out, addedCount, added));
    ASSERT_EQ(outCount, 3);
    // The kept vertices come out starting at input vertex 1 and ending with vertex 0. The winding
    // is preserved, but output indices do not match input indices.
    EXPECT_EQ(out[0], triangle[1]);
    EXPECT_EQ(out[1], triangle[2]);
    EXPECT_EQ(out[2], triangle[0]);
    EXPECT_EQ(addedCount, 0);

    // The flipped plane keeps y <= 0, so nothing remains: the call returns false with a count of
    // 0. Two vertices are refused as well, even though both are in front.
    EXPECT_FALSE(ClipPolygonByPlane(3, triangle, MakePlane(0, -1, 0, 0), outCount, out, addedCount, added));
    EXPECT_EQ(outCount, 0);
    EXPECT_FALSE(ClipPolygonByPlane(2, triangle, MakePlane(0, 1, 0, 0), outCount, out, addedCount, added));

    // Cut at y = 1.5: one vertex lost, two crossings gained.
    ASSERT_TRUE(ClipPolygonByPlane(3, triangle, MakePlane(0, -1, 0, 1.5f), outCount, out, addedCount, added));
    // The crossings are (0.5, 1.5, 0) and (0, 1.5, 0). They count in the output polygon, 2 kept +
    // 2 new = 4, and are also reported separately as new vertices.
    EXPECT_EQ(outCount, 4);
    EXPECT_EQ(addedCount, 2);
}

TEST(Intersection, SpheresAgainstBoxes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The point is 2 outside the box in x, 0 in y and 2 in z, so the squared distance is 4 + 0 + 4
    // = 8.
    EXPECT_EQ(SqrDistancePointAABB(Vector3f(3, 0, -3), box), 8.0f);
    EXPECT_TRUE(IntersectAABBSphere(box, Sphere{Vector3f(2, 0, 0), 1.5f}));
    // The sphere centre is exactly 1 from the face at x = 1, and touching is a miss here, unlike
    // in the plane tests.
    EXPECT_FALSE(IntersectAABBSphere(box, Sphere{Vector3f(2, 0, 0), 1.0f}));

    Matrix4x4f scaled;
    // Scaling by 4 and moving by 10 makes the box span 6 to 14 in x. A centre at 14.5 is 0.5 away
    // and hits with radius 1; one at 15.5 is 1.5 away and misses.
    scaled.Scale(Vector3f(4, 1, 1));
    scaled.SetPosition(Vector3f(10, 0, 0));
    // Centre inside the non-uniformly scaled box, radius smaller than the box.
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, scaled, 2, Sphere{Vector3f(12, 0, 0), 0.1f}));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, scaled, 2, Sphere{Vector3f(14.5f, 0, 0), 1.0f}));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, scaled, 2, Sphere{Vector3f(15.5f, 0, 0), 1.0f}));

    Matrix4x4f uniform;
    uniform.Scale(Vector3f(2, 2, 2));
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, uniform, 1, Sphere{Vector3f(2.5f, 0, 0), 1.0f}));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, uniform, 1, Sphere{Vector3f(3.5f, 0, 0), 1.0f}));
    // The same sphere hit the box scaled to 2. Unscaled, the face is at x = 1, so the distance is
    // 1.5 and the sphere misses.
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, Matrix4x4f(), 0, Sphere{Vector3f(2.5f, 0, 0), 1.0f}));
}

TEST(Intersection, RayTriangleAndFrustumSpheres)
{
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    float t = -1.0f;
    EXPECT_TRUE(IntersectRayTriangle(Ray{Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, -1)}, a, b, c, t));
    EXPECT_EQ(t, 1.0f);
    // Here x + y = 1.5, beyond the edge from b to c where x + y = 1. The next ray points away, so
    // the triangle behind its origin must not count.
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0.75f, 0.75f, 1), Vector3f(0, 0, -1)}, a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray{Vector3f(0.25f, 0.25f, 1), Vector3f(0, 0, 1)}, a, b, c));

    // All four lie on the unit sphere and not in one plane; coplanar points would not determine a
    // single sphere.
    const Vector3f points[4] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f centre;
    float radius = 0;
    CalculateSphereThroughFourPoints(points, centre, radius);
    EXPECT_NEAR(radius, 1.0f, 1e-6f);
    EXPECT_NEAR(Magnitude(centre), 0.0f, 1e-6f);

    Vector3f cube[8], slice[8];
    GetFrustumCornersFromInverseMatrix(Matrix4x4f(), cube);
    // The factors place the two ends of the slice along each near-to-far edge: 0 keeps corner 0,
    // and 0.5 puts corner 4 halfway between z = -1 and z = 1, at z = 0.
    LerpFrustumCorners(cube, slice, 0.0f, 0.5f);
    EXPECT_EQ(slice[0], cube[0]);
    EXPECT_EQ(slice[4], Vector3f(-1, -1, 0));
    CalculateFrustumSliceBoundingSphere(cube, centre, radius);
    // The bounding sphere of this cube reaches from its centre to a corner, sqrt(1 + 1 + 1).
    EXPECT_NEAR(radius, std::sqrt(3.0f), 1e-5f);
}
} // namespace

namespace
{
TEST(Intersection, ClippedPolyhedronBoundsClampXAndY)
{
    // A quad at z = 0.5 and one behind the plane z >= 0.
    const Vector3f vertices[8] = {Vector3f(-3, -0.5f, 0.5f), Vector3f(0.5f, -0.5f, 0.5f), Vector3f(0.5f, 4, 0.5f),
                                  Vector3f(-3, 4, 0.5f),     Vector3f(0, 0, -1),          Vector3f(1, 0, -1),
                                  Vector3f(1, 1, -1),        Vector3f(0, 1, -1)};
    const std::uint8_t counts[2] = {4, 4};
    const float inf = std::numeric_limits<float>::infinity();
    // Inverted infinite bounds let the first kept vertex set both minimum and maximum.
    MinMaxAABB bounds{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf)};
    CalculateClippedPolyhedronBounds(vertices, counts, 2, MakePlane(0, 0, 1, 0), Matrix4x4f(), bounds);
    // Clamping turns x = -3 into -1 and y = 4 into 1 but leaves z alone. A minimum z of 0.5 also
    // shows that the quad at z = -1 added nothing.
    EXPECT_EQ(bounds.m_Min, Vector3f(-1, -0.5f, 0.5f));
    EXPECT_EQ(bounds.m_Max, Vector3f(0.5f, 1, 0.5f));
}

TEST(Intersection, LightExtrudedHullPoints)
{
    Vector3f cube[8];
    GetFrustumCornersFromInverseMatrix(Matrix4x4f(), cube);
    dynamic_array<Vector3f> points;
    // Wholly inside: every corner of the six quads, each followed by its
    // exit through the far face along -direction.
    CalculateLightExtrudedHullPoints(cube, Vector3f(0, 0, 1), MinMaxAABB{Vector3f(-2, -2, -2), Vector3f(2, 2, 2)},
                                     points);
    // Six quads of four corners give 24 vertices, each paired with its exit point. Corners shared
    // by several quads are repeated, not merged.
    ASSERT_EQ(points.size(), 48u);
    for (std::size_t i = 0; i < points.size(); i += 2)
        EXPECT_EQ(points[i + 1], Vector3f(points[i].x, points[i].y, -2)) << i;

    // Cut by z >= 0: every kept vertex lies in the box.
    points.clear();
    const MinMaxAABB half{Vector3f(-2, -2, 0), Vector3f(2, 2, 2)};
    CalculateLightExtrudedHullPoints(cube, Vector3f(0, 0, 1), half, points);
    // Without this check the loop below would pass on an empty result.
    ASSERT_FALSE(points.empty());
    for (const Vector3f& p : points)
        EXPECT_GE(p.z, -1e-6f);

    // Cleared so that the emptiness check speaks for this call alone; the box from 5 to 6 lies
    // wholly apart from the cube.
    points.clear();
    CalculateLightExtrudedHullPoints(cube, Vector3f(0, 0, 1), MinMaxAABB{Vector3f(5, 5, 5), Vector3f(6, 6, 6)},
                                     points);
    EXPECT_TRUE(points.empty());
}
} // namespace
