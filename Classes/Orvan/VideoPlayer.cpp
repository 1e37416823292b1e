/*
 * Takes a movie from asynchronous loading to playback in a view, or to textures pulled one query
 * at a time. loadVideo leads through the main queue to prepareAsset, which observes the item's
 * status and the player's current item; once both have reported, BecomeReady opens the play calls.
 * For textures, prepareReader starts an asset reader beside the player, and curFrameTexture uses
 * the player's clock to choose which of the reader's frames to map. Changing the item or unloading
 * drops the reader, the held frames and the textures together, since they belong to one movie.
 */
#include "Classes/Orvan/VideoPlayer.h"

#include "Platform/Host/RunLoop.h"
#include "Platform/Services/AVAudioSession.h"

#include <cmath>
#include <cstdio>

namespace
{
// Observation contexts: the item's status and the player's current item.
void* const kItemStatusContext = reinterpret_cast<void*>(1);
// The two values are mere tags: observeValueForKeyPath compares them and does not dereference
// them, so they need only differ from each other.
void* const kPlayerCurrentItemContext = reinterpret_cast<void*>(2);

// Set by any player's route-change handler; the next frame query of a
// texture playback resumes a player the change stopped.
bool s_AudioRouteWasChanged = false;

NSString Text(const std::string& text)
{
    return NSString::stringWithUTF8Bytes(text).value_or(NSString());
}

std::string Utf8(const NSString& text)
{
    return text.UTF8String().value_or(std::string());
}

// Where a frame stops being the one to show: its end, or the movie's when
// the frame tells no duration.
CMTime FrameEnd(const CMSampleBuffer& buffer, const CMTime& movieDuration)
{
    // A frame stamped 2.00 s that lasts 0.04 s ends at 2.04 s. Both values must be numeric, as an
    // invalid or indefinite one would spoil the sum.
    if (CMTIME_IS_NUMERIC(buffer.duration) && CMTIME_IS_NUMERIC(buffer.presentationTimeStamp))
        return CMTimeRangeGetEnd(CMTimeRangeMake(buffer.presentationTimeStamp, buffer.duration));
    return movieDuration;
}
} // namespace

VideoPlayer::VideoPlayer() = default;

VideoPlayer::~VideoPlayer()
{
    unloadPlayer();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return NSURLIsFileURL(url);
}

// Scales the video's width and height by the ratio of the two aspects and asks whether rounding up
// gives the same pixels again. 1920x1080 on 1280x720 has ratio 1 and passes; on 1024x768 the ratio
// is about 1.33, the width becomes 2560 and the answer is false.
bool VideoPlayer::CheckScalingModeAspectFill(CGSize videoSize, CGSize screenSize)
{
    const float videoAspect = float(videoSize.width / videoSize.height);
    const float screenAspect = float(screenSize.width / screenSize.height);
    const float ratio = videoAspect / screenAspect;
    return float(videoSize.width) == std::ceil(float(videoSize.width) * ratio) &&
           float(videoSize.height) == std::ceil(float(videoSize.height) * ratio);
}

bool VideoPlayer::loadVideo(const std::string& url)
{
    if (url.empty())
        return false;
    AVAssetPtr asset = AVURLAsset::URLAssetWithURL(url);
    if (asset == nullptr)
        return false;
    // Loaded ahead because prepareAsset asks for playability and the later steps for the tracks.
    const std::vector<std::string> keys = {"tracks", "playable"};
    // The block holds the token weakly and tests it before touching this. unloadPlayer, which the
    // destructor also runs, replaces the token, so a late answer finds it expired and does not
    // reach a player that is gone.
    std::weak_ptr<int> token = _loadToken;
    asset->loadValuesAsynchronouslyForKeys(keys, [this, token, asset, keys] {
        // The answer may come on any queue: the player is touched on the
        // main one only.
        MainRunLoop::main().dispatchAsync([this, token, asset, keys] {
            if (!token.expired())
                prepareAsset(asset, keys);
        });
    });
    return true;
}

// Lets go of the current item but keeps _player, which the next item reuses. The observations go
// before the item does, while there is still an object to remove them from.
void VideoPlayer::DropItem()
{
    if (_playerItem == nullptr)
        return;
    _playerItem->removeObserver(this, "status");
    // The end-of-movie observer is registered under the address of the _playerItem member, not
    // under this, so removing it leaves the route-change observer in place.
    NSNotificationCenter::defaultCenter().removeObserver(&_playerItem);
    _playerItem.reset();
    // The frames of the movie that goes are not the next one's, and nothing
    // is ready until the new item says so.
    cleanupCVTextureCache();
    _cmSampleBuffer = nullptr;
    cleanupAssetReader();
    _assetReady = false;
    _playerReady = false;
}

void VideoPlayer::prepareAsset(const AVAssetPtr& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        std::string reason;
        if (asset->statusOfValueForKey(key, &reason) == AVKeyValueStatusFailed)
        {
            const NSError error{Text("AVFoundationErrorDomain"), -11800, Text(reason)};
            reportError(&error, "prepareAsset");
            return;
        }
    }
    if (!asset->isPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }

    // The old item goes only after the new asset has passed its checks: a load that fails above
    // leaves the current movie as it was.
    DropItem();
    _playerItem = AVPlayerItem::playerItemWithAsset(asset);
    // The initial option reports the present status too, so an item that is ready before it is
    // observed is not missed.
    _playerItem->addObserver(this, "status", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial,
                             kItemStatusContext);
    // The block keeps a bare pointer to the item, used just for comparison: the notice can come
    // from another player's item, and that one's end must not be told to this delegate.
    NSNotificationCenter::defaultCenter().addObserver(
        &_playerItem, AVPlayerItemDidPlayToEndTimeNotification, [this, item = _playerItem.get()](const NSNotification& n) {
            if (n.object == item)
                playerItemDidReachEnd(n);
        });

    if (_player == nullptr)
    {
        // Stored before it is observed: the initial notice may complete the ready pair, and a
        // delegate that starts playback from onPlayerReady needs _player.
        _player = AVPlayer::playerWithPlayerItem(_playerItem);
        _player->addObserver(this, "currentItem", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial,
                             kPlayerCurrentItemContext);
        _player->setAllowsExternalPlayback(false);
        AVAudioSession::sharedInstance().setActive(true);
        NSNotificationCenter::defaultCenter().addObserver(this, AVAudioSessionRouteChangeNotification,
                                                          [this](const NSNotification& n) { audioRouteChanged(n); });
    }
    // A player just made already holds the item and is only sent to its start; one kept from an
    // earlier load gets the new item in place of the old.
    if (_player->currentItem() != _playerItem)
        _player->replaceCurrentItemWithPlayerItem(_playerItem);
    else
        _player->seekToTime(kCMTimeZero);
}

// Collects the two halves of readiness, which may come in either order: the current item sets
// _itemReady, the status sets _assetReady, and whichever finds the other already set calls
// BecomeReady.
void VideoPlayer::observeValueForKeyPath(const std::string&, const void*, const NSKeyValueChange& change, void* context)
{
    if (context == kPlayerCurrentItemContext)
    {
        if (change.newObject != nullptr)
        {
            _itemReady = true;
            if (_assetReady)
                BecomeReady();
        }
    }
    else if (context == kItemStatusContext)
    {
        if (_playerItem == nullptr)
            return;
        const AVPlayerItemStatus status = _playerItem->status();
        if (status == AVPlayerItemStatusReadyToPlay)
        {
            const std::vector<AVAssetTrack> video = _playerItem->asset()->tracksWithMediaType(AVMediaTypeVideo);
            // A movie without a video track leaves the size as it was. The size taken here is
            // provisional for texture playback, where curFrameTexture replaces it with that of the
            // mapped frame.
            if (!video.empty())
                _videoSize = video.front().naturalSize;
            _duration = _playerItem->duration();
            _assetReady = true;
            if (_itemReady)
                BecomeReady();
        }
        else if (status == AVPlayerItemStatusFailed)
            reportError(_playerItem->error(), "prepareAsset");
    }
}

void VideoPlayer::BecomeReady()
{
    // Set before the delegate is told, so that a play call made inside onPlayerReady is not
    // refused.
    _playerReady = true;
    if (delegate != nullptr)
        delegate->onPlayerReady();
}

// The common start of the three play calls. The block runs only when the player is ready, and its
// false keeps the player from starting; an empty block means nothing to prepare.
bool VideoPlayer::_playWithPrepareBlock(const std::function<bool()>& preparePlaybackBlock)
{
    if (!_playerReady)
        return false;
    if (preparePlaybackBlock && !preparePlaybackBlock())
        return false;
    _lastFrameTimestamp = _curFrameTimestamp = kCMTimeZero;
    _player->play();
    return true;
}

bool VideoPlayer::playVideoPlayer()
{
    return _playWithPrepareBlock(nullptr);
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    if (view == nullptr)
        return false;
    return _playWithPrepareBlock([this, view] {
        view->setPlayer(_player);
        return true;
    });
}

bool VideoPlayer::playToTexture()
{
    return _playWithPrepareBlock([this] { return prepareReader(); });
}

// Builds a new reader for each texture playback, since an asset reader runs forward once and
// cannot be started again. Each failure is reported, leaves no reader behind and answers false, so
// playback does not start.
bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    cleanupAssetReader();

    const AVAssetPtr& asset = _playerItem->asset();
    if (!NSURLIsFileURL(asset->URL()))
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }

    std::string readerError;
    _reader = AVAssetReader::assetReaderWithAsset(asset, &readerError);
    // A missing reader does not return here: one of the checks below ends the start, which is why
    // the later test looks at _reader again.
    if (_reader == nullptr)
    {
        const NSError error{Text("AVFoundationErrorDomain"), -11800, Text(readerError)};
        reportError(&error, "prepareReader");
    }
    else
        _reader->timeRange = CMTimeRangeMake(kCMTimeZero, CMTIME_IS_VALID(_duration) ? _duration
                                                                                     : kCMTimePositiveInfinity);

    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    if (video.empty())
    {
        reportErrorWithString("no video track", "prepareReader");
        cleanupAssetReader();
        return false;
    }
    // The texture cache makes its textures as BGRA, so the reader is asked to decode into that
    // same layout.
    const AVOutputSettings settings = {{kCVPixelBufferPixelFormatTypeKey, double(kCVPixelFormatType_32BGRA)}};
    _videoOut = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video.front(), &settings);
    // Spares a copy of each frame; the buffers may then be shared with the reader and must be
    // treated as read-only.
    _videoOut->alwaysCopiesSampleData = false;

    if (_reader == nullptr || !_reader->canAddOutput(*_videoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        cleanupAssetReader();
        return false;
    }
    _reader->addOutput(_videoOut);
    if (!_reader->startReading())
    {
        const NSError error{Text("AVFoundationErrorDomain"), -11800, Text(_reader->error())};
        reportError(&error, "prepareReader");
        cleanupAssetReader();
        return false;
    }
    cleanupCVTextureCache();
    _cmSampleBuffer = nullptr;
    VideoSamplingInit(&_videoSampling);
    // The first query reads, whatever the player's time.
    _curTime = kCMTimeInvalid;
    return true;
}

// Called once per drawn frame and answers 0 when no reader is running. The player's clock leads:
// frames that fell due between two queries are read and passed over, and only the last of them
// becomes a texture.
std::intptr_t VideoPlayer::curFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    const std::intptr_t lastTexture = VideoSamplingLastTexture(&_videoSampling);
    const CMTime time = _player != nullptr ? _player->currentTime() : kCMTimeZero;

    // A route change (headphones pulled out) stops the player: the next
    // frame resumes it. A change that did not stop it is forgotten too, so
    // that a later pause of the user's is not undone.
    if (s_AudioRouteWasChanged && _player != nullptr && _player->rate() == 0.0f)
        _player->setRate(1.0f);
    s_AudioRouteWasChanged = false;

    // The same time as in the last query, as when paused, needs no reading. prepareReader makes
    // _curTime invalid so that the first query gets past this test.
    if (CMTIME_IS_VALID(_curTime) && CMTimeCompare(time, _curTime) == 0)
        return lastTexture;

    // Nothing left to read or to show (the end was passed, or reading
    // failed before a frame).
    if (_reader->status() != AVAssetReaderStatusReading && _nextSampleBuffer == nullptr && _cmSampleBuffer == nullptr)
        return lastTexture;

    _curTime = time;
    // The frame to show is the last one due by now: frames are read until
    // the one after it, which is kept for the next query.
    for (;;)
    {
        if (_nextSampleBuffer == nullptr && _reader->status() == AVAssetReaderStatusReading)
            _nextSampleBuffer = _videoOut->copyNextSampleBuffer();
        // With frames at 0, 0.04 and 0.08 s and the clock at 0.05 s, the first is taken, the
        // second replaces it, and the third is too late: it stays in _nextSampleBuffer and 0.04 is
        // shown.
        if (_nextSampleBuffer == nullptr ||
            CMTimeCompare(CMSampleBufferGetPresentationTimeStamp(*_nextSampleBuffer), _curTime) > 0)
            break;
        _cmSampleBuffer = std::move(_nextSampleBuffer);
        _nextSampleBuffer = nullptr;
        _curFrameTimestamp = CMSampleBufferGetPresentationTimeStamp(*_cmSampleBuffer);
    }
    const bool readAll = _nextSampleBuffer == nullptr;
    // With no frame after it to end it, the last one is shown until its own end: stamped 9.96 s
    // and lasting 0.04 s, it goes once the clock reaches 10 s.
    if (readAll && (_cmSampleBuffer == nullptr || CMTimeCompare(_curTime, FrameEnd(*_cmSampleBuffer, _duration)) >= 0))
    {
        // Past the last frame: nothing more to show.
        cleanupCVTextureCache();
        _cmSampleBuffer = nullptr;
        return 0;
    }
    if (_cmSampleBuffer == nullptr)
        return lastTexture;
    // Maps a buffer only when there is no texture yet or a newer frame has come up. A 30 fps movie
    // queried 60 times a second thus reuses its texture about every other time.
    if (lastTexture == 0 || CMTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) < 0)
    {
        _lastFrameTimestamp = _curFrameTimestamp;
        std::size_t width = 0;
        std::size_t height = 0;
        const std::intptr_t texture = VideoSamplingSampleBuffer(&_videoSampling, _cmSampleBuffer.get(), &width, &height);
        _videoSize = CGSize{double(width), double(height)};
        return texture;
    }
    return lastTexture;
}

bool VideoPlayer::isPlaying() const
{
    // _playerReady implies a player: it needs _itemReady, which comes from observing _player, and
    // unloadPlayer clears the flags along with the player.
    return _playerReady && _player->rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (isPlaying())
        _player->pause();
}

void VideoPlayer::resume()
{
    // A playing movie is left alone, because play would set its rate back to 1.
    if (_playerReady && _player->rate() == 0.0f)
        _player->play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(kCMTimeZero);
}

void VideoPlayer::seekTo(float timeSeconds)
{
    // Converting NaN or an infinity to an integer is undefined, so they are turned away before the
    // cast below.
    if (!std::isfinite(timeSeconds))
    {
        std::printf("[seekTo]Error: %s\n", "time is not a finite number");
        std::fflush(stdout);
        return;
    }
    // Whole seconds: the target's timescale is 1.
    const double limited = std::fmax(std::fmin(double(timeSeconds), 9.0e18), -9.0e18);
    // The limit of 9.0e18 lies inside the 64-bit range, which ends near 9.22e18, so the cast is
    // defined. The fraction is cut off: 12.9 seeks to 12.
    seekToTimestamp(CMTimeMake(static_cast<std::int64_t>(limited), 1));
}

// Moves the player and the frame timestamps, not the asset reader: after a jump forward, the next
// curFrameTexture reads through the frames in between.
void VideoPlayer::seekToTimestamp(const CMTime& time)
{
    if (_player != nullptr)
        _player->seekToTime(time);
    _lastFrameTimestamp = _curFrameTimestamp = time;
}

// Builds a new mix with one entry per audio track, tied to it by trackID and set from time zero,
// and puts it in place of the item's earlier mix. The mix belongs to the item, so a newly loaded
// movie needs the call again.
bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    std::shared_ptr<AVMutableAudioMix> mix = AVMutableAudioMix::audioMix();
    for (const AVAssetTrack& track : _playerItem->asset()->tracksWithMediaType(AVMediaTypeAudio))
    {
        std::shared_ptr<AVMutableAudioMixInputParameters> parameters =
            AVMutableAudioMixInputParameters::audioMixInputParameters();
        parameters->setVolume(volume, kCMTimeZero);
        parameters->trackID = track.trackID;
        mix->inputParameters.push_back(std::move(parameters));
    }
    _playerItem->setAudioMix(std::move(mix));
    return true;
}

float VideoPlayer::durationSeconds() const
{
    if (!CMTIME_IS_VALID(_duration))
        return 0.0f;
    // An indefinite duration, as of a live stream, counts as valid but has no finite number of
    // seconds; it is answered as 0 like an unknown one.
    const double seconds = CMTimeGetSeconds(_duration);
    return std::isfinite(seconds) ? float(seconds) : 0.0f;
}

void VideoPlayer::reportError(const NSError* error, const char* category)
{
    const std::string description = error != nullptr ? Utf8(error->localizedDescription) : std::string("(null)");
    std::printf("[%s]Error: %s\n", category, description.c_str());
    if (error != nullptr && error->localizedFailureReason.length() > 0)
        std::printf("%s\n", Utf8(error->localizedFailureReason).c_str());
    std::fflush(stdout);
    if (delegate != nullptr)
        delegate->onPlayerError(error);
}

void VideoPlayer::reportErrorWithString(const char* error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error);
    std::fflush(stdout);
    if (delegate != nullptr)
        delegate->onPlayerError(nullptr);
}

void VideoPlayer::playerItemDidReachEnd(const NSNotification&)
{
    if (delegate != nullptr)
        delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::audioRouteChanged(const NSNotification&)
{
    // Only leaves a mark: curFrameTexture does the resuming. The mark is shared by the process, so
    // the first texture playback queried afterwards uses it up.
    s_AudioRouteWasChanged = true;
}

bool VideoPlayer::AudioRouteWasChanged()
{
    return s_AudioRouteWasChanged;
}

void VideoPlayer::cleanupCVTextureCache()
{
    VideoSamplingRelease(&_videoSampling);
}

// Reading is cancelled before the references go. The frame read ahead goes with the reader it came
// from; the frame on show, _cmSampleBuffer, is left to the caller.
void VideoPlayer::cleanupAssetReader()
{
    if (_reader != nullptr)
        _reader->cancelReading();
    _reader = nullptr;
    _videoOut = nullptr;
    _nextSampleBuffer = nullptr;
}

void VideoPlayer::cleanupPlayer()
{
    if (_player != nullptr)
    {
        NSNotificationCenter::defaultCenter().removeObserver(this);
        if (_playerItem != nullptr)
            _playerItem->removeObserver(this, "status");
        _player->removeObserver(this, "currentItem");
        // A VideoPlayerView may still share this player, which would play on after the pointer
        // here is dropped.
        _player->pause();
        _player = nullptr;
    }
    if (_playerItem != nullptr)
    {
        _playerItem->removeObserver(this, "status");
        NSNotificationCenter::defaultCenter().removeObserver(&_playerItem);
        _playerItem = nullptr;
    }
}

// Returns the object to its state before the first load, after which loadVideo may be called again
// and prepareAsset makes a new player.
void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    _cmSampleBuffer = nullptr;
    cleanupAssetReader();
    cleanupPlayer();
    _videoSize = CGSize{};
    _duration = _curTime = kCMTimeInvalid;
    _curFrameTimestamp = _lastFrameTimestamp = kCMTimeZero;
    _playerReady = _assetReady = _itemReady = false;
    // Loads still answering belong to what was unloaded.
    _loadToken = std::make_shared<int>(0);
}
