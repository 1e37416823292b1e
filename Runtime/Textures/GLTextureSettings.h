#pragma once
// A texture's sampling settings and the process-wide texture settings
// (anisotropy limits and mode, master texture limit). The globals are
// written on the main thread only; a change of mode re-applies every live
// texture's settings.

#include "Runtime/Textures/TextureFormat.h"

#include <cstdint>

class GfxDevice;

struct GLTextureSettings
{
    std::int32_t m_FilterMode;  // 0 point, 1 bilinear, 2 trilinear
    std::int32_t m_Aniso;       // requested anisotropy; 0 means off
    float m_MipBias;
    std::int32_t m_WrapMode;    // 0 repeat, 1 clamp

    GLTextureSettings() { Reset(); }

    static const char* GetTypeString() { return "GLTextureSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }

    void Reset();
    // Clamps the filter into 0..2 and the wrap into 0..1.
    void CheckConsistency();
    // Drops the stored filter to point when the device cannot filter the
    // format (half and float formats).
    void LimitFilterForFormat(TextureFormat format);
    // The same for a render-texture format number.
    void LimitFilterForRenderTextureFormat(int renderTextureFormat);

    // The anisotropy sent to the device: 1 for point filtering or aniso 0,
    // else the stored value clamped into the user limits.
    int GetAppliedAniso() const;
    // Non-power-of-two 2D textures clamp on devices without full support.
    int GetAppliedWrapMode(int dimension, bool isNonPowerOfTwo) const;

    // Sends the effective sampler state to the current device, or to the
    // given one. colorSpace is the texture's colour space in a linear
    // project, else 0.
    void Apply(std::uint32_t textureID, int dimension, bool hasMipMap, int colorSpace, int shadowSamplingMode,
               bool isNonPowerOfTwo) const;
    void Apply(GfxDevice& device, std::uint32_t textureID, int dimension, bool hasMipMap, int colorSpace,
               int shadowSamplingMode, bool isNonPowerOfTwo) const;
};
static_assert(sizeof(GLTextureSettings) == 16);

extern std::int32_t gUserMinAniso;
extern std::int32_t gUserMaxAniso;

// Logs "gUserMinAniso < 1" and "gUserMaxAniso > 16" and keeps the values.
void SetUserAnisoLimits(int minAniso, int maxAniso);
void GetUserAnisoLimits(int& minAniso, int& maxAniso);
// mode: 0 disabled, 1 per texture, 2 forced on.
void SetAnisotropicFilteringMode(int mode, bool force = false);
int GetAnisotropicFilteringMode();

int GetMasterTextureLimit();
// A changed limit with reloadTextures re-uploads every live texture at it.
void SetMasterTextureLimit(int limit, bool reloadTextures = true);
