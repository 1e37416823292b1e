#pragma once
// The ad client's event hubs ("Assembly-CSharp.dll"): static classes whose
// class-level events application code subscribes to. Each event is raised
// only when it has subscribers; handlers run in subscription order and what
// they throw reaches the raiser's caller. Main thread.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <cstdint>

namespace AdScripts
{
    class RBAdAction final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(RBAdAction)
    };
    class RBAdDisabledHandler final : public Scripting::Delegate<void(bool)>
    {
        ORVAN_SCRIPTING_CLASS(RBAdDisabledHandler)
    };
    class RBRewardHandler final : public Scripting::Delegate<void(std::int32_t, Scripting::StringRef)>
    {
        ORVAN_SCRIPTING_CLASS(RBRewardHandler)
    };
    using ActionRef = Scripting::Ref<RBAdAction>;

// A class-level event without arguments: its storage, its add and remove
// operations and its raise, which runs only when it has subscribers.
#define RB_AD_EVENT(Name)                                                                       \
    inline static ActionRef On##Name;                                                           \
    static void add_On##Name(ActionRef handler) { On##Name = Scripting::Combine(On##Name, handler); } \
    static void remove_On##Name(ActionRef handler) { On##Name = Scripting::Remove(On##Name, handler); } \
    static void Raise##Name()                                                                   \
    {                                                                                           \
        if (On##Name != nullptr)                                                                \
            On##Name->Invoke();                                                                 \
    }

    // Banner events, banner sizes and the ad-disabling operations.
    class RBBannerEvents final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBBannerEvents)
    public:
        RB_AD_EVENT(BannerLoaded)
        RB_AD_EVENT(BannerShown)
        RB_AD_EVENT(BannerOther)

        static void DisableAd();
        static bool IsAdDisabled();
        static std::int32_t GetBannerHeight();
        static std::int32_t GetBannerHeightPixels();
        // The height stands in for a width of 0.
        static std::int32_t GetWidth();
        // A height of 0 is asked once more.
        static std::int32_t GetHeight();
        static void ResetStatics();
    };

    // The interstitial's and the video's events and operations.
    class RBInterstitialEvents final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBInterstitialEvents)
    public:
        RB_AD_EVENT(InterstitialLoaded)
        RB_AD_EVENT(InterstitialShown)
        RB_AD_EVENT(InterstitialClosed)
        RB_AD_EVENT(InterstitialOther)
        RB_AD_EVENT(VideoLoaded)
        RB_AD_EVENT(VideoShown)
        RB_AD_EVENT(VideoClosed)
        RB_AD_EVENT(VideoOther)

        static bool IsInterstitialLoaded();
        static bool IsVideoLoaded();
        static void ShowInterstitial();
        static void ShowMandatoryInterstitial();
        static void ResetStatics();
    };

    // The rewarded video's events, the reward with its amount, and its
    // operations.
    class RBRewardedEvents final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBRewardedEvents)
    public:
        RB_AD_EVENT(RewardedLoaded)
        RB_AD_EVENT(RewardedShown)
        inline static Scripting::Ref<RBRewardHandler> OnRewarded;
        static void add_OnRewarded(Scripting::Ref<RBRewardHandler> handler) { OnRewarded = Scripting::Combine(OnRewarded, handler); }
        static void remove_OnRewarded(Scripting::Ref<RBRewardHandler> handler)
        {
            OnRewarded = Scripting::Remove(OnRewarded, handler);
        }
        static void RaiseRewarded(std::int32_t amount, Scripting::StringRef name)
        {
            if (OnRewarded != nullptr)
                OnRewarded->Invoke(amount, name);
        }
        RB_AD_EVENT(RewardedOther)

        static bool IsRewardedVideoReady();
        static void ShowRewardedVideo(std::int32_t amount, Scripting::StringRef text);
        static void ResetStatics();
    };

    // Every other ad kind, cross promotion with its once-only latch, and the
    // ad-disabled answer.
    class RBCrossPromoEvents final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBCrossPromoEvents)
    public:
        RB_AD_EVENT(OtherAdEvent)
        static void add_OnCrossPromo(ActionRef handler) { OnCrossPromo = Scripting::Combine(OnCrossPromo, handler); }
        static void remove_OnCrossPromo(ActionRef handler) { OnCrossPromo = Scripting::Remove(OnCrossPromo, handler); }
        static void add_OnAdDisabled(Scripting::Ref<RBAdDisabledHandler> handler)
        {
            OnAdDisabled = Scripting::Combine(OnAdDisabled, handler);
        }
        static void remove_OnAdDisabled(Scripting::Ref<RBAdDisabledHandler> handler)
        {
            OnAdDisabled = Scripting::Remove(OnAdDisabled, handler);
        }

        // With crossPromoOnce, delivered once until the latch is cleared.
        static void RaiseCrossPromo();
        // Clears the latch first.
        static void RaiseAdDisabled(bool disabled);
        static void ClearCrossPromoLatch() { crossPromoShown = false; }
        // Stores the flag, then asks the native side to call back for cross
        // promotion, whatever the value.
        static void SetCrossPromoOnce(bool once);

        static void ResetStatics();

        inline static ActionRef OnCrossPromo;
        inline static Scripting::Ref<RBAdDisabledHandler> OnAdDisabled;
        inline static Scripting::Bool crossPromoOnce;
        inline static Scripting::Bool crossPromoShown;
    };


}
