/*
 * Checks the shader constants and keywords that the shadow-receiving helpers produce. Each test
 * calls the helpers directly on local arrays, keyword sets and a builtin block, without a device.
 * The keyword tests reuse one set across several calls on purpose: a call has to remove what the
 * previous one enabled, so the order of the calls is part of what is checked.
 */
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST(ShadowReceiving, LightShadowDataFadesOverTheLastFifth)
{
    float data[4];
    CalculateLightShadowData(200.0f, data, 0.7f, 50.0f, 50.0f);
    // The last two values form a line over depth: 0.1 * z - 4 is 0 at 40 and 1 at 50, the last
    // fifth of the distance.
    EXPECT_NEAR(data[0], 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(data[1], 4.0f);
    EXPECT_NEAR(data[2], 0.1f, 1e-6f);
    EXPECT_NEAR(data[3], -4.0f, 1e-5f);
    CalculateLightShadowData(200.0f, data, 0.7f, 50.0f, 0.0f);
    // A zero last argument makes the ratio infinite, and slope 0 with offset 1 holds the fade at 1
    // for every depth.
    EXPECT_EQ(data[1], std::numeric_limits<float>::infinity());
    EXPECT_EQ(data[2], 0.0f);
    EXPECT_EQ(data[3], 1.0f);
}

TEST(ShadowReceiving, SphereFactorAndSoftShadows)
{
    EXPECT_NEAR(ShadowRangeSphereFactor(false, 60.0f), 0.4f * 2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(ShadowRangeSphereFactor(false, 200.0f), 0.0f);
    EXPECT_EQ(ShadowRangeSphereFactor(true, 60.0f), 0.4f);
    EXPECT_TRUE(IsSoftShadowsEnabled(2, 50.0f, false));
    // This and the next two calls each change one argument of the passing call above, so each
    // condition is tested alone.
    EXPECT_FALSE(IsSoftShadowsEnabled(2, 50.0f, true));
    EXPECT_FALSE(IsSoftShadowsEnabled(1, 50.0f, false));
    EXPECT_FALSE(IsSoftShadowsEnabled(2, 0.0f, false));
}

TEST(ShadowReceiving, KeywordsPickOneSamplingPath)
{
    ShaderKeywordSet k;
    SetShadowKeywords(k, 2, 2, 1, false, true);
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsCube));
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsSoft));
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsSplitSpheres));
    SetShadowKeywords(k, 2, 1, 1, true, true);
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsScreen));
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsCube));
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsSoft));
    SetShadowKeywords(k, 1, 1, 1, false, false);
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsDepth));
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsSplitSpheres));
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsScreen));
    // Keyword 40 lies outside the shadow mask and must outlive the clearing.
    k.Enable(40);
    ClearShadowKeywords(k);
    EXPECT_EQ(k.m_Bits[0] & kShadowKeywordMask, 0u);
    EXPECT_TRUE(k.IsEnabled(40));
}

TEST(ShadowReceiving, CascadeParametersAndSingleCascadeKeyword)
{
    BuiltinShaderParams builtins;
    Matrix4x4f m[4];
    for (int k = 0; k < 4; ++k)
        m[k].SetScale(Vector3f(1.0f / float(k + 1), 1, 1));
    // Five boundaries make four cascades: cascade i runs from splits[i] to splits[i + 1], so the
    // last far value is splits[4] = 50.
    const float splits[5] = {0.3f, 10, 20, 30, 50};
    const float spheres[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    ShaderKeywordSet k;
    SetCascadeShadowParams(builtins, m, 4, splits, spheres, k);
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsSingleCascade));
    EXPECT_FLOAT_EQ(builtins.vectors[kBuiltinVectorLightSplitsNear][0], 0.3f);
    EXPECT_FLOAT_EQ(builtins.vectors[kBuiltinVectorLightSplitsFar][3], 50.0f);
    EXPECT_FLOAT_EQ(builtins.vectors[kBuiltinVectorShadowSplitSpheres0 + 2][1], 10.0f);
    // The fourth sphere component is passed on as it stands: 16 stays 16 and is not squared.
    EXPECT_FLOAT_EQ(builtins.vectors[kBuiltinVectorShadowSplitSqRadii][3], 16.0f);
    EXPECT_NEAR(builtins.vectors[kBuiltinVectorShadowCascadeScales][3], 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(builtins.matrices[kBuiltinMatrixWorldToShadow0 + 2].Get(0, 0), 1.0f / 3.0f);
    SetCascadeShadowParams(builtins, m, 1, splits, spheres, k);
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsSingleCascade));
}
} // namespace

#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"

namespace
{
TEST(ShadowReceiving, TheScreenSpaceMaskReplacesTheSamplingPath)
{
    ShaderKeywordSet k;
    SetShadowKeywords(k, 1, 2, 1, false, true);
    SetScreenSpaceReceiverKeywords(k, 2, 1);
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsScreen));
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsDepth));
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsSoft));
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsSplitSpheres));
    // Close fit drops the split spheres; hard shadows the soft keyword.
    SetScreenSpaceReceiverKeywords(k, 1, 0);
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsSplitSpheres));
    EXPECT_FALSE(k.IsEnabled(kKeywordShadowsSoft));
    EXPECT_TRUE(k.IsEnabled(kKeywordShadowsScreen));
}
} // namespace
