/*
 * Keeps the feedback in step with the values it is derived from: the setters of cutoff, resonance
 * and modulation each store their value and then recompute it, so the per-sample step only has to
 * load a finished number.
 */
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
        // GetCoefficient never returns more than 0.99, so the divisor cannot reach 0. Resonance
        // 0.5 at c 0.9 gives 0.5 + 0.5 / 0.1 = 5.5.
        StoreField(feedback, r + r / (1.0f - c));
    }

    float FilterCascade::GetCoefficient() const
    {
        const float c = LoadField(cutoff) + LoadField(modulation);
        // NaN fails this comparison and so comes out as 0.99.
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
}
