#pragma once
// Stand-in for the device's movie playback: the player item of an asset
// with its status and its did-play-to-end notification, the player with its
// rate, current item, current time, seeking and external-playback switch,
// audio mixes (kept as given: the headless host plays no sound), and the
// player layer a view shows the player through. There is no picture and no
// sound: a player is a clock over its item. While the rate is not 0 the item
// time moves with the Foundation clock (FoundationClock.h), so a test's
// manual clock moves it; it stops at the item's end, where the player pauses
// and posts the item's end notification on a turn of the main run loop. An
// item settles its status on the turn after it first becomes a player's
// current item: ready when its asset is playable, else failed. Main thread.

#include "Platform/Foundation/NSError.h"
#include "Platform/Foundation/NSKeyValueObserving.h"
#include "Platform/MediaLibrary/AVAsset.h"

#include <memory>
#include <string>
#include <vector>

class NSTimer;

extern const char AVPlayerItemDidPlayToEndTimeNotification[];

enum AVPlayerItemStatus
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

// One track's volume settings in a mix: volumes from a time on.
class AVMutableAudioMixInputParameters
{
public:
    static std::shared_ptr<AVMutableAudioMixInputParameters> audioMixInputParameters();
    int trackID = 0;
    void setVolume(float volume, const CMTime& atTime) { m_Volumes.push_back({atTime, volume}); }

    struct VolumeAt
    {
        CMTime time;
        float volume;
    };
    const std::vector<VolumeAt>& volumes() const { return m_Volumes; }

private:
    std::vector<VolumeAt> m_Volumes;
};

class AVMutableAudioMix
{
public:
    static std::shared_ptr<AVMutableAudioMix> audioMix();
    std::vector<std::shared_ptr<AVMutableAudioMixInputParameters>> inputParameters;
};
using AVAudioMix = AVMutableAudioMix;

class AVPlayer;

class AVPlayerItem final : public NSKeyValueObservable
{
public:
    // The asset is kept; null gives an item that fails.
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(AVAssetPtr asset);

    const AVAssetPtr& asset() const { return m_Asset; }
    // Observable as "status".
    AVPlayerItemStatus status() const { return m_Status; }
    // Set when the status is failed.
    const NSError* error() const { return m_Status == AVPlayerItemStatusFailed ? &m_Error : nullptr; }
    // The asset's duration once ready; invalid before.
    CMTime duration() const;
    void setAudioMix(std::shared_ptr<const AVAudioMix> mix) { m_AudioMix = std::move(mix); }
    const std::shared_ptr<const AVAudioMix>& audioMix() const { return m_AudioMix; }

private:
    friend class AVPlayer;
    explicit AVPlayerItem(AVAssetPtr asset) : m_Asset(std::move(asset)) {}
    NSKeyValueChange currentValueForKeyPath(const std::string& keyPath) const override;
    void Settle();

    AVAssetPtr m_Asset;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    NSError m_Error;
    std::shared_ptr<const AVAudioMix> m_AudioMix;
};

class AVPlayer final : public NSKeyValueObservable, public std::enable_shared_from_this<AVPlayer>
{
public:
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item);
    ~AVPlayer() override;
    AVPlayer(const AVPlayer&) = delete;
    AVPlayer& operator=(const AVPlayer&) = delete;

    // Observable as "currentItem".
    const std::shared_ptr<AVPlayerItem>& currentItem() const { return m_Item; }
    // The new item starts at time zero; the rate is kept.
    void replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item);

    float rate() const { return m_Rate; }
    // NaN and infinities are refused (the rate is kept). A rate is kept
    // before the item is ready; time moves only once it is.
    void setRate(float rate);
    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    // Where the item is: zero before it is ready, at most its duration.
    CMTime currentTime() const;
    // To the time, held between zero and the item's duration; an invalid
    // time is ignored.
    void seekToTime(const CMTime& time);

    bool allowsExternalPlayback() const { return m_AllowsExternalPlayback; }
    void setAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }

private:
    AVPlayer();
    NSKeyValueChange currentValueForKeyPath(const std::string& keyPath) const override;
    // Item seconds now.
    double ItemSeconds() const;
    double DurationSeconds() const;
    // Fixes the moving time into m_BaseSeconds at the clock's now.
    void Rebase();
    void ScheduleEnd();
    void ReachEnd();
    // The item settles on the next turn, and its time starts then.
    void SettleOnNextTurn();

    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0.0f;
    double m_BaseSeconds = 0.0;
    double m_BaseClock = 0.0;
    bool m_AllowsExternalPlayback = true;
    std::shared_ptr<NSTimer> m_EndTimer;
};

// The audio session's side of a route change: headphones pulled out pause
// every player that plays.
void AVPlayerPauseForRouteChange();

extern const char AVLayerVideoGravityResize[];
extern const char AVLayerVideoGravityResizeAspect[];
extern const char AVLayerVideoGravityResizeAspectFill[];

// The layer a view shows a player through.
class AVPlayerLayer
{
public:
    const std::shared_ptr<AVPlayer>& player() const { return m_Player; }
    void setPlayer(std::shared_ptr<AVPlayer> player) { m_Player = std::move(player); }
    std::string videoGravity = AVLayerVideoGravityResizeAspect;

private:
    std::shared_ptr<AVPlayer> m_Player;
};
