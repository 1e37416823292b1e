// The app on its own data, as `make run` plays it: the player runs the road
// of Data/App/road.txt headless on the OpenGL ES device (Mesa), and the track
// it saved is checked against the song's export run through a chain built
// afresh here with the rows and values the road left: the road pauses and
// applies its preset again before saving, so both chains start fresh.

#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/Effects/Tests/MixerShots.h"
#include "App/Scripts/Effects/Tests/MixerTestSupport.h"
#include "App/Scripts/Effects/Tests/RoadScreens.h"
#include "App/Scripts/TrackFileWriter.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Platform/MediaLibrary/AVAsset.h"
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/MediaLibrary/MediaLibrary.h"
#include "Platform/MediaLibrary/Tests/MediaFixtures.h"
#include "Tests/Support/GlyphInk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace MixerTests
{
    using namespace AppScripts;
    namespace fs = std::filesystem;

    namespace
    {
        // The song's title goes beyond ASCII: its row, the saved message
        // and the saved file's name keep every character.
        constexpr char kPickedSong[] = "Café 日本 ☃ Ünïcödé.wav";
        constexpr char kPickedTitle[] = "Café 日本 ☃ Ünïcödé";
        constexpr char kSavedTrack[] = "Café_日本_☃_Ünïcödé.wav";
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

    // The road runs once for the program's tests: what `make run` runs,
    // into a folder of its own.
    class AppRoadTest : public MixerTest
    {
    protected:
        struct Run
        {
            fs::path folder;
            int status = -1;
            std::string log;
        };

        // The player on the app's data in a fresh folder, as `make run` runs
        // it, with a road, a music library, the picker's answer and a
        // command to run it under (a limit); its log comes through a pipe,
        // which no file size limit stops, and is kept beside the run.
        // prepareHome, when given, lays out the app's home before the run.
        static Run RunPlayer(const std::string& road, const std::string& library, const std::string& prefix = "",
                             const std::function<void(const fs::path& home)>& prepareHome = {})
        {
            Run run;
            std::string pattern = (fs::temp_directory_path() / "orvan-app-road-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                return run;
            run.folder = pattern;
            if (prepareHome)
                prepareHome(run.folder / "home");
            const std::string player = std::string("\"") + ORVAN_PLAYER_PATH + "\" -datafolder \"" + ORVAN_APP_DATA +
                                       "\" -app-home \"" + (run.folder / "home").string() + "\" -music-library \"" +
                                       library + "\" -pick-songs \"" + kPickedSong + "\" -audio-output \"wav:" +
                                       (run.folder / "sound.wav").string() + "\" -road \"" + road +
                                       "\" -framefolder \"" + (run.folder / "shots").string() + "\"";
            // Read here to its end: the pipe closes when the player and
            // everything it started have let go of it.
            FILE* pipe = popen((prefix + player + " 2>&1").c_str(), "r");
            if (pipe == nullptr)
                return run;
            char buffer[65536];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                run.log.append(buffer, n);
            const int status = pclose(pipe);
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::ofstream(run.folder / "log.txt", std::ios::binary) << run.log;
            return run;
        }

        // Made once and never freed: a static would be destroyed after the
        // engine's heap has ended, which loses its path's blocks.
        static const Run*& RoadRunSlot()
        {
            static const Run* s_Run = nullptr;
            return s_Run;
        }

        static const Run& RoadRun()
        {
            if (RoadRunSlot() == nullptr)
                RoadRunSlot() = new Run(RunPlayer(ORVAN_APP_ROAD, ORVAN_DEMO_SONGS));
            return *RoadRunSlot();
        }

        static void TearDownTestSuite()
        {
            // Kept for a look when a test failed; a program that ran only the
            // other roads has none to remove.
            const Run* run = RoadRunSlot();
            if (run != nullptr && !run->folder.empty() && !testing::UnitTest::GetInstance()->failed_test_count())
            {
                std::error_code ignored;
                fs::remove_all(run->folder, ignored);
            }
        }

        // The road's shots (below).
        static void ExpectAShotOfEachScreen();
        static void ExpectTheMainTitleAsFreeTypeDrawsIt();
        static void ExpectTheSongsTitleAsFreeTypeDrawsIt();
        static void ExpectEveryLabelWholeOnEveryScreen();
        static void ExpectTheBarToFollowThePosition();
        static void ExpectTheBrowserToScrollToAFolderAndOpenIt();

        static FrameImage Shot(const char* name)
        {
            FrameImage image;
            EXPECT_TRUE(ReadPNG((RoadRun().folder / "shots" / (std::string(name) + ".png")).string(), image)) << name;
            return image;
        }
    };

    TEST_F(AppRoadTest, TheRoadRunsKeepsItsShotsAndSavesTheExportThroughAFreshChain)
    {
        const Run& run = RoadRun();
        ASSERT_FALSE(run.folder.empty());
        ASSERT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        const std::string& log = run.log;
        for (const std::string& step : RoadSteps())
            EXPECT_NE(log.find("Road: " + step + "\n"), std::string::npos) << "the log names no step " << step;
        EXPECT_EQ(log.find("Road failed"), std::string::npos);
        // The app's data holds the built-in GUI skin that every GUI pass of
        // the start screen and the ad client asks for.
        EXPECT_EQ(log.find("GameSkin/GameSkin.guiskin could not be loaded"), std::string::npos);
        EXPECT_NE(log.find("StartScreenMessage: loading the next scene"), std::string::npos) << "the start screen moved on";

        EXPECT_TRUE(fs::exists(run.folder / "home/Documents" / kSavedTrack)) << "the saved file keeps the title";
        const MediaTest::Pcm saved = MediaTest::ReadWav16((run.folder / "home/Documents" / kSavedTrack).string());
        const MediaTest::Pcm exported = ExportOf(run.folder);
        ASSERT_EQ(exported.channels, 1);
        ASSERT_GT(exported.frames(), 0u);
        ASSERT_EQ(saved.rate, exported.rate);
        ASSERT_EQ(saved.channels, exported.channels);
        ASSERT_EQ(saved.samples.size(), exported.samples.size());

        // The chain at the player's output rate, with the preset's row.
        SetOutputRate(WavRate(run.folder / "sound.wav"));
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

        // One run of the road serves these too: it takes seconds.
        ExpectAShotOfEachScreen();
        ExpectTheMainTitleAsFreeTypeDrawsIt();
        ExpectTheSongsTitleAsFreeTypeDrawsIt();
        ExpectTheMixerScreensAsDrawn((run.folder / "shots").string());
        ExpectEveryLabelWholeOnEveryScreen();
        ExpectTheBarToFollowThePosition();
        ExpectTheBrowserToScrollToAFolderAndOpenIt();
    }
}

namespace MixerTests
{
    // The shots of the road: the start screen, the main screen with the
    // picked song's row, the mixer, a preset, the bar half way and after a
    // tap, the preset options, a window (the save's size check), the saved
    // message, the file browser and a folder opened in it.
    const char* const kShots[] = {"start",   "main",   "mixer", "preset", "progress", "seeked",
                                  "options", "window", "saved", "browser", "folder"};

    // A shot of each screen the road passes, each a frame of the screen's
    // size and each its own picture, with its layout beside it.
    void AppRoadTest::ExpectAShotOfEachScreen()
    {
        std::vector<std::uint64_t> hashes;
        for (const char* name : kShots)
        {
            const FrameImage image = Shot(name);
            EXPECT_GT(image.width, 0) << name;
            EXPECT_GT(image.height, image.width) << name << ": the app is upright";
            hashes.push_back(HashFrame(image));
        }
        std::sort(hashes.begin(), hashes.end());
        EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end()) << "two shots show the same picture";
        // A picture and a layout for each shot, nothing else.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(RoadRun().folder / "shots"))
            ++files;
        EXPECT_EQ(files, 2 * std::size(kShots));
        for (const char* name : kShots)
            EXPECT_TRUE(fs::exists(RoadRun().folder / "shots" / (std::string(name) + ".layout"))) << name;
    }

    // The main screen's title, as the device drew it from the app's font
    // data (DejaVu Sans baked at 24 pixels), against FreeType's rendering of
    // the text alone: the ink overlaps and carries the label's colour.
    void AppRoadTest::ExpectTheMainTitleAsFreeTypeDrawsIt()
    {
        const FrameImage main = Shot("main");
        const GlyphInk::Coverage reference = GlyphInk::RasteriseAlone(
            "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 24, "Orvan Player", GlyphInk::Kerning::Face);
        ASSERT_GT(main.width, 0);
        ASSERT_GT(reference.width, 0);
        // The title's box: 160 x 50 units about (0, 610), a unit a pixel,
        // y up from the screen's centre.
        const int centreX = main.width / 2;
        const int centreY = main.height / 2 - 610;
        EXPECT_TRUE(GlyphInk::Matches(main, {centreX - 80, centreY - 25, centreX + 80, centreY + 25},
                                      {0.85f, 0.87f, 0.9f, 1.0f}, reference, 0.6f, 0.1f));
    }

    // The picked song's title in its row on the main screen and in the
    // saved message, as the device drew them from the app's dynamic font
    // (DejaVu Sans at 18 pixels, CJK from the fallback face), against
    // FreeType's rendering of each text alone over the same faces: every
    // character is drawn, in the label's colour over what lies under it.
    // The road says where each label lies.
    void AppRoadTest::ExpectTheSongsTitleAsFreeTypeDrawsIt()
    {
        const std::vector<std::string> faces = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"};
        struct Seen
        {
            const char* shot;
            const char* label;
            std::string text;
        };
        const Seen seen[] = {
            {"main", "TrackRow2/Title", kPickedTitle},
            {"saved", "MessageWindow(Clone)/Label", std::string(TrackFileWriter::kSavedText) + kSavedTrack},
        };
        for (const Seen& s : seen)
        {
            SCOPED_TRACE(s.label);
            const std::string said = std::string("Road: ") + s.label + " lies at (";
            const std::size_t at = RoadRun().log.find(said);
            ASSERT_NE(at, std::string::npos) << "the road does not say where " << s.label << " lies";
            GlyphInk::Region region{};
            ASSERT_EQ(std::sscanf(RoadRun().log.c_str() + at + said.size(), "%d, %d)-(%d, %d)", &region.x0, &region.y0,
                                  &region.x1, &region.y1),
                      4);
            const FrameImage shot = Shot(s.shot);
            // A little room for ink at the edges of the label's box.
            region = {std::max(0, region.x0 - 2), std::max(0, region.y0 - 2), std::min(shot.width, region.x1 + 2),
                      std::min(shot.height, region.y1 + 2)};
            const GlyphInk::Coverage reference = GlyphInk::RasteriseAlone(faces, 18, s.text, GlyphInk::Kerning::None);
            ASSERT_GT(reference.width, 0) << "the faces are not installed";
            EXPECT_TRUE(GlyphInk::Matches(shot, region, {0.85f, 0.87f, 0.9f, 1.0f}, reference, 0.6f, 0.1f,
                                          GlyphInk::CommonColor(shot, region)));
        }
    }

    // On every screen, each label a person can see: its glyphs lie inside
    // its own widget and its panels' clip, and the shot shows its text
    // there as FreeType draws it alone.
    void AppRoadTest::ExpectEveryLabelWholeOnEveryScreen()
    {
        const std::string shots = (RoadRun().folder / "shots").string();
        for (const char* name : kShots)
        {
            ShotLayout::Shot shot;
            ASSERT_TRUE(ShotLayout::ReadShot(shots, name, shot));
            EXPECT_TRUE(RoadScreens::LabelsAreWhole(name, shot));
        }
    }

    // The playback bar, as drawn: empty before anything plays, at the
    // place the song had reached when it was paused, and a quarter along
    // after a tap there, where the song then is.
    void AppRoadTest::ExpectTheBarToFollowThePosition()
    {
        constexpr char kSlider[] = "/PlaybackProgress/PlaybackSlider";
        // The fill's sprite keeps its rounded ends in a 10-pixel border,
        // which the thumb's way is inset by.
        constexpr float kBorder = 10.0f;
        const std::string shots = (RoadRun().folder / "shots").string();
        // A shot and the bar's value in it.
        const auto read = [&](const char* name, ShotLayout::Shot& shot) -> float {
            EXPECT_TRUE(ShotLayout::ReadShot(shots, name, shot));
            for (const ShotLayout::Value& value : shot.layout.values)
            {
                if (value.path.size() >= std::strlen(kSlider) &&
                    value.path.compare(value.path.size() - std::strlen(kSlider), std::string::npos, kSlider) == 0)
                    return value.value;
            }
            ADD_FAILURE() << name << ": the layout holds no value of the bar";
            return -1.0f;
        };

        ShotLayout::Shot start;
        EXPECT_EQ(read("main", start), 0.0f);
        EXPECT_TRUE(RoadScreens::BarShows("main", start, kSlider, 0.0f, kBorder));

        // Where the song stood when it was paused: the bar's value, which
        // the time beside the bar says too.
        ShotLayout::Shot half;
        const float halfValue = read("progress", half);
        EXPECT_GT(halfValue, 0.2f);
        EXPECT_LT(halfValue, 0.8f);
        const std::vector<const ShotLayout::Entry*> time = RoadScreens::Ending(half.layout, "/PlayerScreen/Time");
        ASSERT_EQ(time.size(), 1u);
        // The song is 3 seconds long.
        EXPECT_EQ(time[0]->text, "00:0" + std::to_string(int(halfValue * 3.0f)));
        EXPECT_TRUE(RoadScreens::BarShows("progress", half, kSlider, halfValue, kBorder));

        // The tap a quarter along moved the song there (the song's end moved
        // it back to the start before).
        const std::string& log = RoadRun().log;
        const std::size_t tap = log.find("Road: tap PlaybackSlider");
        ASSERT_NE(tap, std::string::npos);
        const std::size_t moved = log.find("PlayerController: moved to ", tap);
        ASSERT_NE(moved, std::string::npos);
        float to = 0.0f, of = 0.0f;
        ASSERT_EQ(std::sscanf(log.c_str() + moved, "PlayerController: moved to %f s of %f s", &to, &of), 2);
        EXPECT_NEAR(to / of, 0.25f, 0.01f);
        ShotLayout::Shot seeked;
        EXPECT_NEAR(read("seeked", seeked), to / of, 0.001f);
        EXPECT_TRUE(RoadScreens::BarShows("seeked", seeked, kSlider, to / of, kBorder));
    }

    // The browser starts at the top of the file system and shows twelve
    // rows; "usr" lies further down the list, and the road scrolled to it
    // and opened it: the folder's own entries are listed, the upward item
    // first.
    void AppRoadTest::ExpectTheBrowserToScrollToAFolderAndOpenIt()
    {
        const std::string shots = (RoadRun().folder / "shots").string();
        // A list's rows, top first.
        const auto rows = [](const ShotLayout::Shot& shot) {
            std::vector<const ShotLayout::Entry*> labels;
            for (const ShotLayout::Entry& e : shot.layout.entries)
            {
                if (e.label && e.path.find("/View/Grid/") != std::string::npos)
                    labels.push_back(&e);
            }
            std::sort(labels.begin(), labels.end(), [](const ShotLayout::Entry* a, const ShotLayout::Entry* b) {
                return a->rect.y0 < b->rect.y0;
            });
            return labels;
        };
        ShotLayout::Shot browser;
        ASSERT_TRUE(ShotLayout::ReadShot(shots, "browser", browser));
        const std::vector<const ShotLayout::Entry*> top = rows(browser);
        const auto found =
            std::find_if(top.begin(), top.end(), [](const ShotLayout::Entry* e) { return e->text == "usr"; });
        ASSERT_NE(found, top.end()) << "the top folder lists usr";
        EXPECT_GE(found - top.begin(), 8) << "usr lies below the eighth row";
        EXPECT_GE((*found)->rect.y0, (*found)->clip.y1) << "usr lies below the rows shown";

        ShotLayout::Shot folder;
        ASSERT_TRUE(ShotLayout::ReadShot(shots, "folder", folder));
        std::vector<std::string> items;
        for (const ShotLayout::Entry* e : rows(folder))
            items.push_back(e->text);
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front(), "..");
        EXPECT_NE(std::find(items.begin(), items.end(), "share"), items.end()) << "the folder is /usr";
        EXPECT_EQ(RoadScreens::Ending(folder.layout, "/View/Grid//usr/share/Label").size(), 1u);
    }
}

namespace MixerTests
{
    // Bad input on the road, one kind each: the message is on the screen
    // (in a shot), the run ends as it should, and tracks saved before stay.
    TEST_F(AppRoadTest, AnUnreadableSongIsSaidSoAndTheAppGoesOn)
    {
        // The demo songs, with the picked one marked unreadable.
        std::string pattern = (fs::temp_directory_path() / "orvan-unreadable-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path library = pattern;
        fs::copy(ORVAN_DEMO_SONGS, library, fs::copy_options::recursive);
        std::ofstream(library / "library.json") << "{\"" << kPickedSong << "\": {\"readable\": false}}";

        const Run run = RunPlayer(ORVAN_ROADS "/unreadable-song.txt", library.string());
        // Status 0: the road took every step (its last, a back key, quits
        // the app) and none failed.
        EXPECT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(run.log.find("Road failed"), std::string::npos);
        EXPECT_EQ(run.log.find("PlayerController: exporting"), std::string::npos) << "nothing is exported";
        FrameImage shot;
        EXPECT_TRUE(ReadPNG((run.folder / "shots/unreadable.png").string(), shot));
        std::error_code ignored;
        fs::remove_all(library, ignored);
        if (!HasFailure())
            fs::remove_all(run.folder, ignored);
    }

    TEST_F(AppRoadTest, AChainLongerThanItsViewScrollsToEachNewRowAndUnderAFinger)
    {
        const Run run = RunPlayer(ORVAN_ROADS "/mixer-rows.txt", ORVAN_DEMO_SONGS);
        // Status 0: the road took every step (its last, a back key, quits
        // the app) and none failed.
        EXPECT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(run.log.find("Road failed"), std::string::npos);
        ExpectALongChainToScroll((run.folder / "shots").string());
        std::error_code ignored;
        if (!HasFailure())
            fs::remove_all(run.folder, ignored);
    }

    TEST_F(AppRoadTest, ASongFolderRemovedMidExportIsSaidSoAndTheEarlierTrackStays)
    {
        // A library of its own: the road removes the picked song's folder,
        // the library's own, once the export has read its first block.
        std::string pattern = (fs::temp_directory_path() / "orvan-removed-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        const fs::path library = fs::path(pattern) / "Songs";
        fs::copy(ORVAN_DEMO_SONGS, library, fs::copy_options::recursive);

        const Run run = RunPlayer(ORVAN_ROADS "/song-folder-removed.txt", library.string());
        // Status 0: the road took every step (its last, a back key, quits
        // the app) and none failed.
        EXPECT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(run.log.find("Road failed"), std::string::npos);
        EXPECT_NE(run.log.find("Road: removed " + library.string() + "\n"), std::string::npos);
        EXPECT_FALSE(fs::exists(library));
        EXPECT_NE(run.log.find("PlayerController: export failed: The operation could not be completed"),
                  std::string::npos)
            << "see " << (run.folder / "log.txt").string();
        const fs::path documents = run.folder / "home/Documents";
        const MediaTest::Pcm kept = MediaTest::ReadWav16((documents / "Demo_Loop.wav").string());
        EXPECT_EQ(kept.rate, 22050);
        EXPECT_EQ(kept.frames(), 22050u) << "the earlier save is whole";
        EXPECT_FALSE(fs::exists(documents / PlayerController::kWavExportName)) << "the failed export leaves no part behind";
        FrameImage shot;
        EXPECT_TRUE(ReadPNG((run.folder / "shots/song-folder-removed.png").string(), shot));
        std::error_code ignored;
        fs::remove_all(pattern, ignored);
        if (!HasFailure())
            fs::remove_all(run.folder, ignored);
    }

    TEST_F(AppRoadTest, ASaveStoppedByTheFileSizeLimitIsSaidSoAndTheEarlierTrackStays)
    {
        // The short built-in track fits the limit; the long one does not.
        constexpr int kLimit = 300000;
        const Run run = RunPlayer(ORVAN_ROADS "/write-limit.txt", ORVAN_DEMO_SONGS,
                                  "prlimit --fsize=" + std::to_string(kLimit) + " -- ");
        // Status 0: the road took every step (its last, a back key, quits
        // the app) and none failed.
        EXPECT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(run.log.find("Road failed"), std::string::npos);
        EXPECT_NE(run.log.find("TrackFileWriter: nothing saved: File too large"), std::string::npos) << "see " << (run.folder / "log.txt").string();
        const fs::path documents = run.folder / "home/Documents";
        const MediaTest::Pcm kept = MediaTest::ReadWav16((documents / "Demo_Loop.wav").string());
        EXPECT_EQ(kept.rate, 22050);
        EXPECT_EQ(kept.frames(), 22050u) << "the earlier save is whole";
        EXPECT_FALSE(fs::exists(documents / "Intro.wav")) << "the stopped save leaves no part behind";
        FrameImage shot;
        EXPECT_TRUE(ReadPNG((run.folder / "shots/write-limit.png").string(), shot));
        std::error_code ignored;
        if (!HasFailure())
            fs::remove_all(run.folder, ignored);
    }
}

namespace MixerTests
{
    namespace
    {
        // The app's preferences file in a home.
        fs::path PreferencesFile(const fs::path& home)
        {
            return home / "Library/Preferences/UserDefaults.prefs";
        }

        // A preset as the app saves it: name, count, and per record its
        // kind, on state and values.
        void StorePreset(NSUserDefaults& defaults, int slot, const std::string& name,
                         const std::vector<std::vector<float>>& records, std::int64_t count)
        {
            const std::string p = "Preset" + std::to_string(slot);
            defaults.setObjectForKey(name, p + "Name");
            defaults.setIntegerForKey(count, p + "Count");
            for (std::size_t i = 0; i < records.size(); ++i)
            {
                const std::string r = p + "Record" + std::to_string(i);
                // The first number is the kind, the others its values.
                defaults.setIntegerForKey(std::int64_t(records[i][0]), r + "Type");
                defaults.setIntegerForKey(1, r + "On");
                for (std::size_t j = 1; j < records[i].size(); ++j)
                    defaults.setFloatForKey(records[i][j], r + "Value" + std::to_string(j - 1));
            }
        }

        int Count(const std::string& log, const std::string& text)
        {
            int n = 0;
            for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
                ++n;
            return n;
        }
    }

    // Presets an earlier run stored, as the mixer meets them: one of every
    // kind with its equalizer, stepped to by two taps on next; one whose
    // count is two thousand million, which the start reads in one frame
    // with one warning; and an equalizer row saved through the mixer, which
    // the steps come round to again.
    TEST_F(AppRoadTest, StoredAndSavedEqualizerPresetsStepAndAHugeCountStartsAtOnce)
    {
        const Run run = RunPlayer(ORVAN_ROADS "/stored-presets.txt", ORVAN_DEMO_SONGS, "", [](const fs::path& home) {
            NSUserDefaults defaults(PreferencesFile(home).string());
            StorePreset(defaults, 0, "Every kind",
                        {{0, 0.3f},
                         {1, 0.2f, 0.8f},
                         {2, 0.1f, 0.2f, 0.3f, 0.4f, 0.6f, 0.7f, 0.8f, 0.9f},
                         {3, 0.2f, 0.3f, 0.4f},
                         {4, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f},
                         {5, 0.6f, 0.5f, 0.4f},
                         {6, 0.3f, 0.2f}},
                        7);
            StorePreset(defaults, 1, "Huge", {{0, 0.7f}}, 2000000000);
            defaults.synchronize();
        });
        const std::string& log = run.log;
        EXPECT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(log.find("Road failed"), std::string::npos) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(log.find("Exception"), std::string::npos) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(Count(log, "PresetStore: more records counted than stored in 'Huge': 2000000000 counted, 1 stored"),
                  1);
        EXPECT_EQ(Count(log, "PresetStore: no record at"), 0);
        EXPECT_EQ(Count(log, "PresetScreen: equalizer bands without a nudge"), 0);
        for (const char* step : {"stepped to preset 2", "stepped to preset 3", "stepped to preset 4",
                                 "stepped to preset 0", "stepped to preset 5"})
            EXPECT_NE(log.find(std::string("PresetScreen: ") + step + "\n"), std::string::npos) << step;

        // The saved preset holds the equalizer with its raised band.
        NSUserDefaults saved(PreferencesFile(run.folder / "home").string());
        EXPECT_EQ(saved.stringForKey("Preset2Name"), "Preset 3");
        const auto count = saved.objectForKey("Preset2Count");
        ASSERT_TRUE(count.has_value());
        EXPECT_EQ(count->text, "2");
        const auto kind = saved.objectForKey("Preset2Record1Type");
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(kind->text, "2");
        const auto band = saved.objectForKey("Preset2Record1Value0");
        ASSERT_TRUE(band.has_value());
        EXPECT_NE(band->text, "0.5") << "the dragged band's value";
        FrameImage shot;
        EXPECT_TRUE(ReadPNG((run.folder / "shots/every-kind.png").string(), shot));
        EXPECT_TRUE(ReadPNG((run.folder / "shots/saved-equalizer.png").string(), shot));
        std::error_code ignored;
        if (!HasFailure())
            fs::remove_all(run.folder, ignored);
    }

    // A settings file cut through a value: the app keeps the damaged file
    // beside the new one, starts on the presets read before the damage, and
    // the main screen says once that the settings were reset.
    TEST_F(AppRoadTest, ADamagedSettingsFileIsKeptItsWholeValuesReadAndThePersonTold)
    {
        const Run run = RunPlayer(ORVAN_ROADS "/damaged-settings.txt", ORVAN_DEMO_SONGS, "", [](const fs::path& home) {
            const fs::path file = PreferencesFile(home);
            {
                NSUserDefaults defaults(file.string());
                StorePreset(defaults, 0, "Kept", {{1, 0.2f, 0.8f}}, 1);
                // Sorted after every preset key: the value the damage cuts.
                defaults.setObjectForKey("a value cut short", "zz");
                defaults.synchronize();
            }
            fs::resize_file(file, fs::file_size(file) - 6);
        });
        const std::string& log = run.log;
        EXPECT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(log.find("Road failed"), std::string::npos) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(Count(log, "UserDefaults.prefs' is damaged at byte"), 1);
        EXPECT_EQ(Count(log, "\nSettingsResetNotice: the settings were reset"), 1) << "the road names it too";
        EXPECT_NE(log.find("PresetStore: loaded 'Kept' with 1 records"), std::string::npos);

        std::vector<fs::path> kept;
        const fs::path folder = PreferencesFile(run.folder / "home").parent_path();
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("UserDefaults.prefs.damaged-", 0) == 0)
                kept.push_back(entry.path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_NE(ReadText(kept[0]).find("a value cut"), std::string::npos) << "the damaged bytes are kept";
        NSUserDefaults after(PreferencesFile(run.folder / "home").string());
        EXPECT_EQ(after.stringForKey("Preset0Name"), "Kept");
        EXPECT_FALSE(after.objectForKey("zz").has_value());
        EXPECT_FALSE(after.objectForKey(NSUserDefaults::kDamagedFileKey).has_value()) << "told once";
        FrameImage shot;
        EXPECT_TRUE(ReadPNG((run.folder / "shots/settings-reset.png").string(), shot));
        std::error_code ignored;
        if (!HasFailure())
            fs::remove_all(run.folder, ignored);
    }
}

namespace MixerTests
{
    namespace
    {
        // Which of the play button's two icons a shot shows, read from the
        // device's pixels about the button's centre (cx, cy: pixels, top row
        // first). The icons are 56 units wide, a unit a pixel: the triangle
        // fills the centre column, where the pause bars leave their gap; the
        // bars reach the icon's top and bottom corners, which the triangle's
        // slanted edges leave clear.
        struct PlayIcon
        {
            bool triangle = false;
            bool bars = false;
        };

        PlayIcon IconOf(const FrameImage& shot, int cx, int cy)
        {
            // The icons' colour, (0.85, 0.87, 0.9), over the button's blue.
            const auto ink = [&](int dx, int dy) {
                const int x = cx + dx;
                const int y = cy + dy;
                if (x < 0 || y < 0 || x >= shot.width || y >= shot.height)
                    return false;
                const std::uint8_t* p = &shot.rgba[(std::size_t(y) * std::size_t(shot.width) + std::size_t(x)) * 4];
                return std::abs(p[0] - 217) < 40 && std::abs(p[1] - 222) < 40 && std::abs(p[2] - 230) < 40;
            };
            PlayIcon icon;
            icon.triangle = ink(0, 0) && ink(0, -6) && ink(0, 6);
            icon.bars = ink(-9, -19) && ink(9, -19) && ink(-9, 19) && ink(9, 19);
            return icon;
        }
    }

    // The play button shows one icon, the one that says what a tap does:
    // the triangle while stopped (at start, and after the song played to
    // its end), the pause bars while the song plays.
    TEST_F(AppRoadTest, ThePlayButtonShowsTheTriangleWhileStoppedAndTheBarsWhilePlaying)
    {
        const Run run = RunPlayer(ORVAN_ROADS "/play-button.txt", ORVAN_DEMO_SONGS);
        ASSERT_EQ(run.status, 0) << "see " << (run.folder / "log.txt").string();
        EXPECT_EQ(run.log.find("Road failed"), std::string::npos);
        // Where the road touched the button: screen pixels, y up.
        const std::string touched = "Road: touching PlayButton at (";
        const std::size_t at = run.log.find(touched);
        ASSERT_NE(at, std::string::npos);
        float x = 0.0f;
        float y = 0.0f;
        ASSERT_EQ(std::sscanf(run.log.c_str() + at + touched.size(), "%f, %f", &x, &y), 2);

        struct Case
        {
            const char* shot;
            bool playing;
        };
        const Case kCases[] = {{"stopped", false}, {"playing", true}, {"ended", false}, {"again", true}};
        for (const Case& c : kCases)
        {
            FrameImage shot;
            ASSERT_TRUE(ReadPNG((run.folder / "shots" / (std::string(c.shot) + ".png")).string(), shot)) << c.shot;
            const PlayIcon icon = IconOf(shot, int(std::lround(x)), shot.height - int(std::lround(y)));
            EXPECT_EQ(icon.triangle, !c.playing) << c.shot;
            EXPECT_EQ(icon.bars, c.playing) << c.shot;
        }
        std::error_code ignored;
        if (!HasFailure())
            fs::remove_all(run.folder, ignored);
    }
}
