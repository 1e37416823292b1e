#pragma once
// The two filter effects of the chain ("Assembly-CSharp.dll"), each on
// FilterCascade: BassBoostEffect adds a low-passed copy of each channel and
// normalises the sum; EqualizerEffect adds three or eight band outputs, each
// with its own signed gain, to the input. Setters take control values 0..1
// (NaN and infinity give the default, others are clamped) and run on the main
// thread; Process runs on the processing thread.

#include "App/Scripts/Effects/AudioEffect.h"
#include "App/Scripts/Effects/FilterCascade.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

#include <cstdint>

namespace AppScripts
{
    class BassBoostEffect final : public AudioEffect
    {
        ORVAN_SCRIPTING_CLASS(BassBoostEffect)
    public:
        void Construct();
        static Scripting::Ref<BassBoostEffect> New();

        void Process(float& left, float& right) override;
        void ProcessBlock(float* frames, std::int32_t count) override;
        void ClearState() override;
        void SetBoost(float v);
        void SetFrequency(float v);
        float GetLevel() const;

        float boost;
        float cutoff;
        float lowLeft;
        float lowRight;
        float level;
        Scripting::Ref<FilterCascade> filterLeft;
        Scripting::Ref<FilterCascade> filterRight;
    };

    // A band count other than 3 or 8 logs an error with the count and leaves
    // an effect without bands that passes frames unchanged.
    class EqualizerEffect final : public AudioEffect
    {
        ORVAN_SCRIPTING_CLASS(EqualizerEffect)
    public:
        void Construct(std::int32_t n);
        static Scripting::Ref<EqualizerEffect> New(std::int32_t n);

        // No crossfade: switching takes effect on the next frame.
        void Process(float& left, float& right) override;
        // Every band of both channels stepped side by side.
        void ProcessBlock(float* frames, std::int32_t count) override;
        void ClearState() override;
        // An index outside the bands changes nothing.
        void SetBandGain(std::int32_t index, float v);

        // The coefficient of band i of an n-band equalizer (n 3 or 8).
        static float BandCutoff(std::int32_t n, std::int32_t i);

        std::int32_t bandCount;
        Scripting::ArrayRef<float> gains;
        Scripting::ArrayRef<Scripting::ArrayRef<Scripting::Ref<FilterCascade>>> bands;
        float inputLeft;
        float inputRight;
    };
}
