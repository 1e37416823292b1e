/*
 * Checks what the manager does while it runs: pause accounting, scheduled starts, listeners,
 * output device changes and the configuration callback, along with a few pure calculations. Time
 * is the library's DSP clock, which moves only when a test advances the mixer, so expected clocks
 * are exact numbers. Device changes come from replacing the list of fake drivers, and the manager
 * notices them in its next update. Sources and listeners are local objects that a test must remove
 * again before it ends.
 */
#include "Runtime/Audio/AudioManager.h"

#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
class AudioUpdateTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        // Blocks of 1000 frames put the clock where the cases want it.
        m_Manager->SetDSPBufferSize(1000);
        Start();
        ASSERT_NE(System(), nullptr);
    }
};

// The clock runs on during a pause, and paused time is counted once however many pause flags are
// set. Here the first flag is set at 1000, the second at 3000, and the last one is cleared at
// 5000, which gives 5000 - 1000 = 4000 ticks.
TEST_F(AudioUpdateTest, PauseAccountingOnTheDSPClock)
{
    Advance(1000);
    m_Manager->SetPause(true);
    Advance(2000);
    // A second pause flag does not move the pause start.
    m_Manager->SetPlayerPause(true);
    Advance(2000);
    m_Manager->SetPause(false);
    // One flag is still set, so the pause is not over and nothing has been added yet.
    EXPECT_EQ(m_Manager->GetAccumulatedPauseTicks(), 0u);
    EXPECT_EQ(m_Manager->GetDSPClock(), 5000u);
    m_Manager->SetPlayerPause(false);
    EXPECT_EQ(m_Manager->GetAccumulatedPauseTicks(), 4000u);

    EXPECT_FALSE(m_Manager->GetSourcePaused(false));
    m_Manager->SetPause(true);
    EXPECT_TRUE(m_Manager->GetSourcePaused(false));
    // With true as argument the answer stays false although the pause flag is set.
    EXPECT_FALSE(m_Manager->GetSourcePaused(true));
}

// A positive time is a point on a time line without pauses, a negative one a delay from now, and 0
// means no scheduled start. Paused ticks are added to the first kind but not to the second.
TEST_F(AudioUpdateTest, ScheduledStartsLandOnExactClocks)
{
    // 24000 paused ticks: paused at 1000, resumed at 25000.
    Advance(1000);
    m_Manager->SetPause(true);
    Advance(24000);
    m_Manager->SetPause(false);
    ASSERT_EQ(m_Manager->GetAccumulatedPauseTicks(), 24000u);

    RecordingSource absolute;
    RecordingSource delayed;
    RecordingSource now;
    m_Manager->ScheduleSource(&absolute, 2.0);
    m_Manager->ScheduleSource(&delayed, -0.5);
    m_Manager->ScheduleSource(&now, 0.0);
    RecordingListener listener;
    m_Manager->AddAudioListener(&listener);
    m_Manager->Update();

    // 2.0 seconds at 48000 are 96000 ticks, and the 24000 paused ticks move that to 120000.
    EXPECT_EQ(absolute.startClocks, std::vector<std::uint64_t>{120000});
    // The clock stands at 25000 after the pause, and half a second adds 24000, which gives 49000.
    EXPECT_EQ(delayed.startClocks, std::vector<std::uint64_t>{25000 + 24000});
    EXPECT_TRUE(now.startClocks.empty());
    // All three moved to the playing list, applied and updated in order.
    for (RecordingSource* source : {&absolute, &delayed, &now})
    {
        EXPECT_EQ(source->applied, 1);
        EXPECT_EQ(source->updates, 1);
        EXPECT_TRUE(source->m_SourceNode.IsLinked());
        EXPECT_FALSE(source->m_ScheduledNode.IsLinked());
    }
    EXPECT_EQ(listener.updates, 1);
    m_Manager->FixedUpdate();
    EXPECT_EQ(listener.fixedUpdates, 1);
    EXPECT_EQ(absolute.fixedUpdates, 1);

    // The lists link nodes inside the sources themselves, so each one has to be taken out while it
    // still exists.
    m_Manager->RemoveAudioSource(&absolute);
    m_Manager->RemoveAudioSource(&delayed);
    m_Manager->RemoveAudioSource(&now);
    m_Manager->RemoveAudioListener(&listener);
}

// Converting a double that is out of range to an unsigned integer is undefined in C++, so the
// function has to handle negative, NaN and huge values before the cast. They become 0, 0 and the
// largest tick.
TEST(AudioScheduling, SecondsToTicksSaturates)
{
    struct Case
    {
        const char* name;
        double seconds;
        std::uint64_t ticks;
    };
    const Case kCases[] = {
        {"two seconds", 2.0, 96000},
        {"negative", -1.0, 0},
        {"nan", std::nan(""), 0},
        {"huge", 1e300, std::numeric_limits<std::uint64_t>::max()},
        {"infinite", INFINITY, std::numeric_limits<std::uint64_t>::max()},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SecondsToDSPTicks(c.seconds, 48000), c.ticks) << c.name;
}

// Listeners behave like a stack here: removing the newest makes the one before it current again.
TEST_F(AudioUpdateTest, ListenersAnswerTheLastAdded)
{
    RecordingListener first;
    RecordingListener second;
    EXPECT_EQ(m_Manager->GetAudioListener(), nullptr);
    m_Manager->AddAudioListener(&first);
    m_Manager->AddAudioListener(&second);
    EXPECT_EQ(m_Manager->GetAudioListener(), &second);
    m_Manager->RemoveAudioListener(&second);
    EXPECT_EQ(m_Manager->GetAudioListener(), &first);
    m_Manager->RemoveAudioListener(&first);
}

const AudioKit::GUID kGuidA = {0xA, 1, 2, {3}};
const AudioKit::GUID kGuidB = {0xB, 1, 2, {3}};
const AudioKit::GUID kGuidBroken = {0xC, 1, 2, {3}};

// Offers three drivers, at index 0, 1 and 2. The third is listed like the others but fails when it
// is initialised, which allows a failed switch to be tested.
class AudioDeviceTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        AudioKit::SetPlatformFakeDrivers({
            {"A", kGuidA},
            {"B", kGuidB},
            {"Broken", kGuidBroken, AudioKit::CAPS_NONE, AudioKit::SPEAKERMODE_STEREO, 48000, AudioKit::ERR_OUTPUT_INIT},
        });
        Start();
        ASSERT_NE(System(), nullptr);
    }

    // Starts at -1, which is no valid index, so a failed query cannot pass for driver 0.
    int Driver()
    {
        int driver = -1;
        System()->getDriver(&driver);
        return driver;
    }
};

TEST_F(AudioDeviceTest, SetOutputDeviceByGuid)
{
    EXPECT_TRUE(m_Manager->SetOutputDevice(&kGuidB));
    EXPECT_EQ(Driver(), 1);
    EXPECT_EQ(std::memcmp(m_Manager->GetOutputDeviceId(), &kGuidB, 16), 0);
    EXPECT_TRUE(m_Manager->IsConfigurationChanged());
    // Running the callback also clears the changed flag. Without this the check after the next
    // call would still see the flag from the first switch.
    m_Manager->InvokeOnAudioConfigurationChanged();

    // The current device again: nothing changes.
    EXPECT_TRUE(m_Manager->SetOutputDevice(&kGuidB));
    EXPECT_FALSE(m_Manager->IsConfigurationChanged());

    // Error 60 on the matching driver puts the previous one back.
    EXPECT_FALSE(m_Manager->SetOutputDevice(&kGuidBroken));
    EXPECT_EQ(Driver(), 1);
    // The mixer must still run after the failed switch, not just report the old driver.
    Advance(1024);

    const AudioKit::GUID unknown = {0xD, 0, 0, {0}};
    EXPECT_FALSE(m_Manager->SetOutputDevice(&unknown));

    // All zero: driver 0, stored id cleared.
    const std::uint8_t zero[16] = {};
    EXPECT_TRUE(m_Manager->SetOutputDevice(zero));
    EXPECT_EQ(Driver(), 0);
    EXPECT_EQ(std::memcmp(m_Manager->GetOutputDeviceId(), zero, 16), 0);
}

// The stored device is followed by its id and not by its index, as the index changes when the list
// does. Only when the id is no longer in the list does the manager restart the library.
TEST_F(AudioDeviceTest, DeviceListChangesFollowTheStoredDeviceOrRestart)
{
    // Static, so that the lambda can use it without a capture. A lambda with captures could not be
    // turned into the plain function pointer that is registered below.
    static int s_Calls;
    s_Calls = 0;
    auto counter = [] { ++s_Calls; };
    GlobalCallbacks::Get().audioConfigurationChanged.Register(+counter);

    ASSERT_TRUE(m_Manager->SetOutputDevice(&kGuidB));
    m_Manager->Update();
    EXPECT_EQ(s_Calls, 1);

    // B moves to index 0: the system callback finds it again.
    AudioKit::SetPlatformFakeDrivers({{"B", kGuidB}, {"A", kGuidA}});
    m_Manager->Update();
    EXPECT_EQ(s_Calls, 2);
    EXPECT_EQ(Driver(), 0);

    // B is gone: the same update restarts the library after the library's
    // own update has reported the change.
    Advance(1024);
    AudioKit::SetPlatformFakeDrivers({{"A", kGuidA}});
    {
        ScopedLogCapture log;
        m_Manager->Update();
        EXPECT_TRUE(log.Contains("Default audio device was changed, but the audio system failed to initialize it "
                                 "(No errors.). Attempting to reset sound system."));
    }
    EXPECT_FALSE(m_Manager->IsResetRequested());
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);  // a new start
    // The lost device and the restart together give one more callback, not two.
    EXPECT_EQ(s_Calls, 3);
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(+counter);
}

// The first call runs the script, which calls again and runs it a second time. The third call
// comes from inside that second run and is refused, so the script runs twice and one message is
// logged.
TEST_F(AudioDeviceTest, ThirdNestedConfigurationCallIsRefused)
{
    static int s_Runs;
    s_Runs = 0;
    // A script that reconfigures from inside its callback.
    auto reconfigure = [] {
        ++s_Runs;
        AudioManager& manager = GetAudioManager();
        manager.SetConfigurationChanged(false);
        manager.InvokeOnAudioConfigurationChanged();
    };
    GlobalCallbacks::Get().audioConfigurationChanged.Register(+reconfigure);
    ScopedLogCapture log;
    m_Manager->SetConfigurationChanged(false);
    m_Manager->InvokeOnAudioConfigurationChanged();
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(+reconfigure);
    EXPECT_EQ(s_Runs, 2);
    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(messages[0].rfind("It appears that OnAudioConfigurationChanged is being called recursively", 0), 0u);
}

// The callback is static and can be called without a manager. For a created thread the last
// argument decides the answer: a value that is not null gives ERR_INVALID_PARAM.
TEST(AudioManagerHelpers, SystemCallbackTypes)
{
    int marker = 0;
    EXPECT_EQ(AudioManager::SystemCallback(nullptr, AudioKit::SYSTEM_CALLBACKTYPE_THREADCREATED, nullptr, &marker),
              AudioKit::ERR_INVALID_PARAM);
    EXPECT_EQ(AudioManager::SystemCallback(nullptr, AudioKit::SYSTEM_CALLBACKTYPE_THREADCREATED, nullptr, nullptr),
              AudioKit::OK);
    EXPECT_EQ(AudioManager::SystemCallback(nullptr, 3, nullptr, nullptr), AudioKit::OK);
}

// Stores the position it was asked for through the user pointer, so the test can check what the
// manager passed in. The fixed result of 0.25 is easy to recognise as the gain.
float Curve(void* userData, float t)
{
    *static_cast<float*>(userData) = t;
    return 0.25f;
}

TEST_F(AudioManagerTest, RolloffGain)
{
    struct Case
    {
        const char* name;
        float scale;
        int mode;
        float minDistance, maxDistance, distance;
        float expected;
    };
    // Mode 0 fits 1 / (1 + scale * (distance - min)), so scale 2 at distance 3 gives 1 / 5 = 0.2,
    // and inside the minimum distance the gain stays 1. Mode 1 falls in a straight line, (11 - 6)
    // / (11 - 1) = 0.5, and stays 0 beyond the maximum. Equal distances, a custom maximum of 0 and
    // an unlisted mode give 1, which avoids a division by zero.
    constexpr Case kCases[] = {
        {"log scale 2", 2.0f, 0, 1.0f, 500.0f, 3.0f, 0.2f},
        {"log at 0", 1.0f, 0, 1.0f, 500.0f, 0.0f, 1.0f},
        {"log far", 1.0f, 0, 1.0f, 500.0f, 4.0f, 0.25f},
        {"linear half", 1.0f, 1, 1.0f, 11.0f, 6.0f, 0.5f},
        {"linear beyond", 1.0f, 1, 1.0f, 11.0f, 20.0f, 0.0f},
        {"linear min = max", 1.0f, 1, 5.0f, 5.0f, 6.0f, 1.0f},
        {"custom max 0", 1.0f, 2, 1.0f, 0.0f, 6.0f, 1.0f},
        {"custom curve", 1.0f, 2, 1.0f, 10.0f, 5.0f, 0.25f},
        {"other mode", 1.0f, 7, 1.0f, 10.0f, 5.0f, 1.0f},
    };
    for (const Case& c : kCases)
    {
        m_Manager->SetRolloffScale(c.scale);
        float t = -1.0f;
        EXPECT_FLOAT_EQ(m_Manager->CalculateRolloffGain(c.mode, c.minDistance, c.maxDistance, c.distance, &Curve, &t),
                        c.expected)
            << c.name;
        // The curve gets the distance as a share of the maximum, 5 / 10 = 0.5 here. With a maximum
        // of 0 there is no such share, so that row is left out.
        if (c.mode == 2 && c.maxDistance > 0.0f)
        {
            EXPECT_EQ(t, c.distance / c.maxDistance) << c.name;
        }
    }
}

// The factor follows 1 - (1 - a)^(1 / b): for a = 0.75 and b = 2 that is 1 - sqrt(0.25) = 0.5, and
// for b = 1 it is a itself. A b that is zero, negative or NaN gives 1.
TEST(AudioManagerHelpers, SmoothingFactor)
{
    struct Case
    {
        const char* name;
        float a, b;
        float expected;
    };
    const Case kCases[] = {
        {"exact half", 0.75f, 2.0f, 0.5f},
        {"b zero", 0.3f, 0.0f, 1.0f},
        {"b negative", 0.3f, -1.0f, 1.0f},
        {"b nan", 0.3f, std::nanf(""), 1.0f},
        {"b one", 0.5f, 1.0f, 0.5f},
    };
    // These rows must match exactly, while the check after them allows a difference of 0.002.
    for (const Case& c : kCases)
        EXPECT_EQ(AudioManager::ComputeSmoothingFactor(c.a, c.b), c.expected) << c.name;
    // Close to the exact formula elsewhere.
    EXPECT_NEAR(AudioManager::ComputeSmoothingFactor(0.1f, 3.0f), 1.0f - std::pow(0.9f, 1.0f / 3.0f), 2e-3f);
}
} // namespace
