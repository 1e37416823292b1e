/*
 * Builds stereo effects out of delayed sound. The widener mixes into each channel a delayed copy
 * of the other, kept in two ring histories; the reverb sends the signal through a chain of delay
 * lines, each fed by the one before, with line delays drawn from a small seeded generator. Each
 * effect has a frame form and a block form, and the block form also recovers from output that is
 * not finite by silencing the frame and clearing the stored sound. Histories are replaced whole
 * through PublishField and fetched once a frame or block, while delays and mixes are single shared
 * values.
 */
#include "App/Scripts/Effects/SpaceEffects.h"

#include "App/Scripts/Effects/EffectVectors.h"
#include "App/Scripts/Effects/SharedField.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include <algorithm>
#include <cstring>

namespace AppScripts
{
    // ---- EffectRandom ----

    EffectRandom::EffectRandom(std::uint32_t seed)
    {
        // Xorshift cannot leave an all-zero state. A zero word here is followed by 1, so even seed
        // 0 gives a usable start; the products wrap modulo 2^32.
        m_Words[0] = seed;
        for (int i = 1; i < 4; ++i)
            m_Words[i] = m_Words[i - 1] * 1812433253u + 1u;
    }

    std::uint32_t EffectRandom::Next()
    {
        // One xorshift step over 128 bits of state: the oldest word is scrambled, the others move
        // down one place, and the new last word is also the result. The old first word must be
        // saved before the shift overwrites it.
        std::uint32_t t = m_Words[0];
        t ^= t << 11;
        t ^= t >> 8;
        m_Words[0] = m_Words[1];
        m_Words[1] = m_Words[2];
        m_Words[2] = m_Words[3];
        m_Words[3] = m_Words[3] ^ (m_Words[3] >> 19) ^ t;
        return m_Words[3];
    }

    float EffectRandom::Range(float min, float max)
    {
        // Just above 2^-23, so the largest draw reaches max.
        constexpr float kScale = 1.1920930e-7f;
        // The low 23 bits fit a float exactly, so no rounding occurs before the scaling.
        const float f = static_cast<float>(Next() & 0x7fffffu) * kScale;
        // f weights min, so a draw of 0 returns max and f 1 returns min. For 0.5 to 1, f 0.25
        // gives 0.875.
        return f * min + (1.0f - f) * max;
    }

    // ---- StereoWidenerEffect ----

    Scripting::Ref<WidenerHistory> WidenerHistory::New(std::int32_t length)
    {
        // Both arrays are in place before the object is returned, so Restart can publish it whole.
        auto* made = static_cast<WidenerHistory*>(NewScriptingObject(s_ScriptingClass));
        made->leftHistory = Scripting::ArrayRef<float>::New(length);
        made->rightHistory = Scripting::ArrayRef<float>::New(length);
        return made;
    }

    void StereoWidenerEffect::Construct()
    {
        AudioEffect::Construct();
        mix = 0.5f;
        const std::int32_t rate = OrvanEngine::AudioSettings::get_outputSampleRate();
        // At 48000 frames a second each delay is 600 frames, and the history below holds 1200.
        leftToRightDelay = rate / 80;
        rightToLeftDelay = rate / 80;
        // A history needs one slot to be read at all.
        historyLength = rate / 40 > 1 ? rate / 40 : 1;
        histories = WidenerHistory::New(historyLength);
        writeIndex = 0;
    }

    Scripting::Ref<StereoWidenerEffect> StereoWidenerEffect::New()
    {
        return NewObject<StereoWidenerEffect>();
    }

    void StereoWidenerEffect::Restart()
    {
        // The read positions are worked out afresh from the write position
        // before every use, so only the histories need replacing.
        PublishField(histories, WidenerHistory::New(historyLength));
    }

    // Silences the sound in place, without the allocation Restart makes. The write position stays,
    // since any position is as good as another in an empty ring.
    void StereoWidenerEffect::ClearState()
    {
        WidenerHistory* history = AcquireField(histories).Get();
        std::fill_n(history->leftHistory.Data(), history->leftHistory.Length(), 0.0f);
        std::fill_n(history->rightHistory.Data(), history->rightHistory.Length(), 0.0f);
    }

    void StereoWidenerEffect::SetMix(float v)
    {
        StoreField(mix, AcceptControl(v, "StereoWidenerEffect.SetMix") ? Clamp01(v) : 0.5f);
    }

    void StereoWidenerEffect::SetDelay(std::int32_t channel, float v)
    {
        // The default is the delay of construction, rate / 80.
        const std::int32_t frames = AcceptControl(v, "StereoWidenerEffect.SetDelay")
                                        ? Scripting::ConvertToInt32(static_cast<float>(historyLength) * Clamp01(v))
                                        : historyLength / 2;
        // At length 1200, a control of 0.25 gives 300 frames, and halving the length gives the
        // same 600 as construction. A channel other than 0 or 1 changes nothing.
        if (channel == 0)
            StoreField(leftToRightDelay, frames);
        else if (channel == 1)
            StoreField(rightToLeftDelay, frames);
    }

    void StereoWidenerEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        WidenerHistory* history = AcquireField(histories).Get();
        float* leftHistory = history->leftHistory.Data();
        float* rightHistory = history->rightHistory.Data();
        const std::int32_t length = historyLength;
        // Stored before the read positions are used, so a delay of 0 reads this very frame.
        leftHistory[writeIndex] = left;
        rightHistory[writeIndex] = right;
        // Delays lie between 0 and the length, so adding the length once is enough to wrap. With
        // length 1200, write position 100 and delay 600, -500 becomes 700.
        leftReadIndex = writeIndex - LoadField(leftToRightDelay);
        if (leftReadIndex < 0)
            leftReadIndex += length;
        rightReadIndex = writeIndex - LoadField(rightToLeftDelay);
        if (rightReadIndex < 0)
            rightReadIndex += length;
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        const float m = LoadField(mix);
        const float inLeft = left;
        const float inRight = right;
        // Each side takes the other's history: at mix 0.5 the wet signal is half its own input and
        // half the delayed opposite channel. The inputs were copied first because left is
        // overwritten before right is computed.
        left = dry * inLeft + wet * (m * rightHistory[rightReadIndex] + (1.0f - m) * inLeft);
        right = dry * inRight + wet * (m * leftHistory[leftReadIndex] + (1.0f - m) * inRight);
    }

    void StereoWidenerEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        if (IsIdle() || count <= 0)
            return;
        float dryGains[2 * kBlockFrames];
        float wetGains[2 * kBlockFrames];
        const bool fading = CrossfadeBlock(count, dryGains, wetGains);
        WidenerHistory* history = AcquireField(histories).Get();
        float* leftHistory = history->leftHistory.Data();
        float* rightHistory = history->rightHistory.Data();
        const std::int32_t length = historyLength;
        // Delays and mix are read once for the whole block, so a knob moved meanwhile is heard
        // from the next block.
        const std::int32_t toRight = LoadField(leftToRightDelay);
        const std::int32_t toLeft = LoadField(rightToLeftDelay);
        const float m = LoadField(mix);
        const float steadyDry = dry;
        const float steadyWet = wet;
        std::int32_t write = writeIndex;
        std::int32_t leftRead = leftReadIndex;
        std::int32_t rightRead = rightReadIndex;
        for (std::int32_t i = 0; i < count; ++i)
        {
            float& left = frames[2 * i];
            float& right = frames[2 * i + 1];
            leftHistory[write] = left;
            rightHistory[write] = right;
            leftRead = write - toRight;
            leftRead += leftRead < 0 ? length : 0;
            rightRead = write - toLeft;
            rightRead += rightRead < 0 ? length : 0;
            write = write + 1 == length ? 0 : write + 1;
            const float d = fading ? dryGains[2 * i] : steadyDry;
            const float w = fading ? wetGains[2 * i] : steadyWet;
            const float inLeft = left;
            const float inRight = right;
            left = d * inLeft + w * (m * rightHistory[rightRead] + (1.0f - m) * inLeft);
            right = d * inRight + w * (m * leftHistory[leftRead] + (1.0f - m) * inRight);
            if (!std::isfinite(left) || !std::isfinite(right)) [[unlikely]]
            {
                left = right = 0.0f;
                // The bad input is already in the histories and would come out again a delay
                // later, so both are wiped whole. The write position carries on as usual.
                std::fill_n(leftHistory, history->leftHistory.Length(), 0.0f);
                std::fill_n(rightHistory, history->rightHistory.Length(), 0.0f);
            }
        }
        writeIndex = write;
        leftReadIndex = leftRead;
        rightReadIndex = rightRead;
    }

    // ---- ReverbEffect ----

    void ReverbEffect::Construct(std::int32_t count)
    {
        AudioEffect::Construct();
        // A negative count becomes 0: the reverb then has no lines, and its wet signal is the
        // input itself.
        lineCount = count > 0 ? count : 0;
        lines = Scripting::ArrayRef<Scripting::Ref<DelayEffect>>::New(lineCount);
        // Starts from the same seed on each construction, so line i gets the same delay every time
        // and renders can be repeated.
        EffectRandom random(kSeed);
        for (std::int32_t i = 0; i < lineCount; ++i)
        {
            Scripting::Ref<DelayEffect> line = DelayEffect::New(0.25f);
            lines[i] = line;
            // Spreading the control values between 0.5 and 1 keeps the lines' echoes from falling
            // together.
            line->SetDelay(random.Range(0.5f, 1.0f));
            // Switched on directly: the line fades its echo in over its
            // first frames, without a restart.
            StoreField(line->enabled, true);
        }
    }

    Scripting::Ref<ReverbEffect> ReverbEffect::New(std::int32_t count)
    {
        return NewObject<ReverbEffect>(count);
    }

    void ReverbEffect::Process(float& left, float& right)
    {
        if (IsIdle())
            return;
        UpdateCrossfade();
        workLeft = left;
        workRight = right;
        Scripting::Ref<DelayEffect>* line = lines.Data();
        // The lines run in series, each changing the work pair in place for the next. The
        // arguments still hold the untouched input, which the dry share below needs.
        for (std::int32_t i = 0; i < lineCount; ++i)
            line[i].Get()->Process(workLeft, workRight);
        left = wet * workLeft + dry * left;
        right = wet * workRight + dry * right;
    }

    void ReverbEffect::ProcessBlock(float* frames, std::int32_t count)
    {
        constexpr std::int32_t kMostLines = 64;
        // The table of running lines has a fixed size on the stack; a longer chain goes through
        // the base class's block form instead.
        if (lineCount > kMostLines)
            return AudioEffect::ProcessBlock(frames, count);
        if (IsIdle() || count <= 0)
            return;
        float dryGains[2 * kBlockFrames];
        float wetGains[2 * kBlockFrames];
        float input[2 * kBlockFrames];
        float work[2 * kBlockFrames];
        float lineDry[2 * kBlockFrames];
        float lineWet[2 * kBlockFrames];
        const bool fading = CrossfadeBlock(count, dryGains, wetGains);
        const float steadyDry = dry;
        const float steadyWet = wet;
        // The output overwrites frames, so the input is kept for running the rest of the block
        // again after a bad frame.
        std::memcpy(input, frames, sizeof(float) * 2 * std::size_t(count));
        // The lines that run, with their crossfade as the block found it.
        struct Taken
        {
            DelayEffect* effect;
            DelayLines* lines;
            std::int32_t transitionFrame;
            bool transitioning;
        };
        Taken taken[kMostLines];
        std::int32_t used = 0;
        Scripting::Ref<DelayEffect>* line = lines.Data();
        for (std::int32_t i = 0; i < lineCount; ++i)
        {
            DelayEffect* effect = line[i].Get();
            // Idle lines are left out for the whole block, and each line's buffers are fetched
            // once, so a second run works on the same buffers as the first.
            if (!effect->IsIdle())
                taken[used++] = {effect, AcquireField(effect->lines).Get(), effect->transitionFrame,
                                 effect->IsTransitioning()};
        }
        // Normally one pass: it ends at the break when all output is finite. Otherwise the frames
        // up to the bad one are final and the rest is run again, so each pass settles at least one
        // frame.
        for (std::int32_t done = 0; done < count;)
        {
            const std::int32_t n = count - done;
            std::memcpy(work, input + 2 * done, sizeof(float) * 2 * std::size_t(n));
            for (std::int32_t i = 0; i < used; ++i)
            {
                DelayEffect* effect = taken[i].effect;
                if (done > 0)
                {
                    // A tail run again steps the same crossfade from the same
                    // start, to the same end.
                    effect->transitionFrame = taken[i].transitionFrame;
                    StoreField(effect->transitioning, taken[i].transitioning);
                }
                // Asked for the whole block even when only a tail is left, so the gains line up
                // with block positions and are read from offset 2 * done.
                const bool lineFading = effect->CrossfadeBlock(count, lineDry, lineWet);
                effect->RunLine(taken[i].lines, work, lineFading ? lineDry + 2 * done : nullptr,
                                lineFading ? lineWet + 2 * done : nullptr, n);
            }
            float* io = frames + 2 * done;
            if (fading)
                for (std::int32_t k = 0; k < 2 * n; ++k)
                    io[k] = wetGains[2 * done + k] * work[k] + dryGains[2 * done + k] * io[k];
            else
                for (std::int32_t k = 0; k < 2 * n; ++k)
                    io[k] = steadyWet * work[k] + steadyDry * io[k];
            // Leaves the last wet frame in the work pair, as the frame form does.
            workLeft = work[2 * n - 2];
            workRight = work[2 * n - 1];
            const std::int32_t bad = FirstNonFiniteFrame(io, n);
            if (bad < 0)
                break;
            // The frame step would have cleared every line after that frame
            // and gone on from silence.
            const std::int32_t at = done + bad;
            // Earlier frames keep their output, because the lines had not yet met the bad value
            // when those were made.
            frames[2 * at] = frames[2 * at + 1] = 0.0f;
            workLeft = workRight = 0.0f;
            for (std::int32_t i = 0; i < used; ++i)
            {
                DelayEffect* effect = taken[i].effect;
                DelayLines* held = taken[i].lines;
                const std::int32_t length = effect->bufferLength;
                // Steps the write position back over the frames run after the bad one. With length
                // 100, position 3, n 10 and bad 4 it goes back 5 to -2, which wraps to 98; the
                // second modulo is needed because % keeps the sign. Worked out before ClearLine
                // and stored after it, so the clearing cannot disturb it.
                const std::int32_t write = ((held->writeIndex - (n - bad - 1)) % length + length) % length;
                effect->ClearLine(held);
                held->writeIndex = write;
            }
            done = at + 1;
            // Puts the original input back in the unfinished tail, since the mix reads its dry
            // share from frames. For 256 frames with frame 99 bad, 156 are restored; if the last
            // frame was bad, nothing is copied and the loop ends.
            std::memcpy(frames + 2 * done, input + 2 * done, sizeof(float) * 2 * std::size_t(count - done));
        }
    }

    void ReverbEffect::Restart()
    {
        for (std::int32_t i = 0; i < lineCount; ++i)
            lines[i]->Restart();
    }

    void ReverbEffect::ClearState()
    {
        Scripting::Ref<DelayEffect>* line = lines.Data();
        for (std::int32_t i = 0; i < lineCount; ++i)
            line[i].Get()->ClearState();
        // The work pair holds the last wet frame, so it is silenced along with the lines.
        workLeft = workRight = 0.0f;
    }

    float ReverbEffect::GetLevel() const
    {
        // Without this test an empty reverb would divide by 0.
        if (lineCount == 0)
            return 0.0f;
        float sum = 0.0f;
        for (std::int32_t i = 0; i < lineCount; ++i)
            sum += lines[i]->GetLevel(2);
        return sum / static_cast<float>(lineCount);
    }

    void ReverbEffect::SetFeedback(float v)
    {
        const float f = AcceptControl(v, "ReverbEffect.SetFeedback") ? Clamp01(v) * 0.55f : 0.0f;
        for (std::int32_t i = 0; i < lineCount; ++i)
            lines[i]->SetFeedback(f);
    }

    void ReverbEffect::SetMix(float v)
    {
        const float m = AcceptControl(v, "ReverbEffect.SetMix") ? Clamp01(v) * 0.5f : 0.0f;
        for (std::int32_t i = 0; i < lineCount; ++i)
            lines[i]->SetMix(m);
    }
}
