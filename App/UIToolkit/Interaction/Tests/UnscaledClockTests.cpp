// The toolkit's clock against a paused game clock.

#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "Runtime/Objects/TimeManager.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

// Stops the game clock with a time scale of 0 and checks that UnscaledClock still advances.
TEST(UnscaledClockTest, KeepsRunningWhileTheGameClockIsPaused)
{
    UiTestScene scene;
    scene.StepFrame();
    GetTimeManager()->SetTimeScale(0.0f);
    // Both starting values are read after a frame at scale 0, so no scaled time is left to arrive.
    scene.StepFrame();
    const float before = UnscaledClock::get_time();
    const float scaledBefore = OrvanEngine::Time::get_time();
    scene.StepFrame();
    EXPECT_GT(UnscaledClock::get_time(), before);
    EXPECT_GT(UnscaledClock::get_deltaTime(), 0.0f);
    EXPECT_EQ(OrvanEngine::Time::get_time(), scaledBefore) << "the game clock stood still";
}
