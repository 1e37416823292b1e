/*
 * Turns each frame's level into a gain and multiplies both channels by it. The gain effect's
 * factor comes straight from its control, while the compressor's comes from an envelope carried
 * from frame to frame. Process handles one frame and ProcessBlock up to kBlockFrames interleaved
 * frames with the same arithmetic; the block form also silences frames that are not finite.
 * Setters and meter readers meet the processing code only through single fields that go through
 * LoadField and StoreField, so a block that has already loaded a parameter keeps that value to its
 * end.
 */
#include "App/Scripts/Effects/LevelEffects.h"

#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <cmath>

namespace AppScripts
{
    namespace
    {
        // -0.02 e^(-8v) + 0.99997: v 0 smooths fastest (0.97997).
        float SmoothingCoefficient(float v)
        {
            // At v 0.5 e is e^-4, about 0.0183, and the result about 0.9996. At v 1 it is about
            // 0.99996, still below 1, so an envelope using it always keeps moving.
            const float e = static_cast<float>(std::exp(static_cast<double>(-8.0f * v)));
            return -0.02f * e + 0.99997f;
        }

        constexpr float kDefaultGain = 1.0f;
        constexpr float kDefaultThreshold = 0.2f;
        constexpr float kDefaultSlope = 0.1f;
        constexpr float kDefaultMakeup = 1.0f;
        constexpr float kDefaultAttack = 0.996f;
        constexpr float kDefaultRelease = 0.999f;
    }

    // ---- GainEffect ----

    void GainEffect::Construct()
    {
        AudioEffect::Construct();
        gain = kDefaultGain;
        level = 0.0f;
    }

    Scripting::Ref<GainEffect> GainEffect::New()
    {
        return NewObject<GainEffect>();
    }

    void GainEffect::Process(float& left, float& right)
    {
        // Steps the fade before dry and wet are read, so the frame uses the gains of its own step.
        UpdateCrossfade();
        const float m = dry + wet * LoadField(gain);
        left = left * m;
        right = right * m;
        MeasureLevel(left, right);
    }

    void GainEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        // An empty block must leave here: the metering at the end reads the last frame, at index 2
        // * count - 2.
        if (count <= 0)
            return;
        float dryGains[2 * kBlockFrames];
        float wetGains[2 * kBlockFrames];
        const bool fading = CrossfadeBlock(count, dryGains, wetGains);
        const float g = LoadField(gain);
        if (fading)
            for (std::int32_t k = 0; k < 2 * count; ++k)
                frames[k] = frames[k] * (dryGains[k] + wetGains[k] * g);
        else
        {
            // With no fade running, dry and wet hold for the whole block, so one factor serves
            // every sample.
            const float m = dry + wet * g;
            for (std::int32_t k = 0; k < 2 * count; ++k)
                frames[k] = frames[k] * m;
        }
        // The gain keeps no state: a frame made not finite is only zeroed.
        for (std::int32_t i = 0; i < count; ++i)
        {
            const bool bad = !std::isfinite(frames[2 * i]) || !std::isfinite(frames[2 * i + 1]);
            frames[2 * i] = bad ? 0.0f : frames[2 * i];
            frames[2 * i + 1] = bad ? 0.0f : frames[2 * i + 1];
        }
        // Only the last frame is metered, which is the value a run of Process calls would leave
        // behind. It comes after the zeroing, so a NaN sample does not reach the meter.
        MeasureLevel(frames[2 * count - 2], frames[2 * count - 1]);
    }

    void GainEffect::MeasureLevel(float left, float right)
    {
        StoreField(level, (std::fabs(left) + std::fabs(right)) * 0.5f);
    }

    void GainEffect::ClearState()
    {
        StoreField(level, 0.0f);
    }

    void GainEffect::SetGain(float v)
    {
        StoreField(gain, AcceptControl(v, "GainEffect.SetGain") ? PowerCurve(20.0f, Clamp01(v), 3.472136f) : kDefaultGain);
    }

    float GainEffect::GetLevel() const
    {
        // Scales by the square root of 2 before clamping: a stored level of 0.5 reads 0.707, and
        // anything from about 0.7071 up reads 1.
        return Clamp01(LoadField(level) * 1.4142135f);
    }

    // ---- CompressorEffect ----

    void CompressorEffect::Construct()
    {
        AudioEffect::Construct();
        threshold = kDefaultThreshold;
        slope = kDefaultSlope;
        makeup = kDefaultMakeup;
        attack = kDefaultAttack;
        release = kDefaultRelease;
        // An envelope of 1 means no reduction, so the meter starts at 0.
        envelope = 1.0f;
    }

    Scripting::Ref<CompressorEffect> CompressorEffect::New()
    {
        return NewObject<CompressorEffect>();
    }

    float CompressorEffect::FrameLevel(float left, float right)
    {
        return (std::fabs(left) + std::fabs(right)) * 0.5f;
    }

    void CompressorEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        const float l = FrameLevel(left, right);
        const float t = LoadField(threshold);
        float e = envelope;
        if (l > t)
        {
            const float a = LoadField(attack);
            // The target is the threshold plus the excess scaled by the slope. With threshold 0.2,
            // slope 0.1 and level 0.6 it is 0.24; from an envelope of 1 and attack 0.996 the next
            // value is 0.99696.
            e = a * e + (1.0f - a) * (t + (l - t) * LoadField(slope));
        }
        else
        {
            const float r = LoadField(release);
            // At or below the threshold the envelope climbs back towards 1: with release 0.999,
            // 0.5 becomes 0.5005.
            e = r * e + (1.0f - r) * 1.0f;
        }
        StoreField(envelope, e);
        // Makeup scales the wet share only; the dry share passes at its own gain.
        const float m = dry + wet * e * LoadField(makeup);
        left = left * m;
        right = right * m;
    }

    void CompressorEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        if (IsIdle() || count <= 0)
            return;
        float dryGains[2 * kBlockFrames];
        float wetGains[2 * kBlockFrames];
        const bool fading = CrossfadeBlock(count, dryGains, wetGains);
        const float t = LoadField(threshold);
        const float a = LoadField(attack);
        const float r = LoadField(release);
        const float s = LoadField(slope);
        const float gain = LoadField(makeup);
        const float steadyDry = dry;
        const float steadyWet = wet;
        float e = LoadField(envelope);
        for (std::int32_t i = 0; i < count; ++i)
        {
            float& left = frames[2 * i];
            float& right = frames[2 * i + 1];
            const float l = FrameLevel(left, right);
            const float above = a * e + (1.0f - a) * (t + (l - t) * s);
            const float below = r * e + (1.0f - r) * 1.0f;
            // Both candidates are worked out and one picked, giving the same result as the branch
            // in Process. A NaN level compares false and takes the release side.
            e = l > t ? above : below;
            // The fade arrays hold two entries a frame; the first serves both channels, so they
            // share one factor.
            const float d = fading ? dryGains[2 * i] : steadyDry;
            const float w = fading ? wetGains[2 * i] : steadyWet;
            const float m = d + w * e * gain;
            left = left * m;
            right = right * m;
            if (!std::isfinite(left) || !std::isfinite(right)) [[unlikely]]
            {
                left = right = 0.0f;
                // Besides the output, the envelope restarts at no reduction, so a bad value is not
                // carried into the next frame.
                e = 1.0f;
            }
        }
        StoreField(envelope, e);
    }

    void CompressorEffect::ClearState()
    {
        StoreField(envelope, 1.0f);
    }

    void CompressorEffect::SetThreshold(float v)
    {
        // A control of 1 gives a threshold of 0.7071, and 0.5 gives 0.3536.
        StoreField(threshold,
                   AcceptControl(v, "CompressorEffect.SetThreshold") ? Clamp01(v / 1.4142135f) : kDefaultThreshold);
    }

    void CompressorEffect::SetRatio(float v)
    {
        // Control 0 gives slope 1, where the target is the level itself; control 1 gives slope 0,
        // where the target stays at the threshold.
        StoreField(slope, AcceptControl(v, "CompressorEffect.SetRatio") ? Clamp01(1.0f - v) : kDefaultSlope);
    }

    void CompressorEffect::SetMakeup(float v)
    {
        StoreField(makeup, AcceptControl(v, "CompressorEffect.SetMakeup") ? PowerCurve(10.0f, Clamp01(v), 2.1622777f)
                                                                          : kDefaultMakeup);
    }

    // Past 0..1 the curve leaves the unit interval (v -1 gives -58) and the
    // envelope diverges.
    void CompressorEffect::SetAttack(float v)
    {
        StoreField(attack, AcceptControl(v, "CompressorEffect.SetAttack") ? SmoothingCoefficient(Clamp01(v))
                                                                          : kDefaultAttack);
    }

    void CompressorEffect::SetRelease(float v)
    {
        StoreField(release, AcceptControl(v, "CompressorEffect.SetRelease") ? SmoothingCoefficient(Clamp01(v))
                                                                            : kDefaultRelease);
    }

    float CompressorEffect::GetReduction() const
    {
        // An envelope of 0.24 reads as 0.76.
        return Clamp01(1.0f - LoadField(envelope));
    }
}
