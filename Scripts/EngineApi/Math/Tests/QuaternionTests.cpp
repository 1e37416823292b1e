/*
 * Exercises quaternion, plane and ray arithmetic through their C++ interface, with exact
 * comparison where the result is fixed to the bit or the number and a small tolerance where
 * trigonometry is involved. Tables hold the cases whose edges matter: angle wrapping, rays that
 * miss, and Euler angles that must survive a round trip. Boxed values and text go through the
 * shared test helpers, so the script runtime has to be up.
 */
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrvanEngine;
using namespace ScriptMathTests;

namespace
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
}

TEST(ScriptQuaternion, RotatingAVectorMatchesItsGoldenBits)
{
    // The squared length here is 0.95, so the input is not a unit quaternion and is used as it
    // stands. The expected vector is about (3.83, -1.34, 1.95).
    const Vector3 rotated = Quaternion(0.1f, 0.2f, 0.3f, 0.9f) * Vector3(1.5f, -2.5f, 3.5f);
    EXPECT_EQ(Bits(rotated.x), 0x40751EB8u);
    EXPECT_EQ(Bits(rotated.y), 0xBFAB851Du);
    EXPECT_EQ(Bits(rotated.z), 0x3FF99998u);
}

TEST(ScriptQuaternion, EulerRoundTripsThroughTheInternalCalls)
{
    struct Case
    {
        const char* name;
        // Angles at or above zero and below a full turn, so that they can come back as the same
        // numbers and not as an equivalent turn.
        Vector3 degrees;
    };
    const Case kCases[] = {
        {"identity", Vector3(0, 0, 0)},
        {"yaw", Vector3(0, 90, 0)},
        {"mixed", Vector3(30, 45, 60)},
    };
    for (const Case& c : kCases)
    {
        const Vector3 back = Quaternion::Euler(c.degrees.x, c.degrees.y, c.degrees.z).get_eulerAngles();
        EXPECT_NEAR(back.x, c.degrees.x, 1e-3f) << c.name;
        EXPECT_NEAR(back.y, c.degrees.y, 1e-3f) << c.name;
        EXPECT_NEAR(back.z, c.degrees.z, 1e-3f) << c.name;
    }
    // The pole: the z angle is exactly 0 and the turn lands in y.
    const Vector3 pole = Quaternion::Euler(90, 0, 0).get_eulerAngles();
    EXPECT_NEAR(pole.x, 90.0f, 1e-3f);
    EXPECT_EQ(pole.z, 0.0f);

    // A quarter turn about z carries the x axis onto the y axis, which fixes the direction of
    // rotation.
    const Vector3 turned = Quaternion::Euler(0, 0, 90) * Vector3(1, 0, 0);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    Quaternion q = Quaternion::get_identity();
    q.set_eulerAngles(Vector3(0, 90, 0));
    EXPECT_NEAR(q.get_eulerAngles().y, 90.0f, 1e-3f);
}

TEST(ScriptQuaternion, MakePositiveWrapsEachComponentOnce)
{
    struct Case
    {
        float in;
        float out;
    };
    // At most one turn is added or taken away: -400 becomes -40 and 720 becomes 360. Values just
    // below zero are left alone, as -0.001 shows, while 359.999 is already pulled down. That
    // result is written as a subtraction because the rounded difference does not have the bits of
    // -0.001f.
    const Case kCases[] = {
        {-1.0f, 359.0f}, {-0.001f, -0.001f}, {359.999f, 359.999f - 360.0f}, {0.0f, 0.0f}, {-400.0f, -40.0f},
        {720.0f, 360.0f},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Quaternion::MakePositive(Vector3(c.in, 0, 0)).x, c.out) << c.in;
    // -1 degree comes back from the rotation as 359.
    EXPECT_NEAR(Quaternion::Euler(0, -1, 0).get_eulerAngles().y, 359.0f, 1e-3f);
}

TEST(ScriptQuaternion, InequalityAndEquals)
{
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    // The negated quaternion describes the same rotation, yet the operator reports it as
    // different.
    const Quaternion minus(-q.x, -q.y, -q.z, -q.w);
    EXPECT_FALSE(q != q);
    EXPECT_TRUE(q != minus);
    const Quaternion nan(kNaN, 0, 0, 1);
    // With a NaN on the left the inequality is false, even against an ordinary rotation, so a
    // false result does not prove that two values are equal.
    EXPECT_FALSE(nan != q);
    EXPECT_FALSE(nan != nan);
    // Equals follows other rules than the operator: -0 matches 0, NaN matches NaN, and a Vector4
    // with the same four numbers is refused for its type.
    EXPECT_TRUE(Quaternion(0, 0, 0, 1).Equals(Box(Quaternion(-0.0f, 0, -0.0f, 1))));
    EXPECT_TRUE(nan.Equals(Box(nan)));
    EXPECT_FALSE(q.Equals(Box(Vector4(q.x, q.y, q.z, q.w))));
}

TEST(ScriptQuaternion, InverseIsTheConjugateAndSlerpClamps)
{
    // The squared length is 30, and the result is not divided by it: x, y and z change sign and w
    // stays 4.
    const Quaternion inverse = Quaternion::Inverse(Quaternion(1, 2, 3, 4));
    EXPECT_EQ(inverse.x, -1.0f);
    EXPECT_EQ(inverse.y, -2.0f);
    EXPECT_EQ(inverse.z, -3.0f);
    EXPECT_EQ(inverse.w, 4.0f);
    const Quaternion from = Quaternion::get_identity();
    const Quaternion to = Quaternion::Euler(0, 90, 0);
    // A factor of 5 is held at 1, so the result is the end rotation and nothing beyond it.
    const Quaternion end = Quaternion::Slerp(from, to, 5.0f);
    EXPECT_NEAR(end.y, to.y, 1e-6f);
    EXPECT_NEAR(end.w, to.w, 1e-6f);
    // Two turns of 45 degrees about y combine to the 90 degree turn.
    const Quaternion product = Quaternion::Euler(0, 45, 0) * Quaternion::Euler(0, 45, 0);
    EXPECT_NEAR(product.y, to.y, 1e-6f);
}

TEST(ScriptPlane, DistanceUsesTheGivenNormal)
{
    const Vector3 point(1, 2, 3);
    const Plane unit(Vector3(0, 1, 0), point);
    EXPECT_EQ(unit.get_distance(), -2.0f);
    EXPECT_EQ(Vector3::Dot(unit.get_normal(), point) + unit.get_distance(), 0.0f);
    // The stored normal is scaled to length 1, but the distance comes from the normal as given:
    // -(2 * 2) = -4.
    const Plane twice(Vector3(0, 2, 0), point);
    EXPECT_EQ(twice.get_normal().y, 1.0f);
    EXPECT_EQ(twice.get_distance(), -4.0f);

    // Starts with a nonzero normal and distance so that both are seen to be overwritten. Points on
    // one line span no area, which leaves a zero normal.
    Plane collinear(Vector3(0, 1, 0), 5.0f);
    collinear.Set3Points(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
    EXPECT_EQ(collinear.get_normal().get_sqrMagnitude(), 0.0f);
    EXPECT_EQ(collinear.get_distance(), 0.0f);
}

TEST(ScriptPlane, RaycastReportsParallelAndBehindHits)
{
    const Plane floor(Vector3(0, 1, 0), Vector3(0, 0, 0));
    struct Case
    {
        const char* name;
        Ray ray;
        bool hit;
        float enter;
    };
    const Case kCases[] = {
        {"down onto it", Ray(Vector3(0, 5, 0), Vector3(0, -1, 0)), true, 5.0f},
        {"parallel", Ray(Vector3(0, 5, 0), Vector3(1, 0, 0)), false, 0.0f},
        {"pointing away", Ray(Vector3(0, 5, 0), Vector3(0, 1, 0)), false, -5.0f},
    };
    for (const Case& c : kCases)
    {
        // The starting 99 is a value no row expects, so it shows that Raycast writes the distance
        // on a miss too: 0 for a parallel ray and -5 for a plane behind the origin.
        float enter = 99.0f;
        EXPECT_EQ(floor.Raycast(c.ray, &enter), c.hit) << c.name;
        EXPECT_EQ(enter, c.enter) << c.name;
    }
}

TEST(ScriptRay, DirectionIsNormalisedAndZeroStaysZero)
{
    const Ray ray(Vector3(1, 2, 3), Vector3(0, 0, 10));
    EXPECT_EQ(ray.get_direction().z, 1.0f);
    EXPECT_EQ(ray.GetPoint(2.0f).z, 5.0f);
    // A zero direction stays zero instead of turning into NaN, so every distance gives the origin.
    const Ray still(Vector3(1, 2, 3), Vector3(0, 0, 0));
    for (float d : {0.0f, 7.0f, -3.0f})
        EXPECT_TRUE(still.GetPoint(d) == Vector3(1, 2, 3)) << d;
    EXPECT_EQ(Scripting::ToUTF8(ray.ToString()), "Ray(from (1.0, 2.0, 3.0) toward (0.0, 0.0, 1.0))");
}
