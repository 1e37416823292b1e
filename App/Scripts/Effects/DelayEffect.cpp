/*
 * Mixes a feedback echo into stereo audio, one frame at a time in Process or a block at a time in
 * ProcessBlock, which leaves the line arithmetic to RunLine. The setters turn control values into
 * stored fields that the processing side loads again on its next pass. SetDelay and Restart swap
 * in a fresh zeroed line, while ClearState and the recovery from a non-finite frame zero the line
 * in use. Both processing paths must keep the same formula and leave the same positions and levels
 * behind, since either can continue where the other stopped.
 */
#include "App/Scripts/Effects/DelayEffect.h"

#include "App/Scripts/Effects/EffectVectors.h"
#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AppScripts
{
    Scripting::Ref<DelayLines> DelayLines::New(std::int32_t length)
    {
        auto* made = static_cast<DelayLines*>(NewScriptingObject(s_ScriptingClass));
        made->frames = Scripting::ArrayRef<float>::New(static_cast<std::intptr_t>(length) * 2);
        // The first frame goes into the last slot, after which the position wraps to 0.
        made->writeIndex = length - 1;
        return made;
    }

    void DelayEffect::Construct(float seconds)
    {
        outputScale = 1.0f;
        AudioEffect::Construct();
        maxSeconds = seconds;
        const std::int32_t rate = OrvanEngine::AudioSettings::get_outputSampleRate();
        // 2 seconds at 48000 Hz give 384000 frames; SetDelay(1) takes a quarter of them, 96000
        // frames, which is the full 2 seconds.
        const std::int32_t length = Scripting::ConvertToInt32(maxSeconds * 4.0f * static_cast<float>(rate));
        // A line needs one slot to be read at all.
        bufferLength = length > 1 ? length : 1;
        InitBuffers();
    }

    Scripting::Ref<DelayEffect> DelayEffect::New(float seconds)
    {
        return NewObject<DelayEffect>(seconds);
    }

    void DelayEffect::InitBuffers()
    {
        // bufferLength does not change after Construct, so the old and the new line are equally
        // long and a delay that fits one fits the other.
        PublishField(lines, DelayLines::New(bufferLength));
    }

    void DelayEffect::Restart()
    {
        InitBuffers();
    }

    void DelayEffect::ClearState()
    {
        ClearLine(AcquireField(lines).Get());
    }

    // The read and write positions stay where they are; ProcessBlock sets them itself after
    // calling this.
    void DelayEffect::ClearLine(DelayLines* line)
    {
        std::fill_n(line->frames.Data(), line->frames.Length(), 0.0f);
        newLeft = newRight = 0.0f;
        delayedLeft = delayedRight = 0.0f;
        StoreField(levelLeft, 0.0f);
        StoreField(levelRight, 0.0f);
    }

    void DelayEffect::SetDelay(float v)
    {
        // Past 1 the delay reaches into the rest of the line, up to its end.
        const float share = AcceptControl(v, "DelayEffect.SetDelay") ? v : 0.0f;
        const std::int32_t frames = Scripting::ConvertToInt32(static_cast<float>(bufferLength) * share * 0.25f);
        // Stored before the new line is published, so a pass that picks up that line also sees
        // this delay. The upper bound keeps the read at most length - 1 slots behind the write,
        // which is why a single addition is enough to wrap it.
        StoreField(delaySamples, frames < 0 ? 0 : (frames > bufferLength - 1 ? bufferLength - 1 : frames));
        InitBuffers();
    }

    void DelayEffect::SetFeedback(float v)
    {
        const float f = AcceptControl(v, "DelayEffect.SetFeedback") ? Clamp01(v) : 0.0f;
        StoreField(feedbackHalf, f * 0.5f);
        StoreField(feedback, f);
    }

    void DelayEffect::SetMix(float v)
    {
        const float m = AcceptControl(v, "DelayEffect.SetMix") ? Clamp01(v) : 0.0f;
        StoreField(mix, m);
        // Mix 0 gives a scale of 1 and mix 1 a scale of 1.5, which offsets part of the halving of
        // the input in the wet sum.
        StoreField(outputScale, m * 0.5f + 1.0f);
    }

    float DelayEffect::GetLevel(std::int32_t channel) const
    {
        const float l = LoadField(levelLeft);
        const float r = LoadField(levelRight);
        if (channel == 0)
            return l;
        if (channel == 1)
            return r;
        return (l + r) * 0.5f;
    }

    void DelayEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        DelayLines* line = AcquireField(lines).Get();
        const std::int32_t length = bufferLength;
        // The write position cycles through every slot, so the read wraps
        // by the whole length: the echo is delaySamples frames late on
        // every frame.
        std::int32_t read = line->writeIndex - LoadField(delaySamples);
        if (read < 0)
            read += length;
        line->readIndex = read;
        float* frames = line->frames.Data();
        // Read before the slot is written further down, because with a delay of 0 both positions
        // are the same slot.
        delayedLeft = frames[2 * read];
        delayedRight = frames[2 * read + 1];
        const float fb = LoadField(feedback);
        newLeft = left + delayedLeft * fb;
        newRight = right + delayedRight * fb;
        StoreField(levelLeft, std::fabs(delayedLeft));
        StoreField(levelRight, std::fabs(delayedRight));
        frames[2 * line->writeIndex] = newLeft;
        frames[2 * line->writeIndex + 1] = newRight;
        const float m = LoadField(mix);
        const float half = LoadField(feedbackHalf);
        const float scale = wet * LoadField(outputScale);
        // With mix 1 and feedback 0.5, newLeft is left + 0.5 * delayed and half is 0.25, so the
        // bracket gives 0.5 * left + 0.375 * delayed. The delayed value enters only through
        // feedback: at feedback 0 the mix just scales the input.
        left = dry * left + scale * ((1.0f - m) * left + m * (0.5f * newLeft + 0.5f * half * delayedLeft));
        right = dry * right + scale * ((1.0f - m) * right + m * (0.5f * newRight + 0.5f * half * delayedRight));
        const std::int32_t next = line->writeIndex + 1;
        line->writeIndex = next > length - 1 ? 0 : next;
    }
}

namespace AppScripts
{
    // count must not exceed kBlockFrames, the size of the stack arrays. The input is kept because
    // RunLine overwrites frames, and a rerun needs the original values.
    void DelayEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        if (IsIdle() || count <= 0)
            return;
        float dryGains[2 * kBlockFrames];
        float wetGains[2 * kBlockFrames];
        float input[2 * kBlockFrames];
        const bool fading = CrossfadeBlock(count, dryGains, wetGains);
        std::memcpy(input, frames, sizeof(float) * 2 * std::size_t(count));
        DelayLines* line = AcquireField(lines).Get();
        for (std::int32_t done = 0; done < count;)
        {
            const std::int32_t write = line->writeIndex;
            RunLine(line, frames + 2 * done, fading ? dryGains + 2 * done : nullptr,
                    fading ? wetGains + 2 * done : nullptr, count - done);
            // RunLine has already carried the bad value through the rest of the block and into the
            // line. In a block of 4 with frame 1 bad, frame 0 keeps its output, frame 1 becomes 0,
            // and frames 2 and 3 are restored from input and run again on the silent line. done
            // grows on each pass, so the loop ends.
            const std::int32_t bad = FirstNonFiniteFrame(frames + 2 * done, count - done);
            if (bad < 0)
                break;
            // The frame step would have cleared the lines after that frame:
            // the rest of the block runs again from there.
            const std::int32_t at = done + bad;
            frames[2 * at] = frames[2 * at + 1] = 0.0f;
            ClearLine(line);
            std::int32_t read = write + bad - LoadField(delaySamples);
            while (read < 0)
                read += bufferLength;
            // The remainder matters when the line is shorter than the block and write + bad lies
            // beyond its end.
            line->readIndex = read % bufferLength;
            line->writeIndex = (write + bad + 1) % bufferLength;
            done = at + 1;
            std::memcpy(frames + 2 * done, input + 2 * done, sizeof(float) * 2 * std::size_t(count - done));
        }
    }

    void DelayEffect::RunLine(DelayLines* line, float* frames, const float* dryGains, const float* wetGains,
                              std::int32_t count)
    {
        // Without this exit an empty run would replace the stored delayed values and levels with
        // zeros.
        if (count <= 0)
            return;
        const std::int32_t length = bufferLength;
        // The settings are loaded once per run, so a setter's change is heard from the next run
        // on.
        const std::int32_t delay = LoadField(delaySamples);
        const float fb = LoadField(feedback);
        const float m = LoadField(mix);
        const float keep = 1.0f - m;
        const float halfDelayed = 0.5f * LoadField(feedbackHalf);
        const float outputGain = LoadField(outputScale);
        const float steadyDry = dry;
        const float steadyScale = wet * outputGain;
        float* values = line->frames.Data();
        std::int32_t write = line->writeIndex;
        std::int32_t read = 0;
        float lastDelayed[2] = {0.0f, 0.0f};
        for (std::int32_t done = 0; done < count;)
        {
            read = write - delay;
            if (read < 0)
                read += length;
            // Up to the first wrap of either position.
            std::int32_t n = count - done;
            // With length 10, write 8, delay 3 and 6 frames, the pieces are 2, 3 and 1 frames
            // long: the write wraps after the first, the read after the second. Both positions are
            // below length, so n is at least 1.
            n = n < length - write ? n : length - write;
            n = n < length - read ? n : length - read;
            const float* from = values + 2 * read;
            float* to = values + 2 * write;
            float* io = frames + 2 * done;
            const float* d = dryGains + 2 * done;
            const float* w = wetGains + 2 * done;
            // With no delay a frame reads the slot it then writes.
            if (delay == 0)
                std::memcpy(lastDelayed, from + 2 * n - 2, sizeof lastDelayed);
            // Frames must run in ascending order: with a delay shorter than n, later frames read
            // slots that earlier frames of the same piece have just written.
            if (dryGains != nullptr)
                for (std::int32_t k = 0; k < 2 * n; ++k)
                {
                    const float in = io[k];
                    const float delayed = from[k];
                    const float fed = in + delayed * fb;
                    to[k] = fed;
                    io[k] = d[k] * in + (w[k] * outputGain) * (keep * in + m * (0.5f * fed + halfDelayed * delayed));
                }
            else
                for (std::int32_t k = 0; k < 2 * n; ++k)
                {
                    const float in = io[k];
                    const float delayed = from[k];
                    const float fed = in + delayed * fb;
                    to[k] = fed;
                    io[k] = steadyDry * in + steadyScale * (keep * in + m * (0.5f * fed + halfDelayed * delayed));
                }
            // Otherwise the last frame's slot is not written after it was read.
            if (delay != 0)
                std::memcpy(lastDelayed, from + 2 * n - 2, sizeof lastDelayed);
            done += n;
            // Now the slot the last frame of the piece read, the value Process would leave in
            // readIndex.
            read += n - 1;
            write += n;
            if (write > length - 1)
                write = 0;
        }
        // What the last frame's step leaves behind.
        line->readIndex = read;
        // write already points past the last written slot, so 0 means that slot was the final one
        // of the line.
        const std::int32_t last = write == 0 ? length - 1 : write - 1;
        newLeft = values[2 * last];
        newRight = values[2 * last + 1];
        delayedLeft = lastDelayed[0];
        delayedRight = lastDelayed[1];
        StoreField(levelLeft, std::fabs(delayedLeft));
        StoreField(levelRight, std::fabs(delayedRight));
        line->writeIndex = write;
    }
}
