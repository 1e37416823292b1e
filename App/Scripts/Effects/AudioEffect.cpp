/*
 * Supplies the switch, crossfade and block stepping that effects build on, plus numeric helpers
 * for their controls. SetEnabled stores the switch and marks a transition; the processing side
 * then turns both into dry and wet gains, one frame at a time in UpdateCrossfade or a block at a
 * time in CrossfadeBlock. The two share transitionFrame and must compute the same gains, so a
 * change to one belongs in the other.
 */
#include "App/Scripts/Effects/AudioEffect.h"

#include "App/Scripts/Effects/SharedField.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Debug.h"

#include <cmath>
#include <string>

namespace AppScripts
{
    void AudioEffect::Construct()
    {
        enabled = false;
        // With the switch off and this flag set, a new effect is not idle until one full fade
        // towards dry has been stepped through.
        transitioning = true;
        transitionFrame = 0;
    }

    void AudioEffect::Process(float&, float&) {}

    void AudioEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i)
        {
            float& left = frames[2 * i];
            float& right = frames[2 * i + 1];
            Process(left, right);
            // One bad channel silences the whole frame. Clearing the state here keeps a NaN held
            // in a filter or delay line from spoiling the frames that follow.
            if (!std::isfinite(left) || !std::isfinite(right)) [[unlikely]]
            {
                left = right = 0.0f;
                ClearState();
            }
        }
    }

    void AudioEffect::Restart()
    {
        StoreField(transitioning, true);
    }

    void AudioEffect::ClearState() {}

    void AudioEffect::SetEnabled(bool on)
    {
        StoreField(enabled, on);
        // Set here as well as in the base Restart, so the fade also runs when switching off, or
        // when an override of Restart does not call the base.
        StoreField(transitioning, true);
        if (on)
            Restart();
    }

    bool AudioEffect::IsEnabled() const
    {
        return LoadField(enabled);
    }

    bool AudioEffect::IsTransitioning() const
    {
        return LoadField(transitioning);
    }

    void AudioEffect::UpdateCrossfade()
    {
        const bool on = IsEnabled();
        float dryGain;
        if (IsTransitioning())
        {
            // Switching on counts down from full dry: frame 0 gives 22050 / 22050 = 1 and frame
            // 11025 gives 0.5. Switching off counts up from 0.
            const std::int32_t k = on ? kCrossfadeFrames - transitionFrame : transitionFrame;
            // The managed form divides by a double literal, then stores a
            // float.
            dryGain = static_cast<float>(static_cast<double>(k) / 22050.0);
            ++transitionFrame;
            if (transitionFrame >= kCrossfadeFrames)
            {
                StoreField(transitioning, false);
                transitionFrame = 0;
                // The last step would leave 1 / 22050 of the fading side, so the gain is set to
                // its exact end value.
                dryGain = on ? 0.0f : 1.0f;
            }
        }
        else
        {
            dryGain = on ? 0.0f : 1.0f;
            transitionFrame = 0;
        }
        dry = dryGain;
        wet = 1.0f - dryGain;
    }

    bool AudioEffect::CrossfadeBlock(std::int32_t count, float* dryGains, float* wetGains)
    {
        const bool on = IsEnabled();
        const float rest = on ? 0.0f : 1.0f;
        // An empty block also leaves here, which keeps the reads at 2 * count - 1 below inside the
        // arrays.
        if (!IsTransitioning() || count <= 0)
        {
            transitionFrame = 0;
            dry = rest;
            wet = 1.0f - rest;
            return false;
        }
        // The same steps as UpdateCrossfade, frame by frame, while the fade
        // lasts.
        std::int32_t i = 0;
        for (; i < count; ++i)
        {
            const std::int32_t k = on ? kCrossfadeFrames - transitionFrame : transitionFrame;
            float dryGain = static_cast<float>(static_cast<double>(k) / 22050.0);
            ++transitionFrame;
            const bool ended = transitionFrame >= kCrossfadeFrames;
            if (ended)
            {
                StoreField(transitioning, false);
                transitionFrame = 0;
                dryGain = rest;
            }
            dryGains[2 * i] = dryGains[2 * i + 1] = dryGain;
            wetGains[2 * i] = wetGains[2 * i + 1] = 1.0f - dryGain;
            if (ended)
            {
                ++i;
                break;
            }
        }
        // Fills what remains after a fade that ends inside the block. With transitionFrame at
        // 22000 and count 256, frames 0 to 49 finish the fade and frames 50 to 255 get the resting
        // gains.
        for (; i < count; ++i)
        {
            dryGains[2 * i] = dryGains[2 * i + 1] = rest;
            wetGains[2 * i] = wetGains[2 * i + 1] = 1.0f - rest;
        }
        dry = dryGains[2 * count - 1];
        wet = wetGains[2 * count - 1];
        return true;
    }

    float Clamp01(float value)
    {
        return Clamp(value, 0.0f, 1.0f);
    }

    float Clamp(float value, float low, float high)
    {
        // Written so that NaN fails the first test.
        return value >= low ? (value > high ? high : value) : low;
    }

    bool AcceptControl(float v, const char* setter)
    {
        if (std::isfinite(v))
            return true;
        OrvanEngine::Debug::LogWarning(Scripting::NewString(std::string(setter) + ": refused " +
                                                            (std::isnan(v) ? "NaN" : "an infinite value") +
                                                            ", default used"));
        return false;
    }

    float PowerCurve(float base, float v, float divisor)
    {
        // With base 10 and divisor 9, v = 0 gives 0, v = 0.5 gives about 0.24 and v = 1 gives 1; a
        // divisor of base - 1 keeps both ends fixed.
        const float power = static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(v)));
        return (power - 1.0f) / divisor;
    }
}
