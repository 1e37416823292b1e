#pragma once
// The video player: a movie file or URL played through the platform's
// player, into a view (VideoPlayerView, whose layer is a player layer) or
// into a texture the renderer draws, frame by frame, read by an asset reader
// and mapped through the CoreVideo texture cache (CMVideoSampling). It loads
// the asset asynchronously, tells its delegate when playback is ready, has
// ended or has failed, and prints each error as "[category]Error: text".
// The full-screen AVKit playback is its user; nothing in the player starts
// it. Main thread.

#include "Classes/Orvan/CMVideoSampling.h"
#include "Platform/Foundation/NSKeyValueObserving.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/UIView.h"
#include "Platform/MediaLibrary/AVAssetReaderWriter.h"
#include "Platform/Services/AVPlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // The error the platform gave; null for the player's own texts.
    virtual void onPlayerError(const NSError* error) = 0;
};

// A view whose layer is a player layer; going away, it lets go of the
// player.
class VideoPlayerView : public UIView
{
public:
    using UIView::UIView;
    ~VideoPlayerView() override { setPlayer(nullptr); }

    AVPlayerLayer& layer() { return m_Layer; }
    const std::shared_ptr<AVPlayer>& player() const { return m_Layer.player(); }
    void setPlayer(std::shared_ptr<AVPlayer> player) { m_Layer.setPlayer(std::move(player)); }

private:
    AVPlayerLayer m_Layer;
};

class VideoPlayer final : private NSKeyValueObserver
{
public:
    VideoPlayer();
    // Unloads first: no observation outlives the player.
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Not owned (the playback that owns this player is its delegate).
    VideoPlayerDelegate* delegate = nullptr;

    // Texture playback reads the movie's frames itself: file URLs only.
    static bool CanPlayToTexture(const std::string& url);
    // The two aspect ratios agree to within rounding up to whole pixels.
    static bool CheckScalingModeAspectFill(CGSize videoSize, CGSize screenSize);

    // False when no asset can be made for the URL; the rest of the loading
    // answers later, on the main queue.
    bool loadVideo(const std::string& url);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    // To whole seconds; NaN and infinities are refused with a log line.
    void seekTo(float timeSeconds);
    void seekToTimestamp(const CMTime& time);
    bool setAudioVolume(float volume);
    // The texture of the frame due at the player's time: a GL texture name
    // or a Metal texture pointer; 0 for none.
    std::intptr_t curFrameTexture();
    void unloadPlayer();

    bool readyToPlay() const { return _playerReady; }
    CGSize videoSize() const { return _videoSize; }
    CMTime duration() const { return _duration; }
    float durationSeconds() const;
    const std::shared_ptr<AVPlayer>& player() const { return _player; }

    // The loading steps, called in their turn; public as the platform's
    // messages are.
    void prepareAsset(const AVAssetPtr& asset, const std::vector<std::string>& keys);
    bool prepareReader();
    bool _playWithPrepareBlock(const std::function<bool()>& preparePlaybackBlock);
    void reportError(const NSError* error, const char* category);
    void reportErrorWithString(const char* error, const char* category);
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();
    void observeValueForKeyPath(const std::string& keyPath, const void* object, const NSKeyValueChange& change,
                                void* context) override;
    void playerItemDidReachEnd(const NSNotification& notification);
    void audioRouteChanged(const NSNotification& notification);

    // The process-wide mark any player's route-change handler sets (tests).
    static bool AudioRouteWasChanged();

private:
    void BecomeReady();
    void DropItem();

    std::shared_ptr<AVPlayerItem> _playerItem;
    std::shared_ptr<AVPlayer> _player;
    std::shared_ptr<AVAssetReader> _reader;
    std::shared_ptr<AVAssetReaderTrackOutput> _videoOut;
    CMSampleBufferPtr _cmSampleBuffer;
    // The frame after _cmSampleBuffer, read to learn when that one ends.
    CMSampleBufferPtr _nextSampleBuffer;
    CMVideoSampling _videoSampling;
    CMTime _duration = kCMTimeInvalid;
    CMTime _curTime = kCMTimeInvalid;
    CMTime _curFrameTimestamp = kCMTimeZero;
    CMTime _lastFrameTimestamp = kCMTimeZero;
    CGSize _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    // Loads answered after an unload or a later load find this gone.
    std::shared_ptr<int> _loadToken = std::make_shared<int>(0);
};
