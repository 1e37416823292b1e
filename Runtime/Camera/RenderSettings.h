#pragma once
// RenderSettings (class 104, scene manager slot 24): the scene-wide lighting
// environment (fog, ambient light and its stored probe, skybox material,
// halo and flare strength, default spot cookie, default reflection, sun).
// ApplySettings turns it into render state: built-in shader vectors and fog
// keywords, global light-pass textures and vectors, and the active ambient
// probe the render loops read. It runs when the current object finishes
// loading and when the active scene changes; SetupAmbient runs per camera.
// Editing a field pushes nothing until the next apply (SetUseFog excepted).
//
// Main thread.

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class Texture2D;
class Cubemap;
class Light;

// The 27 coefficients as "sh[ 0]" .. "sh[26]".
template <>
struct SerializeTraits<SphericalHarmonicsL2> : SerializeRecordTraits<SphericalHarmonicsL2>
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction>
    static void Transfer(SphericalHarmonicsL2& data, TransferFunction& transfer)
    {
        static constexpr const char* kNames[SphericalHarmonicsL2::kCoefficientCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < SphericalHarmonicsL2::kCoefficientCount; ++i)
            transfer.Transfer(data.m_Coefficients[i], kNames[i]);
    }
};

class RenderSettings : public LevelGameManager
{
    ORVAN_OBJECT_CLASS(RenderSettings, LevelGameManager, 104, "RenderSettings", false)
    ORVAN_DECLARE_SERIALIZE(RenderSettings)

public:
    enum AmbientMode
    {
        kAmbientSkybox = 0,
        kAmbientTrilight = 1,
        kAmbientFlat = 3,
        kAmbientCustom = 4,
    };

    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    // Pushes every scene-wide state, in a fixed order.
    void ApplySettings();
    void ApplyFog();
    void UpdateAmbientProbe();
    void UpdateIndirectSpecularColor();
    void ApplyHaloTexture();
    // 0 halos and flares, 1 halos only, 2 flares only, else nothing.
    void RefreshLightEffects(int which);
    // The per-camera ambient built-in vectors.
    void SetupAmbient() const;

    // 0 without fog; else 1 - exp(-(density x distance)^2) in every mode.
    float CalculateFogFactor(float distance) const;
    void SetUseFog(bool fog);
    bool GetUseFog() const { return m_Fog; }
    // m_FogMode while fog is on, else 0; as of the last ApplyFog.
    int GetEffectiveFogMode() const { return m_EffectiveFogMode; }

    // The sky colour in the active colour space, all four components halved.
    ColorRGBAf GetLegacyAmbient() const;
    // The sky colour as stored, without the intensity.
    const ColorRGBAf& GetStoredAmbientSkyColor() const { return m_AmbientSkyColor; }
    // The ambient colours times the ambient intensity (all four channels):
    // as stored (gamma space), and with R, G and B then taken to linear.
    ColorRGBAf GetAmbientSkyColor() const;
    ColorRGBAf GetAmbientEquatorColor() const;
    ColorRGBAf GetAmbientGroundColor() const;
    ColorRGBAf GetAmbientSkyColorLinear() const;
    ColorRGBAf GetAmbientEquatorColorLinear() const;
    ColorRGBAf GetAmbientGroundColorLinear() const;
    Texture2D* GetSpotCookie() const;
    // m_SpotCookie := the built-in "Soft.psd" (null when missing). Main
    // thread: the lookup may load it.
    void UseBuiltinSpotCookie();
    // m_Sun when it resolves, else the main directional light; may be null.
    Light* GetSunLight() const;
    const SphericalHarmonicsL2& GetActiveAmbientProbe() const { return m_ActiveAmbientProbe; }

    // The active-scene callback: re-applies the settings of slot 24.
    static void OnActiveSceneChanged(int previousSceneHandle, int newSceneHandle);
    // The built-in textures, once the engine's graphics are up.
    static void PostInitializeClass();

    bool m_Fog = false;
    ColorRGBAf m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::int32_t m_FogMode = 3;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBAf m_AmbientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    ColorRGBAf m_AmbientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    ColorRGBAf m_AmbientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    float m_AmbientIntensity = 1.0f;
    std::int32_t m_AmbientMode = kAmbientSkybox;
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    PPtr<Object> m_HaloTexture;
    PPtr<Object> m_SpotCookie;
    std::int32_t m_DefaultReflectionMode = 0;
    std::int32_t m_DefaultReflectionResolution = 128;
    std::int32_t m_ReflectionBounces = 1;
    float m_ReflectionIntensity = 1.0f;
    PPtr<Object> m_CustomReflection;
    SphericalHarmonicsL2 m_AmbientProbe;
    PPtr<Object> m_GeneratedSkyboxReflection;
    PPtr<Object> m_Sun;
    ColorRGBAf m_IndirectSpecularColor{0.0f, 0.0f, 0.0f, 1.0f};

protected:
    explicit RenderSettings(MemoryLabel label) : LevelGameManager(label) {}
    ~RenderSettings() override = default;

private:
    // The colour conversions of old files, once the fields are read.
    void ConvertOldVersions(int storedVersion, const ColorRGBAf* oldAmbientLight);

    SphericalHarmonicsL2 m_ActiveAmbientProbe;
    int m_EffectiveFogMode = 0;
};

// Slot 24: the settings of the active scene; null when there are none.
RenderSettings* GetRenderSettingsPointer();
RenderSettings& GetRenderSettings();

// Enters RenderSettings into the class registration table; its start-up
// creates the light manager and registers the active-scene callback, its
// shutdown undoes both.
void RegisterRenderSettingsClass();
