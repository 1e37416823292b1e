/*
 * Carries out a toggle's state changes and passes them on to the components that follow it. Set
 * does the work: it asks the validator, switches off group peers, updates the sprite, runs the
 * events and then plays the animation. set_value stands in front of it and keeps a group from
 * losing its active member. Peers are found through the shared list that OnEnable and OnDisable
 * maintain. While change events run, the static current names the toggle, and both follower
 * classes read the new state from it.
 */
#include "App/UIToolkit/Interaction/UIToggle.h"

#include "App/UIToolkit/Interaction/ActiveAnimation.h"
#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Core/Application.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }
    constexpr float kFadeDuration = 0.15f;
}

// ---- UIToggle ----

void UIToggle::Construct()
{
    // Must exist early, because the followers add their handlers to this list in their Awake.
    onChange = Scripting::NewList<Ref<EventDelegate>>();
    functionName = Scripting::NewString("OnActivate");
    mIsActive = true;
}

void UIToggle::ResetStatics()
{
    list = nullptr;
    current = nullptr;
}

Ref<UIToggle::ToggleList> UIToggle::EnabledToggles()
{
    // Built on first use, and again after ResetStatics has dropped it.
    if (list == nullptr)
        list = Scripting::NewList<Ref<UIToggle>>();
    return list;
}

void UIToggle::set_value(bool v)
{
    // Before Start the value is only noted, and Start applies it. Afterwards a grouped toggle
    // refuses to go off unless optionCanBeNone is set: with group 2 and the toggle on, a click
    // asks for false and nothing changes.
    if (!mStarted)
        startsActive = v;
    else if (group == 0 || v || optionCanBeNone)
        Set(v);
}

Ref<UIToggle> UIToggle::GetActiveToggle(std::int32_t group)
{
    Ref<ToggleList> toggles = EnabledToggles();
    for (std::int32_t i = 0; i < toggles->Count(); ++i)
    {
        Ref<UIToggle> toggle = (*toggles)[i];
        // The first match in list order wins; the result is null when no enabled member of the
        // group is on.
        if (toggle != nullptr && toggle->group == group && toggle->mIsActive)
            return toggle;
    }
    return nullptr;
}

void UIToggle::OnEnable()
{
    EnabledToggles()->Add(Ref<UIToggle>(this));
}

void UIToggle::OnDisable()
{
    Ref<ToggleList> toggles = EnabledToggles();
    for (std::int32_t i = 0; i < toggles->Count(); ++i)
    {
        if ((*toggles)[i].Get() == this)
        {
            // Removal shifts the later entries down, so the walk ends here.
            toggles->RemoveAt(i);
            return;
        }
    }
}

void UIToggle::OnClick()
{
    if (get_enabled())
        set_value(!get_value());
}

void UIToggle::Start()
{
    // The older flag can only turn the start state on, and is cleared once carried over.
    if (startsChecked)
    {
        startsChecked = false;
        startsActive = true;
    }
    if (Application::get_isPlaying())
    {
        // Settles the group, sets the sprite without fading and runs the
        // change events once with the start state.
        mIsActive = !startsActive;
        // Must come before Set, which would otherwise take its short path and leave out peers and
        // events. The inverted state above keeps Set from returning because nothing changed.
        mStarted = true;
        const bool instant = instantTween;
        instantTween = true;
        Set(startsActive);
        instantTween = instant;
        return;
    }
    // Outside play, the older sprite and animation fields move into the current ones unless those
    // are already filled.
    if (!Exists(activeSprite) && Exists(checkSprite))
    {
        activeSprite = checkSprite;
        checkSprite = nullptr;
    }
    if (!Exists(activeAnimation) && Exists(checkAnimation))
    {
        activeAnimation = checkAnimation;
        checkAnimation = nullptr;
    }
    // A valid onChange list makes the older receiver and function name redundant: Set falls back
    // on them only without one.
    if (EventDelegate::IsValid(onChange))
    {
        eventReceiver = nullptr;
        functionName = nullptr;
    }
}

void UIToggle::Set(bool state)
{
    // Asked before anything changes, also for the start state and for peers being switched off.
    if (validator != nullptr && !validator->Invoke(state))
        return;

    // Until Start has run, a change touches just the state and the sprite's alpha. startsActive
    // follows along, so that Start later applies the latest choice.
    if (!mStarted)
    {
        mIsActive = state;
        startsActive = state;
        if (Exists(activeSprite))
            activeSprite->set_alpha(state ? 1.0f : 0.0f);
        return;
    }
    if (state == mIsActive)
        return;

    // Peers go off through Set, because set_value would refuse it. A peer's Set(false) skips this
    // block, so it does not walk the group in turn. mIsActive is assigned only after the walk, so
    // the peers' handlers still see this toggle as off.
    if (group != 0 && state)
    {
        // A handler may enable or disable toggles: the walk then restarts.
        Ref<ToggleList> toggles = EnabledToggles();
        std::int32_t count = toggles->Count();
        for (std::int32_t i = 0; i < count;)
        {
            Ref<UIToggle> other = (*toggles)[i];
            if (other != nullptr && other.Get() != this && other->group == group)
                other->Set(false);
            // After a restart, peers that are already off are met again, but their Set returns
            // before any event runs.
            if (toggles->Count() != count)
            {
                count = toggles->Count();
                i = 0;
            }
            else
            {
                ++i;
            }
        }
    }

    mIsActive = state;

    if (Exists(activeSprite))
    {
        const float alpha = mIsActive ? 1.0f : 0.0f;
        if (!instantTween && LoomTools::GetActive(Ref<Behaviour>(this)))
            TweenAlpha::Begin(activeSprite->get_gameObject(), kFadeDuration, alpha);
        else
            activeSprite->set_alpha(alpha);
    }

    // Events run only while no other toggle is running its own. If a handler of toggle A sets
    // toggle B, B changes its state and sprite, but its events stay silent.
    if (current == nullptr)
    {
        Ref<UIToggle> previous = current;
        current = this;
        // Resets current on leaving the block, even if a handler throws. If it stayed set, later
        // changes would skip their events.
        struct Restore
        {
            Ref<UIToggle> value;
            ~Restore() { current = value; }
        } restore{previous};
        if (EventDelegate::IsValid(onChange))
            EventDelegate::Execute(onChange);
        else if (Exists(eventReceiver) && functionName != nullptr && !Scripting::ToUTF8(functionName).empty())
            eventReceiver->SendMessage(functionName, Scripting::Box(mIsActive), SendMessageOptions::DontRequireReceiver);
    }

    if (Exists(activeAnimation))
    {
        Ref<ActiveAnimation> player =
            ActiveAnimation::Play(activeAnimation, nullptr, state ? PlayDirection::Forward : PlayDirection::Reverse,
                                  ActivationRule::PlayRegardless, DeactivationRule::DoNotDeactivate);
        // Under the conditions that make the sprite jump, the animation is finished at once too.
        if (player != nullptr && (instantTween || !LoomTools::GetActive(Ref<Behaviour>(this))))
            player->Finish();
    }
}

// ---- UIToggledComponents ----

void UIToggledComponents::Construct()
{
    activate = Scripting::NewList<Ref<MonoBehaviour>>();
    deactivate = Scripting::NewList<Ref<MonoBehaviour>>();
}

void UIToggledComponents::Awake()
{
    if (Exists(target))
    {
        // The single target joins a list only while both are empty; otherwise the lists win and it
        // is dropped. With inverse it goes to deactivate, and so is enabled while the toggle is
        // off.
        if (activate->Count() != 0 || deactivate->Count() != 0)
            target = nullptr;
        else
            (inverse ? deactivate : activate)->Add(target);
    }
    Ref<UIToggle> toggle = GetComponent<UIToggle>();
    // Hooked up in Awake, ahead of the toggle's Start, so the start state arrives here as the
    // first change event.
    if (Exists(toggle))
        EventDelegate::Add(toggle->onChange,
                           EventDelegate::MakeHandler<&UIToggledComponents::Toggle>(Ref<UIToggledComponents>(this)));
}

void UIToggledComponents::Toggle()
{
    if (!get_enabled() || UIToggle::current == nullptr)
        return;
    // Already the new value, since Set stores it before running the events.
    const bool on = UIToggle::current->get_value();
    for (std::int32_t i = 0; i < activate->Count(); ++i)
        if (Exists((*activate)[i]))
            (*activate)[i]->set_enabled(on);
    for (std::int32_t i = 0; i < deactivate->Count(); ++i)
        if (Exists((*deactivate)[i]))
            (*deactivate)[i]->set_enabled(!on);
}

// ---- UIToggledObjects ----

void UIToggledObjects::Construct()
{
    activate = Scripting::NewList<Ref<GameObject>>();
    deactivate = Scripting::NewList<Ref<GameObject>>();
}

void UIToggledObjects::Awake()
{
    if (Exists(target))
    {
        if (activate->Count() != 0 || deactivate->Count() != 0)
            target = nullptr;
        else
            (inverse ? deactivate : activate)->Add(target);
    }
    Ref<UIToggle> toggle = GetComponent<UIToggle>();
    if (Exists(toggle))
        EventDelegate::Add(toggle->onChange,
                           EventDelegate::MakeHandler<&UIToggledObjects::Toggle>(Ref<UIToggledObjects>(this)));
}

void UIToggledObjects::Toggle()
{
    if (UIToggle::current == nullptr)
        return;
    const bool on = UIToggle::current->get_value();
    if (!get_enabled())
        return;
    // Set passes over entries that no longer exist, so gaps in the lists do no harm.
    for (std::int32_t i = 0; i < activate->Count(); ++i)
        Set((*activate)[i], on);
    for (std::int32_t i = 0; i < deactivate->Count(); ++i)
        Set((*deactivate)[i], !on);
}

void UIToggledObjects::Set(Ref<GameObject> go, bool state)
{
    if (Exists(go))
        LoomTools::SetActiveState(go, state);
}
