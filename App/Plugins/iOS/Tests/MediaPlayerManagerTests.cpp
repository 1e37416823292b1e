/*
 * Drives the media player plug-in through its C bindings and checks the messages it queues, the
 * state of the music players and the files it exports. Picker answers are scripted beforehand and
 * take effect when the main run loop is turned by hand, so a test pushes answers, calls the
 * binding, runs the pending blocks and then takes the messages. Exports that pass their checks
 * finish later, so those tests wait for a message, a delegate call or the export queue, while
 * refusals can be read at once. The manager, the players, the run loop and the message queue are
 * shared by the whole process, which is why the fixture resets them around each test.
 */
#include "App/Plugins/iOS/MediaPlayerManager.h"
#include "App/Plugins/iOS/MediaPlayerManagerBindings.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/MediaLibrary/Tests/MediaLibraryTestSupport.h"
#include "Platform/Services/ViewPresentation.h"
#include "Runtime/Platform/iOS/SendMessage.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <utility>

using testing::ElementsAre;
using testing::Pair;

namespace
{
using Message = std::pair<std::string, std::string>;

// Takes ownership of a string returned by a binding and releases it with std::free, so the
// bindings must return malloc'd copies. Null becomes "<null>", which keeps it apart from an empty
// result in the comparisons.
std::string Take(char* text)
{
    if (text == nullptr)
        return "<null>";
    std::string copy(text);
    std::free(text);
    return copy;
}

class MediaPlayerManagerTest : public MediaLibraryTest
{
protected:
    void SetUp() override
    {
        MediaLibraryTest::SetUp();
        MainRunLoop::main().reset();
        // The result is ignored on purpose: this only empties the process-wide queue, so a message
        // left by earlier work cannot be counted in this test.
        TakeMessages();
        Manager().resetForTesting();
        MPMusicPlayerController::applicationMusicPlayer().reset();
        MPMusicPlayerController::iPodMusicPlayer().reset();
        SetRootViewPresenterLookup([this] { return &m_Root; });
        SetMediaPickerDriver(m_Picker);
    }

    void TearDown() override
    {
        // The driver and the lookup refer to members of this fixture, so both are unhooked before
        // anything else is torn down.
        SetMediaPickerDriver(nullptr);
        SetRootViewPresenterLookup(nullptr);
        Manager().resetForTesting();
        TakeMessages();
        MediaLibraryTest::TearDown();
    }

    static MediaPlayerManager& Manager() { return MediaPlayerManager::sharedManager(); }

    // The plug-in's messages queued since the last call, as method and text;
    // all must go to "MediaPlayerManager".
    static std::vector<Message> TakeMessages()
    {
        MessageQueue& queue = GetMessageQueue();
        // Held from the first read to the clear, so a message queued by another thread is either
        // returned now or kept for the next call, never lost between the two.
        std::lock_guard<std::recursive_mutex> guard(queue.lock);
        std::vector<Message> messages;
        for (const MessageRecord& r : queue.records)
        {
            EXPECT_STREQ(r.objectName.bytes.get(), "MediaPlayerManager");
            // A message without an argument has null bytes; a std::string must not be built from
            // null, so it is returned as empty text.
            messages.emplace_back(r.methodName.bytes.get(),
                                  r.argument.text.bytes ? r.argument.text.bytes.get() : "");
        }
        queue.records.clear();
        return messages;
    }

    // Counts without removing, so RunUntilMessages can poll and still hand over the whole batch at
    // the end.
    static std::size_t QueuedMessages()
    {
        MessageQueue& queue = GetMessageQueue();
        std::lock_guard<std::recursive_mutex> guard(queue.lock);
        return queue.records.size();
    }

    // Turns the main run loop until that many messages are queued (the
    // transcoding pump reports through a hop to the main queue).
    static std::vector<Message> RunUntilMessages(std::size_t count)
    {
        // The lock is taken and released inside each check, so exporting threads can queue while
        // this one waits. The loop has no other way out: count must not exceed the number of
        // messages the started work will send.
        while (QueuedMessages() < count)
        {
            MainRunLoop::main().waitForPendingBlocks();
            MainRunLoop::main().runPendingBlocks();
        }
        return TakeMessages();
    }

    std::string Docs(const std::string& name) const { return (m_Home / "Documents" / name).string(); }

    RecordingPresenter m_Root;
    std::shared_ptr<ScriptedPickerDriver> m_Picker = std::make_shared<ScriptedPickerDriver>();
};

TEST_F(MediaPlayerManagerTest, RawPickSendsTheTrackArrayOnly)
{
    // With this set, a pick is only reported: no playlist is filled and no player is given a
    // queue, as the last two checks show.
    _mediaPlayerManagerSetDoNotUseMediaPlayerToPlayFiles(1);
    m_Picker->Push({MediaPickerAnswer::Pick, {MPMediaPersistentIDForPath("Rock/tone.mp3")}});
    _mediaPlayerManagerShowMediaPicker();
    // Showing the picker only schedules the answer; the pick and the dismissal happen while the
    // pending blocks run.
    MainRunLoop::main().runPendingBlocks();
    EXPECT_THAT(m_Root.log(), ElementsAre("present MPMediaPickerController Add songs to play animated", "dismiss animated"));

    const std::vector<Message> messages = TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "mediaPlayerDidPickRawMediaItems");
    rapidjson::Document json;
    json.Parse(messages[0].second.c_str());
    ASSERT_TRUE(json.IsArray());
    ASSERT_EQ(json.Size(), 1u);
    const rapidjson::Value& track = json[0];
    // Three flags, five tag texts, the duration and the asset URL. An item without the last two
    // has 8 members, see ItemsWithoutDurationOrUrlOmitThoseKeys.
    EXPECT_EQ(track.MemberCount(), 10u);
    EXPECT_FALSE(track["hasProtectedContent"].GetBool());
    EXPECT_TRUE(track["isReadable"].GetBool());
    EXPECT_TRUE(track["isExportable"].GetBool());
    EXPECT_EQ(track["title"].GetString(), m_Tags.title);
    EXPECT_EQ(track["artist"].GetString(), m_Tags.artist);
    EXPECT_EQ(track["album"].GetString(), m_Tags.album);
    EXPECT_EQ(track["genre"].GetString(), m_Tags.genre);
    EXPECT_EQ(track["composer"].GetString(), m_Tags.composer);
    EXPECT_NEAR(track["duration"].GetDouble(), 2.0, 0.1);
    EXPECT_EQ(track["assetURL"].GetString(), *Item("Rock/tone.mp3")->assetURL);

    EXPECT_EQ(_mediaPlayerManagerNumberOfItemsInPlaylist(), 0);
    EXPECT_TRUE(MPMusicPlayerController::applicationMusicPlayer().queue().empty());
}

TEST_F(MediaPlayerManagerTest, PickQueuesAndPlaysCancelAndEmptyPickReportCancel)
{
    // Answers are used up in the order pushed, one for each time the picker is shown below.
    m_Picker->Push({MediaPickerAnswer::Pick, {MPMediaPersistentIDForPath("plain.wav"), MPMediaPersistentIDForPath("Rock/tone.mp3")}});
    m_Picker->Push({MediaPickerAnswer::NoCollection, {}});
    m_Picker->Push({MediaPickerAnswer::Cancel, {}});
    _mediaPlayerManagerShowMediaPicker();
    MainRunLoop::main().runPendingBlocks();
    // The player starts before the pick is reported, so the song change comes first. The second
    // text is the number of picked items.
    EXPECT_THAT(TakeMessages(), ElementsAre(Pair("mediaPlayerSongDidChange", ""), Pair("mediaPlayerDidPickMediaItems", "2")));
    EXPECT_EQ(_mediaPlayerManagerIsPlaying(), 1);
    // The WAV has no tags: no artist, its file's name for its title.
    EXPECT_EQ(Take(_mediaPlayerManagerGetCurrentTrack()), "(null)|||plain");
    EXPECT_EQ(MPMusicPlayerController::applicationMusicPlayer().repeatMode(), MPMusicRepeatModeAll);
    EXPECT_EQ(MPMusicPlayerController::applicationMusicPlayer().shuffleMode(), MPMusicShuffleModeOff);

    // Moves from the WAV to the MP3, the second item of the pick, which does have an artist and a
    // title.
    _mediaPlayerManagerSkipToNextItem();
    EXPECT_EQ(Take(_mediaPlayerManagerGetCurrentTrack()), m_Tags.artist + "|||" + m_Tags.title);
    // Drops what the skip queued, so the next check sees the picker's messages alone.
    TakeMessages();

    _mediaPlayerManagerShowMediaPicker();  // no collection: the count stays
    MainRunLoop::main().runPendingBlocks();
    EXPECT_THAT(TakeMessages(), ElementsAre(Pair("mediaPlayerDidCancel", "")));
    EXPECT_EQ(_mediaPlayerManagerNumberOfItemsInPlaylist(), 2);

    // A real cancel sends the same message as the empty pick before it, but takes the playlist
    // count from 2 to 0.
    _mediaPlayerManagerShowMediaPicker();
    MainRunLoop::main().runPendingBlocks();
    EXPECT_THAT(TakeMessages(), ElementsAre(Pair("mediaPlayerDidCancel", "")));
    EXPECT_EQ(_mediaPlayerManagerNumberOfItemsInPlaylist(), 0);
    EXPECT_FALSE(m_Root.isPresenting());
}

TEST_F(MediaPlayerManagerTest, PlayerControlsAndTexts)
{
    // The format is artist, three bars, title; with nothing playing both sides are empty and only
    // the bars remain.
    EXPECT_EQ(Take(_mediaPlayerManagerGetCurrentTrack()), "|||");
    EXPECT_EQ(Take(_mediaPlayerManagerGetPlaylists()), "");  // a copy, never null

    WriteText(m_Folder / "A.m3u", "plain.wav\nRock/tone.mp3\n");
    WriteText(m_Folder / "B.m3u", "plain.wav\n");
    // Playlists come from the .m3u files in the library folder, and files written after the last
    // load are not seen until a reload.
    MPMediaLibrary::defaultLibrary().reload();
    const std::uint64_t a = MPMediaPersistentIDForPath("A.m3u");
    const std::uint64_t b = MPMediaPersistentIDForPath("B.m3u");
    // A playlist is written as id, three bars, name, four bars. The four bars follow the last one
    // too, so a reader splitting on them gets an empty tail.
    EXPECT_EQ(Take(_mediaPlayerManagerGetPlaylists()),
              std::to_string(a) + "|||A||||" + std::to_string(b) + "|||B||||");

    _mediaPlayerManagerPlayPlaylistWithId(nullptr);
    _mediaPlayerManagerPlayPlaylistWithId("0x10");   // playlist 16: none
    _mediaPlayerManagerPlayPlaylistWithId("none");   // playlist 0: none
    EXPECT_EQ(_mediaPlayerManagerIsPlaying(), 0);
    // The id may be given in hexadecimal with its prefix. The longest text is 2 + 16 digits plus
    // the terminator, 19 characters, so 32 are enough.
    char hex[32];
    std::snprintf(hex, sizeof(hex), "0x%llx", static_cast<unsigned long long>(a));
    _mediaPlayerManagerPlayPlaylistWithId(hex);
    EXPECT_EQ(_mediaPlayerManagerIsPlaying(), 1);
    // A.m3u lists two songs and B.m3u one, so 2 also proves that the right playlist was found.
    EXPECT_EQ(_mediaPlayerManagerNumberOfItemsInPlaylist(), 2);

    _mediaPlayerManagerPlay();  // while playing: nothing
    _mediaPlayerManagerPause();
    EXPECT_EQ(MPMusicPlayerController::applicationMusicPlayer().playbackState(), MPMusicPlaybackStatePaused);
    _mediaPlayerManagerStop();
    _mediaPlayerManagerStop();  // while stopped: nothing
    EXPECT_EQ(MPMusicPlayerController::applicationMusicPlayer().playbackState(), MPMusicPlaybackStateStopped);
    _mediaPlayerManagerSetVolume(0.25f);
    // 0.25 has an exact float value, so plain equality holds.
    EXPECT_EQ(_mediaPlayerManagerGetVolume(), 0.25f);
    // The numbers reach the player as they are: -1 is neither clamped nor replaced by a default.
    _mediaPlayerManagerSetRepeatAndShuffle(-1, 2);
    EXPECT_EQ(MPMusicPlayerController::applicationMusicPlayer().repeatMode(), -1);
    EXPECT_EQ(MPMusicPlayerController::applicationMusicPlayer().shuffleMode(), 2);

    // The system player is asked directly, whichever player the plug-in uses.
    MPMusicPlayerController::iPodMusicPlayer().setPlaybackStateForTesting(MPMusicPlaybackStatePlaying);
    EXPECT_EQ(_mediaPlayerManagerSystemPlayerIsPlaying(), 1);
    EXPECT_EQ(_mediaPlayerManagerIsPlaying(), 0);
    _mediaPlayerManagerUseApplicationMusicPlayer(0);
    EXPECT_EQ(_mediaPlayerManagerIsPlaying(), 1);  // the system player, made on this call
}

TEST_F(MediaPlayerManagerTest, SearchFiltersOnlyByGivenTexts)
{
    // Empty text and null both mean no filter, so this search returns the whole library: the MP3
    // first, then the WAV.
    rapidjson::Document all;
    all.Parse(Take(_mediaPlayerManagerSearchForSong("", nullptr, "")).c_str());
    ASSERT_TRUE(all.IsArray());
    EXPECT_EQ(all.Size(), 2u);
    // The untagged WAV: empty texts for its tags, its file's name for its
    // title.
    EXPECT_STREQ(all[1]["title"].GetString(), "plain");
    EXPECT_STREQ(all[1]["artist"].GetString(), "");
    // The texts are combined: the title matches, but the artist does not, so nothing is found. The
    // null album plays no part.
    EXPECT_EQ(Take(_mediaPlayerManagerSearchForSong(m_Tags.title.c_str(), "nobody", nullptr)), "[]");
    rapidjson::Document one;
    one.Parse(Take(_mediaPlayerManagerSearchForSong(m_Tags.title.c_str(), m_Tags.artist.c_str(), m_Tags.album.c_str())).c_str());
    ASSERT_EQ(one.Size(), 1u);
    EXPECT_EQ(one[0]["composer"].GetString(), m_Tags.composer);
}

TEST_F(MediaPlayerManagerTest, ItemsWithoutDurationOrUrlOmitThoseKeys)
{
    MPMediaItem bare;
    bare.title = std::string("\xff\xfe");  // no UTF-8: the writer refuses it
    rapidjson::Document document;
    rapidjson::Value object = dictionaryRepresentation(bare, document.GetAllocator());
    EXPECT_FALSE(object.HasMember("duration"));
    EXPECT_FALSE(object.HasMember("assetURL"));
    EXPECT_EQ(object.MemberCount(), 8u);
    EXPECT_FALSE(object["isReadable"].GetBool());
    // When the writer fails, an empty object is returned instead of the part already written, so
    // the receiver still gets valid JSON.
    EXPECT_EQ(MediaPlayerManager::jsonStringFromObject(object), "{}");
}

TEST_F(MediaPlayerManagerTest, WavExportOfTheMp3HalvesTheRateKeepingPitchAndLevel)
{
    // The last three arguments ask for 1 channel, 16 bits and 22050 Hz.
    _mediaPlayerManagerExportWavAsset(Item("Rock/tone.mp3")->assetURL->c_str(), "song.wav", 1, 16, 22050.0f);
    EXPECT_THAT(RunUntilMessages(1), ElementsAre(Pair("exportedFileFromLibrary", Docs("song.wav"))));
    ExpectHalfRateMonoTone(Docs("song.wav"));
}

TEST_F(MediaPlayerManagerTest, OverlappingExportsBothFinishWithTheirOwnState)
{
    struct Delegate : MediaPlayerManagerDelegate
    {
        void exportComplete(const std::string& path) override { paths.push_back(path); }
        std::vector<std::string> paths;
    } delegate;
    _mediaPlayerManagerExportWavAsset(Item("Rock/tone.mp3")->assetURL->c_str(), "one.wav", 1, 16, 22050.0f);
    _mediaPlayerManagerExportWavAsset(Item("plain.wav")->assetURL->c_str(), "two.wav", 1, 16, 22050.0f);
    _mediaPlayerManagerExportAACAsset(Item("plain.wav")->assetURL->c_str(), "three.m4a", 0, 64000, 22050.0f);
    // Reports arrive in the order the exports were started, the AAC one included, and each carries
    // its own path.
    EXPECT_THAT(RunUntilMessages(3), ElementsAre(Pair("exportedFileFromLibrary", Docs("one.wav")),
                                                 Pair("exportedFileFromLibrary", Docs("two.wav")),
                                                 Pair("exportedFileFromLibrary", Docs("three.m4a"))));
    // At half the source rate the same length of sound needs half the frames.
    EXPECT_EQ(MediaTest::ReadWav16(Docs("one.wav")).frames(), static_cast<std::size_t>(kMp3Frames / 2));
    // A 22050 Hz mono WAV exports sample for sample.
    EXPECT_EQ(MediaTest::ReadWav16(Docs("two.wav")).samples, m_WavSamples);
    EXPECT_GT(std::filesystem::file_size(Docs("three.m4a")), 0u);

    // A delegate takes the completion instead of the message.
    Manager().delegate = &delegate;
    _mediaPlayerManagerExportWavAsset(Item("plain.wav")->assetURL->c_str(), "four.wav", 1, 16, 22050.0f);
    // RunUntilMessages cannot be used here: with a delegate set no message is queued, so its count
    // would not be reached.
    while (delegate.paths.empty())
    {
        MainRunLoop::main().waitForPendingBlocks();
        MainRunLoop::main().runPendingBlocks();
    }
    EXPECT_THAT(delegate.paths, ElementsAre(Docs("four.wav")));
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(MediaPlayerManagerTest, RefusedExportsStartNothing)
{
    WriteText(m_Folder / "library.json", R"({"plain.wav": {"readable": false}, "Rock/tone.mp3": {"exportable": false},
                                            "locked.wav": {"protected": true}})");
    MediaTest::WriteWav16(Song("locked.wav"), {1, 2, 3}, 22050, 1);
    MPMediaLibrary::defaultLibrary().reload();
    struct Case
    {
        std::string url, name, reason;
    };
    const std::string wav = *Item("plain.wav")->assetURL;
    const std::string locked = *Item("locked.wav")->assetURL;
    const std::vector<Case> cases = {
        {locked, "x", "audio file contains protected content"},
        {wav, "x", "audio file contains protected content"},  // unreadable, not protected
        {*Item("Rock/tone.mp3")->assetURL, "x", "audio file is not exportable"},
        {"ipod-library://item/item.mp3?id=5", "x", "audio file contains protected content"},
        {locked, "../x", "invalid file name"},
        {locked, "", "invalid file name"},
        {locked, "a/b", "invalid file name"},
        {locked, "a\\b", "invalid file name"},
        {locked, "..", "invalid file name"},
    };
    for (const Case& c : cases)
    {
        _mediaPlayerManagerExportAsset(c.url.c_str(), c.name.c_str());
        _mediaPlayerManagerExportWavAsset(c.url.c_str(), c.name.c_str(), 1, 16, 22050.0f);
        // Two messages because both kinds of export are tried. They are there without turning the
        // run loop, so a refusal is reported inside the call itself.
        EXPECT_THAT(TakeMessages(), ElementsAre(Pair("exportFailed", c.reason), Pair("exportFailed", c.reason)))
            << c.url << " " << c.name;
    }
    _mediaPlayerManagerExportAsset(nullptr, nullptr);
    EXPECT_THAT(TakeMessages(), ElementsAre(Pair("exportFailed", "invalid file name")));
    // From Documents, "../x" would land here, directly under the home folder.
    EXPECT_FALSE(std::filesystem::exists(m_Home / "x"));
}

TEST_F(MediaPlayerManagerTest, WriterSetupAndFinishFailuresAreReported)
{
    const std::string url = *Item("plain.wav")->assetURL;
    // 24 bits is refused while the writer is being set up, so the message is ready as soon as the
    // call returns.
    _mediaPlayerManagerExportWavAsset(url.c_str(), "bad.wav", 1, 24, 22050.0f);
    EXPECT_THAT(TakeMessages(), ElementsAre(Pair("exportFailed", "can't add writer input")));

    // A folder in the way of the file: the writer cannot start, and the pump
    // reports it instead of a success.
    std::filesystem::create_directories(Docs("taken.wav") + "/inside");
    _mediaPlayerManagerExportWavAsset(url.c_str(), "taken.wav", 1, 16, 22050.0f);
    const std::vector<Message> messages = RunUntilMessages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, "exportFailed");
    // The wording comes from the failing writer, so the test asks only for some text.
    EXPECT_FALSE(messages[0].second.empty());
}

TEST_F(MediaPlayerManagerTest, PassthroughCopiesAndRemovesOnlyTheAddedSuffix)
{
    const std::string url = *Item("Rock/tone.mp3")->assetURL;
    // An older file under the target name must be replaced; the size check below would fail on
    // these 5 bytes.
    WriteText(Docs("a.movie.mp3"), "stale");
    // One name has two dots and an extension, the other has neither. Removing the added ".mov"
    // must leave both exactly as the caller gave them.
    for (const char* name : {"a.movie.mp3", "N"})
    {
        _mediaPlayerManagerExportAsset(url.c_str(), name);
        // The copy runs on an operation queue. Once that is idle the message is already queued, so
        // the run loop need not be turned.
        AVAssetExportSessionQueue().waitUntilAllOperationsAreFinished();
        EXPECT_THAT(TakeMessages(), ElementsAre(Pair("exportedFileFromLibrary", Docs(name))));
        EXPECT_EQ(std::filesystem::file_size(Docs(name)), std::filesystem::file_size(Song("Rock/tone.mp3")));
        EXPECT_FALSE(std::filesystem::exists(Docs(name) + ".mov"));
    }
}
} // namespace
