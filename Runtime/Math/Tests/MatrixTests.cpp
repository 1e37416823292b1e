/*
 * Checks the 4x4 and 3x3 matrix code: storage layout, builders, products, inversion, scale
 * classification and projections. The helpers in the unnamed namespace supply matrices written as
 * rows, garbage-filled targets and seeded random transforms, and compare either bit for bit or
 * within a tolerance. Bitwise comparison is used where the arithmetic is exact or its order is
 * fixed, a tolerance where two formulas may round differently. Builders and products checked early
 * on serve as references for the inversion and projection tests further down.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Quaternionf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{
// Lets a test write a matrix as it looks on paper. Going through Get(r, c) keeps the literals
// independent of the column-major storage: rows[0][3] lands in m_Data[12].
Matrix4x4f FromRows(const float (&rows)[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = value;
    return m;
}

// Negative zero passes because it compares equal to 0, while a NaN fails because it compares
// unequal to everything.
bool IsAllZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0f)
            return false;
    return true;
}

// Stricter than comparing floats with == in that it tells 0 from -0, and looser in that it accepts
// NaNs with identical bits. It fits only where both sides go through the same rounding steps or
// the values are exact.
bool SameBits(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
}

// The entries have no structure, so the bottom row is in general not (0, 0, 0, 1). Code that
// expects an affine input needs RandomRigid instead.
Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = value(rng);
    return m;
}

// Rotation plus translation, without scale. The axis need not have unit length because
// AxisAngleToQuaternion normalises it. C++ does not fix the order in which the arguments are
// evaluated, so one seed can give different matrices on different compilers; tests should check
// properties, not particular values.
Matrix4x4f RandomRigid(std::mt19937& rng)
{
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(value(rng), value(rng), value(rng)), value(rng));
    Matrix4x4f m;
    m.SetTranslationRotation(Vector3f(value(rng), value(rng), value(rng)), q);
    return m;
}

::testing::AssertionResult NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    if (Matrix4x4f::NearlyEqual(a, b, tolerance))
        return ::testing::AssertionSuccess();
    // Element i is row i % 4, column i / 4, so a mismatch at [12] lies in the x translation.
    auto result = ::testing::AssertionFailure();
    for (int i = 0; i < 16; ++i)
        result << "[" << i << "] " << a[i] << " vs " << b[i] << "; ";
    return result;
}
} // namespace

TEST(Matrix4x4fTest, ElementLayoutIsColumnMajorWithTranslationAt12)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(5.0f, 6.0f, 7.0f));
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[13], 6.0f);
    EXPECT_EQ(m[14], 7.0f);
    EXPECT_EQ(&m.Get(2, 1), &m.m_Data[2 + 4 * 1]);
    // Points pick up the translation, 1 + 5 = 6 in x, while vectors ignore it and come back
    // unchanged.
    EXPECT_EQ(m.MultiplyPoint3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(6.0f, 7.0f, 8.0f));
    EXPECT_EQ(m.MultiplyVector3(Vector3f(1.0f, 1.0f, 1.0f)), Vector3f(1.0f, 1.0f, 1.0f));
}

TEST(Matrix4x4fTest, ConstructionWritesAllSixteenElements)
{
    const Vector3f a(1, 2, 3), b(4, 5, 6), c(7, 8, 9), p(10, 11, 12);
    const Quaternionf q = AxisAngleToQuaternion(Vector3f(1, 1, 0), 0.7f);
    // Start every case from a matrix full of garbage so that an element a
    // builder forgets to write shows up.
    Matrix4x4f m = Filled(42.0f);
    m.SetIdentity();
    EXPECT_TRUE(SameBits(m, Matrix4x4f::identity));

    m = Filled(42.0f);
    m.SetScale(Vector3f(2, 3, 4));
    EXPECT_TRUE(SameBits(m, FromRows({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}})));

    m = Filled(42.0f);
    // The axes become columns here, whereas SetBasis below writes the same three vectors as rows,
    // which is the transpose.
    m.SetAxes(a, b, c);
    EXPECT_TRUE(SameBits(m, FromRows({{1, 4, 7, 0}, {2, 5, 8, 0}, {3, 6, 9, 0}, {0, 0, 0, 1}})));

    m = Filled(42.0f);
    m.SetAxesAndPosition(p, a, b, c);
    EXPECT_TRUE(SameBits(m, FromRows({{1, 4, 7, 10}, {2, 5, 8, 11}, {3, 6, 9, 12}, {0, 0, 0, 1}})));

    m = Filled(42.0f);
    m.SetBasis(a, b, c);
    EXPECT_TRUE(SameBits(m, FromRows({{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {0, 0, 0, 1}})));

    m = Filled(42.0f);
    // The comparison is bitwise, so the rotation part has to round exactly as
    // RotationMatrixFromQuaternion does.
    m.SetTranslationRotation(p, q);
    Matrix4x4f expected = RotationMatrixFromQuaternion(q);
    expected.SetPosition(p);
    EXPECT_TRUE(SameBits(m, expected));

    // T x R x S.
    m = Filled(42.0f);
    // Three different factors, one of them negative, show a scale that lands in the wrong column
    // or loses its sign. The product of three matrices rounds at more steps, hence the tolerance.
    m.SetTranslationRotationScale(p, q, Vector3f(2, -3, 0.5f));
    Matrix4x4f t, s;
    t.SetTranslate(p);
    s.SetScale(Vector3f(2, -3, 0.5f));
    EXPECT_TRUE(NearlyEqual(m, t * RotationMatrixFromQuaternion(q) * s, 1e-6f));

    Matrix3x3 m3;
    m3.SetColumn(0, a);
    m3.SetColumn(1, b);
    m3.SetColumn(2, c);
    m = Filled(42.0f);
    // The widening has to supply the fourth row and column itself; constructing a Matrix3x3 from
    // the result drops them again.
    m3.ToMatrix4x4(m);
    EXPECT_TRUE(SameBits(m, FromRows({{1, 4, 7, 0}, {2, 5, 8, 0}, {3, 6, 9, 0}, {0, 0, 0, 1}})));
    EXPECT_EQ(Matrix3x3(m).GetColumn(2), c);
}

TEST(Matrix4x4fTest, RotationMatrixFromQuaternionTurnsAxesAsTheQuaternion)
{
    // 90 degrees about z: x goes to y, y to -x.
    const Quaternionf q = AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2);
    const Matrix4x4f m = RotationMatrixFromQuaternion(q);
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(Vector3f::xAxis), Vector3f::yAxis, 1e-6f));
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(Vector3f::yAxis), -Vector3f::xAxis, 1e-6f));
    // The 4x4 form of a rotation carries no translation and keeps w at 1.
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[12], 0.0f);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    for (int i = 0; i < 50; ++i)
    {
        // Normalised because a quaternion stands for a pure rotation only at unit length.
        const Quaternionf r = NormalizeSafe(Quaternionf(value(rng), value(rng), value(rng), value(rng)));
        const Vector3f v(value(rng), value(rng), value(rng));
        EXPECT_TRUE(CompareApproximately(RotationMatrixFromQuaternion(r).MultiplyVector3(v), RotateVectorByQuat(r, v), 1e-5f));
    }
}

TEST(Matrix4x4fTest, MultiplyIsTheMatrixProduct)
{
    // Entry (0, 0) of the product is 1*2 + 2*0 + 3*1 + 4*0 = 5. Integers this small are exact in
    // float, so a bitwise check holds whatever the summation order.
    const Matrix4x4f a = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    const Matrix4x4f b = FromRows({{2, 0, 1, 0}, {0, 1, 0, 3}, {1, 0, 0, 1}, {0, 2, 1, 0}});
    // Worked by hand: row r of a times column c of b.
    const Matrix4x4f expected = FromRows({{5, 10, 5, 9}, {17, 22, 13, 25}, {29, 34, 21, 41}, {41, 46, 29, 57}});
    Matrix4x4f product = a;
    product.Multiply(b);
    EXPECT_TRUE(SameBits(product, expected));
    EXPECT_TRUE(SameBits(a * b, expected));

    // Order matters: translate after scaling versus scaling after translating.
    Matrix4x4f t, s;
    t.SetTranslate(Vector3f(1, 0, 0));
    s.SetScale(Vector3f(2, 2, 2));
    // The right factor acts first: t * s gives 1*2 + 1 = 3, while s * t gives (1 + 1)*2 = 4.
    EXPECT_EQ((t * s).MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(3, 0, 0));
    EXPECT_EQ((s * t).MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(4, 0, 0));
}

TEST(Matrix4x4fTest, MultiplySumsInColumnOrderAndMayAliasItself)
{
    // Element (r, c) = ((a(r,0) b(0,c) + a(r,1) b(1,c)) + a(r,2) b(2,c)) + a(r,3) b(3,c):
    // the fixed summation order keeps results identical on every path.
    std::mt19937 rng(11);
    for (int i = 0; i < 100; ++i)
    {
        const Matrix4x4f a = RandomMatrix(rng);
        const Matrix4x4f b = RandomMatrix(rng);
        Matrix4x4f expected;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
            {
                // Adding one product per statement spells the order out. Another grouping, or
                // fusing a multiplication with its addition, can round the last bit differently
                // and make SameBits fail.
                float sum = a.Get(r, 0) * b.Get(0, c);
                sum = sum + a.Get(r, 1) * b.Get(1, c);
                sum = sum + a.Get(r, 2) * b.Get(2, c);
                sum = sum + a.Get(r, 3) * b.Get(3, c);
                expected.Get(r, c) = sum;
            }
        Matrix4x4f product = a;
        product.Multiply(b);
        ASSERT_TRUE(SameBits(product, expected)) << i;

        Matrix4x4f squared = a;
        // Operand and destination are one object here, so storing an element while its old value
        // is still needed would corrupt later sums. The reference a * a reads from an untouched a.
        squared.Multiply(squared);
        ASSERT_TRUE(SameBits(squared, a * a)) << i;
    }
}

TEST(Matrix4x4fTest, ScaleMultipliesWholeColumns)
{
    Matrix4x4f m = FromRows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    Matrix4x4f s;
    s.SetScale(Vector3f(2, 3, 4));
    // The reference product has to be taken before Scale overwrites m.
    const Matrix4x4f expected = m * s;
    m.Scale(Vector3f(2, 3, 4));
    EXPECT_TRUE(SameBits(m, expected));
    // The bottom row is scaled too, 13 * 2 = 26, as in a full product. Scaling just the upper
    // three rows would go unnoticed with affine input, where those entries are 0.
    EXPECT_EQ(m.Get(3, 0), 26.0f);
}

TEST(Matrix4x4fTest, MultiplyAffineMatchesTheFullProductAndFixesTheBottomRow)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i)
    {
        Matrix4x4f a = RandomRigid(rng);
        // Scaling the columns of a rigid transform leaves its bottom row at (0, 0, 0, 1), so the
        // input stays affine.
        a.Scale(Vector3f(1.5f, 2.0f, 0.5f));
        const Matrix4x4f b = RandomRigid(rng);
        Matrix4x4f out;
        MultiplyAffine(a, b, out);
        EXPECT_TRUE(NearlyEqual(out, a * b, 1e-5f)) << i;

        // The bottom row of the inputs is never read.
        Matrix4x4f skewed = a;
        // Indices 3 and 15 are the entries (3, 0) and (3, 3). In a full product they would spoil
        // the bottom row of the result. The call below also writes over its own left operand, so
        // that aliasing must keep working.
        skewed[3] = 5.0f;
        skewed[15] = 2.0f;
        MultiplyAffine(skewed, b, skewed);
        EXPECT_TRUE(NearlyEqual(skewed, out, 1e-5f)) << i;
        EXPECT_EQ(skewed.GetRow(3), Vector4f(0, 0, 0, 1));
    }
}

TEST(Matrix4x4fTest, InvertGivesTheInverseOfRegularMatrices)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        float tolerance;
    };
    Matrix4x4f translate, scale, trs, perspective;
    translate.SetTranslate(Vector3f(1, -2, 3));
    scale.SetScale(Vector3f(2, 4, 0.5f));
    trs.SetTRS(Vector3f(3, 2, 1), AxisAngleToQuaternion(Vector3f(1, 2, 3), 1.1f), Vector3f(2, 1, 3));
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    // Tolerance 0 is for inputs whose product with the inverse comes out exact: even 3 times the
    // float nearest to 1/3 rounds to 1. It still accepts -0 for 0, since their difference is 0. In
    // the small pivot case, dividing by 1e-6 instead of exchanging rows would magnify rounding
    // errors about a million times.
    const Case cases[] = {
        {"identity", Matrix4x4f::identity, 0.0f},
        {"translate", translate, 0.0f},
        {"scale", scale, 0.0f},
        {"trs", trs, 1e-5f},
        {"perspective", perspective, 1e-4f},
        // Needs a row exchange: the first column is zero on the diagonal.
        {"permutation", FromRows({{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}), 0.0f},
        // Zero pivots in the second and third columns once the first is done.
        {"swap in columns 1 and 2", FromRows({{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 3, 0}, {0, 4, 0, 0}}), 0.0f},
        {"small leading pivot", FromRows({{1e-6f, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}}), 1e-6f},
        {"integer", FromRows({{4, 7, 2, 3}, {0, 5, 0, 1}, {1, 0, 3, 2}, {2, 1, 0, 6}}), 1e-5f},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f inverse = Filled(9.0f);
        ASSERT_TRUE(Matrix4x4f::Invert(c.m, inverse)) << c.name;
        // Left and right inverse are the same in exact arithmetic, but the two products round
        // differently and expose errors in different entries.
        EXPECT_TRUE(NearlyEqual(c.m * inverse, Matrix4x4f::identity, c.tolerance)) << c.name;
        EXPECT_TRUE(NearlyEqual(inverse * c.m, Matrix4x4f::identity, c.tolerance)) << c.name;
    }

    // Exact results where the arithmetic allows them.
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::Invert(translate, inverse));
    EXPECT_EQ(inverse.GetPosition(), Vector3f(-1, 2, -3));
    ASSERT_TRUE(Matrix4x4f::Invert(scale, inverse));
    EXPECT_EQ(inverse.GetRow(1), Vector4f(0, 0.25f, 0, 0));

    // In place.
    Matrix4x4f m = trs;
    // The input is replaced by the result, so the check multiplies with trs, which still holds the
    // original.
    ASSERT_TRUE(Matrix4x4f::Invert(m, m));
    EXPECT_TRUE(NearlyEqual(trs * m, Matrix4x4f::identity, 1e-5f));
}

TEST(Matrix4x4fTest, InvertOfASingularMatrixFailsWithSixteenZeros)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
    };
    // In the dependent case row 1 is twice row 0. Factors of 2 are exact in binary, so elimination
    // can reach a true zero pivot instead of a tiny residue that would pass for invertible.
    const Case cases[] = {
        {"zero column", FromRows({{1, 0, 2, 3}, {4, 0, 5, 6}, {7, 0, 8, 9}, {1, 0, 2, 4}})},
        {"zero matrix", Filled(0.0f)},
        {"dependent rows", FromRows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}})},
        {"flat scale", [] { Matrix4x4f s; s.SetScale(Vector3f(1, 0, 1)); return s; }()},
    };
    for (const Case& c : cases)
    {
        // The 7s must be gone after a failure: a caller that ignores the return value gets zeros,
        // not stale data.
        Matrix4x4f out = Filled(7.0f);
        EXPECT_FALSE(Matrix4x4f::Invert(c.m, out)) << c.name;
        EXPECT_TRUE(IsAllZero(out)) << c.name;
    }
}

TEST(Matrix4x4fTest, InvertAffineAgreesWithInvertOnRigidTransforms)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i)
    {
        // A rigid transform is valid input for both routines, so the general inverse can serve as
        // the reference for the affine one.
        const Matrix4x4f m = RandomRigid(rng);
        Matrix4x4f full, affine;
        ASSERT_TRUE(Matrix4x4f::Invert(m, full));
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, affine));
        EXPECT_TRUE(NearlyEqual(full, affine, 1e-5f)) << i;
        EXPECT_EQ(affine.GetRow(3), Vector4f(0, 0, 0, 1));
    }
}

TEST(Matrix4x4fTest, InvertAffineRefusesNearSingularMatrices)
{
    // det^2 (in double) must reach 1e-25.
    struct Case
    {
        const char* name;
        Vector3f scale;
        bool invertible;
    };
    // The scale factors multiply to the determinant, as the rotation contributes 1. 1e-12 squared
    // is 1e-24 and passes, 1e-13 squared is 1e-26 and is refused. Squaring drops the sign, so the
    // mirrored case with determinant -1 is accepted.
    const Case cases[] = {
        {"unit", Vector3f(1, 1, 1), true},
        {"det 1e-12", Vector3f(1e-4f, 1e-4f, 1e-4f), true},
        {"det 1e-13", Vector3f(1e-5f, 1e-4f, 1e-4f), false},
        {"zero axis", Vector3f(2, 0, 2), false},
        {"mirrored", Vector3f(-1, 1, 1), true},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(1, 2, 3), AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.5f), c.scale);
        Matrix4x4f out = Filled(3.0f);
        EXPECT_EQ(Matrix4x4f::InvertAffine(m, out), c.invertible) << c.name;
        if (c.invertible)
            EXPECT_TRUE(NearlyEqual(out.Multiply(m), Matrix4x4f::identity, 1e-4f)) << c.name;
        else
            EXPECT_TRUE(IsAllZero(out)) << c.name;
    }
}

TEST(Matrix4x4fTest, DeterminantAndTranspose)
{
    struct Case
    {
        const char* name;
        Matrix4x4f m;
        float determinant;
    };
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 3, 4));
    // Determinants are compared exactly, which works because the entries are small integers. One
    // row exchange turns the identity's 1 into -1, and two rows in the ratio 1 to 2 give 0.
    const Case cases[] = {
        {"identity", Matrix4x4f::identity, 1.0f},
        {"scale", scale, 24.0f},
        {"odd permutation", FromRows({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}), -1.0f},
        {"singular", FromRows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}}), 0.0f},
        {"integer a", FromRows({{2, 0, 1, 3}, {1, 1, 0, 2}, {0, 3, 1, 1}, {1, 0, 2, 1}}), -1.0f},
        {"integer b", FromRows({{4, 7, 2, 3}, {0, 5, 0, 1}, {1, 0, 3, 2}, {2, 1, 0, 6}}), 282.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.m.Determinant(), c.determinant) << c.name;
        // Transpose works in place, so a copy keeps c.m available for the element check. Swapping
        // rows and columns leaves the determinant unchanged.
        Matrix4x4f t = c.m;
        t.Transpose();
        EXPECT_EQ(t.Determinant(), c.determinant) << c.name;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_EQ(t.Get(r, col), c.m.Get(col, r)) << c.name;
    }
}

TEST(Matrix4x4fTest, ClassifyScale)
{
    struct Case
    {
        const char* name;
        Vector3f columnLengths;
        float tolerance;
        int expected;
    };
    // Result 0 stands for columns of length 1, result 1 for equal lengths other than 1, and result
    // 2 for lengths that differ. A zero length next to ones counts as 2, not as an error.
    const Case cases[] = {
        {"uniform 2", Vector3f(2, 2, 2), 1e-5f, 1},
        {"unit within tolerance", Vector3f(1, 1, 1.000001f), 1e-5f, 0},
        {"non-uniform", Vector3f(1, 2, 1), 1e-5f, 2},
        {"flat", Vector3f(1, 0, 1), 1e-5f, 2},
        {"uniform small", Vector3f(0.5f, 0.5f, 0.5f), 1e-5f, 1},
        {"nearly uniform", Vector3f(2, 2, 2.00001f), 1e-5f, 1},
    };
    for (const Case& c : cases)
    {
        // A rotation keeps column lengths.
        Matrix4x4f m;
        m.SetTRS(Vector3f(4, 5, 6), AxisAngleToQuaternion(Vector3f(1, 1, 1), 0.8f), c.columnLengths);
        if (c.expected == 0)
            m.SetScale(c.columnLengths);  // Exact lengths for the tolerance case.
        EXPECT_EQ(Matrix4x4f::ClassifyScale(m, c.tolerance), c.expected) << c.name;
    }
}

TEST(Matrix4x4fTest, NearlyEqualUsesAnInclusiveTolerance)
{
    Matrix4x4f a, b;
    // Element 7 becomes the sole difference, of exactly 0.5. This counts on default-constructed
    // matrices being equal and holding 0 there.
    b[7] = 0.5f;
    EXPECT_TRUE(Matrix4x4f::NearlyEqual(a, b, 0.5f));
    EXPECT_FALSE(Matrix4x4f::NearlyEqual(a, b, 0.25f));
    // Comparisons with NaN are false, so the function has to demand that a difference is within
    // the tolerance. Looking for a difference above it would let a NaN through.
    b[7] = std::nanf("");
    EXPECT_FALSE(Matrix4x4f::NearlyEqual(a, b, 1.0f));
}

TEST(Matrix4x4fTest, StridedTransformsStepThroughInterleavedData)
{
    // Position, a float, normal: 28 bytes per vertex, normals at offset 16.
    struct Vertex
    {
        Vector3f position;
        float u;
        Vector3f normal;
    };
    // The strides below rely on a layout without padding: 12 + 4 + 12 = 28.
    static_assert(sizeof(Vertex) == 28);
    Vertex vertices[3] = {
        {Vector3f(1, 0, 0), 0.25f, Vector3f(0, 1, 0)},
        {Vector3f(0, 2, 0), 0.5f, Vector3f(1, 0, 0)},
        {Vector3f(0, 0, 3), 0.75f, Vector3f(0, 0, 1)},
    };
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), AxisAngleToQuaternion(Vector3f::zAxis, kPI / 2), Vector3f(2, 2, 2));

    Vector3f points[3];
    // Strides count bytes: the input advances 28 from one position to the next, the output 12
    // because points is tightly packed.
    Matrix4x4f::TransformPointsStrided(m, &vertices[0].position, sizeof(Vertex), points, sizeof(Vector3f), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points[i], m.MultiplyPoint3(vertices[i].position)) << i;

    // In place, into the same interleaved array.
    Vector3f normals[3];
    // The run into a separate array comes first, because the in-place run below replaces the
    // normals that both need as input.
    Matrix4x4f::TransformDirectionsStrided(m, &vertices[0].normal, sizeof(Vertex), normals, sizeof(Vector3f), 3);
    Matrix4x4f::TransformDirectionsStrided(m, &vertices[0].normal, sizeof(Vertex), &vertices[0].normal, sizeof(Vertex), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(vertices[i].normal, normals[i]) << i;
        // The float in front of each normal must keep 0.25, 0.5 and 0.75, which shows that the
        // in-place writes do not spill into the gap.
        EXPECT_EQ(vertices[i].u, 0.25f * (i + 1)) << i;
    }
    // (0, 1, 0) turns to (-1, 0, 0) and is scaled to -2: directions skip the translation but are
    // not normalised.
    EXPECT_TRUE(CompareApproximately(normals[0], Vector3f(-2, 0, 0), 1e-5f));

    Vector3f packed[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    Vector3f packedOut[3];
    // Without stride arguments both arrays are taken as tightly packed.
    Matrix4x4f::TransformDirections(m, packed, packedOut, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(packedOut[i], m.MultiplyVector3(packed[i])) << i;
}

TEST(Matrix4x4fTest, PerspectiveMapsTheFrustumToClipSpace)
{
    const float fov = 60.0f, aspect = 1.5f, zNear = 0.3f, zFar = 1000.0f;
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, zNear, zFar);

    // The fixed f32 evaluation order of the cotangent.
    const float halfAngle = fov * 0.5f / 360.0f * 2.0f * 3.1415927f;
    // For 60 degrees the half angle is about 0.5236 and the cotangent about 1.7321. The
    // comparisons that follow are exact, so regrouping this arithmetic or switching to kDeg2Rad
    // could break them in the last bit.
    const float cotangent = std::cos(halfAngle) / std::sin(halfAngle);
    EXPECT_EQ(m[5], cotangent);
    EXPECT_EQ(m[0], cotangent / aspect);
    // Element 11 puts -z into w. Points in front of the camera, at negative z, therefore get a
    // positive w, while a point at z = 0 has w = 0 and nothing to divide by.
    EXPECT_EQ(m[11], -1.0f);
    EXPECT_EQ(m[15], 0.0f);

    // Height of the near plane's top edge, 0.3 * tan(30 degrees) = 0.1732. The camera looks along
    // -z, so the near and far planes lie at z = -0.3 and z = -1000 and map to -1 and 1.
    const float top = zNear * std::tan(fov * 0.5f * kDeg2Rad);
    Vector3f ndc;
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(top * aspect, top, -zNear), ndc));
    EXPECT_TRUE(CompareApproximately(ndc, Vector3f(1, 1, -1), 1e-4f));
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -zFar), ndc));
    EXPECT_NEAR(ndc.z, 1.0f, 1e-4f);

    Matrix4x4f cotan;
    // This builder takes no aspect ratio, so element 0 is copied over before the bitwise
    // comparison of the rest.
    cotan.SetPerspectiveCotan(cotangent, zNear, zFar);
    cotan[0] = m[0];
    EXPECT_TRUE(SameBits(cotan, m));

    // A point in the camera plane has no perspective image.
    EXPECT_FALSE(m.PerspectiveMultiplyPoint3(Vector3f(1, 1, 0), ndc));
}

TEST(Matrix4x4fTest, FrustumAndOrthoMapTheirCornersToTheUnitCube)
{
    // Note the argument orders: frustum (left, right, top, bottom), ortho
    // (left, right, bottom, top).
    const float left = -1.0f, right = 3.0f, bottom = -2.0f, top = 1.0f, zNear = 2.0f, zFar = 10.0f;
    Matrix4x4f frustum;
    // The side bounds are measured on the near plane. Farther out they grow in proportion to the
    // distance, by 10 / 2 = 5 at the far plane.
    frustum.SetFrustum(left, right, top, bottom, zNear, zFar);
    Vector3f ndc;
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(left, bottom, -zNear), ndc));
    EXPECT_TRUE(CompareApproximately(ndc, Vector3f(-1, -1, -1), 1e-5f));
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(right, top, -zNear), ndc));
    EXPECT_TRUE(CompareApproximately(ndc, Vector3f(1, 1, -1), 1e-5f));
    // At the far plane the frustum is wider by far / near.
    ASSERT_TRUE(frustum.PerspectiveMultiplyPoint3(Vector3f(right * 5, top * 5, -zFar), ndc));
    EXPECT_TRUE(CompareApproximately(ndc, Vector3f(1, 1, 1), 1e-5f));

    Matrix4x4f ortho = Filled(5.0f);
    // An orthographic matrix keeps w at 1, so MultiplyPoint3 reaches the cube without a divide.
    // The leftover 5s would distort these results if an entry were not written.
    ortho.SetOrtho(left, right, bottom, top, zNear, zFar);
    EXPECT_TRUE(CompareApproximately(ortho.MultiplyPoint3(Vector3f(left, bottom, -zNear)), Vector3f(-1, -1, -1), 1e-6f));
    EXPECT_TRUE(CompareApproximately(ortho.MultiplyPoint3(Vector3f(right, top, -zFar)), Vector3f(1, 1, 1), 1e-6f));
    EXPECT_EQ(ortho.GetRow(3), Vector4f(0, 0, 0, 1));
}

TEST(Matrix4x4fTest, AdjustDepthRangeMovesOnlyTheClipPlanes)
{
    // Perspective: the same as building with the new planes.
    Matrix4x4f m, expected;
    m.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    // The arguments are the old near plane, then the new near and far planes; the old far plane is
    // not passed.
    m.AdjustDepthRange(0.3f, 1.0f, 50.0f);
    expected.SetPerspective(60.0f, 1.5f, 1.0f, 50.0f);
    EXPECT_TRUE(NearlyEqual(m, expected, 1e-5f));

    // An off-centre frustum keeps its shape.
    m.SetFrustum(-1.0f, 3.0f, 1.0f, -2.0f, 2.0f, 10.0f);
    m.AdjustDepthRange(2.0f, 4.0f, 8.0f);
    // Moving the near plane from 2 to 4 doubles the side bounds, -1 becoming -2 and 3 becoming 6,
    // so the edges of the view keep their directions.
    expected.SetFrustum(-2.0f, 6.0f, 2.0f, -4.0f, 4.0f, 8.0f);
    EXPECT_TRUE(NearlyEqual(m, expected, 1e-5f));

    // Orthographic: only elements 10 and 14 change.
    m.SetOrtho(-1.0f, 3.0f, -2.0f, 1.0f, 2.0f, 10.0f);
    // The call has no argument for the kind of projection, so that has to be told from the matrix
    // itself. The sides are not rescaled here, since parallel edges do not depend on the near
    // plane.
    m.AdjustDepthRange(2.0f, 4.0f, 8.0f);
    expected.SetOrtho(-1.0f, 3.0f, -2.0f, 1.0f, 4.0f, 8.0f);
    EXPECT_TRUE(SameBits(m, expected));
}

TEST(Matrix3x3Test, InvertAndInvertTranspose)
{
    Matrix3x3 m;
    m.SetScale(Vector3f(2, 4, 8));
    // Invert works in place, so the copy leaves m intact for the product and the determinant check
    // further down.
    Matrix3x3 inverse = m;
    ASSERT_TRUE(inverse.Invert());
    EXPECT_EQ(inverse.GetColumn(1), Vector3f(0, 0.25f, 0));

    // Normals stay perpendicular to transformed surfaces under non-uniform
    // scale when transformed by the inverse transpose.
    Matrix3x3 rotation;
    RotationMatrixFromQuaternion(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.6f), rotation);
    Matrix3x3 skew = rotation * m;
    Matrix3x3 normalMatrix = skew;
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    // The two are perpendicular: 1 - 1 = 0. Scaling both by (2, 4, 8) would give (2, -4, 0) and
    // (2, 4, 0), with dot product -12. Under the inverse scale the normal becomes (0.5, 0.25, 0)
    // and the product is 2*0.5 - 4*0.25 = 0; the shared rotation does not alter it.
    const Vector3f tangent(1, -1, 0), normal(1, 1, 0);
    EXPECT_NEAR(Dot(skew.MultiplyVector3(tangent), normalMatrix.MultiplyVector3(normal)), 0.0f, 1e-5f);

    Matrix3x3 flat;
    flat.SetScale(Vector3f(1, 1, 0));
    // A failed inversion clears all nine elements in place, so the original matrix is lost.
    EXPECT_FALSE(flat.Invert());
    for (float e : flat.m_Data)
        EXPECT_EQ(e, 0.0f);
    EXPECT_EQ(m.GetDeterminant(), 64.0f);
}
