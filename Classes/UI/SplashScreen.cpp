/*
 * Builds the launch splash, picks its content for the device and orientation, and takes it down
 * again, with an activity indicator kept beside it. ShowSplashScreen makes the controller, whose
 * create() reads the information dictionary into flags in s_Splash. Those flags then steer the
 * image names, the orientation mask and the rotation callbacks, so they must be set before
 * updateOrientation() runs. A splash that rotates gets new content on each turn, while a fixed one
 * is turned back to one orientation. HideSplashScreen drops the splash and controller but leaves
 * the flags and the indicator.
 */
#include "Classes/UI/SplashScreen.h"

#include "Classes/Orvan/DisplayManager.h"
#include "Classes/ShellFlags.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Host/UIScreen.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include <algorithm>
#include <cstdio>

namespace
{
// State shared by the free functions, the splash and its controller. create() sets every flag
// anew, so none carries over from an earlier splash; the indicator has its own show and hide
// calls.
struct SplashState
{
    std::shared_ptr<SplashScreen> splash;
    std::shared_ptr<SplashScreenController> controller;
    bool portraitSupported = false;
    bool portraitUpsideDownSupported = false;
    bool landscapeRightSupported = false;
    bool landscapeLeftSupported = false;
    bool rotatingLaunchScreen = false;
    bool useLaunchStoryboard = false;
    bool landscapeOnlyStoryboard = false;
    std::shared_ptr<ActivityIndicator> indicator;
};
SplashState s_Splash;

// A device that cannot report its idiom counts as a phone.
int Idiom()
{
    const UIDevice& device = UIDevice::currentDevice();
    return device.respondsToUserInterfaceIdiom() ? device.userInterfaceIdiom() : UIUserInterfaceIdiomPhone;
}

bool SupportsOrientation(const NSPropertyListValue* list, const char* name)
{
    if (list == nullptr)
        return false;
    // The whole string must match, so an entry for PortraitUpsideDown does not also count as
    // Portrait.
    return std::any_of(list->items.begin(), list->items.end(),
                       [name](const NSPropertyListValue& item) { return item.text == name; });
}

// Either side may match, so the answer is the same whether the bounds are given upright or
// sideways: 320 x 568 and 568 x 320 both have side 568.
bool ScreenHasSide(double side)
{
    const CGSize size = UIScreen::mainScreen().bounds().size;
    return size.width == side || size.height == side;
}

// Empty for a fixed splash, whose image names carry no orientation. Otherwise the requested
// orientation wins only if the app supports it: with landscape support alone, orientation 1 still
// gives "-Landscape".
const char* OrientationSuffix(int orientation)
{
    const SplashState& s = s_Splash;
    if (!s.rotatingLaunchScreen)
        return "";
    const bool portrait = s.portraitSupported || s.portraitUpsideDownSupported;
    const bool landscape = s.landscapeRightSupported || s.landscapeLeftSupported;
    if ((orientation == 1 || orientation == 2) && portrait)
        return "-Portrait";
    if ((orientation == 3 || orientation == 4) && landscape)
        return "-Landscape";
    return portrait ? "-Portrait" : "-Landscape";
}

// The asset catalogue's launch image name for the idiom and screen.
const char* CatalogueImageName(int idiom)
{
    if (idiom == UIUserInterfaceIdiomPad)
        return "LaunchImage~iPad";
    if (idiom != UIUserInterfaceIdiomPhone)
        return "LaunchImage";
    if (ScreenHasSide(568.0))
        return "LaunchImage~568h";
    if (ScreenHasSide(667.0))
        return "LaunchImage~667h";
    if (ScreenHasSide(736.0))
        return "LaunchImage~736h";
    return "LaunchImage";
}

// The orientation the splash is turned to when it does not rotate.
int FixedSplashOrientation()
{
    // 3 is landscape right and 1 is portrait. An app that supports only landscape but shows a
    // launch image, not the storyboard, still gets 1.
    return s_Splash.landscapeOnlyStoryboard ? 3 : 1;
}
} // namespace

// Works from the flags create() stored, so it must run after them. With isOS7OrLater set, a pad at
// scale 2 in supported landscape gives "LaunchImage-700-Landscape@2x~ipad", and a phone with side
// 568 at scale 2 gives "LaunchImage-700-568h@2x".
std::string LaunchImageFileName(int orientation)
{
    const ShellFlags& flags = GetShellFlags();
    const double scale = UIScreen::mainScreen().scale();
    const char* version = flags.isOS7OrLater ? "-700" : "";
    char name[128];
    if (Idiom() == UIUserInterfaceIdiomPad)
    {
        std::snprintf(name, sizeof(name), "LaunchImage%s%s%s~ipad", version, OrientationSuffix(orientation),
                      scale > 1.0 ? "@2x" : "");
        return name;
    }
    const double limited = std::min(scale, 3.0);
    const char* scaleSuffix = limited > 2.0 ? "@3x" : (limited > 1.0 ? "@2x" : "");
    const char* sizeSuffix = "";
    if (ScreenHasSide(568.0))
        sizeSuffix = "-568h";
    else if (ScreenHasSide(667.0))
    {
        sizeSuffix = "-667h";
        version = "-800";
        // This size is named with "@2x" even at a higher scale: side 667 at scale 3 gives
        // "LaunchImage-800-667h@2x", where side 736 keeps "@3x".
        if (scale > 2.0)
            scaleSuffix = "@2x";
    }
    else if (ScreenHasSide(736.0))
    {
        sizeSuffix = "-736h";
        version = "-800";
    }
    std::snprintf(name, sizeof(name), "LaunchImage%s%s%s%s", version, OrientationSuffix(orientation), sizeSuffix,
                  scaleSuffix);
    return name;
}

SplashScreen* SplashScreen::Instance()
{
    return s_Splash.splash.get();
}

void SplashScreen::updateOrientation(int orientation)
{
    // The screen manager is given pixels, not points: bounds of 320 x 568 at scale 2 are reported
    // as 640 x 1136. Fractions are cut off.
    const float scale = ScreenScale(UIScreen::mainScreen());
    const CGSize size = bounds().size;
    UpdateScreenSize(int(unsigned(size.width * scale)), int(unsigned(size.height * scale)), orientation);

    const int idiom = Idiom();
    const char* nibName = idiom == UIUserInterfaceIdiomPad     ? "LaunchScreen-iPad"
                          : idiom == UIUserInterfaceIdiomPhone ? "LaunchScreen-iPhone"
                                                               : nullptr;
    const NSBundle& bundle = NSBundle::mainBundle();
    // The nib is used only if it is in the bundle and create() accepted the storyboard; otherwise
    // the launch images below serve. An idiom that is neither pad nor phone has no nib name and
    // goes straight to them.
    if (nibName != nullptr && bundle.pathForResource(nibName, "nib") && s_Splash.useLaunchStoryboard)
    {
        if (m_XibView == nullptr)
        {
            // The nib's first object: its content stands as one view here.
            m_XibView = std::make_shared<UIView>(bounds());
            addSubview(m_XibView);
        }
        // The nib view is made once and kept for later orientations; layoutSubviews() fits it to
        // new bounds.
        return;
    }
    std::shared_ptr<UIImage> image;
    if (GetShellFlags().isOS7OrLater)
        image = UIImage::imageNamed(CatalogueImageName(idiom));
    // The bundle's PNG file is the fallback when the catalogue was not asked or had no image. If
    // that is missing too, the image stays null and the image view is still set up with it.
    if (image == nullptr)
    {
        if (const auto path = bundle.pathForResource(LaunchImageFileName(orientation), "png"))
            image = UIImage::imageWithContentsOfFile(*path);
    }
    if (m_ImageView != nullptr)
        m_ImageView->setImage(image);
    else
    {
        m_ImageView = std::make_shared<UIImageView>(image);
        addSubview(m_ImageView);
    }
}

void SplashScreen::layoutSubviews()
{
    if (m_XibView != nullptr)
        m_XibView->setFrame(bounds());
    else if (m_ImageView != nullptr)
        m_ImageView->setFrame(bounds());
}

// Releases this object's own references only; it does not detach the views from the splash.
void SplashScreen::FreeSubviews()
{
    m_ImageView.reset();
    m_XibView.reset();
}

SplashScreenController* SplashScreenController::Instance()
{
    return s_Splash.controller.get();
}

// Each bit is 1 shifted by the orientation's number, 1 to 4. Portrait with landscape left gives 2
// | 16 = 18. create() may have cleared landscape flags, so the mask can be narrower than the
// information dictionary.
unsigned long SplashScreenController::supportedInterfaceOrientations() const
{
    const SplashState& s = s_Splash;
    return (s.portraitSupported ? 2ul : 0ul) | (s.portraitUpsideDownSupported ? 4ul : 0ul) |
           (s.landscapeRightSupported ? 8ul : 0ul) | (s.landscapeLeftSupported ? 16ul : 0ul);
}

void SplashScreenController::create(UIWindow* window)
{
    SplashState& s = s_Splash;
    const std::optional<NSPropertyListValue> orientations =
        NSBundle::mainBundle().infoDictionaryValue("UISupportedInterfaceOrientations");
    const NSPropertyListValue* list = orientations ? &*orientations : nullptr;
    s.portraitSupported = SupportsOrientation(list, "UIInterfaceOrientationPortrait");
    s.portraitUpsideDownSupported = SupportsOrientation(list, "UIInterfaceOrientationPortraitUpsideDown");
    s.landscapeRightSupported = SupportsOrientation(list, "UIInterfaceOrientationLandscapeRight");
    s.landscapeLeftSupported = SupportsOrientation(list, "UIInterfaceOrientationLandscapeLeft");
    const int idiom = Idiom();
    const bool phone = idiom == UIUserInterfaceIdiomPhone;

    // Pads rotate their splash, and so do phones with a side of 736; other phones keep it fixed.
    s.rotatingLaunchScreen = !phone || ScreenHasSide(736.0);
    const std::optional<std::string> storyboard =
        NSBundle::mainBundle().objectForInfoDictionaryKey("UILaunchStoryboardName");
    s.useLaunchStoryboard = GetShellFlags().isOS8OrLater && storyboard &&
                            *storyboard == (phone ? "LaunchScreen-iPhone" : "LaunchScreen-iPad");
    s.landscapeOnlyStoryboard = s.useLaunchStoryboard && !s.portraitSupported && !s.portraitUpsideDownSupported;

    const UIScreen& screen = UIScreen::mainScreen();
    s.splash = std::make_shared<SplashScreen>(screen.bounds());
    s.splash->setContentScaleFactor(screen.scale());
    if (s.rotatingLaunchScreen)
    {
        s.splash->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        s.splash->setAutoresizesSubviews(true);
    }
    else
    {
        // A fixed splash keeps to one kind of orientation. Portrait support drops both landscapes,
        // and a landscape-only storyboard that lists both sides keeps the right one, so the mask
        // goes from 24 to 8 and agrees with FixedSplashOrientation().
        if (s.portraitSupported || s.portraitUpsideDownSupported)
            s.landscapeRightSupported = s.landscapeLeftSupported = false;
        if (s.landscapeRightSupported && s.useLaunchStoryboard)
            s.landscapeLeftSupported = false;
    }
    setView(s.splash);
    wantsFullScreenLayout = true;
    if (window != nullptr)
    {
        window->addSubview(s.splash);
        window->setRootViewController(s.controller);
        window->bringSubviewToFront(s.splash.get());
    }
    const int orientation = ConvertToIosScreenOrientation(interfaceOrientation());
    s.splash->updateOrientation(orientation);
    ApplyOrientationTransform(*this, s.splash.get(), s.rotatingLaunchScreen ? orientation : FixedSplashOrientation());
}

void SplashScreenController::willRotateToInterfaceOrientation(long orientation, double duration)
{
    // Handles turns only where size transitions are not in use; viewWillTransitionToSize() does it
    // otherwise, so the content is not updated twice for one turn.
    if (!usesSizeTransition() && s_Splash.rotatingLaunchScreen && s_Splash.splash != nullptr)
        s_Splash.splash->updateOrientation(ConvertToIosScreenOrientation(orientation));
    UIViewController::willRotateToInterfaceOrientation(orientation, duration);
}

void SplashScreenController::didRotateFromInterfaceOrientation(long fromOrientation)
{
    if (!usesSizeTransition() && !s_Splash.rotatingLaunchScreen)
        ApplyOrientationTransform(*this, s_Splash.splash.get(), FixedSplashOrientation());
    UIViewController::didRotateFromInterfaceOrientation(fromOrientation);
}

void SplashScreenController::viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* coordinator)
{
    if (usesSizeTransition())
    {
        // The orientation to come is worked out from the present one and the coordinator's target
        // transform.
        const int orientation =
            OrientationAfterTransform(ConvertToIosScreenOrientation(interfaceOrientation()),
                                      coordinator != nullptr ? coordinator->targetTransform() : CGAffineTransform{});
        if (s_Splash.rotatingLaunchScreen && s_Splash.splash != nullptr)
            s_Splash.splash->updateOrientation(orientation);
        if (coordinator != nullptr)
            coordinator->animateAlongsideTransition([this] {
                if (!s_Splash.rotatingLaunchScreen)
                    ApplyOrientationTransform(*this, s_Splash.splash.get(), FixedSplashOrientation());
            });
    }
    UIViewController::viewWillTransitionToSize(size, coordinator);
}

void ShowSplashScreen(UIWindow* window)
{
    // Stored before create() is called, because create() hands s_Splash.controller to the window
    // as its root view controller.
    s_Splash.controller = std::make_shared<SplashScreenController>();
    s_Splash.controller->create(window);
}

// Does nothing when no splash is shown. The shared pointers are reset last, since the steps before
// go through them; both Instance() calls return null afterwards.
void HideSplashScreen()
{
    if (s_Splash.splash != nullptr)
    {
        s_Splash.splash->removeFromSuperview();
        s_Splash.splash->FreeSubviews();
    }
    if (s_Splash.controller != nullptr)
        s_Splash.controller->setView(nullptr);
    s_Splash.splash.reset();
    s_Splash.controller.reset();
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return s_Splash.indicator.get();
}

void ActivityIndicator::show(UIView* parent)
{
    // A plain pointer that layoutSubviews() reads, so the parent must outlive the indicator's use.
    _parent = parent;
    if (parent != nullptr)
        parent->addSubview(shared_from_this());
    startAnimating();
}

void ActivityIndicator::layoutSubviews()
{
    // The centre is in the parent's own coordinates, hence its bounds and not its frame: a 320 x
    // 480 parent gives (160, 240).
    if (_parent != nullptr)
        setCenter(CGPoint{_parent->bounds().size.width * 0.5, _parent->bounds().size.height * 0.5});
}

void ShowActivityIndicator(UIView* parent, int style)
{
    // A second call changes neither parent nor style; HideActivityIndicator must come first.
    if (s_Splash.indicator != nullptr || style < 0)
        return;
    s_Splash.indicator = std::make_shared<ActivityIndicator>(style);
    s_Splash.indicator->setContentScaleFactor(UIScreen::mainScreen().scale());
    s_Splash.indicator->show(parent);
}

void HideActivityIndicator()
{
    if (s_Splash.indicator == nullptr)
        return;
    s_Splash.indicator->stopAnimating();
    s_Splash.indicator->removeFromSuperview();
    // Clearing the pointer is what lets ShowActivityIndicator make a new one.
    s_Splash.indicator.reset();
}
