/*
 * Checks the vector helpers against hand-computed numbers: the cut-off and fallback of
 * NormalizeSafe, then the products and component-wise picks of Vector3f. Table cases carry a name
 * that is printed on failure, and exact comparison is used where the float arithmetic involves no
 * rounding.
 */
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Math/Vector4f.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(VectorTest, NormalizeSafeFallsBackBelowTheThreshold)
{
    struct Case
    {
        const char* name;
        Vector3f in;
        Vector3f expected;
    };
    const Vector3f fallback(0, 1, 0);
    // The cases straddle the limit: a length of 5e-6 takes the fallback, while a length equal to
    // kNormalizeEpsilon already normalizes, because the comparison is inclusive.
    const Case cases[] = {
        {"zero", Vector3f(0, 0, 0), fallback},
        {"negative zero", Vector3f(-0.0f, 0, -0.0f), fallback},
        {"below threshold", Vector3f(5e-6f, 0, 0), fallback},
        {"at threshold", Vector3f(kNormalizeEpsilon, 0, 0), Vector3f(1, 0, 0)},
        {"regular", Vector3f(3, 0, -4), Vector3f(0.6f, 0, -0.8f)},
        {"tiny but valid", Vector3f(0, 2e-5f, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(CompareApproximately(NormalizeSafe(c.in, fallback), c.expected, 1e-6f)) << c.name;

    // The default fallback is the zero vector, for every width.
    EXPECT_EQ(NormalizeSafe(Vector3f()), Vector3f::zero);
    EXPECT_EQ(NormalizeSafe(Vector2f()), Vector2f::zero);
    EXPECT_EQ(NormalizeSafe(Vector4f()), Vector4f::zero);
    EXPECT_TRUE(CompareApproximately(NormalizeSafe(Vector2f(0, -3)), Vector2f(0, -1), 1e-6f));
    EXPECT_EQ(NormalizeSafe(Vector4f(0, 0, 0, 2)), Vector4f(0, 0, 0, 1));

    // Plain Normalize does not guard: a zero vector gives NaNs.
    EXPECT_TRUE(std::isnan(Normalize(Vector3f()).x));
}

TEST(VectorTest, CrossFollowsTheRightHandRule)
{
    EXPECT_EQ(Cross(Vector3f::xAxis, Vector3f::yAxis), Vector3f::zAxis);
    EXPECT_EQ(Cross(Vector3f::yAxis, Vector3f::zAxis), Vector3f::xAxis);
    EXPECT_EQ(Cross(Vector3f::yAxis, Vector3f::xAxis), -Vector3f::zAxis);
    const Vector3f a(1, 2, 3), b(-4, 0.5f, 2);
    // The cross product is (2.5, -14, 8.5), and 2.5 - 28 + 25.5 is exactly 0 in float, so no
    // tolerance is needed.
    EXPECT_EQ(Dot(Cross(a, b), a), 0.0f);
    EXPECT_EQ(Scale(a, b), Vector3f(-4, 1, 6));
    EXPECT_EQ(Min(a, b), Vector3f(-4, 0.5f, 2));
    EXPECT_EQ(Max(a, b), Vector3f(1, 2, 3));
}
