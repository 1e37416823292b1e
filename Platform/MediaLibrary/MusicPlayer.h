#pragma once
// Stand-in for the device's music players: the application's own player and
// the system player, each a silent state machine over a queue of library
// items (no sound is made). While a player generates playback notifications,
// every change of its now-playing item is posted on the default notification
// centre under MPMusicPlayerControllerNowPlayingItemDidChangeNotification with
// the player as the object. Main thread.

#include "Platform/MediaLibrary/MediaLibrary.h"

extern const char MPMusicPlayerControllerNowPlayingItemDidChangeNotification[];

enum MPMusicPlaybackState
{
    MPMusicPlaybackStateStopped = 0,
    MPMusicPlaybackStatePlaying = 1,
    MPMusicPlaybackStatePaused = 2,
    MPMusicPlaybackStateInterrupted = 3,
    MPMusicPlaybackStateSeekingForward = 4,
    MPMusicPlaybackStateSeekingBackward = 5,
};

enum MPMusicShuffleMode
{
    MPMusicShuffleModeDefault = 0,
    MPMusicShuffleModeOff = 1,
    MPMusicShuffleModeSongs = 2,
    MPMusicShuffleModeAlbums = 3,
};

enum MPMusicRepeatMode
{
    MPMusicRepeatModeDefault = 0,
    MPMusicRepeatModeNone = 1,
    MPMusicRepeatModeOne = 2,
    MPMusicRepeatModeAll = 3,
};

class MPMusicPlayerController
{
public:
    static MPMusicPlayerController& applicationMusicPlayer();
    static MPMusicPlayerController& iPodMusicPlayer();

    MPMusicPlaybackState playbackState() const { return m_State; }
    // Starts the now-playing item (the queue's first when none); nothing
    // happens with an empty queue.
    void play();
    void pause();
    void stop();
    void skipToNextItem();
    void skipToPreviousItem();
    void skipToBeginning() { m_PlaybackTime = 0.0; }
    void beginSeekingForward();
    void beginSeekingBackward();
    void endSeeking();

    float volume() const { return m_Volume; }
    // Kept within 0 to 1.
    void setVolume(float volume);
    MPMediaItemPtr nowPlayingItem() const { return m_NowPlaying; }
    void setQueueWithItemCollection(const MPMediaItemCollection& collection);
    const std::vector<MPMediaItemPtr>& queue() const { return m_Queue; }
    long shuffleMode() const { return m_Shuffle; }
    void setShuffleMode(long mode) { m_Shuffle = mode; }
    long repeatMode() const { return m_Repeat; }
    void setRepeatMode(long mode) { m_Repeat = mode; }
    void beginGeneratingPlaybackNotifications() { m_Notifying = true; }
    void endGeneratingPlaybackNotifications() { m_Notifying = false; }
    double currentPlaybackTime() const { return m_PlaybackTime; }

    // Stand-in control: back to a stopped player with no queue, volume 1 and
    // default modes, not notifying.
    void reset();
    // Stand-in control: another app's playback, for the system player.
    void setPlaybackStateForTesting(MPMusicPlaybackState state) { m_State = state; }

private:
    MPMusicPlayerController() = default;
    void SetNowPlaying(std::size_t index);

    MPMusicPlaybackState m_State = MPMusicPlaybackStateStopped;
    MPMusicPlaybackState m_StateBeforeSeeking = MPMusicPlaybackStateStopped;
    std::vector<MPMediaItemPtr> m_Queue;
    std::size_t m_Index = 0;
    MPMediaItemPtr m_NowPlaying;
    float m_Volume = 1.0f;
    long m_Shuffle = MPMusicShuffleModeDefault;
    long m_Repeat = MPMusicRepeatModeDefault;
    double m_PlaybackTime = 0.0;
    bool m_Notifying = false;
};
