/*
 * Holds a scene's fog, ambient, halo, flare and reflection settings and pushes them into state
 * that rendering shares: the device's built-in shader vectors, the global shader pass context, the
 * lights and the reflection probes. Transfer moves the fields in or out and lifts older data
 * through ConvertOldVersions; FinishLoad then fills in a missing spot cookie and calls
 * ApplySettings if the object is the current global manager. A change of active scene runs
 * ApplySettings again on whichever settings are current by then. Class start has to come first,
 * because it looks up the property ids that ApplySettings writes with. The fog and ambient colours
 * are stored gamma encoded and converted at use, while the ambient probe is kept linear.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Player/BuiltinResourceManager.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeConversions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace
{
// Fields the inspector shows only in its advanced view.
constexpr TransferMetaFlags kAdvancedFieldMetaFlag = 0x800;

// Positions in the pass context's keyword set; ApplyFog turns on at most one of the three.
constexpr int kKeywordFogLinear = 17;
constexpr int kKeywordFogExp = 18;
constexpr int kKeywordFogExp2 = 19;

// These stay -1 until InitPropertyIDs runs at class start; ApplySettings and ApplyHaloTexture
// index the property sheet with them.
std::int32_t s_LightTextureB0 = -1;
std::int32_t s_LightTexture0 = -1;
std::int32_t s_ShadowMapTexture = -1;
std::int32_t s_LightAsQuad = -1;
std::int32_t s_LightPos = -1;
std::int32_t s_LightDir = -1;
std::int32_t s_LightColor = -1;
std::int32_t s_LightmapHDR = -1;
std::int32_t s_DynamicLightmapHDR = -1;
std::int32_t s_HaloFalloff = -1;

void InitPropertyIDs()
{
    ShaderPropertyID::Init(s_LightTextureB0, "_LightTextureB0");
    ShaderPropertyID::Init(s_LightTexture0, "_LightTexture0");
    ShaderPropertyID::Init(s_ShadowMapTexture, "_ShadowMapTexture");
    ShaderPropertyID::Init(s_LightAsQuad, "_LightAsQuad");
    ShaderPropertyID::Init(s_LightPos, "_LightPos");
    ShaderPropertyID::Init(s_LightDir, "_LightDir");
    ShaderPropertyID::Init(s_LightColor, "_LightColor");
    ShaderPropertyID::Init(s_LightmapHDR, "orvan_Lightmap_HDR");
    ShaderPropertyID::Init(s_DynamicLightmapHDR, "orvan_DynamicLightmap_HDR");
    ShaderPropertyID::Init(s_HaloFalloff, "_HaloFalloff");
}

// Writes straight into the device state's vector array. Without a device, or when the name is
// unknown or belongs to a property that is not a vector, nothing is written and the caller is not
// told.
void WriteBuiltinVector(const char* name, float x, float y, float z, float w)
{
    std::int32_t id = -1;
    if (!IsGfxDevice() || !FindBuiltinShaderPropertyID(name, id) ||
        (std::uint32_t(id) & kBuiltinPropertyKindMask) != kBuiltinVectorPropertyBit)
        return;
    // The id carries the property kind in its masked bits; what remains after removing them is the
    // index into the vector array.
    float* v = GetGfxDevice()->GetState().builtins.vectors[std::uint32_t(id) & ~kBuiltinPropertyKindMask];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

void WriteBuiltinColor(const char* name, const ColorRGBAf& c)
{
    WriteBuiltinVector(name, c.r, c.g, c.b, c.a);
}

ColorRGBAf GammaToLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// Takes a gamma-encoded colour. Alpha passes through unchanged in both cases, as GammaToLinear
// leaves it alone.
ColorRGBAf InActiveColorSpace(const ColorRGBAf& c)
{
    return GetActiveColorSpace() == kLinearColorSpace ? GammaToLinear(c) : c;
}

// Alpha is scaled too, so half of an opaque colour has an alpha of 0.5.
ColorRGBAf Scaled(const ColorRGBAf& c, float s)
{
    return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s);
}

ColorRGBAf Difference(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
}

void OnActiveSceneChangedCallback(int previousSceneHandle, int newSceneHandle)
{
    RenderSettings::OnActiveSceneChanged(previousSceneHandle, newSceneHandle);
}

void StartRenderSettingsClass()
{
    InitPropertyIDs();
    // Transfer asks for these values by the names on the right, so data saved under the older
    // names still finds its field.
    RegisterFieldRename(RenderSettings::kClassName, "m_Ambient", "m_AmbientLight");
    RegisterFieldRename(RenderSettings::kClassName, "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    InitializeLightManager();
    InitReflectionProbes();
    InitializeLightProbeProxyVolumeManager();
    // Registered last, so that the managers ApplySettings reaches for exist before a scene change
    // can call it.
    GlobalCallbacks::Get().activeSceneChange.Register(&OnActiveSceneChangedCallback);
}

// Undoes the start in reverse: the scene callback goes before the managers it would use, and the
// managers go in the opposite order to their creation.
void StopRenderSettingsClass()
{
    // PostInitializeClass registers this only when graphics were not yet up, so there may be no
    // registration to remove here.
    GlobalCallbacks::Get().graphicsInitialized.Unregister(&InitializeBuiltinTextures);
    ForgetBuiltinTextures();
    GlobalCallbacks::Get().activeSceneChange.Unregister(&OnActiveSceneChangedCallback);
    CleanupLightProbeProxyVolumeManager();
    CleanupReflectionProbes();
    CleanupLightManager();
}
} // namespace

// One field list serves reading, writing and type trees, so a change here affects them all. When a
// stored field changes meaning, raise the number in SetVersion, the two 7s in the version check
// near the end and the loop's starting value together, and add a step to ConvertOldVersions.
template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Fog, "m_Fog", kAdvancedFieldMetaFlag);
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor", kAdvancedFieldMetaFlag);
    transfer.Transfer(m_FogMode, "m_FogMode", kAdvancedFieldMetaFlag);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kAdvancedFieldMetaFlag);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kAdvancedFieldMetaFlag);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kAdvancedFieldMetaFlag);

    // Files before the three ambient colours stored one colour.
    ColorRGBAf oldAmbientLight(-1.0f, -1.0f, -1.0f, -1.0f);
    // Only version 1 data has the single colour. The flag is kept because the conversion has to
    // wait until all the current fields have been transferred, or they would overwrite its result.
    const bool hasOldAmbientLight = transfer.IsVersionOrOlder(1);
    if (hasOldAmbientLight)
        transfer.Transfer(oldAmbientLight, "m_AmbientLight");

    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kAdvancedFieldMetaFlag);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.TransferWithTypeString(m_HaloTexture, "m_HaloTexture", "PPtr<Texture2D>");
    transfer.TransferWithTypeString(m_SpotCookie, "m_SpotCookie", "PPtr<Texture2D>");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.TransferWithTypeString(m_CustomReflection, "m_CustomReflection", "PPtr<Cubemap>",
                                    kAdvancedFieldMetaFlag);
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.TransferWithTypeString(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", "PPtr<Cubemap>",
                                    kAdvancedFieldMetaFlag);
    transfer.TransferWithTypeString(m_Sun, "m_Sun", "PPtr<Light>");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");

    // Only "this version or older" can be asked, so the loop narrows the number down: for version
    // 4 data the test holds at 6, 5 and 4 and fails from 3 on, leaving storedVersion at 4. If no
    // test holds, the data is current and stays at 7.
    int storedVersion = 7;
    for (int version = 6; version >= 1; --version)
        if (transfer.IsVersionOrOlder(version))
            storedVersion = version;
    if (storedVersion < 7)
        ConvertOldVersions(storedVersion, hasOldAmbientLight ? &oldAmbientLight : nullptr);
}

// Transfer's body is visible only here, so each transfer type that other code uses needs its
// explicit instantiation below; leaving one out gives a link error.
ORVAN_IMPLEMENT_SERIALIZE(RenderSettings)

template void RenderSettings::Transfer(StreamWriteTransfer&);
template void RenderSettings::Transfer(StreamReadTransfer&);
template void RenderSettings::Transfer(TypeTreeBuildTransfer&);
template void RenderSettings::Transfer(TypeTreeReadTransfer&);

// The steps run from oldest to newest and build on each other: version 1 data passes through all
// of them, version 6 data only through the last. Keep this order when adding a step.
void RenderSettings::ConvertOldVersions(int storedVersion, const ColorRGBAf* oldAmbientLight)
{
    if (storedVersion <= 1 && oldAmbientLight != nullptr)
    {
        m_AmbientSkyColor = *oldAmbientLight;
        m_AmbientEquatorColor = *oldAmbientLight;
        m_AmbientGroundColor = *oldAmbientLight;
        m_AmbientMode = kAmbientFlat;
    }
    // Flat mode now reads the sky colour (see UpdateAmbientProbe), while this older data kept the
    // flat colour in the equator field. For version 1 data the copy changes nothing, as all three
    // colours were just made equal.
    if (storedVersion <= 4 && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (storedVersion <= 5)
    {
        // Has to precede the scaling below, which multiplies the colours by the converted
        // intensity.
        if (m_AmbientMode != kAmbientTrilight && GetActiveColorSpace() == kLinearColorSpace)
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
    if (storedVersion <= 6)
    {
        // UpdateAmbientProbe and SetupAmbient read the colours without the intensity, so it is
        // folded into them here: a sky red of 0.2 with an intensity of 2 becomes 0.4.
        m_AmbientSkyColor = Scaled(m_AmbientSkyColor, m_AmbientIntensity);
        m_AmbientEquatorColor = Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
        m_AmbientGroundColor = Scaled(m_AmbientGroundColor, m_AmbientIntensity);
    }
}

void RenderSettings::Reset()
{
    Super::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    // Mode 3 selects the squared exponential keyword in ApplyFog; it has no effect until m_Fog is
    // set.
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = PPtr<Object>();
    // The built-in cookie is looked up at FinishLoad, on the main thread:
    // Reset also runs on the loading thread for every object read, where
    // loading another object is refused.
    m_SpotCookie = PPtr<Object>();
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = PPtr<Object>();
    m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Keeps the end beyond the start, since ApplyFog divides by the distance between them. A start
    // of 50 with an end of 20 gives an end of 50.01.
    m_LinearFogEnd = std::max(m_LinearFogEnd, m_LinearFogStart + 0.01f);
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// Settings that are not the current manager's must not be applied, as they would overwrite the
// shared shader state of the active scene. Those are applied when they become current and the
// active scene changes.
void RenderSettings::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    if (GetSpotCookie() == nullptr)
        UseBuiltinSpotCookie();
    if (mode == AwakeFromLoadMode::Default && GetRenderSettingsPointer() == this)
        ApplySettings();
}

// If the resource manager or the texture is not available, the reference becomes null (id 0).
// GetSpotCookie then still returns null, so the next ApplySettings tries again.
void RenderSettings::UseBuiltinSpotCookie()
{
    Object* cookie = nullptr;
    if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPointer())
        cookie = resources->GetResource(Texture2D::kClassID, "Soft.psd");
    m_SpotCookie = PPtr<Object>(cookie != nullptr ? cookie->GetInstanceID() : 0);
}

// Brings all the shared state in line with this object and can be called repeatedly. Each part
// copes with a missing context, light manager or probe manager by skipping its own work, so a
// partly started engine gets what it can hold.
void RenderSettings::ApplySettings()
{
    if (ShaderPassContext* context = GetGlobalShaderPassContext())
    {
        // Neutral light inputs, so that a shader drawn before any light has set its own values
        // reads a black light and white textures rather than leftovers.
        ShaderPropertySheet& sheet = context->properties;
        sheet.SetTexture(s_LightTextureB0, GetAttenuationTexture());
        sheet.SetTexture(s_LightTexture0, GetWhiteTexture());
        sheet.SetTexture(s_ShadowMapTexture, GetWhiteTexture());
        sheet.SetFloat(s_LightAsQuad, 0, 0.0f);
        sheet.SetVector(s_LightPos, Vector4f(0.0f, 0.0f, 0.0f, 1.0f), 0);
        sheet.SetVector(s_LightDir, Vector4f(0.0f, 0.0f, 1.0f, 0.0f), 0);
        sheet.SetVector(s_LightColor, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
        sheet.SetVector(s_LightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
        sheet.SetVector(s_DynamicLightmapHDR, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0);
    }
    if (GetSpotCookie() == nullptr)
        UseBuiltinSpotCookie();
    UpdateAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    RefreshLightEffects(0);
    if (ReflectionProbes* probes = GetReflectionProbes())
    {
        // Mode 0 uses the reflection generated from the skybox; any other value uses the custom
        // cubemap.
        const PPtr<Object>& cubemap = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection : m_CustomReflection;
        probes->SetDefaultReflection(cubemap.GetInstanceID(), m_ReflectionIntensity);
    }
    UpdateIndirectSpecularColor();
}

// Chooses the probe that lighting uses, m_ActiveAmbientProbe, and leaves the stored m_AmbientProbe
// untouched. Skybox mode with a skybox material, and custom mode, copy the stored probe; otherwise
// it is built from the ambient colours, without the intensity.
void RenderSettings::UpdateAmbientProbe()
{
    const bool hasSkybox = m_SkyboxMaterial.Dereference() != nullptr;
    if ((m_AmbientMode == kAmbientSkybox && hasSkybox) || m_AmbientMode == kAmbientCustom)
    {
        m_ActiveAmbientProbe = m_AmbientProbe;
        return;
    }
    // The probe is linear whatever the active colour space.
    const ColorRGBAf sky = GammaToLinear(m_AmbientSkyColor);
    const ColorRGBAf equator = GammaToLinear(m_AmbientEquatorColor);
    const ColorRGBAf ground = GammaToLinear(m_AmbientGroundColor);
    // Skybox mode without a material falls back to flat here. With flat, base and other are both
    // the sky colour, so the two directional terms below are zero and only the uniform part
    // remains.
    const bool flat = m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat;
    const ColorRGBAf base = flat ? sky : equator;
    const ColorRGBAf other = flat ? sky : ground;

    m_ActiveAmbientProbe.Clear();
    m_ActiveAmbientProbe.AddAmbient(base);
    // In the three-colour mode the equator colour fills every direction and these terms add the
    // differences from above and below. They may be negative: with the default colours the ground
    // is darker than the equator, so the lower term takes light away.
    m_ActiveAmbientProbe.AddDirectionalLight(Vector3f(0.0f, 1.0f, 0.0f), Difference(sky, base));
    m_ActiveAmbientProbe.AddDirectionalLight(Vector3f(0.0f, -1.0f, 0.0f), Difference(other, base));
}

// Run this after any change to a fog field: the shader vectors, the keywords and
// m_EffectiveFogMode are copies and do not follow the fields by themselves. Switching fog off
// leaves m_FogMode as it was, so switching it back on restores the same mode.
void RenderSettings::ApplyFog()
{
    const int mode = m_Fog ? m_FogMode : 0;
    m_EffectiveFogMode = mode;
    // With fog off, the range lies far away and the density is zero.
    float start = 10000.0f;
    float end = 20000.0f;
    float density = 0.0f;
    float params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (mode != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        // The two factors suit base-2 exponentials: 2^-(params[1] * d) equals e^-(density * d),
        // and 2^-((params[0] * d)^2) equals e^-((density * d)^2).
        params[0] = density * 1.2011224f; // density / sqrt(ln 2)
        params[1] = density * 1.4426950f; // density / ln 2
        if (mode == 1)
        {
            const float range = end - start;
            // CheckConsistency's gap of 0.01 can vanish in float rounding: near 1000000
            // neighbouring floats are 0.0625 apart, so end equals start. Both values then stay 0
            // instead of dividing by zero.
            if (std::fabs(range) > 0.0001f)
            {
                // Makes distance * params[2] + params[3] equal to (end - distance) / (end -
                // start). With a start of 0 and an end of 300 that is 1 at the start, 0.5 at 150
                // and 0 at 300.
                params[2] = -1.0f / range;
                params[3] = end / range;
            }
        }
    }
    WriteBuiltinVector("orvan_FogStart", start, start, start, start);
    WriteBuiltinVector("orvan_FogEnd", end, end, end, end);
    WriteBuiltinVector("orvan_FogDensity", density, density, density, density);
    WriteBuiltinVector("orvan_FogParams", params[0], params[1], params[2], params[3]);
    WriteBuiltinColor("orvan_FogColor", InActiveColorSpace(m_FogColor));

    if (ShaderPassContext* context = GetGlobalShaderPassContext())
    {
        ShaderKeywordSet& keywords = context->keywords;
        // All three are written each time, so the keyword of the previous mode is cleared as well;
        // mode 0 clears them all.
        keywords.Set(kKeywordFogLinear, mode == 1);
        keywords.Set(kKeywordFogExp, mode == 2);
        keywords.Set(kKeywordFogExp2, mode == 3);
    }
}

void RenderSettings::ApplyHaloTexture()
{
    ShaderPassContext* context = GetGlobalShaderPassContext();
    if (context == nullptr)
        return;
    // A missing reference and an object that is not a Texture2D both end up with the built-in halo
    // texture.
    Texture* texture = dynamic_cast<Texture2D*>(m_HaloTexture.Dereference());
    if (texture == nullptr)
        texture = GetHaloTexture();
    context->properties.SetTexture(s_HaloFalloff, texture);
}

// which selects the effect: 0 updates halos and flares, 1 only halos, 2 only flares. Other values
// do nothing.
void RenderSettings::RefreshLightEffects(int which)
{
    LightManager* lights = GetLightManager();
    if (lights == nullptr || which < 0 || which > 2)
        return;
    lights->ForEach([which](Light& light) {
        if (which != 2)
            light.UpdateHalo();
        if (which != 1)
            light.UpdateFlare();
    });
}

// Derives the colour from the stored m_AmbientProbe, not the active one. The result is already in
// the active colour space, and SetupAmbient relies on that. Without a skybox material it is opaque
// black.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (m_SkyboxMaterial.Dereference() == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const float intensity = m_ReflectionIntensity;
    // The probe holds nine coefficients per colour channel, so 0, 9 and 18 are the first, constant
    // terms of red, green and blue. Alpha carries the plain intensity and is not converted below.
    ColorRGBAf color(m_AmbientProbe.m_Coefficients[0] * intensity, m_AmbientProbe.m_Coefficients[9] * intensity,
                     m_AmbientProbe.m_Coefficients[18] * intensity, intensity);
    if (GetActiveColorSpace() != kLinearColorSpace)
    {
        color.r = LinearToGammaSpace(color.r);
        color.g = LinearToGammaSpace(color.g);
        color.b = LinearToGammaSpace(color.b);
    }
    m_IndirectSpecularColor = color;
}

ColorRGBAf RenderSettings::GetLegacyAmbient() const
{
    return Scaled(InActiveColorSpace(m_AmbientSkyColor), 0.5f);
}

// Needs UpdateIndirectSpecularColor to have run: that colour is written as it is, since converting
// it again would apply the colour space twice.
void RenderSettings::SetupAmbient() const
{
    WriteBuiltinColor("glstate_lightmodel_ambient", GetLegacyAmbient());
    WriteBuiltinColor("orvan_AmbientSky", InActiveColorSpace(m_AmbientSkyColor));
    WriteBuiltinColor("orvan_AmbientEquator", InActiveColorSpace(m_AmbientEquatorColor));
    WriteBuiltinColor("orvan_AmbientGround", InActiveColorSpace(m_AmbientGroundColor));
    WriteBuiltinColor("orvan_IndirectSpecColor", m_IndirectSpecularColor);
}

// Gives 0 for no fog and approaches 1 with distance. A density of 0.01 at a distance of 100 makes
// d equal to 1 and the result 1 - 1/e, about 0.63.
float RenderSettings::CalculateFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float d = m_FogDensity * distance;
    return 1.0f - std::exp(-(d * d));
}

void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

ColorRGBAf RenderSettings::GetAmbientSkyColor() const
{
    return Scaled(m_AmbientSkyColor, m_AmbientIntensity);
}

ColorRGBAf RenderSettings::GetAmbientEquatorColor() const
{
    return Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
}

ColorRGBAf RenderSettings::GetAmbientGroundColor() const
{
    return Scaled(m_AmbientGroundColor, m_AmbientIntensity);
}

// The intensity is applied to the gamma-encoded colour before the conversion. Converting first and
// scaling afterwards would give a different colour, as the conversion is not linear.
ColorRGBAf RenderSettings::GetAmbientSkyColorLinear() const
{
    return GammaToLinear(GetAmbientSkyColor());
}

ColorRGBAf RenderSettings::GetAmbientEquatorColorLinear() const
{
    return GammaToLinear(GetAmbientEquatorColor());
}

ColorRGBAf RenderSettings::GetAmbientGroundColorLinear() const
{
    return GammaToLinear(GetAmbientGroundColor());
}

// An unset, missing or non-light reference falls back to the main light, so the result need not be
// the light assigned in the settings.
Light* RenderSettings::GetSunLight() const
{
    if (Light* sun = dynamic_cast<Light*>(m_Sun.Dereference()))
        return sun;
    return FindMainLight(false);
}

// Null also when the reference points to something other than a Texture2D, which makes FinishLoad
// and ApplySettings replace it with the built-in cookie.
Texture2D* RenderSettings::GetSpotCookie() const
{
    return dynamic_cast<Texture2D*>(m_SpotCookie.Dereference());
}

// The built-in textures need the graphics device: made once the engine's
// graphics are up, at once when they already are.
void RenderSettings::PostInitializeClass()
{
    if (IsEngineGraphicsInitialized())
        InitializeBuiltinTextures();
    else
        GlobalCallbacks::Get().graphicsInitialized.Register(&InitializeBuiltinTextures);
}

// The handles are not needed: the settings come from the global manager slot, so that slot must
// already hold the new scene's settings when the callback runs.
void RenderSettings::OnActiveSceneChanged(int previousSceneHandle, int newSceneHandle)
{
    (void)previousSceneHandle;
    (void)newSceneHandle;
    if (RenderSettings* settings = GetRenderSettingsPointer())
        settings->ApplySettings();
}

RenderSettings* GetRenderSettingsPointer()
{
    // Checked: the slot may hold another class of the same id (a test's stand-in).
    return dynamic_cast<RenderSettings*>(GetGlobalManager(ManagerContext::kRenderSettings));
}

// For callers that know a settings object exists; code that may run without a loaded scene should
// use GetRenderSettingsPointer and test for null.
RenderSettings& GetRenderSettings()
{
    RenderSettings* settings = GetRenderSettingsPointer();
    ASSERT(settings != nullptr, "RenderSettings: no scene is loaded");
    return *settings;
}

void RegisterRenderSettingsClass()
{
    RegisterEngineClassCallbacks(RenderSettings::kClassID, &ObjectClass<RenderSettings>::RegisterRTTI,
                                 &StartRenderSettingsClass, &RenderSettings::PostInitializeClass,
                                 &StopRenderSettingsClass);
}
