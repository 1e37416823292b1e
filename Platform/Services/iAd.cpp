/*
 * Moves the banner and interstitial through their loaded, presented and in-action states as a test
 * scripts them, and tells the delegate of each step. The state is changed before a notification
 * goes out, so a delegate that queries the ad sees the new state. Without a delegate the loading
 * and failure scripts still change the state, but a tap is refused.
 */
#include "Platform/Services/iAd.h"

#include "Platform/Host/UIViewController.h"

namespace
{
NSError AdError(const char* description)
{
    NSError error;
    error.domain = NSString::stringWithUTF8String("ADErrorDomain").value_or(NSString());
    error.code = 0;
    error.localizedDescription = NSString::stringWithUTF8String(description).value_or(NSString());
    return error;
}
} // namespace

ADBannerView::ADBannerView(ADAdType type) : m_Type(type) {}

CGSize ADBannerView::sizeThatFits(CGSize size) const
{
    if (m_Type == ADAdTypeMediumRectangle)
        return CGSize{300, 250};
    // The test is strict: a width of 700 gives a height of 50, and 701 gives 66.
    return CGSize{size.width, size.width > 700 ? 66.0 : 50.0};
}

void ADBannerView::scriptAdLoaded()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->bannerViewDidLoadAd(*this);
}

void ADBannerView::scriptFailure(const char* description)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->bannerViewDidFailToReceiveAdWithError(*this, AdError(description));
}

bool ADBannerView::scriptTap(bool leavesApplication)
{
    // The delegate is asked only once an ad is loaded, and its refusal leaves the action state as
    // it was.
    if (!m_Loaded || m_Delegate == nullptr || !m_Delegate->bannerViewActionShouldBegin(*this, leavesApplication))
        return false;
    m_ActionInProgress = true;
    return true;
}

void ADBannerView::scriptActionFinished()
{
    if (!m_ActionInProgress)
        return;
    // With the flag cleared first, a second finish, even from inside the callback, does nothing.
    m_ActionInProgress = false;
    if (m_Delegate != nullptr)
        m_Delegate->bannerViewActionDidFinish(*this);
}

bool ADInterstitialAd::presentFromViewController(UIViewController&)
{
    if (!m_Loaded)
        return false;
    m_Presented = true;
    return true;
}

void ADInterstitialAd::scriptLoaded()
{
    m_Loaded = true;
    if (m_Delegate != nullptr)
        m_Delegate->interstitialAdDidLoad(*this);
}

void ADInterstitialAd::scriptUnloaded()
{
    m_Loaded = m_Presented = false;
    if (m_Delegate != nullptr)
        m_Delegate->interstitialAdDidUnload(*this);
}

void ADInterstitialAd::scriptFailure(const char* description)
{
    m_Loaded = false;
    if (m_Delegate != nullptr)
        m_Delegate->interstitialAdDidFailWithError(*this, AdError(description));
}

bool ADInterstitialAd::scriptTap(bool leavesApplication)
{
    return m_Loaded && m_Delegate != nullptr && m_Delegate->interstitialAdActionShouldBegin(*this, leavesApplication);
}

void ADInterstitialAd::scriptActionFinished()
{
    // The ad stays loaded, so it can be presented again until it is unloaded or a load fails.
    m_Presented = false;
    if (m_Delegate != nullptr)
        m_Delegate->interstitialAdActionDidFinish(*this);
}
