// The binding over the real plug-in and a generated library: on the device
// it drives the plug-in and reads its texts back; anywhere else it answers
// defaults and leaves the plug-in alone.

#include "App/Plugins/iOS/MediaPlayerManager.h"
#include "App/Plugins/iOS/MediaPlayerManagerBindings.h"
#include "App/Scripts/MediaPlayerBinding.h"
#include "App/Scripts/Tests/MediaScriptTestSupport.h"
#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/MediaLibrary/AVAsset.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/MediaLibrary/MusicPlayer.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>

namespace
{
    using AppScripts::MediaPlayerBinding;
    using AppScripts::MediaPlaylist;
    using AppScripts::MediaTrack;
    using Scripting::NewString;
    using Scripting::Ref;
    using Scripting::ToUTF8;
    using testing::ElementsAre;
    using testing::Pair;

    class MediaBindingTest : public MediaScriptTest
    {
    protected:
        // Two playlists: A holds the tagged WAV, B the MP3 and the WAV.
        void AddPlaylists()
        {
            // A fatal assertion in a helper returns from the helper alone, which is why the tests
            // wrap this call in ASSERT_NO_FATAL_FAILURE. The first two tags are the title and the
            // artist, read back later as T and A.
            ASSERT_TRUE(MediaTest::WriteTags(Song("plain.wav"), {"T", "A", "", "", ""}));
            WriteText(m_Folder / "A.m3u", "plain.wav\n");
            WriteText(m_Folder / "B.m3u", "Rock/tone.mp3\nplain.wav\n");
            // The library learns of the new files through this reload; the playlists are looked up
            // after it.
            MPMediaLibrary::defaultLibrary().reload();
        }
        // A playlist's id is the decimal text of the persistent id computed from its path, so a
        // test can name a playlist without first asking the binding for it.
        static std::string Id(const char* playlist) { return std::to_string(MPMediaPersistentIDForPath(playlist)); }
        static MPMusicPlayerController& Player() { return MPMusicPlayerController::applicationMusicPlayer(); }
    };

    TEST_F(MediaBindingTest, OnTheDeviceTheTextsComeBackAsRecords)
    {
        // With nothing playing the binding still returns a record whose texts are empty, not null,
        // so callers may read its fields at once.
        const Ref<MediaTrack> nothing = MediaPlayerBinding::currentTrack();
        EXPECT_EQ(ToUTF8(nothing->artist), "");
        EXPECT_EQ(ToUTF8(nothing->title), "");
        EXPECT_EQ(MediaPlayerBinding::getPlaylists()->Count(), 0);

        ASSERT_NO_FATAL_FAILURE(AddPlaylists());
        const Ref<MediaPlaylist::List> playlists = MediaPlayerBinding::getPlaylists();
        ASSERT_EQ(playlists->Count(), 2);
        EXPECT_EQ(ToUTF8((*playlists)[0]->id), Id("A.m3u"));
        EXPECT_EQ(ToUTF8((*playlists)[0]->name), "A");
        EXPECT_EQ(ToUTF8((*playlists)[1]->id), Id("B.m3u"));
        EXPECT_EQ(ToUTF8((*playlists)[1]->name), "B");

        // The id goes back just as the binding delivered it, which proves that the text survives
        // the trip in both directions.
        MediaPlayerBinding::playPlaylistWithId((*playlists)[0]->id);
        EXPECT_TRUE(MediaPlayerBinding::isPlaying());
        EXPECT_EQ(MediaPlayerBinding::numberOfItemsInPlaylist(), 1);
        const Ref<MediaTrack> playing = MediaPlayerBinding::currentTrack();
        EXPECT_EQ(ToUTF8(playing->artist), "A");
        EXPECT_EQ(ToUTF8(playing->title), "T");

        // The MP3's title holds the separator: three pieces, an empty track.
        MediaPlayerBinding::playPlaylistWithId((*playlists)[1]->id);
        EXPECT_EQ(MediaPlayerBinding::numberOfItemsInPlaylist(), 2);
        EXPECT_EQ(ToUTF8(MediaPlayerBinding::currentTrack()->artist), "");

        MediaPlayerBinding::setVolume(0.25f);
        // 0.25 is exact in a float, so the comparison needs no tolerance.
        EXPECT_EQ(MediaPlayerBinding::getVolume(), 0.25f);
        // Both numbers must arrive unchanged and in this order, the negative one included; swapped
        // arguments would fail the next two checks.
        MediaPlayerBinding::setRepeatAndShuffleMode(-1, 2);
        EXPECT_EQ(Player().repeatMode(), -1);
        EXPECT_EQ(Player().shuffleMode(), 2);
        MediaPlayerBinding::pause();
        EXPECT_FALSE(MediaPlayerBinding::isPlaying());
        // The application player is paused while the iPod player is set to playing. isPlaying can
        // thus turn true below only by following the switch to the other player.
        MPMusicPlayerController::iPodMusicPlayer().setPlaybackStateForTesting(MPMusicPlaybackStatePlaying);
        EXPECT_TRUE(MediaPlayerBinding::systemPlayerIsPlaying());
        MediaPlayerBinding::useApplicationMusicPlayer(false);
        EXPECT_TRUE(MediaPlayerBinding::isPlaying());
    }

    TEST_F(MediaBindingTest, SearchesKeepHostileTags)
    {
        // Null and empty criteria both leave their field unfiltered, so the search returns both
        // songs.
        const Ref<MediaTrack::List> all = MediaPlayerBinding::searchForSong(nullptr, NewString(""), nullptr);
        ASSERT_EQ(all->Count(), 2);
        // The expected texts come from m_Tags, the tags of the MP3, and must come back character
        // for character through the plug-in's text format.
        const Ref<MediaTrack> tone = (*all)[0];
        EXPECT_EQ(ToUTF8(tone->title), m_Tags.title);
        EXPECT_EQ(ToUTF8(tone->artist), m_Tags.artist);
        EXPECT_EQ(ToUTF8(tone->album), m_Tags.album);
        EXPECT_EQ(ToUTF8(tone->genre), m_Tags.genre);
        EXPECT_EQ(ToUTF8(tone->composer), m_Tags.composer);
        EXPECT_NEAR(tone->duration, 2.0f, 0.1f);
        EXPECT_TRUE(tone->isReadable);
        EXPECT_TRUE(tone->rawExportAllowed());
        EXPECT_FALSE((*all)[1]->rawExportAllowed());

        // Criteria must all match: the right title with a wrong artist finds nothing, while title,
        // artist and album together find the one song.
        EXPECT_EQ(MediaPlayerBinding::searchForSong(NewString(m_Tags.title), NewString("nobody"), nullptr)->Count(), 0);
        EXPECT_EQ(MediaPlayerBinding::searchForSong(NewString(m_Tags.title), NewString(m_Tags.artist),
                                                    NewString(m_Tags.album))
                      ->Count(),
                  1);
    }

    TEST_F(MediaBindingTest, ExportsReachThePluginAndWavIsAlwaysMonoSixteenBit)
    {
        const Ref<System::String> mp3 = NewString(*Item("Rock/tone.mp3")->assetURL);
        MediaPlayerBinding::exportWavAsset(mp3, NewString("song.wav"), false, 22050.0f);
        // The WAV export's message is awaited before the next export starts. This fixes the order
        // of the queue, which ElementsAre compares below.
        RunUntilMessages(1);
        MediaPlayerBinding::exportAsset(mp3, NewString("copy.mp3"));
        // The copy runs on the export session's operation queue, so it has to finish before the
        // refused export adds its failure as the third message.
        AVAssetExportSessionQueue().waitUntilAllOperationsAreFinished();
        // The name climbs out of the documents folder, so the plug-in refuses it and queues a
        // failure, whose reason text the check leaves open.
        MediaPlayerBinding::exportAACAsset(mp3, NewString("../song.m4a"), false, 64000, 22050.0f);
        EXPECT_THAT(QueuedMessages(), ElementsAre(Pair("exportedFileFromLibrary", Documents("song.wav")),
                                                  Pair("exportedFileFromLibrary", Documents("copy.mp3")),
                                                  Pair("exportFailed", testing::_)));
        // The WAV was asked for with false, yet the file must still be a mono tone at half the
        // rate.
        ExpectHalfRateMonoTone(Documents("song.wav"));
    }

    TEST_F(MediaBindingTest, OffTheDeviceEveryOperationAnswersDefaultsAndCallsNothing)
    {
        ASSERT_NO_FATAL_FAILURE(AddPlaylists());
        // The plug-in is driven through its C functions into a state unlike the defaults: two
        // items, volume 0.5 and both players playing. A default answer further down therefore
        // cannot be the plug-in's real one.
        _mediaPlayerManagerPlayPlaylistWithId(Id("B.m3u").c_str());
        _mediaPlayerManagerSetVolume(0.5f);
        MPMusicPlayerController::iPodMusicPlayer().setPlaybackStateForTesting(MPMusicPlaybackStatePlaying);
        const MPMediaItemPtr nowPlaying = Player().nowPlayingItem();
        const long repeat = Player().repeatMode();
        const long shuffle = Player().shuffleMode();
        const Ref<System::String> url = NewString(*Item("Rock/tone.mp3")->assetURL);
        // Blocks left over from the setup run before the snapshot, so that their messages are not
        // taken for the work of the calls below.
        MainRunLoop::main().runPendingBlocks();
        const std::vector<Message> messages = QueuedMessages();

        // The switch comes after the setup and the snapshot, because from here on the binding no
        // longer reaches the plug-in.
        MediaScriptTests::SetPlatform(0);
        EXPECT_EQ(MediaPlayerBinding::getVolume(), 0.0f);
        EXPECT_EQ(ToUTF8(MediaPlayerBinding::currentTrack()->title), "");
        EXPECT_EQ(MediaPlayerBinding::numberOfItemsInPlaylist(), 0);
        EXPECT_FALSE(MediaPlayerBinding::isPlaying());
        EXPECT_FALSE(MediaPlayerBinding::systemPlayerIsPlaying());
        EXPECT_EQ(MediaPlayerBinding::getPlaylists()->Count(), 0);
        EXPECT_EQ(MediaPlayerBinding::searchForSong(nullptr, nullptr, nullptr)->Count(), 0);

        MediaPlayerBinding::useApplicationMusicPlayer(false);
        MediaPlayerBinding::showMediaPicker();
        MediaPlayerBinding::skipToNextItem();
        MediaPlayerBinding::skipToPreviousItem();
        MediaPlayerBinding::skipToBeginning();
        MediaPlayerBinding::beginSeekingForward();
        MediaPlayerBinding::beginSeekingBackward();
        MediaPlayerBinding::endSeeking();
        MediaPlayerBinding::pause();
        MediaPlayerBinding::stop();
        MediaPlayerBinding::play();
        // The arguments differ from the current state, 0.9 against 0.5 and playlist A against B,
        // so a call that got through would show in the checks.
        MediaPlayerBinding::setVolume(0.9f);
        MediaPlayerBinding::playPlaylistWithId(NewString(Id("A.m3u")));
        MediaPlayerBinding::setRepeatAndShuffleMode(5, 5);
        MediaPlayerBinding::setDoNotUseMediaPlayerToPlayFiles(true);
        // Names the plug-in refuses at once: any call would queue a failure.
        MediaPlayerBinding::exportAsset(url, NewString("../a"));
        MediaPlayerBinding::exportWavAsset(url, NewString("../b"), true, 22050.0f);
        MediaPlayerBinding::exportAACAsset(url, NewString("../c"), true, 64000, 22050.0f);

        // The state is read from the manager and the players directly, since the binding would
        // answer defaults whatever had happened to them.
        const MediaPlayerManager& manager = MediaPlayerManager::sharedManager();
        EXPECT_TRUE(manager.shouldUseApplicationPlayer);
        EXPECT_FALSE(manager.doNotUseMediaPlayerToPlayFiles);
        EXPECT_EQ(manager.totalItemsInPlaylist, 2);
        EXPECT_EQ(Player().playbackState(), MPMusicPlaybackStatePlaying);
        EXPECT_EQ(Player().nowPlayingItem(), nowPlaying);
        EXPECT_EQ(Player().volume(), 0.5f);
        EXPECT_EQ(Player().repeatMode(), repeat);
        EXPECT_EQ(Player().shuffleMode(), shuffle);
        EXPECT_TRUE(m_Root.log().empty());
        // Pending blocks run once more before the comparison, so a message that waited for the
        // main loop would be in the queue by now.
        MainRunLoop::main().runPendingBlocks();
        EXPECT_EQ(QueuedMessages(), messages);

        // The same refused export on the device does queue its failure.
        MediaScriptTests::SetPlatform(8);
        MediaPlayerBinding::exportWavAsset(url, NewString("../b"), true, 22050.0f);
        // One more message than in the snapshot shows that the names above do provoke a failure,
        // which gives the unchanged queue its meaning.
        EXPECT_EQ(QueuedMessages().size(), messages.size() + 1);
    }
}
