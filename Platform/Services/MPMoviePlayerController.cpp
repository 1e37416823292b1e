/*
 * Plays a movie URL by preparing it once on the main run loop and then driving an AVPlayer.
 * prepareToPlay queues Prepared, which opens the asset, posts what it learns step by step and
 * creates m_Player only if the movie has video or audio. Until then play and pause merely record a
 * wish in m_PlayWhenPrepared, which Prepared reads at its end.
 */
#include "Platform/Services/MPMoviePlayerController.h"

#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"

const char MPMoviePlayerPlaybackDidFinishNotification[] = "MPMoviePlayerPlaybackDidFinishNotification";
const char MPMoviePlayerDidExitFullscreenNotification[] = "MPMoviePlayerDidExitFullscreenNotification";
const char MPMovieSourceTypeAvailableNotification[] = "MPMovieSourceTypeAvailableNotification";
const char MPMovieMediaTypesAvailableNotification[] = "MPMovieMediaTypesAvailableNotification";
const char MPMovieNaturalSizeAvailableNotification[] = "MPMovieNaturalSizeAvailableNotification";

std::shared_ptr<MPMoviePlayerController> MPMoviePlayerController::initWithContentURL(const std::string& url)
{
    if (url.empty())
        return nullptr;
    // The constructor is private, which std::make_shared can't reach, hence the plain new.
    return std::shared_ptr<MPMoviePlayerController>(new MPMoviePlayerController(url));
}

MPMoviePlayerController::MPMoviePlayerController(std::string url)
    : m_URL(std::move(url)), m_View(std::make_shared<UIView>()), m_BackgroundView(std::make_shared<UIView>())
{
    m_View->addSubview(m_BackgroundView);
}

MPMoviePlayerController::~MPMoviePlayerController()
{
    // The end-of-item observer added in Prepared captures a raw this, so it must not outlive the
    // controller.
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

void MPMoviePlayerController::Post(const char* name)
{
    NSNotificationCenter::defaultCenter().postNotification(name, this);
}

void MPMoviePlayerController::prepareToPlay()
{
    // Preparation happens once. A movie that failed to open also counts as prepared and is not
    // tried again.
    if (m_Preparing || m_Prepared)
        return;
    m_Preparing = true;
    // The queued call holds no ownership: if the controller is released before that turn of the
    // loop, nothing is prepared or posted.
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    MainRunLoop::main().dispatchAsync([weak] {
        if (std::shared_ptr<MPMoviePlayerController> self = weak.lock())
            self->Prepared();
    });
}

void MPMoviePlayerController::Prepared()
{
    m_Preparing = false;
    m_Prepared = true;
    // The posts below may reach an observer that drops the controller.
    std::shared_ptr<MPMoviePlayerController> keep = shared_from_this();
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(m_URL);
    std::string error;
    const bool opened = asset->statusOfValueForKey("tracks", &error) == AVKeyValueStatusLoaded;
    // Each field is set before its notification is posted, so an observer can read the new value
    // from the controller.
    if (opened)
        m_SourceType = NSURLIsFileURL(m_URL) ? MPMovieSourceTypeFile : MPMovieSourceTypeStreaming;
    Post(MPMovieSourceTypeAvailableNotification);
    if (m_SourceType == MPMovieSourceTypeUnknown)
        return;
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    // The mask combines bits: video with audio gives 3, audio alone gives 2 and no natural size is
    // posted.
    if (!video.empty())
        m_MediaTypes |= MPMovieMediaTypeMaskVideo;
    if (!asset->tracksWithMediaType(AVMediaTypeAudio).empty())
        m_MediaTypes |= MPMovieMediaTypeMaskAudio;
    Post(MPMovieMediaTypesAvailableNotification);
    if (m_MediaTypes == MPMovieMediaTypeMaskNone)
        return;
    if (!video.empty())
    {
        m_NaturalSize = video.front().naturalSize;
        Post(MPMovieNaturalSizeAvailableNotification);
    }
    m_Player = AVPlayer::playerWithPlayerItem(AVPlayerItem::playerItemWithAsset(asset));
    NSNotificationCenter::defaultCenter().addObserver(
        this, AVPlayerItemDidPlayToEndTimeNotification, [this, item = m_Player->currentItem().get()](const NSNotification& n) {
            // The notification may concern another player's item, so the item is compared before
            // did-finish is posted.
            if (n.object == item)
                Post(MPMoviePlayerPlaybackDidFinishNotification);
        });
    // Either flag is enough. An observer calling play() during the posts above finds no player
    // yet, so its request is honoured here.
    if (m_PlayWhenPrepared || shouldAutoplay)
        m_Player->play();
}

void MPMoviePlayerController::play()
{
    if (m_Player != nullptr)
    {
        m_Player->play();
        return;
    }
    // If preparation already ended without a player, prepareToPlay returns at once and nothing
    // plays.
    m_PlayWhenPrepared = true;
    prepareToPlay();
}

void MPMoviePlayerController::pause()
{
    m_PlayWhenPrepared = false;
    if (m_Player != nullptr)
        m_Player->pause();
}

void MPMoviePlayerController::stop()
{
    m_PlayWhenPrepared = false;
    if (m_Player == nullptr)
        return;
    m_Player->pause();
    m_Player->seekToTime(kCMTimeZero);
}

double MPMoviePlayerController::currentPlaybackTime() const
{
    return m_Player != nullptr ? CMTimeGetSeconds(m_Player->currentTime()) : 0.0;
}

void MPMoviePlayerController::setCurrentPlaybackTime(double seconds)
{
    // Before a player exists the new time is dropped, not remembered. Times are expressed in
    // 600ths of a second, so 1.5 becomes 900/600.
    if (m_Player != nullptr)
        m_Player->seekToTime(CMTimeMakeWithSeconds(seconds, 600));
}
