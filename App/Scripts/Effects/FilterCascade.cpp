#include "App/Scripts/Effects/FilterCascade.h"

#include "App/Scripts/Effects/AudioEffect.h"
#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

namespace AppScripts
{
    void FilterCascade::Construct()
    {
        mode = kLowPass;
        poles = 3;
        cutoff = 0.99f;
        RecalculateFeedback();
    }

    Scripting::Ref<FilterCascade> FilterCascade::New()
    {
        return NewObject<FilterCascade>();
    }

    void FilterCascade::SetMode(std::int32_t value) { StoreField(mode, value); }
    void FilterCascade::SetPoles(std::int32_t value) { StoreField(poles, value); }

    void FilterCascade::SetCutoff(float value)
    {
        StoreField(cutoff, value);
        RecalculateFeedback();
    }

    void FilterCascade::SetResonance(float value)
    {
        StoreField(resonance, value);
        RecalculateFeedback();
    }

    void FilterCascade::SetModulation(float value)
    {
        StoreField(modulation, value);
        RecalculateFeedback();
    }

    void FilterCascade::RecalculateFeedback()
    {
        const float c = GetCoefficient();
        const float r = LoadField(resonance);
        StoreField(feedback, r + r / (1.0f - c));
    }

    float FilterCascade::GetCoefficient() const
    {
        const float c = LoadField(cutoff) + LoadField(modulation);
        const float low = c < 0.99f ? c : 0.99f;
        return low > 0.01f ? low : 0.01f;
    }

    void FilterCascade::Reset()
    {
        stage1 = 0.0f;
        stage2 = 0.0f;
        stage3 = 0.0f;
        stage4 = 0.0f;
    }

    float FilterCascade::Process(float x)
    {
        if (x == 0.0f)
            return 0.0f;
        const float c = GetCoefficient();
        const float fb = LoadField(feedback);
        stage1 = stage1 + c * ((x - stage1) + fb * (stage1 - stage2));
        stage2 = stage2 + c * (stage1 - stage2);
        stage3 = stage3 + c * (stage2 - stage3);
        stage4 = stage4 + c * (stage3 - stage4);
        switch (LoadField(poles))
        {
        case 0: output = stage1; break;
        case 1: output = stage2; break;
        case 2: output = stage3; break;
        case 3: output = stage4; break;
        default: break;
        }
        switch (LoadField(mode))
        {
        case kLowPass: return output;
        case kHighPass: return x - output;
        case kBandPass: return stage1 - output;
        default: return 0.0f;
        }
    }
}
