// Clips fed by downloads: the module's slot 9 turns a download into a clip
// that reads the bytes received so far through the web-stream adapter, and
// the module's manager-free slots.

#include "Runtime/Audio/WWWAudio.h"

#include "Classes/Orvan/WWWConnection.h"

#include "Platform/Audio/Sound.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/WWWMemorySource.h"
#include "Runtime/Objects/Tests/ObjectTestEnvironment.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Fixture for clips that read from downloads. It keeps one reference to each download it makes, so
// a count of 1 in a test means that nothing but the fixture holds it, and 2 means that an adapter
// does too.
class WWWAudioTest : public AudioSceneTest
{
protected:
    void SetUp() override
    {
        AudioSceneTest::SetUp();
        CreateAudioModule();
    }
    void TearDown() override
    {
        // Tests destroy their clips and adapters before they end, so this gives back the reference
        // the fixture still holds on each download.
        for (MemoryWWW* download : m_Downloads)
            download->Release();
        AudioSceneTest::TearDown();
        // The module goes last, after the scene, so the order is not the reverse of SetUp.
        DestroyAudioModule();
    }

    // The caller borrows the pointer. The fixture owns the reference, so a test must not release
    // it itself.
    MemoryWWW* Download(const char* url)
    {
        MemoryWWW* download = new MemoryWWW(url, nullptr, -1, WWWHeaders(), false, 0, 0, 0);
        m_Downloads.push_back(download);
        return download;
    }

    // Samples run from 100 to 1599. Frame 28 is 100 + 1484 = 1584 and frame 29 wraps to 100 + 37 =
    // 137. Since 53 and 1500 share no factor, a value comes back only after 1500 frames, so a lost
    // or shifted frame fails the comparison.
    static std::vector<std::int16_t> Tone(std::size_t frames)
    {
        std::vector<std::int16_t> samples(frames);
        // Never 0, so silence stands out.
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<std::int16_t>(100 + static_cast<int>((i * 53) % 1500));
        return samples;
    }

    std::vector<MemoryWWW*> m_Downloads;
};

// Needs no fixture, because the mode depends on the three arguments alone.
TEST(WWWAudioModes, FollowTypeStreamAndCompression)
{
    struct Case
    {
        int type;
        bool stream;
        bool compressed;
        AudioKit::MODE mode;
    };
    // The rows share 0x51. Streaming adds 0x80, a compressed sample 0x200 and a plain sample
    // 0x100. MPEG carries 0x8000 where the other types carry 0x2000000, and raw data adds 0x1000.
    // The fourth row sets both flags and shows that streaming wins over compression.
    const Case cases[] = {
        {AudioKit::SOUND_TYPE_MPEG, true, false, 0x80D1},
        {AudioKit::SOUND_TYPE_MPEG, false, true, 0x8251},
        {AudioKit::SOUND_TYPE_RAW, false, false, 0x2001151},
        {AudioKit::SOUND_TYPE_WAV, true, true, 0x20000D1},
        {AudioKit::SOUND_TYPE_WAV, false, false, 0x2000151},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetWWWSoundMode(c.type, c.stream, c.compressed), c.mode) << c.type;
}

TEST_F(WWWAudioTest, SizeEstimateFollowsTheProgressAndFallsBackToTheReceivedSize)
{
    // The adapter lives in an inner scope so that its reference can be counted both while it
    // exists and after it is gone.
    MemoryWWW* download = Download("http://host/song.wav");
    download->AppendData(std::vector<std::uint8_t>(300000).data(), 300000);
    {
        WWWAudio adapter(download);
        EXPECT_EQ(adapter.GetPartialSize(), 300000u);
        // No expected size: progress 0, the received size.
        EXPECT_EQ(adapter.GetSize(), 300000u);
        // 300000 of 1200000 bytes is a progress of 0.25, and 300000 / 0.25 gives back 1200000
        // exactly.
        download->SetExpectedSize(1200000);
        EXPECT_EQ(adapter.GetSize(), 1200000u);
        EXPECT_EQ(download->GetRefCount(), 2);
    }
    EXPECT_EQ(download->GetRefCount(), 1);
}

// Walks one open file through its life: refused while empty, opened, moved, read short, checked at
// both seek limits and closed.
TEST_F(WWWAudioTest, FileCallbacksReadWhatArrived)
{
    MemoryWWW* download = Download("http://host/song.wav");
    WWWAudio adapter(download);
    // The open callback casts the name straight back to IWWWStream, so the address has to be that
    // of the IWWWStream base and not of whatever type the caller holds.
    const char* name = reinterpret_cast<const char*>(static_cast<IWWWStream*>(&adapter));
    unsigned size = 0;
    void* handle = nullptr;
    void* position = nullptr;
    // Nothing received yet.
    EXPECT_EQ(WWWAudioOpen(name, 0, &size, &handle, &position), AudioKit::ERR_NOTREADY);
    // A null name is refused before the adapter is touched.
    EXPECT_EQ(WWWAudioOpen(nullptr, 0, &size, &handle, &position), AudioKit::ERR_INVALID_PARAM);

    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    download->AppendData(bytes.data(), bytes.size());
    // 3000 bytes of 6000 make the progress 0.5, so open reports 3000 / 0.5 = 6000 and keeps that
    // figure as the seek limit.
    download->SetExpectedSize(6000);
    ASSERT_EQ(WWWAudioOpen(name, 0, &size, &handle, &position), AudioKit::OK);
    EXPECT_EQ(size, 6000u);

    ASSERT_EQ(WWWAudioSeek(handle, 1000, position), AudioKit::OK);
    std::vector<std::uint8_t> buffer(4096);
    unsigned read = 0;
    // From 1000 only 3000 - 1000 = 2000 bytes are there for a request of 4096. The bytes are
    // delivered even though the result is end of file.
    EXPECT_EQ(WWWAudioRead(handle, buffer.data(), 4096, &read, position), AudioKit::ERR_FILE_EOF);
    EXPECT_EQ(read, 2000u);
    EXPECT_EQ(buffer[0], bytes[1000]);
    EXPECT_EQ(buffer[1999], bytes[2999]);
    // Past what arrived, and past the estimate taken at open.
    EXPECT_EQ(WWWAudioSeek(handle, 3001, position), AudioKit::ERR_FILE_COULDNOTSEEK);
    // Now 7000 bytes have arrived, so 6001 is refused only because of the 6000 recorded at open.
    // Seeking to exactly 6000 is still allowed.
    download->AppendData(std::vector<std::uint8_t>(4000).data(), 4000);
    EXPECT_EQ(WWWAudioSeek(handle, 6001, position), AudioKit::ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(WWWAudioSeek(handle, 6000, position), AudioKit::OK);
    EXPECT_EQ(WWWAudioRead(nullptr, buffer.data(), 1, &read, position), AudioKit::ERR_INVALID_PARAM);
    // Close frees the position record, so neither handle nor position may be used after it. The
    // adapter itself stays alive until the end of the test.
    EXPECT_EQ(WWWAudioClose(handle, position), AudioKit::OK);
    EXPECT_EQ(WWWAudioClose(nullptr, nullptr), AudioKit::ERR_INVALID_PARAM);
}

// Each row makes its own download and checks who holds it after the clip is refused, or after it
// is made and destroyed.
TEST_F(WWWAudioTest, ClipRequestsFollowTheUrlTable)
{
    struct Case
    {
        const char* url;
        bool stream;
        // 0 leaves the choice to the URL's extension; another value overrides it, as the two
        // song.ogg rows show.
        int type;
        int clipType;  // 0: refused
        const char* message;
    };
    // The first row also shows that the extension's case does not matter. The loop.xm rows differ
    // only in the stream flag: tracker files are refused as streams but accepted as full
    // downloads.
    const Case cases[] = {
        {"http://host/Song.MP3", true, 0, AudioKit::SOUND_TYPE_MPEG, nullptr},
        {"http://host/loop.xm", true, 0, 0,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can "
         "play."},
        {"http://host/loop.xm", false, 0, 21, nullptr},
        {"http://host/song.ogg", false, 0, 0, "Streaming of 'ogg' on this platform is not supported"},
        {"http://host/song.ogg", false, 20, AudioKit::SOUND_TYPE_WAV, nullptr},
        {"http://host/song", false, 0, 0,
         "Unable to determine the audio type from the URL (http://host/song) . Please specify the type."},
    };
    for (const Case& c : cases)
    {
        MemoryWWW* download = Download(c.url);
        // Declared inside the loop, so a message from one row cannot satisfy the check of another.
        ScopedLogCapture log;
        AudioClip* clip = GetIAudio()->CreateAudioClipFromWWW(download, c.stream, false, c.type);
        if (c.clipType == 0)
        {
            EXPECT_EQ(clip, nullptr) << c.url;
            EXPECT_TRUE(log.Contains(c.message)) << c.url;
            // The refused clip took its reference on the download with it.
            EXPECT_EQ(download->GetRefCount(), 1) << c.url;
            // The clip was attached before it was refused, so this pointer is null only because
            // deleting the adapter cleared it.
            EXPECT_EQ(download->GetAttachedObject(), nullptr) << c.url;
            continue;
        }
        ASSERT_NE(clip, nullptr) << c.url;
        EXPECT_EQ(clip->GetLegacyData()->m_Type, c.clipType) << c.url;
        // One reference is the fixture's and the other is the adapter's, which the clip now owns.
        EXPECT_EQ(download->GetRefCount(), 2) << c.url;
        EXPECT_EQ(download->GetAttachedObject(), clip) << c.url;
        // Nothing has arrived: no sound yet, and nothing logged.
        EXPECT_FALSE(clip->IsReadyToPlay()) << c.url;
        EXPECT_TRUE(log.GetEntries().empty()) << c.url;
        // Destroying the clip deletes its adapter, which clears the attached pointer and returns
        // the second reference.
        DestroyObjectHighLevel(clip);
        EXPECT_EQ(download->GetRefCount(), 1) << c.url;
        EXPECT_EQ(download->GetAttachedObject(), nullptr) << c.url;
    }
}

// A complete file heard from end to end, with the clip as the only holder of its download.
TEST_F(WWWAudioTest, DownloadedWavFilePlaysIntoTheCapture)
{
    const std::vector<std::int16_t> tone = Tone(4000);
    const std::string path = WriteTempFile("orvan_downloaded.wav", MakeWavBytes(tone, 48000));
    WWW* download = WWW::Create(("file://" + path).c_str(), nullptr, -1, WWWHeaders(), false, false, 0, 0, 0);
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(download->IsDone());
    AudioClip* clip = GetIAudio()->CreateAudioClipFromWWW(download, false, false, 0);
    ASSERT_NE(clip, nullptr);
    // The clip keeps the download alive.
    download->Release();
    ASSERT_TRUE(clip->IsReadyToPlay());
    EXPECT_EQ(clip->GetSampleCount(), 4000u);

    AudioSource& source = MakeSource();
    source.SetClip(clip);
    source.Play(0.0);
    AudioUpdate();
    // 4096 frames leave room for the whole tone of 4000.
    Advance(4096);
    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    ASSERT_GE(captured.size(), 2u * tone.size());
    // The capture interleaves two channels, so 2 * i is the first channel of frame i. Dividing a
    // 16-bit sample by 32768 is exact in a float, which allows comparison without a tolerance.
    for (std::size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(captured[2 * i], tone[i] / 32768.0f) << i;
    source.Stop(true);
    DestroyObjectHighLevel(clip);
}

// Delivers the file in two pieces and plays past the end of the first, so the stream runs dry and
// has to pick up again at the right sample.
TEST_F(WWWAudioTest, StreamedClipPlaysSilenceWhileStarvedThenTheRest)
{
    const std::vector<std::int16_t> tone = Tone(48000);
    const std::vector<std::uint8_t> bytes = MakeWavBytes(tone, 48000);
    MemoryWWW* download = Download("http://host/song.wav");
    download->SetExpectedSize(bytes.size());
    AudioClip* clip = GetIAudio()->CreateAudioClipFromWWW(download, true, false, 0);
    ASSERT_NE(clip, nullptr);
    // Without the header the clip cannot make a sound yet; it turns ready once the first piece is
    // in.
    EXPECT_FALSE(clip->IsReadyToPlay());

    // The header and the first quarter second.
    const std::size_t first = 44 + 2 * 12000;
    download->AppendData(bytes.data(), first);
    ASSERT_TRUE(clip->IsReadyToPlay());
    AudioSource& source = MakeSource();
    source.SetClip(clip);
    source.Play(0.0);
    AudioUpdate();
    // Twice the 12000 frames that have arrived, so the second half of this span has nothing to
    // play.
    Advance(24000);
    download->AppendData(bytes.data() + first, bytes.size() - first);
    download->FinishTransfer(std::string());
    // The library takes in what arrived at its update.
    AudioUpdate();
    Advance(48000);

    // In order: the tone up to what arrived, silence while starved, then the
    // rest of the tone.
    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    std::vector<float> heard;
    bool gap = false;
    // Tone holds no zero, so each zero in the first channel is silence. It counts as a gap only
    // after the first sound and before the tone is complete, which leaves out the quiet before the
    // start and after the end.
    for (std::size_t i = 0; i < captured.size(); i += 2)
    {
        if (captured[i] != 0.0f)
            heard.push_back(captured[i]);
        else if (!heard.empty() && heard.size() < tone.size())
            gap = true;
    }
    EXPECT_TRUE(gap);
    // More than the 12000 frames of the first piece, so the stream must have resumed.
    ASSERT_GE(heard.size(), 24000u);
    for (std::size_t i = 0; i < heard.size() && i < tone.size(); ++i)
        ASSERT_EQ(heard[i], tone[i] / 32768.0f) << i;
    source.Stop(true);
    DestroyObjectHighLevel(clip);
}

// The song's road in the app: the platform's download object fetches the
// file over HTTP and the streamed clip plays what has arrived.
class PlatformDownloadAudioTest : public WWWAudioTest
{
protected:
    void SetUp() override
    {
        WWWAudioTest::SetUp();
        InstallWWWConnections();
    }
    void TearDown() override
    {
        // Connections still at work have to finish before the platform constructor and the scene
        // are taken away.
        WaitForWWWConnectionQueues();
        SetWWWPlatformConstructor(nullptr);
        WWWAudioTest::TearDown();
    }
};

// The server holds the body back after the first piece, so the test decides when the download can
// end.
TEST_F(PlatformDownloadAudioTest, StreamedClipPlaysBeforeTheDownloadEnds)
{
    const std::vector<std::int16_t> tone = Tone(48000);
    const std::vector<std::uint8_t> bytes = MakeWavBytes(tone, 48000);
    // The header and the first quarter second, then nothing until released.
    const std::size_t first = 44 + 2 * 12000;
    LoopbackHttpServer server;
    // The handler captures bytes and first by reference. Both are declared before the server and
    // so outlive it.
    server.Route("/song.wav", [&](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.headers = {{"Content-Type", "audio/wav"}};
        response.body.assign(bytes.begin(), bytes.end());
        response.holdBody = true;
        response.holdAfter = first;
        return response;
    });
    WWW* download = WWW::Create(server.Url("/song.wav").c_str(), nullptr, -1, WWWHeaders(), false, false, 0, 0, 0);
    ASSERT_NE(download, nullptr);
    // Waits until the first piece has really arrived, since the transfer runs alongside the test.
    while (download->GetPartialSize() < int(first))
        std::this_thread::yield();
    AudioClip* clip = GetIAudio()->CreateAudioClipFromWWW(download, true, false, 0);
    // The adapter's reference keeps the download valid, so it can still be queried below until the
    // clip is destroyed.
    download->Release();
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->IsReadyToPlay());

    AudioSource& source = MakeSource();
    source.SetClip(clip);
    source.Play(0.0);
    AudioUpdate();
    Advance(24000);
    const std::vector<float>& captured = System()->getOutputHandle()->captured();
    // What arrived plays at once, but for its last frame, which comes with
    // the rest.
    ASSERT_GE(captured.size(), 2u * 12000u);
    for (std::size_t i = 0; i + 1 < 12000; ++i)
        ASSERT_EQ(captured[2 * i], tone[i] / 32768.0f) << i;
    // The body is still held back, which proves that the sound above was heard before the download
    // ended.
    EXPECT_FALSE(download->IsDone());

    server.ReleaseHeldBodies();
    while (!download->IsDone())
        std::this_thread::yield();
    EXPECT_EQ(download->GetError(), nullptr);
    AudioUpdate();
    Advance(96000);
    // Past the starved gap, the rest of the song in order.
    std::vector<float> heard;
    // Dropping the zeros removes the starved gap and leaves only tone samples.
    for (std::size_t i = 0; i < captured.size(); i += 2)
        if (captured[i] != 0.0f)
            heard.push_back(captured[i]);
    // An exact count: a frame lost or played twice around the gap would change it.
    ASSERT_EQ(heard.size(), tone.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(heard[i], tone[i] / 32768.0f) << i;
    source.Stop(true);
    DestroyObjectHighLevel(clip);
}

// Calls the module without an audio manager. The calls whose results are not checked pass by
// returning.
TEST(AudioModuleWithoutManager, AnswersForAbsentAudio)
{
    StartObjectModel();
    AudioModule module;
    EXPECT_TRUE(module.IsAudioDisabled());
    EXPECT_EQ(module.GetNumDrivers(), 0);
    const std::uint8_t guid[16] = {};
    EXPECT_FALSE(module.SetOutputDevice(guid));
    module.SetInputDeviceId(guid);
    EXPECT_TRUE(module.IsFormatSupportedByPlatform("mp3"));
    EXPECT_FALSE(module.IsFormatSupportedByPlatform("ogg"));
    EXPECT_FALSE(module.IsFormatSupportedByPlatform("flac"));
    // The registry is empty, but walked.
    module.UpdateVideoTextures();
    module.NotifyVideoTexturesSceneLoad();
    StopObjectModel();
}
} // namespace
