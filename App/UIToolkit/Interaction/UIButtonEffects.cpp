/*
 * Turns hover, press and select notifications into tweens on a target transform, and clicks into
 * object switching or named messages. The three motion components work alike: Start records the
 * target's resting pose once, each notification works out a goal from that recorded pose rather
 * than the current one, and a tween carries the target there. Goals therefore don't add up,
 * however often the pointer comes and goes. Disabling snaps a tweened target back to rest, and
 * enabling again asks UICamera whether the object is highlighted.
 */
#include "App/UIToolkit/Interaction/UIButtonEffects.h"

#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Transform.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // A touch release always comes back to rest: highlight depends on the
    // scheme.
    bool Highlighted(MonoBehaviour* self) { return UICamera::IsHighlighted(self->get_gameObject()); }

    // Losing the selection passes under every scheme, so a highlight isn't left behind; gaining it
    // passes only under the controller scheme, so selecting by mouse or touch adds no hover of its
    // own.
    bool SelectMovesHighlight(bool isSelected)
    {
        return !isSelected || UICamera::activeScheme == UICamera::InputScheme::Controller;
    }

    template <class TweenType>
    void EaseInOut(const Ref<TweenType>& tween)
    {
        if (Exists(tween))
            tween->method = TweenBase::Method::EaseInOut;
    }

    // Multiplies axis by axis: a rest of (2, 3, 1) with a scale of (1.1, 1.1, 1.1) gives (2.2,
    // 3.3, 1.1).
    Vector3 Scaled(Vector3 rest, Vector3 s) { return Vector3(rest.x * s.x, rest.y * s.y, rest.z * s.z); }
}

// ---- UIButtonOffset ----

void UIButtonOffset::Construct()
{
    pressedOffset = Vector3(2.0f, -2.0f, 0.0f);
    transitionDuration = 0.2f;
}

// Can run early from OnPress or OnHover, so the flag makes a later call return; a second reading
// of the position could take a half-moved target as its rest.
void UIButtonOffset::Start()
{
    if (started)
        return;
    started = true;
    if (!Exists(motionTarget))
        motionTarget = get_transform();
    restPosition = motionTarget->get_localPosition();
}

void UIButtonOffset::OnEnable()
{
    if (started)
        OnHover(Highlighted(this));
}

void UIButtonOffset::OnDisable()
{
    if (!started || !Exists(motionTarget))
        return;
    Ref<TweenPosition> tween = motionTarget->get_gameObject()->GetComponent<TweenPosition>();
    if (Exists(tween))
    {
        // Snaps to rest instead of easing, then stops the tween so that it can't carry the target
        // on to its old goal.
        tween->set_value(restPosition);
        tween->set_enabled(false);
    }
}

void UIButtonOffset::MoveTo(Vector3 goal)
{
    EaseInOut(TweenPosition::Begin(motionTarget->get_gameObject(), transitionDuration, goal));
}

void UIButtonOffset::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (!started)
        Start();
    // With a rest of (10, 20, 0) and the default offset, a press aims at (12, 18, 0); a release
    // aims at the hover position if the object is still highlighted.
    if (isPressed)
        MoveTo(restPosition + pressedOffset);
    else
        MoveTo(Highlighted(this) ? restPosition + hoverOffset : restPosition);
}

void UIButtonOffset::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (!started)
        Start();
    MoveTo(isOver ? restPosition + hoverOffset : restPosition);
}

void UIButtonOffset::OnSelect(bool isSelected)
{
    if (get_enabled() && SelectMovesHighlight(isSelected))
        OnHover(isSelected);
}

// ---- UIButtonRotation ----

void UIButtonRotation::Construct()
{
    transitionDuration = 0.2f;
}

void UIButtonRotation::Start()
{
    if (started)
        return;
    started = true;
    if (!Exists(motionTarget))
        motionTarget = get_transform();
    restRotation = motionTarget->get_localRotation();
}

void UIButtonRotation::OnEnable()
{
    if (started)
        OnHover(Highlighted(this));
}

void UIButtonRotation::OnDisable()
{
    if (!started || !Exists(motionTarget))
        return;
    Ref<TweenRotation> tween = motionTarget->get_gameObject()->GetComponent<TweenRotation>();
    if (Exists(tween))
    {
        tween->set_value(restRotation);
        tween->set_enabled(false);
    }
}

void UIButtonRotation::TurnTo(Vector3 angles)
{
    // The extra turn is multiplied on the right of the rest rotation, so it is applied in the
    // target's rested axes; zero angles give the rest rotation itself.
    const Quaternion goal = restRotation * Quaternion::Euler(angles.x, angles.y, angles.z);
    EaseInOut(TweenRotation::Begin(motionTarget->get_gameObject(), transitionDuration, goal));
}

void UIButtonRotation::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (!started)
        Start();
    if (isPressed)
        TurnTo(pressedAngles);
    else
        TurnTo(Highlighted(this) ? hoverAngles : Vector3(0.0f, 0.0f, 0.0f));
}

void UIButtonRotation::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (!started)
        Start();
    TurnTo(isOver ? hoverAngles : Vector3(0.0f, 0.0f, 0.0f));
}

void UIButtonRotation::OnSelect(bool isSelected)
{
    if (get_enabled() && SelectMovesHighlight(isSelected))
        OnHover(isSelected);
}

// ---- UIButtonScale ----

void UIButtonScale::Construct()
{
    // These are factors on the rest scale, so 1.0 means no change; the pressed factor is the
    // smaller, so pressing a hovered object shrinks it slightly.
    hoverScale = Vector3(1.1f, 1.1f, 1.1f);
    pressedScale = Vector3(1.05f, 1.05f, 1.05f);
    transitionDuration = 0.2f;
}

void UIButtonScale::Start()
{
    if (started)
        return;
    started = true;
    if (!Exists(motionTarget))
        motionTarget = get_transform();
    restScale = motionTarget->get_localScale();
}

void UIButtonScale::OnEnable()
{
    if (started)
        OnHover(Highlighted(this));
}

void UIButtonScale::OnDisable()
{
    if (!started || !Exists(motionTarget))
        return;
    Ref<TweenScale> tween = motionTarget->get_gameObject()->GetComponent<TweenScale>();
    if (Exists(tween))
    {
        tween->set_value(restScale);
        tween->set_enabled(false);
    }
}

void UIButtonScale::ScaleBy(Vector3 scale)
{
    EaseInOut(TweenScale::Begin(motionTarget->get_gameObject(), transitionDuration, Scaled(restScale, scale)));
}

void UIButtonScale::OnPress(bool isPressed)
{
    if (!get_enabled())
        return;
    if (!started)
        Start();
    if (isPressed)
        ScaleBy(pressedScale);
    else
        ScaleBy(Highlighted(this) ? hoverScale : Vector3(1.0f, 1.0f, 1.0f));
}

void UIButtonScale::OnHover(bool isOver)
{
    if (!get_enabled())
        return;
    if (!started)
        Start();
    ScaleBy(isOver ? hoverScale : Vector3(1.0f, 1.0f, 1.0f));
}

void UIButtonScale::OnSelect(bool isSelected)
{
    if (get_enabled() && SelectMovesHighlight(isSelected))
        OnHover(isSelected);
}

// ---- UIButtonActivate ----

void UIButtonActivate::OnClick()
{
    // This handler acts without testing get_enabled, unlike the one in UIButtonMessage; with no
    // target the click does nothing.
    if (Exists(activationTarget))
        LoomTools::SetActiveState(activationTarget, activeValue, true);
}

// ---- UIButtonMessage ----

void UIButtonMessage::OnEnable()
{
    if (started)
        OnHover(Highlighted(this));
}

// OnSelect and OnEnable also come through here, so the two pointer triggers can fire from a
// controller selection or from re-enabling, not just from the pointer.
void UIButtonMessage::OnHover(bool isOver)
{
    if (get_enabled() && ((isOver && trigger == Trigger::PointerEnter) || (!isOver && trigger == Trigger::PointerLeave)))
        SendMessageNow();
}

void UIButtonMessage::OnPress(bool isPressed)
{
    if (get_enabled() && ((isPressed && trigger == Trigger::Press) || (!isPressed && trigger == Trigger::Release)))
        SendMessageNow();
}

void UIButtonMessage::OnSelect(bool isSelected)
{
    if (get_enabled() && SelectMovesHighlight(isSelected))
        OnHover(isSelected);
}

void UIButtonMessage::OnClick()
{
    if (get_enabled() && trigger == Trigger::Click)
        SendMessageNow();
}

void UIButtonMessage::OnDoubleClick()
{
    if (get_enabled() && trigger == Trigger::DoubleClick)
        SendMessageNow();
}

void UIButtonMessage::SendMessageNow()
{
    if (messageName == nullptr || messageName->GetLength() == 0)
        return;
    if (!Exists(messageTarget))
        messageTarget = get_gameObject();
    Ref<GameObject> self = get_gameObject();
    if (!sendToChildren)
    {
        // The argument is this component's own object, so a receiver can tell who sent the
        // message; having no receiver isn't an error.
        messageTarget->SendMessage(messageName, self, SendMessageOptions::DontRequireReceiver);
        return;
    }
    // The transforms are gathered before the first send, so a child created by a receiver isn't
    // visited in this pass.
    Scripting::ArrayRef<Ref<Transform>> transforms = messageTarget->GetComponentsInChildren<Transform>();
    for (std::int32_t i = 0; i < transforms.Length(); ++i)
        transforms[i]->get_gameObject()->SendMessage(messageName, self, SendMessageOptions::DontRequireReceiver);
}
