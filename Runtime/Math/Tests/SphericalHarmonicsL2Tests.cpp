#include "Runtime/Math/SphericalHarmonicsL2.h"

#include <gtest/gtest.h>

namespace
{
SphericalHarmonicsL2 Ramp(float start)
{
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
        sh.m_Coefficients[i] = start + static_cast<float>(i);
    return sh;
}
} // namespace

TEST(SphericalHarmonicsL2Test, ElementWiseOperations)
{
    SphericalHarmonicsL2 sh = Ramp(1.0f);
    sh.Add(Ramp(0.0f));
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh.m_Coefficients[i], 1.0f + 2.0f * i) << i;

    sh.AddWeighted(Ramp(0.0f), -2.0f);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh.m_Coefficients[i], 1.0f) << i;

    sh.Clear();
    EXPECT_EQ(sh, SphericalHarmonicsL2());

    // Ambient goes to the constant term of each channel, unscaled.
    sh.AddAmbient(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    for (int i = 0; i < 27; ++i)
    {
        const float expected = i == 0 ? 0.25f : (i == 9 ? 0.5f : (i == 18 ? 0.75f : 0.0f));
        EXPECT_EQ(sh.m_Coefficients[i], expected) << i;
    }
    EXPECT_EQ(sh.GetCoefficient(1, 0), 0.5f);
}

TEST(SphericalHarmonicsL2Test, DirectionalLightCoefficients)
{
    // A white unit light straight along +z: only the constant term, the z
    // term and the 3z^2 - 1 term are non-zero, 4/17, 8/17 and 2.5/17.
    SphericalHarmonicsL2 sh;
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1, 1, 1, 1));
    const float expectedZ[9] = {4.0f / 17, 0, 8.0f / 17, 0, 0, 0, 2.5f / 17, 0, 0};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(sh.GetCoefficient(c, i), expectedZ[i], 1e-6f) << c << " " << i;

    // Per-axis terms: linear terms are ordered y, z, x; quadratic terms xy,
    // yz, 3z^2 - 1, xz, x^2 - y^2.
    struct Case
    {
        const char* name;
        Vector3f direction;
        float expected[9];
    };
    const float s = 0.70710677f;
    const Case cases[] = {
        {"+x", Vector3f(1, 0, 0), {4.0f / 17, 0, 0, 8.0f / 17, 0, 0, -1.25f / 17, 0, 3.75f / 17}},
        {"-y", Vector3f(0, -1, 0), {4.0f / 17, -8.0f / 17, 0, 0, 0, 0, -1.25f / 17, 0, -3.75f / 17}},
        {"xy diagonal", Vector3f(s, s, 0), {4.0f / 17, 8.0f / 17 * s, 0, 8.0f / 17 * s, 7.5f / 17, 0, -1.25f / 17, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SphericalHarmonicsL2 single;
        single.AddDirectionalLight(c.direction, ColorRGBAf(1, 1, 1, 1));
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(single.GetCoefficient(0, i), c.expected[i], 2e-6f) << c.name << " " << i;
    }

    // Channels are separate: a red light leaves green and blue alone, and
    // the coefficients scale with the colour.
    SphericalHarmonicsL2 red;
    red.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(2, 0, 0, 1));
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(red.GetCoefficient(0, i), 2.0f * expectedZ[i], 2e-6f) << i;
        EXPECT_EQ(red.GetCoefficient(1, i), 0.0f) << i;
        EXPECT_EQ(red.GetCoefficient(2, i), 0.0f) << i;
    }

    // Opposite lights cancel the odd (linear) band and double the even ones.
    SphericalHarmonicsL2 both;
    both.AddDirectionalLight(Vector3f(0.6f, 0, 0.8f), ColorRGBAf(1, 1, 1, 1));
    both.AddDirectionalLight(Vector3f(-0.6f, 0, -0.8f), ColorRGBAf(1, 1, 1, 1));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(both.GetCoefficient(0, i), 0.0f) << i;
    EXPECT_NEAR(both.GetCoefficient(0, 0), 8.0f / 17, 1e-6f);
}
