// The app on its own data, as `make run` plays it: the player runs the road
// of Data/App/road.txt headless on the OpenGL ES device (Mesa), and the track
// it saved is checked against the song's export run through a chain built
// afresh here with the rows and values the road left: the road pauses and
// applies its preset again before saving, so both chains start fresh.

#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/Effects/Tests/MixerTestSupport.h"
#include "App/Scripts/TrackFileWriter.h"
#include "Platform/MediaLibrary/AVAsset.h"
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/MediaLibrary/MediaLibrary.h"
#include "Platform/MediaLibrary/Tests/MediaFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace MixerTests
{
    using namespace AppScripts;
    namespace fs = std::filesystem;

    namespace
    {
        constexpr char kPickedSong[] = "Bright Bells.wav";
        constexpr char kSavedTrack[] = "Bright_Bells.wav";
        // The preset the road steps to from the start one: the built-in
        // bass boost, its boost and frequency knobs.
        constexpr std::int32_t kBassBoostKind = 1;
        constexpr float kBassValues[] = {0.75f, 0.9f};

        std::string ReadText(const fs::path& path)
        {
            std::ifstream in(path);
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }

        // The road's steps, as the road logs them.
        std::vector<std::string> RoadSteps()
        {
            std::vector<std::string> steps;
            std::istringstream lines(ReadText(ORVAN_APP_ROAD));
            std::string line;
            while (std::getline(lines, line))
            {
                const std::size_t first = line.find_first_not_of(" \t");
                if (first != std::string::npos && line[first] != '#')
                    steps.push_back(line.substr(first));
            }
            return steps;
        }

        // The sample rate of a WAV file's header.
        std::int32_t WavRate(const fs::path& path)
        {
            std::ifstream in(path, std::ios::binary);
            unsigned char header[28] = {};
            in.read(reinterpret_cast<char*>(header), sizeof header);
            return std::int32_t(header[24] | header[25] << 8 | header[26] << 16 | header[27] << 24);
        }

        // The song exported as the player's plug-in exports it: mono 16-bit
        // WAV at the player's export rate.
        MediaTest::Pcm ExportOf(const fs::path& folder)
        {
            MPMediaLibrarySetFolder(ORVAN_DEMO_SONGS);
            AVAudioSettings settings;
            settings.numbers[AVFormatIDKey] = kAudioFormatLinearPCM;
            settings.numbers[AVSampleRateKey] = PlayerController::kExportSampleRate;
            settings.numbers[AVNumberOfChannelsKey] = 1;
            settings.numbers[AVChannelLayoutKey] = 1;
            settings.channelLayout = AVChannelLayoutRecord(kAudioChannelLayoutTag_Mono);
            settings.numbers[AVLinearPCMBitDepthKey] = 16;
            settings.numbers[AVLinearPCMIsNonInterleaved] = 0;
            settings.numbers[AVLinearPCMIsFloatKey] = 0;
            settings.numbers[AVLinearPCMIsBigEndianKey] = 0;
            const std::string url =
                "ipod-library://item/item.wav?id=" + std::to_string(MPMediaPersistentIDForPath(kPickedSong));
            const fs::path out = folder / "export.wav";
            EXPECT_EQ(MediaTest::Transcode(url, out.string(), settings, AVFileTypeWAVE), AVAssetWriterStatusCompleted);
            MPMediaLibrarySetFolder("");
            return MediaTest::ReadWav16(out.string());
        }
    }

    class AppRoadTest : public MixerTest
    {
    protected:
        AppRoadTest()
        {
            const fs::path base = fs::temp_directory_path() / "orvan-app-road-XXXXXX";
            std::string pattern = base.string();
            m_Folder = mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
        }
        ~AppRoadTest() override
        {
            std::error_code ignored;
            if (!m_Folder.empty() && !HasFailure())
                fs::remove_all(m_Folder, ignored);
        }

        // What `make run` runs, into this test's folder; the exit status.
        int RunRoad()
        {
            const std::string command = std::string("\"") + ORVAN_PLAYER_PATH + "\" -datafolder \"" + ORVAN_APP_DATA +
                                        "\" -app-home \"" + (m_Folder / "home").string() +
                                        "\" -music-library \"" + ORVAN_DEMO_SONGS + "\" -pick-songs \"" + kPickedSong +
                                        "\" -audio-output \"wav:" + (m_Folder / "sound.wav").string() +
                                        "\" -road \"" + ORVAN_APP_ROAD + "\" -framefolder \"" +
                                        (m_Folder / "shots").string() + "\" > \"" + (m_Folder / "log.txt").string() +
                                        "\" 2>&1";
            const int status = std::system(command.c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }

        fs::path m_Folder;
    };

    TEST_F(AppRoadTest, TheRoadRunsAndItsSavedTrackIsTheExportThroughAFreshChain)
    {
        ASSERT_FALSE(m_Folder.empty());
        ASSERT_EQ(RunRoad(), 0) << ReadText(m_Folder / "log.txt");
        const std::string log = ReadText(m_Folder / "log.txt");
        for (const std::string& step : RoadSteps())
            EXPECT_NE(log.find("Road: " + step + "\n"), std::string::npos) << "the log names no step " << step;
        EXPECT_EQ(log.find("Road failed"), std::string::npos);

        const MediaTest::Pcm saved = MediaTest::ReadWav16((m_Folder / "home/Documents" / kSavedTrack).string());
        const MediaTest::Pcm exported = ExportOf(m_Folder);
        ASSERT_EQ(exported.channels, 1);
        ASSERT_GT(exported.frames(), 0u);
        ASSERT_EQ(saved.rate, exported.rate);
        ASSERT_EQ(saved.channels, exported.channels);
        ASSERT_EQ(saved.samples.size(), exported.samples.size());

        // The chain at the player's output rate, with the preset's row.
        SetOutputRate(WavRate(m_Folder / "sound.wav"));
        MixerScreen screen = Screen();
        Frames(2);
        const Ref<EffectRow> row = screen.chain->AddSlot(kBassBoostKind);
        ASSERT_TRUE(row != nullptr);
        const Ref<MixerSlotBassBoost> bass = Scripting::Cast<MixerSlotBassBoost>(row);
        const Ref<RotaryKnob> knobs[] = {bass->boostKnob, bass->frequencyKnob};
        for (int i = 0; i < 2; ++i)
        {
            knobs[i]->startValue = kBassValues[i];
            knobs[i]->ResetValue();
        }
        Frames(2);

        // As the writer reads the clip: 16-bit values over 32768, in its
        // chunks, each run through the chain, clamped, scaled and truncated.
        const std::int32_t chunk = TrackFileWriter::ChunkValues(exported.channels);
        std::size_t mismatches = 0;
        std::size_t first = 0;
        for (std::size_t at = 0; at < exported.samples.size(); at += std::size_t(chunk))
        {
            const std::size_t n = std::min(std::size_t(chunk), exported.samples.size() - at);
            Scripting::ArrayRef<float> values = Scripting::ArrayRef<float>::New(std::int32_t(n));
            for (std::size_t i = 0; i < n; ++i)
                values[std::int32_t(i)] = float(exported.samples[at + i]) / 32768.0f;
            screen.chain->ProcessBuffer(values, exported.channels);
            for (std::size_t i = 0; i < n; ++i)
            {
                if (TrackFileWriter::ToSample(values[std::int32_t(i)]) != saved.samples[at + i] && mismatches++ == 0)
                    first = at + i;
            }
        }
        EXPECT_EQ(mismatches, 0u) << "first at value " << first;
        // The chain changed the sound: the test compares something.
        EXPECT_NE(saved.samples, exported.samples);
    }
}
