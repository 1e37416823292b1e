/*
 * Checks the media library against a real folder of two generated songs, from the scan through
 * queries, playlists, the player and the pickers to reading, converting and exporting audio. The
 * fixture writes the songs and points the library at them; a test then adds or damages files,
 * reloads where the scan has to see them, and compares paths, flags, log lines or decoded samples.
 * The player, picker driver, root view lookup and first-block hook are shared by the whole
 * process, so a test that sets one puts it back before its locals go. Picker answers arrive
 * through the main run loop, which the tests turn by hand.
 */
#include "MediaLibraryTestSupport.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/MediaLibrary/MediaPicker.h"
#include "Platform/MediaLibrary/MusicPlayer.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

using testing::ElementsAre;

namespace
{
// Keeps order and repeats, so one comparison covers which songs came back, in what order and how
// often.
std::vector<std::string> Paths(const std::vector<MPMediaItemPtr>& items)
{
    std::vector<std::string> paths;
    for (const MPMediaItemPtr& item : items)
        paths.push_back(item->relativePath);
    return paths;
}

// A reader or writer that could not be set up comes back as AVAssetWriterStatusUnknown, so
// expecting Completed covers the set-up as well as the pump.
AVAssetWriterStatus Transcode(const std::string& url, const std::string& out, const AVAudioSettings& settings,
                              const char* fileType)
{
    return static_cast<AVAssetWriterStatus>(MediaTest::Transcode(url, out, settings, fileType));
}

// Any channel count but 1 gets the stereo layout, so WavSettings(3, 22050) carries a layout that
// does not fit its channels; the refusal test uses this.
AVAudioSettings WavSettings(int channels, double rate, int bits = 16)
{
    AVAudioSettings s;
    s.numbers = {{AVFormatIDKey, kAudioFormatLinearPCM}, {AVSampleRateKey, rate}, {AVNumberOfChannelsKey, channels},
                 {AVLinearPCMBitDepthKey, bits}, {AVLinearPCMIsFloatKey, 0}, {AVLinearPCMIsBigEndianKey, 0},
                 {AVLinearPCMIsNonInterleaved, 0}, {AVChannelLayoutKey, 1}};
    s.channelLayout = AVChannelLayoutRecord(channels == 1 ? kAudioChannelLayoutTag_Mono : kAudioChannelLayoutTag_Stereo);
    return s;
}
} // namespace

// Flags come from library.json, keyed by the path relative to the folder, and a flag it leaves out
// keeps its default: the MP3 loses only isExportable and stays readable. Neither the text file nor
// library.json itself may show up as a song.
TEST_F(MediaLibraryTest, ScanReadsTagsIdsUrlsAndFlags)
{
    WriteText(m_Folder / "notes.txt", "not a song");
    WriteText(m_Folder / "library.json", R"({"plain.wav": {"protected": true, "readable": false},
                                            "Rock/tone.mp3": {"exportable": false}})");
    MPMediaLibrary::defaultLibrary().reload();
    const auto items = MPMediaLibrary::defaultLibrary().items();
    // The expected order fits a bytewise comparison of paths, where the capital R comes before the
    // small p.
    ASSERT_THAT(Paths(items), ElementsAre("Rock/tone.mp3", "plain.wav"));

    const MPMediaItem& mp3 = *items[0];
    EXPECT_EQ(mp3.persistentID, MPMediaPersistentIDForPath("Rock/tone.mp3"));
    EXPECT_EQ(*mp3.assetURL, "ipod-library://item/item.mp3?id=" + std::to_string(mp3.persistentID));
    EXPECT_EQ(mp3.title, m_Tags.title);
    EXPECT_EQ(mp3.artist, m_Tags.artist);
    EXPECT_EQ(mp3.albumTitle, m_Tags.album);
    EXPECT_EQ(mp3.composer, m_Tags.composer);
    ASSERT_TRUE(mp3.playbackDuration.has_value());
    // 88200 frames at 44100 Hz are 2 s; the tolerance leaves room for the padding an MP3 encoder
    // adds.
    EXPECT_NEAR(*mp3.playbackDuration, 2.0, 0.1);
    EXPECT_FALSE(mp3.isExportable);
    EXPECT_TRUE(mp3.isReadable);

    const MPMediaItem& wav = *items[1];
    // Untagged: titled by its file's name.
    EXPECT_EQ(wav.title, "plain");
    EXPECT_FALSE(wav.artist.has_value());
    EXPECT_TRUE(wav.hasProtectedContent);
    EXPECT_FALSE(wav.isReadable);

    EXPECT_EQ(MPMediaLibrary::defaultLibrary().itemForAssetURL(*mp3.assetURL), items[0]);
    // The right id with the wrong extension finds nothing: the whole URL has to fit the song, not
    // only its number.
    EXPECT_EQ(MPMediaLibrary::defaultLibrary().itemForAssetURL("ipod-library://item/item.wav?id=" +
                                                               std::to_string(mp3.persistentID)),
              nullptr);
    // An id with trailing letters is refused rather than read as 12.
    EXPECT_EQ(MPMediaLibrary::defaultLibrary().itemForAssetURL("ipod-library://item/item.mp3?id=12x"), nullptr);
}

// Entries are resolved from the playlist's own folder, so "tone.mp3" in Rock/Mix.m3u is
// Rock/tone.mp3 and "../plain.wav" is plain.wav. Comments, blank lines and a carriage return at a
// line's end do not count as entries, and an absolute path is accepted when it leads into the
// library.
TEST_F(MediaLibraryTest, PlaylistsKeepOnlySongsInsideTheFolder)
{
    std::filesystem::create_directories(m_Home / "Elsewhere");
    // This song really exists, so its two entries, one relative and one absolute, can only be
    // dropped for lying outside the folder; missing.mp3 is the third loss.
    MediaTest::WriteWav16((m_Home / "Elsewhere/out.wav").string(), {0, 0}, 22050, 1);
    WriteText(m_Folder / "Rock/Mix.m3u", "#EXTM3U\ntone.mp3\r\n../plain.wav\n../../Elsewhere/out.wav\n" +
                                             (m_Home / "Elsewhere/out.wav").string() + "\nmissing.mp3\n\n" +
                                             Song("plain.wav") + "\n");
    WriteText(m_Folder / "Empty.m3u", "");
    MPMediaLibrary::defaultLibrary().reload();

    // Capturing starts after the reload, so the one message counted below comes from reading the
    // playlists.
    ScopedLogCapture log;
    const auto playlists = MPMediaLibrary::defaultLibrary().playlists();
    // One warning for the list that lost entries, naming them.
    EXPECT_EQ(log.GetMessages().size(), 1u);
    const std::string dropped = "playlist 'Rock/Mix.m3u' dropped 3 entries that are not songs of the library: "
                                "'../../Elsewhere/out.wav' '" +
                                (m_Home / "Elsewhere/out.wav").string() + "' 'missing.mp3'";
    EXPECT_TRUE(log.Contains(dropped.c_str())) << (log.GetMessages().empty() ? "" : log.GetMessages()[0]);
    ASSERT_EQ(playlists.size(), 2u);
    EXPECT_EQ(playlists[0].name, "Empty");
    EXPECT_EQ(playlists[0].count(), 0u);
    EXPECT_EQ(playlists[1].name, "Mix");
    EXPECT_EQ(playlists[1].persistentID, MPMediaPersistentIDForPath("Rock/Mix.m3u"));
    // plain.wav is listed twice, by a relative and by an absolute path, and both entries stay: a
    // playlist may repeat a song.
    EXPECT_THAT(Paths(playlists[1].items), ElementsAre("Rock/tone.mp3", "plain.wav", "plain.wav"));

    // A playlist's id is made from its relative path, extension included, and that is enough to
    // pick one list out of the query.
    MPMediaQuery query = MPMediaQuery::playlistsQuery();
    query.filterPersistentID(playlists[1].persistentID);
    ASSERT_EQ(query.collections().size(), 1u);
    EXPECT_EQ(query.collections()[0].name, "Mix");
}

// A damaged flags file must not open every song: each keeps what the last
// usable file gave it, and a song that scan did not see is closed.
TEST_F(MediaLibraryTest, ADamagedFlagsFileKeepsTheFlagsOfTheLastGoodRead)
{
    MPMediaLibrary& library = MPMediaLibrary::defaultLibrary();
    WriteText(m_Folder / "library.json", R"({"plain.wav": {"readable": false}})");
    library.reload();
    ASSERT_EQ(library.items().size(), 2u);
    // Written after the good read, so no usable flags file has ever covered this song; it is the
    // one the damaged file has to close.
    ASSERT_TRUE(MediaTest::WriteWav16(Song("late.wav"), {0, 0}, 22050, 1));
    // The log and the reason text name the resolved path, so the expected one is resolved too; a
    // temporary folder reached through a symbolic link would not match otherwise.
    const std::string flagsPath = std::filesystem::weakly_canonical(m_Folder / "library.json").string();

    struct Case
    {
        const char* name;
        const char* text;
        const char* problem;
    };
    // The cases go from text that is not JSON at all to valid JSON with one value of the wrong
    // type. The library is not mended between them, so each also shows that the damaged read
    // before it did not replace the flags of the last good one.
    const Case cases[] = {
        {"cut short", R"({"plain.wav": {"readable": fal)", "is not JSON"},
        {"not an object", "[1, 2]", "is not an object"},
        {"entry", R"({"plain.wav": true})", "has an entry that is not an object ('plain.wav')"},
        {"flag", R"({"plain.wav": {"readable": "no"}})", "has a flag that is not true or false ('plain.wav')"},
    };
    for (const Case& c : cases)
    {
        WriteText(m_Folder / "library.json", c.text);
        ScopedLogCapture log;
        library.reload();
        const auto items = library.items();
        ASSERT_THAT(Paths(items), ElementsAre("Rock/tone.mp3", "late.wav", "plain.wav")) << c.name;
        EXPECT_TRUE(log.Contains(c.problem)) << c.name;
        EXPECT_TRUE(log.Contains(("the library's settings file '" + flagsPath + "' is damaged").c_str())) << c.name;
        EXPECT_TRUE(log.Contains("keeping the flags of its last good read")) << c.name;
        const MPMediaItem& tone = *items[0];
        const MPMediaItem& late = *items[1];
        const MPMediaItem& plain = *items[2];
        EXPECT_TRUE(tone.isReadable && tone.isExportable && !tone.hasProtectedContent) << c.name;
        // plain.wav stays unreadable because the good file said so, not because of the damage,
        // which is why its reason is empty below.
        EXPECT_TRUE(!plain.isReadable && plain.isExportable && !plain.hasProtectedContent) << c.name;
        // Closed means all three flags at their strictest: not readable, not exportable and
        // protected.
        EXPECT_TRUE(!late.isReadable && !late.isExportable && late.hasProtectedContent) << c.name;
        // Only the song the file closed says why.
        EXPECT_EQ(late.unreadableReason, "The music library's settings file is damaged: " + flagsPath) << c.name;
        EXPECT_EQ(plain.unreadableReason, "") << c.name;
        EXPECT_EQ(tone.unreadableReason, "") << c.name;
    }

    // Mended: its flags hold again, for every song.
    WriteText(m_Folder / "library.json", "{}");
    // An empty object is a good file without entries, so even the earlier "readable": false on
    // plain.wav is gone after this reload, and nothing is logged.
    ScopedLogCapture log;
    library.reload();
    for (const MPMediaItemPtr& item : library.items())
        EXPECT_TRUE(item->isReadable && !item->hasProtectedContent && item->unreadableReason.empty())
            << item->relativePath;
    EXPECT_TRUE(log.GetMessages().empty());
}

// Several predicates narrow the result together, and each compares the whole value: "Qu" begins
// the MP3's title but does not match it.
TEST_F(MediaLibraryTest, SongQueriesFilterByEquality)
{
    const auto search = [](std::vector<MPMediaPropertyPredicate> filters) {
        MPMediaQuery query = MPMediaQuery::songsQuery();
        for (auto& f : filters)
            query.addFilterPredicate(f);
        return Paths(query.items());
    };
    EXPECT_THAT(search({}), ElementsAre("Rock/tone.mp3", "plain.wav"));
    EXPECT_THAT(search({{MPMediaItemProperty::Title, m_Tags.title}}), ElementsAre("Rock/tone.mp3"));
    EXPECT_THAT(search({{MPMediaItemProperty::Artist, m_Tags.artist}, {MPMediaItemProperty::AlbumTitle, m_Tags.album}}),
                ElementsAre("Rock/tone.mp3"));
    EXPECT_TRUE(search({{MPMediaItemProperty::Title, "Qu"}}).empty());
    EXPECT_TRUE(search({{MPMediaItemProperty::Artist, ""}}).empty());  // no tag is no match, not ""
}

// Follows the player's state through play, skip, seek and the end of the queue, counting the
// notifications on the way. The player is one shared instance, so it is reset at both ends of the
// test.
TEST_F(MediaLibraryTest, MusicPlayerIsASilentStateMachineThatNotifiesNowPlaying)
{
    MPMusicPlayerController& player = MPMusicPlayerController::applicationMusicPlayer();
    player.reset();
    int posts = 0;
    // Only posts that carry this player as their object are counted. The block refers to locals of
    // the test, so the observer has to be removed before they go.
    NSNotificationCenter::defaultCenter().addObserver(this, MPMusicPlayerControllerNowPlayingItemDidChangeNotification,
                                                      [&](const NSNotification& n) { posts += n.object == &player; });
    player.beginGeneratingPlaybackNotifications();
    player.play();
    EXPECT_EQ(player.playbackState(), MPMusicPlaybackStateStopped);  // nothing queued

    MPMediaItemCollection all{MPMediaLibrary::defaultLibrary().items()};
    player.setQueueWithItemCollection(all);
    player.setRepeatMode(MPMusicRepeatModeAll);
    player.play();
    EXPECT_EQ(player.playbackState(), MPMusicPlaybackStatePlaying);
    EXPECT_EQ(player.nowPlayingItem(), all.items[0]);
    player.skipToNextItem();
    player.skipToNextItem();  // wraps with repeat all
    EXPECT_EQ(player.nowPlayingItem(), all.items[0]);
    // One post for the first song becoming current and one for each of the two skips; playing with
    // nothing queued posted none.
    EXPECT_EQ(posts, 3);

    player.pause();
    player.beginSeekingForward();
    EXPECT_EQ(player.playbackState(), MPMusicPlaybackStateSeekingForward);
    // Seeking began from a pause, so ending it goes back to the pause and does not start playback.
    player.endSeeking();
    EXPECT_EQ(player.playbackState(), MPMusicPlaybackStatePaused);
    // Volume is clamped to full scale: 1.5 is stored as 1.
    player.setVolume(1.5f);
    EXPECT_EQ(player.volume(), 1.0f);

    player.setRepeatMode(MPMusicRepeatModeNone);
    // The first skip moves from song 0 to song 1, the last; without repeat the second leaves the
    // queue and stops the player.
    player.skipToNextItem();
    player.skipToNextItem();  // past the end: nothing plays
    EXPECT_EQ(player.nowPlayingItem(), nullptr);
    EXPECT_EQ(player.playbackState(), MPMusicPlaybackStateStopped);
    NSNotificationCenter::defaultCenter().removeObserver(this);
    player.reset();
}

namespace
{
// Keeps each answer as a short word, so a test can compare the whole sequence of callbacks at
// once.
struct RecordingDelegate : MPMediaPickerControllerDelegate
{
    void mediaPickerDidPickMediaItems(MPMediaPickerController&, const MPMediaItemCollection* collection) override
    {
        // A null collection is logged as "none", which keeps it apart from an empty one, logged as
        // "pick 0".
        log.push_back(collection == nullptr ? "none" : "pick " + std::to_string(collection->count()));
        // An answer without a collection leaves the songs of an earlier pick in place, so picked
        // has to be read together with the log.
        if (collection != nullptr)
            picked = collection->items;
    }
    void mediaPickerDidCancel(MPMediaPickerController&) override { log.push_back("cancel"); }
    std::vector<std::string> log;
    std::vector<MPMediaItemPtr> picked;
};
} // namespace

// Runs three pickers from a script, two from console text and one more from the script after a
// song was added. In each round the picker is presented, the run loop is turned, and only then is
// the delegate expected to have its answer.
TEST_F(MediaLibraryTest, PickersAnswerOnTheNextTurnAfterShowingOnTheRootView)
{
    RecordingPresenter root;
    // The lookup hands out the address of a local, so it is cleared at the end of the test before
    // root goes.
    SetRootViewPresenterLookup([&root] { return &root; });
    auto scripted = std::make_shared<ScriptedPickerDriver>();
    // No song has the id 42; it is left out of the collection, which is why the first answer is
    // "pick 1" and not "pick 2".
    scripted->Push({MediaPickerAnswer::Pick, {MPMediaPersistentIDForPath("plain.wav"), 42}});
    scripted->Push({MediaPickerAnswer::NoCollection, {}});
    SetMediaPickerDriver(scripted);

    RecordingDelegate delegate;
    // Three rounds for two scripted answers: the third finds the script used up and is answered
    // with a cancel.
    for (int i = 0; i < 3; ++i)
    {
        auto picker = std::make_shared<MPMediaPickerController>(MPMediaTypeMusic);
        picker->delegate = &delegate;
        picker->prompt = "Pick";
        picker->presentOnRootView(true);
        // Still the count from before this round: presenting must not call the delegate directly,
        // only through a block on the run loop.
        EXPECT_EQ(delegate.log.size(), static_cast<std::size_t>(i));
        MainRunLoop::main().runPendingBlocks();
    }
    EXPECT_THAT(delegate.log, ElementsAre("pick 1", "none", "cancel"));
    EXPECT_EQ(delegate.picked[0]->relativePath, "plain.wav");
    EXPECT_EQ(root.log()[0], "present MPMediaPickerController Pick animated");


    // One line for each of the two pickers: the first takes songs 2 and 1, the empty second
    // cancels. Both read from the same driver, so the stream has to keep its place between them.
    std::istringstream in("2, 1\n\n");
    std::ostringstream out;
    SetMediaPickerDriver(std::make_shared<ConsolePickerDriver>(in, out));
    delegate.log.clear();
    for (int i = 0; i < 2; ++i)
    {
        auto picker = std::make_shared<MPMediaPickerController>(MPMediaTypeMusic);
        picker->delegate = &delegate;
        picker->allowsPickingMultipleItems = true;
        picker->presentOnRootView(true);
        MainRunLoop::main().runPendingBlocks();
    }
    EXPECT_THAT(delegate.log, ElementsAre("pick 2", "cancel"));
    // The songs come in the order typed, not in the order of the library.
    EXPECT_THAT(Paths(delegate.picked), ElementsAre("plain.wav", "Rock/tone.mp3"));
    EXPECT_NE(out.str().find("1. " + m_Tags.artist + " - "), std::string::npos);

    // A song added while the app runs is there when the picker opens again.
    ASSERT_TRUE(MediaTest::WriteWav16(Song("late.wav"), {0, 0}, 22050, 1));
    // The test does not reload after writing late.wav, so opening the picker has to bring the
    // library up to date. The scripted driver had run out of answers and is used again with a new
    // one.
    scripted->Push({MediaPickerAnswer::Pick, {MPMediaPersistentIDForPath("late.wav")}});
    SetMediaPickerDriver(scripted);
    auto again = std::make_shared<MPMediaPickerController>(MPMediaTypeMusic);
    again->delegate = &delegate;
    again->presentOnRootView(true);
    MainRunLoop::main().runPendingBlocks();
    EXPECT_EQ(delegate.log.back(), "pick 1");
    ASSERT_EQ(delegate.picked.size(), 1u);
    EXPECT_EQ(delegate.picked[0]->relativePath, "late.wav");

    SetMediaPickerDriver(nullptr);
    SetRootViewPresenterLookup(nullptr);
}

// Each case feeds its text to a console picker of its own and checks three things: the songs
// picked, the complaint printed, and that the delegate heard exactly one answer however often the
// person was asked.
TEST_F(MediaLibraryTest, TheConsolePickerTakesCommaOrSpaceSeparatedNumbersAndSaysWhatItDidNotUnderstand)
{
    struct Case
    {
        const char* input;
        bool multiple;
        std::vector<std::string> picked;  // empty: a cancel
        const char* said;                 // in the output, or null for no complaint
    };
    // Expected after each "Not understood" message; the remark that a picker takes one song comes
    // without it.
    const std::string range = " (the songs are numbered 1 to 2, separated by spaces or commas)";
    // Separators may be mixed and repeated, and a number given twice picks its song twice.
    // 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits and pick the first song;
    // it has to be refused instead. Signs and decimals are refused as well, even where the digits
    // alone would be a valid row.
    const Case cases[] = {
        {"2,1\n", true, {"plain.wav", "Rock/tone.mp3"}, nullptr},
        {" 2 ,1 \n", true, {"plain.wav", "Rock/tone.mp3"}, nullptr},
        {"2,,1\t2\r\n", true, {"plain.wav", "Rock/tone.mp3", "plain.wav"}, nullptr},
        {"2 1\n", false, {"plain.wav"}, "(this picker takes one song: the first)"},
        {"\n", true, {}, nullptr},
        {"", true, {}, nullptr},
        // Nothing is picked from a line with anything else in it: the person
        // is told and asked again, until a good line, an empty one or the end.
        {"abc 0 99\n", true, {}, "Not understood: \"abc\", \"0\", \"99\""},
        {"abc 0 99\n2\n", true, {"plain.wav"}, "Not understood: \"abc\", \"0\", \"99\""},
        {"1 x\n\n", true, {}, "Not understood: \"x\""},
        {"1.5 -1 +2 18446744073709551617\n1\n", true, {"Rock/tone.mp3"},
         "Not understood: \"1.5\", \"-1\", \"+2\", \"18446744073709551617\""},
    };
    RecordingPresenter root;
    SetRootViewPresenterLookup([&root] { return &root; });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::ostringstream out;
        // The streams are new for each case, so the end of the text is the end of the input, which
        // counts as a cancel, also after a complaint.
        SetMediaPickerDriver(std::make_shared<ConsolePickerDriver>(in, out));
        RecordingDelegate delegate;
        auto picker = std::make_shared<MPMediaPickerController>(MPMediaTypeMusic);
        picker->delegate = &delegate;
        picker->allowsPickingMultipleItems = c.multiple;
        picker->presentOnRootView(true);
        MainRunLoop::main().runPendingBlocks();
        // Being asked again must not reach the delegate: a bad line followed by a good one is
        // still a single answer.
        ASSERT_EQ(delegate.log.size(), 1u);
        if (c.picked.empty())
        {
            EXPECT_EQ(delegate.log[0], "cancel");
        }
        else
        {
            EXPECT_EQ(Paths(delegate.picked), c.picked);
        }
        const std::string said = out.str();
        if (c.said == nullptr)
        {
            EXPECT_EQ(said.find("Not understood"), std::string::npos) << said;
        }
        else
        {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        // rfind from position 0 is a test for the beginning of the string, so only the "Not
        // understood" cases are held to the numbering hint.
        if (c.said != nullptr && std::string(c.said).rfind("Not understood", 0) == 0)
        {
            EXPECT_NE(said.find(range), std::string::npos) << said;
        }
    }
    SetMediaPickerDriver(nullptr);
    SetRootViewPresenterLookup(nullptr);
}

// The list a person picks from: what it shows of each song, and the row
// chosen reaching the delegate on the run loop's next turn.
TEST_F(MediaLibraryTest, TheListPickerShowsTitlesArtistsAndDurationsAndAnswersTheRowChosen)
{
    // These stand in for the window: the driver's callback stores the rows and the function that
    // answers, and the test then calls that function as a person's tap would.
    ListSheetContent shown;
    std::function<void(int)> choose;
    int presented = 0;
    SetMediaPickerDriver(std::make_shared<ListPickerDriver>([&](ListSheetContent content, std::function<void(int)> chosen) {
        ++presented;
        shown = std::move(content);
        choose = std::move(chosen);
    }));
    RecordingDelegate delegate;
    const auto present = [&delegate] {
        // The test's own pointer to the picker ends with this lambda, before a row is chosen, so
        // the answer has to work without the test keeping the picker alive.
        auto picker = std::make_shared<MPMediaPickerController>(MPMediaTypeMusic);
        picker->delegate = &delegate;
        picker->prompt = "Add songs to play";
        picker->presentOnRootView(true);
        MainRunLoop::main().runPendingBlocks();
    };
    ScopedLogCapture log;
    present();
    ASSERT_EQ(presented, 1);
    EXPECT_TRUE(log.Contains("MediaPicker: the window lists 2 songs"));
    EXPECT_EQ(shown.prompt, "Add songs to play");
    ASSERT_EQ(shown.rows.size(), 2u);
    EXPECT_EQ(shown.rows[0].title, m_Tags.title);
    EXPECT_EQ(shown.rows[0].subtitle, m_Tags.artist);
    EXPECT_EQ(shown.rows[0].detail, "0:02");
    // An untagged song is its file's name.
    EXPECT_EQ(shown.rows[1].title, "plain");
    EXPECT_EQ(shown.rows[1].subtitle, "");
    // 22050 frames at 22050 Hz are 1 s.
    EXPECT_EQ(shown.rows[1].detail, "0:01");

    // Rows count from 0 here, unlike the console's numbers, so 1 is plain.wav. The delegate stays
    // silent until the run loop turns.
    choose(1);
    EXPECT_TRUE(delegate.log.empty());
    MainRunLoop::main().runPendingBlocks();
    EXPECT_THAT(delegate.log, ElementsAre("pick 1"));
    EXPECT_THAT(Paths(delegate.picked), ElementsAre("plain.wav"));

    present();
    // A negative row is how the window reports that it was closed without a choice.
    choose(-1);
    MainRunLoop::main().runPendingBlocks();
    EXPECT_THAT(delegate.log, ElementsAre("pick 1", "cancel"));

    // Durations past an hour, and none that cannot be a duration.
    MPMediaItem item;
    item.relativePath = "Live/Set.01.flac";
    // Seconds are rounded before they are split, so 59.6 becomes 60 and shows as "1:00", never
    // "0:60". 3725 is 3600 + 2 * 60 + 5, and the hour makes the minutes take two digits. Negative,
    // NaN and infinite values show nothing.
    for (const auto& [seconds, text] : std::vector<std::pair<double, std::string>>{
             {59.6, "1:00"}, {3725.0, "1:02:05"}, {-1.0, ""}, {std::nan(""), ""}, {INFINITY, ""}})
    {
        item.playbackDuration = seconds;
        EXPECT_EQ(ListPickerDriver::RowFor(item).detail, text) << seconds;
    }
    // Without a title the name comes from the last part of the path, and only the last extension
    // is cut, so the dot inside "Set.01" stays.
    EXPECT_EQ(ListPickerDriver::RowFor(item).title, "Set.01");
    SetMediaPickerDriver(nullptr);
}

// Takes the MP3 through decoding, halving of the rate and mixing two channels into one. The frame
// count is checked exactly: 88200 source frames must give 44100, although an MP3 holds blocks of
// 1152 and 88200 is no multiple of that, so the encoder's padding has to be gone from the output.
TEST_F(MediaLibraryTest, WavExportResamplesDownmixesAndKeepsPitchAndLevel)
{
    const std::string out = (m_Home / "out.wav").string();
    ASSERT_EQ(Transcode(*Item("Rock/tone.mp3")->assetURL, out, WavSettings(1, 22050), AVFileTypeWAVE),
              AVAssetWriterStatusCompleted);
    ExpectHalfRateMonoTone(out);
}

// With rate, channels and depth unchanged, nothing may touch the samples. The fixture's WAV steps
// by 7919 modulo 65536 from -32768, so no two of its 22050 samples are equal, and a shift by one
// frame, a change of level or added dither would show.
TEST_F(MediaLibraryTest, WavExportAtTheSourceFormatIsSampleIdentical)
{
    const std::string out = (m_Home / "same.wav").string();
    ASSERT_EQ(Transcode(Song("plain.wav"), out, WavSettings(1, 22050), AVFileTypeWAVE), AVAssetWriterStatusCompleted);
    const MediaTest::Pcm pcm = MediaTest::ReadWav16(out);
    EXPECT_EQ(pcm.samples, m_WavSamples);

    // A mono source into two channels doubles each sample.
    ASSERT_EQ(Transcode("file://" + Song("plain.wav"), out, WavSettings(2, 22050), AVFileTypeWAVE),
              AVAssetWriterStatusCompleted);
    const MediaTest::Pcm stereo = MediaTest::ReadWav16(out);
    // This export went to the path of the first, so the writer replaces a file that is already
    // there.
    ASSERT_EQ(stereo.frames(), m_WavSamples.size());
    // Samples are interleaved, so frame 100 has its left sample at index 200 and its right one at
    // 201.
    EXPECT_EQ(stereo.samples[2 * 100], m_WavSamples[100]);
    EXPECT_EQ(stereo.samples[2 * 100 + 1], m_WavSamples[100]);
}

// The song read from a folder that goes away after the first block: the file
// is still open here, but the next read fails, as on the device; the hook
// runs for one reader only.
TEST_F(MediaLibraryTest, ASongWhoseFolderGoesAwayMidReadFailsAtTheNextBlock)
{
    std::string removed;
    // Gone with the test, whichever way it ends: the hook holds `removed`.
    const std::shared_ptr<void> unhook(nullptr, [](void*) { AVAssetReaderSetFirstBlockHook(nullptr); });
    AVAssetReaderSetFirstBlockHook([&removed](const std::string& filePath) {
        removed = filePath;
        // Removes Rock, the MP3's parent folder; plain.wav lies one level up and survives for the
        // second half of the test.
        std::filesystem::remove_all(std::filesystem::path(filePath).parent_path());
    });
    const AVAssetPtr asset = AVURLAsset::URLAssetWithURL(*Item("Rock/tone.mp3")->assetURL);
    auto reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    ASSERT_NE(reader, nullptr);
    auto output = AVAssetReaderAudioMixOutput::assetReaderAudioMixOutputWithAudioTracks(asset->tracks(), nullptr);
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    // The block during which the folder vanished is still delivered; the failure shows on the next
    // call, as a null buffer with the reader's status and error set.
    EXPECT_NE(output->copyNextSampleBuffer(), nullptr);
    EXPECT_EQ(removed, Song("Rock/tone.mp3"));
    EXPECT_EQ(output->copyNextSampleBuffer(), nullptr);
    EXPECT_EQ(reader->status(), AVAssetReaderStatusFailed);
    EXPECT_EQ(reader->error(), "The operation could not be completed");

    // Cleared so that a second run of the hook would be seen. It would also delete the whole
    // library folder, since that is plain.wav's parent.
    removed.clear();
    const std::string out = (m_Home / "same.wav").string();
    ASSERT_EQ(Transcode(Song("plain.wav"), out, WavSettings(1, 22050), AVFileTypeWAVE), AVAssetWriterStatusCompleted);
    EXPECT_EQ(MediaTest::ReadWav16(out).samples, m_WavSamples);
    EXPECT_TRUE(removed.empty());
}

// The limits are inclusive, so each is tried with its neighbour: 999 and 384001 are refused, 1000
// and 384000 are converted.
TEST_F(MediaLibraryTest, SongsAtRatesNoSongHasAreRefusedWithTheReason)
{
    // 1 Hz turned 1,140 frames into 19 minutes of 22050 Hz output.
    const std::vector<std::int16_t> samples(1140, 1000);
    struct Case
    {
        int rate;
        bool refused;
    };
    for (const Case& c : {Case{1, true}, Case{999, true}, Case{1000, false}, Case{384000, false}, Case{384001, true}})
    {
        const std::string path = Song("odd.wav");
        ASSERT_TRUE(MediaTest::WriteWav16(path, samples, c.rate, 1));
        std::string error;
        AVAssetPtr asset = AVURLAsset::URLAssetWithURL(path);
        // The asset still opens and lists its track at a refused rate; the refusal, with its
        // reason, comes from making the reader.
        ASSERT_FALSE(asset->tracks().empty()) << c.rate;
        const bool made = AVAssetReader::assetReaderWithAsset(asset, &error) != nullptr;
        EXPECT_EQ(made, !c.refused) << c.rate;
        if (c.refused)
            EXPECT_EQ(error, "The song's sample rate of " + std::to_string(c.rate) +
                                 " Hz is not one songs have (1000 to 384000 Hz)");
        else
            EXPECT_EQ(Transcode(path, (m_Home / "odd-out.wav").string(), WavSettings(1, 22050), AVFileTypeWAVE),
                      AVAssetWriterStatusCompleted)
                << c.rate;
    }

    // A file rewritten at such a rate after its asset was made.
    ASSERT_TRUE(MediaTest::WriteWav16(Song("odd.wav"), samples, 22050, 1));
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(Song("odd.wav"));
    auto reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    ASSERT_NE(reader, nullptr);
    reader->addOutput(AVAssetReaderAudioMixOutput::assetReaderAudioMixOutputWithAudioTracks(asset->tracks(), nullptr));
    // The reader was made while the file said 22050 Hz, so startReading has to look at the rate
    // again and fail with the same text the factory gives.
    ASSERT_TRUE(MediaTest::WriteWav16(Song("odd.wav"), samples, 1, 1));
    EXPECT_FALSE(reader->startReading());
    EXPECT_EQ(reader->status(), AVAssetReaderStatusFailed);
    EXPECT_EQ(reader->error(), "The song's sample rate of 1 Hz is not one songs have (1000 to 384000 Hz)");
}

// Only the container is checked, not the sound. An MP4 file opens with a box whose first four
// bytes are its size and the next four its type, so "ftyp" is expected at offset 4.
TEST_F(MediaLibraryTest, AacExportWritesAnM4AFile)
{
    AVAudioSettings s;
    s.numbers = {{AVFormatIDKey, kAudioFormatMPEG4AAC}, {AVSampleRateKey, 44100}, {AVNumberOfChannelsKey, 2},
                 {AVEncoderBitRateKey, 128000}};
    const std::string out = (m_Home / "out.m4a").string();
    ASSERT_EQ(Transcode(*Item("Rock/tone.mp3")->assetURL, out, s, AVFileTypeAppleM4A), AVAssetWriterStatusCompleted);
    std::ifstream in(out, std::ios::binary);
    // Zeroed, so a file shorter than 8 bytes fails the comparison instead of leaving the array
    // unset.
    char head[8] = {};
    in.read(head, 8);
    EXPECT_EQ(std::string(head + 4, 4), "ftyp");
    // 2 s at 128000 bits per second are about 32000 bytes, so this is a loose lower bound that
    // catches a file with a header and no audio.
    EXPECT_GT(std::filesystem::file_size(out), 1000u);
}

TEST_F(MediaLibraryTest, WriterRefusesSettingsItCannotWrite)
{
    auto writer = AVAssetWriter::assetWriterWithPath((m_Home / "x.wav").string(), AVFileTypeWAVE, nullptr);
    ASSERT_NE(writer, nullptr);
    // Two channels described by a mono layout: each value could be written alone, but they
    // contradict each other.
    AVAudioSettings wrongLayout = WavSettings(2, 22050);
    wrongLayout.channelLayout = AVChannelLayoutRecord(kAudioChannelLayoutTag_Mono);
    AVAudioSettings aac = WavSettings(1, 22050);
    aac.numbers[AVFormatIDKey] = kAudioFormatMPEG4AAC;
    // In turn: 24 bits, three channels, a rate of zero, a rate that is not a number, a fractional
    // rate, the contradicting layout, and AAC for a WAV file. All are put to one writer, and the
    // good settings afterwards show that the refusals came from the settings and did not spoil the
    // writer.
    for (const AVAudioSettings& s : {WavSettings(1, 22050, 24), WavSettings(3, 22050), WavSettings(1, 0),
                                     WavSettings(1, NAN), WavSettings(1, 22050.5), wrongLayout, aac})
        EXPECT_FALSE(writer->canAddInput(*AVAssetWriterInput::assetWriterInputWithMediaType(s)));
    EXPECT_TRUE(writer->canAddInput(*AVAssetWriterInput::assetWriterInputWithMediaType(WavSettings(2, 48000))));
    // A missing parent folder is not created; the factory returns null instead.
    EXPECT_EQ(AVAssetWriter::assetWriterWithPath((m_Home / "no/such/x.wav").string(), AVFileTypeWAVE, nullptr), nullptr);
    // The writer does not take the QuickTime type, while the export session in the passthrough
    // test does.
    EXPECT_EQ(AVAssetWriter::assetWriterWithPath((m_Home / "x.mov").string(), AVFileTypeQuickTimeMovie, nullptr), nullptr);
}

// Covers a listed song with junk inside, a path with no file, an id with no song and an empty URL.
// Each still gives an asset object, which then reports itself unreadable and without tracks, and
// no reader can be made from it.
TEST_F(MediaLibraryTest, AssetsOfBrokenOrMissingFilesAreUnreadable)
{
    WriteText(m_Folder / "broken.wav", "RIFF....WAVEjunk");
    // Needed before the loop: the broken file's URL is taken from its library item, which exists
    // only once the scan has seen the file.
    MPMediaLibrary::defaultLibrary().reload();
    for (const std::string& url : {*Item("broken.wav")->assetURL, std::string("file:///no/such.mp3"),
                                   std::string("ipod-library://item/item.mp3?id=1"), std::string()})
    {
        AVAssetPtr asset = AVURLAsset::URLAssetWithURL(url);
        EXPECT_FALSE(asset->isReadable()) << url;
        EXPECT_TRUE(asset->tracks().empty()) << url;
        EXPECT_EQ(AVAssetReader::assetReaderWithAsset(asset, nullptr), nullptr);
    }
}

// Passthrough does no conversion, so the .mov holds the MP3's own bytes. The session, unlike the
// writer, does not replace a file that is already there.
TEST_F(MediaLibraryTest, PassthroughExportCopiesTheBytes)
{
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(*Item("Rock/tone.mp3")->assetURL);
    const std::string out = (m_Home / "copy.mov").string();
    for (int round = 0; round < 2; ++round)
    {
        auto session = AVAssetExportSession::exportSessionWithAsset(asset, AVAssetExportPresetPassthrough);
        session->outputFileType = AVFileTypeQuickTimeMovie;
        session->outputPath = out;
        session->exportAsynchronouslyWithCompletionHandler(nullptr);
        // The export runs on a queue and no completion handler is given, so the status is read
        // only after the queue has drained.
        AVAssetExportSessionQueue().waitUntilAllOperationsAreFinished();
        // The second finds the first's file in the way.
        EXPECT_EQ(session->status(), round == 0 ? AVAssetExportSessionStatusCompleted : AVAssetExportSessionStatusFailed);
    }
    std::ifstream a(Song("Rock/tone.mp3"), std::ios::binary), b(out, std::ios::binary);
    // With both ends given, std::equal compares the lengths too. It runs after the second, failed
    // export, so it also shows that the failure left the first copy whole.
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), {}, std::istreambuf_iterator<char>(b), {}));
}
