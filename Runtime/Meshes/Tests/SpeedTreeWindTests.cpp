/*
 * Drives tree winds with hand-set wind zones and explicit times, so that each expected value can
 * be worked out on paper. Some tests call SetDirectionAndStrength and Advance on a single wind;
 * others fill the global zone list and let a SpeedTreeWindManager pass the zones' effect on to its
 * winds. Advance works on the difference between the given time and the stored lastTime, so the
 * order and spacing of the times matter. The zone list is shared by the whole process, which is
 * why the fixture empties it around each test.
 */
#include "Runtime/Meshes/SpeedTreeWind.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Player/PlayerLoop.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A wind whose parameter k is k: a curve starting at n sampled at s gives
// n + 9s, so the sampled strength shows in every curve output.
std::unique_ptr<SpeedTreeWind> MakeWind()
{
    // The ramp gives every parameter a different value, so a curve read from the wrong place shows
    // up as a wrong number. The response times also differ, 1 for strength and 2 for direction, so
    // that mixing them up changes a transition's length.
    auto wind = std::make_unique<SpeedTreeWind>();
    for (int k = 0; k < kSpeedTreeWindParamCount; ++k)
        wind->params[k] = float(k);
    wind->strengthResponse = 1.0f;
    wind->directionResponse = 2.0f;
    return wind;
}

class SpeedTreeWindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The start-up test below relies on these callbacks having run: it expects the manager and
        // the player loop hook to exist.
        RunInitCallbacks();
        GetWindZones().clear();
    }
    void TearDown() override { GetWindZones().clear(); }
};

// The first call at time 10 must not count as a ten-second step, so the phases stay at zero. The
// second call is half a second later and moves them.
TEST_F(SpeedTreeWindTest, TheFirstAdvanceHasNoStep)
{
    auto wind = MakeWind();
    wind->SetDirectionAndStrength(Vector3f(0, 0, 1), 0.5f);
    wind->Advance(true, 10.0);
    for (int k = 0; k < kSpeedTreeWindOscillatorCount; ++k)
        EXPECT_EQ(wind->oscillatorPhases[k], 0.0f) << k;
    EXPECT_EQ(wind->offsetX, 0.0f);
    wind->Advance(true, 10.5);
    // Oscillator 0's curve starts at parameter 0 and gives 0 + 9s, so its phase grows only when
    // the sampled strength is above zero.
    EXPECT_GT(wind->oscillatorPhases[0], 0.0f);
}

TEST_F(SpeedTreeWindTest, TransitionLengths)
{
    auto wind = MakeWind();
    wind->lastTime = 4.0;
    // The exact opposite direction takes the whole response time.
    wind->SetDirectionAndStrength(Vector3f(-1, 0, 0), 0.0f);
    // The transition starts at lastTime, 4, and lasts the direction response of 2 for a half turn,
    // so it ends at 6.
    EXPECT_DOUBLE_EQ(wind->directionTransitionStart, 4.0);
    EXPECT_DOUBLE_EQ(wind->directionTransitionEnd, 6.0);
    // The same direction starts nothing.
    wind->directionTransitionEnd = 0.0;
    // The end time was set to 0 as a marker: a newly started transition would overwrite it with a
    // time counted from lastTime.
    wind->SetDirectionAndStrength(Vector3f(-1, 0, 0), 0.0f);
    EXPECT_DOUBLE_EQ(wind->directionTransitionEnd, 0.0);

    // A zero strength response time never completes a change.
    wind->strengthResponse = 0.0f;
    wind->SetDirectionAndStrength(Vector3f(-1, 0, 0), 1.0f);
    wind->Advance(true, 9.0);
    EXPECT_EQ(wind->currentStrength, 0.0f);
}

// Two zones of 0.8 add up to a target of 1.6. That sum is kept in currentStrength, while the
// strength used for sampling and for the output vector stops at 1.
TEST_F(SpeedTreeWindTest, TwoZonesAddUpAndTheEffectiveStrengthClamps)
{
    GetWindZones().push_back(WindZoneRecord{nullptr, 0, 0.0f, 0.8f});
    GetWindZones().push_back(WindZoneRecord{nullptr, 0, 0.0f, 0.8f});
    // A spherical zone reaches only local winds.
    GetWindZones().push_back(WindZoneRecord{nullptr, 1, 100.0f, 5.0f});
    SpeedTreeWindManager manager;
    auto wind = MakeWind();
    manager.m_TreeWinds.push_back(SpeedTreeWindEntry{wind.get(), true});
    manager.Update(0.0f);
    // Update clears the used flag, so a wind has to be marked again before every update in which
    // it should be simulated.
    EXPECT_FALSE(manager.m_TreeWinds[0].used);
    EXPECT_FLOAT_EQ(wind->targetStrength, 1.6f);

    manager.m_TreeWinds[0].used = true;
    manager.Update(5.0f);
    EXPECT_FLOAT_EQ(wind->currentStrength, 1.6f);
    // Component 3 is the clamped strength: 1, not 1.6.
    EXPECT_EQ(wind->outputs[kWindVector][3], 1.0f);
    EXPECT_EQ(wind->outputs[kWindVector][2], 1.0f);
    // Sampled at s = 1: every curve gives its last sample.
    EXPECT_EQ(wind->outputs[kWindGlobal][1], 111.0f);
    // At s = 1 a curve gives its start plus 9, so 111 means the curve starts at parameter 102 and
    // 151 means it starts at 142.
    EXPECT_EQ(wind->outputs[kWindBranchWhip][0], 151.0f);

    // A wind not drawn with only moves its time.
    manager.Update(7.0f);
    EXPECT_EQ(wind->lastTime, 7.0);
    // The phase still holds the step from 0 to 5, five seconds at a sample of 9, which is 45.
    // Moving lastTime without simulating keeps the two idle seconds out of the next step.
    EXPECT_FLOAT_EQ(wind->oscillatorPhases[0], 5.0f * 9.0f);
}

TEST_F(SpeedTreeWindTest, LocalWindsFeelSphericalZonesThatReachThem)
{
    // The zone's reach is 10 and its strength 2. The wind at x = 3 gets the full 2, and the one at
    // x = 20 gets nothing.
    GetWindZones().push_back(WindZoneRecord{nullptr, 1, 10.0f, 2.0f});
    SpeedTreeWindManager manager;
    SpeedTreeLocalWind* near = AllocateSpeedTreeLocalWind();
    SpeedTreeLocalWind* far = AllocateSpeedTreeLocalWind();
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    near->x = 3.0f;
    far->x = 20.0f;
    near->used = far->used = true;
    manager.m_LocalWinds.push_back(near);
    manager.m_LocalWinds.push_back(far);
    manager.Update(0.0f);
    EXPECT_FLOAT_EQ(near->wind.targetStrength, 2.0f);
    EXPECT_FLOAT_EQ(near->wind.targetDirection.x, 1.0f);
    EXPECT_EQ(far->wind.targetStrength, 0.0f);
    // The manager's list holds plain pointers here, and the test frees both winds itself.
    FreeSpeedTreeLocalWind(near);
    FreeSpeedTreeLocalWind(far);
}

// Two enabled steps first fill the outputs with live values, so the check proves that switching
// off resets them. The branch anchor's fourth component is the exception and keeps its last value.
// The time still moves to 3.
TEST_F(SpeedTreeWindTest, DisabledGivesTheRestValues)
{
    auto wind = MakeWind();
    wind->SetDirectionAndStrength(Vector3f(0, 1, 0), 0.5f);
    wind->Advance(true, 1.0);
    wind->Advance(true, 2.0);
    const float anchorLength = wind->outputs[kWindBranchAnchor][3];
    wind->Advance(false, 3.0);
    float expected[kSpeedTreeWindOutputCount][4] = {};
    expected[kWindVector][0] = 1.0f;
    expected[kWindGlobal][2] = expected[kWindGlobal][3] = 1.0f;
    expected[kWindLeaf1Ripple][2] = expected[kWindLeaf2Ripple][2] = 1.0f;
    expected[kWindFrondRipple][3] = 1.0f;
    expected[kWindBranchAnchor][3] = anchorLength;
    for (int i = 0; i < kSpeedTreeWindOutputCount; ++i)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(wind->outputs[i][c], expected[i][c]) << "output " << i << " component " << c;
    }
    EXPECT_EQ(wind->lastTime, 3.0);
}

TEST_F(SpeedTreeWindTest, StartUpHooksTheLoopAndHashesBothLayouts)
{
    ASSERT_NE(GetSpeedTreeWindManager(), nullptr);
    EXPECT_NE(GetPlayerLoopHooks().TreeWindUpdate, nullptr);
    EXPECT_NE(GetSpeedTreeWindFullLayoutHash(), 0u);
    EXPECT_NE(GetSpeedTreeWindReducedLayoutHash(), 0u);
    EXPECT_NE(GetSpeedTreeWindFullLayoutHash(), GetSpeedTreeWindReducedLayoutHash());
    for (int i = 0; i < kSpeedTreeWindPropertyCount; ++i)
        EXPECT_NE(GetSpeedTreeWindPropertyID(i), -1) << i;
}

// Resetting must restart the same sequence: the first draw after the second reset equals the first
// draw after the first one, despite the thousand draws in between.
TEST_F(SpeedTreeWindTest, RandomDrawsStayInTheUnitRange)
{
    ResetSpeedTreeWindRandom();
    const float first = SpeedTreeWindRandom();
    for (int i = 0; i < 1000; ++i)
    {
        const float r = SpeedTreeWindRandom();
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
    }
    ResetSpeedTreeWindRandom();
    EXPECT_EQ(SpeedTreeWindRandom(), first);
}
} // namespace
