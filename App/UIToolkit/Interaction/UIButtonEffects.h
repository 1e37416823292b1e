/*
 * Each motion component keeps stored settings for hover and press, plus a run-time rest value that
 * Start reads from the target once. The settings are relative to that rest value, and a private
 * helper combines the two and starts the tween. The message component instead compares each
 * notification with its one chosen trigger.
 */
#pragma once
// Small components that react to the event camera's notifications on their
// object without being buttons: three give a hovered or pressed object a
// short motion (offset, rotation, scale), one switches another object on a
// click, and one (kept for older scenes) sends a named message on a chosen
// trigger. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class Transform;
}

class UIButtonOffset : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIButtonOffset)
public:
    void Construct();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);

    // Stored.
    Scripting::Ref<OrvanEngine::Transform> motionTarget;
    OrvanEngine::Vector3 hoverOffset;
    OrvanEngine::Vector3 pressedOffset;
    float transitionDuration;
    // Run-time.
    OrvanEngine::Vector3 restPosition;
    // Set once the rest position has been read; OnEnable and OnDisable do nothing before that.
    bool started;

private:
    void MoveTo(OrvanEngine::Vector3 goal);
};

class UIButtonRotation : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIButtonRotation)
public:
    void Construct();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);

    Scripting::Ref<OrvanEngine::Transform> motionTarget;
    // Turns relative to the rest rotation, one angle per axis; they don't name a final rotation.
    OrvanEngine::Vector3 hoverAngles;
    OrvanEngine::Vector3 pressedAngles;
    float transitionDuration;
    OrvanEngine::Quaternion restRotation;
    bool started;

private:
    void TurnTo(OrvanEngine::Vector3 angles);
};

class UIButtonScale : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIButtonScale)
public:
    void Construct();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnPress(bool isPressed);
    void OnHover(bool isOver);
    void OnSelect(bool isSelected);

    Scripting::Ref<OrvanEngine::Transform> motionTarget;
    // Factors multiplied into the rest scale axis by axis, so (1, 1, 1) leaves the target
    // unchanged.
    OrvanEngine::Vector3 hoverScale;
    OrvanEngine::Vector3 pressedScale;
    float transitionDuration;
    OrvanEngine::Vector3 restScale;
    bool started;

private:
    void ScaleBy(OrvanEngine::Vector3 scale);
};

class UIButtonActivate : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIButtonActivate)
public:
    void Construct() { activeValue = true; }
    void OnClick();

    Scripting::Ref<OrvanEngine::GameObject> activationTarget;
    // The state given to the target on each click; it isn't toggled, so repeated clicks ask for
    // the same state.
    bool activeValue;
};

class UIButtonMessage : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIButtonMessage)
public:
    // One component answers one trigger; reacting to both press and release takes two components.
    enum class Trigger : std::int32_t
    {
        Click = 0,
        PointerEnter = 1,
        PointerLeave = 2,
        Press = 3,
        Release = 4,
        DoubleClick = 5,
    };

    void Construct() {}
    void Start() { started = true; }
    void OnEnable();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);
    void OnSelect(bool isSelected);
    void OnClick();
    void OnDoubleClick();
    void SendMessageNow();

    // May be left empty: the first send then fills it with this component's own object.
    Scripting::Ref<OrvanEngine::GameObject> messageTarget;
    Scripting::Ref<System::String> messageName;
    Trigger trigger;
    bool sendToChildren;
    bool started;
};

void RegisterButtonEffectClasses(ScriptingImagePtr image);
