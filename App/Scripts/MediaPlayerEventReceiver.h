#pragma once
// The receiver of the music-library plug-in's messages ("Assembly-CSharp.dll"):
// the plug-in sends to the object "MediaPlayerManager", whose handlers (named
// as the messages, each taking the message's text) raise one class-wide
// event per message when it has listeners. The first use of the class's
// events or of loadAudioClipFromFile makes the receiver's object (class
// initialisation). Listeners stay until they remove themselves.
//
// A handler whose text does not parse raises (System.FormatException) and
// raises no event; without listeners nothing is parsed. Main thread.

#include "App/Scripts/MediaTrack.h"
#include "App/Scripts/PluginManagerBase.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

#include <cstdint>

namespace AppScripts
{
    class MediaPlayerEventReceiver final : public PluginManagerBase
    {
        ORVAN_SCRIPTING_CLASS(MediaPlayerEventReceiver)
    public:
        // The object name the plug-in sends to.
        static constexpr char kManagerName[] = "MediaPlayerManager";

        class CountHandler final : public Scripting::Delegate<void(std::int32_t)>
        {
            ORVAN_SCRIPTING_CLASS(CountHandler)
        };
        class NoticeHandler final : public Scripting::Delegate<void()>
        {
            ORVAN_SCRIPTING_CLASS(NoticeHandler)
        };
        class TracksHandler final : public Scripting::Delegate<void(Scripting::Ref<MediaTrack::List>)>
        {
            ORVAN_SCRIPTING_CLASS(TracksHandler)
        };
        class TextHandler final : public Scripting::Delegate<void(Scripting::Ref<System::String>)>
        {
            ORVAN_SCRIPTING_CLASS(TextHandler)
        };
        // (loaded, the download's error text, the clip).
        class ClipLoadedHandler final
            : public Scripting::Delegate<void(bool, Scripting::Ref<System::String>, Scripting::Ref<OrvanEngine::AudioClip>)>
        {
            ORVAN_SCRIPTING_CLASS(ClipLoadedHandler)
        };

        static void add_mediaPlayerDidPickMediaItemsEvent(Scripting::Ref<CountHandler> handler);
        static void remove_mediaPlayerDidPickMediaItemsEvent(Scripting::Ref<CountHandler> handler);
        static void add_mediaPlayerDidCancelEvent(Scripting::Ref<NoticeHandler> handler);
        static void remove_mediaPlayerDidCancelEvent(Scripting::Ref<NoticeHandler> handler);
        static void add_mediaPlayerSongDidChangeEvent(Scripting::Ref<NoticeHandler> handler);
        static void remove_mediaPlayerSongDidChangeEvent(Scripting::Ref<NoticeHandler> handler);
        static void add_mediaPlayerDidPickRawMediaItemsEvent(Scripting::Ref<TracksHandler> handler);
        static void remove_mediaPlayerDidPickRawMediaItemsEvent(Scripting::Ref<TracksHandler> handler);
        static void add_exportedFileFromLibraryEvent(Scripting::Ref<TextHandler> handler);
        static void remove_exportedFileFromLibraryEvent(Scripting::Ref<TextHandler> handler);
        static void add_exportFailedEvent(Scripting::Ref<TextHandler> handler);
        static void remove_exportFailedEvent(Scripting::Ref<TextHandler> handler);

        // The plug-in's messages. The count parses as a 32-bit integer; the
        // picked items as MediaTrack::listFromJson reads them, each logged.
        void mediaPlayerDidPickMediaItems(Scripting::Ref<System::String> count);
        void mediaPlayerDidCancel(Scripting::Ref<System::String> ignored);
        void mediaPlayerSongDidChange(Scripting::Ref<System::String> ignored);
        void mediaPlayerDidPickRawMediaItems(Scripting::Ref<System::String> json);
        void exportedFileFromLibrary(Scripting::Ref<System::String> path);
        void exportFailed(Scripting::Ref<System::String> reason);

        // A coroutine: downloads the file (a path, or a "file://" URL), then
        // calls back once, with the download's error, or with a 3D clip that
        // is neither streamed nor compressed, its type taken from the file
        // name; the download is disposed at the end.
        static Scripting::Ref<System::Object> loadAudioClipFromFile(Scripting::Ref<System::String> path,
                                                                   Scripting::Ref<ClipLoadedHandler> callback);

        const char* GetManagerName() const override { return kManagerName; }

        inline static Scripting::Ref<CountHandler> mediaPlayerDidPickMediaItemsEvent;
        inline static Scripting::Ref<NoticeHandler> mediaPlayerDidCancelEvent;
        inline static Scripting::Ref<NoticeHandler> mediaPlayerSongDidChangeEvent;
        inline static Scripting::Ref<TracksHandler> mediaPlayerDidPickRawMediaItemsEvent;
        inline static Scripting::Ref<TextHandler> exportedFileFromLibraryEvent;
        inline static Scripting::Ref<TextHandler> exportFailedEvent;
        // Listeners gone, and the next use initialises the class again.
        static void ResetStatics();

    private:
        static void InitializeClass();
        inline static bool s_ClassInitialized = false;
    };
}
