/*
 * Turns UI events such as hover, press, click, selection, drag and toggle into played animations,
 * tweens and sounds. A handler checks the component's state and trigger, then calls its class's
 * Play, for animations and tweens with the direction that the event stands for. Those two players
 * also listen to a UIToggle on their own object from OnEnable until OnDisable, and hook OnFinished
 * to what they start so that their own callbacks run at the end. Their mActivated remembers a
 * two-way state, which lets later drag events undo a play or skip a repeated one.
 */
#include "App/UIToolkit/Interaction/Players.h"

#include "App/UIToolkit/Interaction/ActiveAnimation.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Animation/AnimationApi.h"
#include "Scripts/EngineApi/Audio/AudioApi.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }
    bool Is(const Ref<GameObject>& a, const Ref<GameObject>& b) { return Object::op_Equality(a, b); }
    bool IsEmpty(const Ref<System::String>& s) { return s == nullptr || Scripting::ToUTF8(s).empty(); }

    // A player enabled under the active pointer starts activated when its trigger is a press
    // that pointer holds on it, or a hover it is over; otherwise it keeps what it had.
    void ActivateFromPointer(PlayTrigger trigger, const Ref<GameObject>& gameObject, bool& activated)
    {
        Ref<UICamera::PointerState> pointer = UICamera::activePointer;
        if (pointer == nullptr)
            return;
        if (trigger == PlayTrigger::OnPress || trigger == PlayTrigger::OnPressTrue)
            activated = Is(pointer->pressedTarget, gameObject);
        if (trigger == PlayTrigger::OnHover || trigger == PlayTrigger::OnHoverTrue)
            activated = Is(pointer->currentTarget, gameObject);
    }

    // OnHover answers to both entering and leaving, the other two to one side only. The callers
    // pass isOver on as the direction, so OnHoverFalse plays with forward = false, which is the
    // opposite of the configured playDirection.
    bool HoverPlays(PlayTrigger trigger, bool isOver)
    {
        return trigger == PlayTrigger::OnHover || (trigger == PlayTrigger::OnHoverTrue && isOver) ||
               (trigger == PlayTrigger::OnHoverFalse && !isOver);
    }
}

// ---- UIPlayAnimation ----

void UIPlayAnimation::Construct()
{
    trigger = PlayTrigger::OnClick;
    playDirection = PlayDirection::Forward;
    onFinished = Scripting::NewList<Ref<EventDelegate>>();
}

EventDelegate::HandlerRef UIPlayAnimation::ToggleHandler()
{
    return EventDelegate::MakeHandler<&UIPlayAnimation::OnToggle>(Ref<UIPlayAnimation>(this));
}

bool UIPlayAnimation::FromPrimaryPointer()
{
    // Ids of -1 and above pass, so -1 and 0 play while -2 does not. Press, click and double click
    // ask this; hover, selection and toggle do not.
    return UICamera::activePointerId >= -1;
}

void UIPlayAnimation::Awake()
{
    Ref<UIButton> button = GetComponent<UIButton>();
    if (Exists(button))
        dragHighlight = button->highlightOnDragOver;
    // Valid onFinished entries take precedence over the receiver and message pair. Dropping the
    // pair here keeps one finish from being reported both ways.
    if (Exists(eventReceiver) && EventDelegate::IsValid(onFinished))
    {
        eventReceiver = nullptr;
        callWhenFinished = nullptr;
    }
}

void UIPlayAnimation::Start()
{
    mStarted = true;
    // An animator is searched for first, and only when neither field is set. An Animation is
    // searched for only if that finds nothing.
    if (!Exists(target) && !Exists(animator))
        animator = GetComponentInChildren<Animator>();
    if (Exists(animator))
    {
        // It plays only when told.
        if (animator->get_enabled())
            animator->set_enabled(false);
        return;
    }
    if (!Exists(target))
        target = GetComponentInChildren<Animation>();
    if (Exists(target) && target->get_enabled())
        target->set_enabled(false);
}

void UIPlayAnimation::OnEnable()
{
    // Until Start has run, the target may not have been found yet, so the hover state is not
    // replayed on an earlier enable.
    if (mStarted)
        OnHover(UICamera::IsHighlighted(get_gameObject()));
    // This comes after OnHover and so has the last word on mActivated for the press and hover
    // triggers it handles.
    ActivateFromPointer(trigger, get_gameObject(), mActivated);
    Ref<UIToggle> toggle = GetComponent<UIToggle>();
    if (Exists(toggle))
        EventDelegate::Add(toggle->onChange, ToggleHandler());
}

void UIPlayAnimation::OnDisable()
{
    // Removal builds its handler through the same ToggleHandler as OnEnable, so both name the same
    // method on the same object.
    Ref<UIToggle> toggle = GetComponent<UIToggle>();
    if (Exists(toggle))
        EventDelegate::Remove(toggle->onChange, ToggleHandler());
}

void UIPlayAnimation::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (HoverPlays(trigger, isOver))
        Play(isOver, get_dualState());
}

void UIPlayAnimation::OnPress(bool isPressed)
{
    if (!get_enabled() || !FromPrimaryPointer())
        return;
    if (trigger == PlayTrigger::OnPress || (trigger == PlayTrigger::OnPressTrue && isPressed) ||
        (trigger == PlayTrigger::OnPressFalse && !isPressed))
        Play(isPressed, get_dualState());
}

void UIPlayAnimation::OnClick()
{
    if (get_enabled() && FromPrimaryPointer() && trigger == PlayTrigger::OnClick)
        Play(true, false);
}

void UIPlayAnimation::OnDoubleClick()
{
    if (get_enabled() && FromPrimaryPointer() && trigger == PlayTrigger::OnDoubleClick)
        Play(true, false);
}

void UIPlayAnimation::OnSelect(bool selected)
{
    if (!get_enabled())
        return;
    if (trigger == PlayTrigger::OnSelect || (trigger == PlayTrigger::OnSelectTrue && selected) ||
        (trigger == PlayTrigger::OnSelectFalse && !selected))
        Play(selected, get_dualState());
}

void UIPlayAnimation::OnToggle()
{
    // The toggle is taken from UIToggle::current, not from this object, so a call made while no
    // toggle is current plays nothing.
    Ref<UIToggle> toggle = UIToggle::current;
    if (!get_enabled() || toggle == nullptr)
        return;
    const bool on = toggle->get_value();
    if (trigger == PlayTrigger::OnActivate || (trigger == PlayTrigger::OnActivateTrue && on) ||
        (trigger == PlayTrigger::OnActivateFalse && !on))
        Play(on, get_dualState());
}

void UIPlayAnimation::OnDragOver()
{
    if (!get_enabled() || !get_dualState())
        return;
    Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    // A drag counts as coming back when the dragged object is this one. Other drags count only
    // with dragHighlight, copied from the button in Awake, and the OnPress trigger.
    if ((pointer != nullptr && Is(pointer->draggedTarget, get_gameObject())) ||
        (dragHighlight && trigger == PlayTrigger::OnPress))
        Play(true, true);
}

void UIPlayAnimation::OnDragOut()
{
    if (get_enabled() && get_dualState() && !Is(UICamera::hoverTarget, get_gameObject()))
        Play(false, true);
}

void UIPlayAnimation::OnDrop(Ref<GameObject>)
{
    if (!get_enabled() || trigger != PlayTrigger::OnPress)
        return;
    Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    // Something else dropped here ends the pressed look; an object dropped on itself is left
    // alone.
    if (pointer == nullptr || !Is(pointer->draggedTarget, get_gameObject()))
        Play(false, true);
}

void UIPlayAnimation::Play(bool forward, bool onlyIfDifferent)
{
    if (!Exists(target) && !Exists(animator))
        return;
    // With onlyIfDifferent, a second Play(true, true) in a row does nothing, and Play(false, true)
    // is needed before it plays again. Clicks pass false: they neither test nor change mActivated.
    if (onlyIfDifferent)
    {
        if (mActivated == forward)
            return;
        mActivated = forward;
    }
    if (clearSelection && Is(UICamera::get_selectionTarget(), get_gameObject()))
        UICamera::set_selectionTarget(nullptr);

    // Negating the number swaps 1 and -1 and leaves 0 as it is. With a playDirection of 1, an
    // event that passes forward = false therefore plays with -1.
    const PlayDirection d = forward ? playDirection : PlayDirection(-std::int32_t(playDirection));
    Ref<ActiveAnimation> player =
        Exists(target) ? ActiveAnimation::Play(target, clipName, d, ifDisabledOnPlay, disableWhenFinished)
                       : ActiveAnimation::Play(animator, clipName, d, ifDisabledOnPlay, disableWhenFinished);
    if (player == nullptr)
        return;
    if (resetOnPlay)
        player->Rewind();
    if (onFinished->Count() != 0)
        EventDelegate::Add(player->finishedEvents,
                           EventDelegate::MakeHandler<&UIPlayAnimation::OnFinished>(Ref<UIPlayAnimation>(this)), true);
}

void UIPlayAnimation::OnFinished()
{
    // current is static, so it covers all players of this class: a finish that arrives while
    // another player's callbacks are running is dropped.
    if (current != nullptr)
        return;
    current = this;
    struct Clear
    {
        // The destructor clears current on every way out, also when a callback throws. If it
        // stayed set, later finishes would be ignored.
        ~Clear() { current = nullptr; }
    } clear;
    EventDelegate::Execute(onFinished);
    if (Exists(eventReceiver) && !IsEmpty(callWhenFinished))
        eventReceiver->SendMessage(callWhenFinished, nullptr, SendMessageOptions::DontRequireReceiver);
    // The receiver is forgotten after the first finish, so it gets the message at most once unless
    // it is set again.
    eventReceiver = nullptr;
}

// ---- UIPlayTween ----

void UIPlayTween::Construct()
{
    trigger = PlayTrigger::OnClick;
    playDirection = PlayDirection::Forward;
    onFinished = Scripting::NewList<Ref<EventDelegate>>();
}

EventDelegate::HandlerRef UIPlayTween::ToggleHandler()
{
    return EventDelegate::MakeHandler<&UIPlayTween::OnToggle>(Ref<UIPlayTween>(this));
}

void UIPlayTween::Awake()
{
    if (Exists(eventReceiver) && EventDelegate::IsValid(onFinished))
    {
        eventReceiver = nullptr;
        callWhenFinished = nullptr;
    }
}

void UIPlayTween::Start()
{
    mStarted = true;
    if (!Exists(tweenTarget))
        tweenTarget = get_gameObject();
}

void UIPlayTween::OnEnable()
{
    // A player shown again under the pointer shows its hover state.
    if (mStarted)
        OnHover(UICamera::IsHighlighted(get_gameObject()));
    ActivateFromPointer(trigger, get_gameObject(), mActivated);
    Ref<UIToggle> toggle = GetComponent<UIToggle>();
    if (Exists(toggle))
        EventDelegate::Add(toggle->onChange, ToggleHandler());
}

void UIPlayTween::OnDisable()
{
    Ref<UIToggle> toggle = GetComponent<UIToggle>();
    if (Exists(toggle))
        EventDelegate::Remove(toggle->onChange, ToggleHandler());
}

void UIPlayTween::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (HoverPlays(trigger, isOver))
    {
        // Only the two-way OnHover trigger records an activation. With OnHoverTrue the flag stays
        // false, so a later OnDragOut has nothing to play back.
        mActivated = isOver && trigger == PlayTrigger::OnHover;
        Play(isOver);
    }
}

void UIPlayTween::OnDragOver()
{
    if (trigger == PlayTrigger::OnHover)
        OnHover(true);
}

void UIPlayTween::OnDragOut()
{
    // Needs an activation recorded by hover, press, selection or OnEnable, and clears it first, so
    // a second drag out does not play again.
    if (get_enabled() && mActivated)
    {
        mActivated = false;
        Play(false);
    }
}

void UIPlayTween::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (trigger == PlayTrigger::OnPress || (trigger == PlayTrigger::OnPressTrue && isPressed) ||
        (trigger == PlayTrigger::OnPressFalse && !isPressed))
    {
        mActivated = isPressed && trigger == PlayTrigger::OnPress;
        Play(isPressed);
    }
}

void UIPlayTween::OnClick()
{
    if (get_enabled() && trigger == PlayTrigger::OnClick)
        Play(true);
}

void UIPlayTween::OnDoubleClick()
{
    if (get_enabled() && trigger == PlayTrigger::OnDoubleClick)
        Play(true);
}

void UIPlayTween::OnSelect(bool selected)
{
    if (!get_enabled())
        return;
    if (trigger == PlayTrigger::OnSelect || (trigger == PlayTrigger::OnSelectTrue && selected) ||
        (trigger == PlayTrigger::OnSelectFalse && !selected))
    {
        mActivated = selected && trigger == PlayTrigger::OnSelect;
        Play(selected);
    }
}

void UIPlayTween::OnToggle()
{
    Ref<UIToggle> toggle = UIToggle::current;
    if (!get_enabled() || toggle == nullptr)
        return;
    const bool on = toggle->get_value();
    if (trigger == PlayTrigger::OnActivate || (trigger == PlayTrigger::OnActivateTrue && on) ||
        (trigger == PlayTrigger::OnActivateFalse && !on))
        Play(on);
}

void UIPlayTween::Update()
{
    // Waits for the tweens of the last Play to end, and has work only when a deactivation rule is
    // set.
    if (disableWhenFinished == DeactivationRule::DoNotDeactivate || mTweens == nullptr)
        return;
    bool allFinished = true;
    bool properDirection = true;
    for (std::int32_t i = 0; i < mTweens.Length(); ++i)
    {
        Ref<TweenBase> tween = mTweens[i];
        if (!Exists(tween) || tween->tweenGroup != tweenGroup)
            continue;
        // An enabled tween counts as still running. One is enough to put the decision off to a
        // later Update.
        if (tween->get_enabled())
        {
            allFinished = false;
            break;
        }
        // The rule and the direction are compared as numbers: DeactivateAfterForward is 1, so a
        // single tween of the group that ended with -1 keeps the target active.
        if (std::int32_t(tween->get_direction()) != std::int32_t(disableWhenFinished))
            properDirection = false;
    }
    if (!allFinished)
        return;
    if (properDirection)
        LoomTools::SetActiveState(tweenTarget, false);
    // Cleared whether or not the target was deactivated, so the decision is made once for each
    // Play.
    mTweens = nullptr;
}

void UIPlayTween::Play(bool forward)
{
    mActive = 0;
    GameObjectRef go = Exists(tweenTarget) ? tweenTarget : get_gameObject();
    if (!LoomTools::GetActive(go))
    {
        // Only ActivateThenPlay lets an inactive target past this point.
        if (ifDisabledOnPlay != ActivationRule::ActivateThenPlay)
            return;
        LoomTools::SetActiveState(go, true);
    }

    mTweens = includeChildren ? go->GetComponentsInChildren<TweenBase>(true) : go->GetComponents<TweenBase>();
    // Without tweens there is no end to wait for, so a deactivation rule takes effect at once,
    // whatever the direction.
    if (mTweens == nullptr || mTweens.Length() == 0)
    {
        if (disableWhenFinished != DeactivationRule::DoNotDeactivate)
            LoomTools::SetActiveState(tweenTarget, false);
        return;
    }

    // With Reverse, a hover out (false) plays forward and a hover in (true) plays backward.
    if (playDirection == PlayDirection::Reverse)
        forward = !forward;
    bool activated = false;
    for (std::int32_t i = 0; i < mTweens.Length(); ++i)
    {
        Ref<TweenBase> tween = mTweens[i];
        if (tween->tweenGroup != tweenGroup)
            continue;
        if (!activated && !LoomTools::GetActive(go))
        {
            activated = true;
            LoomTools::SetActiveState(go, true);
        }
        // Counts the group's tweens started by this call; OnFinished counts them down again.
        ++mActive;
        const EventDelegate::HandlerRef finished =
            EventDelegate::MakeHandler<&UIPlayTween::OnFinished>(Ref<UIPlayTween>(this));
        // forward has no part here: the tween itself picks its direction in Toggle.
        if (playDirection == PlayDirection::Toggle)
        {
            EventDelegate::Add(tween->onFinished, finished, true);
            tween->Toggle();
            continue;
        }
        // resetIfDisabled rewinds only tweens that are not running, so a running one carries on
        // from where it is. The first Play hands over the direction before the reset, and the
        // second, below, starts the tween after it.
        if (resetOnPlay || (resetIfDisabled && !tween->get_enabled()))
        {
            tween->Play(forward);
            tween->ResetToBeginning();
        }
        EventDelegate::Add(tween->onFinished, finished, true);
        tween->Play(forward);
    }
}

void UIPlayTween::OnFinished()
{
    // With three tweens started, the calls bring mActive to 2, 1 and 0, and only the last goes on.
    // The decrement stands first in the condition, so a finish during another player's callbacks
    // is still counted.
    if (--mActive != 0 || current != nullptr)
        return;
    current = this;
    struct Clear
    {
        ~Clear() { current = nullptr; }
    } clear;
    EventDelegate::Execute(onFinished);
    if (Exists(eventReceiver) && !IsEmpty(callWhenFinished))
        eventReceiver->SendMessage(callWhenFinished, nullptr, SendMessageOptions::DontRequireReceiver);
    eventReceiver = nullptr;
}

// ---- UIPlaySound ----

void UIPlaySound::Construct()
{
    trigger = Trigger::OnClick;
    volume = 1.0f;
    pitch = 1.0f;
}

bool UIPlaySound::get_canPlay()
{
    if (!get_enabled())
        return false;
    // A button on the same object can veto the sound; without one, the enabled flag alone decides.
    Ref<UIButton> button = GetComponent<UIButton>();
    return !Exists(button) || button->get_isInteractive();
}

void UIPlaySound::Play()
{
    LoomTools::PlaySound(audioClip, volume, pitch);
}

void UIPlaySound::OnEnable()
{
    if (trigger == Trigger::OnEnable)
        Play();
}

void UIPlaySound::OnDisable()
{
    // Plays without asking get_canPlay, which refuses while the component is disabled.
    if (trigger == Trigger::OnDisable)
        Play();
}

void UIPlaySound::OnHover(bool isOver)
{
    // Repeated calls with the same state make one sound: after OnHover(true), a false must come
    // before the next true plays. The state is stored before get_canPlay is asked, so a change
    // that makes no sound is still remembered. OnMouseOut skips this and plays on each
    // OnHover(false) that get_canPlay allows.
    if (trigger == Trigger::OnMouseOver)
    {
        if (mIsOver == isOver)
            return;
        mIsOver = isOver;
    }
    if (get_canPlay() && ((isOver && trigger == Trigger::OnMouseOver) || (!isOver && trigger == Trigger::OnMouseOut)))
        Play();
}

void UIPlaySound::OnPress(bool isPressed)
{
    // Shares mIsOver with OnHover. The two do not mix under one trigger, since each touches the
    // field only for its own trigger value.
    if (trigger == Trigger::OnPress)
    {
        if (mIsOver == isPressed)
            return;
        mIsOver = isPressed;
    }
    if (get_canPlay() && ((isPressed && trigger == Trigger::OnPress) || (!isPressed && trigger == Trigger::OnRelease)))
        Play();
}

void UIPlaySound::OnClick()
{
    if (get_canPlay() && trigger == Trigger::OnClick)
        Play();
}

void UIPlaySound::OnSelect(bool isSelected)
{
    // Selection stands in for hover, but gaining it counts only under the Controller scheme.
    // Losing it passes under any scheme, so mIsOver is reset even if the scheme changed in
    // between.
    if (get_canPlay() && (!isSelected || UICamera::activeScheme == UICamera::InputScheme::Controller))
        OnHover(isSelected);
}
