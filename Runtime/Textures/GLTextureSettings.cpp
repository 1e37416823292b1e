/*
 * Turns a texture's stored filter, wrap, anisotropy and mip bias into device parameters, adjusted
 * by global limits and device capabilities. The stored values mostly stay as set and are adjusted
 * when Apply builds the parameters; the two filter limiters are different, as they overwrite the
 * filter mode and so have to run before Apply. Because the anisotropy limits take effect only in
 * Apply, changing the filtering mode reapplies the settings to the existing textures.
 */
#include "Runtime/Textures/GLTextureSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>

// The starting limits match filtering mode 1, which is also the starting mode below.
std::int32_t gUserMinAniso = 1;
std::int32_t gUserMaxAniso = 16;

namespace
{
int s_AnisotropicFilteringMode = 1;
// Mode 2 raises the lower limit to this, so textures with a smaller level, other than 0, are
// lifted to 9.
constexpr int kForcedAnisoMinimum = 9;
constexpr int kForcedAnisoMaximum = 16;
int s_MasterTextureLimit = 0;

void LogError(const char* message)
{
    ReportLogEntry(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}
} // namespace

void GLTextureSettings::Reset()
{
    m_FilterMode = 1;
    m_Aniso = 1;
    m_MipBias = 0.0f;
    m_WrapMode = 0;
}

// Brings filter into 0..2 and wrap into 0..1. Anisotropy is left alone, since GetAppliedAniso
// bounds it later.
void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    m_WrapMode = std::clamp(m_WrapMode, 0, 1);
}

// Falls back to filter mode 0 when the device cannot filter the format. The change is stored, so
// the earlier mode is lost.
void GLTextureSettings::LimitFilterForFormat(TextureFormat format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if ((IsHalfTextureFormat(format) && !caps.hasHalfFloatFilter) || (IsFloatTextureFormat(format) && !caps.hasFloatFilter))
        m_FilterMode = 0;
}

void GLTextureSettings::LimitFilterForRenderTextureFormat(int renderTextureFormat)
{
    // Render-texture formats 1, 2, 3, 13 and 15 need half-precision filtering,
    // 11, 12 and 14 float filtering. The capability record has no separate
    // depth-filtering flag: the depth format 1 is judged by the half flag.
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (renderTextureFormat)
    {
        case 1: case 2: case 3: case 13: case 15:
            if (!caps.hasHalfFloatFilter)
                m_FilterMode = 0;
            break;
        case 11: case 12: case 14:
            if (!caps.hasFloatFilter)
                m_FilterMode = 0;
            break;
        default:
            break;
    }
}

// Filter mode 0 or level 0 opts a texture out even when a minimum is forced. With limits 9 and 16,
// level 1 becomes 9, level 20 becomes 16 and level 0 gives 1.
int GLTextureSettings::GetAppliedAniso() const
{
    if (m_FilterMode == 0 || m_Aniso == 0)
        return 1;
    // std::clamp requires a lower bound no greater than the upper; the min ensures it, so limits
    // of 9 and 4 give 4.
    return std::clamp(m_Aniso, std::min(gUserMinAniso, gUserMaxAniso), gUserMaxAniso);
}

// Devices with limited support for non-power-of-two sizes get clamping for such 2D textures; the
// stored wrap mode is kept.
int GLTextureSettings::GetAppliedWrapMode(int dimension, bool isNonPowerOfTwo) const
{
    if (isNonPowerOfTwo && dimension == 2 && GetGraphicsCaps().npot < 2)
        return 1;
    return m_WrapMode;
}

void GLTextureSettings::Apply(std::uint32_t textureID, int dimension, bool hasMipMap, int colorSpace,
                              int shadowSamplingMode, bool isNonPowerOfTwo) const
{
    if (GfxDevice* device = GetGfxDevice())
        Apply(*device, textureID, dimension, hasMipMap, colorSpace, shadowSamplingMode, isNonPowerOfTwo);
}

void GLTextureSettings::Apply(GfxDevice& device, std::uint32_t textureID, int dimension, bool hasMipMap, int colorSpace,
                              int shadowSamplingMode, bool isNonPowerOfTwo) const
{
    GfxTextureParams params;
    params.dimension = dimension;
    params.filterMode = m_FilterMode;
    params.wrapMode = GetAppliedWrapMode(dimension, isNonPowerOfTwo);
    params.anisoLevel = GetAppliedAniso();
    params.hasMipMaps = hasMipMap ? 1 : 0;
    // The device's 32-bit setting that the OpenGL ES device ignores carries
    // the colour space; the shadow-compare flag the sampling mode.
    params.unusedSetting = static_cast<std::uint32_t>(colorSpace);
    params.shadowCompare = shadowSamplingMode != 0 ? 1 : 0;
    params.mipBias = m_MipBias;
    device.SetTextureParams(textureID, params);
}

// Values outside 1..16 are logged but still stored.
void SetUserAnisoLimits(int minAniso, int maxAniso)
{
    gUserMinAniso = minAniso;
    gUserMaxAniso = maxAniso;
    if (minAniso < 1)
        LogError("gUserMinAniso < 1");
    if (maxAniso > 16)
        LogError("gUserMaxAniso > 16");
}

void GetUserAnisoLimits(int& minAniso, int& maxAniso)
{
    minAniso = gUserMinAniso;
    maxAniso = gUserMaxAniso;
}

// Reapplying touches every texture, so an unchanged mode returns early unless force is set. Modes
// other than 0 and 2 give limits of 1 and 16.
void SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == s_AnisotropicFilteringMode && !force)
        return;
    s_AnisotropicFilteringMode = mode;
    if (mode == 2)
        SetUserAnisoLimits(kForcedAnisoMinimum, kForcedAnisoMaximum);
    else if (mode == 0)
        SetUserAnisoLimits(1, 1);
    else
        SetUserAnisoLimits(1, kForcedAnisoMaximum);
    ApplySettingsToAllTextures();
}

int GetAnisotropicFilteringMode()
{
    return s_AnisotropicFilteringMode;
}

int GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

// An unchanged limit returns even when a reload is requested. The new value is stored before the
// reload, so code reading it there sees the new limit.
void SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == s_MasterTextureLimit)
        return;
    s_MasterTextureLimit = limit;
    if (reloadTextures)
        ReloadTexturesForMasterTextureLimit();
}
