#pragma once
// The script side of the music-library plug-in ("Assembly-CSharp.dll"): a
// static facade over its C entry points. Every operation first asks the
// engine for the running platform and calls the plug-in only on the device
// player (platform 8); anywhere else it calls nothing and answers 0, false,
// an empty track or an empty list. Asynchronous outcomes (picks, exports)
// arrive as messages to MediaPlayerEventReceiver.
//
// Texts go to the plug-in as UTF-8 for the call (a null text as a null
// pointer); a text it returns is copied and released with free. A null
// answer where a text is due reads as nothing: an empty track or list.
// Main thread.

#include "App/Scripts/MediaPlaylist.h"
#include "App/Scripts/MediaTrack.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

#include <cstdint>

namespace AppScripts
{
    class MediaPlayerBinding final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(MediaPlayerBinding)
    public:
        // The device player's platform number.
        static constexpr std::int32_t kDevicePlatform = 8;

        static void useApplicationMusicPlayer(bool useApplicationPlayer);
        static void showMediaPicker();
        static void play();
        static void pause();
        static void stop();
        static void skipToNextItem();
        static void skipToPreviousItem();
        static void skipToBeginning();
        static void beginSeekingForward();
        static void beginSeekingBackward();
        static void endSeeking();
        static float getVolume();
        static void setVolume(float volume);
        static Scripting::Ref<MediaTrack> currentTrack();
        static std::int32_t numberOfItemsInPlaylist();
        static bool isPlaying();
        // One playlist per "id|||name||||" record, in order.
        static Scripting::Ref<MediaPlaylist::List> getPlaylists();
        // The id in decimal (or any base the C library reads).
        static void playPlaylistWithId(Scripting::Ref<System::String> persistentID);
        static void setRepeatAndShuffleMode(std::int32_t repeatMode, std::int32_t shuffleMode);
        static bool systemPlayerIsPlaying();
        static void setDoNotUseMediaPlayerToPlayFiles(bool doNotUse);
        // Null or empty texts filter nothing. A result that is no JSON array
        // of objects raises System.FormatException.
        static Scripting::Ref<MediaTrack::List> searchForSong(Scripting::Ref<System::String> title,
                                                              Scripting::Ref<System::String> artist,
                                                              Scripting::Ref<System::String> albumTitle);
        static void exportAsset(Scripting::Ref<System::String> assetURL, Scripting::Ref<System::String> fileName);
        // Always mono, 16 bits, whatever mono says.
        static void exportWavAsset(Scripting::Ref<System::String> assetURL, Scripting::Ref<System::String> fileName,
                                   bool mono, float sampleRate);
        // Always mono, whatever mono says.
        static void exportAACAsset(Scripting::Ref<System::String> assetURL, Scripting::Ref<System::String> fileName,
                                   bool mono, std::int32_t bitRate, float sampleRate);

    private:
        static bool OnDevice();
    };
}
