/*
 * Turns a signed LOD fade into the built-in shader vector and the matching keywords. The sign
 * selects the mode: negative is percentage, positive is crossfade, zero is no fade. The batched
 * path compares against a cache and flushes waiting draws before a change, so InitLODFadeCache has
 * to set the cache's batch renderer first; the direct path writes every time and uses no cache.
 */
#include "Runtime/RenderLoops/Culling/LODFade.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Serialization/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cmath>

namespace
{
// Fade amounts of percentage mode closer than this look the same.
constexpr float kPercentageTolerance = 0.000001f;

// x carries the exact magnitude and y the stepped one: a fade of 0.4 or -0.4 gives (0.4, 0.375, 0,
// 0).
Vector4f LODFadeVector(float fade)
{
    return Vector4f(std::fabs(fade), QuantizeLODFade(fade), 0.0f, 0.0f);
}

void SetDeviceLODFade(GfxDevice& device, const Vector4f& value)
{
    float* slot = device.GetState().builtins.vectors[kBuiltinVectorLODFade];
    slot[0] = value.x;
    slot[1] = value.y;
    slot[2] = value.z;
    slot[3] = value.w;
}

bool NeedsApply(float cached, float fade)
{
    const int cachedMode = GetLODFadeMode(cached);
    const int mode = GetLODFadeMode(fade);
    if (cachedMode != mode)
        return true;
    if (mode < 0)
        return std::fabs(cached - fade) > kPercentageTolerance;
    // Crossfade counts as changed only when it enters another sixteenth: 0.40 and 0.43 both floor
    // to 6, while 0.44 gives 7.
    if (mode > 0)
        return std::floor(16.0f * cached) != std::floor(16.0f * fade);
    return false;
}
}

int GetLODFadeMode(float fade)
{
    return fade < 0.0f ? -1 : (fade > 0.0f ? 1 : 0);
}

float QuantizeLODFade(float fade)
{
    const float steps = std::floor(16.0f * std::fabs(fade));
    // Steps are capped at 15, so a full fade of 1 gives 0.9375 rather than 1.
    return steps > 15.0f ? 0.9375f : steps * 0.0625f;
}

void InitLODFadeCache(LODFadeCache& cache, LODFadeBatchTarget& batchRenderer)
{
    cache.batchRenderer = &batchRenderer;
    // The cached zero matches the zero vector written to the device, so a first batched fade of 0
    // can be skipped.
    cache.lastFade = 0.0f;
    if (GfxDevice* device = GetGfxDevice())
        SetDeviceLODFade(*device, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

void SetLODFadeBatched(LODFadeCache& cache, float fade)
{
    if (!NeedsApply(cache.lastFade, fade))
        return;
    // Pending draws belong to the old fade and must go out before the device value changes.
    if (cache.batchRenderer->HasPendingDraws())
        cache.batchRenderer->Flush();
    const Vector4f value = LODFadeVector(fade);
    if (GfxDevice* device = GetGfxDevice())
        SetDeviceLODFade(*device, value);
    cache.batchRenderer->GetDynamicProperties().SetVector(
        std::int32_t(kBuiltinVectorPropertyBit | std::uint32_t(kBuiltinVectorLODFade)), value, 0);
    cache.lastFade = fade;
}

void SetLODFadeKeywords(ShaderKeywordSet& keywords, int fadeMode)
{
    // Clearing both first keeps the two keywords exclusive, and mode 0 leaves both off.
    keywords.Disable(kKeywordLODFadePercentage);
    keywords.Disable(kKeywordLODFadeCrossfade);
    if (fadeMode == -1)
        keywords.Enable(kKeywordLODFadePercentage);
    else if (fadeMode == 1)
        keywords.Enable(kKeywordLODFadeCrossfade);
}

void ApplyLODFade(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
    SetDeviceLODFade(device, LODFadeVector(fade));
    SetLODFadeKeywords(keywords, GetLODFadeMode(fade));
}
