#pragma once
// DelayEffect: the echo of the chain ("Assembly-CSharp.dll"), two circular
// delay lines with feedback mixed back into the dry signal. Each line holds
// four times maxSeconds of audio at the engine's output rate (read at
// construction; a rate of 0 still gives one-frame lines); the delay control
// reaches a quarter of it.
//
// Threads: setters and Restart run on the main thread, Process on the
// processing thread. The lines and their positions are one object
// (DelayLines), built whole and published with one release store, so the
// processing thread always indexes a complete pair; a replaced pair is left
// to the collector. delaySamples stays within 0..bufferLength - 1.

#include "App/Scripts/Effects/AudioEffect.h"
#include "Platform/ManagedRuntime/ManagedArray.h"

#include <cstdint>

namespace AppScripts
{
    class DelayLines final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(DelayLines)
    public:
        // Zeroed lines of length frames, written next at the last slot.
        static Scripting::Ref<DelayLines> New(std::int32_t length);

        // Both lines in one array, left and right of a frame side by side:
        // a frame's two reads (and two writes) share a cache line, which
        // keeps a reverb's eight lines within the prefetcher's reach.
        Scripting::ArrayRef<float> frames;
        std::int32_t readIndex;
        std::int32_t writeIndex;
    };

    class DelayEffect final : public AudioEffect
    {
        ORVAN_SCRIPTING_CLASS(DelayEffect)
    public:
        void Construct(float seconds);
        static Scripting::Ref<DelayEffect> New(float seconds);

        void Process(float& left, float& right) override;
        void ProcessBlock(float* frames, std::int32_t count) override;
        // count frames through line as count Process steps would give them,
        // with the crossfade gains of each frame (2 count values, as
        // CrossfadeBlock writes them; null: dry and wet for every frame) and
        // no check for values that are not finite: the frames between the
        // wraps of the line are one loop over both channels.
        void RunLine(DelayLines* line, float* frames, const float* dryGains, const float* wetGains,
                     std::int32_t count);
        // ClearState on the lines in hand.
        void ClearLine(DelayLines* line);
        // Fresh lines, so an echo never survives switching off and on.
        void Restart() override;
        // Zeroes the lines in place (a full line of 2 seconds is 3 MB).
        void ClearState() override;
        void InitBuffers();
        // Clears the lines on every change. NaN and infinity give the
        // default in every setter; the delay is kept within the line, the
        // other values within 0..1.
        void SetDelay(float v);
        // At most 1, where the echo no longer decays: past it every pass
        // grows the line until it overflows.
        void SetFeedback(float v);
        void SetMix(float v);
        // Channel 0 left, 1 right, any other the mean of both.
        float GetLevel(std::int32_t channel) const;

        float maxSeconds;
        std::int32_t delaySamples;
        float feedbackHalf;
        float feedback;
        float mix;
        std::int32_t bufferLength;
        Scripting::Ref<DelayLines> lines;
        float newLeft;
        float newRight;
        float delayedLeft;
        float delayedRight;
        float levelLeft;
        float levelRight;
        float outputScale;
    };
}
