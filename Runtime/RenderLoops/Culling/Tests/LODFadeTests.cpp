/*
 * Checks how a LOD fade reaches the shaders: as a built-in vector on the device, as shader
 * keywords, and through a batch that must be flushed before the value changes. A null device
 * stands in as the global one, so the tests can read the vector back from its state. The batched
 * path must skip changes too small to matter, because each flush splits a batch.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/RenderLoops/Culling/LODFade.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Starts with draws pending, so a needed flush shows up as a count of 1.
class CountingBatch : public LODFadeBatchTarget
{
public:
    bool HasPendingDraws() const override { return pending; }
    void Flush() override
    {
        ++flushes;
        pending = false;
    }
    ShaderPropertySheet& GetDynamicProperties() override { return sheet; }

    bool pending = true;
    int flushes = 0;
    ShaderPropertySheet sheet{kMemTempAlloc};
};

// Puts the fixture's own device in the global slot and restores the previous one afterwards.
// GoogleTest builds a new fixture for each test, so device state does not carry over.
class LODFade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetGfxDevice();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override { SetGfxDevice(m_Previous); }

    Vector4f DeviceVector()
    {
        const float* v = m_Device.GetState().builtins.vectors[kBuiltinVectorLODFade];
        return Vector4f(v[0], v[1], v[2], v[3]);
    }

    GfxDeviceNull m_Device;
    GfxDevice* m_Previous = nullptr;
};

TEST_F(LODFade, TheVectorIsTheBuiltInOfThatName)
{
    InitBuiltinParamNames();
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvan_LODFade", index));
    EXPECT_EQ(index, kBuiltinVectorLODFade);
    CleanupBuiltinParamNames();
}

TEST_F(LODFade, BatchedChangesApplyOnlyWhenTheShadersSeeThem)
{
    struct Case
    {
        float cached;
        float fade;
        bool applies;
    };
    // Positive fades compare by sixteenths: 0.51 still falls in step 8/16, while 0.5625 is 9/16.
    // Negative fades compare by value within a small tolerance, so -0.501 applies although its
    // step is the same. A change of sign or leaving zero applies too.
    const Case cases[] = {
        {0.50f, 0.51f, false},     {0.50f, 0.5625f, true}, {-0.5f, -0.5000005f, false},
        {-0.5f, -0.501f, true},    {0.3f, -0.3f, true},    {0.0f, -0.0f, false},
        {0.0f, 0.01f, true},
    };
    for (const Case& c : cases)
    {
        CountingBatch batch;
        LODFadeCache cache;
        InitLODFadeCache(cache, batch);
        cache.lastFade = c.cached;
        SetLODFadeBatched(cache, c.fade);
        EXPECT_EQ(batch.flushes, c.applies ? 1 : 0) << c.cached << " -> " << c.fade;
        // A skipped change keeps the old cached value, so small steps add up against it until one
        // is applied.
        EXPECT_EQ(cache.lastFade, c.applies ? c.fade : c.cached);
        const int position = batch.sheet.Find(
            1, std::int32_t(kBuiltinVectorPropertyBit | std::uint32_t(kBuiltinVectorLODFade)));
        EXPECT_EQ(position >= 0, c.applies);
        if (c.applies)
        {
            EXPECT_EQ(DeviceVector().x, std::fabs(c.fade));
        }
    }
}

TEST_F(LODFade, QuantisedFadeAndKeywords)
{
    // Rounds the absolute value down to sixteenths and stops at 15/16: 0.99 * 16 = 15.84 gives
    // 15/16, and 0.03 * 16 = 0.48 gives 0.
    EXPECT_EQ(QuantizeLODFade(1.0f), 0.9375f);
    EXPECT_EQ(QuantizeLODFade(0.99f), 0.9375f);
    EXPECT_EQ(QuantizeLODFade(0.03f), 0.0f);
    EXPECT_EQ(QuantizeLODFade(-0.5f), 0.5f);

    ShaderKeywordSet keywords;
    // The negative sign selects the percentage keyword; y holds the quantised size, 0.4 * 16 =
    // 6.4, so 6/16 = 0.375.
    ApplyLODFade(m_Device, keywords, -0.4f);
    EXPECT_TRUE(keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_FALSE(keywords.IsEnabled(kKeywordLODFadeCrossfade));
    EXPECT_EQ(DeviceVector().y, 0.375f);
    SetLODFadeKeywords(keywords, 1);
    EXPECT_FALSE(keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_TRUE(keywords.IsEnabled(kKeywordLODFadeCrossfade));
    // A zero fade must clear both the keywords and the vector, or later draws would keep the old
    // fade.
    ApplyLODFade(m_Device, keywords, 0.0f);
    EXPECT_TRUE(keywords.IsEmpty());
    const Vector4f zero = DeviceVector();
    EXPECT_TRUE(zero.x == 0.0f && zero.y == 0.0f && zero.z == 0.0f && zero.w == 0.0f);
}
}
