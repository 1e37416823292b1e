/*
 * Raises the cross promotion, other-ad and ad-disabled events to their subscribers and keeps the
 * static latch that can limit cross promotion to one delivery. An ad-disabled answer reopens the
 * latch before its own handlers run.
 */
#include "App/Scripts/Ads/RBAdEvents.h"

#include "App/Scripts/Ads/RBAdManager.h"
#include "App/Scripts/Ads/RBAdPlatform.h"

namespace AdScripts
{
    void RBCrossPromoEvents::RaiseOtherAdEvent()
    {
        if (OnOtherAdEvent != nullptr)
            OnOtherAdEvent->Invoke();
    }

    void RBCrossPromoEvents::RaiseCrossPromo()
    {
        if (crossPromoOnce)
        {
            if (crossPromoShown)
                return;
            // Set before the handlers run, so a nested raise from one of them is stopped; it is
            // set even with no subscriber.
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
