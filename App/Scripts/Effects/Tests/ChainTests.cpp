// The chain's processing (live filter callback and offline buffers), its
// output gains and meters, the hand-over between the main and the mixer
// thread, and the output recorder.

#include "App/Scripts/Effects/AudioOutputRecorder.h"
#include "App/Scripts/Effects/DelayEffect.h"
#include "App/Scripts/Effects/FilterEffects.h"
#include "App/Scripts/Effects/LevelEffects.h"
#include "App/Scripts/Effects/SharedField.h"
#include "App/Scripts/Effects/SpaceEffects.h"
#include "App/Scripts/Effects/Tests/EffectsTestSupport.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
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
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread mixer([&] {
        ScriptingThreadPtr attached = AttachScriptingThread(GetScriptingDomain());
        {
            ArrayRef<float> block = ArrayRef<float>::New(2 * 256);
            float phase = 0.0f;
            while (!stop.load())
            {
                for (std::int32_t i = 0; i < block.Length(); ++i)
                    block[i] = std::sin(phase += 0.03f);
                chain->OnAudioFilterRead(block, 2);
                blocks.fetch_add(1);
            }
        }
        DetachScriptingThread(attached);
    });
    // Each round waits for blocks to pass, so the threads really overlap.
    auto waitBlocks = [&](int count) {
        const int target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::yield();
    };
    for (int round = 0; round < 40; ++round)
    {
        std::vector<Ref<AudioEffect>> effects = AllSeven();
        for (std::size_t i = 0; i < effects.size(); ++i)
            if ((round + int(i)) % 3 == 0)
                effects[i] = nullptr;
        Ref<EffectChain> built = NewChain(effects);
        PublishField(chain->rows, built->rows);
        waitBlocks(2);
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
        waitBlocks(1);
        if (round % 10 == 0)
            CollectScriptingGarbage();
    }
    stop.store(true);
    mixer.join();
    EXPECT_GT(blocks.load(), 40);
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
