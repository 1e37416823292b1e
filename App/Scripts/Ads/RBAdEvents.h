#pragma once
// The ad client's event hubs ("Assembly-CSharp.dll"): static classes whose
// class-level events application code subscribes to. Each event is raised
// only when it has subscribers; handlers run in subscription order and what
// they throw reaches the raiser's caller. Main thread.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Platform/ManagedRuntime/ManagedString.h"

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
    using ActionRef = Scripting::Ref<RBAdAction>;

    // Every other ad kind, cross promotion with its once-only latch, and the
    // ad-disabled answer.
    class RBCrossPromoEvents final : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(RBCrossPromoEvents)
    public:
        static void add_OnOtherAdEvent(ActionRef handler) { OnOtherAdEvent = Scripting::Combine(OnOtherAdEvent, handler); }
        static void remove_OnOtherAdEvent(ActionRef handler) { OnOtherAdEvent = Scripting::Remove(OnOtherAdEvent, handler); }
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

        static void RaiseOtherAdEvent();
        // With crossPromoOnce, delivered once until the latch is cleared.
        static void RaiseCrossPromo();
        // Clears the latch first.
        static void RaiseAdDisabled(bool disabled);
        static void ClearCrossPromoLatch() { crossPromoShown = false; }
        // Stores the flag, then asks the native side to call back for cross
        // promotion, whatever the value.
        static void SetCrossPromoOnce(bool once);

        static void ResetStatics();

        inline static ActionRef OnOtherAdEvent;
        inline static ActionRef OnCrossPromo;
        inline static Scripting::Ref<RBAdDisabledHandler> OnAdDisabled;
        inline static Scripting::Bool crossPromoOnce;
        inline static Scripting::Bool crossPromoShown;
    };
}
