#pragma once
// The system's own ads over the game view: OrvanADBanner places a banner or
// a medium rectangle by a compact layout code (or a centre given by hand) and
// keeps it below the screen while it has no ad; OrvanInterstitialAd loads a
// full-screen ad, presents it and loads the next one. Both pause the engine
// while an ad takes the screen, and report to it only through the deferred
// banner and interstitial notifications of the next frame. Nothing in the
// player makes them: they are offered to native plug-ins. Main thread.

#include "Classes/UI/OrvanViewControllerBase.h"
#include "Platform/Services/iAd.h"

#include <memory>

class UIViewController;

class OrvanADBanner final : private ADBannerViewDelegate
{
public:
    // Layout code: -1 places the centre by hand; otherwise bits 0-1 are the
    // vertical place (0 top, 1 bottom, 2 centre, 3 by hand) and bits 2-3 the
    // horizontal one (0 left, 1 right, 2 centre, 3 by hand). A plain banner
    // reads only bit 0 and is always centred across.
    OrvanADBanner(const std::shared_ptr<UIView>& parent, int layout, ADAdType type = ADAdTypeBanner);
    ~OrvanADBanner() override;
    OrvanADBanner(const OrvanADBanner&) = delete;
    OrvanADBanner& operator=(const OrvanADBanner&) = delete;

    void layoutBanner(int layout);
    void positionForUserLayout(CGPoint center);
    void showBanner(bool show);
    ADBannerView& view() const { return *_view; }
    bool adVisible() const { return _showingBanner; }

private:
    float layoutXImpl(const UIView& parent) const;
    float layoutYImpl(const UIView& parent) const;
    void layoutBannerImpl();

    void bannerViewDidLoadAd(ADBannerView&) override;
    void bannerViewDidFailToReceiveAdWithError(ADBannerView&, const NSError& error) override;
    bool bannerViewActionShouldBegin(ADBannerView&, bool willLeaveApplication) override;
    void bannerViewActionDidFinish(ADBannerView&) override;

    std::shared_ptr<ADBannerView> _view;
    CGPoint _userLayoutCenter{0, 0};
    int _bannerLayout = 0;
    bool _showingBanner = false;
    ViewControllerListener _listener;
};

class OrvanInterstitialAd final : private ADInterstitialAdDelegate
{
public:
    OrvanInterstitialAd(std::shared_ptr<UIViewController> controller, bool autoReload);
    ~OrvanInterstitialAd() override;
    OrvanInterstitialAd(const OrvanInterstitialAd&) = delete;
    OrvanInterstitialAd& operator=(const OrvanInterstitialAd&) = delete;

    void show();
    // Drops the ad and loads another, whatever autoReload says.
    void reloadAD();
    // Null between an unload and the next load.
    ADInterstitialAd* interstitial() const { return _interstitial.get(); }

private:
    void loadAD();
    void unloadAD();
    void handleReloadAD();

    void interstitialAdDidLoad(ADInterstitialAd&) override;
    void interstitialAdDidUnload(ADInterstitialAd&) override;
    void interstitialAdDidFailWithError(ADInterstitialAd&, const NSError& error) override;
    bool interstitialAdActionShouldBegin(ADInterstitialAd&, bool willLeaveApplication) override;
    void interstitialAdActionDidFinish(ADInterstitialAd&) override;

    std::unique_ptr<ADInterstitialAd> _interstitial;
    std::shared_ptr<UIViewController> _presentController;
    bool _autoReload = false;
    bool _didShowAd = false;
    bool _listening = false;
    ViewControllerListener _listener;
    // Reloads queued to the main thread find the object gone once it is.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Scripts release these ads by the address they were handed: the engine's
// release functions delete them (the shell installs this at launch).
void InstallAdObjectReleaseFunctions();
