/*
 * Checks the audio outputs, from the WAV file writer down to the arithmetic that paces a real-time
 * device. The stepped writer moves when advance is called, so its file can be compared byte for
 * byte. Clock-paced outputs answer advance with ERR_UNSUPPORTED and are checked for opening,
 * identity and shutdown instead. The output choice outlives a system: SetPlatformOutput comes
 * before System_Create, and tests that change it put the default settings back at their end.
 */
#include "Platform/Audio/AudioOutput.h"

#include "Platform/Audio/OutputInternal.h"
#include "Platform/Audio/Tests/AudioKitTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace
{
using namespace AudioKitTest;

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
}

// Reads four bytes, lowest first: 80 BB 00 00 gives 48000. The top byte is widened to unsigned
// before its shift because a value of 128 or more shifted by 24 does not fit a signed int. The
// caller makes sure that at + 3 is inside the data.
std::uint32_t LE32(const std::vector<unsigned char>& bytes, std::size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t(bytes[at + 3]) << 24);
}

TEST(AudioKitOutput, SteppedWavWriterWritesFloatAndSaturated16Bit)
{
    struct Case
    {
        const char* name;
        WavSampleFormat format;
        unsigned formatTag;
        unsigned bytesPerSample;
    };
    constexpr Case kCases[] = {
        {"float", WavSampleFormat::Float32, 3, 4},
        {"pcm16", WavSampleFormat::PCM16, 1, 2},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvan-audiokit-wav";
    std::filesystem::create_directories(folder);
    for (const Case& c : kCases)
    {
        PlatformOutputSettings settings;
        settings.outputType = OUTPUTTYPE_WAVWRITER_NRT;
        settings.wavPath = (folder / (std::string(c.name) + ".wav")).string();
        settings.wavFormat = c.format;
        SetPlatformOutput(settings);
        System* system = nullptr;
        ASSERT_EQ(System_Create(&system), OK);
        ASSERT_EQ(system->setDSPBufferSize(128, 2), OK);
        ASSERT_EQ(system->init(8, 0, nullptr), OK);
        ChannelGroup* master = nullptr;
        system->getMasterChannelGroup(&master);
        AffineUnit loud;  // 1.5: beyond full scale
        loud.scale = 0.0f;
        loud.offset = 1.5f;
        ASSERT_EQ(master->addDSP(loud.Create(system), nullptr), OK);
        ASSERT_EQ(system->getOutputHandle()->advance(256), OK);
        system->release();

        const std::vector<unsigned char> bytes = ReadFile(settings.wavPath);
        // A 44-byte header and 256 frames of two channels: 2092 bytes for float, 1068 for 16-bit.
        // The checks below index into the bytes, so a wrong size has to stop the test here.
        ASSERT_EQ(bytes.size(), 44u + 256 * 2 * c.bytesPerSample) << c.name;
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF") << c.name;
        EXPECT_EQ(bytes[20], c.formatTag) << c.name;
        EXPECT_EQ(LE32(bytes, 24), 48000u) << c.name;
        EXPECT_EQ(LE32(bytes, 40), 256u * 2 * c.bytesPerSample) << c.name;
        // 16-bit output has to clamp 1.5 to 32767 (bytes FF 7F), while float output keeps the
        // value past full scale.
        if (c.format == WavSampleFormat::PCM16)
            EXPECT_EQ(bytes[44] | (bytes[45] << 8), 32767) << c.name;
        else
        {
            float first = 0;
            std::memcpy(&first, bytes.data() + 44, 4);
            EXPECT_EQ(first, 1.5f) << c.name;
        }
    }
    SetPlatformOutput(PlatformOutputSettings());
    std::filesystem::remove_all(folder);
}

// Both 16-bit writers (the outputs and the library's export) use this: read
// back as s / 32768, every value written comes out as it went in.
TEST(AudioKitOutput, SixteenBitSamplesInvertTheReader)
{
    // A 16-bit integer divided by a power of two is exact in a float, so the whole range can be
    // compared for equality. ASSERT stops at the first mismatch instead of reporting thousands.
    for (int s = -32768; s <= 32767; ++s)
        ASSERT_EQ(FloatToPcm16(static_cast<float>(s) / 32768.0f), s) << s;
    struct Case
    {
        const char* name;
        float sample;
        int pcm;
    };
    // The range is lopsided: -32768 is a valid sample, but 1.0 x 32768 is one more than the
    // largest and saturates.
    const Case cases[] = {
        {"full scale saturates", 1.0f, 32767},
        {"beyond", 1.5f, 32767},
        {"below", -1.5f, -32768},
        {"NaN", std::nanf(""), 0},
        {"infinity", INFINITY, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToPcm16(c.sample), c.pcm) << c.name;
}

TEST(AudioKitOutput, ClockPacedOutputsRefuseAdvance)
{
    std::unique_ptr<Output> output = CreateOutput(OUTPUTTYPE_NOSOUND);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->GetNumDrivers(), 1);
    EXPECT_EQ(output->advance(1024), ERR_UNSUPPORTED);
    EXPECT_EQ(CreateOutput(99), nullptr);
}
} // namespace

namespace
{
// The sound device through SDL's dummy driver, which has one device and
// pulls blocks in real time on its own thread.
TEST(AudioKitOutput, SoundDeviceOpensRendersAndStops)
{
    // SDL reads the variable when it picks its driver, so it is set before the system exists.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    PlatformOutputSettings settings;
    settings.outputType = OUTPUTTYPE_DEVICE;
    SetPlatformOutput(settings);
    System* system = nullptr;
    ASSERT_EQ(System_Create(&system), OK);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), OK);
    EXPECT_EQ(count, 1);
    char name[64] = {};
    GUID first = {};
    GUID again = {};
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &first), OK);
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &again), OK);
    EXPECT_EQ(std::memcmp(&first, &again, sizeof(GUID)), 0);  // stable identity
    ASSERT_EQ(system->init(8, 0, nullptr), OK);
    EXPECT_EQ(system->getOutputHandle()->advance(1024), ERR_UNSUPPORTED);
    ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("live", &group), OK);
    ASSERT_EQ(group->setVolume(0.5f), OK);
    EXPECT_EQ(system->update(), OK);
    system->release();
    SetPlatformOutput(PlatformOutputSettings());
    unsetenv("SDL_AUDIODRIVER");
}
} // namespace


namespace
{
TEST(AudioKitOutput, ClockPacingArithmetic)
{
    struct Case
    {
        const char* name;
        double elapsed;
        std::uint64_t rendered;
        std::uint64_t due;
        std::uint64_t resume;
    };
    // Blocks due are whole blocks: 60 x 48000 / 1024 is 2812.5, so 2812. Rendering resumes at the
    // later of the rendered count and due - 4: the jump goes from 10 to 2808, while 4 due with 1
    // rendered resumes at 1. With fewer than four due the subtraction must not wrap below zero.
    const Case kCases[] = {
        {"not started", 0.0, 0, 0, 0},
        {"clock behind its start", -1.0, 0, 0, 0},
        {"one block", 1024.0 / 48000.0, 0, 1, 0},
        {"half a block", 512.0 / 48000.0, 0, 0, 0},
        {"within the buffers", 4 * 1024.0 / 48000.0, 1, 4, 1},
        // A jump of a minute renders only the last four blocks.
        {"jump", 60.0, 10, 2812, 2808},
        {"nan", std::nan(""), 0, 0, 0},
    };
    for (const Case& c : kCases)
    {
        const std::uint64_t due = PacedBlocksDue(c.elapsed, 48000, 1024);
        EXPECT_EQ(due, c.due) << c.name;
        EXPECT_EQ(PacedResumeBlock(due, c.rendered, 4), c.resume) << c.name;
    }
}
} // namespace
