#pragma once
// The music-library plug-in: drives a music player (the application's own or
// the system's), shows the library picker, lists playlists and searches
// songs, describes library items as JSON, and exports a library item into
// the app's Documents folder as a passthrough copy or transcoded to WAV or
// AAC. Answers reach scripts through OrvanSendMessage to the object
// "MediaPlayerManager". Operations are called on the main thread; transcoding
// exports each keep their own state and are pumped in turn on the serial
// queue "conversionQueue"; passthrough completions run on the platform's
// export queue.

#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/MediaLibrary/MediaPicker.h"
#include "Platform/MediaLibrary/MusicPlayer.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct NSNotification;

// Optional receiver of a finished transcoding export, on the main thread.
class MediaPlayerManagerDelegate
{
public:
    virtual void exportComplete(const std::string& exportPath) = 0;

protected:
    ~MediaPlayerManagerDelegate() = default;
};

// The JSON forms of library items (the categories MPMediaItem(JSON) and
// MPMediaItemCollection(JSON)): the track object with its ten keys (the
// duration and asset URL only when the item has them) and the track array.
rapidjson::Value dictionaryRepresentation(const MPMediaItem& item, rapidjson::Document::AllocatorType& allocator);
rapidjson::Value arrayRepresentation(const MPMediaItemCollection& collection,
                                     rapidjson::Document::AllocatorType& allocator);
// The item's value of a text property, or "" when it has none.
std::string extractPropertyOrEmptyString(const std::optional<std::string>& value);

class MediaPlayerManager : public MPMediaPickerControllerDelegate
{
public:
    static MediaPlayerManager& sharedManager();
    // Compact UTF-8 JSON of an array or object; "{}" (and a log line) when it
    // cannot be written, as for text that is no UTF-8.
    static std::string jsonStringFromObject(const rapidjson::Value& object);

    MPMusicPlayerController& musicPlayer();
    void useApplicationMusicPlayer(bool useApplicationPlayer);
    void showMediaPicker();

    bool isPlaying();
    void play();
    void pause();
    void stop();
    void skipToNextItem() { musicPlayer().skipToNextItem(); }
    void skipToPreviousItem() { musicPlayer().skipToPreviousItem(); }
    void skipToBeginning() { musicPlayer().skipToBeginning(); }
    void beginSeekingForward() { musicPlayer().beginSeekingForward(); }
    void beginSeekingBackward() { musicPlayer().beginSeekingBackward(); }
    void endSeeking() { musicPlayer().endSeeking(); }
    std::int32_t numberOfItemsInPlaylist() const { return totalItemsInPlaylist; }
    float getVolume() { return musicPlayer().volume(); }
    void setVolume(float volume) { musicPlayer().setVolume(volume); }
    std::string getCurrentTrack();
    std::string getPlaylists();
    void playPlaylistWithId(std::uint64_t persistentID);
    // Absent arguments filter nothing.
    std::string searchForSongTitle(const std::optional<std::string>& title, const std::optional<std::string>& albumTitle,
                                   const std::optional<std::string>& artist);

    // Sends "exportFailed" when it answers false.
    bool isAssetClearForExport(const AVURLAsset& asset);
    void exportAssetAtUrl(const std::string& url, const std::string& fileName);
    void exportWavAssetAtUrl(const std::string& url, const std::string& fileName, bool mono, int bitDepth,
                             float sampleRate);
    void exportAACAssetAtUrl(const std::string& url, const std::string& fileName, bool mono, int bitRate,
                             float sampleRate);
    void exportAssetAtUrl(const std::string& url, const std::string& fileName, const AVAudioSettings& settings,
                          const std::string& outputFileType);

    void onSongChanged(const NSNotification& notification);
    void mediaPickerDidPickMediaItems(MPMediaPickerController& picker, const MPMediaItemCollection* collection) override;
    void mediaPickerDidCancel(MPMediaPickerController& picker) override;

    // The serial queue the transcoding exports are pumped on.
    NSOperationQueue& conversionQueue();
    // The documents path of a file name.
    static std::string documentsPath(const std::string& fileName);

    std::shared_ptr<MPMediaPickerController> picker;
    std::int32_t totalItemsInPlaylist = 0;
    bool shouldUseApplicationPlayer = true;
    bool doNotUseMediaPlayerToPlayFiles = false;
    MediaPlayerManagerDelegate* delegate = nullptr;  // not retained

    // Stand-in control for tests: drops the player and the picker and
    // returns every field to its state after construction.
    void resetForTesting();

private:
    MediaPlayerManager() = default;
    struct ExportJob;
    void Pump(const std::shared_ptr<ExportJob>& job);
    static void cleanupWavExport(ExportJob& job);

    MPMusicPlayerController* m_MusicPlayer = nullptr;
    std::unique_ptr<NSOperationQueue> m_ConversionQueue;
};
