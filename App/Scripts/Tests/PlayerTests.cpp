// The player screen on a headless UI scene with audio, the music library
// behind the plug-in and a scripted picker: picks exported, kept and
// loaded into rows, failed imports on the loading window, browsed files,
// play, pause and seek through the play-state preference, and the track
// list's selection, removal and add button.

#include "App/Scripts/Tests/PlayerTestSupport.h"
#include "App/Scripts/UIFileBrowser.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace PlayerTests;
using namespace AppScripts;
using OrvanEngine::Object;
using Scripting::NewString;
using Scripting::ToUTF8;

namespace
{
    namespace fs = std::filesystem;

    std::string Text(const Ref<UILabel>& label) { return ToUTF8(label->get_text()); }

    // Binary mode keeps the bytes as stored, with no line-end translation, so two audio files can
    // be compared exactly. A path that cannot be opened gives an empty string.
    std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string SelectSprite(const Ref<TrackRow>& row) { return ToUTF8(row->selectButton->get_normalSpriteName()); }
}

TEST(PlayerTextTest, TimesAndTitlesTakeTheirFixedForms)
{
    struct Case
    {
        float seconds;
        const char* expected;
    };
    // The fraction of a second is cut, not rounded, so 59.9 stays "00:59". The hour appears only
    // from 3600 seconds on and is not padded: 3725.5 is 1 hour, 2 minutes and 5.5 seconds, shown
    // as "1:02:05".
    constexpr Case kCases[] = {
        {59.9f, "00:59"},
        {3600.0f, "1:00:00"},
        {3725.5f, "1:02:05"},
        {0.0f, "00:00"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ToUTF8(PlayerController::formatTime(c.seconds)), c.expected) << c.seconds;

    // The slash, the colon and the brackets vanish with nothing in their place, so "AC/DC:"
    // becomes "ACDC". The two spaces after the colon shrink to one, and the tab turns into a
    // space.
    EXPECT_EQ(ToUTF8(PlayerController::sanitizeTitle(NewString("AC/DC:  Back\tin (Black)"))), "ACDC Back in Black");
    // The quote, the backslash and the three bars are dropped, and the line break becomes a space.
    // The song tone.mp3 comes out under the same cleaned title in the import test below.
    EXPECT_EQ(ToUTF8(PlayerController::sanitizeTitle(NewString("Qu\"ote\\ |||line\nbreak"))), "Quote line break");
}

TEST_F(PlayerTest, APickedMp3IsCopiedKeptLoadedAsTheFirstRowAndPlaysWhenSelected)
{
    Screen(0);
    Frames(3);
    EXPECT_TRUE(screen.playToggle->get_value()) << "the paused look at start";
    // A fatal check inside a helper only returns from that helper. The wrapper ends the test here
    // instead, before Row(0) is read from a list that may be empty.
    ASSERT_NO_FATAL_FAILURE(Import({"Rock/tone.mp3"}));

    ASSERT_EQ(RowTitles(), std::vector<std::string>{"Quote line break"});
    const Ref<TrackRow> row = Row(0);
    EXPECT_EQ(ToUTF8(row->get_gameObject()->get_name()), "TrackRow0");
    EXPECT_EQ(Text(row->durationLabel), "00:02");
    // The export moved to a name of its own; the copy is the song's bytes.
    EXPECT_EQ(Imports(), std::vector<std::string>{"imported-track-1.mp3"});
    EXPECT_EQ(ToUTF8(row->path), Documents("imported-track-1.mp3"));
    // An mp3 is kept as it is, without conversion, which equal bytes prove. The stereo wav in the
    // next test is converted instead.
    EXPECT_EQ(Bytes(ToUTF8(row->path)), Bytes(Song("Rock/tone.mp3")));
    EXPECT_FALSE(fs::exists(Documents(PlayerController::kRawExportName)));
    EXPECT_EQ(ToUTF8(row->clip->get_name()), "Quote line break");
    EXPECT_EQ(UnloadRequests(), 1);
    EXPECT_EQ(screen.controller->pendingLoads, 0);
    Settle();
    EXPECT_FALSE(Object::op_Implicit(LoadingWindow()));

    // The tap only writes the play-state preference, so it already reads 1 before any frame has
    // run. The controller reads the preference in the next frame, and the source and the toggle
    // are therefore checked after Frames(1).
    Tap(row->selectButton->get_gameObject());
    EXPECT_EQ(PlayState(), 1);
    Frames(1);
    EXPECT_EQ(screen.source->get_clip(), row->clip);
    EXPECT_TRUE(screen.source->get_isPlaying());
    EXPECT_FALSE(screen.playToggle->get_value()) << "the playing look";
    EXPECT_EQ(SelectSprite(row), TrackRow::kSelectedSprite);
    EXPECT_EQ(Text(screen.durationLabel), "00:02");
}

TEST_F(PlayerTest, OnlyTheLastOfThreePicksIsExportedAsA22050HzMonoWav)
{
    fs::create_directories(m_Folder / "Live");
    // Two interleaved channels of 44100 samples at 44100 Hz make exactly one second of stereo
    // sound. At 22050 Hz in mono that second is 22050 frames, the count checked on the copy below.
    ASSERT_TRUE(MediaTest::WriteWav16(Song("Live/stereo.wav"),
                                      std::vector<std::int16_t>(2 * 44100, std::int16_t(1000)), 44100, 2));
    // The song was written after the fixture had set up the library folder, so the library has to
    // read the folder again before the picker can offer it.
    MPMediaLibrary::defaultLibrary().reload();
    Screen(0);
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"plain.wav", "Rock/tone.mp3", "Live/stereo.wav"}));

    // Three songs were picked but one row and one numbered copy exist. The wav ending and the
    // format checks below show that it came from the last pick and not from the mp3.
    ASSERT_EQ(RowTitles().size(), 1u);
    EXPECT_EQ(Imports(), std::vector<std::string>{"imported-track-1.wav"});
    EXPECT_FALSE(fs::exists(Documents(PlayerController::kWavExportName)));
    const MediaTest::Pcm pcm = MediaTest::ReadWav16(Documents("imported-track-1.wav"));
    EXPECT_EQ(pcm.rate, 22050);
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.frames(), 22050u);
    const Ref<OrvanEngine::AudioClip> clip = Row(0)->clip;
    EXPECT_EQ(clip->get_frequency(), 22050);
    EXPECT_EQ(clip->get_channels(), 1);
    EXPECT_EQ(screen.controller->pendingLoads, 0);
}

TEST_F(PlayerTest, AFailedImportShowsItsReasonOnTheLoadingWindowWhichClosesLater)
{
    WriteText(m_Folder / "library.json",
              R"({"Rock/tone.mp3": {"protected": true}, "plain.wav": {"readable": false}})");
    // The settings written above count for the picks only once the library has read them.
    MPMediaLibrary::defaultLibrary().reload();
    Screen(0);
    Frames(3);
    struct Case
    {
        const char* song;
        const char* shown;
    };
    const Case cases[] = {
        {"Rock/tone.mp3", "audio file contains protected content"},
        {"plain.wav", PlayerController::kUnreadableText},
    };
    for (const Case& c : cases)
    {
        // Pick is used without the wait for an export's answer that Import adds, because these
        // songs fail. Two frames are enough for the reason to reach the window.
        Pick({c.song});
        Frames(2);
        const Ref<UIProgressWindow> window = LoadingWindow();
        ASSERT_TRUE(Object::op_Implicit(window)) << c.song;
        EXPECT_EQ(Text(window->label), c.shown) << c.song;
        // A failed import must give back its place in the count of pending loads, or the screen
        // would go on counting a load that never ends.
        EXPECT_EQ(screen.controller->pendingLoads, 0) << c.song;
        // Still there a few seconds on, gone once the delay has passed.
        for (int i = 0; i < 12; ++i)
            fingers.Frame(0.25);
        EXPECT_TRUE(Object::op_Implicit(LoadingWindow())) << c.song;
        // Twelve frames of 0.25 seconds have passed with the window still open, which is 3
        // seconds. Twelve more make 6, so the test holds the closing delay between roughly those
        // two times. The window must be gone before the next case, which looks it up afresh.
        for (int i = 0; i < 12; ++i)
            fingers.Frame(0.25);
        Settle();
        EXPECT_FALSE(Object::op_Implicit(LoadingWindow())) << c.song;
    }

    // A damaged settings file closes the songs no good read saw: the
    // window and the log say which file is damaged.
    ASSERT_TRUE(MediaTest::WriteWav16(Song("late.wav"), m_WavSamples, 22050, 1));
    // The text breaks off inside a value, so it cannot be parsed. No reload follows this time: the
    // damage has to come to light through the pick itself.
    WriteText(m_Folder / "library.json", R"({"plain.wav": {"readable": fal)");
    Pick({"late.wav"});
    Frames(2);
    // The expected message holds the path in its canonical form, so the comparison also holds
    // where the temporary folder is reached through a symbolic link.
    const std::string damaged =
        "The music library's settings file is damaged: " + fs::weakly_canonical(m_Folder / "library.json").string();
    const Ref<UIProgressWindow> window = LoadingWindow();
    ASSERT_TRUE(Object::op_Implicit(window));
    EXPECT_EQ(Text(window->label), damaged);
    EXPECT_EQ(Logged(("PlayerController: the pick cannot be read: " + damaged).c_str()), 1);
    EXPECT_TRUE(RowTitles().empty());
    EXPECT_TRUE(Imports().empty());
}

namespace
{
    // Adds a folder of the user's own files next to the scene's data folder and drives the file
    // browser over it. Files chosen this way belong to the user, unlike the numbered copies the
    // picker's imports leave in the documents folder.
    class BrowsedFileTest : public PlayerTest
    {
    protected:
        BrowsedFileTest()
        {
            m_Browse = fs::path(scene.DataFolder()).parent_path() / "Browse";
            fs::create_directories(m_Browse);
        }

        // Opens the browser on the folder and taps the file's item.
        void Choose(const std::string& name, bool deleteFirst = false)
        {
            screen.controller->showFileBrowser();
            Settle();
            const Ref<UIFileBrowser> browser = Object::FindObjectOfType<UIFileBrowser>();
            browser->Populate(NewString(m_Browse.string()));
            Frames(2);
            // With deleteFirst the file goes only after the browser has listed it. Its item is
            // then still there to be tapped, and the load meets a missing file.
            const std::string path = (m_Browse / name).string();
            if (deleteFirst)
                fs::remove(path);
            // Found first: the grid may reorder its children as it lays
            // them out.
            GameObjectRef chosen;
            const Ref<OrvanEngine::Transform> items = browser->grid->get_transform();
            for (std::int32_t i = 0; i < items->get_childCount(); ++i)
            {
                const GameObjectRef item = items->GetChild(i)->get_gameObject();
                // Each item carries the full path of its file as its object name, so the match
                // must be made on the whole path and not on the file name alone.
                if (ToUTF8(item->get_name()) == path)
                    chosen = item;
            }
            ASSERT_NE(chosen, nullptr) << path;
            Tap(chosen);
            Frames(3);
        }

        fs::path m_Browse;
    };
}

TEST_F(BrowsedFileTest, ANameWithUrlCharactersLoadsItsOwnFileWhichTheRowLeavesInPlace)
{
    // What the raw name would read as a URL: the path up to "#".
    ASSERT_TRUE(MediaTest::WriteWav16((m_Browse / "a").string(), std::vector<std::int16_t>(3 * 22050), 22050, 1));
    // The "%20" must survive as well: decoded, it would be a space and name a file that does not
    // exist.
    ASSERT_TRUE(MediaTest::WriteWav16((m_Browse / "a#b%20.wav").string(), m_WavSamples, 22050, 1));
    Screen(0);
    Frames(3);
    Choose("a#b%20.wav");

    ASSERT_EQ(RowTitles(), std::vector<std::string>{"a#b%20.wav"});
    const Ref<TrackRow> row = Row(0);
    // Had the path been cut at the "#", the neighbouring file "a" would have loaded, with 3 *
    // 22050 = 66150 samples and a label of "00:03".
    EXPECT_EQ(row->clip->get_samples(), kWavFrames);
    EXPECT_EQ(Text(row->durationLabel), "00:01");
    EXPECT_EQ(screen.controller->pendingLoads, 0);

    Tap(row->menuButton->get_gameObject());
    Tap(row->deleteButton->get_gameObject());
    EXPECT_TRUE(RowTitles().empty());
    EXPECT_TRUE(fs::exists(m_Browse / "a#b%20.wav")) << "the user's own file stays";
}

TEST_F(BrowsedFileTest, AFileThatVanishedFailsAfterItsThreeUrlsOnTheLoadingWindow)
{
    ASSERT_TRUE(MediaTest::WriteWav16((m_Browse / "gone.wav").string(), m_WavSamples, 22050, 1));
    Screen(0);
    Frames(3);
    Choose("gone.wav", true);

    // One line is logged for each URL form tried for the same file. The loading window gets its
    // reason only after the third has failed.
    EXPECT_EQ(Logged("PlayerController: download failed"), 3);
    const Ref<UIProgressWindow> window = LoadingWindow();
    ASSERT_TRUE(Object::op_Implicit(window));
    EXPECT_FALSE(Text(window->label).empty());
    EXPECT_EQ(screen.controller->pendingLoads, 0);
    EXPECT_TRUE(RowTitles().empty());
    for (int i = 0; i < 24; ++i)
        fingers.Frame(0.25);
    Settle();
    EXPECT_FALSE(Object::op_Implicit(LoadingWindow()));
}

TEST_F(PlayerTest, SeeksWithinATenthOrPastTheEndLeaveTheSourceAndThePlayStateActsOnlyWithAClip)
{
    Screen(2);
    Frames(3);
    Tap(Row(0)->selectButton->get_gameObject());
    Frames(1);
    ASSERT_TRUE(screen.source->get_isPlaying());
    const Ref<PlayerController> c = screen.controller;

    // The source stands at 0, so 0.05 lies within a tenth of a second of it and is ignored. The
    // next seek, 2.5, lies beyond the end of "Intro", which is 2 seconds long.
    c->seek(0.05f);
    EXPECT_EQ(screen.source->get_time(), 0.0f);
    c->seek(2.5f);
    EXPECT_EQ(screen.source->get_time(), 0.0f);
    // The slider's change seeks by its share of the clip.
    screen.slider->set_value(0.25f);
    // A quarter of the 2-second clip is 0.5 seconds. The time label still reads "00:00" because it
    // drops the fraction.
    EXPECT_NEAR(screen.source->get_time(), 0.5f, 1e-3f);
    EXPECT_EQ(c->position, 0.5f);
    EXPECT_EQ(Text(screen.timeLabel), "00:00");
    c->seek(1.5f);
    EXPECT_EQ(Text(screen.timeLabel), "00:01");

    // Pause stops and keeps the place; play resumes there.
    SetPlayState(0);
    Frames(1);
    EXPECT_FALSE(screen.source->get_isPlaying());
    EXPECT_TRUE(screen.playToggle->get_value());
    SetPlayState(1);
    Frames(1);
    EXPECT_TRUE(screen.source->get_isPlaying());
    EXPECT_NEAR(screen.source->get_time(), 1.5f, 1e-3f);

    // Without a clip the request waits for one.
    SetPlayState(0);
    Frames(1);
    const Ref<OrvanEngine::AudioClip> clip = screen.source->get_clip();
    screen.source->set_clip(nullptr);
    SetPlayState(1);
    Frames(2);
    // The request is not marked as handled while there is no clip. The preference, 1, therefore
    // still differs from the last state acted on, 0, and playback starts in the first frame that
    // finds a clip.
    EXPECT_EQ(c->lastPlayState, 0);
    screen.source->set_clip(clip);
    Frames(1);
    EXPECT_TRUE(screen.source->get_isPlaying());
}

TEST_F(PlayerTest, RemovingThePlayingSelectedImportTakesItsClipAndFileAndTheNextSelectionPlaysFromTheStart)
{
    Screen(2);
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"plain.wav"}));
    ASSERT_EQ(RowTitles().size(), 3u);
    // Held in a variable because the row's index is no longer valid once the row has been deleted.
    const Ref<TrackRow> imported = Row(2);
    Frames(2);
    Tap(imported->selectButton->get_gameObject());
    Frames(1);
    ASSERT_TRUE(screen.source->get_isPlaying());

    Tap(imported->menuButton->get_gameObject());
    EXPECT_EQ(imported->menu->GetComponent<UIWidget>()->get_alpha(), 1.0f);
    EXPECT_FALSE(screen.scrollView->get_enabled()) << "the list is locked while a menu is open";
    Tap(imported->deleteButton->get_gameObject());
    EXPECT_TRUE(screen.scrollView->get_enabled());
    // These checks run before another frame: removing the selected row resets the preference, the
    // clip, the selection (-1 for none), the list and the copied file at once.
    EXPECT_EQ(PlayState(), 0);
    EXPECT_FALSE(Object::op_Implicit(screen.source->get_clip()));
    EXPECT_EQ(screen.controller->selectedIndex, -1);
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"Intro", "Demo Loop"}));
    EXPECT_TRUE(Imports().empty());

    Frames(2);
    EXPECT_FALSE(screen.source->get_isPlaying());
    Tap(Row(1)->selectButton->get_gameObject());
    Frames(1);
    EXPECT_TRUE(screen.source->get_isPlaying());
    EXPECT_EQ(screen.source->get_time(), 0.0f);
    EXPECT_EQ(ToUTF8(screen.source->get_clip()->get_name()), "Demo Loop");
}

TEST_F(PlayerTest, RemovingARowAboveTheSelectedKeepsTheSelectionAndARemovedBuiltinReturnsAtTheNextStart)
{
    Screen(2);
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"plain.wav"}));
    Frames(2);
    const Ref<TrackRow> imported = Row(2);
    Tap(imported->selectButton->get_gameObject());
    Frames(1);

    Tap(Row(0)->menuButton->get_gameObject());
    Tap(Row(0)->deleteButton->get_gameObject());
    EXPECT_EQ(OrvanEngine::PlayerPrefs::GetInt(NewString("builtinTrack0"), 0), PlayerController::kBuiltinRemoved);
    // The imported row was selected at index 2. With the row above it gone it moves up to 1, and
    // the selection index must follow it, while the row object, its clip and the playback stay
    // untouched.
    EXPECT_EQ(screen.controller->selectedIndex, 1);
    EXPECT_EQ(Row(1), imported);
    EXPECT_EQ(screen.source->get_clip(), imported->clip);
    EXPECT_TRUE(screen.source->get_isPlaying());
    // The next selection unselects the imported row, not its new neighbour.
    Frames(2);
    Tap(Row(0)->selectButton->get_gameObject());
    EXPECT_EQ(SelectSprite(imported), TrackRow::kUnselectedSprite);
    EXPECT_EQ(SelectSprite(Row(0)), TrackRow::kSelectedSprite);

    // Teardown deletes the import's copy; the next start shows every
    // built-in again.
    Object::Destroy(screen.controller->get_gameObject());
    Object::Destroy(screen.scrollView->get_gameObject());
    // Destroyed objects go with the frame, so it has to run before the copies are counted and a
    // second screen is built.
    Frames(1);
    EXPECT_TRUE(Imports().empty());
    Screen(2);
    Frames(3);
    // "Intro" is back although the preference still marked it as removed when the first screen
    // ended: the mark does not outlast a new start.
    EXPECT_EQ(RowTitles(), (std::vector<std::string>{"Intro", "Demo Loop"}));
}

TEST_F(PlayerTest, TheAddButtonSitsThirtyPixelsBelowTheLastRowOrTheTop)
{
    Screen(0);
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"plain.wav"}));
    Frames(3);
    const Ref<TrackRow> row = Row(0);
    const Ref<UIWidget> button = screen.addButton->GetComponent<UIWidget>();
    EXPECT_EQ(button->topAnchor->target, row->get_transform());
    // A relative value of 0 stands for the target's bottom edge and 1 for its top edge, so -30
    // places the button's top 30 units below the last row. The empty list further down uses 1 with
    // the same offset.
    EXPECT_EQ(button->topAnchor->relative, 0.0f);
    EXPECT_EQ(button->topAnchor->absolute, -30);
    EXPECT_EQ(screen.addButton->get_transform()->get_parent(), screen.controller->rowGrid->get_transform());
    // In the list's own units: the button's top 30 below the row's bottom.
    const Ref<OrvanEngine::Transform> list = screen.scrollView->get_transform();
    // Corner 0 is the bottom left and corner 1 the top left. World corners carry the scale of the
    // UI root, so both are converted into the list's space before the distance is compared with
    // 30.
    const float rowBottom = list->InverseTransformPoint(row->GetComponent<UIWidget>()->get_worldCorners()[0]).y;
    const float buttonTop = list->InverseTransformPoint(button->get_worldCorners()[1]).y;
    EXPECT_NEAR(rowBottom - buttonTop, 30.0f, 0.5f);

    // With the list empty again it hangs from the top of the list's parent.
    Tap(row->menuButton->get_gameObject());
    Tap(row->deleteButton->get_gameObject());
    // The row is on its way out, so the button must no longer be anchored to it.
    EXPECT_EQ(button->topAnchor->target, list->get_parent());
    EXPECT_EQ(button->topAnchor->relative, 1.0f);
    EXPECT_EQ(button->topAnchor->absolute, -30);
}

TEST_F(PlayerTest, TheGridLaysTheRowsOutOneCellApartAndTheAddButtonAfterThem)
{
    // The add button joins the grid after the first built-in row; the
    // second built-in and an import come after it among the children.
    Screen(2);
    Frames(3);
    ASSERT_NO_FATAL_FAILURE(Import({"plain.wav"}));
    Frames(3);
    const Ref<UIGrid> grid = screen.controller->rowGrid;
    ASSERT_EQ(screen.controller->rows->Count(), 3);
    // Row i belongs at -i cell heights. If the button took its cell in child order, right after
    // the first row, "Demo Loop" would slip from -1 to -2 cell heights and leave a gap.
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_NEAR(Row(i)->get_transform()->get_localPosition().y, -float(i) * grid->cellHeight, 0.01f) << i;
    // This list gives the order of layout, which differs from the order of the children: the three
    // rows come first and the button takes the fourth cell.
    const Ref<UIGrid::TransformList> cells = grid->GetChildList();
    ASSERT_EQ(cells->Count(), 4);
    EXPECT_EQ((*cells)[3], screen.addButton->get_transform());
}

TEST_F(PlayerTest, ExportCopiesAnEarlierRunLeftAreSweptAtStart)
{
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the screen starts. The sweep must take either ending and any number, but leave "saved.wav",
    // which lacks the prefix.
    for (const char* name : {"imported-track-1.wav", "imported-track-7.mp3"})
        std::ofstream(Documents(name)) << "left";
    std::ofstream(Documents("saved.wav")) << "kept";
    Screen(0);
    Frames(3);
    EXPECT_TRUE(Imports().empty());
    EXPECT_TRUE(fs::exists(Documents("saved.wav")));
}

TEST_F(PlayerTest, ASongPlayedToItsEndShowsThePausedStateAtTheStartAndTheNextTapPlaysItAgain)
{
    Screen(2);
    Frames(3);
    // "Demo Loop", one second long.
    Tap(Row(1)->selectButton->get_gameObject());
    Frames(1);
    ASSERT_TRUE(screen.source->get_isPlaying());
    // Playback advances by the samples rendered, not by frames. Three fifths of 22050 samples are
    // 13230, or 0.6 seconds, and in a clip of one second that is also the slider's value.
    scene.RenderAudio(kOutputRate * 3 / 5);
    Frames(1);
    ASSERT_TRUE(screen.source->get_isPlaying());
    EXPECT_NEAR(screen.slider->get_value(), 0.6f, 0.05f);

    // Only 0.4 seconds of the clip are left, so a further full second runs past its end.
    scene.RenderAudio(kOutputRate);
    Frames(1);
    const Ref<PlayerController> c = screen.controller;
    EXPECT_FALSE(screen.source->get_isPlaying());
    EXPECT_EQ(PlayState(), 0);
    // Preference and last handled state must both be 0. Otherwise the next tap would not count as
    // a change from paused to playing.
    EXPECT_EQ(c->lastPlayState, 0);
    EXPECT_TRUE(screen.playToggle->get_value()) << "the paused look";
    EXPECT_EQ(c->position, 0.0f);
    EXPECT_EQ(Text(screen.timeLabel), "00:00");
    EXPECT_EQ(screen.slider->get_value(), 0.0f);
    EXPECT_EQ(Logged("PlayerController: played to the end"), 1);
    // It stays there.
    Frames(3);
    EXPECT_FALSE(screen.source->get_isPlaying());
    EXPECT_EQ(PlayState(), 0);

    // One tap plays it again, from the start, and to its end again.
    Tap(screen.playButton->get_gameObject());
    Frames(1);
    ASSERT_TRUE(screen.source->get_isPlaying());
    EXPECT_LT(screen.source->get_time(), 0.05f);
    EXPECT_FALSE(screen.playToggle->get_value()) << "the playing look";
    scene.RenderAudio(kOutputRate / 2);
    Frames(1);
    EXPECT_NEAR(c->position, 0.5f, 0.05f);
    scene.RenderAudio(kOutputRate);
    Frames(1);
    EXPECT_EQ(PlayState(), 0);
    // The log is counted over the whole test, so the second ending brings the total to 2.
    EXPECT_EQ(Logged("PlayerController: played to the end"), 2);
}
