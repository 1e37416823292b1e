#pragma once
// The per-draw helpers called right before a draw: the node's transform to
// the device, the renderer's lightmaps and their keywords, the lightmap
// decode vectors, the replacement subshader and the soft-vegetation option.
//
// Thread contract: the thread that drives the device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Matrix4x4f;
class Shader;
class SharedMaterialData;
struct ShaderPassContext;
struct Vector4f;

// Keyword numbers of the lightmap keywords in the keyword map.
constexpr int kKeywordLightmapOff = 11;
constexpr int kKeywordLightmapOn = 12;
constexpr int kKeywordDirLightmapCombined = 13;
constexpr int kKeywordDirLightmapSeparate = 14;
constexpr int kKeywordDynamicLightmapOff = 15;
constexpr int kKeywordDynamicLightmapOn = 16;

// Built-in texture slots of the lightmaps.
constexpr int kBuiltinTexLightmap = 10;
constexpr int kBuiltinTexLightmapInd = 11;
constexpr int kBuiltinTexDynamicLightmap = 12;
constexpr int kBuiltinTexDynamicDirectionality = 13;
constexpr int kBuiltinTexDynamicNormal = 14;

struct LightmapTexturePair
{
    TextureID lightmap;
    TextureID indirect;
};
struct DynamicLightmapTextures
{
    TextureID lightmap;
    TextureID directionality;
    TextureID normal;
};

// What the draw helpers read of the lightmap settings' shared data.
struct SharedLightmapData
{
    std::int32_t secondaryMode = 1;  // 2 suppresses the directional keywords
    std::int32_t m_LightmapsMode = 0;  // 0 non-directional, 1 combined, 2 separate
    const LightmapTexturePair* lightmaps = nullptr;
    int lightmapCount = 0;
    const DynamicLightmapTextures* dynamicLightmaps = nullptr;
    int dynamicLightmapCount = 0;
};

void ApplyNodeTransform(const Matrix4x4f& worldMatrix, int transformType);
// Textures go to the current device's built-in slots.
void SetupRendererLightmaps(const SharedLightmapData& data, std::uint16_t lightmapIndex,
                            std::uint16_t dynamicLightmapIndex, ShaderPassContext& state);
void SetLightmapHDRParameters(const Vector4f& lightmapDecode, const Vector4f& dynamicLightmapDecode,
                              ShaderPassContext& state);
// replacementTag < 0 means none; -1 when the object is not rendered.
int GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacementShader, int replacementTag,
                                 const SharedMaterialData* material);
bool GetSoftVegetationSetting();
