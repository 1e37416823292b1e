#pragma once
// Stand-in for the system's advertising views: a banner view (a plain
// banner or a medium rectangle) and a full-screen interstitial ad. There is
// no ad service here: in the player no ad ever loads. Tests script what the
// service would do (an ad loads, a load fails, the user taps, the action
// ends, the system unloads) and the views answer their delegates as the
// platform does. Main thread.

#include "Platform/Foundation/NSError.h"
#include "Platform/Host/UIView.h"

#include <memory>

class UIViewController;

enum ADAdType
{
    ADAdTypeBanner = 0,
    ADAdTypeMediumRectangle = 1,
};

class ADBannerView;

class ADBannerViewDelegate
{
public:
    virtual ~ADBannerViewDelegate() = default;
    virtual void bannerViewDidLoadAd(ADBannerView&) {}
    virtual void bannerViewDidFailToReceiveAdWithError(ADBannerView&, const NSError&) {}
    // False refuses the action.
    virtual bool bannerViewActionShouldBegin(ADBannerView&, bool /*willLeaveApplication*/) { return true; }
    virtual void bannerViewActionDidFinish(ADBannerView&) {}
};

class ADBannerView : public UIView
{
public:
    explicit ADBannerView(ADAdType type);

    ADAdType adType() const { return m_Type; }
    // Not owned; null detaches.
    void setDelegate(ADBannerViewDelegate* delegate) { m_Delegate = delegate; }
    ADBannerViewDelegate* delegate() const { return m_Delegate; }
    bool isBannerLoaded() const { return m_Loaded; }
    // A banner spans the width it is offered at 50 points (66 wider than
    // 700 points); a medium rectangle is 300 x 250 whatever it is offered.
    CGSize sizeThatFits(CGSize size) const;

    // Test control: what the ad service does.
    void scriptAdLoaded();
    void scriptFailure(const char* description);
    // The user taps: true when the delegate let the action begin. An action
    // that begins is in progress until scriptActionFinished.
    bool scriptTap(bool leavesApplication);
    void scriptActionFinished();
    bool isActionInProgress() const { return m_ActionInProgress; }

private:
    ADAdType m_Type;
    ADBannerViewDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    bool m_ActionInProgress = false;
};

class ADInterstitialAd;

class ADInterstitialAdDelegate
{
public:
    virtual ~ADInterstitialAdDelegate() = default;
    virtual void interstitialAdDidLoad(ADInterstitialAd&) {}
    virtual void interstitialAdDidUnload(ADInterstitialAd&) {}
    virtual void interstitialAdDidFailWithError(ADInterstitialAd&, const NSError&) {}
    virtual bool interstitialAdActionShouldBegin(ADInterstitialAd&, bool /*willLeaveApplication*/) { return true; }
    virtual void interstitialAdActionDidFinish(ADInterstitialAd&) {}
};

class ADInterstitialAd
{
public:
    ADInterstitialAd() { ++s_Created; }
    ~ADInterstitialAd() { ++s_Released; }
    ADInterstitialAd(const ADInterstitialAd&) = delete;
    ADInterstitialAd& operator=(const ADInterstitialAd&) = delete;

    void setDelegate(ADInterstitialAdDelegate* delegate) { m_Delegate = delegate; }
    ADInterstitialAdDelegate* delegate() const { return m_Delegate; }
    bool isLoaded() const { return m_Loaded; }
    // presentFromViewController: false (nothing shown) before the ad loaded.
    bool presentFromViewController(UIViewController& controller);
    bool isPresented() const { return m_Presented; }

    // Test control: what the ad service does.
    void scriptLoaded();
    void scriptUnloaded();
    void scriptFailure(const char* description);
    bool scriptTap(bool leavesApplication);
    void scriptActionFinished();

    // How many ads were made and dropped in this process.
    static int createdCount() { return s_Created; }
    static int releasedCount() { return s_Released; }

private:
    ADInterstitialAdDelegate* m_Delegate = nullptr;
    bool m_Loaded = false;
    bool m_Presented = false;
    static inline int s_Created = 0;
    static inline int s_Released = 0;
};
