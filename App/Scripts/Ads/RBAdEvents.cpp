#include "App/Scripts/Ads/RBAdEvents.h"

#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"

namespace AdScripts
{
    // ---- RBBannerEvents ----

    void RBBannerEvents::DisableAd()
    {
        RBAdMediation::DisableAd(RBAdManager::get_listenerName());
    }

    bool RBBannerEvents::IsAdDisabled()
    {
        return RBAdMediation::IsAdDisabled();
    }

    std::int32_t RBBannerEvents::GetBannerHeight()
    {
        return RBAdMediation::GetBannerHeight();
    }

    std::int32_t RBBannerEvents::GetBannerHeightPixels()
    {
        return RBAdMediation::GetBannerHeight();
    }

    std::int32_t RBBannerEvents::GetWidth()
    {
        const std::int32_t width = RBAdMediation::GetBannerWidth();
        return width != 0 ? width : RBAdMediation::GetBannerHeight();
    }

    std::int32_t RBBannerEvents::GetHeight()
    {
        const std::int32_t height = RBAdMediation::GetBannerHeight();
        return height != 0 ? height : RBAdMediation::GetBannerHeight();
    }

    void RBBannerEvents::ResetStatics()
    {
        OnBannerLoaded = nullptr;
        OnBannerShown = nullptr;
        OnBannerOther = nullptr;
    }

    // ---- RBInterstitialEvents ----

    bool RBInterstitialEvents::IsInterstitialLoaded()
    {
        return RBAdMediation::IsInterstitialLoaded();
    }

    bool RBInterstitialEvents::IsVideoLoaded()
    {
        return RBAdMediation::IsVideoLoaded();
    }

    void RBInterstitialEvents::ShowInterstitial()
    {
        RBAdMediation::ShowInterstitial();
    }

    void RBInterstitialEvents::ShowMandatoryInterstitial()
    {
        RBAdMediation::ShowMandatoryInterstitial();
    }

    void RBInterstitialEvents::ResetStatics()
    {
        OnInterstitialLoaded = nullptr;
        OnInterstitialShown = nullptr;
        OnInterstitialClosed = nullptr;
        OnInterstitialOther = nullptr;
        OnVideoLoaded = nullptr;
        OnVideoShown = nullptr;
        OnVideoClosed = nullptr;
        OnVideoOther = nullptr;
    }

    // ---- RBRewardedEvents ----

    bool RBRewardedEvents::IsRewardedVideoReady()
    {
        return RBAdMediation::IsRewardedVideoReady();
    }

    void RBRewardedEvents::ShowRewardedVideo(std::int32_t amount, Scripting::StringRef text)
    {
        RBAdMediation::ShowRewardedVideo(amount, text);
    }

    void RBRewardedEvents::ResetStatics()
    {
        OnRewardedLoaded = nullptr;
        OnRewardedShown = nullptr;
        OnRewarded = nullptr;
        OnRewardedOther = nullptr;
    }

    // ---- RBCrossPromoEvents ----

    void RBCrossPromoEvents::RaiseCrossPromo()
    {
        if (crossPromoOnce)
        {
            if (crossPromoShown)
                return;
            crossPromoShown = true;
        }
        if (OnCrossPromo != nullptr)
            OnCrossPromo->Invoke();
    }

    void RBCrossPromoEvents::RaiseAdDisabled(bool disabled)
    {
        ClearCrossPromoLatch();
        if (OnAdDisabled != nullptr)
            OnAdDisabled->Invoke(disabled);
    }

    void RBCrossPromoEvents::SetCrossPromoOnce(bool once)
    {
        crossPromoOnce = once;
        RBAdMediation::EnableCross(RBAdManager::get_listenerName());
    }

    void RBCrossPromoEvents::ResetStatics()
    {
        OnOtherAdEvent = nullptr;
        OnCrossPromo = nullptr;
        OnAdDisabled = nullptr;
        crossPromoOnce = false;
        crossPromoShown = false;
    }
}
