// The chain's processing (live filter callback and offline buffers), its
// output gains and meters, the hand-over between the main and the mixer
// thread, and the output recorder.

#include "App/Scripts/Effects/AudioOutputRecorder.h"
#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/FlushToZero.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/SharedField.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "App/Scripts/Effects/Tests/EffectsTestSupport.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace AppScripts;
using namespace EffectsTests;
using Scripting::ArrayRef;
using Scripting::Ref;

namespace
{
    // Silence, then a tone with very small values among it (they would be
    // denormal in the filters and echoes), as (x, x) pairs.
    std::vector<float> SongPairs(int silentFrames, int frames)
    {
        std::vector<float> values;
        for (int i = 0; i < silentFrames; ++i)
        {
            values.push_back(0.0f);
            values.push_back(0.0f);
        }
        for (int i = 0; i < frames; ++i)
        {
            const float x = i % 97 == 0 ? 1e-39f : 0.6f * std::sin(float(i) * 0.05f) * std::exp(-float(i) * 1e-4f);
            values.push_back(x);
            values.push_back(x);
        }
        return values;
    }

    float Meter(float sum, float n)
    {
        return 5.0f * float(std::log10(double(float(std::sqrt(double(2.0f * sum / n))) + 1.0f)));
    }

    class ChainTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            SetOutputRate(44100);
            SetDeltaTime(0.0f);
            Preferences().clear();
        }
    };
}

TEST_F(ChainTest, LiveBlocksEqualOfflineBuffersToTheBit)
{
    const std::vector<float> song = SongPairs(3000, 60000);
    Ref<EffectChain> live = NewChain(AllSeven());
    Ref<EffectChain> offline = NewChain(AllSeven());
    live->SetOutput(0.55f, 0.6f);
    offline->SetOutput(0.55f, 0.6f);

    std::vector<float> heard;
    constexpr std::size_t kBlock = 2 * 1024;
    for (std::size_t at = 0; at < song.size(); at += kBlock)
    {
        const std::size_t end = at + kBlock < song.size() ? at + kBlock : song.size();
        ArrayRef<float> block = ToArray(std::vector<float>(song.begin() + std::ptrdiff_t(at), song.begin() + std::ptrdiff_t(end)));
        live->OnAudioFilterRead(block, 2);
        const std::vector<float> values = FromArray(block);
        heard.insert(heard.end(), values.begin(), values.end());
    }
    ArrayRef<float> whole = ToArray(song);
    offline->ProcessBuffer(whole);
    const std::vector<float> rendered = FromArray(whole);
    ASSERT_EQ(heard.size(), rendered.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < heard.size(); ++i)
    {
        ASSERT_EQ(Bits(heard[i]), Bits(rendered[i])) << i;
        changed += heard[i] != song[i];
    }
    EXPECT_GT(changed, heard.size() / 2);
}

namespace
{
    // A chain of all seven effects and the effects themselves, in chain order:
    // bass boost, equalizer, gain, compressor, delay, widener, reverb.
    struct Rig
    {
        std::vector<Ref<AudioEffect>> effects = AllSeven();
        Ref<EffectChain> chain = NewChain(effects);

        template <class T>
        T* Effect(std::size_t index) const
        {
            return Scripting::As<T>(effects[index]).Get();
        }

        // frames of a tone from frame at on, through the live callback;
        // poisoned blocks are NaN instead.
        std::vector<float> Run(int at, int frames, bool poisoned = false) const
        {
            std::vector<float> out;
            constexpr int kBlock = 1024;
            for (int done = 0; done < frames; done += kBlock)
            {
                const int count = std::min(kBlock, frames - done);
                ArrayRef<float> block = ArrayRef<float>::New(2 * count);
                for (int i = 0; i < count; ++i)
                {
                    const float t = float(at + done + i);
                    block[2 * i] = poisoned ? std::numeric_limits<float>::quiet_NaN() : 0.3f * std::sin(t * 0.031f);
                    block[2 * i + 1] = poisoned ? std::numeric_limits<float>::quiet_NaN() : 0.2f * std::sin(t * 0.017f);
                }
                chain->OnAudioFilterRead(block, 2);
                out.insert(out.end(), block.Data(), block.Data() + block.Length());
            }
            return out;
        }
    };

    bool AllFinite(const std::vector<float>& values)
    {
        for (float value : values)
            if (!std::isfinite(value))
                return false;
        return true;
    }

    float LargestDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        float largest = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i)
            largest = std::max(largest, std::fabs(a[i] - b[i]));
        return largest;
    }

    // One chain meets the bad value and then a sane one; a twin never sees
    // the bad value. The first's output stays finite, and a second after the
    // sane value it sounds like the twin again.
    void ExpectRecovery(const char* name, const std::function<void(const Rig&)>& bad,
                        const std::function<void(const Rig&)>& sane, bool poisonedInput = false)
    {
        constexpr int kSecond = 22050;
        Rig hit;
        Rig twin;
        sane(hit);
        sane(twin);
        // Past every crossfade first.
        EXPECT_EQ(hit.Run(0, kSecond), twin.Run(0, kSecond)) << name;
        bad(hit);
        EXPECT_TRUE(AllFinite(hit.Run(kSecond, kSecond / 2, poisonedInput))) << name;
        twin.Run(kSecond, kSecond / 2);
        sane(hit);
        EXPECT_TRUE(AllFinite(hit.Run(3 * kSecond / 2, kSecond))) << name;
        twin.Run(3 * kSecond / 2, kSecond);
        const std::vector<float> after = hit.Run(5 * kSecond / 2, kSecond / 4);
        EXPECT_TRUE(AllFinite(after)) << name;
        EXPECT_LT(LargestDifference(after, twin.Run(5 * kSecond / 2, kSecond / 4)), 1e-3f) << name;
    }
}

TEST_F(ChainTest, BadControlValuesKeepTheOutputFiniteAndPassOver)
{
    SetOutputRate(22050);
    struct Case
    {
        const char* name;
        std::function<void(const Rig&, float)> set;
        float sane;
    };
    const Case cases[] = {
        {"bass boost", [](const Rig& r, float v) { r.Effect<BassBoostEffect>(0)->SetBoost(v); }, 0.7f},
        {"bass frequency", [](const Rig& r, float v) { r.Effect<BassBoostEffect>(0)->SetFrequency(v); }, 0.6f},
        {"band gain", [](const Rig& r, float v) { r.Effect<EqualizerEffect>(1)->SetBandGain(3, v); }, 3.0f / 7.0f},
        {"gain", [](const Rig& r, float v) { r.Effect<GainEffect>(2)->SetGain(v); }, 0.6f},
        {"threshold", [](const Rig& r, float v) { r.Effect<CompressorEffect>(3)->SetThreshold(v); }, 0.3f},
        {"ratio", [](const Rig& r, float v) { r.Effect<CompressorEffect>(3)->SetRatio(v); }, 0.7f},
        {"makeup", [](const Rig& r, float v) { r.Effect<CompressorEffect>(3)->SetMakeup(v); }, 0.6f},
        {"attack", [](const Rig& r, float v) { r.Effect<CompressorEffect>(3)->SetAttack(v); }, 0.5f},
        {"release", [](const Rig& r, float v) { r.Effect<CompressorEffect>(3)->SetRelease(v); }, 0.5f},
        {"delay time", [](const Rig& r, float v) { r.Effect<DelayEffect>(4)->SetDelay(v); }, 0.05f},
        {"delay feedback", [](const Rig& r, float v) { r.Effect<DelayEffect>(4)->SetFeedback(v); }, 0.4f},
        {"delay mix", [](const Rig& r, float v) { r.Effect<DelayEffect>(4)->SetMix(v); }, 0.5f},
        {"widener mix", [](const Rig& r, float v) { r.Effect<StereoWidenerEffect>(5)->SetMix(v); }, 0.4f},
        {"widener delay", [](const Rig& r, float v) { r.Effect<StereoWidenerEffect>(5)->SetDelay(1, v); }, 0.5f},
        {"reverb feedback", [](const Rig& r, float v) { r.Effect<ReverbEffect>(6)->SetFeedback(v); }, 0.6f},
        {"reverb mix", [](const Rig& r, float v) { r.Effect<ReverbEffect>(6)->SetMix(v); }, 0.5f},
        {"output power", [](const Rig& r, float v) { r.chain->SetOutput(v, 0.5f); }, 0.5f},
        {"output balance", [](const Rig& r, float v) { r.chain->SetOutput(0.5f, v); }, 0.5f},
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    for (const Case& c : cases)
        for (const float bad : {kNaN, kInfinity, -1.0f, 1e30f})
        {
            const std::string name = std::string(c.name) + " " + std::to_string(bad);
            ScopedLogCapture log;
            ExpectRecovery(
                name.c_str(), [&](const Rig& r) { c.set(r, bad); }, [&](const Rig& r) { c.set(r, c.sane); });
            // Refused values are reported; clamped ones are not.
            EXPECT_EQ(log.Contains(": refused"), !std::isfinite(bad)) << name;
        }
}

TEST_F(ChainTest, AnEffectThatGivesNaNStartsOverFromSilence)
{
    SetOutputRate(22050);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    auto nothing = [](const Rig&) {};
    struct Case
    {
        const char* name;
        std::function<void(const Rig&)> bad;
        std::function<void(const Rig&)> sane;
        bool poisonedInput;
    };
    const Case cases[] = {
        // Values kept in the state, as one NaN frame would leave them.
        {"filter stage", [&](const Rig& r) { r.Effect<BassBoostEffect>(0)->filterLeft->stage3 = kNaN; }, nothing, false},
        {"envelope", [&](const Rig& r) { StoreField(r.Effect<CompressorEffect>(3)->envelope, kNaN); }, nothing, false},
        {"delay line",
         [&](const Rig& r) {
             DelayLines* lines = r.Effect<DelayEffect>(4)->lines.Get();
             for (std::int32_t i = 0; i < lines->frames.Length(); i += 7)
                 lines->frames[i] = kNaN;
         },
         nothing, false},
        {"widener history", [&](const Rig& r) { r.Effect<StereoWidenerEffect>(5)->histories->rightHistory[3] = kNaN; },
         nothing, false},
        // NaN parameters stored past the effects' setters.
        {"gain field", [&](const Rig& r) { StoreField(r.Effect<GainEffect>(2)->gain, kNaN); },
         [](const Rig& r) { r.Effect<GainEffect>(2)->SetGain(0.6f); }, false},
        {"filter resonance", [&](const Rig& r) { r.Effect<EqualizerEffect>(1)->bands[0][0]->SetResonance(kNaN); },
         [](const Rig& r) { r.Effect<EqualizerEffect>(1)->bands[0][0]->SetResonance(0.0f); }, false},
        {"delay feedback field", [&](const Rig& r) { StoreField(r.Effect<DelayEffect>(4)->feedback, kNaN); },
         [](const Rig& r) { r.Effect<DelayEffect>(4)->SetFeedback(0.4f); }, false},
        // Blocks of NaN from the source: the chain hears silence.
        {"input", nothing, nothing, true},
    };
    for (const Case& c : cases)
        ExpectRecovery(c.name, c.bad, c.sane, c.poisonedInput);
}

TEST_F(ChainTest, OutputGainsNeverCarryAFiniteInputPastInfinity)
{
    // Full power is a gain of about 5.5: inputs near the float range leave
    // it on the way out, after every effect has already passed them.
    const float kBig = 1e38f;
    for (const std::int32_t channels : {1, 2, 4})
    {
        Ref<EffectChain> chain = NewChain({});
        chain->SetOutput(1.0f, 0.5f);
        std::vector<float> values;
        for (int i = 0; i < 2000; ++i)
            values.push_back(i % 2 == 0 ? kBig : -kBig * 0.9f);
        ArrayRef<float> live = ToArray(values);
        chain->OnAudioFilterRead(live, channels);
        ArrayRef<float> offline = ToArray(values);
        chain->ProcessBuffer(offline, channels);
        for (const float v : FromArray(live))
            ASSERT_TRUE(std::isfinite(v)) << channels << " channels, live";
        for (const float v : FromArray(offline))
            ASSERT_TRUE(std::isfinite(v)) << channels << " channels, offline";
        EXPECT_TRUE(std::isfinite(chain->GetLeftMeter())) << channels;
        EXPECT_TRUE(std::isfinite(chain->GetRightMeter())) << channels;
    }
}

TEST_F(ChainTest, OutputPowerAndBalance)
{
    struct Case
    {
        const char* name;
        float power;
        float balance;
        float left;
        float right;
    };
    const Case cases[] = {
        {"centre", 0.5f, 0.5f, 1.0f, 1.0f},
        {"full power", 1.0f, 0.5f, 5.472136f, 5.472136f},
        {"no power", 0.0f, 0.5f, 0.0f, 0.0f},
        {"right only", 0.5f, 1.0f, 0.0f, 1.0f},
        {"left only", 0.5f, 0.0f, 1.0f, 0.0f},
        {"a quarter right", 0.5f, 0.625f, 0.75f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Ref<EffectChain> chain = NewChain({});
        chain->SetOutput(c.power, c.balance);
        EXPECT_NEAR(chain->GetLeftGain(), c.left, 1e-5f) << c.name;
        EXPECT_NEAR(chain->GetRightGain(), c.right, 1e-5f) << c.name;
        // The gains reach the buffer.
        ArrayRef<float> data = ToArray({0.5f, 0.5f});
        chain->OnAudioFilterRead(data, 2);
        EXPECT_EQ(data[0], 0.5f * chain->GetLeftGain()) << c.name;
        EXPECT_EQ(data[1], 0.5f * chain->GetRightGain()) << c.name;
    }
}

TEST_F(ChainTest, BuffersByChannelCountAndMeters)
{
    // An empty chain with gains 1 leaves the buffer and measures it.
    Ref<EffectChain> chain = NewChain({});
    ArrayRef<float> stereo = ToArray({0.5f, -0.25f, 0.5f, -0.25f});
    chain->OnAudioFilterRead(stereo, 2);
    EXPECT_EQ(FromArray(stereo), (std::vector<float>{0.5f, -0.25f, 0.5f, -0.25f}));
    EXPECT_EQ(chain->GetLeftMeter(), Meter(0.5f, 4.0f));
    EXPECT_EQ(chain->GetRightMeter(), Meter(0.125f, 4.0f));

    // Not ready: untouched, meters 0.
    Ref<EffectChain> halted = NewChain({GainEffect::New()});
    halted->StopProcessing();
    ArrayRef<float> data = ToArray({0.5f, 0.5f});
    halted->OnAudioFilterRead(data, 2);
    EXPECT_EQ(FromArray(data), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(halted->GetLeftMeter(), 0.0f);
    // Bypass: the first call after creation is ignored.
    {
        ScopedLogCapture log;
        Ref<EffectChain> bypassed = NewChain({});
        bypassed->SetBypass(true);
        EXPECT_TRUE(bypassed->IsReady());
        EXPECT_TRUE(log.GetMessages().empty());
        bypassed->SetBypass(true);
        EXPECT_FALSE(bypassed->IsReady());
        bypassed->SetBypass(false);
        EXPECT_TRUE(bypassed->IsReady());
        EXPECT_TRUE(log.Contains("bypass True"));
        EXPECT_TRUE(log.Contains("bypass False"));
    }

    // An empty buffer keeps its meters at 0.
    chain->OnAudioFilterRead(ArrayRef<float>::New(0), 2);
    EXPECT_EQ(chain->GetLeftMeter(), 0.0f);

    // Four channels: the first two of each frame, n the whole length.
    Ref<EffectChain> quad = NewChain({});
    quad->SetOutput(0.5f, 1.0f); // left silenced
    ArrayRef<float> four = ToArray({0.5f, 0.5f, 0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f});
    quad->OnAudioFilterRead(four, 4);
    EXPECT_EQ(FromArray(four), (std::vector<float>{0.0f, 0.5f, 0.5f, 0.5f, 0.0f, 0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(quad->GetRightMeter(), Meter(0.3125f, 8.0f));

    // The offline form with a channel count does the same; the plain form
    // always steps by two.
    ArrayRef<float> fourOffline = ToArray({0.5f, 0.5f, 0.5f, 0.5f});
    quad->ProcessBuffer(fourOffline, 4);
    EXPECT_EQ(FromArray(fourOffline), (std::vector<float>{0.0f, 0.5f, 0.5f, 0.5f}));
    ArrayRef<float> pairs = ToArray({0.5f, 0.5f, 0.5f, 0.5f});
    quad->ProcessBuffer(pairs);
    EXPECT_EQ(FromArray(pairs), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.5f}));

    // An odd tail has no partner: it passes unchanged.
    ArrayRef<float> odd = ToArray({0.5f, 0.5f, 0.5f});
    quad->ProcessBuffer(odd);
    EXPECT_EQ(FromArray(odd), (std::vector<float>{0.0f, 0.5f, 0.5f}));
    ArrayRef<float> oddLive = ToArray({0.5f, 0.5f, 0.5f});
    quad->OnAudioFilterRead(oddLive, 2);
    EXPECT_EQ(FromArray(oddLive), (std::vector<float>{0.0f, 0.5f, 0.5f}));

    // One channel: (x, x) through the chain, the mean of the pair back, live
    // and offline alike.
    Ref<EffectChain> mono = NewChain({});
    mono->SetOutput(0.5f, 0.75f); // left 0.5, right 1
    ArrayRef<float> single = ToArray({0.5f, -1.0f});
    mono->OnAudioFilterRead(single, 1);
    EXPECT_EQ(FromArray(single), (std::vector<float>{0.375f, -0.75f}));
    ArrayRef<float> singleOffline = ToArray({0.5f, -1.0f});
    mono->ProcessBuffer(singleOffline, 1);
    EXPECT_EQ(FromArray(singleOffline), (std::vector<float>{0.375f, -0.75f}));
}

TEST_F(ChainTest, RowsWithoutEffectAreSkipped)
{
    Ref<GainEffect> gain = GainEffect::New();
    gain->gain = 2.0f;
    gain->SetEnabled(true);
    gain->transitioning = false;
    Ref<EffectChain> chain = NewChain({nullptr, gain, nullptr});
    float left = 0.25f, right = 0.5f;
    chain->ProcessFrame(left, right);
    EXPECT_EQ(left, 0.5f);
    EXPECT_EQ(right, 1.0f);
}

TEST_F(ChainTest, SwitchingAndReplacingWhileBlocksRun)
{
    Ref<EffectChain> chain = NewChain(AllSeven());
    StressMixer mixer(chain);
    // Each round waits for blocks to pass, so the threads really overlap.
    for (int round = 0; round < 40; ++round)
    {
        std::vector<Ref<AudioEffect>> effects = AllSeven();
        for (std::size_t i = 0; i < effects.size(); ++i)
            if ((round + int(i)) % 3 == 0)
                effects[i] = nullptr;
        Ref<EffectChain> built = NewChain(effects);
        PublishField(chain->rows, built->rows);
        mixer.WaitBlocks(2);
        for (std::int32_t i = 0; i < chain->GetSlotCount(); ++i)
        {
            Ref<AudioEffect> effect = chain->GetSlot(i)->GetEffect();
            if (effect.IsNull())
                continue;
            effect->SetEnabled(round % 2 == 0);
            effect->SetEnabled(true);
            if (Ref<DelayEffect> delay = Scripting::As<DelayEffect>(effect))
                delay->SetDelay(float(round % 5) / 5.0f);
            if (Ref<EqualizerEffect> eq = Scripting::As<EqualizerEffect>(effect))
                eq->SetBandGain(round % 8, 0.9f);
        }
        chain->SetOutput(float(round % 10) / 10.0f, 0.5f);
        mixer.WaitBlocks(1);
        if (round % 10 == 0)
            CollectScriptingGarbage();
    }
    EXPECT_GT(mixer.Blocks(), 40);
    ExpectSoundsLikeAFreshChain(mixer, chain);
}

TEST_F(ChainTest, RecorderCountsFramesAndStopsWhenFullOrPaused)
{
    Ref<AudioOutputRecorder> recorder = NewObject<AudioOutputRecorder>();
    EXPECT_EQ(recorder->sampleRate, 44100);
    // Stopping without a recording touches nothing.
    recorder->StopRecording();
    EXPECT_TRUE(Preferences().empty());

    SetOutputRate(10);
    recorder->Start();
    EXPECT_EQ(recorder->sampleRate, 10);
    EXPECT_EQ(Preferences()[AudioOutputRecorder::kClipReadyKey], 0);
    recorder->maxSeconds = 2.0f; // 40 values

    recorder->StartRecording();
    recorder->OnAudioFilterRead(ToArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 2);
    recorder->OnAudioFilterRead(ToArray({11, 12, 13, 14, 15, 16, 17}), 2);
    // Paused: neither captured nor counted.
    recorder->Pause();
    SetDeltaTime(0.5f);
    recorder->Update();
    recorder->OnAudioFilterRead(ToArray({99, 99}), 2);
    EXPECT_EQ(recorder->GetRecordedCount(), 17);
    EXPECT_EQ(recorder->elapsedSeconds, 0.0f);
    recorder->Resume();
    recorder->Update();
    EXPECT_EQ(recorder->elapsedSeconds, 0.5f);
    // 17 values are 8 whole frames.
    ArrayRef<float> taken = recorder->TakeRecording();
    EXPECT_EQ(taken.Length(), 16);
    EXPECT_EQ(taken[15], 16.0f);
    EXPECT_FALSE(recorder->recording);

    // A full buffer stops the capture; the limit is reported every frame
    // while it holds, paused or not.
    recorder->StartRecording();
    EXPECT_EQ(recorder->GetRecordedCount(), 0);
    recorder->OnAudioFilterRead(ArrayRef<float>::New(30), 2);
    recorder->OnAudioFilterRead(ArrayRef<float>::New(30), 2);
    EXPECT_EQ(recorder->GetRecordedCount(), 40);
    SetDeltaTime(1.0f);
    recorder->Update();
    EXPECT_EQ(Preferences().count(AudioOutputRecorder::kWithinLimitKey), 0u);
    recorder->Update();
    EXPECT_EQ(Preferences()[AudioOutputRecorder::kWithinLimitKey], 0);
    Preferences().clear();
    recorder->Pause();
    recorder->Update();
    EXPECT_EQ(Preferences()[AudioOutputRecorder::kWithinLimitKey], 0);
    EXPECT_EQ(recorder->TakeRecording().Length(), 40);
}

namespace
{
    // The chain as a frame loop over each effect's frame step: an effect that
    // leaves a frame not finite gives 0 there and starts over from silence.
    void StepFrames(const std::vector<Ref<AudioEffect>>& effects, std::vector<float>& values)
    {
        FlushToZeroScope flush;
        for (std::size_t i = 0; i + 1 < values.size(); i += 2)
            for (const Ref<AudioEffect>& effect : effects)
            {
                effect->Process(values[i], values[i + 1]);
                if (!std::isfinite(values[i]) || !std::isfinite(values[i + 1]))
                {
                    values[i] = values[i + 1] = 0.0f;
                    effect->ClearState();
                }
            }
    }

    // The chain's blocks of the given sizes, in turn.
    void RunBlocks(const Ref<EffectChain>& chain, std::vector<float>& values, const std::vector<int>& sizes)
    {
        std::size_t at = 0;
        for (std::size_t turn = 0; at < values.size(); ++turn)
        {
            const std::size_t n = std::min(values.size() - at, std::size_t(2 * sizes[turn % sizes.size()]));
            ArrayRef<float> block = ToArray(std::vector<float>(values.begin() + std::ptrdiff_t(at),
                                                               values.begin() + std::ptrdiff_t(at + n)));
            chain->ProcessBuffer(block);
            std::copy(block.Data(), block.Data() + n, values.begin() + std::ptrdiff_t(at));
            at += n;
        }
    }
}

// The chain runs each effect over whole blocks (the equalizer's bands and a
// channel pair side by side, each reverb line over the block in turn); what
// comes out is what the frame step gives, bit for bit, through the
// crossfades, the wraps of the delay lines, very small values, echoes
// shorter than a block and effects that give NaN and start over.
TEST_F(ChainTest, BlocksGiveTheBitsOfTheFrameStep)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(std::vector<Ref<AudioEffect>>&)> change;
    };
    const Case cases[] = {
        {"all seven", [](std::vector<Ref<AudioEffect>>&) {}},
        {"short echo",
         [](std::vector<Ref<AudioEffect>>& e) {
             Scripting::As<DelayEffect>(e[4])->SetDelay(0.0001f);
             Scripting::As<DelayEffect>(e[4])->SetFeedback(1.0f);
         }},
        {"no delay", [](std::vector<Ref<AudioEffect>>& e) { Scripting::As<DelayEffect>(e[4])->SetDelay(0.0f); }},
        {"three bands, switched off", [](std::vector<Ref<AudioEffect>>& e) {
             Ref<EqualizerEffect> three = EqualizerEffect::New(3);
             three->SetBandGain(0, 0.9f);
             three->SetBandGain(2, 0.1f);
             three->SetEnabled(true);
             e[1] = three;
             e[0]->SetEnabled(false);
             e[6]->SetEnabled(false);
         }},
        {"NaN in the lines and the filters", [&](std::vector<Ref<AudioEffect>>& e) {
             DelayLines* lines = Scripting::As<DelayEffect>(e[4])->lines.Get();
             for (std::int32_t i = 0; i < lines->frames.Length(); i += 4099)
                 lines->frames[i] = kNaN;
             Ref<ReverbEffect> reverb = Scripting::As<ReverbEffect>(e[6]);
             DelayLines* line = reverb->lines[3]->lines.Get();
             for (std::int32_t i = 0; i < line->frames.Length(); i += 3001)
                 line->frames[i] = kNaN;
             Scripting::As<EqualizerEffect>(e[1])->bands[2][1]->stage2 = kNaN;
             Scripting::As<BassBoostEffect>(e[0])->filterLeft->stage1 = kNaN;
         }},
        {"huge input", [](std::vector<Ref<AudioEffect>>& e) {
             Scripting::As<ReverbEffect>(e[6])->SetFeedback(1.0f);
             Scripting::As<GainEffect>(e[2])->SetGain(1.0f);
         }},
    };
    for (const Case& c : cases)
    {
        std::vector<float> song = SongPairs(700, 30000);
        if (std::string(c.name) == "huge input")
            for (std::size_t i = 0; i < song.size(); i += 50)
                song[i] = 3e38f;
        std::vector<float> stepped = song;
        std::vector<float> blocked = song;
        // Both sets are held by chains on the stack: the collector does not
        // see the vectors.
        std::vector<Ref<AudioEffect>> reference = AllSeven();
        const Ref<EffectChain> holder = NewChain(reference);
        std::vector<Ref<AudioEffect>> effects = AllSeven();
        const Ref<EffectChain> chain = NewChain(effects);
        c.change(reference);
        SetRows(holder, reference);
        c.change(effects);
        SetRows(chain, effects);
        StepFrames(reference, stepped);
        RunBlocks(chain, blocked, {1024, 1, 7, 300, 255, 4096});
        ASSERT_EQ(holder->GetSlotCount(), 7);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < song.size(); ++i)
        {
            ASSERT_EQ(Bits(stepped[i]), Bits(blocked[i])) << c.name << " at " << i;
            changed += stepped[i] != song[i];
        }
        EXPECT_GT(changed, song.size() / 2) << c.name;
    }
}
