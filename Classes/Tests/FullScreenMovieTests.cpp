/*
 * Plays small generated movies through the two full-screen playbacks, MPVideoPlayback and
 * AVKitVideoPlayback, and checks how they start, finish and clean up. A playback begins its work
 * on a later run loop turn, so tests construct it, pump the main loop with Turns() and only then
 * look at players and views. It ends by a touch, by reaching the movie's end, by Done, by finish()
 * or by a file that can't be played. Afterwards the root view must hold as many subviews as
 * before, and an engine that was paused must have been resumed exactly once.
 */
#include "Classes/Tests/ShellTestFixture.h"
#include "Classes/Orvan/FullScreenVideoPlayer.h"
#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Host/NSTimer.h"
#include "Platform/Services/AVKit.h"
#include "Platform/Services/MPMoviePlayerController.h"
#include "Tests/Support/MovieWriter.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace
{
// Besides the app, this fixture manages process-wide state: the current playback of either kind,
// the installed AVKit and the Foundation clock. What a test leaves there would be seen by the next
// one.
class FullScreenMovieTest : public AppControllerTest
{
protected:
    void SetUp() override
    {
        AppControllerTest::SetUp();
        std::string pattern = (std::filesystem::temp_directory_path() / "orvan-movies-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the string has to be writable and holds
        // the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        InstallAVKit(true);
        AVKitVideoPlayback::resetForTests();
        StartApp();
        // Cleared after the start of the app, so tests count only the pauses and resumes caused by
        // movies.
        s_Engine.pauseMessages.clear();
    }
    void TearDown() override
    {
        // Empties both slots first, then runs the blocks this may have queued while AVKit and the
        // app are still there for them to use.
        MPVideoPlayback::makeCurrent(nullptr);
        AVKitVideoPlayback::makeCurrent(nullptr);
        Turns();
        InstallAVKit(false);
        AVKitVideoPlayback::resetForTests();
        NSTimer::InvalidateAll();
        AppControllerTest::TearDown();
        // The overload with an error code does not throw when the folder can't be removed.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Writes a three-frame movie into the test's folder and returns its file URL. The writer
    // reports success as an empty string. The check is an EXPECT because a fatal ASSERT can't be
    // used in a function that returns a value.
    std::string Movie(const char* name, int width, int height)
    {
        TestMovie movie;
        movie.width = width;
        movie.height = height;
        movie.frames = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
        const std::string path = (m_Folder / name).string();
        EXPECT_EQ(WriteTestMovie(path, movie), "");
        return "file://" + path;
    }
    // Makes several passes, so that a block queued by an earlier one gets its turn as well.
    void Turns(int count = 4)
    {
        for (int i = 0; i < count; ++i)
            MainRunLoop::main().runPendingBlocks();
    }
    // The movies' time moves with the Foundation clock: a manual one for the
    // turns a second of playing takes, then the system's again. (The app's
    // background queues wait on that clock too, and must not find a manual
    // one there when the process ends.)
    void PlayForASecond()
    {
        static auto* clock = new FoundationManualClock();  // read by queue threads after the test
        // Starts the manual clock at the present time, so that playing movies see a step of one
        // second and not a jump to some other date.
        clock->setAbsoluteTime(CFAbsoluteTimeGetCurrent());
        SetFoundationClock(clock);
        // The time moves before the turns, because it is during the turns that the playback
        // notices its movie is over.
        clock->advance(1.0);
        Turns();
        SetFoundationClock(nullptr);
    }
    UIView& Root() { return *Controller().rootView(); }
    // Compares addresses: the question is whether this very view is attached, not one like it.
    bool RootHolds(const UIView* view)
    {
        const auto& subviews = Root().subviews();
        return std::any_of(subviews.begin(), subviews.end(),
                           [view](const std::shared_ptr<UIView>& s) { return s.get() == view; });
    }

    std::filesystem::path m_Folder;
};
} // namespace

TEST_F(FullScreenMovieTest, ATouchEndingOnTheCancelViewFinishesTheMovieAndMovesAreSwallowed)
{
    // Taken before the playback exists, as the count to return to once it has finished.
    const std::size_t rootViews = Root().subviews().size();
    MPVideoPlayback::makeCurrent(std::make_shared<MPVideoPlayback>(Movie("m.mkv", 32, 32), UIColor::blackColor(),
                                                                   MPMovieControlStyleNone,
                                                                   MPMovieScalingModeAspectFit, true));
    // A plain pointer that keeps nothing alive. Neither it nor the cancel view is used after
    // touchesEnded, which empties the slot.
    MPVideoPlayback* playback = MPVideoPlayback::current();
    EXPECT_TRUE(s_Engine.paused) << "paused from the start";
    EXPECT_EQ(playback->moviePlayer(), nullptr) << "the movie starts on the next turn";
    Turns();
    ASSERT_NE(playback->moviePlayer(), nullptr);
    CancelOnTouchView* cancel = playback->cancelOnTouchView();
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(RootHolds(cancel));
    EXPECT_EQ(cancel->subviews().front(), playback->moviePlayer()->view());
    EXPECT_EQ(cancel->frame().size, Root().bounds().size);
    EXPECT_EQ(playback->moviePlayer()->backgroundView()->backgroundColor, UIColor::blackColor());
    EXPECT_TRUE(playback->moviePlayer()->isPlaying());

    const UIEvent event;
    // None of these three may end the movie: the slot must still hold the same playback and the
    // cancel view must stay attached.
    cancel->touchesBegan({}, event);
    cancel->touchesMoved({}, event);
    cancel->touchesCancelled({}, event);
    EXPECT_EQ(MPVideoPlayback::current(), playback);
    EXPECT_TRUE(RootHolds(cancel));

    cancel->touchesEnded({}, event);
    EXPECT_EQ(MPVideoPlayback::current(), nullptr);
    EXPECT_EQ(Root().subviews().size(), rootViews);
    EXPECT_FALSE(s_Engine.paused);
    // One pause and one resume, in that order; a second false would mean the engine was resumed
    // twice.
    EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{true, false}));
}

TEST_F(FullScreenMovieTest, AMovieOfTheScreensShapeFillsItAndOthersDoNot)
{
    // The screen is 640 / 360 = 1.78 wide for its height. The 64 x 36 movie has the same ratio, so
    // filling crops nothing and replaces the requested fit; 64 x 48 is 1.33 and keeps the fit.
    Root().setBounds(CGRectMake(0, 0, 640, 360));
    struct Case
    {
        const char* name;
        int width;
        int height;
        bool fill;
    };
    const Case cases[] = {{"16:9", 64, 36, true}, {"4:3", 64, 48, false}};
    for (const Case& c : cases)
    {
        const std::string url = Movie(c.name, c.width, c.height);

        // Both playbacks are held by the test and not put in the current slot, so the test has to
        // finish them itself.
        auto mp = std::make_shared<MPVideoPlayback>(url, UIColor::blackColor(), MPMovieControlStyleNone,
                                                    MPMovieScalingModeAspectFit, false);
        Turns();
        ASSERT_NE(mp->moviePlayer(), nullptr) << c.name;
        EXPECT_EQ(mp->moviePlayer()->scalingMode(),
                  c.fill ? MPMovieScalingModeAspectFill : MPMovieScalingModeAspectFit)
            << c.name;

        auto avkit = std::make_shared<AVKitVideoPlayback>(url, UIColor::blackColor(), false,
                                                          AVLayerVideoGravityResizeAspect, false);
        Turns();
        AVPlayerViewController* controller = avkit->videoViewController();
        ASSERT_NE(controller, nullptr) << c.name;
        EXPECT_EQ(controller->videoGravity,
                  c.fill ? AVLayerVideoGravityResizeAspectFill : AVLayerVideoGravityResizeAspect)
            << c.name;
        EXPECT_EQ(Controller().topMostController(), controller) << "presented: " << c.name;
        EXPECT_EQ(controller->player(), avkit->videoPlayer()->player()) << c.name;
        EXPECT_TRUE(avkit->videoPlayer()->isPlaying()) << c.name;
        // Dismisses the presented controller, so that the next case again starts with nothing on
        // top of the root controller.
        avkit->finish();
        mp->finish();
    }
}

TEST_F(FullScreenMovieTest, FinishingTwiceResumesTheEngineOnceAndRemovesNothingTwice)
{
    const std::string url = Movie("m.mkv", 32, 32);
    const std::size_t rootViews = Root().subviews().size();
    // Two ways to end, each run with both kinds of playback, which makes four runs. The touch
    // variant asks both slots and acts on the one that is filled.
    const std::function<void()> ends[] = {
        // The movie plays to its end.
        [this] { PlayForASecond(); },
        // The user cancels with a touch.
        [this] {
            if (MPVideoPlayback* mp = MPVideoPlayback::current())
                mp->cancelOnTouchView()->touchesEnded({}, UIEvent{});
            if (AVKitVideoPlayback* avkit = AVKitVideoPlayback::current())
                avkit->cancelOnTouchView()->touchesEnded({}, UIEvent{});
        },
    };
    for (const std::function<void()>& end : ends)
    {
        for (int kind = 0; kind < 2; ++kind)
        {
            SCOPED_TRACE(kind == 0 ? "movie player" : "AVKit");
            s_Engine.pauseMessages.clear();
            // A weak_ptr<void> can watch either playback type without keeping it alive.
            std::weak_ptr<void> gone;
            if (kind == 0)
            {
                auto playback = std::make_shared<MPVideoPlayback>(url, UIColor::blackColor(), MPMovieControlStyleNone,
                                                                  MPMovieScalingModeAspectFit, true);
                gone = playback;
                // Moved, not copied: a reference left in the test would keep the object alive and
                // the expiry check below would fail.
                MPVideoPlayback::makeCurrent(std::move(playback));
            }
            else
            {
                auto playback = std::make_shared<AVKitVideoPlayback>(url, UIColor::blackColor(), true,
                                                                     AVLayerVideoGravityResizeAspect, true);
                gone = playback;
                AVKitVideoPlayback::makeCurrent(std::move(playback));
            }
            Turns();
            EXPECT_TRUE(s_Engine.paused);
            end();
            EXPECT_EQ(MPVideoPlayback::current(), nullptr);
            EXPECT_EQ(AVKitVideoPlayback::current(), nullptr);
            // The slot let go; the object goes on a later turn, finishing
            // again as it does.
            Turns();
            EXPECT_TRUE(gone.expired());
            // Checked after the object is gone, so a second resume sent by the finish during
            // destruction would show up here.
            EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{true, false}));
            EXPECT_EQ(Root().subviews().size(), rootViews);
            EXPECT_EQ(Controller().topMostController(), Controller().rootViewController().get())
                << "nothing left presented";
        }
    }
}

TEST_F(FullScreenMovieTest, AMovieWithoutMediaTypesOrSourceFinishesAtOnce)
{
    const std::string garbage = (m_Folder / "noise.mkv").string();
    // 1024 letters A: a file that opens but holds no media. The temporary stream closes at the end
    // of the statement, so the bytes are on disk before the player looks. The second URL names a
    // file that does not exist.
    std::ofstream(garbage, std::ios::binary) << std::string(1024, '\x41');
    const std::string urls[] = {"file://" + garbage, "file://" + (m_Folder / "none.mkv").string()};
    for (const std::string& url : urls)
    {
        s_Engine.pauseMessages.clear();
        const std::size_t rootViews = Root().subviews().size();
        // The test keeps its own reference, so the null player below shows that finishing dropped
        // it, not that the playback was destroyed.
        auto playback = std::make_shared<MPVideoPlayback>(url, UIColor::blackColor(), MPMovieControlStyleNone,
                                                          MPMovieScalingModeAspectFit, true);
        Turns();
        // The engine is still paused first and then resumed, both within the same few turns.
        EXPECT_EQ(s_Engine.pauseMessages, (std::vector<bool>{true, false})) << url;
        EXPECT_EQ(Root().subviews().size(), rootViews) << url;
        EXPECT_EQ(playback->moviePlayer(), nullptr) << url;
    }
}

TEST_F(FullScreenMovieTest, ThePlayerViewControllerComesFromTheFrameworkAndTurnsWithTheGame)
{
    InstallAVKit(false);
    // The reset follows each change of the installed framework, before support is asked for again.
    AVKitVideoPlayback::resetForTests();
    EXPECT_FALSE(AVKitVideoPlayback::IsSupported());

    InstallAVKit(true);
    AVKitVideoPlayback::resetForTests();
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());
    auto controller = AVPlayerViewController::playerViewController();
    ASSERT_NE(controller, nullptr);
    // The controller reports the orientations of the game's root controller, so a presented movie
    // turns exactly as the game does.
    EXPECT_EQ(controller->supportedInterfaceOrientations(),
              Controller().rootViewController()->supportedInterfaceOrientations());

    // Done on the controller dismisses it, and the playback finishes.
    auto avkit = std::make_shared<AVKitVideoPlayback>(Movie("m.mkv", 32, 32), UIColor::blackColor(), true,
                                                      AVLayerVideoGravityResizeAspect, false);
    Turns();
    ASSERT_EQ(Controller().topMostController(), avkit->videoViewController());
    // Plays the part of the user's tap on Done. The test still holds the playback, so the null
    // controller afterwards comes from the playback having finished.
    avkit->videoViewController()->scriptDoneTapped();
    EXPECT_EQ(Controller().topMostController(), Controller().rootViewController().get());
    EXPECT_EQ(avkit->videoViewController(), nullptr);
    EXPECT_FALSE(s_Engine.paused);
}
