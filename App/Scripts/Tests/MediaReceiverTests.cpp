// The receiver of the plug-in's messages: made on the first use of its
// class on one object under the managers' root, its handlers reached by
// send-message, and the clip loader over an exported file.

#include "App/Scripts/MediaPlayerBinding.h"
#include "App/Scripts/MediaPlayerEventReceiver.h"
#include "App/Scripts/Tests/MediaScriptTestSupport.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/Host/RunLoop.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Platform/iOS/SendMessage.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
    using AppScripts::MediaPlayerBinding;
    using AppScripts::MediaTrack;
    using AppScripts::PluginManagerBase;
    using OrvanEngine::GameObject;
    using Receiver = AppScripts::MediaPlayerEventReceiver;
    using Scripting::NewString;
    using Scripting::Ref;
    using Scripting::ToUTF8;
    using StringRef = Ref<System::String>;

    class MediaReceiverTest : public MediaScriptTest
    {
    protected:
        static Ref<GameObject> Find(const char* name) { return GameObject::Find(NewString(name)); }
        // Counts the receivers in the scene, so a duplicate shows up even where a lookup by name
        // would return just one.
        static std::int32_t Receivers() { return OrvanEngine::Object::FindObjectsOfType<Receiver>().Length(); }
        // Needs a receiver to exist already, since the result of the lookup is used without a null
        // check.
        static Ref<Receiver> TheReceiver() { return Find(Receiver::kManagerName)->GetComponent<Receiver>(); }
    };

    TEST_F(MediaReceiverTest, FirstUseOfTheClassMakesOneReceiverUnderTheRoot)
    {
        EXPECT_EQ(Find(Receiver::kManagerName), nullptr);
        std::vector<std::string> log;
        // Subscribing is the first use of the class here, and it alone must create the receiver's
        // object; nothing in the test adds one.
        Receiver::add_exportFailedEvent(Scripting::NewClosureDelegate<Receiver::TextHandler>(
            [log = &log](StringRef reason) { log->push_back(ToUTF8(reason)); }));
        const Ref<GameObject> manager = Find(Receiver::kManagerName);
        ASSERT_TRUE(OrvanEngine::Object::IsAlive(manager.Get()));
        EXPECT_NE(manager->GetComponent<Receiver>(), nullptr);
        const Ref<GameObject> root = Find(PluginManagerBase::kRootName);
        EXPECT_EQ(manager->get_transform()->get_parent(), root->get_transform());
        // Both kept across scene loads.
        const auto& kept = GetRuntimeSceneManager().GetDontDestroyOnLoadIDs();
        // The root and its child are both looked for by instance id in the scene manager's list of
        // kept objects.
        EXPECT_NE(std::find(kept.begin(), kept.end(), root->GetInstanceID()), kept.end());
        EXPECT_NE(std::find(kept.begin(), kept.end(), manager->GetInstanceID()), kept.end());

        // Later uses, and a fresh class initialisation, find it.
        Receiver::add_mediaPlayerDidCancelEvent(Scripting::NewClosureDelegate<Receiver::NoticeHandler>([] {}));
        // The resets clear the class-wide state but leave the scene objects alive. The next use
        // must therefore find the old receiver and root and not build a second pair.
        Receiver::ResetStatics();
        PluginManagerBase::ResetStatics();
        // A null handler adds no listener; the call is there just to use the class again after the
        // reset.
        Receiver::add_exportFailedEvent(nullptr);
        EXPECT_EQ(Receivers(), 1);
        EXPECT_EQ(PluginManagerBase::rootObject(), root);

        OrvanSendMessage(Receiver::kManagerName, "exportFailed", "no space");
        DeliverMessages();
        // The listeners went with the reset.
        EXPECT_TRUE(log.empty());
    }

    // Adding the component renames its object from "Placed" to the manager's name. The first use
    // of the class then finds that object by name, so no second receiver and no root are made.
    TEST_F(MediaReceiverTest, AReceiverPlacedByHandTakesTheManagerName)
    {
        const Ref<GameObject> placed = GameObject::New(NewString("Placed"));
        placed->AddComponent(OrvanEngine::TypeOf<Receiver>());
        EXPECT_EQ(ToUTF8(placed->get_name()), Receiver::kManagerName);
        Receiver::add_mediaPlayerSongDidChangeEvent(nullptr);
        EXPECT_EQ(Receivers(), 1);
        EXPECT_EQ(Find(PluginManagerBase::kRootName), nullptr);
    }

    TEST_F(MediaReceiverTest, MessagesRaiseTheirEventsOnlyWhileListened)
    {
        std::vector<std::string> log;
        // The handlers copy this pointer, so they all write to the one list and its order shows
        // the order of the events.
        std::vector<std::string>* const sink = &log;
        // The delegates are kept in variables because the same ones are needed again to
        // unsubscribe further down.
        const auto count = Scripting::NewClosureDelegate<Receiver::CountHandler>(
            [sink](std::int32_t n) { sink->push_back("picked " + std::to_string(n)); });
        const auto cancel =
            Scripting::NewClosureDelegate<Receiver::NoticeHandler>([sink] { sink->push_back("cancelled"); });
        const auto song =
            Scripting::NewClosureDelegate<Receiver::NoticeHandler>([sink] { sink->push_back("song changed"); });
        const auto exported = Scripting::NewClosureDelegate<Receiver::TextHandler>(
            [sink](StringRef path) { sink->push_back("exported " + ToUTF8(path)); });
        const auto failed = Scripting::NewClosureDelegate<Receiver::TextHandler>(
            [sink](StringRef reason) { sink->push_back("failed " + ToUTF8(reason)); });
        const auto tracks = Scripting::NewClosureDelegate<Receiver::TracksHandler>(
            [sink](Ref<MediaTrack::List> list) { sink->push_back("tracks " + std::to_string(list->Count())); });
        Receiver::add_mediaPlayerDidPickMediaItemsEvent(count);
        Receiver::add_mediaPlayerDidCancelEvent(cancel);
        Receiver::add_mediaPlayerSongDidChangeEvent(song);
        Receiver::add_exportedFileFromLibraryEvent(exported);
        Receiver::add_exportFailedEvent(failed);
        Receiver::add_mediaPlayerDidPickRawMediaItemsEvent(tracks);

        // The six messages are sent first and delivered together at the end, so the log must list
        // the events in the order of sending.
        const auto sendAll = [](const char* count, const char* json) {
            OrvanSendMessage(Receiver::kManagerName, "mediaPlayerDidPickMediaItems", count);
            OrvanSendMessage(Receiver::kManagerName, "mediaPlayerDidCancel", "");
            OrvanSendMessage(Receiver::kManagerName, "mediaPlayerSongDidChange", "ignored");
            OrvanSendMessage(Receiver::kManagerName, "exportedFileFromLibrary", "/docs/a b.wav");
            OrvanSendMessage(Receiver::kManagerName, "exportFailed", "no space");
            OrvanSendMessage(Receiver::kManagerName, "mediaPlayerDidPickRawMediaItems", json);
            DeliverMessages();
        };
        // The count may carry a sign and spaces around it: " -7 " arrives as -7. Empty JSON
        // objects still count as tracks, so "[{}, {}]" gives a list of two.
        sendAll(" -7 ", "[{}, {}]");
        EXPECT_EQ(log, (std::vector<std::string>{"picked -7", "cancelled", "song changed", "exported /docs/a b.wav",
                                                 "failed no space", "tracks 2"}));

        // Texts that do not parse fail their handler and raise nothing.
        log.clear();
        const Ref<Receiver> receiver = TheReceiver();
        // The handlers are called directly here, so that the exception reaches Raised and its type
        // and text can be compared.
        EXPECT_EQ(Raised([&] { receiver->mediaPlayerDidPickMediaItems(NewString("3x")); }),
                  "FormatException: Input string was not in a correct format.");
        // The largest Int32 is 2147483647. This text is a well-formed number one above it, so it
        // fails as an overflow and not as a format error.
        EXPECT_EQ(Raised([&] { receiver->mediaPlayerDidPickMediaItems(NewString("2147483648")); }),
                  "OverflowException: Value was either too large or too small for an Int32.");
        // The text is valid JSON but an object, and the track list has to be an array.
        EXPECT_EQ(Raised([&] { receiver->mediaPlayerDidPickRawMediaItems(NewString("{\"title\": 1}")); }),
                  "FormatException: MediaTrack: the track list is not a JSON array");
        EXPECT_TRUE(log.empty());

        // Without listeners nothing is parsed, so nothing fails.
        Receiver::remove_mediaPlayerDidPickMediaItemsEvent(count);
        Receiver::remove_mediaPlayerDidCancelEvent(cancel);
        Receiver::remove_mediaPlayerSongDidChangeEvent(song);
        Receiver::remove_exportedFileFromLibraryEvent(exported);
        Receiver::remove_exportFailedEvent(failed);
        Receiver::remove_mediaPlayerDidPickRawMediaItemsEvent(tracks);
        ScopedLogCapture capture;
        // Both texts would fail to parse if a listener were present. The empty log capture shows
        // that the handlers did not even try.
        sendAll("not a number", "not json");
        EXPECT_TRUE(log.empty());
        EXPECT_TRUE(capture.GetEntries().empty());
    }

    TEST_F(MediaReceiverTest, AScriptedPickReachesTheRawItemsEventWithItsTracks)
    {
        Ref<MediaTrack::List> picked;
        Ref<MediaTrack::List>* const slot = &picked;
        Receiver::add_mediaPlayerDidPickRawMediaItemsEvent(
            Scripting::NewClosureDelegate<Receiver::TracksHandler>([slot](Ref<MediaTrack::List> list) { *slot = list; }));
        // With this set, the picked songs go to the raw items event and the player's queue stays
        // empty, as the last check confirms.
        MediaPlayerBinding::setDoNotUseMediaPlayerToPlayFiles(true);
        // The scripted answer must be waiting before the picker is shown. The order of its ids is
        // the order expected in the list.
        m_Picker->Push({MediaPickerAnswer::Pick, {MPMediaPersistentIDForPath("Rock/tone.mp3"),
                                                  MPMediaPersistentIDForPath("plain.wav")}});
        MediaPlayerBinding::showMediaPicker();
        // The pick takes two steps: the main loop's blocks queue the plug-in's message, and
        // DeliverMessages then hands it to the receiver. The capture starts between them because
        // the receiver logs the tracks on delivery.
        MainRunLoop::main().runPendingBlocks();
        ScopedLogCapture capture;
        DeliverMessages();

        // The list stays null if the event was not raised, so the test stops here before using it.
        ASSERT_NE(picked, nullptr);
        ASSERT_EQ(picked->Count(), 2);
        const Ref<MediaTrack> tone = (*picked)[0];
        EXPECT_EQ(ToUTF8(tone->title), m_Tags.title);
        EXPECT_EQ(ToUTF8(tone->artist), m_Tags.artist);
        EXPECT_EQ(ToUTF8(tone->album), m_Tags.album);
        EXPECT_EQ(ToUTF8(tone->genre), m_Tags.genre);
        EXPECT_EQ(ToUTF8(tone->composer), m_Tags.composer);
        EXPECT_EQ(ToUTF8(tone->assetURL), *Item("Rock/tone.mp3")->assetURL);
        EXPECT_NEAR(tone->duration, 2.0f, 0.1f);
        EXPECT_FALSE(tone->hasProtectedContent);
        EXPECT_TRUE(tone->isExportable);
        EXPECT_TRUE(tone->rawExportAllowed());
        EXPECT_FALSE((*picked)[1]->rawExportAllowed());
        // One log line per track.
        EXPECT_TRUE(capture.Contains(("MediaPlayerEventReceiver: picked " + ToUTF8(tone->ToString())).c_str()));
        EXPECT_TRUE(capture.Contains(("MediaPlayerEventReceiver: picked " + ToUTF8((*picked)[1]->ToString())).c_str()));
        // Nothing was queued on the music player.
        EXPECT_EQ(MediaPlayerBinding::numberOfItemsInPlaylist(), 0);
    }

    struct ClipResult
    {
        // Counting the calls tells a callback that never came, or came twice, from the single one
        // expected.
        int calls;
        bool loaded;
        StringRef error;
        Ref<OrvanEngine::AudioClip> clip;
    };

    // Runs the loader to its end, as the frame loop would once the download
    // is done (file downloads finish at once).
    ClipResult LoadClip(const StringRef& path)
    {
        // Value initialisation leaves calls at 0 and the references null if the callback never
        // runs. The callback writes through a pointer to this local, which is valid because the
        // routine is run to its end before the function returns.
        ClipResult result{};
        ClipResult* const out = &result;
        const Ref<System::Object> routine = Receiver::loadAudioClipFromFile(
            path, Scripting::NewClosureDelegate<Receiver::ClipLoadedHandler>(
                      [out](bool loaded, StringRef error, Ref<OrvanEngine::AudioClip> clip) {
                          ++out->calls;
                          out->loaded = loaded;
                          out->error = error;
                          out->clip = clip;
                      }));
        // The routine comes back as a plain object, and the cast gives the enumerator that can be
        // stepped by hand without a frame loop.
        const auto enumerator = Scripting::Cast<Scripting::CoroutineEnumerator>(routine);
        while (enumerator->MoveNext())
        {
        }
        return result;
    }

    TEST_F(MediaReceiverTest, TheExportedWavLoadsAsAMonoClipOfItsLength)
    {
        StringRef exported;
        StringRef* const slot = &exported;
        Receiver::add_exportedFileFromLibraryEvent(
            Scripting::NewClosureDelegate<Receiver::TextHandler>([slot](StringRef path) { *slot = path; }));
        MediaPlayerBinding::exportWavAsset(NewString(*Item("Rock/tone.mp3")->assetURL), NewString("song.wav"), true,
                                           22050.0f);
        // The export finishes in the background. Its message has to be in the queue before
        // delivery can raise the event that fills in the path.
        RunUntilMessages(1);
        DeliverMessages();
        ASSERT_EQ(ToUTF8(exported), Documents("song.wav"));
        const std::size_t frames = MediaTest::ReadWav16(Documents("song.wav")).frames();
        // The tone lasts about 2 seconds, and 2 x 22050 frames per second makes 44100.
        ASSERT_EQ(frames, 44100u);

        // A path, and the same file as a URL.
        for (const StringRef& path : {exported, NewString("file://" + ToUTF8(exported))})
        {
            // Both spellings must give the same clip, so the loader has to accept a bare path as
            // well as one that already has the file scheme.
            const ClipResult result = LoadClip(path);
            EXPECT_EQ(result.calls, 1);
            EXPECT_TRUE(result.loaded);
            EXPECT_EQ(result.error, nullptr);
            ASSERT_TRUE(OrvanEngine::Object::IsAlive(result.clip.Get()));
            EXPECT_EQ(result.clip->get_frequency(), 22050);
            EXPECT_EQ(result.clip->get_channels(), 1);
            // The clip has one channel, so its sample count equals the number of frames read from
            // the file.
            EXPECT_EQ(std::size_t(result.clip->get_samples()), frames);
        }

        // A missing file still brings exactly one callback, with loaded false, an error text and
        // no clip, so a caller waiting for the result is not left hanging.
        const ClipResult missing = LoadClip(NewString(Documents("missing.wav")));
        EXPECT_EQ(missing.calls, 1);
        EXPECT_FALSE(missing.loaded);
        EXPECT_NE(missing.error, nullptr);
        EXPECT_EQ(missing.clip, nullptr);
    }
}
