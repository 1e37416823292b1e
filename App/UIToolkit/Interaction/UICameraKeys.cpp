// The keyboard and controller step, and the selection: requested during the
// frame, applied at its end.

#include "App/UIToolkit/Interaction/UICamera.h"

#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    // Sends key, button and axis input to the selected object and changes which object is
    // selected. ProcessKeysAndAxes runs the submit keys through ProcessPointer with the selection
    // as the controller's target, and sends directions, tab and cancel as OnKey. RequestSelection
    // records the wanted object and starts a coroutine on one camera; ApplySelection then makes
    // the switch and tells both objects. The shared selectionGeneration links the two: a coroutine
    // whose number is out of date does nothing.
    bool Exists(const Ref<OrvanEngine::Object>& object)
    {
        return OrvanEngine::Object::op_Implicit(object);
    }

    constexpr KeyCode kTab = KeyCode::Tab;
    constexpr KeyCode kUp = KeyCode::UpArrow;
    constexpr KeyCode kDown = KeyCode::DownArrow;
    constexpr KeyCode kRight = KeyCode::RightArrow;
    constexpr KeyCode kLeft = KeyCode::LeftArrow;
    constexpr KeyCode kW = KeyCode(119);
    constexpr KeyCode kA = KeyCode(97);
    constexpr KeyCode kS = KeyCode(115);
    constexpr KeyCode kD = KeyCode(100);
}

// ---- Selection ----

UICamera::GameObjectRef UICamera::get_selectionTarget()
{
    // A destroyed object can leave a reference that is not null but fails Exists; dropping it here
    // lets callers see plain null.
    if (mSelectionTarget != nullptr && !Exists(mSelectionTarget))
        mSelectionTarget = nullptr;
    return mSelectionTarget;
}

void UICamera::RequestSelection(GameObjectRef go, InputScheme scheme)
{
    // A coroutine is already waiting, so only the object is swapped and the scheme of the first
    // request stays. Requesting A and then B in one frame selects B, and A hears nothing.
    if (Exists(pendingSelection))
    {
        pendingSelection = go;
        return;
    }
    if (OrvanEngine::Object::op_Equality(go, get_selectionTarget()))
        return;
    pendingSelection = go;
    pendingScheme = scheme;

    Ref<FastList<Ref<UICamera>>> cameras = get_eventCameras();
    Ref<UICamera> runner;
    if (cameras->size != 0)
        runner = Exists(go) ? FindEventCameraForLayer(go->get_layer()) : cameras->buffer[0];
    // Without a camera to wait on, the request would sit pending and swallow
    // every later one: it is applied now instead.
    if (!Exists(runner))
    {
        ApplySelection(nullptr);
        return;
    }
    runner->StartCoroutine(runner->ApplySelectionAtFrameEnd(selectionGeneration));
}

Scripting::Enumerator UICamera::ApplySelectionAtFrameEnd(std::int32_t generation)
{
    co_yield WaitForEndOfFrame::New();
    // A selection made at once since the request (a click-release) stands.
    if (generation != selectionGeneration)
        co_return;
    ApplySelection(this);
}

void UICamera::ApplySelection(Ref<UICamera> camera)
{
    ++selectionGeneration;
    GameObjectRef old = get_selectionTarget();
    if (onSelect != nullptr)
        onSelect->Invoke(old, false);
    Notify(old, "OnSelect", Scripting::Box(false));

    // Read after the old object was told, so a waiting target that its handler replaced is the one
    // selected.
    mSelectionTarget = pendingSelection;
    pendingSelection = nullptr;

    GameObjectRef selected = get_selectionTarget();
    if (!Exists(selected))
    {
        textInputFocused = false;
        return;
    }
    processingCamera = camera;
    hitCamera = Exists(camera) ? camera->get_ownCamera() : nullptr;
    activeScheme = pendingScheme;
    // ProcessKeysAndAxes reads this flag to leave the letter keys out of the directions while a
    // text field is selected.
    textInputFocused = Exists(selected->GetComponent<UIInput>());
    if (onSelect != nullptr)
        onSelect->Invoke(selected, true);
    Notify(selected, "OnSelect", Scripting::Box(true));
    processingCamera = nullptr;
}

// Decides by the scheme in use: the last hit-test result for the mouse, the selection for the
// controller, and nothing for touch.
bool UICamera::IsHighlighted(GameObjectRef go)
{
    switch (activeScheme)
    {
    case InputScheme::Mouse:
        return OrvanEngine::Object::op_Equality(go, rayTarget);
    case InputScheme::Controller:
        return OrvanEngine::Object::op_Equality(go, get_selectionTarget());
    case InputScheme::Touch:
        break;
    }
    return false;
}

// ---- Keys and axes ----

std::int32_t UICamera::ReadDirection(KeyCode up, KeyCode down)
{
    // Up is tested first, so both keys going down in one frame give 1.
    if (KeyDown(up))
        return 1;
    if (KeyDown(down))
        return -1;
    return 0;
}

std::int32_t UICamera::ReadDirection(KeyCode up, KeyCode up2, KeyCode down, KeyCode down2)
{
    if (KeyDown(up) || KeyDown(up2))
        return 1;
    if (KeyDown(down) || KeyDown(down2))
        return -1;
    return 0;
}

std::int32_t UICamera::ReadDirection(Ref<System::String> axis)
{
    const float now = UnscaledClock::get_time();
    // Both axes share this timer, so one that fires silences the other too. With kAxisThreshold
    // 0.75 and kAxisRepeatInterval 0.25, a value of 0.8 at time 10.0 gives 1 and blocks reads up
    // to and including 10.25; a stick held over repeats after that.
    if (nextAxisEventTime >= now || axis == nullptr || axis->GetLength() == 0)
        return 0;
    const float value = axisQuery != nullptr ? axisQuery->Invoke(axis) : 0.0f;
    if (value > kAxisThreshold)
    {
        nextAxisEventTime = now + kAxisRepeatInterval;
        return 1;
    }
    if (value < -kAxisThreshold)
    {
        nextAxisEventTime = now + kAxisRepeatInterval;
        return -1;
    }
    return 0;
}

void UICamera::ProcessKeysAndAxes()
{
    activePointerId = kControllerPointerId;
    activePointer = controllerState;

    bool submitDown = false;
    bool submitUp = false;
    if (submitKey != KeyCode::None && KeyDown(submitKey))
    {
        activeKey = submitKey;
        submitDown = true;
    }
    if (submitKeyAlt != KeyCode::None && KeyDown(submitKeyAlt))
    {
        activeKey = submitKeyAlt;
        submitDown = true;
    }
    if (submitKey != KeyCode::None && KeyUp(submitKey))
    {
        activeKey = submitKey;
        submitUp = true;
    }
    if (submitKeyAlt != KeyCode::None && KeyUp(submitKeyAlt))
    {
        activeKey = submitKeyAlt;
        submitUp = true;
    }

    if (submitDown || submitUp)
    {
        activeScheme = InputScheme::Controller;
        controllerState->previousTarget = controllerState->currentTarget;
        // The controller has no position, so the selection stands in for the object under a
        // pointer. If it changes between press and release, the release finds another target and
        // sends no click.
        controllerState->currentTarget = get_selectionTarget();
        ProcessPointer(submitDown, submitUp);
        controllerState->previousTarget = nullptr;
    }

    std::int32_t vertical = 0;
    std::int32_t horizontal = 0;
    if (keyboardInput)
    {
        if (textInputFocused)
        {
            vertical = ReadDirection(kUp, kDown);
            horizontal = ReadDirection(kRight, kLeft);
        }
        else
        {
            vertical = ReadDirection(kW, kUp, kS, kDown);
            horizontal = ReadDirection(kD, kRight, kA, kLeft);
        }
    }
    if (controllerInput)
    {
        // Keyboard and axis are added and only the sign is used below: 1 and 1 act as one step up,
        // 1 and -1 cancel out.
        if (verticalAxis != nullptr && verticalAxis->GetLength() != 0)
            vertical += ReadDirection(verticalAxis);
        if (horizontalAxis != nullptr && horizontalAxis->GetLength() != 0)
            horizontal += ReadDirection(horizontalAxis);
    }

    const auto sendKey = [](KeyCode key) {
        // Looked up anew for each key, since an earlier key's handler may have destroyed the
        // object or changed the selection.
        GameObjectRef selection = get_selectionTarget();
        if (onKey != nullptr)
            onKey->Invoke(selection, key);
        Notify(selection, "OnKey", Scripting::Box(key));
    };
    if (vertical != 0)
    {
        activeScheme = InputScheme::Controller;
        sendKey(vertical > 0 ? kUp : kDown);
    }
    if (horizontal != 0)
    {
        activeScheme = InputScheme::Controller;
        sendKey(horizontal > 0 ? kRight : kLeft);
    }
    if (keyboardInput && KeyDown(kTab))
    {
        activeKey = kTab;
        activeScheme = InputScheme::Controller;
        sendKey(kTab);
    }
    if (cancelKey != KeyCode::None && KeyDown(cancelKey))
    {
        activeKey = cancelKey;
        activeScheme = InputScheme::Controller;
        // Receivers get Escape whatever key is bound, while activeKey holds the real one.
        sendKey(KeyCode::Escape);
    }
    if (cancelKeyAlt != KeyCode::None && KeyDown(cancelKeyAlt))
    {
        activeKey = cancelKeyAlt;
        activeScheme = InputScheme::Controller;
        sendKey(KeyCode::Escape);
    }

    activePointer = nullptr;
    activeKey = KeyCode::None;
}
