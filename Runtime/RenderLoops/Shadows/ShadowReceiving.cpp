/*
 * Works out what shaders need to sample a light's shadow map: which keywords are on, how shadows
 * fade with distance and how four cascades are laid out. The two distances reported by
 * CalculateShadowFadeCenterAndType fit the parameters of CalculateLightShadowData. Keywords and
 * built-in values go into objects the caller passes in, and nothing is kept between calls.
 * SetShadowKeywords leaves the single-cascade keyword alone; SetCascadeShadowParams decides that
 * one from the cascade count.
 */
#include "Runtime/RenderLoops/Shadows/ShadowReceiving.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
void SetVector(BuiltinShaderParams& builtins, int slot, float x, float y, float z, float w)
{
    float* v = builtins.vectors[slot];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}
} // namespace

// Relies on the six shadow keywords having consecutive indices, 5 to 10, the same bits as
// kShadowKeywordMask.
void ClearShadowKeywords(ShaderKeywordSet& keywords)
{
    for (int k = kKeywordShadowsDepth; k <= kKeywordShadowsSingleCascade; ++k)
        keywords.Disable(k);
}

void SetShadowKeywords(ShaderKeywordSet& keywords, int lightType, int shadowType, int projectionType,
                       bool screenSpace, bool softShadows)
{
    keywords.Set(kKeywordShadowsSoft, shadowType == 2 && softShadows);
    keywords.Set(kKeywordShadowsSplitSpheres, lightType == 1 && shadowType != 0 && projectionType == 1);
    // All three map keywords go off first, so one left from an earlier light cannot stay on beside
    // the new one.
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsScreen);
    keywords.Disable(kKeywordShadowsCube);
    if (screenSpace)
        keywords.Enable(kKeywordShadowsScreen);
    else if (lightType == 2)
        keywords.Enable(kKeywordShadowsCube);
    else
        keywords.Enable(kKeywordShadowsDepth);
}

bool IsSoftShadowsEnabled(int qualityShadows, float qualityShadowDistance, bool isOpenGLES2)
{
    return qualityShadows > 1 && !isOpenGLES2 && qualityShadowDistance > 0.0f;
}

bool IsSoftShadowsEnabled(int qualityShadows, float qualityShadowDistance)
{
    const GfxDevice* device = GetGfxDevice();
    return IsSoftShadowsEnabled(qualityShadows, qualityShadowDistance,
                                device != nullptr && device->GetRenderer() == kGfxRendererOpenGLES20);
}

void CalculateLightShadowData(float cameraFar, float out[4], float strength, float shadowDistance,
                              float fadeDistance)
{
    out[0] = 1.0f - strength;
    if (fadeDistance > 0.0f)
    {
        out[1] = cameraFar / shadowDistance;
        // With both distances at 50 the fade starts at 40, giving a scale of 0.1 and an offset of
        // -4: distance * scale + offset is 0 at 40 and 1 at 50. shadowDistance must not be 0 here,
        // because it sets the divisor.
        const float fadeStart = fadeDistance - 0.2f * shadowDistance;
        out[2] = 1.0f / (fadeDistance - fadeStart);
        out[3] = -fadeStart * out[2];
    }
    else
    {
        out[1] = std::numeric_limits<float>::infinity();
        // Scale 0 with offset 1 yields 1 at every finite distance.
        out[2] = 0.0f;
        out[3] = 1.0f;
    }
}

int CalculateShadowFadeCenterAndType(const ShadowCullingState& camera, int shadowProjection, float out[4],
                                     float& shadowDistance, float& fadeDistance)
{
    shadowDistance = camera.shadowDistance;
    fadeDistance = camera.shadowDistance;
    Vector3f centre = camera.position;
    int type = 0;
    if (shadowProjection == 1)
    {
        // The range sphere is written into the state, so a copy keeps the caller's camera
        // unchanged.
        ShadowCullingState sphere = camera;
        CalculateShadowRangeSphere(sphere, 1);
        centre = sphere.shadowRangeSphere.center;
        fadeDistance = sphere.shadowRangeSphere.radius;
        type = 1;
    }
    out[0] = centre.x;
    out[1] = centre.y;
    out[2] = centre.z;
    out[3] = float(type);
    return type;
}

float ShadowRangeSphereFactor(bool orthographic, float fieldOfView)
{
    return orthographic ? 0.4f : 0.4f * std::clamp(1.0f - fieldOfView / 180.0f, 0.0f, 1.0f);
}

void SetCascadeShadowParams(BuiltinShaderParams& builtins, const Matrix4x4f worldToShadow[4], int cascadeCount,
                            const float splitDistances[5], const float splitSpheres[4][4],
                            ShaderKeywordSet& keywords)
{
    for (int k = 1; k < 4; ++k)
        builtins.matrices[kBuiltinMatrixWorldToShadow0 + k] = worldToShadow[k];
    // Near and far hold the same distances shifted by one, so component k of the two vectors
    // bounds cascade k.
    SetVector(builtins, kBuiltinVectorLightSplitsNear, splitDistances[0], splitDistances[1], splitDistances[2],
              splitDistances[3]);
    SetVector(builtins, kBuiltinVectorLightSplitsFar, splitDistances[1], splitDistances[2], splitDistances[3],
              splitDistances[4]);
    for (int k = 0; k < 4; ++k)
        SetVector(builtins, kBuiltinVectorShadowSplitSpheres0 + k, splitSpheres[k][0], splitSpheres[k][1],
                  splitSpheres[k][2], splitSpheres[k][3]);
    SetVector(builtins, kBuiltinVectorShadowSplitSqRadii, splitSpheres[0][3], splitSpheres[1][3], splitSpheres[2][3],
              splitSpheres[3][3]);
    float lengths[4];
    // The small term keeps the divisions below defined for an all-zero matrix, which a cascade
    // without casters can have. A cascade covering twice the width of the first has an axis half
    // as long and gets scale 2.
    for (int k = 0; k < 4; ++k)
        lengths[k] = 1e-6f + Magnitude(worldToShadow[k].GetAxisX());
    SetVector(builtins, kBuiltinVectorShadowCascadeScales, 1.0f, lengths[0] / lengths[1], lengths[0] / lengths[2],
              lengths[0] / lengths[3]);
    keywords.Set(kKeywordShadowsSingleCascade, cascadeCount < 2);
}
