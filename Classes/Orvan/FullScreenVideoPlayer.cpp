/*
 * Plays a full-screen movie through either of two system players. Both playbacks follow one path:
 * the constructor pauses the engine and queues the start, the start builds the player and its
 * views, events from the player lead to finish, and finish undoes it all behind the _finished
 * flag. The movie player reports through notifications, the AVKit one through delegate calls. As
 * finish can be reached from inside a call by an object it lets go of, references are handed to
 * the main run loop instead of being dropped on the spot.
 */
#include "Classes/Orvan/FullScreenVideoPlayer.h"

#include "Classes/OrvanAppController.h"
#include "Classes/ShellEngine.h"
#include "Platform/Foundation/NSNotificationCenter.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Services/AVAudioSession.h"
#include "Platform/Services/AVKit.h"
#include "Platform/Services/MPMoviePlayerController.h"

namespace
{
std::shared_ptr<MPVideoPlayback>& CurrentMPSlot()
{
    static auto* slot = new std::shared_ptr<MPVideoPlayback>();  // lives as long as the process
    return *slot;
}

std::shared_ptr<AVKitVideoPlayback>& CurrentAVKitSlot()
{
    static auto* slot = new std::shared_ptr<AVKitVideoPlayback>();  // lives as long as the process
    return *slot;
}

// What finishing lets go of may be in the middle of its own call (the
// notification, touch or observer path that finished): it goes on the next
// turn of the main run loop.
template <typename T>
void ReleaseLater(std::shared_ptr<T>& object)
{
    // The block does nothing when it runs: its capture takes over the reference and drops it when
    // the block is destroyed.
    if (object != nullptr)
        MainRunLoop::main().dispatchAsync([keep = std::move(object)] {});
    object = nullptr;
}

// Empties the slot only while it still holds this playback. After makeCurrent has put a new
// playback in, the old one is destroyed later and its finish comes here; without the comparison it
// would throw the new one out.
template <typename T>
void LeaveSlot(std::shared_ptr<T>& slot, const T* playback)
{
    if (slot.get() == playback)
        ReleaseLater(slot);
}

UIView* RootView()
{
    OrvanAppController* controller = GetAppController();
    return controller != nullptr ? controller->rootView().get() : nullptr;
}

CGRect RootBounds()
{
    UIView* root = RootView();
    return root != nullptr ? root->bounds() : CGRect{};
}

UIViewController* TopMostController()
{
    OrvanAppController* controller = GetAppController();
    return controller != nullptr ? controller->topMostController() : nullptr;
}

void ResumeEngineIfPaused()
{
    if (GetShellEngine().isPlayerPaused())
        GetShellEngine().setPlayerPause(false);
}

Class s_PlayerViewControllerClass = nullptr;
bool s_AVKitInitialized = false;

// The player view controller turns with the game: it answers what the
// application's root view controller answers.
unsigned long RootControllerOrientations(const void*, SEL)
{
    OrvanAppController* controller = GetAppController();
    if (controller == nullptr || controller->rootViewController() == nullptr)
        return 30;
    return controller->rootViewController()->supportedInterfaceOrientations();
}
} // namespace

// ---- cancel view ----

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch) : UIView(RootBounds()), _onTouch(std::move(onTouch))
{
    // Nothing may be painted here: in the AVKit case this view lies on top of the movie.
    backgroundColor = UIColor::clearColor();
}

void CancelOnTouchView::touchesEnded(const std::vector<const UITouch*>&, const UIEvent&)
{
    // The block may finish the playback that holds this view.
    std::shared_ptr<UIView> keep = shared_from_this();
    if (_onTouch)
        _onTouch();
}

void CancelOnTouchView::onOrvanUpdateViewLayout()
{
    const CGRect bounds = RootBounds();
    setFrame(bounds);
    for (const std::shared_ptr<UIView>& subview : subviews())
        subview->setFrame(bounds);
}

// ---- movie player controller playback ----

MPVideoPlayback* MPVideoPlayback::current()
{
    return CurrentMPSlot().get();
}

// The old playback is not finished here. It leaves the slot at once and, if the slot held its last
// reference, its destructor finishes it on a later turn. A null argument just empties the slot.
void MPVideoPlayback::makeCurrent(std::shared_ptr<MPVideoPlayback> playback)
{
    std::shared_ptr<MPVideoPlayback> previous = std::move(CurrentMPSlot());
    CurrentMPSlot() = std::move(playback);
    ReleaseLater(previous);
}

MPVideoPlayback::MPVideoPlayback(const std::string& url, UIColor bgColor, long controlMode, long scalingMode,
                                 bool cancelOnTouch)
    : _bgColor(bgColor), _controlMode(controlMode), _scalingMode(scalingMode), _cancelOnTouch(cancelOnTouch)
{
    GetShellEngine().setPlayerPause(true);
    // Captures this without owning it, as the notification observers do later. finish takes both
    // off, and the destructor runs finish, so neither outlives the playback.
    _listener.viewDidLayoutSubviews = [this](const NSNotification& n) { viewDidLayoutSubviews(n); };
    RegisterViewControllerListener(&_listener);
    // The caller returns before the movie starts.
    std::weak_ptr<bool> alive = _alive;
    // Holds only a weak reference to _alive, which goes with the playback: if that was destroyed
    // before this turn, the block does nothing. The url is copied because the caller's string may
    // be gone by then.
    MainRunLoop::main().dispatchAsync([this, alive, url] {
        if (!alive.expired())
            actuallyStartTheMovie(url);
    });
}

MPVideoPlayback::~MPVideoPlayback()
{
    finish();
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    // finish may have been called between the constructor and this turn; no player may be built
    // after it.
    if (_finished)
        return;
    _moviePlayer = MPMoviePlayerController::initWithContentURL(url);
    if (_moviePlayer == nullptr)
        return;
    _moviePlayer->backgroundView()->backgroundColor = _bgColor;
    _moviePlayer->prepareToPlay();
    _moviePlayer->setControlStyle(_controlMode);
    _moviePlayer->setScalingMode(_scalingMode);

    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
    const void* player = _moviePlayer.get();
    // The default center is shared by the whole process, so a wrapped handler lets through only
    // notifications whose object is this player. Without it, the end of another movie would finish
    // this one.
    auto forPlayer = [this, player](void (MPVideoPlayback::*handler)(const NSNotification&)) {
        return [this, player, handler](const NSNotification& n) {
            if (n.object == player)
                (this->*handler)(n);
        };
    };
    center.addObserver(this, MPMoviePlayerPlaybackDidFinishNotification, forPlayer(&MPVideoPlayback::moviePlayBackDidFinish));
    center.addObserver(this, MPMoviePlayerDidExitFullscreenNotification, forPlayer(&MPVideoPlayback::moviePlayBackDidFinish));
    center.addObserver(this, MPMovieSourceTypeAvailableNotification,
                       forPlayer(&MPVideoPlayback::moviePlayBackSourceTypeAvailable));
    center.addObserver(this, MPMovieMediaTypesAvailableNotification,
                       forPlayer(&MPVideoPlayback::moviePlayBackMediaTypesAvailable));
    center.addObserver(this, MPMovieNaturalSizeAvailableNotification,
                       forPlayer(&MPVideoPlayback::moviePlayBackNaturalSizeAvailable));
    // Not wrapped by forPlayer: a route change is sent by the audio session, not the player, and
    // the filter would drop it.
    center.addObserver(this, AVAudioSessionRouteChangeNotification,
                       [this](const NSNotification& n) { audioRouteChanged(n); });

    UIView* root = RootView();
    _moviePlayer->view()->setFrame(RootBounds());
    if (_cancelOnTouch)
    {
        // Looks up the current playback when touched instead of capturing this, so a playback that
        // was never passed to makeCurrent is not finished by its cancel view.
        _cancelOnTouchView = std::make_shared<CancelOnTouchView>([] {
            if (MPVideoPlayback* playback = MPVideoPlayback::current())
                playback->finish();
        });
        _cancelOnTouchView->addSubview(_moviePlayer->view());
        if (root != nullptr)
            root->addSubview(_cancelOnTouchView);
    }
    else if (root != nullptr)
        root->addSubview(_moviePlayer->view());
}

void MPVideoPlayback::moviePlayBackDidFinish(const NSNotification&)
{
    finish();
}

void MPVideoPlayback::moviePlayBackSourceTypeAvailable(const NSNotification&)
{
    if (_moviePlayer != nullptr && _moviePlayer->movieSourceType() == MPMovieSourceTypeUnknown)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable(const NSNotification&)
{
    if (_moviePlayer != nullptr && _moviePlayer->movieMediaTypes() == MPMovieMediaTypeMaskNone)
        finish();
}

void MPVideoPlayback::moviePlayBackNaturalSizeAvailable(const NSNotification&)
{
    if (_moviePlayer == nullptr)
        return;
    // Matching shapes fill the screen: rounding would leave thin bars.
    if (VideoPlayer::CheckScalingModeAspectFill(_moviePlayer->naturalSize(), RootBounds().size) &&
        _scalingMode == MPMovieScalingModeAspectFit)
    {
        // Reached only from aspect fit: another mode chosen by the caller stays as it is. The
        // field changes along with the player so that scalingMode() reports the mode in use.
        _scalingMode = MPMovieScalingModeAspectFill;
        _moviePlayer->setScalingMode(_scalingMode);
    }
}

void MPVideoPlayback::audioRouteChanged(const NSNotification&)
{
    // Pulling the headphones out stops the movie.
    if (_moviePlayer != nullptr)
        _moviePlayer->play();
}

void MPVideoPlayback::viewDidLayoutSubviews(const NSNotification&)
{
    if (_moviePlayer != nullptr)
        _moviePlayer->view()->setFrame(RootBounds());
}

void MPVideoPlayback::finish()
{
    if (_finished)
        return;
    // Set before anything is torn down: stopping the player or removing views may lead back here,
    // and the destructor calls in again later. Those calls must return at once.
    _finished = true;
    // Observers go before pause and stop, so that stopping cannot deliver a finish notification to
    // this object.
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (_moviePlayer != nullptr)
        _moviePlayer->view()->removeFromSuperview();
    if (_cancelOnTouchView != nullptr)
        _cancelOnTouchView->removeFromSuperview();
    ReleaseLater(_cancelOnTouchView);
    if (_moviePlayer != nullptr)
    {
        _moviePlayer->pause();
        _moviePlayer->stop();
    }
    ReleaseLater(_moviePlayer);
    // Only hands the slot's reference to a queued block, so this object stays alive for the two
    // calls below.
    LeaveSlot(CurrentMPSlot(), this);
    UnregisterViewControllerListener(&_listener);
    ResumeEngineIfPaused();
}

// ---- AVKit playback ----

void AVKitVideoPlayback::initialize()
{
    if (s_AVKitInitialized)
        return;
    // Set before loading, so a failed load is not tried again and IsSupported keeps answering
    // false.
    s_AVKitInitialized = true;
    if (!LoadAVKitBundle(kAVKitBundlePath))
        return;
    s_PlayerViewControllerClass = objc_getClass("AVPlayerViewController");
    // With the class found, its orientation method is set to RootControllerOrientations. Otherwise
    // the bundle is unloaded again, so the class pointer alone tells whether AVKit can be used.
    if (s_PlayerViewControllerClass != nullptr)
        ObjCSetKnownInstanceMethod(s_PlayerViewControllerClass, "supportedInterfaceOrientations",
                                   reinterpret_cast<IMP>(&RootControllerOrientations));
    else
        UnloadAVKitBundle();
}

bool AVKitVideoPlayback::IsSupported()
{
    initialize();
    return s_PlayerViewControllerClass != nullptr;
}

void AVKitVideoPlayback::resetForTests()
{
    s_AVKitInitialized = false;
    s_PlayerViewControllerClass = nullptr;
}

AVKitVideoPlayback* AVKitVideoPlayback::current()
{
    return CurrentAVKitSlot().get();
}

void AVKitVideoPlayback::makeCurrent(std::shared_ptr<AVKitVideoPlayback> playback)
{
    std::shared_ptr<AVKitVideoPlayback> previous = std::move(CurrentAVKitSlot());
    CurrentAVKitSlot() = std::move(playback);
    ReleaseLater(previous);
}

AVKitVideoPlayback::AVKitVideoPlayback(const std::string& url, UIColor bgColor, bool showControls,
                                       const std::string& videoGravity, bool cancelOnTouch)
    : _bgColor(bgColor), _videoGravity(videoGravity), _showControls(showControls), _cancelOnTouch(cancelOnTouch)
{
    initialize();
    GetShellEngine().setPlayerPause(true);
    std::weak_ptr<bool> alive = _alive;
    MainRunLoop::main().dispatchAsync([this, alive, url] {
        if (!alive.expired())
            actuallyStartTheMovie(url);
    });
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    finish();
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    if (_finished)
        return;
    _videoViewController = AVPlayerViewController::playerViewController();
    if (_videoViewController == nullptr)
    {
        // Without the framework there is nothing to show the movie in.
        finish();
        return;
    }
    _videoViewController->showsPlaybackControls = _showControls;
    _videoViewController->view()->backgroundColor = _bgColor;
    _videoViewController->videoGravity = _videoGravity;
    // Lets a dismissal that did not start in finish, such as the user closing the player, be
    // noticed in animationControllerForDismissedController.
    _videoViewController->transitioningDelegate = this;
    if (_cancelOnTouch)
    {
        _cancelOnTouchView = std::make_shared<CancelOnTouchView>([] {
            if (AVKitVideoPlayback* playback = AVKitVideoPlayback::current())
                playback->finish();
        });
        _videoViewController->view()->addSubview(_cancelOnTouchView);
    }
    _videoPlayer = std::make_shared<VideoPlayer>();
    // Set before loadVideo, so that no event of the load is missed. The controller is not on
    // screen until onPlayerReady presents it.
    _videoPlayer->delegate = this;
    _videoPlayer->loadVideo(url);
}

void AVKitVideoPlayback::onPlayerReady()
{
    if (_finished || _videoViewController == nullptr)
        return;
    _videoViewController->setPlayer(_videoPlayer->player());
    if (VideoPlayer::CheckScalingModeAspectFill(_videoPlayer->videoSize(), RootBounds().size) &&
        _videoViewController->videoGravity == AVLayerVideoGravityResizeAspect)
        _videoViewController->videoGravity = AVLayerVideoGravityResizeAspectFill;
    _videoPlayer->playVideoPlayer();
    UIViewController* top = TopMostController();
    // A second ready event may find the controller on top or still on its way there; UIKit does
    // not allow presenting it again.
    if (top != nullptr && top != _videoViewController.get() && !_videoViewController->isBeingPresented())
        top->presentViewController(_videoViewController);
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    finish();
}

void AVKitVideoPlayback::onPlayerError(const NSError*)
{
    finish();
}

// The system asks for an animator when a dismissal begins, which serves here as the sign that the
// player is closing. Null keeps the standard animation. If finish itself started the dismissal,
// the call back into it returns at _finished.
const void* AVKitVideoPlayback::animationControllerForDismissedController(UIViewController& dismissed)
{
    if (&dismissed == _videoViewController.get())
        finish();
    return nullptr;
}

void AVKitVideoPlayback::finish()
{
    if (_finished)
        return;
    _finished = true;
    if (_videoViewController != nullptr && TopMostController() == _videoViewController.get() &&
        !_videoViewController->isBeingDismissed())
        _videoViewController->dismissViewControllerAnimated(false);
    if (_cancelOnTouchView != nullptr)
        _cancelOnTouchView->removeFromSuperview();
    if (_videoPlayer != nullptr)
    {
        _videoPlayer->unloadPlayer();
        _videoPlayer->delegate = nullptr;
    }
    ReleaseLater(_cancelOnTouchView);
    ReleaseLater(_videoPlayer);
    // The delegate is a plain pointer to this object, while the controller lives on in a queued
    // block. It must be cleared before ReleaseLater empties the member.
    if (_videoViewController != nullptr)
        _videoViewController->transitioningDelegate = nullptr;
    ReleaseLater(_videoViewController);
    LeaveSlot(CurrentAVKitSlot(), this);
    ResumeEngineIfPaused();
}
