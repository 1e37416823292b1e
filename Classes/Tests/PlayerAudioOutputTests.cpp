// The player's -audio-output switch, as start-up applies it before the audio
// manager takes its output.

#include "Classes/PlayerAudioOutput.h"
#include "Platform/Audio/AudioOutput.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
// Saves and restores the two pieces of process-wide state these tests change, the SDL_AUDIODRIVER
// environment variable and the platform output settings. Without that, one test's driver or output
// would carry over into the next test of the same process.
class PlayerAudioOutputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        m_HadDriver = driver != nullptr;
        // The text is copied because a later setenv may invalidate the pointer getenv returned.
        // The flag beside it records whether the variable existed at all, so TearDown can unset it
        // instead of leaving an empty one behind.
        m_Driver = m_HadDriver ? driver : "";
    }
    void TearDown() override
    {
        AudioKit::SetPlatformOutput(AudioKit::PlatformOutputSettings());
        if (m_HadDriver)
            setenv("SDL_AUDIODRIVER", m_Driver.c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }

private:
    bool m_HadDriver = false;
    std::string m_Driver;
};
} // namespace

TEST_F(PlayerAudioOutputTest, ValuesPickTheOutput)
{
    struct Case
    {
        const char* name;
        const char* value;
        bool accepted;
        int outputType;
        const char* message;
    };
    const Case cases[] = {
        {"no sound", "nosound", true, AudioKit::OUTPUTTYPE_NOSOUND, nullptr},
        {"wav", "wav:sound/demo.wav", true, AudioKit::OUTPUTTYPE_WAVWRITER, "writing the sound to"},
        // Refused values keep what was there (the WAV writer of the row above).
        {"wav without a path", "wav:", false, AudioKit::OUTPUTTYPE_WAVWRITER, "unknown -audio-output 'wav:'"},
        {"unknown", "speakers", false, AudioKit::OUTPUTTYPE_WAVWRITER, "unknown -audio-output 'speakers'"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        EXPECT_EQ(ApplyAudioOutputSwitch(c.value), c.accepted) << c.name;
        EXPECT_EQ(AudioKit::GetPlatformOutput().outputType, c.outputType) << c.name;
        // A null message means the row makes no claim about the log, not that the log must be
        // empty.
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.message)) << c.name;
        }
    }
    // Start-up changes the working directory later: the path is absolute.
    const std::filesystem::path written = AudioKit::GetPlatformOutput().wavPath;
    // This is still the path of the second row: the refused 'wav:' and 'speakers' must not have
    // cleared or replaced it.
    EXPECT_TRUE(written.is_absolute());
    EXPECT_EQ(written, std::filesystem::absolute("sound/demo.wav"));
}

TEST_F(PlayerAudioOutputTest, DeviceFallsBackWithAMessageWhereThereIsNone)
{
    struct Case
    {
        const char* name;
        const char* driver; // the sound layer's driver
        int outputType;
        bool warns;
    };
    const Case cases[] = {
        // The sound layer's silent driver offers one device.
        {"a device", "dummy", AudioKit::OUTPUTTYPE_DEVICE, false},
        {"no device", "no-such-driver", AudioKit::OUTPUTTYPE_NOSOUND, true},
    };
    for (const Case& c : cases)
    {
        // Set before the switch is applied, since the outcome of "device" depends on the driver
        // named here.
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        ScopedLogCapture log;
        // A missing device does not refuse the value: the call returns true in both rows, and only
        // the output type and the log tell them apart.
        EXPECT_TRUE(ApplyAudioOutputSwitch("device")) << c.name;
        EXPECT_EQ(AudioKit::GetPlatformOutput().outputType, c.outputType) << c.name;
        EXPECT_EQ(log.Contains("no sound device found"), c.warns) << c.name;
    }
}
