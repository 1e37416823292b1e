/*
 * Checks how a texture's stored filter, wrap, anisotropy and mip bias settings become the sampler
 * state sent to the device. The stored values are combined with the graphics capabilities, the
 * global anisotropy mode and the user limits. Most tests set those globals first and then ask for
 * one applied value; ApplySendsTheEffectiveState follows the whole set into a recording device.
 * The globals outlive a test, so the fixture puts them back.
 */
#include "Runtime/Textures/GLTextureSettings.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"

#include <gtest/gtest.h>

namespace
{
// Restores the process-wide settings and the capabilities each test changes.
class GLTextureSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        GetUserAnisoLimits(m_Min, m_Max);
        m_Mode = GetAnisotropicFilteringMode();
    }
    void TearDown() override
    {
        GetGraphicsCaps() = m_Caps;
        // The mode goes first because setting it can change the limits, as mode 2 does; restoring
        // the limits earlier could lose them again.
        SetAnisotropicFilteringMode(m_Mode, true);
        gUserMinAniso = m_Min;
        gUserMaxAniso = m_Max;
        // This limit is not saved in SetUp but simply returned to 0.
        SetMasterTextureLimit(0, false);
    }

    GraphicsCaps m_Caps;
    int m_Min = 0, m_Max = 0, m_Mode = 0;
};

TEST_F(GLTextureSettingsTest, ResetAndConsistency)
{
    GLTextureSettings settings;
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 1);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 0);
    settings.m_FilterMode = 7;
    settings.m_WrapMode = -3;
    // Values out of range move to the nearest end: filter 7 becomes 2, wrap -3 becomes 0.
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_FilterMode, 2);
    EXPECT_EQ(settings.m_WrapMode, 0);
}

TEST_F(GLTextureSettingsTest, AnisotropyUnderEachMode)
{
    struct Case
    {
        int mode;
        int filter;
        int aniso;
        int applied;
    };
    // Mode 0 gives 1 whatever the texture asks for, mode 1 passes the texture's level up to 16,
    // and mode 2 also lifts low levels. Level 20 is cut to 16 in both of the latter.
    const Case cases[] = {
        {1, 1, 0, 1},  {0, 1, 0, 1},  {2, 1, 0, 1},   // aniso 0 is off
        {0, 1, 4, 1},  {1, 1, 4, 4},  {2, 1, 4, 9},   // mode 2 raises to the forced minimum
        {0, 1, 12, 1}, {1, 1, 12, 12}, {2, 2, 12, 12},
        {0, 1, 20, 1}, {1, 1, 20, 16}, {2, 1, 20, 16},
        {2, 0, 12, 1},  // point filtering is always 1
    };
    for (const Case& c : cases)
    {
        SetAnisotropicFilteringMode(c.mode, true);
        GLTextureSettings settings;
        settings.m_FilterMode = c.filter;
        settings.m_Aniso = c.aniso;
        EXPECT_EQ(settings.GetAppliedAniso(), c.applied) << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso;
    }
}

TEST_F(GLTextureSettingsTest, ForcedModeRaisesTheLimits)
{
    SetAnisotropicFilteringMode(2, true);
    int minAniso = 0, maxAniso = 0;
    GetUserAnisoLimits(minAniso, maxAniso);
    // These limits explain the table above, where level 4 is applied as 9 in mode 2.
    EXPECT_EQ(minAniso, 9);
    EXPECT_EQ(maxAniso, 16);
}

TEST_F(GLTextureSettingsTest, UserLimitsOutOfRangeAreLoggedAndKept)
{
    ScopedLogCapture log;
    // Both values lie one step outside 1 to 16. They are logged but not clamped, so later code can
    // meet them until they are reset.
    SetUserAnisoLimits(0, 17);
    EXPECT_TRUE(log.Contains("gUserMinAniso < 1"));
    EXPECT_TRUE(log.Contains("gUserMaxAniso > 16"));
    EXPECT_EQ(gUserMinAniso, 0);
    EXPECT_EQ(gUserMaxAniso, 17);
}

TEST_F(GLTextureSettingsTest, FilterLimitsFollowTheDevice)
{
    // Taking away half-float filtering drops RHalf to point filtering but leaves RGBAFloat
    // bilinear.
    GetGraphicsCaps().hasHalfFloatFilter = false;
    GLTextureSettings half;
    half.LimitFilterForFormat(TextureFormat::RHalf);
    EXPECT_EQ(half.m_FilterMode, 0);
    GLTextureSettings floats;
    floats.LimitFilterForFormat(TextureFormat::RGBAFloat);
    EXPECT_EQ(floats.m_FilterMode, 1);
    GLTextureSettings renderTexture;
    renderTexture.LimitFilterForRenderTextureFormat(2);
    EXPECT_EQ(renderTexture.m_FilterMode, 0);
}

TEST_F(GLTextureSettingsTest, NonPowerOfTwoTexturesClampWithoutFullSupport)
{
    GLTextureSettings settings;
    // With npot at 1, clamping needs both a 2D texture and a non-power-of-two size; changing
    // either keeps repeat. At 2 the stored mode applies unchanged.
    GetGraphicsCaps().npot = 1;
    EXPECT_EQ(settings.GetAppliedWrapMode(2, true), 1);
    EXPECT_EQ(settings.GetAppliedWrapMode(3, true), 0);
    EXPECT_EQ(settings.GetAppliedWrapMode(2, false), 0);
    GetGraphicsCaps().npot = 2;
    EXPECT_EQ(settings.GetAppliedWrapMode(2, true), 0);
}

// Keeps the last sampler state it was given.
class SamplerRecordingDevice : public GfxDeviceNull
{
public:
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override
    {
        m_Texture = texture;
        m_Params = params;
    }
    TextureID m_Texture = 0;
    GfxTextureParams m_Params;
};

TEST_F(GLTextureSettingsTest, ApplySendsTheEffectiveState)
{
    SamplerRecordingDevice device;
    GetGraphicsCaps().npot = 1;
    SetAnisotropicFilteringMode(1, true);
    GLTextureSettings settings;
    // Anisotropy 20 and the default repeat mode are inputs that must change on the way: they
    // arrive as 16 and clamp, while filter and mip bias pass through.
    settings.m_FilterMode = 2;
    settings.m_Aniso = 20;
    settings.m_MipBias = -0.5f;
    settings.Apply(device, 77, 2, true, 1, 1, true);
    EXPECT_EQ(device.m_Texture, 77u);
    EXPECT_EQ(device.m_Params.dimension, 2);
    EXPECT_EQ(device.m_Params.filterMode, 2);
    EXPECT_EQ(device.m_Params.wrapMode, 1);  // non-power-of-two 2D without full support
    EXPECT_EQ(device.m_Params.anisoLevel, 16);
    EXPECT_EQ(device.m_Params.hasMipMaps, 1);
    EXPECT_EQ(device.m_Params.unusedSetting, 1u);
    EXPECT_EQ(device.m_Params.shadowCompare, 1);
    EXPECT_EQ(device.m_Params.mipBias, -0.5f);
    EXPECT_EQ(settings.m_WrapMode, 0) << "the stored wrap mode stays";
}

TEST_F(GLTextureSettingsTest, MasterTextureLimitIsKept)
{
    // Going from 2 down to 1 shows that the last value wins, not the largest.
    SetMasterTextureLimit(2, false);
    SetMasterTextureLimit(1, false);
    EXPECT_EQ(GetMasterTextureLimit(), 1);
}
} // namespace
