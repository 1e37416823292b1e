// The chain on a playing source: at a 22050 Hz output nothing is resampled,
// so what the mixer thread's filter callback makes of a mono 16-bit song must
// equal, to the bit, the offline pass of a second chain built the same way
// over what the filter received. The output recorder, placed before the
// chain on the same object, records that input.

#include "App/Scripts/Effects/AudioOutputRecorder.h"
#include "App/Scripts/Effects/EffectChain.h"
#include "App/Scripts/Effects/Tests/EffectsTestSupport.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/AudioSystem.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioScriptTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
    using namespace AppScripts;
    using Scripting::ArrayRef;
    using Scripting::Ref;

    class LiveChainTest : public AudioScriptTest
    {
    protected:
        int OutputRate() const override { return 22050; }
        void SetUp() override
        {
            // The effects read the engine's rate when they are made.
            EffectsTests::SetOutputRate(22050);
            AudioScriptTest::SetUp();
        }
        void TearDown() override
        {
            AudioScriptTest::TearDown();
            EffectsTests::SetOutputRate(44100);
        }

        template <class T>
        static Ref<T> Script(MonoBehaviour* behaviour)
        {
            // The cast is unchecked: T has to be the class the behaviour was created from.
            return Ref<T>(static_cast<T*>(behaviour->GetInstance()));
        }
    };
}

TEST_F(LiveChainTest, LiveOutputEqualsOfflineProcessingOfWhatTheFilterReceived)
{
    // A song that starts at once, with quiet stretches the effects' tails
    // decay into.
    constexpr int kFrames = 22050 * 3;
    std::vector<std::int16_t> song(kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        // Stretches of 5000 frames repeat in threes, two loud and one quiet: frames 0 to 9999 are
        // loud, 10000 to 14999 quiet, and 15000 is loud again.
        const double envelope = (i / 5000) % 3 == 2 ? 0.01 : 0.8;
        // The 0.3 phase makes the first sample about 7747 instead of 0, so the start of the song
        // can be told from silence.
        song[std::size_t(i)] = std::int16_t(std::lround(32767.0 * envelope * std::sin(i * 0.021 + 0.3)));
    }

    AudioSource& source = MakeSource();
    GameObject& object = *source.GetGameObjectPtr();
    // Were the chain added first, the recording would already hold its output, and the offline
    // pass would apply the effects a second time.
    Ref<AudioOutputRecorder> tap =
        Script<AudioOutputRecorder>(AddScript(object, AudioOutputRecorder::s_ScriptingClass));
    Ref<EffectChain> live = Script<EffectChain>(AddScript(object, EffectChain::s_ScriptingClass));
    ASSERT_NE(tap, nullptr);
    ASSERT_NE(live, nullptr);
    tap->sampleRate = 22050;
    tap->maxSeconds = 10.0f;
    // Recording starts, and the chain gets its effects and output settings, before the source
    // plays. Both then begin at the song's first frame, with the effects in the same initial state
    // as the offline chain's.
    tap->StartRecording();
    live->Start();
    EffectsTests::SetRows(live, EffectsTests::AllSeven());
    live->SetOutput(0.55f, 0.6f);

    source.SetClip(MakeWavClip(song, 22050));
    source.Play(0.0);
    AudioUpdate();
    // The song's 66150 frames hold 64 whole blocks; two more make 67584 frames, which covers the
    // last partial block and runs a little past the end.
    for (int block = 0; block < kFrames / 1024 + 2; ++block)
        Advance(1024);

    // What the filter received: the song as (x, x) pairs from its first
    // frame.
    const ArrayRef<float> received = tap->TakeRecording();
    ASSERT_GE(received.Length(), 2 * kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        // Dividing a 16-bit sample by 32768 is exact in a float, so plain equality is enough here.
        ASSERT_EQ(received[2 * i], song[std::size_t(i)] / 32768.0f) << i;
        ASSERT_EQ(received[2 * i + 1], received[2 * i]) << i;
    }

    Ref<EffectChain> offline = EffectsTests::NewChain(EffectsTests::AllSeven());
    offline->SetOutput(0.55f, 0.6f);
    // Works in place: from here on received holds the expected output, so the checks against the
    // song had to come first. The live chain got the same samples in blocks, so equal bits also
    // show that the block size does not alter the result.
    offline->ProcessBuffer(received);

    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    ASSERT_GE(captured.size(), std::size_t(received.Length()));
    std::size_t changed = 0;
    for (std::int32_t i = 0; i < received.Length(); ++i)
    {
        ASSERT_EQ(EffectsTests::Bits(captured[std::size_t(i)]), EffectsTests::Bits(received[i])) << i;
        // Guards against a chain that changes nothing, which would pass the comparison above. The
        // recording is longer than the song, so frames past its end use index 0 to stay in range.
        changed += received[i] != song[std::size_t(i / 2 < kFrames ? i / 2 : 0)] / 32768.0f;
    }
    EXPECT_GT(changed, std::size_t(kFrames));
}

TEST_F(LiveChainTest, RecorderStopsIntoAClipOnTheTargetOrSaysThereIsNone)
{
    AudioSource& source = MakeSource();
    Ref<AudioOutputRecorder> recorder =
        Script<AudioOutputRecorder>(AddScript(*source.GetGameObjectPtr(), AudioOutputRecorder::s_ScriptingClass));
    ASSERT_NE(recorder, nullptr);
    // The recorder's own object is the target, so the finished clip is looked for on the source
    // made above.
    recorder->target = recorder->get_gameObject();
    recorder->maxSeconds = 1.0f;
    recorder->Start();
    // The map outlives single tests, and the count of 0 expected below needs it empty.
    EffectsTests::Preferences().clear();
    Ref<OrvanEngine::AudioSource> target = recorder->get_gameObject()->GetComponent<OrvanEngine::AudioSource>();

    // Stopped at once: nothing to make a clip of.
    {
        ScopedLogCapture log;
        recorder->StartRecording();
        recorder->StopRecording();
        EXPECT_TRUE(log.Contains(AudioOutputRecorder::kEmptyRecordingMessage));
        EXPECT_FALSE(log.Contains("SetData failed"));
        EXPECT_TRUE(target->get_clip().IsNull());
        EXPECT_EQ(EffectsTests::Preferences().count(AudioOutputRecorder::kClipReadyKey), 0u);
        EXPECT_FALSE(recorder->recording);
    }

    // Three stereo frames: a clip of three frames holding them.
    {
        ScopedLogCapture log;
        recorder->StartRecording();
        // The callback is called directly, as the source is not playing. Six values over two
        // channels make three frames, and all are powers of two, which a float holds exactly.
        recorder->OnAudioFilterRead(EffectsTests::ToArray({0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f}), 2);
        recorder->StopRecording();
        EXPECT_FALSE(log.Contains("SetData failed"));
        Ref<OrvanEngine::AudioClip> clip = target->get_clip();
        ASSERT_FALSE(clip.IsNull());
        EXPECT_EQ(clip->get_samples(), 3);
        EXPECT_EQ(clip->get_channels(), 2);
        // Unlike in the test above, no sampleRate is assigned here, yet the clip must carry the
        // fixture's rate.
        EXPECT_EQ(clip->get_frequency(), 22050);
        ArrayRef<float> data = ArrayRef<float>::New(6);
        clip->GetData(data, 0);
        EXPECT_EQ(EffectsTests::FromArray(data), (std::vector<float>{0.5f, -0.5f, 0.25f, -0.25f, 0.125f, -0.125f}));
        // Indexing the map inserts 0 for a missing key, so a key that was never stored fails this
        // check as well.
        EXPECT_EQ(EffectsTests::Preferences()[AudioOutputRecorder::kClipReadyKey], 1);
    }
}

TEST_F(LiveChainTest, ARenderedClipIsTheOfflinePassOverTheSourcesClip)
{
    constexpr int kFrames = 4096;
    std::vector<std::int16_t> song(kFrames);
    for (int i = 0; i < kFrames; ++i)
        song[std::size_t(i)] = std::int16_t(std::lround(26000.0 * std::sin(i * 0.037)));

    AudioSource& source = MakeSource();
    Ref<EffectChain> chain =
        Script<EffectChain>(AddScript(*source.GetGameObjectPtr(), EffectChain::s_ScriptingClass));
    ASSERT_NE(chain, nullptr);
    chain->Start();
    EffectsTests::SetRows(chain, EffectsTests::AllSeven());
    chain->SetOutput(0.55f, 0.6f);
    source.SetClip(MakeWavClip(song, 22050));
    // Playback is started so that the IsPlaying check after RenderClip shows that rendering stops
    // the source.
    source.Play(0.0);
    AudioUpdate();

    const Ref<OrvanEngine::AudioClip> rendered = chain->RenderClip();
    EXPECT_FALSE(source.IsPlaying());
    ASSERT_NE(rendered, nullptr);
    ASSERT_EQ(rendered->get_samples(), kFrames);
    ASSERT_EQ(rendered->get_channels(), 1);
    ArrayRef<float> out = ArrayRef<float>::New(kFrames);
    ASSERT_TRUE(rendered->GetData(out, 0));

    // The same samples through a second chain built the same way.
    ArrayRef<float> expected = ArrayRef<float>::New(kFrames);
    for (int i = 0; i < kFrames; ++i)
        expected[i] = song[std::size_t(i)] / 32768.0f;
    Ref<EffectChain> offline = EffectsTests::NewChain(EffectsTests::AllSeven());
    offline->SetOutput(0.55f, 0.6f);
    // The clip is mono, so the buffer is passed as one channel, with one sample per frame. It is
    // overwritten with the expected output.
    offline->ProcessBuffer(expected, 1);
    std::size_t changed = 0;
    for (int i = 0; i < kFrames; ++i)
    {
        ASSERT_EQ(EffectsTests::Bits(out[i]), EffectsTests::Bits(expected[i])) << i;
        changed += out[i] != song[std::size_t(i)] / 32768.0f;
    }
    // As in the live test, equality alone would also hold for a chain that does nothing, so more
    // than 2048 of the 4096 samples must differ from the song.
    EXPECT_GT(changed, std::size_t(kFrames / 2));
}
