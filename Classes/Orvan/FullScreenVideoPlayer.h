#pragma once
// Full-screen movies over the game view: MPVideoPlayback with the movie
// player controller, AVKitVideoPlayback with the AVKit player view
// controller and a VideoPlayer. Each pauses the engine while its movie is on
// screen, can be cancelled by a touch (CancelOnTouchView) and resumes the
// engine when the movie ends; finishing is safe more than once and going
// away finishes first. Nothing in the player starts them: code that wants a
// full-screen movie makes one and makes it the current playback of its
// class, which the cancel view's touch finishes. The current slot owns its
// playback; a playback that finishes leaves the slot, and goes on a later
// turn of the main run loop. Main thread.

#include "Classes/Orvan/VideoPlayer.h"
#include "Classes/UI/OrvanView.h"
#include "Classes/UI/OrvanViewControllerBase.h"
#include "Platform/Host/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

class AVPlayerViewController;
class MPMoviePlayerController;

// A clear view over the root view that swallows touches and calls its block
// when one ends on it; it keeps itself and its subviews at the root view's
// bounds.
class CancelOnTouchView final : public UIView, public OrvanViewLayoutListener
{
public:
    // initWithOnTouchBlock:
    explicit CancelOnTouchView(std::function<void()> onTouch);

    void touchesBegan(const std::vector<const UITouch*>&, const UIEvent&) override {}
    void touchesMoved(const std::vector<const UITouch*>&, const UIEvent&) override {}
    void touchesEnded(const std::vector<const UITouch*>& touches, const UIEvent& event) override;
    void touchesCancelled(const std::vector<const UITouch*>&, const UIEvent&) override {}
    void onOrvanUpdateViewLayout() override;

private:
    std::function<void()> _onTouch;
};

class MPVideoPlayback final
{
public:
    // initAndPlay:bgColor:controls:scaling:cancelOnTouch: the engine pauses
    // now; the movie starts on the next turn of the main run loop.
    MPVideoPlayback(const std::string& url, UIColor bgColor, long controlMode, long scalingMode, bool cancelOnTouch);
    ~MPVideoPlayback();
    MPVideoPlayback(const MPVideoPlayback&) = delete;
    MPVideoPlayback& operator=(const MPVideoPlayback&) = delete;

    void finish();

    void moviePlayBackDidFinish(const NSNotification& notification);
    void moviePlayBackSourceTypeAvailable(const NSNotification& notification);
    void moviePlayBackMediaTypesAvailable(const NSNotification& notification);
    void moviePlayBackNaturalSizeAvailable(const NSNotification& notification);
    void audioRouteChanged(const NSNotification& notification);
    void viewDidLayoutSubviews(const NSNotification& notification);

    MPMoviePlayerController* moviePlayer() const { return _moviePlayer.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return _cancelOnTouchView.get(); }
    long scalingMode() const { return _scalingMode; }

    // The current playback of the class, or null.
    static MPVideoPlayback* current();
    static void makeCurrent(std::shared_ptr<MPVideoPlayback> playback);

private:
    void actuallyStartTheMovie(const std::string& url);

    std::shared_ptr<MPMoviePlayerController> _moviePlayer;
    std::shared_ptr<CancelOnTouchView> _cancelOnTouchView;
    UIColor _bgColor;
    long _controlMode = 0;
    long _scalingMode = 0;
    bool _cancelOnTouch = false;
    bool _finished = false;
    ViewControllerListener _listener;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

class AVKitVideoPlayback final : private VideoPlayerDelegate, private UIViewControllerTransitioningDelegate
{
public:
    // +initialize: loads the framework and finds its player view controller
    // class once; it answers orientations as the root view controller does.
    static void initialize();
    static bool IsSupported();

    // initAndPlay:bgColor:showControls:videoGravity:cancelOnTouch:
    AVKitVideoPlayback(const std::string& url, UIColor bgColor, bool showControls, const std::string& videoGravity,
                       bool cancelOnTouch);
    ~AVKitVideoPlayback() override;
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    void finish();

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const NSError* error) override;
    const void* animationControllerForDismissedController(UIViewController& dismissed) override;

    AVPlayerViewController* videoViewController() const { return _videoViewController.get(); }
    VideoPlayer* videoPlayer() const { return _videoPlayer.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return _cancelOnTouchView.get(); }

    static AVKitVideoPlayback* current();
    static void makeCurrent(std::shared_ptr<AVKitVideoPlayback> playback);

    // Forgets the class looked up (tests, with another framework state).
    static void resetForTests();

private:
    void actuallyStartTheMovie(const std::string& url);

    std::shared_ptr<AVPlayerViewController> _videoViewController;
    std::shared_ptr<VideoPlayer> _videoPlayer;
    std::shared_ptr<CancelOnTouchView> _cancelOnTouchView;
    UIColor _bgColor;
    std::string _videoGravity;
    bool _showControls = false;
    bool _cancelOnTouch = false;
    bool _finished = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
