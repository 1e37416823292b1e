/*
 * Tests the frame clock, the fixed-step clock and the rules for resetting and repairing them, by
 * feeding real seconds to AdvanceFrame and reading m_Time. After a reset the first frame holds
 * game time at 0 and the second takes a nominal 0.02 step, whatever real time passed. Tests that
 * measure a real frame therefore spend two AdvanceFrame(0.0) calls first. NextFixedStep then runs
 * the fixed clock up to the frame time, and GetCurTime reads the fixed clock while a step is
 * running.
 */
#include "Runtime/Objects/TimeManager.h"

#include "Runtime/Objects/Tests/FrameManagersTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using TimeManagerTest = FrameManagersTest;

// Powers of two: multiplying a float by them adds no rounding, which suits the exact comparisons
// below.
constexpr float kTimeScales[] = {1.0f, 0.5f, 2.0f};

TEST_F(TimeManagerTest, FirstFramesAfterResetSkipThenTakeNominalStep)
{
    for (float scale : kTimeScales)
    {
        SCOPED_TRACE(scale);
        m_Time->SetTimeScale(scale);
        m_Time->ResetTime(true);

        AdvanceFrame(0.1);
        EXPECT_EQ(m_Time->GetFrameCount(), 1);
        EXPECT_NEAR(m_Time->GetUnscaledTime(), 0.1, 1e-9);
        // The unscaled clock already took the 0.1 s, while game time stays at 0 for this frame.
        EXPECT_EQ(m_Time->GetCurTime(), 0.0);
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
        EXPECT_EQ(m_Time->GetFixedTime(), 0.0);

        AdvanceFrame(0.5);
        EXPECT_EQ(m_Time->GetFrameCount(), 2);
        // Half a second of real time gives one nominal step, 0.04 at scale 2; only the unscaled
        // delta reports the 0.5.
        EXPECT_EQ(m_Time->GetCurTime(), static_cast<double>(0.02f * scale));
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.02f * scale);
        EXPECT_EQ(m_Time->GetSmoothDeltaTime(), m_Time->GetDeltaTime());
        EXPECT_NEAR(m_Time->GetUnscaledDeltaTime(), 0.5, 1e-9);
    }
}

TEST_F(TimeManagerTest, ResetWhenNotPlayingStartsWithZeroDelta)
{
    m_Time->ResetTime(false);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    // A zero delta has the inverse 0 here, not infinity.
    EXPECT_EQ(m_Time->GetInvDeltaTime(), 0.0f);
}

TEST_F(TimeManagerTest, FrameClockFollowsRealTimeAtScaleOne)
{
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    const double before = m_Time->GetCurTime();
    AdvanceFrame(0.03);
    // Measured as a difference because the clock already holds the nominal 0.02 step.
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.03, 1e-9);
    EXPECT_NEAR(m_Time->GetDeltaTime(), 0.03f, 1e-7f);
    EXPECT_NEAR(m_Time->GetInvDeltaTime(), 1.0f / 0.03f, 1e-3f);
}

TEST_F(TimeManagerTest, ScaledFramesAdvanceByScaledRealTime)
{
    m_Time->SetTimeScale(0.5f);
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    const double before = m_Time->GetCurTime();
    AdvanceFrame(0.04);
    EXPECT_NEAR(m_Time->GetCurTime() - before, 0.02, 1e-7);
}

TEST_F(TimeManagerTest, LongFrameIsCutToMaximumTimestepAndLostTimeIsDropped)
{
    for (float scale : kTimeScales)
    {
        SCOPED_TRACE(scale);
        m_Time->SetTimeScale(scale);
        m_Time->ResetTime(true);
        AdvanceFrame(0.0);
        AdvanceFrame(0.0);

        const double before = m_Time->GetCurTime();
        AdvanceFrame(2.0);
        // The cut comes before the scale: with a maximum of 1/3, this 2 s frame moves game time by
        // 2/3 at scale 2.
        EXPECT_EQ(m_Time->GetCurTime() - before, static_cast<double>(m_Time->GetMaximumDeltaTime() * scale));

        // The next frame is measured from the new zero time.
        const double afterLongFrame = m_Time->GetCurTime();
        AdvanceFrame(0.05);
        // Had the cut time been kept as a debt, this frame would advance by more than its own 0.05
        // s.
        EXPECT_NEAR(m_Time->GetCurTime() - afterLongFrame, 0.05 * scale, 1e-6);
    }
}

TEST_F(TimeManagerTest, TinyFramesStillAdvanceByMinimumStep)
{
    for (float scale : kTimeScales)
    {
        SCOPED_TRACE(scale);
        m_Time->SetTimeScale(scale);
        m_Time->ResetTime(true);
        AdvanceFrame(0.0);
        AdvanceFrame(0.0);
        const double before = m_Time->GetCurTime();
        AdvanceFrame(0.000001);
        // The floor of 1e-5 also applies before the scale: at 0.5 a frame of 1e-6 s advances 5e-6.
        EXPECT_NEAR(m_Time->GetCurTime() - before, static_cast<double>(1e-5f * scale), 1e-12);
    }
}

TEST_F(TimeManagerTest, FixedLoopRunsStepsUpToFrameTime)
{
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    AdvanceFrame(0.03);
    // The nominal 0.02 plus the measured 0.03.
    ASSERT_NEAR(m_Time->GetFrameTime(), 0.05, 1e-7);

    // The first step after a reset runs at the unchanged fixed time.
    ASSERT_TRUE(m_Time->NextFixedStep());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    // Entering a step switches the current time from the frame's 0.05 to the fixed clock's 0.
    EXPECT_EQ(m_Time->GetCurTime(), 0.0);

    const double expectedTimes[] = {0.02, 0.04};
    for (double expected : expectedTimes)
    {
        ASSERT_TRUE(m_Time->NextFixedStep()) << expected;
        EXPECT_NEAR(m_Time->GetFixedTime(), expected, 1e-7);
        EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFixedTime());
        EXPECT_FLOAT_EQ(m_Time->GetDeltaTime(), 0.02f);
        EXPECT_TRUE(m_Time->IsInFixedStep());
    }
    // The next step would fall at 0.06, past 0.05, so the loop ends and the current time goes back
    // to the frame clock. The remaining 0.01 waits for a later frame.
    EXPECT_FALSE(m_Time->NextFixedStep());
    EXPECT_FALSE(m_Time->IsInFixedStep());
    EXPECT_EQ(m_Time->GetCurTime(), m_Time->GetFrameTime());
    EXPECT_NEAR(m_Time->GetFixedTime(), 0.04, 1e-7);
}

TEST_F(TimeManagerTest, FixedStepDueWhenExactlyReached)
{
    // 0.02 x 12.5 rounds to exactly 0.25 in single precision, so the nominal
    // step lands the frame clock on the fixed step's time.
    m_Time->SetFixedDeltaTime(0.25f);
    m_Time->SetTimeScale(12.5f);
    m_Time->ResetTime(true);
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    // Must hold exactly: a frame time just under 0.25 would leave the second step undue and the
    // equality case untested.
    ASSERT_EQ(m_Time->GetFrameTime(), 0.25);

    ASSERT_TRUE(m_Time->NextFixedStep());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.0);
    ASSERT_TRUE(m_Time->NextFixedStep());
    EXPECT_EQ(m_Time->GetFixedTime(), 0.25);
    EXPECT_FALSE(m_Time->NextFixedStep());
}

TEST_F(TimeManagerTest, CheckConsistencyRepairsTimesteps)
{
    struct Case
    {
        const char* name;
        float fixed, maximum;
        float expectedFixed, expectedMaximum;
    };
    const Case cases[] = {
        {"zero fixed step raised", 0.0f, 1.0f / 3.0f, 0.0001f, 1.0f / 3.0f},
        {"negative fixed step raised", -1.0f, 1.0f / 3.0f, 0.0001f, 1.0f / 3.0f},
        {"huge fixed step lowered", 50.0f, 1.0f / 3.0f, 10.0f, 10.0f},
        {"maximum raised to fixed step", 0.02f, 0.01f, 0.02f, 0.02f},
        {"valid values kept", 0.05f, 0.5f, 0.05f, 0.5f},
    };
    // The fixed step is clamped to 0.0001..10 first and the maximum is then raised to at least
    // that result. So 50 becomes 10 and takes a maximum of 1/3 up to 10 with it.
    for (const Case& c : cases)
    {
        m_Time->SetFixedDeltaTime(c.fixed);
        m_Time->SetMaximumDeltaTime(c.maximum);
        m_Time->CheckConsistency();
        EXPECT_EQ(m_Time->GetFixedDeltaTime(), c.expectedFixed) << c.name;
        EXPECT_EQ(m_Time->GetMaximumDeltaTime(), c.expectedMaximum) << c.name;
    }
}

TEST_F(TimeManagerTest, ResetAndFinishLoadSetDefaultsAndFixedClock)
{
    m_Time->SetFixedDeltaTime(0.1f);
    m_Time->SetTimeScale(3.0f);
    m_Time->SetMaximumDeltaTime(5.0f);
    m_Time->FinishLoad(AwakeFromLoadMode::LoadedFromFile);
    // The setters ran before FinishLoad, which has to carry the new fixed step into the fixed
    // clock's record as well.
    EXPECT_EQ(m_Time->GetFixedTimeRecord().m_SmoothDelta, 0.1f);
    EXPECT_EQ(m_Time->GetFixedTimeRecord().m_InverseDelta, 1.0f / 0.1f);

    m_Time->Reset();
    EXPECT_EQ(m_Time->GetFixedDeltaTime(), 0.02f);
    EXPECT_EQ(m_Time->GetTimeScale(), 1.0f);
    EXPECT_EQ(m_Time->GetMaximumDeltaTime(), 1.0f / 3.0f);
}

TEST_F(TimeManagerTest, LevelLoadHoldsClockForOneFrameThenTakesNominalStep)
{
    m_Time->SetTimeScale(0.5f);
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    AdvanceFrame(0.1);
    m_Time->NotifyLevelLoaded();
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);

    AdvanceFrame(0.7);
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    AdvanceFrame(0.7);
    // The second frame after the load takes 0.02 x 0.5 = 0.01 instead of its 0.7 s.
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.02 * 0.5, 1e-7);
}

TEST_F(TimeManagerTest, PauseChangeTakesNominalStepOverPausedTime)
{
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    const double before = m_Time->GetCurTime();
    m_Time->NotifyPauseChanged();
    AdvanceFrame(30.0);
    // Unlike a level load, no frame is held: the very next one takes the nominal step and the 30 s
    // are dropped.
    EXPECT_EQ(m_Time->GetCurTime() - before, static_cast<double>(0.02f));
    // The delta after the nominal step is taken unsmoothed.
    AdvanceFrame(0.05);
    EXPECT_EQ(m_Time->GetSmoothDeltaTime(), m_Time->GetDeltaTime());
}

TEST_F(TimeManagerTest, ZeroTimeScaleStopsGameTimeButNotRealTime)
{
    AdvanceFrame(0.0);
    AdvanceFrame(0.0);
    // Uses up the steps already due, so that a step seen in the loop below could only come from
    // the frozen frames.
    while (m_Time->NextFixedStep())
    {
    }
    m_Time->SetTimeScale(0.0f);
    const double frozen = m_Time->GetCurTime();
    for (int frame = 0; frame < 3; ++frame)
    {
        AdvanceFrame(0.25);
        EXPECT_EQ(m_Time->GetCurTime(), frozen);
        EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
        // With the scale at 0 the inverse reads 1, not the 0 seen after ResetTime(false).
        EXPECT_EQ(m_Time->GetInvDeltaTime(), 1.0f);
        EXPECT_FALSE(m_Time->NextFixedStep());
    }
    EXPECT_NEAR(m_Time->GetUnscaledTime(), 0.75, 1e-9);
}

TEST_F(TimeManagerTest, RealtimeSinceStartupCountsFromReset)
{
    m_Clock.Advance(4.0);
    m_Time->ResetTime(true);
    m_Clock.Advance(1.5);
    // The 4 s before the reset must not count.
    EXPECT_NEAR(m_Time->GetRealtimeSinceStartup(), 1.5, 1e-9);
}
} // namespace
