/*
 * Runs the player's start-up, frames, pause and clean-up as whole scenarios, each in the child
 * process of a death test, because the calls work on process-wide state and may end the process.
 * The child goes through pre-init in batch mode, init without graphics, init with graphics and the
 * first scene, and then steps frames by hand. Its checks exit with status 3 on failure, and the
 * parent only compares the exit status. The frame-rate clamp needs no child and is checked
 * directly.
 */
#include "Classes/OrvanAppController.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Platform/iOS/ApplicationGlue.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Inside a death test's child: a failed check ends it with a status the
// parent reports.
#define CHILD_CHECK(condition)                                                             \
    do                                                                                     \
    {                                                                                      \
        if (!(condition))                                                                  \
        {                                                                                  \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #condition); \
            std::_Exit(3);                                                                 \
        }                                                                                  \
    } while (0)

int s_Quits = 0;

void PreInitInBatchMode()
{
    // Static, so pointers kept from the argument array stay good after this function returns.
    static const char* kArguments[] = {"orvan-player", "-batchmode"};
    PreInitApplication(2, kArguments);
}

void StartOnTheDemoData()
{
    PreInitInBatchMode();
    // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards holds
    // the real folder name.
    std::string home = (std::filesystem::temp_directory_path() / "orvan-shell-XXXXXX").string();
    CHILD_CHECK(::mkdtemp(home.data()) != nullptr);
    FoundationSetHomeDirectory(home);
    // The quit callback only counts. The child therefore goes on after a quit and can check what
    // the frame left behind.
    SetApplicationShellCallbacks({nullptr, [] { ++s_Quits; }, nullptr, nullptr, nullptr});
    CHILD_CHECK(InitApplicationNoGraphics(ORVAN_DEMO_DATA_PARENT));
    CHILD_CHECK(InitApplicationGraphics());
    StartFirstScene();
}
} // namespace

TEST(StartupGlueTest, FocusLossQueuesThePauseMessageForTheNextFrame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // SetPlayerPause(true) uses up the queued mark and pauses at once, but the deferred resign
    // event stays set until the next PlayerLoopStep handles it.
    EXPECT_EXIT(
        {
            StartOnTheDemoData();
            PlayerLoopStep(false);
            NotifyApplicationWillResignActive();
            CHILD_CHECK(IsPauseMessageQueued());
            SetPlayerPause(true);
            CHILD_CHECK(!IsPauseMessageQueued());
            CHILD_CHECK(IsPlayerPaused());
            CHILD_CHECK(IsDeferredPlayerEventSet(kDeferredResignActive));
            PlayerLoopStep(false);
            CHILD_CHECK(!IsDeferredPlayerEventSet(kDeferredResignActive));
            SetPlayerPause(false);
            CHILD_CHECK(!IsPlayerPaused());
            CleanupPlayer();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StartupGlueTest, QuitRequestEndsTheFrameThenCleansUpOnceAndQuits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The request takes effect inside the next frame: no quit and no clean-up before that step,
    // one of each after it.
    EXPECT_EXIT(
        {
            StartOnTheDemoData();
            PlayerLoopStep(false);
            CHILD_CHECK(s_Quits == 0 && !IsPlayerCleanedUp());
            GetInputManager()->SetQuitRequested(true);
            PlayerLoopStep(false);
            CHILD_CHECK(s_Quits == 1);
            CHILD_CHECK(IsPlayerCleanedUp());
            // A second clean-up finds nothing left to tear down.
            CleanupPlayer();
            CHILD_CHECK(s_Quits == 1);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StartupGlueTest, StartupFailureEndsTheProcessWithStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The init call itself has to end the process with 1. If it returned, the _Exit(0) after it
    // would give status 0 and fail the test.
    EXPECT_EXIT(
        {
            PreInitInBatchMode();
            InitApplicationNoGraphics("/nonexistent-bundle");
            std::_Exit(0);
        },
        testing::ExitedWithCode(1), "");
}

TEST(StartupGlueTest, DisplayLinkRateIsClamped)
{
    // Zero and negative rates give 30, 45 passes through unchanged, and 120 is cut to the upper
    // limit of 60.
    EXPECT_EQ(ClampFrameRateForDisplayLink(-1), 30);
    EXPECT_EQ(ClampFrameRateForDisplayLink(0), 30);
    EXPECT_EQ(ClampFrameRateForDisplayLink(45), 45);
    EXPECT_EQ(ClampFrameRateForDisplayLink(120), 60);
}
