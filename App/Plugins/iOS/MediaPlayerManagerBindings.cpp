#include "App/Plugins/iOS/MediaPlayerManagerBindings.h"

#include "App/Plugins/iOS/MediaPlayerManager.h"

#include <cstdlib>
#include <cstring>

namespace
{
MediaPlayerManager& Manager()
{
    return MediaPlayerManager::sharedManager();
}

char* Copy(const std::string& text)
{
    return strdup(text.c_str());
}

std::string TextOrEmpty(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

std::optional<std::string> FilterText(const char* text)
{
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    return std::string(text);
}
} // namespace

extern "C"
{
int _mediaPlayerManagerSystemPlayerIsPlaying()
{
    return MPMusicPlayerController::iPodMusicPlayer().playbackState() == MPMusicPlaybackStatePlaying ? 1 : 0;
}

void _mediaPlayerManagerUseApplicationMusicPlayer(int useApplicationPlayer)
{
    Manager().useApplicationMusicPlayer(useApplicationPlayer != 0);
}

void _mediaPlayerManagerShowMediaPicker()
{
    Manager().showMediaPicker();
}

void _mediaPlayerManagerPlay()
{
    Manager().play();
}

void _mediaPlayerManagerPause()
{
    Manager().pause();
}

void _mediaPlayerManagerStop()
{
    Manager().stop();
}

float _mediaPlayerManagerGetVolume()
{
    return Manager().getVolume();
}

void _mediaPlayerManagerSetVolume(float volume)
{
    Manager().setVolume(volume);
}

char* _mediaPlayerManagerGetCurrentTrack()
{
    return Copy(Manager().getCurrentTrack());
}

void _mediaPlayerManagerSkipToNextItem()
{
    Manager().skipToNextItem();
}

void _mediaPlayerManagerSkipToPreviousItem()
{
    Manager().skipToPreviousItem();
}

void _mediaPlayerManagerSkipToBeginning()
{
    Manager().skipToBeginning();
}

void _mediaPlayerManagerBeginSeekingForward()
{
    Manager().beginSeekingForward();
}

void _mediaPlayerManagerBeginSeekingBackward()
{
    Manager().beginSeekingBackward();
}

void _mediaPlayerManagerEndSeeking()
{
    Manager().endSeeking();
}

std::int32_t _mediaPlayerManagerNumberOfItemsInPlaylist()
{
    return Manager().numberOfItemsInPlaylist();
}

int _mediaPlayerManagerIsPlaying()
{
    return Manager().isPlaying() ? 1 : 0;
}

char* _mediaPlayerManagerGetPlaylists()
{
    return Copy(Manager().getPlaylists());
}

void _mediaPlayerManagerPlayPlaylistWithId(const char* persistentID)
{
    if (persistentID == nullptr)
        return;
    Manager().playPlaylistWithId(std::strtoull(persistentID, nullptr, 0));
}

void _mediaPlayerManagerSetRepeatAndShuffle(std::int32_t repeatMode, std::int32_t shuffleMode)
{
    MPMusicPlayerController& player = Manager().musicPlayer();
    player.setRepeatMode(static_cast<long>(repeatMode));
    player.setShuffleMode(static_cast<long>(shuffleMode));
}

char* _mediaPlayerManagerSearchForSong(const char* title, const char* artist, const char* albumTitle)
{
    return Copy(Manager().searchForSongTitle(FilterText(title), FilterText(albumTitle), FilterText(artist)));
}

void _mediaPlayerManagerSetDoNotUseMediaPlayerToPlayFiles(int doNotUse)
{
    Manager().doNotUseMediaPlayerToPlayFiles = doNotUse != 0;
}

void _mediaPlayerManagerExportAsset(const char* assetURL, const char* fileName)
{
    Manager().exportAssetAtUrl(TextOrEmpty(assetURL), TextOrEmpty(fileName));
}

void _mediaPlayerManagerExportWavAsset(const char* assetURL, const char* fileName, int mono, int bitDepth,
                                       float sampleRate)
{
    Manager().exportWavAssetAtUrl(TextOrEmpty(assetURL), TextOrEmpty(fileName), mono != 0, bitDepth, sampleRate);
}

void _mediaPlayerManagerExportAACAsset(const char* assetURL, const char* fileName, int mono, int bitRate,
                                       float sampleRate)
{
    Manager().exportAACAssetAtUrl(TextOrEmpty(assetURL), TextOrEmpty(fileName), mono != 0, bitRate, sampleRate);
}
}
