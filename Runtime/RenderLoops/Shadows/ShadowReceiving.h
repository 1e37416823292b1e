#pragma once
// What receivers of a light's shadows need: the keywords that pick the
// sampling code and the built-in values that describe the shadow map.
//
// Main thread (or the thread that renders the camera).

#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

struct BuiltinShaderParams;
struct ShadowCullingState;
struct ShaderKeywordSet;

// Built-in keyword indices.
enum : int
{
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
};
constexpr std::uint64_t kShadowKeywordMask = 0x7e0;

// Built-in vector and matrix slots of the shadow values.
enum : int
{
    kBuiltinVectorWorldSpaceLightPos0 = 34,
    kBuiltinVectorLightPositionRange = 42,
    kBuiltinVectorLightmapFade = 44,
    kBuiltinVectorShadowOffsets0 = 45,
    kBuiltinVectorLightShadowData = 49,
    kBuiltinVectorLightShadowBias = 50,
    kBuiltinVectorLightSplitsNear = 51,
    kBuiltinVectorLightSplitsFar = 52,
    kBuiltinVectorShadowSplitSpheres0 = 53,
    kBuiltinVectorShadowSplitSqRadii = 57,
    kBuiltinVectorShadowCascadeScales = 58,
    kBuiltinVectorShadowFadeCenterAndType = 59,
    kBuiltinMatrixWorldToShadow0 = 6,
};

void ClearShadowKeywords(ShaderKeywordSet& keywords);
void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int projectionType,
                       bool screenSpace, bool softShadows);
// isOpenGLES2: the device is an OpenGL ES 2.0 one.
bool IsSoftShadowsEnabled(int qualityShadows, float qualityShadowDistance, bool isOpenGLES2);
bool IsSoftShadowsEnabled(int qualityShadows, float qualityShadowDistance);
void CalculateLightShadowData(float cameraFar, float out[4], float strength, float shadowDistance,
                              float fadeDistance);
// Returns the type: 1 when the fade follows the stable-fit range sphere.
int CalculateShadowFadeCenterAndType(const ShadowCullingState& camera, int shadowProjection, float out[4],
                                     float& shadowDistance, float& fadeDistance);
float ShadowRangeSphereFactor(bool orthographic, float fieldOfView);
void SetCascadeShadowParams(BuiltinShaderParams& builtins, const Matrix4x4f worldToShadow[4], int cascadeCount,
                            const float splitDistances[5], const float splitSpheres[4][4],
                            ShaderKeywordSet& keywords);
