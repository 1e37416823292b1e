// The controller's view handling: the view hierarchy made at launch, the
// game view shown after start, and the choice between the autorotating
// controller and the four orientation-locked ones.
#include "Classes/OrvanAppController.h"

#include "Classes/ShellEngine.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/OrvanView.h"
#include "Classes/UI/OrvanViewControllerBase.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Host/UIScreen.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

namespace
{
bool EngineAutorotates()
{
    return IsAutorotationRequested();
}

// The converted value is used as an iOS orientation number and as an index into the cached
// controllers, where only 1 to 4 are accepted.
int EngineRequestedOrientation()
{
    return ConvertToIosScreenOrientation(GetIPhoneScreenState().requestedOrientation);
}

// "Orvan_LoadingActivityIndicatorStyle" as an integer; -1 when absent.
int LoadingIndicatorStyle()
{
    const auto value = NSBundle::mainBundle().infoDictionaryValue("Orvan_LoadingActivityIndicatorStyle");
    if (!value || value->kind != NSPropertyListValue::Kind::Integer)
        return -1;
    // std::stoi throws on text that does not start with a number and on one too large for an int.
    // Both end as -1, so a bad plist entry cannot stop the launch.
    try
    {
        return std::stoi(value->text);
    }
    catch (...)
    {
        return -1;
    }
}
} // namespace

std::shared_ptr<OrvanView> OrvanAppController::createOrvanView()
{
    return OrvanView::initFromMainScreen();
}

std::shared_ptr<OrvanViewControllerBase> OrvanAppController::createAutorotatingOrvanViewController()
{
    return std::make_shared<OrvanDefaultViewController>();
}

std::shared_ptr<OrvanViewControllerBase> OrvanAppController::createOrvanViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
    case 1:
        return std::make_shared<OrvanPortraitOnlyViewController>();
    case 2:
        return std::make_shared<OrvanPortraitUpsideDownOnlyViewController>();
    case 3:
        return std::make_shared<OrvanLandscapeRightOnlyViewController>();
    case 4:
        return std::make_shared<OrvanLandscapeLeftOnlyViewController>();
    default:
        ShellAssertionFailure("bad UIInterfaceOrientation provided");
        return nullptr;
    }
}

// Slots 1 to 4 of _viewControllerForOrientation hold the locked controllers and slot 0 the
// autorotating one, so 0 is refused here along with anything above 4. A controller is made on the
// first request and reused after that: asking for 3 twice returns the same landscape-right object.
std::shared_ptr<OrvanViewControllerBase> OrvanAppController::createRootViewControllerForOrientation(int orientation)
{
    if (orientation <= 0 || orientation > 4)
    {
        ShellAssertionFailure("Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    std::shared_ptr<OrvanViewControllerBase>& cached = _viewControllerForOrientation[orientation];
    if (cached == nullptr)
        cached = createOrvanViewControllerForOrientation(orientation);
    return cached;
}

std::shared_ptr<OrvanViewControllerBase> OrvanAppController::createRootViewController()
{
    std::shared_ptr<OrvanViewControllerBase> controller;
    if (EngineAutorotates())
    {
        if (_viewControllerForOrientation[0] == nullptr)
            _viewControllerForOrientation[0] = createAutorotatingOrvanViewController();
        controller = _viewControllerForOrientation[0];
    }
    else
        controller = createRootViewControllerForOrientation(EngineRequestedOrientation());
    // _curOrientation is 0 until an orientation has been set, so the starting orientation comes
    // from the first controller made and later calls leave it alone.
    if (_curOrientation == 0 && controller != nullptr)
        updateAppOrientation(ConvertToIosScreenOrientation(controller->interfaceOrientation()));
    return controller;
}

UIViewController* OrvanAppController::topMostController() const
{
    UIViewController* top = _window != nullptr ? _window->rootViewController().get() : nullptr;
    while (top != nullptr && top->presentedViewController() != nullptr)
        top = top->presentedViewController().get();
    return top;
}

// Makes the game view the root view. _rootView is set even without a controller, because
// showGameUI and the transitions work on it. _orvanView must already exist, as it is used
// unchecked.
void OrvanAppController::willStartWithViewController(const std::shared_ptr<UIViewController>& controller)
{
    _orvanView->setContentScaleFactor(ScreenScale(UIScreen::mainScreen()));
    _orvanView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    _rootView = _orvanView;
    if (controller != nullptr)
    {
        controller->setView(_rootView);
        controller->wantsFullScreenLayout = true;
    }
}

// The old controller gives up the view before the new one takes it, since UIKit expects a view to
// belong to one controller at a time. With the same controller on both sides, it ends up holding
// _rootView again.
void OrvanAppController::willTransitionToViewController(UIViewController* toController,
                                                        UIViewController* fromController)
{
    if (fromController != nullptr)
        fromController->setView(nullptr);
    if (toController != nullptr)
        toController->setView(_rootView);
}

void OrvanAppController::transitionToViewController(const std::shared_ptr<UIViewController>& controller)
{
    // This has to run while _rootController still names the outgoing controller; after the
    // assignment below, the old one would never be told to let go of the view.
    willTransitionToViewController(controller.get(), _rootController.get());
    _rootController = controller;
    _window->setRootViewController(controller);
    _rootView->layoutSubviews();
}

// Sets the orientation outside a real rotation: the view gets its "will" and "did" calls back to
// back, with 0 as the old orientation. Before the view exists, only the number is stored.
void OrvanAppController::updateAppOrientation(int orientation)
{
    _curOrientation = orientation;
    if (_orvanView == nullptr)
        return;
    _orvanView->willRotateToOrientation(orientation, 0);
    _orvanView->didRotate();
}

void OrvanAppController::interfaceWillChangeOrientationTo(int orientation)
{
    // Read before the overwrite, because the view is told both the new and the old orientation.
    const int old = int(_curOrientation);
    _curOrientation = orientation;
    if (_orvanView != nullptr)
        _orvanView->willRotateToOrientation(orientation, old);
}

void OrvanAppController::interfaceDidChangeOrientationFrom(int)
{
    if (_orvanView != nullptr)
        _orvanView->didRotate();
}

std::shared_ptr<UIView> OrvanAppController::createSnapshotView()
{
    if (!GetShellFlags().isOS8OrLater || _rootView == nullptr)
        return nullptr;
    return _rootView->snapshotViewAfterScreenUpdates(true);
}

void OrvanAppController::createUI()
{
    if (_orvanView == nullptr)
        ShellAssertionFailure("_orvanView should be inited at this point");
    if (_window == nullptr)
        ShellAssertionFailure("_window should be inited at this point");
    // The assertions above say which piece is missing; this return keeps the steps below from
    // dereferencing it.
    if (_orvanView == nullptr || _window == nullptr)
        return;
    _rootController = createRootViewController();
    willStartWithViewController(_rootController);
    if (_rootView == nullptr)
        ShellAssertionFailure("_rootView  should be inited at this point");
    if (_rootController == nullptr)
        ShellAssertionFailure("_rootController should be inited at this point");
    _window->makeKeyAndVisible();
    // Animations stay off from here until the end of showGameUI, so the change from splash screen
    // to game view is not animated.
    UIView::setAnimationsEnabled(false);
    ShowSplashScreen(_window.get());
    if (SplashScreen* splash = SplashScreen::Instance())
        ShowActivityIndicator(splash, LoadingIndicatorStyle());
}

void OrvanAppController::showGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    if (_orvanView != nullptr)
        _orvanView->recreateGLESSurface();
    if (_window != nullptr && _rootView != nullptr)
    {
        _window->addSubview(_rootView);
        _window->setRootViewController(_rootController);
        _window->bringSubviewToFront(_rootView.get());
    }
    ShellFlags& flags = GetShellFlags();
    flags.appReady = true;
    // The first frame is drawn before the view is on screen: nothing to present.
    flags.skipPresent = true;
    // A paused player draws no frame here. skipPresent covers just this one call and is cleared
    // before repaint, so the repaint that follows is not held back by it.
    if (!GetShellEngine().isPlayerPaused())
        RepaintFrame();
    flags.skipPresent = false;
    repaint();
    UIView::setAnimationsEnabled(true);
}

void OrvanAppController::orientInterface(int orientation)
{
    // Having the right orientation is not enough to stop here: if the autorotating controller in
    // slot 0 is still the root, it must be replaced. With _curOrientation 1 and a request for 1,
    // slot 0 gives way to slot 1.
    if (orientation == _curOrientation && _rootController != _viewControllerForOrientation[0])
        return;
    if (GetShellFlags().appReady)
        GetShellEngine().finishRenderingForOrientationChange();
    KeyboardDelegate::StartReorientation();
    // The controller swap, the view's rotation calls and the status bar change are committed as
    // one Core Animation transaction, inside the keyboard's start and finish calls.
    CATransaction::begin();
    const int old = int(_curOrientation);
    interfaceWillChangeOrientationTo(orientation);
    transitionToViewController(createRootViewControllerForOrientation(orientation));
    interfaceDidChangeOrientationFrom(old);
    UIApplication::sharedApplication().setStatusBarOrientation(orientation);
    CATransaction::commit();
    KeyboardDelegate::FinishReorientation();
}

void OrvanAppController::checkOrientationRequest()
{
    if (_window == nullptr || _rootView == nullptr)
        return;
    if (EngineAutorotates())
    {
        // The null test matters because slot 0 stays null until autorotation is first used, and
        // two null pointers would compare equal and skip the transition.
        if (_rootController != nullptr && _rootController == _viewControllerForOrientation[0])
            return;
        transitionToViewController(createRootViewController());
        AttemptRotationToDeviceOrientation();
    }
    else
        orientOrvan(EngineRequestedOrientation());
}
