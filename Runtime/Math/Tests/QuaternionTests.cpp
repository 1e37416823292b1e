/*
 * Checks quaternion products, interpolation, look rotations and the conversions to and from axis
 * and angle, Euler angles and matrices. Since q and -q describe one rotation, many checks compare
 * the rotation or its effect on a vector instead of the four components. The Euler tests look up
 * the axis sequence of an order by its enum value and rebuild the expected result from single-axis
 * rotations. Bitwise checks guard results whose evaluation order is fixed or whose values are
 * exact.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
// The letters follow the product from left to right, so the last letter names the rotation applied
// first: kZYX is qz * qy * qx, with x first.
constexpr RotationOrder kAllOrders[] = {RotationOrder::kZYX, RotationOrder::kYZX, RotationOrder::kXZY,
                                        RotationOrder::kZXY, RotationOrder::kYXZ, RotationOrder::kXYZ};

// Axis index of the rotation applied first, second and last for each order.
struct OrderAxes
{
    int first, middle, last;
};
// Indexed by int(order), so the entries must stay in the numeric order of RotationOrder. Entry 4,
// for kYXZ, turns about z, then x, then y.
constexpr OrderAxes kOrderAxes[] = {
    {0, 1, 2},  // qz * qy * qx
    {0, 2, 1},  // qy * qz * qx
    {1, 2, 0},  // qx * qz * qy
    {1, 0, 2},  // qz * qx * qy
    {2, 0, 1},  // qy * qx * qz
    {2, 1, 0},  // qx * qy * qz
};

// Reference rotation written straight from the half-angle formula, without the conversions under
// test. For an angle of pi / 2, w and the chosen component are both about 0.7071. The axis must be
// 0, 1 or 2, as the other components stay 0 and w is already set.
Quaternionf AxisRotation(int axis, float angle)
{
    Quaternionf q(0.0f, 0.0f, 0.0f, std::cos(angle * 0.5f));
    q[axis] = std::sin(angle * 0.5f);
    return q;
}

// Tells 0 from -0 and q from -q, so it suits results that must match to the last bit.
bool SameBits(const Quaternionf& a, const Quaternionf& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Same rotation: q and -q are.
::testing::AssertionResult SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // Both inputs need unit length. The dot product is then, up to sign, the cosine of half the
    // angle between the rotations, so a tolerance of 1e-6 still admits about 0.0028 radians.
    if (std::fabs(std::fabs(Dot(a, b)) - 1.0f) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}
} // namespace

TEST(QuaternionTest, ProductAppliesTheRightFactorFirst)
{
    const Quaternionf rotateZ = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    const Quaternionf rotateX = AxisAngleToQuaternion(Vector3f::xAxis, kPI / 2);
    // x axis: turned to y by rotateZ, then to z by rotateX.
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(rotateX * rotateZ, Vector3f::xAxis), Vector3f::zAxis, 1e-6f));
    // In the other order rotateX leaves the x axis alone and rotateZ then turns it to y.
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(rotateZ * rotateX, Vector3f::xAxis), Vector3f::yAxis, 1e-6f));

    const Quaternionf q = NormalizeSafe(Quaternionf(1, 2, 3, 4));
    EXPECT_TRUE(CompareApproximately(q * Inverse(q), Quaternionf::identity, 1e-6f));
    EXPECT_TRUE(SameBits(Conjugate(q), Quaternionf(-q.x, -q.y, -q.z, q.w)));
}

TEST(QuaternionTest, NormalizeSafeTurnsShortQuaternionsIntoTheIdentity)
{
    struct Case
    {
        const char* name;
        Quaternionf in;
        Quaternionf expected;
    };
    // At length 9e-6 the direction is given up and the identity returned. (0, 0, 3, 4) has length
    // 5 and becomes (0, 0, 0.6, 0.8). Normalising keeps the sign, so w = -2 gives -1 and not the
    // identity's 1.
    const Case cases[] = {
        {"zero", Quaternionf(0, 0, 0, 0), Quaternionf::identity},
        {"below threshold", Quaternionf(0, 9e-6f, 0, 0), Quaternionf::identity},
        {"scaled", Quaternionf(0, 0, 3, 4), Quaternionf(0, 0, 0.6f, 0.8f)},
        {"negative", Quaternionf(0, 0, 0, -2), Quaternionf(0, 0, 0, -1)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(CompareApproximately(NormalizeSafe(c.in), c.expected, 1e-6f)) << c.name;
}

TEST(QuaternionTest, AxisAngleConversions)
{
    struct Case
    {
        const char* name;
        Vector3f axis;
        float angle;
        Vector3f from, to;
    };
    const Case cases[] = {
        {"quarter turn about z", Vector3f(0, 0, 1), kPI / 2, Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {"unnormalised axis", Vector3f(0, 5, 0), kPI, Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},
        {"negative angle", Vector3f(1, 0, 0), -kPI / 2, Vector3f(0, 1, 0), Vector3f(0, 0, -1)},
        {"zero axis is no rotation", Vector3f(0, 0, 0), 1.0f, Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        const Quaternionf q = AxisAngleToQuaternion(c.axis, c.angle);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-6f) << c.name;
        EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, c.from), c.to, 1e-6f)) << c.name;

        Vector3f axis;
        float angle = -1.0f;
        QuaternionToAxisAngle(q, axis, angle);
        // Compared as rotations because axis and angle are not unique: -pi / 2 about x equals pi /
        // 2 about -x.
        EXPECT_TRUE(SameRotation(AxisAngleToQuaternion(axis, angle), q, 1e-6f)) << c.name;
        // This covers the zero axis case too, where the quaternion holds no direction and a
        // default axis has to be returned.
        EXPECT_NEAR(Magnitude(axis), 1.0f, 1e-6f) << c.name;
    }

    // No rotation: angle 0 about the x axis.
    Vector3f axis;
    float angle = -1.0f;
    QuaternionToAxisAngle(Quaternionf::identity, axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3f::xAxis);
}

TEST(QuaternionTest, SlerpTakesTheShorterArc)
{
    const Quaternionf a = Quaternionf::identity;
    const Quaternionf b = AxisAngleToQuaternion(Vector3f::yAxis, 2.0f);
    EXPECT_TRUE(CompareApproximately(Slerp(a, b, 0.0f), a, 1e-6f));
    EXPECT_TRUE(CompareApproximately(Slerp(a, b, 1.0f), b, 1e-6f));
    // A quarter of the 2 radian turn is 0.5 radians, so the angle grows evenly with t.
    EXPECT_TRUE(CompareApproximately(Slerp(a, b, 0.25f), AxisAngleToQuaternion(Vector3f::yAxis, 0.5f), 1e-6f));

    // -b is the same rotation; the path goes the short way, not through 2 pi - 2.
    EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), AxisAngleToQuaternion(Vector3f::yAxis, 1.0f), 1e-6f));

    // q and -q: the second is negated first, so the result is q.
    const Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_TRUE(CompareApproximately(Slerp(q, -q, 0.5f), q, 1e-6f));
}

TEST(QuaternionTest, SlerpOfNearlyEqualInputsIsNormalisedLerp)
{
    // Cosine exactly 0.95: the linear path, divided by its length.
    const Quaternionf a(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternionf b(0.31224990f, 0.0f, 0.0f, 0.95f);
    // Guards the premise of the test: the constants must give exactly the cosine at which the
    // linear path still applies.
    ASSERT_EQ(Dot(a, b), 0.95f);
    for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        // Written in the order of operations that Slerp has to use, since a bitwise match leaves
        // no room for different rounding.
        const Quaternionf lerped = a + (b - a) * t;
        EXPECT_TRUE(SameBits(Slerp(a, b, t), lerped / Magnitude(lerped))) << t;
    }

    // Just below: the spherical formula.
    const Quaternionf c(0.31224993f, 0.0f, 0.0f, 0.9499999f);
    ASSERT_LT(Dot(a, c), 0.95f);
    const float t = 0.3f;
    const float angle = std::acos(Dot(a, c));
    // Both weights are summed before the single division; dividing each weight first could change
    // the last bit. The divisor is about 0.312 here, but it would shrink towards 0 as the inputs
    // approach each other, which is what the linear path avoids.
    const Quaternionf expected = (a * std::sin((1.0f - t) * angle) + c * std::sin(t * angle)) / std::sin(angle);
    EXPECT_TRUE(SameBits(Slerp(a, c, t), expected));
}

TEST(QuaternionTest, FromRotationMatrixTakesEachBranch)
{
    struct Case
    {
        const char* name;
        Vector3f diagonal;  // Rotations by 0 or pi about an axis are diagonal.
        Quaternionf expected;
    };
    const Case cases[] = {
        {"identity (trace branch)", Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1)},
        {"half turn about x (i = 0)", Vector3f(1, -1, -1), Quaternionf(1, 0, 0, 0)},
        {"half turn about y (i = 1)", Vector3f(-1, 1, -1), Quaternionf(0, 1, 0, 0)},
        {"half turn about z (i = 2)", Vector3f(-1, -1, 1), Quaternionf(0, 0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3 m;
        // SetScale serves to build the diagonal matrix. (1, -1, -1) keeps x and flips y and z, a
        // half turn about x. Its trace is -1 and w is 0, so the component has to be found from the
        // largest diagonal entry.
        m.SetScale(c.diagonal);
        EXPECT_TRUE(SameBits(QuaternionFromRotationMatrix(m), c.expected)) << c.name;
        Matrix4x4f m4;
        m4.SetScale(c.diagonal);
        EXPECT_TRUE(SameBits(QuaternionFromRotationMatrix(m4), c.expected)) << c.name;
    }

    // Round trip over random rotations (covering both branches), and the
    // result is normalised even for a scaled matrix.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        const Quaternionf q = NormalizeSafe(Quaternionf(value(rng), value(rng), value(rng), value(rng)));
        Matrix4x4f m = RotationMatrixFromQuaternion(q);
        EXPECT_TRUE(SameRotation(QuaternionFromRotationMatrix(m), q, 1e-5f)) << i;
        // Doubling the matrix breaks the premise that its columns have unit length, so the result
        // has length 1 only if it is normalised. Just the length is checked for this case.
        m.Scale(Vector3f(2, 2, 2));
        const Quaternionf fromScaled = QuaternionFromRotationMatrix(m);
        EXPECT_NEAR(Magnitude(fromScaled), 1.0f, 1e-6f) << i;
    }
}

TEST(QuaternionTest, EulerToQuaternionOfASingleAngleIsThatAxisRotation)
{
    // Every order gives exactly the axis rotation when only one angle is set.
    for (int axis = 0; axis < 3; ++axis)
        for (RotationOrder order : kAllOrders)
        {
            Vector3f euler;
            // One component is set, so the test counts on a default-constructed Vector3f being
            // zero.
            euler[axis] = 0.8f;
            EXPECT_TRUE(SameBits(EulerToQuaternion(euler, order), AxisRotation(axis, 0.8f)))
                << "axis " << axis << " order " << int(order);
        }
}

TEST(QuaternionTest, EulerToQuaternionAppliesTheAxesInOrder)
{
    const Vector3f euler(0.3f, -1.1f, 2.0f);
    for (RotationOrder order : kAllOrders)
    {
        const OrderAxes axes = kOrderAxes[int(order)];
        const Vector3f v(1.0f, 2.0f, 3.0f);
        // Rotating the vector three times in table order keeps quaternion products out of the
        // expected value, so a wrong factor order in EulerToQuaternion cannot cancel out.
        Vector3f expected = RotateVectorByQuat(AxisRotation(axes.first, euler[axes.first]), v);
        expected = RotateVectorByQuat(AxisRotation(axes.middle, euler[axes.middle]), expected);
        expected = RotateVectorByQuat(AxisRotation(axes.last, euler[axes.last]), expected);
        EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(EulerToQuaternion(euler, order), v), expected, 1e-5f))
            << "order " << int(order);
    }
    // Out-of-range orders are caller errors and give the identity.
    EXPECT_TRUE(SameBits(EulerToQuaternion(euler, static_cast<RotationOrder>(6)), Quaternionf::identity));
}

TEST(QuaternionTest, EulerFromQuaternionInvertsEulerToQuaternion)
{
    std::mt19937 rng(23);
    // The ranges stay inside those where the angles are unique: below pi for the outer two and
    // below pi / 2 for the middle one. Beyond them another triple describes the same rotation and
    // could come back instead.
    std::uniform_real_distribution<float> outer(-3.1f, 3.1f);
    std::uniform_real_distribution<float> middle(-1.5f, 1.5f);
    for (RotationOrder order : kAllOrders)
    {
        const OrderAxes axes = kOrderAxes[int(order)];
        EXPECT_EQ(EulerFromQuaternion(Quaternionf::identity, order), Vector3f::zero) << int(order);
        for (int i = 0; i < 100; ++i)
        {
            Vector3f euler;
            euler[axes.first] = outer(rng);
            euler[axes.middle] = middle(rng);
            euler[axes.last] = outer(rng);
            // The tolerance is loose because the cosine of a middle angle of 1.5 is just 0.07, and
            // angles recovered so close to the lock magnify rounding errors.
            const Vector3f back = EulerFromQuaternion(EulerToQuaternion(euler, order), order);
            EXPECT_TRUE(CompareApproximately(back, euler, 2e-3f))
                << "order " << int(order) << " (" << euler.x << ", " << euler.y << ", " << euler.z << ") -> ("
                << back.x << ", " << back.y << ", " << back.z << ")";
        }
    }
}

TEST(QuaternionTest, EulerFromQuaternionAtGimbalLock)
{
    // The quarter turn about x with order 4: lock term -0.5; x = pi/2 and
    // the two other angles 0.
    const Vector3f e = EulerFromQuaternion(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f), RotationOrder::kYXZ);
    // x is the middle axis of kYXZ, so this quarter turn sits right at the lock.
    EXPECT_NEAR(e.x, kPI / 2, 1e-3f);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_EQ(e.z, 0.0f);

    // For every order with the middle angle at +-90 degrees: the first angle
    // becomes 0 and the last takes the whole turn about the locked axis.
    std::mt19937 rng(29);
    std::uniform_real_distribution<float> outer(-1.2f, 1.2f);
    for (RotationOrder order : kAllOrders)
    {
        const OrderAxes axes = kOrderAxes[int(order)];
        for (float sign : {1.0f, -1.0f})
            for (int i = 0; i < 20; ++i)
            {
                Vector3f euler;
                // With the middle angle at 90 degrees the outer axes coincide, and only the sum or
                // difference of their angles is determined. A first angle of 0.3 and a last of 0.5
                // come back as 0 and either 0.8 or 0.2, depending on order and sign.
                euler[axes.first] = outer(rng);
                euler[axes.middle] = sign * kPI / 2;
                euler[axes.last] = outer(rng);
                const Quaternionf q = EulerToQuaternion(euler, order);
                const Vector3f locked = EulerFromQuaternion(q, order);
                EXPECT_EQ(locked[axes.first], 0.0f) << int(order);
                EXPECT_NEAR(locked[axes.middle], euler[axes.middle], 1e-3f) << int(order);
                // The split between the outer angles cannot be recovered, so the rotations are
                // compared and not the triples.
                EXPECT_TRUE(SameRotation(EulerToQuaternion(locked, order), q, 1e-5f))
                    << "order " << int(order) << " sign " << sign << " i " << i;
            }
    }
}

TEST(QuaternionTest, LookDirection)
{
    struct Case
    {
        const char* name;
        Vector3f forward, up;
        bool ok;
        Vector3f expectedForward, expectedUp;
    };
    // Forward keeps its direction and up gives way: (0, 1, 1) loses its part along (0, 0, -1) and
    // becomes (0, 1, 0). A forward too short to normalise, or an up parallel to it, defines no
    // frame and is refused.
    const Case cases[] = {
        {"identity", Vector3f(0, 0, 1), Vector3f(0, 1, 0), true, Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
        {"unnormalised", Vector3f(5, 0, 0), Vector3f(0, 3, 0), true, Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {"up not perpendicular", Vector3f(0, 0, -1), Vector3f(0, 1, 1), true, Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {"zero forward", Vector3f(0, 0, 0), Vector3f(0, 1, 0), false, Vector3f(), Vector3f()},
        {"tiny forward", Vector3f(0, 0, 5e-6f), Vector3f(0, 1, 0), false, Vector3f(), Vector3f()},
        {"up along forward", Vector3f(0, 2, 0), Vector3f(0, 1, 0), false, Vector3f(), Vector3f()},
    };
    for (const Case& c : cases)
    {
        Matrix3x3 m;
        m.SetScale(Vector3f(7, 7, 7));
        // Unusual start values make the two failure results visible: the scale by 7 must be
        // replaced, while q must keep 1, 2, 3, 4.
        Quaternionf q(1, 2, 3, 4);
        EXPECT_EQ(MatrixFromLookDirection(c.forward, c.up, m), c.ok) << c.name;
        EXPECT_EQ(QuaternionFromLookDirection(c.forward, c.up, q), c.ok) << c.name;
        if (c.ok)
        {
            // Column 2 is the image of the z axis and column 1 that of the y axis, so matrix and
            // quaternion are held to the same frame.
            EXPECT_TRUE(CompareApproximately(m.GetColumn(2), c.expectedForward, 1e-6f)) << c.name;
            EXPECT_TRUE(CompareApproximately(m.GetColumn(1), c.expectedUp, 1e-6f)) << c.name;
            EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::zAxis), c.expectedForward, 1e-6f)) << c.name;
            EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f::yAxis), c.expectedUp, 1e-6f)) << c.name;
        }
        else
        {
            // The matrix falls back to the identity; the quaternion is untouched.
            EXPECT_TRUE(std::memcmp(&m, &Matrix3x3::identity, sizeof(m)) == 0) << c.name;
            EXPECT_TRUE(SameBits(q, Quaternionf(1, 2, 3, 4))) << c.name;
        }
    }
}
