/*
 * Keeps the queue, the current item and the playback state of two players, without timing or
 * sound. Changes of the current item go through SetNowPlaying, which also posts the notification;
 * reset alone clears the item directly and so posts nothing. An index at or past the queue's end
 * stands for no current item, and callers that clear the item this way put m_Index back to 0
 * afterwards, so the next play starts at the first song.
 */
#include "Platform/MediaLibrary/MusicPlayer.h"

#include "Platform/Foundation/NSNotificationCenter.h"

#include <algorithm>

const char MPMusicPlayerControllerNowPlayingItemDidChangeNotification[] =
    "MPMusicPlayerControllerNowPlayingItemDidChangeNotification";

MPMusicPlayerController& MPMusicPlayerController::applicationMusicPlayer()
{
    // Each accessor has its own static player, so the two share no queue, state or volume.
    static MPMusicPlayerController player;
    return player;
}

MPMusicPlayerController& MPMusicPlayerController::iPodMusicPlayer()
{
    static MPMusicPlayerController player;
    return player;
}

void MPMusicPlayerController::SetNowPlaying(std::size_t index)
{
    MPMediaItemPtr item = index < m_Queue.size() ? m_Queue[index] : nullptr;
    m_Index = index;
    m_PlaybackTime = 0.0;
    // Items are compared by pointer: moving between two equal neighbours in the queue rewinds the
    // time but posts nothing.
    if (item == m_NowPlaying)
        return;
    m_NowPlaying = std::move(item);
    if (m_Notifying)
        NSNotificationCenter::defaultCenter().postNotification(MPMusicPlayerControllerNowPlayingItemDidChangeNotification, this);
}

void MPMusicPlayerController::play()
{
    if (m_Queue.empty())
        return;
    if (m_NowPlaying == nullptr)
        SetNowPlaying(m_Index < m_Queue.size() ? m_Index : 0);
    // Set after SetNowPlaying, so the change notification is posted before the state reads as
    // playing.
    m_State = MPMusicPlaybackStatePlaying;
}

void MPMusicPlayerController::pause()
{
    if (m_NowPlaying != nullptr)
        m_State = MPMusicPlaybackStatePaused;
}

void MPMusicPlayerController::stop()
{
    // The current item and index stay, so a later play resumes with the same song.
    m_State = MPMusicPlaybackStateStopped;
    m_PlaybackTime = 0.0;
}

void MPMusicPlayerController::skipToNextItem()
{
    if (m_Queue.empty())
        return;
    if (m_Index + 1 < m_Queue.size())
        SetNowPlaying(m_Index + 1);
    else if (m_Repeat == MPMusicRepeatModeAll)
        SetNowPlaying(0);
    else
    {
        // Past the last song without repeat: the item is cleared, which posts a change, and the
        // player stops.
        SetNowPlaying(m_Queue.size());
        m_Index = 0;
        m_State = MPMusicPlaybackStateStopped;
    }
}

void MPMusicPlayerController::skipToPreviousItem()
{
    if (m_Queue.empty())
        return;
    if (m_Index > 0)
        SetNowPlaying(m_Index - 1);
    else if (m_Repeat == MPMusicRepeatModeAll)
        SetNowPlaying(m_Queue.size() - 1);
    else
        SetNowPlaying(0);
}

void MPMusicPlayerController::beginSeekingForward()
{
    // Only the state before the first seek is kept: playing, then forward, then backward, then
    // endSeeking returns to playing.
    if (m_State != MPMusicPlaybackStateSeekingForward && m_State != MPMusicPlaybackStateSeekingBackward)
        m_StateBeforeSeeking = m_State;
    m_State = MPMusicPlaybackStateSeekingForward;
}

void MPMusicPlayerController::beginSeekingBackward()
{
    if (m_State != MPMusicPlaybackStateSeekingForward && m_State != MPMusicPlaybackStateSeekingBackward)
        m_StateBeforeSeeking = m_State;
    m_State = MPMusicPlaybackStateSeekingBackward;
}

void MPMusicPlayerController::endSeeking()
{
    // Without a seek in progress nothing changes, so a stray call cannot restore an old state.
    if (m_State == MPMusicPlaybackStateSeekingForward || m_State == MPMusicPlaybackStateSeekingBackward)
        m_State = m_StateBeforeSeeking;
}

void MPMusicPlayerController::setVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
}

void MPMusicPlayerController::setQueueWithItemCollection(const MPMediaItemCollection& collection)
{
    m_Queue = collection.items;
    m_Index = 0;
    SetNowPlaying(m_Queue.size());  // nothing plays until play
    m_Index = 0;
    m_State = MPMusicPlaybackStateStopped;
}

void MPMusicPlayerController::reset()
{
    m_State = m_StateBeforeSeeking = MPMusicPlaybackStateStopped;
    m_Queue.clear();
    m_Index = 0;
    m_NowPlaying = nullptr;
    m_Volume = 1.0f;
    m_Shuffle = MPMusicShuffleModeDefault;
    m_Repeat = MPMusicRepeatModeDefault;
    m_PlaybackTime = 0.0;
    m_Notifying = false;
}
