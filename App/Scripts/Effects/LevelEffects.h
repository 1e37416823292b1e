#pragma once
// The two level effects of the chain ("Assembly-CSharp.dll"): GainEffect
// multiplies both channels by one gain (and steps its crossfade on every
// frame, switched on or not); CompressorEffect follows the frame level and,
// above a threshold, pulls a smoothed gain towards the compressed level.
// Setters take control values 0..1 on the main thread (NaN and infinity give
// the default, others are clamped); Process runs on the processing thread;
// the meter values are read on the main thread.

#include "App/Scripts/Effects/AudioEffect.h"

namespace AppScripts
{
    class GainEffect final : public AudioEffect
    {
        ORVAN_SCRIPTING_CLASS(GainEffect)
    public:
        void Construct();
        static Scripting::Ref<GainEffect> New();

        void Process(float& left, float& right) override;
        void ProcessBlock(float* frames, std::int32_t count) override;
        void ClearState() override;
        void MeasureLevel(float left, float right);
        void SetGain(float v);
        float GetLevel() const;

        float gain;
        float level;
    };

    class CompressorEffect final : public AudioEffect
    {
        ORVAN_SCRIPTING_CLASS(CompressorEffect)
    public:
        void Construct();
        static Scripting::Ref<CompressorEffect> New();

        void Process(float& left, float& right) override;
        void ProcessBlock(float* frames, std::int32_t count) override;
        void ClearState() override;
        static float FrameLevel(float left, float right);
        void SetThreshold(float v);
        void SetRatio(float v);
        void SetMakeup(float v);
        void SetAttack(float v);
        void SetRelease(float v);
        float GetReduction() const;

        float threshold;
        float slope;
        float makeup;
        float attack;
        float release;
        float envelope;
    };
}
