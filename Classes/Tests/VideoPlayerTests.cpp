/*
 * Drives the video player through loading, playing, seeking, replacing an item and failing, with
 * small movies written to a temporary folder or served over loopback HTTP. The tests control time
 * by hand: loading moves on when they run the main run loop's pending blocks, and playback moves
 * on when they advance a manual clock. Results come back through a delegate that counts its calls,
 * through the player's own queries and, for errors, through text on standard output. The clock,
 * audio session, timers and run loop are shared by the process, so the fixture prepares them
 * before each test and clears up after it.
 */
#include "Classes/Orvan/VideoPlayer.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Host/NSTimer.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Services/AVAudioSession.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/MovieWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace
{
const TestMovieColour kRed{200, 10, 20};
const TestMovieColour kGreen{5, 180, 40};
const TestMovieColour kBlue{30, 60, 250};

struct RecordingDelegate final : VideoPlayerDelegate
{
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const NSError* error) override
    {
        ++errors;
        // An error may be reported with a null NSError. Those with an object are counted apart, so
        // a test can tell the two kinds of failure from each other.
        withError += error != nullptr ? 1 : 0;
    }
    int ready = 0;
    int finished = 0;
    int errors = 0;
    int withError = 0;
};

// Threads of other tests' queues may still read the clock after a test: it
// lives as long as the process.
FoundationManualClock& TestClock()
{
    static auto* clock = new FoundationManualClock();
    return *clock;
}

class VideoPlayerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvan-video-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        // The clock is shared by the tests, so it is put back to a fixed time here, whatever the
        // previous test advanced it to.
        m_Clock.setAbsoluteTime(1000.0);
        SetFoundationClock(&m_Clock);
        AVAudioSession::sharedInstance().reset();
        m_Player.delegate = &m_Delegate;
    }
    void TearDown() override
    {
        // The player is unloaded while its clock is still installed. Timers and queued blocks are
        // dropped next, so none of them can run in a later test, when this fixture's player no
        // longer exists.
        m_Player.unloadPlayer();
        NSTimer::InvalidateAll();
        MainRunLoop::main().reset();
        SetFoundationClock(nullptr);
        // With an error_code, remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    std::string Write(const char* name, const TestMovie& movie)
    {
        const std::string path = (m_Folder / name).string();
        // WriteTestMovie returns an error text, empty on success. EXPECT is used because gtest's
        // ASSERT macros only work in functions that return void.
        EXPECT_EQ(WriteTestMovie(path, movie), "") << name;
        return "file://" + path;
    }
    // Three flat colours at 10 frames a second: 0.3 s.
    std::string ThreeColours()
    {
        TestMovie movie;
        movie.frames = {kRed, kGreen, kBlue};
        return Write("three.mkv", movie);
    }
    // Three frames at one a second: 3 s.
    std::string Slow()
    {
        TestMovie movie;
        movie.framesPerSecond = 1;
        movie.frames = {kRed, kGreen, kBlue};
        movie.audio = true;
        return Write("slow.mkv", movie);
    }
    // The turns of the main run loop the loading takes.
    void Turns(int count = 4)
    {
        for (int i = 0; i < count; ++i)
            MainRunLoop::main().runPendingBlocks();
    }
    bool LoadToReady(const std::string& url)
    {
        // The delegate's count is not reset between loads, so the check is for exactly one more
        // than before. A load that reported ready twice would fail as well.
        const int before = m_Delegate.ready;
        if (!m_Player.loadVideo(url))
            return false;
        Turns();
        return m_Delegate.ready == before + 1 && m_Player.readyToPlay();
    }

    fs::path m_Folder;
    FoundationManualClock& m_Clock = TestClock();
    // Declared before the player, which points to it: members are destroyed in reverse order, so
    // the delegate outlives the player.
    RecordingDelegate m_Delegate;
    VideoPlayer m_Player;
};
} // namespace

TEST_F(VideoPlayerTest, LoadingBecomesReadyLaterWithTheMovieSizeAndDuration)
{
    ASSERT_TRUE(m_Player.loadVideo(ThreeColours()));
    // loadVideo returning true only means that loading has begun. The item becomes ready in later
    // turns of the run loop, and until then the duration reads 0.
    EXPECT_FALSE(m_Player.readyToPlay());
    EXPECT_EQ(m_Player.durationSeconds(), 0.0f) << "before ready";
    Turns();
    ASSERT_TRUE(m_Player.readyToPlay());
    EXPECT_EQ(m_Delegate.ready, 1);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(m_Player.videoSize(), (CGSize{16, 16}));
    EXPECT_NEAR(m_Player.durationSeconds(), 0.3f, 1e-6);
    EXPECT_FALSE(m_Player.player()->allowsExternalPlayback());
    EXPECT_TRUE(AVAudioSession::sharedInstance().isActive());

    // Played to a view: the view's layer shows the player, whose time moves
    // with the clock to the end, where the delegate hears of it once.
    VideoPlayerView view;
    ASSERT_TRUE(m_Player.playToView(&view));
    EXPECT_EQ(view.player(), m_Player.player());
    EXPECT_TRUE(m_Player.isPlaying());
    m_Clock.advance(0.1);
    EXPECT_NEAR(CMTimeGetSeconds(m_Player.player()->currentTime()), 0.1, 1e-9);
    // The clock is now 0.6 s past the start of a 0.3 s movie. The end reaches the delegate through
    // the run loop, hence the single turn before the check.
    m_Clock.advance(0.5);
    Turns(1);
    EXPECT_EQ(m_Delegate.finished, 1);
    EXPECT_FALSE(m_Player.isPlaying());
    EXPECT_EQ(m_Delegate.errors, 0);
}

TEST_F(VideoPlayerTest, SeekingGoesToWholeSecondsAndRefusesNonNumbers)
{
    ASSERT_TRUE(LoadToReady(Slow()));
    // The fraction is cut off, not rounded: 2.7 goes to 2 s, not 3 s.
    m_Player.seekTo(2.7f);
    EXPECT_EQ(CMTimeGetSeconds(m_Player.player()->currentTime()), 2.0);
    m_Player.seekTo(std::nanf(""));
    m_Player.seekTo(INFINITY);
    // Both refused seeks leave the position at 2 s instead of moving it to the start or the end.
    EXPECT_EQ(CMTimeGetSeconds(m_Player.player()->currentTime()), 2.0);
    m_Player.rewind();
    EXPECT_EQ(CMTimeGetSeconds(m_Player.player()->currentTime()), 0.0);
}

TEST_F(VideoPlayerTest, ASecondLoadReplacesTheItem)
{
    const std::string first = ThreeColours();
    const std::string second = Slow();
    ASSERT_TRUE(LoadToReady(first));
    const std::shared_ptr<AVPlayer> player = m_Player.player();
    // Kept only as an address to compare. It must not be dereferenced after the second load, when
    // the player may have let the item go.
    const AVPlayerItem* firstItem = player->currentItem().get();

    ASSERT_TRUE(m_Player.loadVideo(second));
    Turns();
    EXPECT_EQ(m_Delegate.ready, 2);
    EXPECT_EQ(m_Player.player(), player) << "one player, its item replaced";
    EXPECT_NE(player->currentItem().get(), firstItem);
    EXPECT_EQ(player->currentItem()->asset()->URL(), second);
    // Three frames at one a second; the 0.3 s of the first movie must not linger.
    EXPECT_NEAR(m_Player.durationSeconds(), 3.0f, 1e-6);
    EXPECT_EQ(firstItem == nullptr, false);

    // The audio track of the new movie gets the volume.
    ASSERT_TRUE(m_Player.setAudioVolume(0.25f));
    const std::shared_ptr<const AVAudioMix>& mix = player->currentItem()->audioMix();
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->inputParameters.size(), 1u);
    // The mix has to name the audio track, which has the number 2 in this movie, after the video
    // track.
    EXPECT_EQ(mix->inputParameters[0]->trackID, 2);
    ASSERT_EQ(mix->inputParameters[0]->volumes().size(), 1u);
    // Exact comparison works because 0.25 has an exact binary form.
    EXPECT_EQ(mix->inputParameters[0]->volumes()[0].volume, 0.25f);
}

TEST_F(VideoPlayerTest, MoviesThatCannotBePlayedReportTheirErrorAndStayUnready)
{
    const std::string garbage = (m_Folder / "garbage.mkv").string();
    // The file exists and can be read but holds no movie, so this row fails on its content, while
    // the other row fails on its address.
    std::ofstream(garbage, std::ios::binary) << std::string(2048, '\x33');
    struct Case
    {
        std::string url;
        std::string printed;
        int withError;
    };
    const Case cases[] = {
        {"file://" + garbage, "[prepareAsset]Error: Item cannot be played\n", 0},
        {"file://" + (m_Folder / "none.mkv").string(),
         "[prepareAsset]Error: The requested URL was not found on this server.\n", 1},
    };
    for (const Case& c : cases)
    {
        // Assigning a fresh value clears the counters but keeps the object's address, so the
        // player's delegate pointer stays valid.
        m_Delegate = {};
        testing::internal::CaptureStdout();
        // Even these loads start successfully. The failure arrives during the turns, as one
        // delegate call and one printed line.
        ASSERT_TRUE(m_Player.loadVideo(c.url));
        Turns();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.url;
        EXPECT_EQ(m_Delegate.errors, 1) << c.url;
        EXPECT_EQ(m_Delegate.withError, c.withError) << c.url;
        EXPECT_FALSE(m_Player.readyToPlay()) << c.url;
        EXPECT_FALSE(m_Player.playToTexture()) << c.url;
    }
    EXPECT_FALSE(m_Player.loadVideo(""));
}

TEST_F(VideoPlayerTest, TexturePlaybackNeedsAFileWithAVideoTrack)
{
    TestMovie audioOnly;
    audioOnly.video = false;
    audioOnly.audio = true;
    const std::string sound = Write("sound.mkv", audioOnly);

    LoopbackHttpServer server;
    const std::string movie = ThreeColours();
    std::ifstream in(movie.substr(7), std::ios::binary);
    // The parentheses around the first iterator keep this line from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The handler keeps its own copy of the movie's bytes, so it does not depend on local
    // variables when a request comes in.
    server.Route("/movie.mkv", [bytes](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response;
        response.headers = {{"Content-Type", "video/x-matroska"}};
        response.body = bytes;
        return response;
    });

    struct Case
    {
        std::string url;
        std::string printed;
    };
    const Case cases[] = {
        {server.Url("/movie.mkv"), "[prepareReader]Error: non-file url. no video to texture.\n"},
        {sound, "[prepareReader]Error: no video track\n"},
    };
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(cases[0].url));
    // A yes is no promise that playback will start: the sound file passes here, yet playToTexture
    // refuses it below for want of a video track.
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(sound));
    for (const Case& c : cases)
    {
        m_Delegate = {};
        ASSERT_TRUE(LoadToReady(c.url)) << c.url;
        // Capturing starts after the load, so the text compared is only what playToTexture prints.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m_Player.playToTexture()) << c.url;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.url;
        EXPECT_EQ(m_Delegate.errors, 1) << c.url;
        EXPECT_FALSE(m_Player.isPlaying()) << "playback does not start: " << c.url;
        EXPECT_EQ(m_Player.curFrameTexture(), 0) << c.url;
        m_Player.unloadPlayer();
    }
}

TEST_F(VideoPlayerTest, AspectFillIsForMatchingShapesOnly)
{
    struct Case
    {
        CGSize video;
        CGSize screen;
        bool fill;
    };
    // Scaled to a width of 667, a 1280x720 video is 375.2 high, so demanding exactly equal ratios
    // would refuse the second row. The 4:3 row is far off, at 1.33 against 1.78.
    const Case cases[] = {
        {{1920, 1080}, {1280, 720}, true},   // 16:9 on a 16:9 screen
        {{1280, 720}, {667, 375}, true},     // 16:9 against a screen a pixel off
        {{640, 480}, {1136, 640}, false},    // 4:3
        {{1080, 1920}, {1136, 640}, false},  // portrait video, landscape screen
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(c.video, c.screen), c.fill)
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
}
