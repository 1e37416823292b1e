/*
 * Exercises the light record through its public fields: how its values are reset, clamped and
 * derived, and which cookie textures a light type accepts. The light tests build their own
 * SharedLightData, run Reset, CheckConsistency or Precompute on it and compare the fields left
 * behind. The cookie test has no light; it checks the return value together with the captured log.
 */
#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/RenderLoops/Culling/SharedLightData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(SharedLightData, ResetDefaultsAgreeWithPrecompute)
{
    SharedLightData light;
    light.Reset();
    EXPECT_EQ(light.m_Type, 2);
    EXPECT_EQ(light.m_Shadows.m_Resolution, -1);
    EXPECT_EQ(light.m_RenderEvents.count, 4);
    // Copied before Precompute runs, because the checks below must compare its results with what
    // Reset left, not a field with itself.
    const float areaRange = light.m_AreaRange;
    const float cotangent = light.m_CotanHalfSpotAngle;
    const float inverseCosine = light.m_InvCosHalfSpotAngle;
    EXPECT_NEAR(light.Precompute(), areaRange, 1e-4f);
    EXPECT_NEAR(light.m_CotanHalfSpotAngle, cotangent, 1e-5f);
    EXPECT_NEAR(light.m_InvCosHalfSpotAngle, inverseCosine, 1e-5f);
}

TEST(SharedLightData, ConsistencyClampsEveryValue)
{
    struct Case
    {
        float spotAngle;
        float range;
        float nearPlane;
        std::int32_t lightmapping;
        float expectedAngle;
        float expectedNear;
        std::int32_t expectedLightmapping;
    };
    // The lower limit of the near plane depends on the range: 0.05 is expected at range 5 but 0.1
    // at range 50. The third row starts above the upper limit, so 20 must come down to 10.
    // Lightmapping 3 and 8 both end as 4, while 2 is kept.
    const Case cases[] = {
        {0.0f, 5.0f, 0.0f, 3, 1.0f, 0.05f, 4},
        {200.0f, 50.0f, 0.0f, 8, 179.0f, 0.1f, 4},
        {45.0f, -3.0f, 20.0f, 2, 45.0f, 10.0f, 2},
    };
    for (const Case& c : cases)
    {
        SharedLightData light;
        light.m_SpotAngle = c.spotAngle;
        light.m_Range = c.range;
        light.m_Shadows.m_NearPlane = c.nearPlane;
        light.m_Lightmapping = c.lightmapping;
        light.m_Type = 7;
        light.m_Shadows.m_Bias = -1.0f;
        light.m_Shadows.m_NormalBias = 9.0f;
        light.m_Shadows.m_Strength = 2.0f;
        light.CheckConsistency();
        EXPECT_EQ(light.m_SpotAngle, c.expectedAngle);
        EXPECT_FLOAT_EQ(light.m_Shadows.m_NearPlane, c.expectedNear);
        EXPECT_EQ(light.m_Lightmapping, c.expectedLightmapping);
        EXPECT_GE(light.m_Range, 0.0f);
        EXPECT_EQ(light.m_Type, 3);
        EXPECT_EQ(light.m_Shadows.m_Bias, 0.0f);
        EXPECT_EQ(light.m_Shadows.m_NormalBias, 3.0f);
        EXPECT_EQ(light.m_Shadows.m_Strength, 1.0f);
    }
}

TEST(SharedLightData, CookiesMustFitTheLightType)
{
    ScopedLogCapture log;
    EXPECT_FALSE(IsLightCookieUsable(0, kTexDim2D, 256, 128, 17));
    EXPECT_TRUE(log.Contains("Spotlight cookies must be square (width and height must be equal)"));
    // Without this the message of the rejected spot cookie would still be there when the log is
    // checked for being empty.
    log.Clear();
    EXPECT_FALSE(IsLightCookieUsable(2, kTexDim2D, 64, 64, 17));  // silently
    EXPECT_FALSE(IsLightCookieUsable(1, kTexDimCube, 64, 64, 17));
    EXPECT_TRUE(log.GetMessages().empty());
    EXPECT_TRUE(IsLightCookieUsable(0, kTexDim2D, 128, 128, 17));
    EXPECT_TRUE(IsLightCookieUsable(2, kTexDimCube, 32, 32, 17));
}

TEST(SharedLightData, LinearColourAndAreaRange)
{
    SharedLightData light;
    light.m_Intensity = 2.0f;
    // Intensity 2 is applied before the conversion: 0.6 becomes 1.2 and follows the power curve,
    // while 0.01 becomes 0.02 and falls on the linear segment.
    light.m_Color = ColorRGBAf(0.5f, 0.6f, 0.01f, 0.5f);
    light.m_AreaSize = Vector2f(2.0f, 4.0f);
    light.Precompute();
    EXPECT_EQ(light.m_ColorLinear.r, 1.0f);
    EXPECT_NEAR(light.m_ColorLinear.g, std::pow(1.2f, 2.2f), 1e-5f);
    EXPECT_NEAR(light.m_ColorLinear.b, 0.02f / 12.92f, 1e-7f);
    EXPECT_EQ(light.m_ColorLinear.a, 1.0f);

    light.m_Intensity = 1.0f;
    EXPECT_NEAR(light.Precompute(), 28.21f, 0.01f);
    // Below the cut-off the range stops at 0 instead of becoming NaN.
    light.m_Intensity = 0.001f;
    EXPECT_EQ(light.Precompute(), 0.0f);
}
}
