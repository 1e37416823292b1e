/*
 * Models playback as arithmetic on a clock: a player stores an item position and the clock reading
 * it was taken at, and the current position is derived from both and the rate. Changes to rate or
 * position first fix that pair afresh and then rearm a single timer for the item's end. A new item
 * settles on a later run loop turn, and only then does its time start to count. Live players are
 * also listed process-wide so that a route change can reach them.
 */
#include "Platform/Services/AVPlayer.h"

#include "Platform/Foundation/FoundationClock.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/NSTimer.h"
#include "Platform/Host/RunLoop.h"

#include <algorithm>
#include <cmath>

const char AVPlayerItemDidPlayToEndTimeNotification[] = "AVPlayerItemDidPlayToEndTimeNotification";
const char AVLayerVideoGravityResize[] = "AVLayerVideoGravityResize";
const char AVLayerVideoGravityResizeAspect[] = "AVLayerVideoGravityResizeAspect";
const char AVLayerVideoGravityResizeAspectFill[] = "AVLayerVideoGravityResizeAspectFill";

namespace
{
// The platform's preferred timescale for player times.
constexpr std::int32_t kPlayerTimescale = 600;

// Every player alive, for the audio session's route changes.
std::vector<AVPlayer*>& LivePlayers()
{
    // Never destroyed, so a player that dies during static teardown can still remove itself.
    static auto* players = new std::vector<AVPlayer*>();  // lives as long as the process
    return *players;
}

NSString Text(const std::string& text)
{
    return NSString::stringWithUTF8Bytes(text).value_or(NSString());
}
} // namespace

std::shared_ptr<AVMutableAudioMixInputParameters> AVMutableAudioMixInputParameters::audioMixInputParameters()
{
    return std::make_shared<AVMutableAudioMixInputParameters>();
}

std::shared_ptr<AVMutableAudioMix> AVMutableAudioMix::audioMix()
{
    return std::make_shared<AVMutableAudioMix>();
}

// ---- item ----

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(AVAssetPtr asset)
{
    return std::shared_ptr<AVPlayerItem>(new AVPlayerItem(std::move(asset)));
}

CMTime AVPlayerItem::duration() const
{
    return m_Status == AVPlayerItemStatusReadyToPlay && m_Asset != nullptr ? m_Asset->duration() : kCMTimeInvalid;
}

NSKeyValueChange AVPlayerItem::currentValueForKeyPath(const std::string& keyPath) const
{
    NSKeyValueChange change;
    if (keyPath == "status")
        change.newNumber = m_Status;
    return change;
}

void AVPlayerItem::Settle()
{
    // An item settles once: when two players share it, the second turn finds the status decided
    // and announces no second change.
    if (m_Status != AVPlayerItemStatusUnknown)
        return;
    std::string reason;
    if (m_Asset == nullptr)
        reason = "Cannot Open";
    else if (m_Asset->statusOfValueForKey("playable", &reason) == AVKeyValueStatusLoaded && !m_Asset->isPlayable())
        reason = "Cannot Open";
    // The reason doubles as the verdict: any text fails the item, including text the asset query
    // may leave when its key is not loaded.
    if (reason.empty())
        m_Status = AVPlayerItemStatusReadyToPlay;
    else
    {
        m_Status = AVPlayerItemStatusFailed;
        m_Error = NSError{Text("AVFoundationErrorDomain"), -11829, Text(reason)};
        m_Error.localizedFailureReason = Text("The media isn't playable.");
    }
    didChangeValueForKey("status");
}

// ---- player ----

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    std::shared_ptr<AVPlayer> player(new AVPlayer());
    player->m_Item = std::move(item);
    // Needs the shared owner made above, because weak_from_this gives an empty pointer inside the
    // constructor.
    player->SettleOnNextTurn();
    return player;
}

AVPlayer::AVPlayer()
{
    LivePlayers().push_back(this);
}

void AVPlayerPauseForRouteChange()
{
    // A copy is walked, so a player created during a pause cannot disturb the loop.
    const std::vector<AVPlayer*> players = LivePlayers();
    for (AVPlayer* player : players)
        if (player->rate() != 0.0f)
            player->pause();
}

AVPlayer::~AVPlayer()
{
    std::erase(LivePlayers(), this);
    if (m_EndTimer)
        m_EndTimer->invalidate();
}

void AVPlayer::SettleOnNextTurn()
{
    if (m_Item == nullptr)
        return;
    std::weak_ptr<AVPlayer> weak = weak_from_this();
    // The item is held strongly and the player weakly: the item settles even if the player is gone
    // by then.
    MainRunLoop::main().dispatchAsync([weak, item = m_Item] {
        item->Settle();
        std::shared_ptr<AVPlayer> self = weak.lock();
        if (self == nullptr || self->m_Item != item)
            return;
        // Waiting for readiness does not count as playing: with play() called 2 s before this
        // turn, the item still starts from its base position.
        self->m_BaseClock = CFAbsoluteTimeGetCurrent();
        self->ScheduleEnd();
    });
}

NSKeyValueChange AVPlayer::currentValueForKeyPath(const std::string& keyPath) const
{
    NSKeyValueChange change;
    if (keyPath == "currentItem")
        change.newObject = m_Item.get();
    else if (keyPath == "rate")
        change.newNumber = static_cast<long long>(m_Rate);
    return change;
}

void AVPlayer::replaceCurrentItemWithPlayerItem(std::shared_ptr<AVPlayerItem> item)
{
    // Setting the same item again does not rewind it.
    if (item == m_Item)
        return;
    m_Item = std::move(item);
    m_BaseSeconds = 0.0;
    m_BaseClock = CFAbsoluteTimeGetCurrent();
    // The old item's timer goes before the change is announced, or it could end the new item
    // early.
    if (m_EndTimer)
        m_EndTimer->invalidate();
    m_EndTimer.reset();
    didChangeValueForKey("currentItem");
    if (m_Item != nullptr && m_Item->status() == AVPlayerItemStatusUnknown)
        SettleOnNextTurn();
    else
        ScheduleEnd();
}

// NaN stands for no known length, which callers test with isfinite; a negative length counts as
// zero.
double AVPlayer::DurationSeconds() const
{
    const double seconds = m_Item != nullptr ? CMTimeGetSeconds(m_Item->duration()) : std::nan("");
    return std::isfinite(seconds) ? std::max(seconds, 0.0) : std::nan("");
}

double AVPlayer::ItemSeconds() const
{
    if (m_Item == nullptr || m_Item->status() != AVPlayerItemStatusReadyToPlay)
        return 0.0;
    // With a base of 10 s, rate 2 and 3 s on the clock since, the position is 16 s. It is then
    // capped at the duration and floored at zero, which a negative rate can reach.
    double seconds = m_BaseSeconds;
    if (m_Rate != 0.0f)
        seconds += (CFAbsoluteTimeGetCurrent() - m_BaseClock) * m_Rate;
    const double duration = DurationSeconds();
    if (std::isfinite(duration))
        seconds = std::min(seconds, duration);
    return std::max(seconds, 0.0);
}

void AVPlayer::Rebase()
{
    m_BaseSeconds = ItemSeconds();
    m_BaseClock = CFAbsoluteTimeGetCurrent();
}

void AVPlayer::setRate(float rate)
{
    if (!std::isfinite(rate))
        return;
    // Must come before the new rate is stored. After 4 s at rate 1, a switch to rate 2 continues
    // from 4 s; without this the elapsed 4 s would be counted at rate 2 and the position would
    // jump to 8 s.
    Rebase();
    m_Rate = rate;
    didChangeValueForKey("rate");
    ScheduleEnd();
}

CMTime AVPlayer::currentTime() const
{
    // A position of 1.5 s becomes 900 units of 1/600 s.
    return CMTimeMakeWithSeconds(ItemSeconds(), kPlayerTimescale);
}

void AVPlayer::seekToTime(const CMTime& time)
{
    const double seconds = CMTimeGetSeconds(time);
    if (std::isnan(seconds))
        return;
    // Matters here for the fresh clock reading; the position it computes is overwritten next.
    Rebase();
    m_BaseSeconds = std::max(seconds, 0.0);
    const double duration = DurationSeconds();
    if (std::isfinite(duration))
        m_BaseSeconds = std::min(m_BaseSeconds, duration);
    ScheduleEnd();
}

void AVPlayer::ScheduleEnd()
{
    if (m_EndTimer)
        m_EndTimer->invalidate();
    m_EndTimer.reset();
    const double duration = DurationSeconds();
    if (m_Item == nullptr || m_Item->status() != AVPlayerItemStatusReadyToPlay || m_Rate <= 0.0f ||
        !std::isfinite(duration))
        return;
    // A 60 s item standing at 20 s with rate 2 ends in 20 s. At the end already, the wait is zero
    // and the end is reached again through the timer.
    const double remaining = std::max((duration - ItemSeconds()) / m_Rate, 0.0);
    std::weak_ptr<AVPlayer> weak = weak_from_this();
    // The player owns the timer, so a strong capture would form a cycle and keep both alive.
    m_EndTimer = NSTimer::scheduledTimerWithTimeInterval(remaining, false, [weak](NSTimer&) {
        if (std::shared_ptr<AVPlayer> self = weak.lock())
            self->ReachEnd();
    });
}

void AVPlayer::ReachEnd()
{
    m_EndTimer.reset();
    m_BaseSeconds = DurationSeconds();
    m_BaseClock = CFAbsoluteTimeGetCurrent();
    // Stopped before the change is announced, so observers read rate 0 and a position at the
    // duration.
    m_Rate = 0.0f;
    didChangeValueForKey("rate");
    // The item may be replaced by an observer of the end: it is kept alive
    // for the post.
    std::shared_ptr<AVPlayerItem> item = m_Item;
    NSNotificationCenter::defaultCenter().postNotification(AVPlayerItemDidPlayToEndTimeNotification, item.get());
}
