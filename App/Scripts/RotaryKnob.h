#pragma once
// RotaryKnob ("Assembly-CSharp.dll"): the app's knob control, built on the UI
// toolkit. It holds a value from 0 to 1, shows it as the dial's rotation
// between minAngle and maxAngle, changes it by the event camera's press and
// drag notifications, and runs onChange after every set, changed or not.
// The mixer's rows bind their knobs to effect setters through onChange.
//
// SetValue refuses a NaN or infinite value with one warning and keeps the
// value it has; a knob without a dial sizes no collider and turns nothing.
// Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace AppScripts
{
    class RotaryKnob final : public OrvanEngine::MonoBehaviour
    {
        ORVAN_SCRIPTING_CLASS(RotaryKnob)
    public:
        enum class InputMode : std::int32_t
        {
            Vertical = 0,
            Horizontal = 1,
            // The direction of the finger's whole movement since it went
            // down, measured from straight up.
            Around = 2,
        };

        static constexpr char kNotFiniteWarning[] = "RotaryKnob: refused a value that is not a finite number";

        void Construct();
        void Start();

        float GetValue() const { return value; }
        void SetValue(float v);
        float GetAngle() const { return angle; }
        void SetAngle(float degrees);
        void OnPress(bool pressed);
        void OnDrag(OrvanEngine::Vector2 delta);
        void ResetValue();
        // The same as ResetValue, under a second name the prefabs wire.
        void ResetToDefault();
        void NotifyChange();

        // Stored, in declaration order.
        Scripting::Ref<OrvanEngine::Component> dial;
        float minAngle;
        float maxAngle;
        // Value per unit of drag in the two linear modes.
        float dragSensitivity;
        float startValue;
        // Collider radius as a share of half the dial's width.
        float colliderScale;
        std::int32_t inputMode;
        EventDelegate::ListRef onChange;
        // Run-time.
        float value;
        float angle;
        OrvanEngine::Vector2 dragVector;
    };

    // Registers the knob into the app's script assembly, before the classes
    // whose fields name it.
    void RegisterKnobClasses(ScriptingImagePtr image);
}
