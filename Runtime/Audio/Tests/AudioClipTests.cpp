/*
 * Checks audio clips from their stored settings through to the samples a source puts out. Clips
 * come from format fields set by hand, WAV bytes built from a known sample pattern, user sounds,
 * or a serialized file that is written and loaded back. For resource clips the sound handle stays
 * null until FinishLoad, and a streamed clip has none even then. Playback tests keep one order:
 * set the clip, Play, AudioUpdate, Advance, and then compare the interleaved stereo capture. The
 * test that disables audio on the fixture's manager enables it again before it ends.
 */
#include "AudioTestSupport.h"

#include "Platform/Audio/Sound.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Tools/SerializedWriter/SerializedFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Sample i is (i * 7919) % 65536 - 32768: -32768, then -24849, and at index 9, after the wrap,
// -27033. As 7919 is odd, no value repeats within 65536 samples, so a shift by even one frame
// shows up. Values depend on the index alone, so a short ramp equals the start of a longer one.
std::vector<std::int16_t> Ramp(std::size_t count)
{
    std::vector<std::int16_t> samples(count);
    // The remainder becomes an int before 32768 is taken off; in size_t the subtraction would wrap
    // for small values.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<int>((i * 7919) % 65536) - 32768);
    return samples;
}

class AudioClipTest : public AudioSceneTest
{
};

// Sets the output to the clip's own rate, so that no resampling comes between the stored samples
// and the capture.
class AudioClipAt22050 : public AudioSceneTest
{
protected:
    int OutputRate() const override { return 22050; }
};
} // namespace

TEST_F(AudioClipTest, ModeFollowsTheLoadTypeRules)
{
    // One row of settings with the exact mode and sound flags they must give. Both are compared
    // whole, so an extra bit fails as well as a missing one.
    struct Case
    {
        int loadType;
        int channels;
        float length;
        int compression;
        bool tracker;
        AudioKit::MODE expected;
        std::uint32_t flags;
    };
    // The bits shared by the software rows; most rows add one creation flag, while load type 7
    // adds none.
    const AudioKit::MODE soft = AudioKit::MODE_SOFTWARE | AudioKit::MODE_3D | AudioKit::MODE_LOOP_NORMAL;
    const Case cases[] = {
        {0, 1, 2.0f, 0, false, soft | AudioKit::MODE_CREATESAMPLE, 0},
        // A short stereo stream is kept compressed in memory.
        {2, 2, 0.3f, 1, false, soft | AudioKit::MODE_CREATECOMPRESSEDSAMPLE, 0},
        {2, 2, 0.5f, 1, false, soft | AudioKit::MODE_CREATESTREAM, kSoundFlagInstancePerPlay},
        // A compressed multichannel clip streams.
        {1, 6, 2.0f, 1, false, soft | AudioKit::MODE_CREATESTREAM, kSoundFlagInstancePerPlay},
        {1, 6, 2.0f, 0, false, soft | AudioKit::MODE_CREATECOMPRESSEDSAMPLE, 0},
        {0, 2, 2.0f, 4, false,
         AudioKit::MODE_HARDWARE | AudioKit::MODE_3D | AudioKit::MODE_LOOP_NORMAL | AudioKit::MODE_CREATESAMPLE, 0},
        {1, 2, 2.0f, 0, true, soft | AudioKit::MODE_ACCURATETIME | AudioKit::MODE_CREATECOMPRESSEDSAMPLE,
         kSoundFlagInstancePerPlay},
        {7, 2, 2.0f, 0, false, soft, 0},
    };
    // One clip serves all rows, so each pass sets format, load settings and tracker state anew;
    // otherwise the tracker row would leak into the one after it.
    AudioClip* clip = ProduceObject<AudioClip>();
    for (const Case& c : cases)
    {
        clip->SetFormat(44100, c.channels, 16, c.length);
        clip->SetLoadSettings(c.loadType, true, false, c.compression);
        clip->SetTrackerFormat(c.tracker);
        EXPECT_EQ(clip->GetMode(), c.expected) << c.loadType << " " << c.channels << " " << c.length;
        EXPECT_EQ(clip->GetSoundFlags(), c.flags) << c.loadType << " " << c.channels << " " << c.length;
    }
    clip->SetLoadSettings(0, true, true, 0);
    // The last row may not decide the tracker state here: it is cleared first, because it
    // suppresses the nonblocking bit checked next.
    clip->SetTrackerFormat(false);
    EXPECT_NE(clip->GetMode() & AudioKit::MODE_NONBLOCKING, 0u);
    ScopedLogCapture log;
    clip->SetTrackerFormat(true);
    // The load settings still ask for background loading, but a tracker clip loses the bit and a
    // message says so.
    EXPECT_EQ(clip->GetMode() & AudioKit::MODE_NONBLOCKING, 0u);
    EXPECT_TRUE(log.Contains("At present background loading of tracked music files is not supported"));
}

TEST_F(AudioClipTest, QueriesOfAStoredClip)
{
    AudioClip* clip = ProduceObject<AudioClip>();
    clip->SetFormat(44100, 2, 16, 2.5f);
    // 44100 * 2.5 is 110250: frames are counted, so the two channels do not double the result.
    EXPECT_EQ(clip->GetSampleCount(), 110250u);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    EXPECT_EQ(clip->GetChannelCount(), 2);
    EXPECT_FLOAT_EQ(clip->GetLengthSeconds(), 2.5f);
    // A negative or NaN stored length gives no samples rather than a wrapped count.
    clip->SetFormat(44100, 2, 16, -1.0f);
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    // NaN needs its own check, since it compares false with everything and would slip past a plain
    // test for a negative length.
    clip->SetFormat(44100, 2, 16, std::nanf(""));
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    EXPECT_FALSE(clip->IsReadyToPlay());

    // With audio disabled the stored format still answers, 22050 * 2.0 being 44100 samples, while
    // whatever needs the library comes back null or false.
    m_Manager->SetDisableAudio(true);
    clip->SetFormat(22050, 1, 16, 2.0f);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetSampleCount(), 44100u);
    EXPECT_FALSE(clip->IsReadyToPlay());
    EXPECT_TRUE(clip->CreateChannel(false, 0).IsNull());
    EXPECT_FALSE(clip->CreateUserSound("user", 100, 1, 44100, false));
    // Switched back on so that the fixture's teardown meets the manager as it was set up.
    m_Manager->SetDisableAudio(false);
}

TEST_F(AudioClipTest, ResourceClipLoadsAndMakesChannelsWithAStartClock)
{
    AudioClip* clip = MakeWavClip(Ramp(4800), 48000);
    clip->FinishLoad(AwakeFromLoadMode::Default);
    ASSERT_NE(clip->GetSoundHandle().GetInstance(), nullptr);
    EXPECT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);

    SoundChannel plain = clip->CreateChannel(true, 0);
    ASSERT_NE(plain.GetInstance(), nullptr);
    // Starting at 7 makes the zeros below proof that getDelay wrote both halves.
    unsigned high = 7;
    unsigned low = 7;
    plain->getDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 0u);

    // The value is 2^32 + 16, so the start clock must split into a high half of 1 and a low half
    // of 16; cutting it to 32 bits would lose the 1.
    SoundChannel delayed = clip->CreateChannel(true, 0x100000010ull);
    ASSERT_NE(delayed.GetInstance(), nullptr);
    delayed->getDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 16u);

    std::vector<float> samples(4);
    ASSERT_TRUE(clip->GetData(samples.data(), 4, 0));
    // Sixteen-bit samples are scaled by 32768, so -24849 reads as about -0.758.
    EXPECT_FLOAT_EQ(samples[1], Ramp(4)[1] / 32768.0f);
    // Both channels are stopped before the sound they play is released.
    plain->Stop();
    delayed->Stop();

    clip->ReleaseSound();
    EXPECT_EQ(clip->GetSoundHandle().GetInstance(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
}

TEST_F(AudioClipTest, UserSoundWithoutScriptsHasTheLibrarysLength)
{
    AudioClip* clip = ProduceObject<AudioClip>();
    ASSERT_TRUE(clip->CreateUserSound("generated", 44100, 2, 44100, false));
    ASSERT_NE(clip->GetLegacyData(), nullptr);
    EXPECT_TRUE(clip->GetLegacyData()->m_UserCreated);
    EXPECT_EQ(std::string(clip->GetName()), "generated");
    // No format was set on this clip, so the length, channels and rate come from the sound just
    // created.
    EXPECT_EQ(clip->GetSampleCount(), 44100u);
    EXPECT_EQ(clip->GetChannelCount(), 2);
    EXPECT_EQ(clip->GetFrequency(), 44100);
    EXPECT_TRUE(clip->IsReadyToPlay());
    // Four frames of two channels need eight floats. They start at 1 so that the expected silence
    // must have been written.
    std::vector<float> samples(8, 1.0f);
    ASSERT_TRUE(clip->GetData(samples.data(), 4, 0));
    EXPECT_EQ(samples[0], 0.0f);
}

TEST_F(AudioClipTest, AUserSoundPastWhatTheSoundLayerHoldsIsRefusedWithAMessage)
{
    // 536870912 frames of two float channels are 4 GiB: in 32 bits the size
    // wraps to 0. One frame fewer fits.
    AudioClip* clip = ProduceObject<AudioClip>();
    {
        ScopedLogCapture log;
        EXPECT_FALSE(clip->CreateUserSound("huge", 536870912, 2, 44100, true));
        EXPECT_TRUE(log.Contains("'huge' of 536870912 samples in 2 channels needs 4294967296 bytes"));
    }
    // A refused request leaves no half-made sound behind on the clip.
    EXPECT_TRUE(clip->GetSoundHandle().IsNull());
    AudioClip* fits = ProduceObject<AudioClip>();
    // 536870911 * 2 * 4 is 4294967288 bytes, the largest whole number of frames below 2^32.
    ASSERT_TRUE(fits->CreateUserSound("fits", 536870911, 2, 44100, true));
    EXPECT_EQ(fits->GetSampleCount(), 536870911u);
}

TEST_F(AudioClipTest, PreloadOnTheLoadingSideIsAdoptedByFinishLoad)
{
    AudioClip* clip = MakeWavClip(Ramp(480), 48000);
    clip->FinishLoadThreaded();
    // The threaded step alone does not publish a sound; the handle is filled when FinishLoad takes
    // over the result.
    EXPECT_EQ(clip->GetSoundHandle().GetInstance(), nullptr);
    clip->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    ASSERT_NE(clip->GetSoundHandle().GetInstance(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_TRUE(clip->IsReadyToPlay());
    // A streamed clip makes its sound only when played.
    AudioClip* streamed = MakeWavClip(Ramp(480), 48000);
    streamed->SetLoadSettings(2, true, false, 0);
    // The stored length claims one second although the 480 samples last 0.01, which keeps the rule
    // for short streams from turning the clip into one held in memory.
    streamed->SetFormat(48000, 1, 16, 1.0f);
    streamed->FinishLoadThreaded();
    streamed->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    EXPECT_EQ(streamed->GetSoundHandle().GetInstance(), nullptr);
}

TEST_F(AudioClipTest, CallbacksRefuseSoundsWithoutALegacyClip)
{
    // A resource clip's sound carries the instance tag, but the clip has no
    // legacy data.
    AudioClip* clip = MakeWavClip(Ramp(480), 48000);
    clip->FinishLoad(AwakeFromLoadMode::Default);
    AudioKit::Sound* sound = clip->GetSoundHandle()->m_Sound;
    ASSERT_NE(sound, nullptr);
    ScopedLogCapture log;
    float block[16] = {};
    // Each callback answers with an error of its own: end of file for reads, a failed seek for
    // positions, file not found for movies.
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, block, sizeof(block)), AudioKit::ERR_FILE_EOF);
    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 0, 0), AudioKit::ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioClip::MoviePCMRead(sound, block, sizeof(block)), AudioKit::ERR_FILE_NOTFOUND);
    EXPECT_EQ(log.GetMessages().size(), 3u);
    EXPECT_TRUE(log.Contains("Trying to call static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, "
                             "void *, unsigned int) on non-legacy AudioClip!"));
    // A sound without user data finds no clip.
    log.Clear();
    // Without the tag the callback cannot find a clip. It still returns end of file, but logs
    // nothing.
    sound->setUserData(nullptr);
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, block, sizeof(block)), AudioKit::ERR_FILE_EOF);
    EXPECT_TRUE(log.GetMessages().empty());
}

TEST_F(AudioClipTest, QueuedMovieAudioIsIdle)
{
    AudioClip* clip = ProduceObject<AudioClip>();
    // Only the variable's address matters here; it stands in as a pointer to compare.
    int movie = 0;
    clip->SetMovie(&movie);
    EXPECT_EQ(clip->GetMovie(), &movie);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetSampleCount(), 0u);
    EXPECT_EQ(clip->GetLengthSeconds(), 0.0f);
    std::uint8_t buffer[8] = {};
    void* destination = buffer;
    EXPECT_FALSE(clip->GetQueuedAudioData(&destination, sizeof(buffer)));
    // Nine bytes against a request for eight: the first eight are copied out in order and one
    // stays queued. With the queue empty, the call above returned false.
    clip->GetLegacyData()->m_QueuedData = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(clip->GetQueuedAudioData(&destination, sizeof(buffer)));
    EXPECT_EQ(buffer[7], 8);
    EXPECT_EQ(clip->GetLegacyData()->m_QueuedData.size(), 1u);

    // The upper-case spelling shows that the extension's case does not matter.
    EXPECT_EQ(AudioClip::GetTypeFromExtension("MP3"), 13);
    EXPECT_FALSE(AudioClip::IsFormatSupportedByURL("ogg"));
    EXPECT_TRUE(AudioClip::IsFormatSupportedByURL("xm"));
    EXPECT_FALSE(AudioClip::IsFormatSupportedByURL("flac"));
}

// A WAV inside a larger resource file, a clip written by the serialized-file
// writer and loaded back, played by a source: the capture holds the WAV's
// samples on both channels.
TEST_F(AudioClipAt22050, StoredClipPlaysThroughASourceSampleForSample)
{
    const std::vector<std::int16_t> wav = Ramp(3000);
    const std::vector<std::uint8_t> wavBytes = MakeWavBytes(wav, 22050);
    // The WAV sits between 100 bytes of 0xAB and 64 of 0xCD, so a wrong offset or size would pick
    // up noise rather than pass unnoticed as silence.
    std::vector<std::uint8_t> resourceBytes(100 + wavBytes.size() + 64, 0xCD);
    std::fill(resourceBytes.begin(), resourceBytes.begin() + 100, 0xAB);
    std::copy(wavBytes.begin(), wavBytes.end(), resourceBytes.begin() + 100);
    const std::string resourcePath = WriteTempFile("orvan_m3.resource", resourceBytes);

    CreateAsyncReadManager();
    CreatePersistentManager();
    const std::string assetPath = WriteTempFile("orvan_m3.assets", {});
    {
        AudioClip* stored = MakeClip(resourcePath, 100, wavBytes.size(), 22050, 1, 3000);
        stored->SetName("song");
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*stored, 1));
        ASSERT_TRUE(writer.WriteToFile(assetPath));
        // The written clip is destroyed first, so what is looked up below must be loaded from the
        // file.
        DestroyObjectHighLevel(stored);
    }
    // The local id is the 1 under which AddObject stored the clip.
    const int clipID = GetPersistentManager().InstanceIDFromPathAndLocalID(assetPath.c_str(), 1);
    AudioClip* clip = ObjectCast<AudioClip>(DereferenceInstanceID(clipID));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(std::string(clip->GetName()), "song");
    EXPECT_EQ(clip->GetStreamedResource().m_Offset, 100u);

    AudioSource& source = MakeSource();
    source.SetClip(clip);
    source.Play(0.0);
    AudioUpdate();
    Advance(4096);

    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    ASSERT_GE(captured.size(), 2 * wav.size());
    for (std::size_t i = 0; i < wav.size(); ++i)
    {
        // Exact equality holds because rates match and dividing a 16-bit value by a power of two
        // loses nothing in a float.
        ASSERT_EQ(captured[2 * i], wav[i] / 32768.0f) << i;
        ASSERT_EQ(captured[2 * i + 1], wav[i] / 32768.0f) << i;
    }
    // The frame right after the last sample is silent, so the clip ended and did not start over.
    EXPECT_EQ(captured[2 * wav.size()], 0.0f);

    // The source lets go of the clip before it is destroyed, and the persistent manager that
    // loaded it goes last.
    source.Stop(true);
    DestroyObjectHighLevel(clip);
    CleanupPersistentManager();
}

// At 48000 Hz the 22050 Hz clip is resampled: each output frame lies on the
// straight line between its two neighbouring input samples.
TEST_F(AudioClipTest, ResampledPlaybackFollowsLinearInterpolation)
{
    const std::vector<std::int16_t> wav = Ramp(2205);
    AudioClip* clip = MakeWavClip(wav, 22050);
    AudioSource& source = MakeSource();
    source.SetClip(clip);
    source.Play(0.0);
    AudioUpdate();
    Advance(8192);

    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    // Each output frame advances 0.459375 input samples. The 2204 steps between the first and last
    // sample give 4797 whole frames, so every position has a real right-hand neighbour.
    const double step = 22050.0 / 48000.0;
    const std::size_t frames = static_cast<std::size_t>((wav.size() - 1) / step);
    ASSERT_GE(captured.size(), 2 * frames);
    for (std::size_t i = 0; i < frames; ++i)
    {
        // For frame 3 the position is 1.378125: sample 1 weighs 0.621875 and sample 2 weighs
        // 0.378125.
        const double position = static_cast<double>(i) * step;
        const std::size_t index = static_cast<std::size_t>(position);
        const double fraction = position - static_cast<double>(index);
        const double expected =
            (wav[index] * (1.0 - fraction) + wav[std::min(index + 1, wav.size() - 1)] * fraction) / 32768.0;
        // A tolerance is needed since the expected value is worked out in double while the capture
        // holds floats.
        ASSERT_NEAR(captured[2 * i], expected, 1e-6) << i;
        ASSERT_NEAR(captured[2 * i + 1], expected, 1e-6) << i;
    }
    source.Stop(true);
}
