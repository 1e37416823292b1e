/*
 * Shows system ads and passes their events on as notifications. For the banner, a new layout code,
 * centre, visibility or orientation ends in layoutBannerImpl, which measures the view and takes
 * its centre from layoutXImpl and layoutYImpl. The interstitial class holds one ad at a time and
 * replaces it as its delegate calls come in. Both classes hand their own address to the ad objects
 * and to a view controller listener, so their destructors must take it back from both.
 */
#include "Classes/Orvan/OrvanAds.h"

#include "Classes/ShellEngine.h"
#include "Platform/Host/RunLoop.h"
#include "Platform/Host/UIScreen.h"
#include "Platform/Host/UIViewController.h"
#include "Runtime/Platform/iOS/PlayerLoopGlue.h"
#include "Runtime/Platform/iOS/TouchInput.h"

#include <cstdio>

namespace
{
constexpr int kFlexibleWidthAndHeight = 18;
constexpr int kManualLayout = -1;

// The platform's error text on the console, in order with the shell's lines.
void PrintAdError(const char* prefix, const NSError& error)
{
    const std::string text = error.localizedDescription.UTF8String().value_or(std::string());
    std::printf("%s error: %s\n", prefix, text.c_str());
    std::fflush(stdout);
}
} // namespace

OrvanADBanner::OrvanADBanner(const std::shared_ptr<UIView>& parent, int layout, ADAdType type)
    : _bannerLayout(layout)
{
    // A rotation hides the banner whatever its state, and afterwards only a showing one comes
    // back. The layout runs in either case, since the place below the screen also moves with the
    // new height.
    _listener.interfaceWillChangeOrientation = [this](const NSNotification&) { _view->setHidden(true); };
    _listener.interfaceDidChangeOrientation = [this](const NSNotification&) {
        if (_showingBanner)
            _view->setHidden(false);
        layoutBannerImpl();
    };
    RegisterViewControllerListener(&_listener);

    _view = std::make_shared<ADBannerView>(type);
    _view->setContentScaleFactor(UIScreen::mainScreen().scale());
    _view->setBounds(parent->bounds());
    _view->setAutoresizingMask(kFlexibleWidthAndHeight);
    _view->setDelegate(this);

    // Must come before the layout, which returns early without a superview. As _showingBanner is
    // still false, this first layout puts the banner below the parent.
    parent->addSubview(_view);
    layoutBannerImpl();
    // Touches on the banner reach the engine in the game view's coordinates.
    RegisterViewForTouches(_view.get(), 1);
}

OrvanADBanner::~OrvanADBanner()
{
    UnregisterViewControllerListener(&_listener);
    UnregisterViewForTouches(_view.get());
    _view->setDelegate(nullptr);
    // The view may be inside its own delegate call: it leaves after it.
    MainRunLoop::main().dispatchAsync([view = _view] { view->removeFromSuperview(); });
}

void OrvanADBanner::layoutBanner(int layout)
{
    _bannerLayout = layout;
    layoutBannerImpl();
}

// The centre counts only for code -1 or a field value of 3. A plain banner takes just y from it,
// with code -1, and stays centred across.
void OrvanADBanner::positionForUserLayout(CGPoint center)
{
    _userLayoutCenter = center;
    layoutBannerImpl();
}

void OrvanADBanner::showBanner(bool show)
{
    // Unhidden even when show is false: the banner is then put away by moving it below the parent,
    // not by the hidden flag.
    _view->setHidden(false);
    _showingBanner = show;
    layoutBannerImpl();
}

float OrvanADBanner::layoutXImpl(const UIView& parent) const
{
    const double width = parent.bounds().size.width;
    const double bannerWidth = _view->bounds().size.width;
    if (_view->adType() != ADAdTypeMediumRectangle)
        return float(width * 0.5);
    if (_bannerLayout == kManualLayout)
        return float(_userLayoutCenter.x);
    // Code 6, binary 0110, gives 1 here, the right edge: with a parent 1024 wide and a rectangle
    // 300 wide the centre is at 1024 - 150 = 874. layoutYImpl reads 2 from the same code, the
    // vertical centre.
    switch ((_bannerLayout >> 2) & 3)
    {
    case 0:
        return float(bannerWidth * 0.5);
    case 1:
        return float(width - bannerWidth * 0.5);
    case 2:
        return float(width * 0.5);
    default:
        return float(_userLayoutCenter.x);
    }
}

float OrvanADBanner::layoutYImpl(const UIView& parent) const
{
    const double height = parent.bounds().size.height;
    const double bannerHeight = _view->bounds().size.height;
    // With a parent 568 high and a banner 50 high the centre is at 618, so the top edge is at 593,
    // out of sight.
    if (!_showingBanner)
        return float(height + bannerHeight);
    // Tested before the bits are read: -1 & 1 is 1, which would put a plain banner at the bottom.
    if (_bannerLayout == kManualLayout)
        return float(_userLayoutCenter.y);
    const int vertical = _view->adType() == ADAdTypeMediumRectangle ? (_bannerLayout & 3) : (_bannerLayout & 1);
    switch (vertical)
    {
    case 0:
        return float(bannerHeight * 0.5);
    case 1:
        return float(height - bannerHeight * 0.5);
    case 2:
        return float(height * 0.5);
    default:
        return float(_userLayoutCenter.y);
    }
}

void OrvanADBanner::layoutBannerImpl()
{
    UIView* parent = _view->superview();
    if (parent == nullptr)
        return;
    // The size first: the centre of a side place depends on it.
    CGRect bounds = _view->bounds();
    bounds.size = _view->sizeThatFits(parent->bounds().size);
    _view->setBounds(bounds);
    const float x = layoutXImpl(*parent);
    const float y = layoutYImpl(*parent);
    _view->setCenter(CGPoint{x, y});
    parent->layoutSubviews();
}

void OrvanADBanner::bannerViewDidLoadAd(ADBannerView&)
{
    NotifyBannerWasLoaded();
}

void OrvanADBanner::bannerViewDidFailToReceiveAdWithError(ADBannerView&, const NSError& error)
{
    PrintAdError("ADBannerView", error);
    // Cleared before the layout, which then moves the banner below the parent. It stays there
    // until showBanner(true), even if a later ad loads.
    _showingBanner = false;
    NotifyBannerFailedToLoad();
    layoutBannerImpl();
}

bool OrvanADBanner::bannerViewActionShouldBegin(ADBannerView&, bool willLeaveApplication)
{
    if (!willLeaveApplication)
        GetShellEngine().setPlayerPause(true);
    return true;
}

void OrvanADBanner::bannerViewActionDidFinish(ADBannerView&)
{
    GetShellEngine().setPlayerPause(false);
    NotifyBannerWasClicked();
}

OrvanInterstitialAd::OrvanInterstitialAd(std::shared_ptr<UIViewController> controller, bool autoReload)
    : _presentController(std::move(controller)), _autoReload(autoReload)
{
    // While the ad covers the game view, the engine rests.
    _listener.viewDidDisappear = [](const NSNotification&) { GetShellEngine().setPlayerPause(true); };
    // When the game view returns, the listener takes itself off, so other screens that cover the
    // view later do not pause the engine through it. The next show registers it again.
    _listener.viewWillAppear = [this](const NSNotification&) {
        GetShellEngine().setPlayerPause(false);
        UnregisterViewControllerListener(&_listener);
        _listening = false;
    };
    loadAD();
}

OrvanInterstitialAd::~OrvanInterstitialAd()
{
    *_alive = false;
    UnregisterViewControllerListener(&_listener);
    unloadAD();
}

void OrvanInterstitialAd::show()
{
    if (!_listening)
        RegisterViewControllerListener(&_listener);
    _listening = true;
    _didShowAd = true;
    if (_interstitial != nullptr && _presentController != nullptr)
        _interstitial->presentFromViewController(*_presentController);
}

void OrvanInterstitialAd::reloadAD()
{
    unloadAD();
    loadAD();
}

void OrvanInterstitialAd::loadAD()
{
    _interstitial = std::make_unique<ADInterstitialAd>();
    _interstitial->setDelegate(this);
}

void OrvanInterstitialAd::unloadAD()
{
    if (_interstitial == nullptr)
        return;
    // The ad must not call back into this object while it is being destroyed.
    _interstitial->setDelegate(nullptr);
    _interstitial.reset();
}

void OrvanInterstitialAd::handleReloadAD()
{
    unloadAD();
    // Without autoReload the ad just goes, and interstitial() stays null until reloadAD.
    if (_autoReload)
        loadAD();
}

void OrvanInterstitialAd::interstitialAdDidLoad(ADInterstitialAd&)
{
    NotifyInterstitialWasLoaded();
}

void OrvanInterstitialAd::interstitialAdDidUnload(ADInterstitialAd&)
{
    handleReloadAD();
}

void OrvanInterstitialAd::interstitialAdDidFailWithError(ADInterstitialAd&, const NSError& error)
{
    PrintAdError("ADInterstitialAd", error);
    reloadAD();
}

bool OrvanInterstitialAd::interstitialAdActionShouldBegin(ADInterstitialAd&, bool)
{
    NotifyInterstitialWasViewed();
    return true;
}

void OrvanInterstitialAd::interstitialAdActionDidFinish(ADInterstitialAd&)
{
    // A show allows one reload at most; a finish with no show before it is ignored.
    if (!_didShowAd)
        return;
    _didShowAd = false;
    // Not inside the ad's own delegate call: the ad it comes from goes.
    MainRunLoop::main().dispatchAsync([this, alive = std::weak_ptr<bool>(_alive)] {
        if (!alive.expired() && *alive.lock())
            handleReloadAD();
    });
}

void InstallAdObjectReleaseFunctions()
{
    // A static_cast from void* adjusts nothing, so the address handed out must be that of the
    // OrvanADBanner or OrvanInterstitialAd itself, not of a base.
    SetAdObjectReleaseFunctions([](void* banner) { delete static_cast<OrvanADBanner*>(banner); },
                                [](void* interstitial) { delete static_cast<OrvanInterstitialAd*>(interstitial); });
}
