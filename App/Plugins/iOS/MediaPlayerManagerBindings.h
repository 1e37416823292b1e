#pragma once
// The music-library plug-in's C entry points, as the script binding imports
// them. Texts are NUL-terminated UTF-8; every text returned is a strdup copy
// the caller frees with free. Booleans travel as 0 and 1. Main thread.

#include <cstdint>

extern "C"
{
int _mediaPlayerManagerSystemPlayerIsPlaying();
void _mediaPlayerManagerUseApplicationMusicPlayer(int useApplicationPlayer);
void _mediaPlayerManagerShowMediaPicker();
void _mediaPlayerManagerPlay();
void _mediaPlayerManagerPause();
void _mediaPlayerManagerStop();
float _mediaPlayerManagerGetVolume();
void _mediaPlayerManagerSetVolume(float volume);
char* _mediaPlayerManagerGetCurrentTrack();
void _mediaPlayerManagerSkipToNextItem();
void _mediaPlayerManagerSkipToPreviousItem();
void _mediaPlayerManagerSkipToBeginning();
void _mediaPlayerManagerBeginSeekingForward();
void _mediaPlayerManagerBeginSeekingBackward();
void _mediaPlayerManagerEndSeeking();
std::int32_t _mediaPlayerManagerNumberOfItemsInPlaylist();
int _mediaPlayerManagerIsPlaying();
char* _mediaPlayerManagerGetPlaylists();
// A null text does nothing.
void _mediaPlayerManagerPlayPlaylistWithId(const char* persistentID);
void _mediaPlayerManagerSetRepeatAndShuffle(std::int32_t repeatMode, std::int32_t shuffleMode);
char* _mediaPlayerManagerSearchForSong(const char* title, const char* artist, const char* albumTitle);
void _mediaPlayerManagerSetDoNotUseMediaPlayerToPlayFiles(int doNotUse);
void _mediaPlayerManagerExportAsset(const char* assetURL, const char* fileName);
void _mediaPlayerManagerExportWavAsset(const char* assetURL, const char* fileName, int mono, int bitDepth,
                                       float sampleRate);
void _mediaPlayerManagerExportAACAsset(const char* assetURL, const char* fileName, int mono, int bitRate,
                                       float sampleRate);
}
