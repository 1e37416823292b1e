// The driver's own entry points, declared before the engine's GL layer asks
// for a header without them.
#include <GLES3/gl3.h>

#include "Classes/Tests/MesaShellTest.h"
#include "Classes/Orvan/VideoPlayer.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Host/NSTimer.h"
#include "Platform/Metal/CoreVideo.h"
#include "Tests/Support/MovieWriter.h"

#include <array>
#include <cstdlib>

namespace
{
// The engine on the real driver: the main display then has an OpenGL ES
// context for the video player's texture cache.
const ShellEngine kMesaEngine = MesaShellEngine();

// Read by the app's queue threads after a test: it lives as long as the
// process.
FoundationManualClock& TestClock()
{
    static auto* clock = new FoundationManualClock();
    return *clock;
}

struct NoDelegate final : VideoPlayerDelegate
{
    void onPlayerReady() override {}
    void onPlayerDidFinishPlayingVideo() override {}
    void onPlayerError(const NSError*) override { ++errors; }
    int errors = 0;
};

class VideoTextureOnMesa : public AppControllerTest
{
protected:
    static void SetUpTestSuite() { LimitMesaThreads(); }

    void SetUp() override
    {
        AppControllerTest::SetUp();
        if (!UseMesaEngine(&kMesaEngine))
            GTEST_SKIP() << "no EGL context on the surfaceless platform here";
        StartApp();
        ASSERT_NE(GetMainDisplayGLESContext(), nullptr);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(GetMainDisplayGLESContext()));
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-video-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        // The player's time moves with the manual clock from here; the app's
        // queues, started before, keep waiting on the system's.
        TestClock().setAbsoluteTime(CFAbsoluteTimeGetCurrent());
        SetFoundationClock(&TestClock());
    }

    void TearDown() override
    {
        m_Player.unloadPlayer();
        NSTimer::InvalidateAll();
        SetFoundationClock(nullptr);
        DestroyMesaDevice();
        AppControllerTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    void Turns()
    {
        for (int i = 0; i < 4; ++i)
            MainRunLoop::main().runPendingBlocks();
    }

    // The texel at the origin of a GL texture of the main display's context.
    static std::array<int, 4> ReadTexel(std::intptr_t texture)
    {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(texture), 0);
        std::uint8_t rgba[4] = {};
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
        glDeleteFramebuffers(1, &framebuffer);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    std::filesystem::path m_Folder;
    NoDelegate m_Delegate;
    VideoPlayer m_Player;
};
} // namespace

TEST_F(VideoTextureOnMesa, FramesBecomeCacheTexturesAtThePlayersTimeUntilTheMovieEnds)
{
    TestMovie movie;
    movie.frames = {{200, 10, 20}, {5, 180, 40}, {30, 60, 250}};
    const std::string path = (m_Folder / "three.mkv").string();
    ASSERT_EQ(WriteTestMovie(path, movie), "");
    m_Player.delegate = &m_Delegate;
    ASSERT_TRUE(m_Player.loadVideo("file://" + path));
    Turns();
    ASSERT_TRUE(m_Player.readyToPlay());

    const int before = CVLiveObjectCount();
    ASSERT_TRUE(m_Player.playToTexture());
    EXPECT_TRUE(m_Player.isPlaying());

    // At 0.15 s the frame shown is the one of 0.1 s: the second colour.
    TestClock().advance(0.15);
    const std::intptr_t texture = m_Player.curFrameTexture();
    ASSERT_NE(texture, 0);
    EXPECT_EQ(ReadTexel(texture), (std::array<int, 4>{5, 180, 40, 255}));
    EXPECT_EQ(m_Player.videoSize(), (CGSize{16, 16}));
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(filter, GL_LINEAR);

    // The same time again: the same texture, nothing read or made.
    const int live = CVLiveObjectCount();
    EXPECT_EQ(m_Player.curFrameTexture(), texture);
    EXPECT_EQ(CVLiveObjectCount(), live);

    // Headphones pulled out stop the player; the next frame resumes it.
    AVAudioSession::sharedInstance().setHeadphonesConnected(true);
    AVAudioSession::sharedInstance().setHeadphonesConnected(false);
    EXPECT_FALSE(m_Player.isPlaying());
    EXPECT_EQ(m_Player.curFrameTexture(), texture);
    EXPECT_TRUE(m_Player.isPlaying());

    // At 0.25 s the third colour.
    TestClock().advance(0.1);
    const std::intptr_t third = m_Player.curFrameTexture();
    ASSERT_NE(third, 0);
    EXPECT_EQ(ReadTexel(third), (std::array<int, 4>{30, 60, 250, 255}));

    // Past the last frame: none, and the cache and its objects are gone,
    // once: later queries and the unload release nothing more.
    TestClock().advance(0.2);
    EXPECT_EQ(m_Player.curFrameTexture(), 0);
    EXPECT_EQ(CVLiveObjectCount(), before);
    TestClock().advance(0.1);
    EXPECT_EQ(m_Player.curFrameTexture(), 0);
    m_Player.unloadPlayer();
    EXPECT_EQ(CVLiveObjectCount(), before);
    EXPECT_EQ(m_Delegate.errors, 0);
}
