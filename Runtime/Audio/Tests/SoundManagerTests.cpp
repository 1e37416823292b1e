/*
 * Follows sounds from handle to playing channel over the capture output. Handles share an
 * instance; while that is loading, its channels wait on it, and the manager's Update binds them to
 * library channels once the load is done. Disposed instances are listed and freed by a later
 * Update or flush. The tests move time by hand: waitForLoads ends background opens, Update takes
 * in the result, and Advance renders frames.
 */
#include "AudioTestSupport.h"

#include "Platform/Audio/Sound.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/SoundChannel.h"
#include "Runtime/Audio/SoundManager.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// A 16-bit mono WAV file of the given samples, written by the test.
std::string WriteWav(const std::string& name, const std::vector<std::int16_t>& samples, unsigned rate = 48000)
{
    // No fixture list holds this path, so the test that writes the file also removes it.
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    const std::vector<std::uint8_t> out = MakeWavBytes(samples, rate);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
    return path;
}

class SoundManagerTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        // The file system has to exist before the library opens anything through it; TearDown goes
        // the opposite way.
        CreateFileSystem();
        AudioManagerTest::SetUp();
        Start();
        ASSERT_NE(GetSoundManager(), nullptr);
        m_Sounds = GetSoundManager();
    }

    StreamedResource Resource(const std::string& path, std::size_t samples)
    {
        StreamedResource resource;
        resource.m_Source = path.c_str();
        resource.m_Offset = 0;
        // The size of the whole mono file: 44 header bytes and two per sample, so 480 samples give
        // 1004.
        resource.m_Size = 44 + samples * 2;
        return resource;
    }

    // A 16-bit user sample of frames frames, loaded at once.
    SoundHandle UserSample(unsigned frames, std::uint32_t flags = 0, int format = AudioKit::SOUND_FORMAT_PCM16)
    {
        AudioKit::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = format;
        // The length is in bytes, not frames: 4 frames are 8 bytes as PCM16 and 16 as float. Any
        // format other than PCM16 is counted at four bytes.
        info.length = frames * (format == AudioKit::SOUND_FORMAT_PCM16 ? 2 : 4);
        SoundHandle handle;
        // EXPECT rather than ASSERT, because gtest's fatal checks can only stand in functions that
        // return void.
        EXPECT_EQ(m_Sounds->CreateSoundInternal("user", AudioKit::MODE_OPENUSER | AudioKit::MODE_CREATESAMPLE, &info,
                                                handle, flags, nullptr),
                  AudioKit::OK);
        return handle;
    }

    void TearDown() override
    {
        AudioManagerTest::TearDown();
        DestroyFileSystem();
    }

    SoundManager* m_Sounds = nullptr;
};

TEST(SoundUserData, TagsAreTheChecksumsOfTheSignatureTexts)
{
    // The text lengths are pinned because the checksum below runs over exactly 88 characters,
    // without the terminator.
    EXPECT_EQ(std::strlen(SoundUserDataGeneric::InstanceTypeText()), 88u);
    EXPECT_EQ(std::strlen(SoundUserDataGeneric::ChannelTypeText()), 87u);
    EXPECT_EQ(SoundUserDataGeneric::InstanceTag(), ComputeCRC32(SoundUserDataGeneric::InstanceTypeText(), 88));
    EXPECT_NE(SoundUserDataGeneric::InstanceTag(), SoundUserDataGeneric::ChannelTag());
}

TEST_F(SoundManagerTest, EmptyHandleAnswersNothing)
{
    // A default handle has no instance, and the calls made on the handle itself have to cope with
    // that.
    SoundHandle handle;
    EXPECT_EQ(handle.GetInstance(), nullptr);
    EXPECT_TRUE(handle.CreateChannel(false).IsNull());
    EXPECT_FALSE(handle.IsStreamedFromResource());
}

TEST_F(SoundManagerTest, FileResourceIsRetriedUntypedAndLoadsAtOnce)
{
    const std::string path = WriteWav("orvan_sound_a.wav", std::vector<std::int16_t>(480, 8192));
    SoundHandle handle = m_Sounds->GetHandle(Resource(path, 480), -1, AudioKit::MODE_CREATESAMPLE, 0, nullptr, false);
    ASSERT_NE(handle.GetInstance(), nullptr);
    // No Update comes before this check: without MODE_NONBLOCKING the sound is loaded when
    // GetHandle returns.
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(handle->GetLengthPCM(), 480u);
    EXPECT_EQ(handle->GetNumChannels(), 1);
    EXPECT_EQ(handle->GetFrequency(), 48000.0f);
    // 480 frames at 48000 per second are 10 ms.
    EXPECT_FLOAT_EQ(handle->GetLengthMS(), 10.0f);
    std::remove(path.c_str());
}

TEST_F(SoundManagerTest, MissingFileLogsAndGivesAnEmptyHandle)
{
    ScopedLogCapture log;
    SoundHandle handle = m_Sounds->GetHandle(Resource("/nonexistent/x.wav", 10), -1, AudioKit::MODE_CREATESAMPLE, 0,
                                             nullptr, false);
    EXPECT_EQ(handle.GetInstance(), nullptr);
    EXPECT_TRUE(log.Contains("Error: Cannot create FMOD::Sound instance for resource /nonexistent/x.wav"));
}

TEST_F(SoundManagerTest, SharingNeedsTheSharedFlagAndNoForce)
{
    const std::string path = WriteWav("orvan_sound_b.wav", std::vector<std::int16_t>(100, 0));
    const StreamedResource resource = Resource(path, 100);
    SoundHandle shared = m_Sounds->GetHandle(resource, -1, AudioKit::MODE_CREATESAMPLE, kSoundFlagShared, nullptr, false);
    // This request does not carry the shared flag. It is enough that the first instance was filed
    // as shared with the same resource and mode.
    SoundHandle again = m_Sounds->GetHandle(resource, -1, AudioKit::MODE_CREATESAMPLE, 0, nullptr, false);
    EXPECT_EQ(again.GetInstance(), shared.GetInstance());
    // The last argument forces a new instance even though a matching shared one exists.
    SoundHandle forced = m_Sounds->GetHandle(resource, -1, AudioKit::MODE_CREATESAMPLE, 0, nullptr, true);
    EXPECT_NE(forced.GetInstance(), shared.GetInstance());
    SoundHandle plain = m_Sounds->GetHandle(resource, -1, AudioKit::MODE_CREATESAMPLE, 0, nullptr, true);
    // Nothing is forced here; the added 3D bit alone makes the mode differ, so the shared instance
    // does not match.
    SoundHandle other = m_Sounds->GetHandle(resource, -1, AudioKit::MODE_CREATESAMPLE | AudioKit::MODE_3D, 0, nullptr,
                                            false);
    EXPECT_NE(other.GetInstance(), shared.GetInstance());
    std::remove(path.c_str());
}

TEST_F(SoundManagerTest, LastHandleDisposesALoadedInstance)
{
    SoundHandle handle = UserSample(16);
    SoundHandle::Instance* instance = handle.GetInstance();
    SoundHandle copy = handle;
    // One of two handles goes, so the instance must stay undisposed until the copy is released as
    // well.
    handle.Release();
    EXPECT_FALSE(instance->m_Disposed);
    copy.Release();
    // The raw pointer can still be read after the last release, because disposal only puts the
    // instance on a list. Update frees it, so it must not be touched after that call.
    EXPECT_TRUE(instance->m_Disposed);
    m_Sounds->Update();
    EXPECT_TRUE(m_Sounds->m_DisposedSounds.empty());
}

TEST_F(SoundManagerTest, PlayOnALoadingSoundStartsInTheUpdateThatFindsItLoaded)
{
    const std::string path = WriteWav("orvan_sound_c.wav", std::vector<std::int16_t>(4800, 16384));
    // MODE_NONBLOCKING opens the file in the background, which leaves room to set up a channel
    // before the sound is ready.
    SoundHandle handle = m_Sounds->GetHandle(Resource(path, 4800), -1,
                                             AudioKit::MODE_CREATESAMPLE | AudioKit::MODE_NONBLOCKING, 0, nullptr, false);
    // Must still read as loading however quick the background open is, since no Update has run
    // yet.
    ASSERT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    // A channel without a library channel behind it answers for itself: it reports being virtual
    // and at position 0.
    EXPECT_EQ(channel->m_FMODChannel, nullptr);
    bool isVirtual = false;
    ASSERT_EQ(channel->isVirtual(&isVirtual), AudioKit::OK);
    EXPECT_TRUE(isVirtual);
    // Starts at 7 so that a call which leaves the value alone would fail the check for 0.
    unsigned ms = 7;
    ASSERT_EQ(channel->GetPositionMS(&ms), AudioKit::OK);
    EXPECT_EQ(ms, 0u);
    // Buffered, then written at binding; pitch scales the base frequency.
    ASSERT_EQ(channel->setPan(-1.0f), AudioKit::OK);
    ASSERT_EQ(channel->SetPositionPCM(100), AudioKit::OK);
    // The maximum lies below the minimum here, and the buffered setter still answers OK.
    ASSERT_EQ(channel->set3DMinMaxDistance(5.0f, 2.0f), AudioKit::OK);
    // Volume and pitch are written straight into the fields, so it is the binding that has to
    // carry them to the library channel.
    channel->m_Volume = 0.5f;
    channel->m_Pitch = 0.5f;

    System()->waitForLoads();
    m_Sounds->Update();
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    ASSERT_NE(channel->m_FMODChannel, nullptr);
    // Cleared marks show that the buffered values were written out and will not be written again.
    EXPECT_EQ(channel->m_Buffer.marks, 0);
    EXPECT_EQ(channel->m_Buffer.marks3D, 0);
    float value = 0;
    ASSERT_EQ(channel->m_FMODChannel->getPan(&value), AudioKit::OK);
    EXPECT_EQ(value, -1.0f);
    ASSERT_EQ(channel->m_FMODChannel->getVolume(&value), AudioKit::OK);
    EXPECT_EQ(value, 0.5f);
    ASSERT_EQ(channel->m_FMODChannel->getFrequency(&value), AudioKit::OK);
    // The base rate of 48000 times the pitch of 0.5.
    EXPECT_EQ(value, 24000.0f);
    unsigned position = 0;
    ASSERT_EQ(channel->m_FMODChannel->getPosition(&position, AudioKit::TIMEUNIT_PCM), AudioKit::OK);
    EXPECT_EQ(position, 100u);
    Advance(1024);
    const std::vector<float>& out = System()->getOutputHandle()->captured();
    // A sample of 16384 is 0.5 of full scale, and the volume of 0.5 halves it to 0.25. All samples
    // are equal, so neither the start at frame 100 nor the half pitch changes the level. The
    // capture is interleaved, which makes out[1] the silent right side.
    EXPECT_FLOAT_EQ(out[0], 0.25f);  // pan -1: left only, at half volume
    EXPECT_EQ(out[1], 0.0f);
    std::remove(path.c_str());
}

TEST_F(SoundManagerTest, StoppedPendingChannelDisposesTheSound)
{
    const std::string path = WriteWav("orvan_sound_d.wav", std::vector<std::int16_t>(100, 0));
    SoundHandle handle = m_Sounds->GetHandle(Resource(path, 100), -1,
                                             AudioKit::MODE_CREATESAMPLE | AudioKit::MODE_NONBLOCKING, 0, nullptr, false);
    SoundChannel channel = handle.CreateChannel(true);
    channel->Stop();
    // Stopping a channel that waits for its sound marks it; the sound behind it is dealt with in
    // the update after the load.
    EXPECT_TRUE(channel->m_Stopped);
    System()->waitForLoads();
    m_Sounds->Update();
    // Disposed in this update, and freed with it: the instance is not read again.
    EXPECT_EQ(m_Sounds->m_NumDisposed, 1);
    // After one update the object may be gone or merely unbound, and both are accepted. The second
    // update has to finish it.
    EXPECT_TRUE(channel.IsNull() || channel->m_FMODChannel == nullptr);
    m_Sounds->Update();
    EXPECT_TRUE(channel.IsNull());
    // The handle was never released: it reads as empty because its instance has been freed.
    EXPECT_EQ(handle.GetInstance(), nullptr);
    std::remove(path.c_str());
}

TEST_F(SoundManagerTest, InstancePerPlayOpensAFurtherInstance)
{
    AudioClip* clip = ProduceObject<AudioClip>();
    const std::string path = WriteWav("orvan_sound_e.wav", std::vector<std::int16_t>(4800, 100));
    clip->SetResource(Resource(path, 4800));
    // The handle is stored in the clip itself, and the clip is passed along, so a later play can
    // swap the instance the clip refers to.
    clip->GetSoundHandle() = m_Sounds->GetHandle(clip->GetResource(), -1, AudioKit::MODE_CREATESTREAM,
                                                 kSoundFlagInstancePerPlay, clip, false);
    SoundHandle::Instance* first = clip->GetSoundHandle().GetInstance();
    SoundChannel one = clip->GetSoundHandle().CreateChannel(false);
    ASSERT_FALSE(one.IsNull());
    // The first play uses the instance that is already open.
    EXPECT_EQ(clip->GetSoundHandle().GetInstance(), first);
    SoundChannel two = clip->GetSoundHandle().CreateChannel(false);
    ASSERT_FALSE(two.IsNull());
    // The second play finds that instance taken and opens another, and the clip's handle now
    // refers to the new one.
    SoundHandle::Instance* second = clip->GetSoundHandle().GetInstance();
    EXPECT_NE(second, first);
    // The newer instance goes in front: its next is the first, and the first's previous is the
    // second.
    EXPECT_EQ(second->m_CloneNext, first);
    EXPECT_EQ(first->m_ClonePrevious, second);
    // A streamed channel's end releases the clip's handle to its instance.
    EXPECT_TRUE(clip->GetSoundHandle().IsStreamedFromResource());
    two->Stop();
    EXPECT_TRUE(two.IsNull());
    // Only the newer channel has ended and the older one still plays, yet the clip's handle is
    // empty, as it referred to the newer instance.
    EXPECT_EQ(clip->GetSoundHandle().GetInstance(), nullptr);
    EXPECT_TRUE(second->m_Disposed);
    one->Stop();
    m_Sounds->Update();
    std::remove(path.c_str());
}

TEST_F(SoundManagerTest, ChannelEndDestroysTheObject)
{
    // 100 frames are shorter than the 1024 rendered below, so the sound runs out within that one
    // advance.
    SoundHandle handle = UserSample(100);
    SoundChannel channel = handle.CreateChannel(false);
    SoundChannel copy = channel;
    ASSERT_FALSE(channel.IsNull());
    bool playing = false;
    ASSERT_EQ(channel->isPlaying(&playing), AudioKit::OK);
    EXPECT_TRUE(playing);
    Advance(1024);
    // The end shows after the library's own update; the manager's Update is not needed for it.
    System()->update();
    EXPECT_TRUE(channel.IsNull());
    // Both variables refer to one channel object, so its end empties the copy too.
    EXPECT_TRUE(copy.IsNull());
    EXPECT_TRUE(m_Sounds->m_Channels.empty());
}

TEST_F(SoundManagerTest, BoundSettersCorrectTheirValues)
{
    SoundHandle handle = UserSample(48000);
    SoundChannel channel = handle.CreateChannel(true);
    // A user sample is loaded at once, so the channel is bound on creation and the setters below
    // reach the library directly.
    ASSERT_NE(channel->m_FMODChannel, nullptr);
    // A maximum below the minimum, and then a level above 1, are answered with OK and not refused.
    EXPECT_EQ(channel->set3DMinMaxDistance(5.0f, 2.0f), AudioKit::OK);
    EXPECT_EQ(channel->set3DPanLevel(1.5f), AudioKit::OK);
    ASSERT_EQ(channel->SetPositionPCM(480), AudioKit::OK);
    unsigned ms = 0;
    ASSERT_EQ(channel->GetPositionMS(&ms), AudioKit::OK);
    // 480 frames at the sample's 48000 per second are 10 ms.
    EXPECT_EQ(ms, 10u);
    ASSERT_EQ(channel->setDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, 0, 64), AudioKit::OK);
    // Starts at 9 so that getDelay has to write the 0. The clock travels as two halves, high 0 and
    // low 64.
    unsigned high = 9;
    unsigned low = 0;
    ASSERT_EQ(channel->getDelay(AudioKit::DELAYTYPE_DSPCLOCK_START, &high, &low), AudioKit::OK);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 64u);
}

TEST_F(SoundManagerTest, SampleAccessClipsSaturatesAndWraps)
{
    ScopedLogCapture log;
    SoundHandle handle = UserSample(4);
    // Ten values for a sample of four frames: the first four are stored and the six nines are
    // discarded.
    const float source[10] = {1.0f, -1.0f, 0.5f, -0.25f, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(handle->SetData(source, 10, 0));
    EXPECT_TRUE(log.Contains("Data too long to fit the audioclip: . 6 sample(s) discarded"));
    float read[10] = {};
    EXPECT_TRUE(handle->GetData(read, 10, 0));
    EXPECT_TRUE(log.Contains("Data longer than the AudioClip: . 4 sample(s) copied"));
    // 1.0 scales to 32768, one above the 16-bit maximum, and is held at 32767. The other three
    // scale to whole numbers, -1.0 to exactly -32768, and so come back without rounding.
    EXPECT_FLOAT_EQ(read[0], 32767.0f / 32768.0f);  // saturated, not wrapped to -1
    EXPECT_EQ(read[1], -1.0f);
    EXPECT_EQ(read[2], 0.5f);
    EXPECT_EQ(read[3], -0.25f);

    // A range past the end continues at the start.
    const float wrap[2] = {0.125f, 0.0625f};
    // Two values from frame 3 of 4: 0.125 lands in frame 3 and 0.0625 wraps round to frame 0.
    EXPECT_TRUE(handle->SetData(wrap, 2, 3));
    EXPECT_TRUE(handle->GetData(read, 4, 0));
    EXPECT_EQ(read[0], 0.0625f);
    EXPECT_EQ(read[3], 0.125f);
}

TEST_F(SoundManagerTest, SampleAccessRefusals)
{
    ScopedLogCapture log;
    SoundHandle shared = UserSample(4, kSoundFlagShared);
    const float source[1] = {0.5f};
    EXPECT_FALSE(shared->SetData(source, 1, 0));
    EXPECT_TRUE(log.Contains("Cannot set data on shared sample"));
    float read[1] = {};
    // The shared flag blocks writing only; reading the same sample still succeeds.
    EXPECT_TRUE(shared->GetData(read, 1, 0));

    SoundHandle floats = UserSample(4, 0, AudioKit::SOUND_FORMAT_PCMFLOAT);
    EXPECT_TRUE(floats->SetData(source, 1, 0));
    EXPECT_TRUE(floats->GetData(read, 1, 0));
    // Float samples come back exactly as they were written.
    EXPECT_EQ(read[0], 0.5f);
}

TEST_F(SoundManagerTest, PlayingADisposedSoundIsRefused)
{
    ScopedLogCapture log;
    SoundHandle handle = UserSample(4);
    SoundHandle::Instance* instance = handle.GetInstance();
    SoundHandle keep(instance);
    // Disposes the sound while two handles still refer to it. The instance stays listed until the
    // next update, so the call below still reaches it and has to turn the play down.
    m_Sounds->DisposeSound(instance);
    EXPECT_TRUE(instance->CreateChannel(handle, false).IsNull());
    EXPECT_TRUE(log.Contains("Error: Trying to play disposed sound!\n"));
}

TEST_F(SoundManagerTest, FlushOnAnEmptyListDoesNotUpdate)
{
    // Static because a lambda without captures can still name it. It is set to 0 again since it
    // outlives a run when tests are repeated in one process.
    static int waits = 0;
    waits = 0;
    m_Sounds->SetWaitFunction([] { ++waits; });
    // An impossible count serves as a marker: an Update would work it out anew, so finding -5
    // after the flush shows that none ran.
    m_Sounds->m_NumLoading = -5;
    m_Sounds->FlushDisposedSounds();
    EXPECT_EQ(m_Sounds->m_NumLoading, -5);
    SoundHandle handle = UserSample(4);
    handle.Release();
    m_Sounds->FlushDisposedSounds();
    EXPECT_TRUE(m_Sounds->m_DisposedSounds.empty());
    // The released sample was already loaded, so the flush could free it without waiting.
    EXPECT_EQ(waits, 0);
}

// A file whose first read waits until the test lets it go.
struct HeldFile
{
    // The state is static because the library calls back through plain function pointers. The lock
    // guards the flags between the loading thread and the test.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline bool entered = false;
    static inline bool released = false;
    static inline int reads = 0;

    // Reports a file of 1 MiB, far more than one read has to cover. The address of reads merely
    // serves as a non-null handle; the callbacks ignore it.
    static AudioKit::RESULT Open(const char*, int, unsigned* size, void** handle, void**)
    {
        *size = 1 << 20;
        *handle = &reads;
        return AudioKit::OK;
    }
    static AudioKit::RESULT Close(void*, void*) { return AudioKit::OK; }
    // Reports that the loader has arrived, then blocks until Let. Once released, further reads
    // pass straight through, and each fills the whole request with zeros.
    static AudioKit::RESULT Read(void*, void* buffer, unsigned size, unsigned* read, void*)
    {
        std::unique_lock<std::mutex> guard(lock);
        ++reads;
        entered = true;
        changed.notify_all();
        // Waiting gives up the lock, so Let can take it. The predicate covers spurious wake-ups
        // and a Let that came first.
        changed.wait(guard, [] { return released; });
        std::memset(buffer, 0, size);
        *read = size;
        return AudioKit::OK;
    }
    // Has to run before waitForLoads, which would otherwise wait for a read that cannot return.
    static void Let()
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
        changed.notify_all();
    }
    // Resets the file and answers a record that opens it.
    static AudioKit::CREATESOUNDEXINFO Info()
    {
        // Clears what an earlier test left behind, so it has to run before the new open starts and
        // not while a read is being held.
        entered = false;
        released = false;
        reads = 0;
        AudioKit::CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.useropen = &Open;
        info.userclose = &Close;
        info.userread = &Read;
        return info;
    }
};

TEST_F(SoundManagerTest, DisposingCancelsAnOpenSoFlushDoesNotWait)
{
    static int waits = 0;
    waits = 0;
    m_Sounds->SetWaitFunction([] { ++waits; });
    AudioKit::CREATESOUNDEXINFO info = HeldFile::Info();
    AudioKit::Sound* sound = nullptr;
    ASSERT_EQ(System()->createSound("held", AudioKit::MODE_CREATESAMPLE | AudioKit::MODE_NONBLOCKING, &info, &sound),
              AudioKit::OK);
    // The instance is put together by hand around a sound the library is already opening, then
    // filed with the manager like any other.
    SoundHandle::Instance* instance = new SoundHandle::Instance(AudioKit::MODE_NONBLOCKING, nullptr);
    instance->m_FSB = sound;
    SoundHandle handle = m_Sounds->GetHandleFromFMODSound(instance, 0, nullptr);
    {
        // Waits until the loader is inside Read, so that the disposal below meets an open in
        // progress and not one that has yet to begin.
        std::unique_lock<std::mutex> guard(HeldFile::lock);
        HeldFile::changed.wait(guard, [] { return HeldFile::entered; });
    }
    m_Sounds->Update();
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    SoundChannel pending = handle.CreateChannel(false);
    ASSERT_FALSE(pending.IsNull());

    instance->Dispose();
    // The read is still held here, so a flush that waited for the open would show up in waits.
    m_Sounds->FlushDisposedSounds();
    EXPECT_EQ(waits, 0);
    EXPECT_TRUE(m_Sounds->m_DisposedSounds.empty());
    // The instance has left the list while its sound is still opening, so that sound is counted
    // separately. The waiting channel is gone too.
    EXPECT_EQ(m_Sounds->m_NumDisposedLoading, 1);
    EXPECT_TRUE(pending.IsNull());
    HeldFile::Let();
    System()->waitForLoads();
    // Only the held read took place: after the cancel, the rest of the 1 MiB is not read.
    EXPECT_EQ(HeldFile::reads, 1);
}

TEST_F(SoundManagerTest, FrameUpdateStartsAPlayDeferredOnALoadedSound)
{
    ScopedLogCapture log;
    AudioKit::CREATESOUNDEXINFO info = HeldFile::Info();
    info.length = 4800 * 2;
    // Filed as loaded at once while the library is still opening it: the
    // play answers 54 and is deferred.
    SoundHandle handle;
    ASSERT_EQ(m_Sounds->CreateSoundInternal("held", AudioKit::MODE_OPENRAW | AudioKit::MODE_NONBLOCKING, &info, handle,
                                            0, nullptr),
              AudioKit::OK);
    // The manager counts the sound as loaded although HeldFile still blocks the library's open.
    ASSERT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    EXPECT_EQ(channel->m_FMODChannel, nullptr);
    EXPECT_TRUE(log.Contains("Streaming system overload -- deferring playback."));
    // The retry meets the same blocked open, so the channel has to stay pending and not be
    // dropped.
    RunAudioFrameUpdate(*m_Manager);
    EXPECT_EQ(channel->m_FMODChannel, nullptr);
    HeldFile::Let();
    System()->waitForLoads();
    // The open has finished now, so this frame's retry binds the channel and takes it off the
    // pending list.
    RunAudioFrameUpdate(*m_Manager);
    ASSERT_FALSE(channel.IsNull());
    EXPECT_NE(channel->m_FMODChannel, nullptr);
    EXPECT_TRUE(handle.GetInstance()->m_PendingChannels.empty());
}
} // namespace
