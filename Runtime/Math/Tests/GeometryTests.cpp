/*
 * Checks bounding boxes, rectangles and the conversion of triangle strips to lists. Expected
 * values are mostly small numbers worked out by hand and compared exactly; the box transform is
 * instead checked by comparing two implementations on random input within a tolerance. The boxes
 * count their faces as inside, while the rectangles leave out their maximum edges, so touching
 * shapes give opposite answers in the two groups.
 */
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/IndexStrip.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Rectf.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(AABBTest, MinMaxEncapsulateAndContains)
{
    AABB box = AABB::FromMinMax(Vector3f(-1, 0, 2), Vector3f(3, 2, 4));
    // A box is stored as centre and half size: x from -1 to 3 gives centre 1 and extent 2. The
    // values here are exact in float, so equality can be used.
    EXPECT_EQ(box.m_Center, Vector3f(1, 1, 3));
    EXPECT_EQ(box.m_Extent, Vector3f(2, 1, 1));
    EXPECT_EQ(box.GetMin(), Vector3f(-1, 0, 2));
    EXPECT_EQ(box.GetMax(), Vector3f(3, 2, 4));

    // Faces are inside.
    EXPECT_TRUE(box.Contains(Vector3f(3, 2, 4)));
    EXPECT_TRUE(box.Contains(Vector3f(1, 1, 3)));
    EXPECT_FALSE(box.Contains(Vector3f(3.001f, 1, 3)));

    // The steps build on each other. The point raises the maximum y from 2 to 5 and leaves the
    // other faces alone.
    box.Encapsulate(Vector3f(0, 5, 3));
    EXPECT_EQ(box.GetMax(), Vector3f(3, 5, 4));
    EXPECT_EQ(box.GetMin(), Vector3f(-1, 0, 2));
    // This box spans -11 to -9 on x and -1 to 1 on y and z, so it lowers the minimum on all three
    // axes.
    box.Encapsulate(AABB(Vector3f(-10, 0, 0), Vector3f(1, 1, 1)));
    EXPECT_EQ(box.GetMin(), Vector3f(-11, -1, -1));
    // Each face moves out by the full amount, so the maximum (3, 5, 4) becomes (4, 6, 5).
    box.Expand(1.0f);
    EXPECT_EQ(box.GetMax(), Vector3f(4, 6, 5));
}

TEST(AABBTest, TransformAABB)
{
    // Quarter turn about z: center (1, 0, 0) moves to (0, 1, 0), the unit
    // cube's extent stays (1, 1, 1).
    Matrix4x4f rotation = RotationMatrixFromQuaternion(AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2));
    AABB out;
    TransformAABB(AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)), rotation, out);
    // pi / 2 is not exact in float, so the turned box is compared with a tolerance.
    EXPECT_TRUE(CompareApproximately(out.m_Center, Vector3f(0, 1, 0), 1e-6f));
    EXPECT_TRUE(CompareApproximately(out.m_Extent, Vector3f(1, 1, 1), 1e-6f));

    // The fast form and the eight-corner form agree for affine matrices,
    // including mirrored ones, and both may write over their input.
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f m;
        // Scales are drawn from -3 to 3, and an odd number of negative ones makes the matrix a
        // mirroring one.
        m.SetTRS(Vector3f(value(rng), value(rng), value(rng)),
                 AxisAngleToQuaternion(Vector3f(value(rng), value(rng), value(rng)), value(rng)),
                 Vector3f(value(rng), value(rng), value(rng)));
        // Abs keeps the half sizes from being negative, which would turn the box inside out.
        const AABB box(Vector3f(value(rng), value(rng), value(rng)), Abs(Vector3f(value(rng), value(rng), value(rng))));
        AABB fast = box, slow = box;
        // The same object is input and output, so an implementation that wrote a result before it
        // had finished reading the box would disagree with the other.
        TransformAABB(fast, m, fast);
        TransformAABBSlow(slow, m, slow);
        EXPECT_TRUE(CompareApproximately(fast.m_Center, slow.m_Center, 1e-4f)) << i;
        EXPECT_TRUE(CompareApproximately(fast.m_Extent, slow.m_Extent, 1e-4f)) << i;
    }
}

TEST(AABBTest, IntersectAABBAABB)
{
    struct Case
    {
        const char* name;
        AABB b;
        bool intersects;
    };
    const AABB a(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Both boxes have half size 1 in most rows, so on each axis they meet up to a centre distance
    // of 2, that value included: 2 touches, while 2.01 and 2.5 are apart. One separating axis is
    // enough to reject a pair.
    const Case cases[] = {
        {"same", a, true},
        {"overlapping", AABB(Vector3f(1.5f, 0.5f, 0), Vector3f(1, 1, 1)), true},
        {"touching faces", AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1)), true},
        {"touching corners", AABB(Vector3f(-2, 2, -2), Vector3f(1, 1, 1)), true},
        {"inside", AABB(Vector3f(0.2f, 0, 0), Vector3f(0.1f, 0.1f, 0.1f)), true},
        {"apart on z only", AABB(Vector3f(0, 0, 2.5f), Vector3f(1, 1, 1)), false},
        {"apart on x", AABB(Vector3f(-2.01f, 0, 0), Vector3f(1, 1, 1)), false},
    };
    for (const Case& c : cases)
    {
        // Both argument orders are tried, since the answer must not depend on which box comes
        // first.
        EXPECT_EQ(IntersectAABBAABB(a, c.b), c.intersects) << c.name;
        EXPECT_EQ(IntersectAABBAABB(c.b, a), c.intersects) << c.name;
    }
}

TEST(RectfTest, ContainsOverlapsAndIntersection)
{
    // Covers x from 10 to 40 and y from 20 to 60; the cases below are placed around these edges.
    const Rectf r(10, 20, 30, 40);
    EXPECT_EQ(r.GetXMax(), 40.0f);
    EXPECT_EQ(r.GetYMax(), 60.0f);
    EXPECT_EQ(r.GetCenter(), Vector2f(25, 40));

    // Half-open: the minimum edges are inside, the maximum edges outside.
    struct PointCase
    {
        Vector2f p;
        bool inside;
    };
    const PointCase points[] = {
        {Vector2f(10, 20), true}, {Vector2f(39.99f, 59.99f), true}, {Vector2f(40, 30), false},
        {Vector2f(20, 60), false}, {Vector2f(9.99f, 30), false},
    };
    for (const PointCase& c : points)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << ", " << c.p.y;

    struct RectCase
    {
        const char* name;
        Rectf other;
        bool overlaps;
        Rectf intersection;
    };
    // The touching row keeps its shared edge: x runs from 40 to min(40, 50) = 40, so the width is
    // 0 while the height stays 10. In the last row the maximum 40 lies below the minimum 100 and
    // is raised to it, giving size 0 instead of a negative one.
    const RectCase rects[] = {
        {"overlapping", Rectf(30, 50, 20, 20), true, Rectf(30, 50, 10, 10)},
        {"inside", Rectf(15, 25, 5, 5), true, Rectf(15, 25, 5, 5)},
        {"touching edge", Rectf(40, 20, 10, 10), false, Rectf(40, 20, 0, 10)},
        {"apart", Rectf(100, 100, 1, 1), false, Rectf(100, 100, 0, 0)},
    };
    for (const RectCase& c : rects)
    {
        EXPECT_EQ(r.Overlaps(c.other), c.overlaps) << c.name;
        EXPECT_EQ(c.other.Overlaps(r), c.overlaps) << c.name;
        EXPECT_EQ(Intersection(r, c.other), c.intersection) << c.name;
        // For these rectangles of positive size, an empty intersection and a failed overlap test
        // must go together, the touching edge included.
        EXPECT_EQ(Intersection(r, c.other).IsEmpty(), !c.overlaps) << c.name;
    }
    EXPECT_TRUE(Rectf(0, 0, -1, 5).IsEmpty());
    // The point lies between -1 and 0, where the rectangle would be if its negative width were
    // turned round.
    EXPECT_FALSE(Rectf(0, 0, -1, 5).Contains(Vector2f(-0.5f, 1)));
}

TEST(IndexStripTest, DropsDegenerateTrianglesAndKeepsWinding)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint16_t> strip;
        std::vector<std::uint16_t> triangles;
    };
    // The position in the strip, not the number of triangles kept, decides the swap. In the
    // stitched row the triangles at 2 to 5 are dropped, and 4, 5, 6 at position 6 is even, so it
    // keeps its order.
    const Case cases[] = {
        // Triangles at k = 0 and k = 3; k = 3 is odd, so its first two corners swap.
        {"joined strip", {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {"plain strip", {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"two strips stitched", {0, 1, 2, 3, 3, 4, 4, 5, 6}, {0, 1, 2, 2, 1, 3, 4, 5, 6}},
        {"all degenerate", {7, 7, 7, 7}, {}},
        {"first and last equal", {1, 2, 1}, {}},
        {"too short", {0, 1}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
    {
        const int count = static_cast<int>(c.strip.size());
        EXPECT_EQ(CountStripTriangles(c.strip.data(), count) * 3, static_cast<int>(c.triangles.size())) << c.name;
        // The three spare slots leave room for one triangle too many and keep the buffer non-empty
        // when no output is expected.
        std::vector<std::uint16_t> out(c.triangles.size() + 3, 0xFFFF);
        const int written = ConvertStripToTriangles(c.strip.data(), count, out.data());
        // A wrong count ends the test here, before it is used to cut the buffer down for the
        // comparison.
        ASSERT_EQ(written, static_cast<int>(c.triangles.size())) << c.name;
        out.resize(written);
        EXPECT_EQ(out, c.triangles) << c.name;
    }
}
