#pragma once
// Stand-in for the media framework's movie player controller: a view that
// plays a movie URL, with its control style, scaling mode and background
// view. prepareToPlay reads the movie on the next turn of the main run loop
// and posts, in order, the source type, the media types and (with a video
// track) the natural size as they become known; a movie that cannot be
// opened has source type unknown, a file of no tracks has no media types. Playing runs an AVPlayer over
// the movie (the Foundation clock moves it, AVPlayer.h) and its end posts
// did-finish. Every notification has the controller as object. Main thread.

#include "Platform/Host/UIView.h"
#include "Platform/Services/AVPlayer.h"

#include <memory>
#include <string>

extern const char MPMoviePlayerPlaybackDidFinishNotification[];
extern const char MPMoviePlayerDidExitFullscreenNotification[];
extern const char MPMovieSourceTypeAvailableNotification[];
extern const char MPMovieMediaTypesAvailableNotification[];
extern const char MPMovieNaturalSizeAvailableNotification[];

enum MPMovieControlStyle
{
    MPMovieControlStyleNone = 0,
    MPMovieControlStyleEmbedded = 1,
    MPMovieControlStyleFullscreen = 2,
    MPMovieControlStyleDefault = MPMovieControlStyleEmbedded,
};

enum MPMovieScalingMode
{
    MPMovieScalingModeNone = 0,
    MPMovieScalingModeAspectFit = 1,
    MPMovieScalingModeAspectFill = 2,
    MPMovieScalingModeFill = 3,
};

enum MPMovieSourceType
{
    MPMovieSourceTypeUnknown = 0,
    MPMovieSourceTypeFile = 1,
    MPMovieSourceTypeStreaming = 2,
};

enum MPMovieMediaTypeMask
{
    MPMovieMediaTypeMaskNone = 0,
    MPMovieMediaTypeMaskVideo = 1 << 0,
    MPMovieMediaTypeMaskAudio = 1 << 1,
};

class MPMoviePlayerController : public std::enable_shared_from_this<MPMoviePlayerController>
{
public:
    // initWithContentURL: null for an empty URL, as the device answers nil.
    static std::shared_ptr<MPMoviePlayerController> initWithContentURL(const std::string& url);
    ~MPMoviePlayerController();
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    const std::shared_ptr<UIView>& view() const { return m_View; }
    const std::shared_ptr<UIView>& backgroundView() const { return m_BackgroundView; }
    long controlStyle() const { return m_ControlStyle; }
    void setControlStyle(long style) { m_ControlStyle = style; }
    long scalingMode() const { return m_ScalingMode; }
    void setScalingMode(long mode) { m_ScalingMode = mode; }

    // Playing starts once prepared, unless turned off first.
    bool shouldAutoplay = true;
    void prepareToPlay();
    // Prepares first when prepareToPlay was not called.
    void play();
    void pause();
    // Back to the start, not playing.
    void stop();
    bool isPlaying() const { return m_Player != nullptr && m_Player->rate() != 0.0f; }
    // The playback time in seconds (the media playback protocol's); setting
    // it seeks. 0 before the movie is prepared.
    double currentPlaybackTime() const;
    void setCurrentPlaybackTime(double seconds);

    long movieSourceType() const { return m_SourceType; }
    long movieMediaTypes() const { return m_MediaTypes; }
    CGSize naturalSize() const { return m_NaturalSize; }

private:
    explicit MPMoviePlayerController(std::string url);
    void Prepared();
    void Post(const char* name);

    std::string m_URL;
    std::shared_ptr<UIView> m_View;
    std::shared_ptr<UIView> m_BackgroundView;
    long m_ControlStyle = MPMovieControlStyleDefault;
    long m_ScalingMode = MPMovieScalingModeAspectFit;
    long m_SourceType = MPMovieSourceTypeUnknown;
    long m_MediaTypes = MPMovieMediaTypeMaskNone;
    CGSize m_NaturalSize;
    bool m_Preparing = false;
    bool m_Prepared = false;
    bool m_PlayWhenPrepared = false;
    std::shared_ptr<AVPlayer> m_Player;
};
