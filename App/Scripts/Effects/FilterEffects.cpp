#include "App/Scripts/Effects/FilterEffects.h"

#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <cmath>
#include <string>

namespace AppScripts
{
    namespace
    {
        constexpr float kThreeBandCutoffs[3] = {0.1f, 0.3f, 0.7f};
        // Ours: roughly 60 Hz, 150 Hz, 400 Hz, 1 kHz, 2.4 kHz, 5 kHz,
        // 9 kHz and 15 kHz at 44100 Hz, from the lowest band up.
        constexpr float kEightBandCutoffs[8] = {0.01f, 0.02f, 0.05f, 0.12f, 0.25f, 0.45f, 0.7f, 0.9f};

        Scripting::Ref<FilterCascade> NewFilter(std::int32_t mode, std::int32_t poles, float cutoff)
        {
            Scripting::Ref<FilterCascade> filter = FilterCascade::New();
            filter->SetMode(mode);
            filter->SetPoles(poles);
            filter->SetCutoff(cutoff);
            filter->SetResonance(0.0f);
            return filter;
        }

        // A cleared filter, its kept output included: a filter left with a
        // NaN output by poles out of range would give it again.
        void ClearFilter(FilterCascade* filter)
        {
            filter->Reset();
            filter->output = 0.0f;
        }

        constexpr float kDefaultBoost = 0.5f;
        constexpr float kDefaultCutoff = 0.1f;
    }

    // ---- BassBoostEffect ----

    void BassBoostEffect::Construct()
    {
        AudioEffect::Construct();
        boost = kDefaultBoost;
        cutoff = kDefaultCutoff;
        filterLeft = NewFilter(FilterCascade::kLowPass, 3, cutoff);
        filterRight = NewFilter(FilterCascade::kLowPass, 3, cutoff);
    }

    Scripting::Ref<BassBoostEffect> BassBoostEffect::New()
    {
        return NewObject<BassBoostEffect>();
    }

    void BassBoostEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        lowLeft = filterLeft->Process(left);
        lowRight = filterRight->Process(right);
        StoreField(level, (std::fabs(lowLeft) + std::fabs(lowRight)) * 0.5f);
        const float g = LoadField(boost);
        const float norm = g * 0.5f + 1.0f;
        left = dry * left + wet * ((left + g * lowLeft) / norm);
        right = dry * right + wet * ((right + g * lowRight) / norm);
    }

    void BassBoostEffect::ClearState()
    {
        ClearFilter(filterLeft.Get());
        ClearFilter(filterRight.Get());
        lowLeft = 0.0f;
        lowRight = 0.0f;
        StoreField(level, 0.0f);
    }

    void BassBoostEffect::SetBoost(float v)
    {
        StoreField(boost, AcceptControl(v, "BassBoostEffect.SetBoost") ? PowerCurve(10.0f, Clamp01(v), 2.1622777f)
                                                                       : kDefaultBoost);
    }

    void BassBoostEffect::SetFrequency(float v)
    {
        const float c = AcceptControl(v, "BassBoostEffect.SetFrequency") ? Clamp(v / 40.0f, 0.0f, 0.025f) : kDefaultCutoff;
        StoreField(cutoff, c);
        filterLeft->SetCutoff(c);
        filterRight->SetCutoff(c);
    }

    float BassBoostEffect::GetLevel() const
    {
        return Clamp01(LoadField(level) * 1.4142135f * Clamp(LoadField(boost), 1.0f, 3.0f));
    }

    // ---- EqualizerEffect ----

    float EqualizerEffect::BandCutoff(std::int32_t n, std::int32_t i)
    {
        return n == 3 ? kThreeBandCutoffs[i] : kEightBandCutoffs[i];
    }

    void EqualizerEffect::Construct(std::int32_t n)
    {
        AudioEffect::Construct();
        if (n != 3 && n != 8)
        {
            OrvanEngine::Debug::LogError(
                Scripting::NewString("EqualizerEffect: unsupported band count " + std::to_string(n)));
            return;
        }
        bandCount = n;
        gains = Scripting::ArrayRef<float>::New(n);
        bands = Scripting::ArrayRef<Scripting::ArrayRef<Scripting::Ref<FilterCascade>>>::New(n);
        for (std::int32_t i = 0; i < n; ++i)
        {
            const std::int32_t mode =
                i == 0 ? FilterCascade::kLowPass : (i == n - 1 ? FilterCascade::kHighPass : FilterCascade::kBandPass);
            const std::int32_t poles = n == 3 ? 0 : (i == 0 ? 2 : (i == n - 1 ? 3 : 1));
            Scripting::ArrayRef<Scripting::Ref<FilterCascade>> pair =
                Scripting::ArrayRef<Scripting::Ref<FilterCascade>>::New(2);
            pair[0] = NewFilter(mode, poles, BandCutoff(n, i));
            pair[1] = NewFilter(mode, poles, BandCutoff(n, i));
            bands[i] = pair;
        }
    }

    Scripting::Ref<EqualizerEffect> EqualizerEffect::New(std::int32_t n)
    {
        return NewObject<EqualizerEffect>(n);
    }

    void EqualizerEffect::Process(float& left, float& right)
    {
        if (!IsEnabled() || bandCount == 0)
            return;
        inputLeft = left;
        inputRight = right;
        const float* gain = gains.Data();
        const Scripting::ArrayRef<Scripting::Ref<FilterCascade>>* band = bands.Data();
        for (std::int32_t i = 0; i < bandCount; ++i)
        {
            Scripting::Ref<FilterCascade>* pair = band[i].Data();
            const float g = LoadField(gain[i]);
            left = left + g * pair[0].Get()->Process(inputLeft);
            right = right + g * pair[1].Get()->Process(inputRight);
        }
    }

    void EqualizerEffect::ClearState()
    {
        for (std::int32_t i = 0; i < bandCount; ++i)
        {
            ClearFilter(bands[i][0].Get());
            ClearFilter(bands[i][1].Get());
        }
    }

    void EqualizerEffect::SetBandGain(std::int32_t index, float v)
    {
        if (index < 0 || index >= bandCount)
            return;
        StoreField(gains[index], AcceptControl(v, "EqualizerEffect.SetBandGain") ? Clamp(2.0f * v - 1.0f, -1.0f, 1.0f) : 0.0f);
    }
}
