// The effect base's crossfade, the filter cascade and the seven effects, each
// driven frame by frame as the chain drives them.

#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "App/Scripts/Effects/Tests/EffectsTestSupport.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace AppScripts;
using Scripting::Ref;

namespace
{
    Ref<AudioEffect> NewBase()
    {
        return NewObject<AudioEffect>();
    }

    // Runs frames crossfade steps; the dry gain of the last.
    float Steps(const Ref<AudioEffect>& effect, int frames)
    {
        for (int i = 0; i < frames; ++i)
            effect->UpdateCrossfade();
        return effect->dry;
    }

    // Switched on (or off) with its fade over.
    template <class T>
    void Settle(const Ref<T>& effect, bool on)
    {
        effect->enabled = on;
        effect->transitioning = false;
        effect->transitionFrame = 0;
    }

    class EffectTest : public testing::Test
    {
    protected:
        void SetUp() override { EffectsTests::SetOutputRate(44100); }
        void TearDown() override { EffectsTests::SetOutputRate(44100); }
    };
}

TEST_F(EffectTest, CrossfadeRunsOverFramesAndAReversalKeepsItsCount)
{
    constexpr int N = AudioEffect::kCrossfadeFrames;
    struct Case
    {
        const char* name;
        bool startOn;    // settled state before the switch
        bool switchTo;
        int reverseAfter; // frames before switching back; -1 for none
        int frames;      // frames run after the last switch
        float dry;
        bool transitioning;
    };
    const Case cases[] = {
        // Switching on from off: frame j uses (N - j) / N, the last already 0.
        {"on frame 0", false, true, -1, 1, 1.0f, true},
        {"on frame 1", false, true, -1, 2, float(double(N - 1) / N), true},
        {"on frame 22049", false, true, -1, N, 0.0f, false},
        {"on after the fade", false, true, -1, N + 5, 0.0f, false},
        // Switching off from on: frame j uses j / N, the last already 1.
        {"off frame 0", true, false, -1, 1, 0.0f, true},
        {"off frame 1", true, false, -1, 2, float(1.0 / N), true},
        {"off frame 22049", true, false, -1, N, 1.0f, false},
        // Off after 100 frames of a fade-in: the next frame uses 100 / N and
        // the fade-out ends N - 100 frames later.
        {"reversal next frame", false, true, 100, 1, float(100.0 / N), true},
        {"reversal before its end", false, true, 100, N - 101, float(double(N - 2) / N), true},
        {"reversal end", false, true, 100, N - 100, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        Ref<AudioEffect> effect = NewBase();
        Settle(effect, c.startOn);
        effect->SetEnabled(c.switchTo);
        if (c.reverseAfter >= 0)
        {
            Steps(effect, c.reverseAfter);
            effect->SetEnabled(!c.switchTo);
        }
        EXPECT_EQ(Steps(effect, c.frames), c.dry) << c.name;
        EXPECT_EQ(effect->wet, 1.0f - c.dry) << c.name;
        EXPECT_EQ(bool(effect->transitioning), c.transitioning) << c.name;
    }
}

TEST_F(EffectTest, NewEffectFadesOutFromFullyWet)
{
    // Constructed off with a transition pending: it starts fully wet.
    Ref<AudioEffect> effect = NewBase();
    EXPECT_EQ(Steps(effect, 1), 0.0f);
    EXPECT_EQ(Steps(effect, AudioEffect::kCrossfadeFrames - 1), 1.0f);
    EXPECT_FALSE(effect->transitioning);
}

TEST_F(EffectTest, FilterCascadeEdges)
{
    // Silence leaves the stages alone, whatever the mode.
    for (std::int32_t mode : {0, 1, 2, 5})
    {
        Ref<FilterCascade> filter = FilterCascade::New();
        filter->SetMode(mode);
        filter->Process(0.5f);
        const float stages[4] = {filter->stage1, filter->stage2, filter->stage3, filter->stage4};
        EXPECT_EQ(filter->Process(0.0f), 0.0f) << mode;
        EXPECT_EQ(filter->stage1, stages[0]) << mode;
        EXPECT_EQ(filter->stage4, stages[3]) << mode;
    }
    // The coefficient is clamped to 0.01..0.99.
    Ref<FilterCascade> filter = FilterCascade::New();
    filter->SetCutoff(1.5f);
    EXPECT_EQ(filter->GetCoefficient(), 0.99f);
    filter->SetCutoff(0.0f);
    EXPECT_EQ(filter->GetCoefficient(), 0.01f);
    // The modulation recomputes the feedback from the new coefficient.
    filter->SetCutoff(0.5f);
    filter->SetResonance(0.25f);
    EXPECT_EQ(filter->feedback, 0.25f + 0.25f / (1.0f - 0.5f));
    filter->SetModulation(0.25f);
    EXPECT_EQ(filter->feedback, 0.25f + 0.25f / (1.0f - 0.75f));

    // From zero with no feedback and one stage, input 1: c and 1 - c.
    Ref<FilterCascade> low = FilterCascade::New();
    low->SetPoles(0);
    low->SetCutoff(0.3f);
    EXPECT_EQ(low->Process(1.0f), 0.3f);
    Ref<FilterCascade> high = FilterCascade::New();
    high->SetPoles(0);
    high->SetMode(1);
    high->SetCutoff(0.3f);
    EXPECT_EQ(high->Process(1.0f), 1.0f - 0.3f);
    // Band-pass over one stage is identically 0.
    Ref<FilterCascade> band = FilterCascade::New();
    band->SetPoles(0);
    band->SetMode(2);
    EXPECT_EQ(band->Process(0.7f), 0.0f);

    // An unknown pole count never updates the output.
    Ref<FilterCascade> stuck = FilterCascade::New();
    stuck->Process(1.0f);
    const float before = stuck->output;
    stuck->SetPoles(7);
    EXPECT_EQ(stuck->Process(1.0f), before);
    EXPECT_EQ(stuck->Process(-1.0f), before);
    // An unknown mode gives 0 but still advances the stages.
    Ref<FilterCascade> muted = FilterCascade::New();
    muted->SetMode(5);
    EXPECT_EQ(muted->Process(1.0f), 0.0f);
    EXPECT_NE(muted->stage1, 0.0f);
}

TEST_F(EffectTest, BassBoost)
{
    Ref<BassBoostEffect> boost = BassBoostEffect::New();
    EXPECT_EQ(boost->filterLeft->GetCoefficient(), 0.1f);
    // Setters' curves.
    boost->SetBoost(0.5f);
    EXPECT_NEAR(boost->boost, 1.0f, 1e-6f);
    boost->SetBoost(1.0f);
    EXPECT_NEAR(boost->boost, 4.1622777f, 1e-5f);
    boost->SetFrequency(2.0f);
    EXPECT_EQ(boost->cutoff, 0.025f);
    boost->SetFrequency(-1.0f);
    EXPECT_EQ(boost->cutoff, 0.0f);
    EXPECT_EQ(boost->filterLeft->GetCoefficient(), 0.01f);

    // Boost 0: dry x + wet x is x.
    boost->SetBoost(0.0f);
    Settle(boost, true);
    float left = 0.25f, right = -0.5f;
    boost->Process(left, right);
    EXPECT_EQ(left, 0.25f);
    EXPECT_EQ(right, -0.5f);

    // Off and idle: frame and meter untouched.
    Ref<BassBoostEffect> idle = BassBoostEffect::New();
    Settle(idle, false);
    left = 0.8f;
    right = 0.8f;
    idle->Process(left, right);
    EXPECT_EQ(left, 0.8f);
    EXPECT_EQ(idle->GetLevel(), 0.0f);
}

TEST_F(EffectTest, EqualizerBandsAndRefusedCounts)
{
    {
        ScopedLogCapture log;
        Ref<EqualizerEffect> refused = EqualizerEffect::New(5);
        EXPECT_TRUE(log.Contains("5"));
        EXPECT_EQ(refused->bandCount, 0);
        refused->SetBandGain(0, 1.0f);
        Settle(refused, true);
        float left = 0.3f, right = 0.4f;
        refused->Process(left, right);
        EXPECT_EQ(left, 0.3f);
        EXPECT_EQ(right, 0.4f);
    }

    Ref<EqualizerEffect> eq = EqualizerEffect::New(3);
    const struct
    {
        float v;
        float gain;
    } gains[] = {{0.5f, 0.0f}, {1.0f, 1.0f}, {0.0f, -1.0f}, {2.0f, 1.0f}, {-1.0f, -1.0f}};
    for (const auto& g : gains)
    {
        eq->SetBandGain(0, g.v);
        EXPECT_EQ(eq->gains[0], g.gain) << g.v;
    }
    eq->SetBandGain(3, 1.0f); // past the bands: nothing

    // The three-band middle band is a one-stage band-pass: it adds nothing.
    Ref<EqualizerEffect> flat = EqualizerEffect::New(3);
    Ref<EqualizerEffect> middle = EqualizerEffect::New(3);
    middle->SetBandGain(1, 1.0f);
    Settle(flat, true);
    Settle(middle, true);
    for (float x : {0.5f, -0.25f, 0.125f})
    {
        float a = x, b = -x, c = x, d = -x;
        flat->Process(a, b);
        middle->Process(c, d);
        EXPECT_EQ(a, c);
        EXPECT_EQ(b, d);
        EXPECT_EQ(a, x); // all gains 0: unchanged, while the filters advance
    }
    EXPECT_NE(flat->bands[0][0]->stage1, 0.0f);

    // Silence does not advance the band filters.
    Ref<EqualizerEffect> eight = EqualizerEffect::New(8);
    Settle(eight, true);
    float left = 0.0f, right = 0.0f;
    eight->Process(left, right);
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(eight->bands[i][0]->stage1, 0.0f) << i;
    // Switched off: no crossfade, passes at once.
    eight->SetEnabled(false);
    eight->SetBandGain(0, 1.0f);
    left = 0.5f;
    eight->Process(left, right);
    EXPECT_EQ(left, 0.5f);
}

TEST_F(EffectTest, GainFrameStep)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool transitioning;
        std::int32_t transitionFrame;
        float gain;
        float factor;
    };
    const Case cases[] = {
        {"on, settled", true, false, 0, 3.0f, 3.0f},
        {"off, settled", false, false, 0, 3.0f, 1.0f},
        {"halfway", true, true, AudioEffect::kCrossfadeFrames / 2, 3.0f, 2.0f},
        {"silenced", true, false, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        Ref<GainEffect> effect = GainEffect::New();
        effect->enabled = c.enabled;
        effect->transitioning = c.transitioning;
        effect->transitionFrame = c.transitionFrame;
        effect->gain = c.gain;
        float left = 0.5f, right = -0.25f;
        effect->Process(left, right);
        EXPECT_EQ(left, 0.5f * c.factor) << c.name;
        EXPECT_EQ(right, -0.25f * c.factor) << c.name;
        // The meter follows the output even when off.
        EXPECT_EQ(effect->level, 0.375f * c.factor) << c.name;
    }
    Ref<GainEffect> curve = GainEffect::New();
    curve->SetGain(0.5f);
    EXPECT_NEAR(curve->gain, 1.0f, 1e-6f);
    curve->SetGain(1.0f);
    EXPECT_NEAR(curve->gain, 5.472136f, 1e-5f);
    curve->SetGain(0.0f);
    EXPECT_EQ(curve->gain, 0.0f);
}

TEST_F(EffectTest, Compressor)
{
    // Threshold 1 never compresses: only the makeup acts.
    Ref<CompressorEffect> open = CompressorEffect::New();
    open->SetThreshold(2.0f);
    EXPECT_EQ(open->threshold, 1.0f);
    open->makeup = 2.0f;
    Settle(open, true);
    for (int i = 0; i < 100; ++i)
    {
        float left = 0.9f, right = -0.9f;
        open->Process(left, right);
        EXPECT_EQ(left, 1.8f);
    }
    EXPECT_EQ(open->envelope, 1.0f);
    EXPECT_EQ(open->GetReduction(), 0.0f);

    // Slope 1 with a loud constant input converges to envelope = level.
    Ref<CompressorEffect> follower = CompressorEffect::New();
    follower->SetRatio(0.0f);
    follower->SetThreshold(0.0f);
    follower->SetAttack(0.0f);
    Settle(follower, true);
    for (int i = 0; i < 5000; ++i)
    {
        float left = 0.6f, right = 0.6f;
        follower->Process(left, right);
    }
    EXPECT_NEAR(follower->envelope, 0.6f, 1e-5f);
    EXPECT_NEAR(follower->GetReduction(), 0.4f, 1e-5f);
    follower->envelope = 0.0f;
    EXPECT_EQ(follower->GetReduction(), 1.0f);

    // Attack and release are one formula; v 0 is the fastest.
    Ref<CompressorEffect> times = CompressorEffect::New();
    times->SetAttack(0.0f);
    times->SetRelease(0.0f);
    EXPECT_EQ(times->attack, times->release);
    EXPECT_NEAR(times->attack, 0.97997f, 1e-7f);
    times->SetAttack(1.0f);
    EXPECT_NEAR(times->attack, 0.9999633f, 1e-7f);

    // Off and idle: frame and envelope untouched.
    Ref<CompressorEffect> idle = CompressorEffect::New();
    Settle(idle, false);
    float left = 5.0f, right = 5.0f;
    idle->Process(left, right);
    EXPECT_EQ(left, 5.0f);
    EXPECT_EQ(idle->envelope, 1.0f);
}

TEST_F(EffectTest, DelayMixes)
{
    struct Case
    {
        const char* name;
        float feedback;
        float mix;
        float factor; // of the input, before the first echo
    };
    const Case cases[] = {
        // Feedback 0, mix 1: 1.5 * 0.5 * x.
        {"mix 1", 0.0f, 1.0f, 0.75f},
        // Mix 0: the wet path is the input itself.
        {"mix 0", 0.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Ref<DelayEffect> delay = DelayEffect::New(2.0f);
        EXPECT_EQ(delay->bufferLength, 352800) << c.name;
        delay->SetFeedback(c.feedback);
        delay->SetMix(c.mix);
        delay->SetDelay(0.5f);
        Settle(delay, true);
        for (float x : {0.5f, -0.25f})
        {
            float left = x, right = x;
            delay->Process(left, right);
            EXPECT_EQ(left, x * c.factor) << c.name;
            EXPECT_EQ(delay->GetLevel(2), 0.0f) << c.name; // no echo yet
        }
    }
}

TEST_F(EffectTest, DelayEchoesEveryDelayFramesAcrossTheWrap)
{
    // 10 frames per line at 10 Hz with 0.25 s: a delay of 2 or 9 frames.
    EffectsTests::SetOutputRate(10);
    for (const float v : {1.0f, 3.6f})
    {
        Ref<DelayEffect> delay = DelayEffect::New(0.25f);
        ASSERT_EQ(delay->bufferLength, 10);
        delay->SetDelay(v);
        const std::int32_t d = delay->delaySamples;
        delay->SetFeedback(1.0f);
        delay->SetMix(1.0f);
        Settle(delay, true);
        std::vector<int> heard;
        for (int frame = 0; frame < 40; ++frame)
        {
            float left = frame == 0 ? 1.0f : 0.0f, right = 0.0f;
            delay->Process(left, right);
            if (delay->GetLevel(0) != 0.0f)
                heard.push_back(frame);
        }
        std::vector<int> expected;
        for (int frame = d; frame < 40; frame += d)
            expected.push_back(frame);
        EXPECT_EQ(heard, expected) << "delay " << d;
    }
    // Past the line: the delay stays within it.
    Ref<DelayEffect> delay = DelayEffect::New(0.25f);
    delay->SetDelay(4.0f);
    EXPECT_EQ(delay->delaySamples, 9);
    delay->SetDelay(-1.0f);
    EXPECT_EQ(delay->delaySamples, 0);
    // A rate of 0 still gives lines of one frame.
    EffectsTests::SetOutputRate(0);
    Ref<DelayEffect> empty = DelayEffect::New(0.25f);
    EXPECT_EQ(empty->bufferLength, 1);
    Settle(empty, true);
    empty->SetFeedback(0.5f);
    float left = 1.0f, right = 1.0f;
    empty->Process(left, right);
    empty->Process(left, right);
    EXPECT_EQ(empty->GetLevel(0), 1.0f);
}

TEST_F(EffectTest, DelayLinesAreClearedBySettingTheTimeAndBySwitchingOn)
{
    EffectsTests::SetOutputRate(10);
    for (int way = 0; way < 2; ++way)
    {
        Ref<DelayEffect> delay = DelayEffect::New(0.25f);
        delay->SetDelay(1.0f);
        delay->SetFeedback(1.0f);
        Settle(delay, true);
        float left = 1.0f, right = 1.0f;
        delay->Process(left, right);
        const Ref<DelayLines> before = delay->lines;
        if (way == 0)
            delay->SetDelay(1.0f);
        else
            delay->SetEnabled(true);
        EXPECT_NE(delay->lines, before);
        for (int i = 0; i < 12; ++i)
        {
            left = 0.0f;
            right = 0.0f;
            delay->Process(left, right);
            EXPECT_EQ(delay->GetLevel(2), 0.0f) << way << " " << i;
        }
    }
}

TEST_F(EffectTest, StereoWidener)
{
    // 400 Hz: 10 frames of history, both delays 5.
    EffectsTests::SetOutputRate(400);
    Ref<StereoWidenerEffect> widener = StereoWidenerEffect::New();
    ASSERT_EQ(widener->historyLength, 10);
    EXPECT_EQ(widener->leftToRightDelay, 5);
    widener->SetDelay(1, 0.3f);
    EXPECT_EQ(widener->rightToLeftDelay, 3);
    const std::int32_t rightToLeft = widener->rightToLeftDelay;
    // Other channels change nothing; values are clamped before scaling.
    widener->SetDelay(2, 0.9f);
    EXPECT_EQ(widener->leftToRightDelay, 5);
    EXPECT_EQ(widener->rightToLeftDelay, 3);
    widener->SetDelay(0, 1.5f);
    EXPECT_EQ(widener->leftToRightDelay, 10);
    widener->SetDelay(0, 0.5f);

    // Mix 1, fully on: each output is the other input, delayed.
    widener->SetMix(1.0f);
    Settle(widener, true);
    std::vector<float> leftIn, rightIn;
    for (int frame = 0; frame < 30; ++frame)
    {
        leftIn.push_back(float(frame + 1));
        rightIn.push_back(-float(frame + 1));
        float left = leftIn.back(), right = rightIn.back();
        widener->Process(left, right);
        EXPECT_EQ(left, frame >= rightToLeft ? rightIn[frame - rightToLeft] : 0.0f) << frame;
        EXPECT_EQ(right, frame >= 5 ? leftIn[frame - 5] : 0.0f) << frame;
    }

    // Mix 0: the frame passes for any dry/wet, while the history fills.
    Ref<StereoWidenerEffect> plain = StereoWidenerEffect::New();
    plain->SetMix(0.0f);
    plain->SetEnabled(true);
    for (int frame = 0; frame < 20; ++frame)
    {
        float left = 0.5f, right = -0.5f;
        plain->Process(left, right);
        EXPECT_EQ(left, 0.5f);
        EXPECT_EQ(right, -0.5f);
    }

    // Off and idle: untouched, nothing pushed; on again: empty histories.
    Ref<StereoWidenerEffect> idle = StereoWidenerEffect::New();
    idle->SetMix(1.0f);
    Settle(idle, true);
    float left = 1.0f, right = 1.0f;
    idle->Process(left, right);
    Settle(idle, false);
    const std::int32_t written = idle->writeIndex;
    left = 2.0f;
    idle->Process(left, right);
    EXPECT_EQ(left, 2.0f);
    EXPECT_EQ(idle->writeIndex, written);
    idle->SetEnabled(true);
    const float* history = idle->histories->leftHistory.Data();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(history[i], 0.0f) << i;
}

TEST_F(EffectTest, ReverbsAreAlikeWhateverElseDraws)
{
    // The engine's own generator, seeded as the reverb seeds its own.
    OrvanEngine::Random::set_seed(std::int32_t(ReverbEffect::kSeed));
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 8; ++i)
        expected.push_back(std::int32_t(44100.0f * OrvanEngine::Random::Range(0.5f, 1.0f) * 0.25f));

    Ref<ReverbEffect> first = ReverbEffect::New(8);
    OrvanEngine::Random::set_seed(1);
    OrvanEngine::Random::Range(0.0f, 1.0f);
    Ref<ReverbEffect> second = ReverbEffect::New(8);
    // The engine's generator is not touched by a reverb.
    OrvanEngine::Random::set_seed(1);
    const float firstDraw = OrvanEngine::Random::Range(0.0f, 1.0f);
    const float secondDraw = OrvanEngine::Random::Range(0.0f, 1.0f);
    OrvanEngine::Random::set_seed(1);
    OrvanEngine::Random::Range(0.0f, 1.0f);
    ReverbEffect::New(8);
    EXPECT_EQ(OrvanEngine::Random::Range(0.0f, 1.0f), secondDraw);
    EXPECT_NE(firstDraw, secondDraw);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(first->lines[i]->delaySamples, expected[std::size_t(i)]) << i;
        EXPECT_EQ(second->lines[i]->delaySamples, expected[std::size_t(i)]) << i;
        EXPECT_GE(expected[std::size_t(i)], 5512);
        EXPECT_LE(expected[std::size_t(i)], 11025);
        EXPECT_TRUE(first->lines[i]->enabled);
    }

    // Feedback 0 and mix 0: the frame passes the lines unchanged (up to the
    // rounding of dry x + wet x while they fade).
    first->SetEnabled(true);
    for (int frame = 0; frame < 12000; ++frame)
    {
        const float x = std::sin(float(frame) * 0.01f);
        float left = x, right = -x;
        first->Process(left, right);
        ASSERT_NEAR(left, x, 1e-6f) << frame;
        ASSERT_NEAR(right, -x, 1e-6f) << frame;
    }
    // The meter waits for the shortest line's first echo.
    Ref<ReverbEffect> late = ReverbEffect::New(8);
    late->SetEnabled(true);
    late->SetFeedback(1.0f);
    late->SetMix(1.0f);
    EXPECT_EQ(late->lines[0]->feedback, 0.55f);
    EXPECT_EQ(late->lines[0]->mix, 0.5f);
    std::int32_t shortest = 11025;
    for (std::int32_t d : expected)
        shortest = d < shortest ? d : shortest;
    for (int frame = 0; frame < shortest; ++frame)
    {
        float left = 0.5f, right = 0.5f;
        late->Process(left, right);
        ASSERT_EQ(late->GetLevel(), 0.0f) << frame;
    }
    float left = 0.5f, right = 0.5f;
    late->Process(left, right);
    EXPECT_GT(late->GetLevel(), 0.0f);
}
