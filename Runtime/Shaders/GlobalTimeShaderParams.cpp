/*
 * Computes the time and color-space vectors that shaders read and writes them into the device's
 * built-in parameters. SetGlobalTimeShaderParams gathers the inputs from the time manager and the
 * active color space, and WriteTimeShaderParams does the arithmetic on whatever parameter block it
 * is given. Each vector is found by name, so the name table is set up before the first write.
 */
#include "Runtime/Shaders/GlobalTimeShaderParams.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/TimeManager.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.1415927f;

void SetVector(BuiltinShaderParams& params, const char* name, float x, float y, float z, float w)
{
    int index = 0;
    // A name that is not in the table is skipped silently, leaving the parameters unchanged.
    if (!FindBuiltinVectorParam(name, index))
        return;
    float* vector = params.vectors[index];
    vector[0] = x;
    vector[1] = y;
    vector[2] = z;
    vector[3] = w;
}

// Keeps the reciprocals written below finite and between 5 and 200: a delta of 0, as when there is
// no time manager, becomes 0.005.
float ClampDelta(float delta)
{
    return std::clamp(delta, 0.005f, 0.2f);
}
} // namespace

void SetGlobalTimeShaderParams(float time)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    TimeManager* timeManager = GetTimeManager();
    // A negative time asks for the time manager's clock, or 0 without a manager; zero and above
    // are used as given. The deltas come from the manager in either case.
    float t = time;
    float delta = 0.0f;
    float smoothDelta = 0.0f;
    if (timeManager != nullptr)
    {
        if (time < 0.0f)
            t = float(timeManager->GetCurTime() + timeManager->GetLevelLoadOffset());
        delta = timeManager->GetDeltaTime();
        smoothDelta = timeManager->GetSmoothDeltaTime();
    }
    else if (time < 0.0f)
        t = 0.0f;
    WriteTimeShaderParams(device->GetState().builtins, t, delta, smoothDelta, GetActiveColorSpace());
}

void WriteTimeShaderParams(BuiltinShaderParams& params, float t, float delta, float smoothDelta, int colorSpace)
{
    InitBuiltinParamNames();
    delta = ClampDelta(delta);
    smoothDelta = ClampDelta(smoothDelta);
    // For t = 10 this writes 0.5, 10, 20 and 30.
    SetVector(params, "_Time", t * 0.05f, t, 2.0f * t, 3.0f * t);
    SetVector(params, "_SinTime", std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t));
    SetVector(params, "_CosTime", std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t));
    // Each multiple is wrapped on its own: for t = 4 the first two are about 0.858 (4 - pi) and
    // 1.717 (8 - 2 pi). A negative t gives values of zero or below, since fmod keeps the sign.
    SetVector(params, "_PiTime", std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi),
              std::fmod(4.0f * t, kPi));
    // Each delta is followed by its reciprocal, taken after clamping so that the pair agrees: 0.02
    // is followed by 50.
    SetVector(params, "orvan_DeltaTime", delta, 1.0f / delta, smoothDelta, 1.0f / smoothDelta);

    // Any value other than kLinearColorSpace takes the second set. Both branches write the same
    // four vectors, so switching color space leaves none behind from the other set.
    if (colorSpace == kLinearColorSpace)
    {
        constexpr float kGrey = 0.21404114f;
        constexpr float kDouble = 4.594794f;
        constexpr float kDielectric = 0.039999984f;
        SetVector(params, "orvan_ColorSpaceGrey", kGrey, kGrey, kGrey, 0.5f);
        SetVector(params, "orvan_ColorSpaceDouble", kDouble, kDouble, kDouble, 2.0f);
        // The last component is what the dielectric value leaves of 1: about 0.96 here and 0.779
        // in the other branch.
        SetVector(params, "orvan_ColorSpaceDielectricSpec", kDielectric, kDielectric, kDielectric, 1.0f - kDielectric);
        SetVector(params, "orvan_ColorSpaceLuminance", 0.0396819152f, 0.458021790f, 0.00609653955f, 1.0f);
    }
    else
    {
        constexpr float kDielectric = 0.22091630f;
        SetVector(params, "orvan_ColorSpaceGrey", 0.5f, 0.5f, 0.5f, 0.5f);
        SetVector(params, "orvan_ColorSpaceDouble", 2.0f, 2.0f, 2.0f, 2.0f);
        SetVector(params, "orvan_ColorSpaceDielectricSpec", kDielectric, kDielectric, kDielectric, 1.0f - kDielectric);
        SetVector(params, "orvan_ColorSpaceLuminance", 0.22f, 0.707f, 0.071f, 0.0f);
    }
}
