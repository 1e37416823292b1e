/*
 * Prepares device and pass state for a single draw. SetupRendererLightmaps turns a renderer's two
 * lightmap indices into keywords in the pass context and textures in the device's built-in slots,
 * while the decode vectors go to the context's property sheet. The remaining functions pass on the
 * node transform, pick the subshader under shader replacement and read a quality option. Nothing
 * is cached here, so the results follow the arguments, the current device and the current
 * settings.
 */
#include "Runtime/Camera/LightmapShaderParameters.h"

#include "Runtime/Camera/TextureProperty.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/QuillmarkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyID.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"

namespace
{
// Both marks mean no baked lightmap, but for the dynamic index only 0xFFFF means none; 0xFFFE
// there counts as an ordinary index.
constexpr std::uint16_t kNoLightmap = 0xFFFF;
constexpr std::uint16_t kNoBakedLightmap = 0xFFFE;

// Keywords are packed 64 to a word: index 12 is bit 12 of word 0, and index 70 would be bit 6 of
// word 1. The one is widened before the shift because a 32-bit value could not reach the upper
// bits.
void SetKeyword(ShaderKeywordSet& keywords, int index, bool on)
{
    const std::uint64_t bit = std::uint64_t(1) << (index & 63);
    if (on)
        keywords.m_Bits[index >> 6] |= bit;
    else
        keywords.m_Bits[index >> 6] &= ~bit;
}

void SetBuiltinTexture(int slot, TextureID texture, std::int32_t propertyID)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    BuiltinTextureSlot& builtin = device->GetState().builtins.textures[slot];
    // SetTextureProperty works on a property entry, so the slot is copied into one and the texture
    // and dimension are copied back afterwards. Without the copy back the slot would keep its old
    // contents.
    TexturePropertyEntry entry{builtin.texture, builtin.dimension, kTexDimAny};
    SetTextureProperty(entry, texture, kTexDim2D, propertyID);
    builtin.texture = entry.texture;
    builtin.dimension = entry.dimension;
}

// Builds the id of a built-in texture by joining the kind bit with the slot number.
std::int32_t BuiltinTextureProperty(int slot)
{
    return std::int32_t(kBuiltinTexturePropertyBit | std::uint32_t(slot));
}
} // namespace

void ApplyNodeTransform(const Matrix4x4f& worldMatrix, int transformType)
{
    if (GfxDevice* device = GetGfxDevice())
        device->SetWorldMatrixAndType(worldMatrix, transformType);
}

void SetupRendererLightmaps(const SharedLightmapData& data, std::uint16_t lightmapIndex,
                            std::uint16_t dynamicLightmapIndex, ShaderPassContext& state)
{
    ShaderKeywordSet& keywords = state.keywords;
    const bool hasBaked = lightmapIndex != kNoLightmap && lightmapIndex != kNoBakedLightmap;
    const bool hasDynamic = dynamicLightmapIndex != kNoLightmap;

    // Both are cleared first because the context may carry the choice of an earlier draw, and at
    // most one may be on.
    SetKeyword(keywords, kKeywordDirLightmapCombined, false);
    SetKeyword(keywords, kKeywordDirLightmapSeparate, false);
    if ((hasBaked || hasDynamic) && data.secondaryMode != 2)
    {
        if (data.m_LightmapsMode == 2)
            SetKeyword(keywords, kKeywordDirLightmapSeparate, true);
        else if (data.m_LightmapsMode == 1)
            SetKeyword(keywords, kKeywordDirLightmapCombined, true);
    }

    // The on and off keywords are written as a pair, so exactly one of them is set after the call.
    SetKeyword(keywords, kKeywordLightmapOn, hasBaked);
    SetKeyword(keywords, kKeywordLightmapOff, !hasBaked);
    if (hasBaked)
    {
        // An index past the table yields zero ids, yet the lightmap keyword stays on. With a count
        // of 3, index 2 reads the last pair and index 3 gets zeros.
        const LightmapTexturePair pair =
            lightmapIndex < data.lightmapCount ? data.lightmaps[lightmapIndex] : LightmapTexturePair{0, 0};
        SetBuiltinTexture(kBuiltinTexLightmap, pair.lightmap, BuiltinTextureProperty(kBuiltinTexLightmap));
        SetBuiltinTexture(kBuiltinTexLightmapInd, pair.indirect, BuiltinTextureProperty(kBuiltinTexLightmapInd));
    }

    SetKeyword(keywords, kKeywordDynamicLightmapOn, hasDynamic);
    SetKeyword(keywords, kKeywordDynamicLightmapOff, !hasDynamic);
    // The dynamic texture slots keep their previous contents here; the keywords already record
    // that the draw has no dynamic lightmap.
    if (!hasDynamic)
        return;
    const DynamicLightmapTextures textures = dynamicLightmapIndex < data.dynamicLightmapCount
                                                 ? data.dynamicLightmaps[dynamicLightmapIndex]
                                                 : DynamicLightmapTextures{0, 0, 0};
    SetBuiltinTexture(kBuiltinTexDynamicLightmap, textures.lightmap, BuiltinTextureProperty(kBuiltinTexDynamicLightmap));
    // The mode decides how many dynamic textures are set: mode 0 the lightmap alone, mode 1 also
    // directionality, mode 2 also the normals.
    if (data.m_LightmapsMode != 0)
        SetBuiltinTexture(kBuiltinTexDynamicDirectionality, textures.directionality,
                          BuiltinTextureProperty(kBuiltinTexDynamicDirectionality));
    if (data.m_LightmapsMode == 2)
        SetBuiltinTexture(kBuiltinTexDynamicNormal, textures.normal, BuiltinTextureProperty(kBuiltinTexDynamicNormal));
}

void SetLightmapHDRParameters(const Vector4f& lightmapDecode, const Vector4f& dynamicLightmapDecode,
                              ShaderPassContext& state)
{
    // Looked up per call: the names registry may start after the first draw helper runs.
    state.properties.SetVector(ShaderPropertyID::Lookup("orvan_Lightmap_HDR"), lightmapDecode, 0);
    state.properties.SetVector(ShaderPropertyID::Lookup("orvan_DynamicLightmap_HDR"), dynamicLightmapDecode, 0);
}

// Without a replacement shader the object's own active subshader is used, and without a tag the
// replacement's first one. Otherwise the object's value for the tag is matched against the
// replacement's subshaders.
int GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacementShader, int replacementTag,
                                 const SharedMaterialData* material)
{
    if (replacementShader == nullptr)
        return shader.GetActiveSubShaderIndex();
    if (replacementTag < 0)
        return 0;
    // The material's override wins over the shader's own tag, which is asked only when there is no
    // material or no override. If neither supplies a value, the result is -1.
    ShaderTagID value = material != nullptr ? material->GetTagOverride(ShaderTagID(replacementTag)) : ShaderTagID(-1);
    if (value < 0)
    {
        const Quillmark::RuntimeShader* runtime = shader.GetRuntimeShader();
        value = runtime != nullptr ? runtime->GetTag(ShaderTagID(replacementTag), true) : ShaderTagID(-1);
    }
    if (value < 0)
        return -1;
    return replacementShader->GetSubShaderWithTagValue(ShaderTagID(replacementTag), value);
}

bool GetSoftVegetationSetting()
{
    QualitySettings* settings = GetQualitySettingsPointer();
    // Without quality settings the answer is false.
    return settings != nullptr && settings->GetCurrent().softVegetation;
}
