// Touches and the mouse: press, release, click and double click, drags,
// hover and tooltips, one pointer state per button, finger and controller.

#include "App/UIToolkit/Interaction/UICamera.h"

#include "App/UIToolkit/Interaction/UnscaledClock.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // Turns raw touches and mouse buttons into press, drag, drop, click, select, hover and tooltip
    // notifications. ProcessTouches, ProcessMouse and ProcessMouseAsTouch each fill a PointerState
    // with position, delta and the hit-test target, put it in activePointer and call
    // ProcessPointer. That picks the distances for the current scheme and runs ProcessPressAndDrag
    // and ProcessRelease in the order the state calls for. Those two work on activePointer, so
    // callers must set it, along with its previous and current target, beforehand.
    // ReleaseAllPointers uses the same path to end presses early.
    bool Exists(const Ref<OrvanEngine::Object>& object)
    {
        return OrvanEngine::Object::op_Implicit(object);
    }

    bool Same(const Ref<OrvanEngine::Object>& a, const Ref<OrvanEngine::Object>& b)
    {
        return OrvanEngine::Object::op_Equality(a, b);
    }

    float SquaredLength(Vector2 v)
    {
        return v.x * v.x + v.y * v.y;
    }

    constexpr std::int32_t kTouchEnded = 3;
    constexpr std::int32_t kTouchCanceled = 4;
    constexpr std::int32_t kTouchBegan = 0;
}

void UICamera::HitTestWithFallbacks(Vector2 position)
{
    // rayTarget falls back from the hit to fallbackTarget and then to catchAllTarget, and can
    // still be null after that.
    if (!Raycast(Vector3(position.x, position.y, 0.0f)))
        rayTarget = fallbackTarget;
    if (!Exists(rayTarget))
        rayTarget = catchAllTarget;
}

// ---- Touches ----

void UICamera::ProcessTouches()
{
    activeScheme = InputScheme::Touch;
    for (std::int32_t i = 0; i < Input::get_touchCount(); ++i)
    {
        const Touch t = Input::GetTouch(i);
        activePointerId = multiTouch ? t.get_fingerId() : 1;
        activePointer = GetOrCreateTouch(activePointerId);
        Ref<PointerState> p = activePointer;
        const std::int32_t phase = std::int32_t(t.get_phase());
        // A began flag left on the state counts as a press even when the phase has moved on; it is
        // cleared next so the press happens once.
        const bool wentDown = phase == kTouchBegan || p->began;
        const bool wentUp = phase == kTouchCanceled || phase == kTouchEnded;
        p->began = false;

        // On a press the stored position is not yet a point of this touch, so a difference would
        // show up as a false jump.
        p->delta = wentDown ? Vector2(0.0f, 0.0f) : t.get_position() - p->position;
        p->position = t.get_position();
        HitTestWithFallbacks(p->position);

        p->previousTarget = p->currentTarget;
        p->currentTarget = rayTarget;
        lastPointerPosition = p->position;

        // The camera hit by the press stays in charge until release, even when the pointer is by
        // now over something another camera sees.
        if (wentDown)
            p->pressCamera = hitCamera;
        else if (Exists(p->pressedTarget))
            hitCamera = p->pressCamera;

        // A repeated tap stamps clickTime with the current time, so its release passes the
        // double-click test in ProcessRelease.
        if (t.get_tapCount() > 1)
            p->clickTime = UnscaledClock::get_time();

        ProcessPointer(wentDown, wentUp);

        if (wentUp)
            RemoveTouch(activePointerId);
        p->previousTarget = nullptr;
        activePointer = nullptr;

        if (!multiTouch)
            break;
    }

    if (Input::get_touchCount() != 0)
    {
        // Holds the mouse back for one more frame. After a touch frame sets the flag, the first
        // frame without touches clears it and skips the mouse, and the second one runs
        // ProcessMouse.
        touchSeenFlag = true;
        return;
    }
    // The frame the last finger went away still reports its mouse
    // emulation: the mouse starts with the next frame.
    if (touchSeenFlag)
    {
        touchSeenFlag = false;
        return;
    }
    if (mouseInput)
        ProcessMouse();
}

// ---- Mouse ----

void UICamera::ProcessMouse()
{
    const Vector3 mouse = Input::get_mousePosition();
    lastPointerPosition = Vector2(mouse.x, mouse.y);
    Ref<PointerState> first = mouseStates[0];
    first->delta = lastPointerPosition - first->position;
    first->position = lastPointerPosition;
    // The threshold is in squared units: a shift of 0.03 gives 0.0009 and counts as still, one of
    // 1 counts as moved.
    const bool moved = SquaredLength(first->delta) > kMouseMotionThreshold;
    for (std::int32_t i = 1; i < 3; ++i)
    {
        mouseStates[i]->position = first->position;
        mouseStates[i]->delta = first->delta;
    }

    bool justPressed = false;
    bool anyPressed = false;
    for (std::int32_t i = 0; i < 3; ++i)
    {
        if (Input::GetMouseButtonDown(i))
        {
            activeScheme = InputScheme::Mouse;
            justPressed = true;
            anyPressed = true;
        }
        else if (Input::GetMouseButton(i))
        {
            activeScheme = InputScheme::Mouse;
            anyPressed = true;
        }
    }

    const float now = UnscaledClock::get_time();
    // An idle mouse is tested again once kIdleRaycastInterval has passed, so an object that slides
    // under a resting cursor is noticed. Between tests the previous targets stay in force.
    if (moved || anyPressed || nextRaycastTime < now)
    {
        nextRaycastTime = now + kIdleRaycastInterval;
        HitTestWithFallbacks(lastPointerPosition);
        for (std::int32_t i = 0; i < 3; ++i)
            mouseStates[i]->currentTarget = rayTarget;
    }

    const bool changed = !Same(first->previousTarget, first->currentTarget);
    if (changed)
        activeScheme = InputScheme::Mouse;

    if (anyPressed)
        tooltipTime = 0.0f;
    else if (moved && (changed || !keepTooltipOnMove))
    {
        // A nonzero tooltipTime means a tooltip is still waiting, and movement restarts its delay;
        // with none waiting, the one shown is hidden.
        if (tooltipTime != 0.0f)
            tooltipTime = now + tooltipDelay;
        else if (Exists(tooltipObject))
            SetTooltipVisible(false);
    }

    if (moved && onMouseMove != nullptr)
    {
        activePointer = first;
        onMouseMove->Invoke(first->delta);
        activePointer = nullptr;
    }

    // The old object hears that hover ended before the buttons are handled, and the new one is
    // told after the loop. While a button stays held neither is sent here, so a drag does not move
    // the hover.
    if ((justPressed || !anyPressed) && changed && Exists(hoverTarget))
    {
        activeScheme = InputScheme::Mouse;
        activePointer = first;
        if (Exists(tooltipObject))
            SetTooltipVisible(false);
        if (onHover != nullptr)
            onHover->Invoke(hoverTarget, false);
        Notify(hoverTarget, "OnHover", Scripting::Box(false));
        hoverTarget = nullptr;
    }

    for (std::int32_t i = 0; i < 3; ++i)
    {
        const bool wentDown = Input::GetMouseButtonDown(i);
        const bool wentUp = Input::GetMouseButtonUp(i);
        // An earlier button's press in this loop can leave the scheme at Touch, and ProcessPointer
        // would then use the touch distances.
        if (wentDown || wentUp)
            activeScheme = InputScheme::Mouse;
        activePointer = mouseStates[i];
        // Buttons 0, 1 and 2 become ids -1, -2 and -3, the negative form GetOrCreateTouch takes
        // for mouse buttons.
        activePointerId = -1 - i;
        activeKey = KeyCode(kMouseKeyBase + i);
        if (wentDown)
            activePointer->pressCamera = hitCamera;
        else if (Exists(activePointer->pressedTarget))
            hitCamera = activePointer->pressCamera;
        ProcessPointer(wentDown, wentUp);
        activeKey = KeyCode::None;
    }

    if (!anyPressed && changed)
    {
        activeScheme = InputScheme::Mouse;
        tooltipTime = now + tooltipDelay;
        hoverTarget = first->currentTarget;
        activePointer = first;
        if (onHover != nullptr)
            onHover->Invoke(hoverTarget, true);
        Notify(hoverTarget, "OnHover", Scripting::Box(true));
        activePointer = nullptr;
    }

    // Must come last: the drag step and the change test above compare against the target of the
    // frame before.
    first->previousTarget = first->currentTarget;
    for (std::int32_t i = 1; i < 3; ++i)
        mouseStates[i]->previousTarget = first->previousTarget;
}

void UICamera::ProcessMouseAsTouch()
{
    const bool wentDown = Input::GetMouseButtonDown(0);
    const bool wentUp = Input::GetMouseButtonUp(0);
    if (!wentDown && !wentUp && !Input::GetMouseButton(0))
        return;
    activePointerId = 1;
    activePointer = mouseStates[0];
    Ref<PointerState> p = activePointer;
    p->began = wentDown;
    if (wentDown)
        p->pressTime = UnscaledClock::get_time();
    const Vector3 mouse = Input::get_mousePosition();
    const Vector2 position(mouse.x, mouse.y);
    p->delta = wentDown ? Vector2(0.0f, 0.0f) : position - p->position;
    p->position = position;
    HitTestWithFallbacks(p->position);
    p->previousTarget = p->currentTarget;
    p->currentTarget = rayTarget;
    lastPointerPosition = p->position;
    if (wentDown)
        p->pressCamera = hitCamera;
    else if (Exists(p->pressedTarget))
        hitCamera = p->pressCamera;
    ProcessPointer(wentDown, wentUp);
    if (wentUp)
        RemoveTouch(1);
    p->previousTarget = nullptr;
    activePointer = nullptr;
}

// ---- Press, drag and release ----

void UICamera::ProcessPointer(bool wentDown, bool wentUp)
{
    float drag = touchDragDistance;
    float click = touchClickDistance;
    if (activeScheme == InputScheme::Mouse)
    {
        drag = mouseDragDistance;
        click = mouseClickDistance;
    }
    const float drag2 = drag * drag;
    const float click2 = click * click;
    const bool isMouse = activeScheme == InputScheme::Mouse;

    // The order handles both events in one frame. With a press already held, up comes first and
    // down starts a new press; with none held, down comes first, so a quick tap is still pressed,
    // released and clicked.
    if (Exists(activePointer->pressedTarget))
    {
        if (wentUp)
            ProcessRelease(isMouse, drag2);
        ProcessPressAndDrag(wentDown, click2, drag2);
    }
    else
    {
        ProcessPressAndDrag(wentDown, click2, drag2);
        // The scheme is read again, not taken from isMouse, because the press just made can have
        // switched it to Touch; the release then sends no hover.
        if (wentUp)
            ProcessRelease(activeScheme == InputScheme::Mouse, drag2);
    }
}

void UICamera::ProcessPressAndDrag(bool wentDown, float click2, float drag2)
{
    Ref<PointerState> p = activePointer;
    if (wentDown)
    {
        if (Exists(tooltipObject))
            SetTooltipVisible(false);
        p->pressActive = true;
        if (Exists(p->pressedTarget) && onPress != nullptr)
            onPress->Invoke(p->pressedTarget, false);
        Notify(p->pressedTarget, "OnPress", Scripting::Box(false));

        // Reset before the OnPress handlers run, so a handler that changes draggedTarget or
        // clickMode through activePointer has the last word.
        p->pressedTarget = p->currentTarget;
        p->draggedTarget = p->currentTarget;
        p->clickMode = ClickMode::WithinThreshold;
        p->totalDelta = Vector2(0.0f, 0.0f);
        p->dragActive = false;

        if (Exists(p->pressedTarget) && onPress != nullptr)
            onPress->Invoke(p->pressedTarget, true);
        Notify(p->pressedTarget, "OnPress", Scripting::Box(true));

        if (!Same(p->pressedTarget, get_selectionTarget()))
        {
            if (Exists(tooltipObject))
                SetTooltipVisible(false);
            // set_selectionTarget passes activeScheme on, so the selection is requested as a
            // touch, under which IsHighlighted gives false. Pressing empty space requests null and
            // so clears the selection.
            activeScheme = InputScheme::Touch;
            set_selectionTarget(p->pressedTarget);
        }
        return;
    }

    if (!Exists(p->pressedTarget))
        return;
    if (p->delta.x == 0.0f && p->delta.y == 0.0f && Same(p->previousTarget, p->currentTarget))
        return;

    p->totalDelta = p->totalDelta + p->delta;
    const float moved2 = SquaredLength(p->totalDelta);
    bool justStarted = false;

    if (!p->dragActive && !Same(p->previousTarget, p->currentTarget))
    {
        // Leaving the pressed object starts the drag before the distance.
        p->dragActive = true;
        p->delta = p->totalDelta;
        dragInProgress = true;
        if (onDragStart != nullptr)
            onDragStart->Invoke(p->draggedTarget);
        Notify(p->draggedTarget, "OnDragStart", nullptr);
        // The object being left gets OnDragOver here because the target-change branch below sends
        // it OnDragOut, which keeps the two paired.
        if (onDragOver != nullptr)
            onDragOver->Invoke(p->previousTarget, p->draggedTarget);
        Notify(p->previousTarget, "OnDragOver", Ref<System::Object>(p->draggedTarget));
        dragInProgress = false;
    }
    else if (!p->dragActive && moved2 > drag2)
    {
        justStarted = true;
        p->dragActive = true;
        // The first drag delta carries all movement since the press. With a drag distance of 10,
        // steps of 6 and 6 give 36, not over 100, then 144, which starts the drag with a delta of
        // 12.
        p->delta = p->totalDelta;
    }

    if (!p->dragActive)
        return;

    if (Exists(tooltipObject))
        SetTooltipVisible(false);
    dragInProgress = true;
    const ClickMode mode = p->clickMode;

    bool dragOver = false;
    if (justStarted)
    {
        if (onDragStart != nullptr)
            onDragStart->Invoke(p->draggedTarget);
        Notify(p->draggedTarget, "OnDragStart", nullptr);
        dragOver = true;
    }
    else if (!Same(p->previousTarget, p->currentTarget))
    {
        if (onDragOut != nullptr)
            onDragOut->Invoke(p->previousTarget, p->draggedTarget);
        Notify(p->previousTarget, "OnDragOut", Ref<System::Object>(p->draggedTarget));
        dragOver = true;
    }
    if (dragOver)
    {
        if (onDragOver != nullptr)
            onDragOver->Invoke(p->currentTarget, p->draggedTarget);
        Notify(p->currentTarget, "OnDragOver", Ref<System::Object>(p->draggedTarget));
    }

    if (onDrag != nullptr)
        onDrag->Invoke(p->draggedTarget, p->delta);
    Notify(p->draggedTarget, "OnDrag", Scripting::Box(p->delta));

    p->previousTarget = p->currentTarget;
    dragInProgress = false;

    // The mode from before the handlers decides: None stays None even if a handler changed it.
    // Otherwise moving past the click distance turns WithinThreshold into None, while Always
    // survives.
    if (mode != ClickMode::None)
    {
        if (moved2 > click2 && p->clickMode == ClickMode::WithinThreshold)
            p->clickMode = ClickMode::None;
    }
    else
        p->clickMode = ClickMode::None;
}

void UICamera::ProcessRelease(bool isMouse, float drag2)
{
    Ref<PointerState> p = activePointer;
    p->pressActive = false;
    if (Exists(tooltipObject))
        SetTooltipVisible(false);

    if (Exists(p->pressedTarget))
    {
        if (p->dragActive)
        {
            // On an ordinary release this runs before the frame's drag step, so the object that
            // last got OnDragOver is in previousTarget, not currentTarget.
            if (onDragOut != nullptr)
                onDragOut->Invoke(p->previousTarget, p->draggedTarget);
            Notify(p->previousTarget, "OnDragOut", Ref<System::Object>(p->draggedTarget));
            if (onDragEnd != nullptr)
                onDragEnd->Invoke(p->draggedTarget);
            Notify(p->draggedTarget, "OnDragEnd", nullptr);
        }

        if (onPress != nullptr)
            onPress->Invoke(p->pressedTarget, false);
        Notify(p->pressedTarget, "OnPress", Scripting::Box(false));

        if (isMouse)
        {
            // ProcessMouse sends no hover while a button is held, so the release tells the object
            // now under the cursor.
            if (onHover != nullptr)
                onHover->Invoke(p->currentTarget, true);
            Notify(p->currentTarget, "OnHover", Scripting::Box(true));
        }
        hoverTarget = p->currentTarget;

        // Ending on the dragged object, or a short move with clicks still allowed, counts as
        // selecting; the second case covers a target that slid away from the pointer. A total of
        // (3, 4) squares to 25, under the 100 of a drag distance of 10. A drag that meets neither
        // ends as a drop.
        if (Same(p->draggedTarget, p->currentTarget) ||
            (activeScheme != InputScheme::Controller && p->clickMode != ClickMode::None &&
             SquaredLength(p->totalDelta) < drag2))
        {
            // Selected at once: a deferred change still waiting from the
            // press would otherwise undo this at the end of the frame.
            pendingSelection = nullptr;
            ++selectionGeneration;
            if (!Same(p->pressedTarget, get_selectionTarget()))
            {
                mSelectionTarget = p->pressedTarget;
                if (onSelect != nullptr)
                    onSelect->Invoke(p->pressedTarget, true);
                Notify(p->pressedTarget, "OnSelect", Scripting::Box(true));
            }
            else
                mSelectionTarget = p->pressedTarget;

            if (p->clickMode != ClickMode::None && Same(p->pressedTarget, p->currentTarget))
            {
                const float t = UnscaledClock::get_time();
                if (onClick != nullptr)
                    onClick->Invoke(p->pressedTarget);
                Notify(p->pressedTarget, "OnClick", nullptr);
                // A first click at 10.0 makes one at 10.3 a double click, since 10.35 is later,
                // but not one at 10.4. clickTime is then set to this click, so a third quick click
                // counts as double again.
                if (p->clickTime + kDoubleClickWindow > t)
                {
                    if (onDoubleClick != nullptr)
                        onDoubleClick->Invoke(p->pressedTarget);
                    Notify(p->pressedTarget, "OnDoubleClick", nullptr);
                }
                p->clickTime = t;
            }
        }
        else if (p->dragActive)
        {
            if (onDrop != nullptr)
                onDrop->Invoke(p->currentTarget, p->draggedTarget);
            Notify(p->currentTarget, "OnDrop", Ref<System::Object>(p->draggedTarget));
        }
    }

    p->dragActive = false;
    p->pressedTarget = nullptr;
    p->draggedTarget = nullptr;
}

// ---- Tooltips and release on pause ----

void UICamera::SetTooltipVisible(bool show)
{
    tooltipTime = 0.0f;
    if (onTooltip != nullptr)
        onTooltip->Invoke(tooltipObject, show);
    Notify(tooltipObject, "OnTooltip", Scripting::Box(show));
    // Forgotten only after the notification, which needs the object; callers test tooltipObject,
    // so a hidden tooltip is not hidden twice.
    if (!show)
        tooltipObject = nullptr;
}

void UICamera::ReleaseAllPointers()
{
    EnsureState();
    Ref<PointerState> kept = activePointer;
    if (touchInput)
    {
        // Ids are gathered first and removed after the loop, because removing inside it would
        // change the lists being walked.
        Ref<FastList<std::int32_t>> released = FastList<std::int32_t>::New();
        for (std::int32_t i = 0; i < touchStates->size; ++i)
        {
            Ref<PointerState> state = touchStates->buffer[i];
            if (!Exists(state->pressedTarget))
                continue;
            activePointer = state;
            activePointerId = touchIds->buffer[i];
            activeScheme = InputScheme::Touch;
            // With clicks off, the release ends the press and drag but sends no OnClick.
            state->clickMode = ClickMode::None;
            ProcessPointer(false, true);
            released->Add(touchIds->buffer[i]);
        }
        for (std::int32_t i = 0; i < released->size; ++i)
            RemoveTouch(released->buffer[i]);
    }
    if (mouseInput)
    {
        for (std::int32_t i = 0; i < 3; ++i)
        {
            if (!Exists(mouseStates[i]->pressedTarget))
                continue;
            activePointer = mouseStates[i];
            activePointerId = -1 - i;
            activeKey = KeyCode(kMouseKeyBase + i);
            activeScheme = InputScheme::Mouse;
            activePointer->clickMode = ClickMode::None;
            ProcessPointer(false, true);
        }
    }
    if (controllerInput && Exists(controllerState->pressedTarget))
    {
        activePointer = controllerState;
        activeScheme = InputScheme::Controller;
        activePointerId = kControllerPointerId;
        // As with the submit keys, the selection serves as the target of the controller's release.
        controllerState->previousTarget = controllerState->currentTarget;
        controllerState->currentTarget = get_selectionTarget();
        controllerState->clickMode = ClickMode::None;
        ProcessPointer(false, true);
        controllerState->previousTarget = nullptr;
    }
    activePointer = kept;
}
