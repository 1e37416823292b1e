/*
 * Answers script calls for input, time, the on-screen keyboard, random numbers and stored
 * preferences by passing them to the engine's managers and the iOS shell. Calls that need the
 * input or time manager fetch it anew and fall back to zero or empty results while it is missing.
 * Keyboard calls use the script object's cached pointer as proof that it is constructed and not
 * yet destroyed, while text and state come from the shared shell keyboard. Random draws come from
 * one engine-wide generator, so the order of calls decides the numbers a caller gets.
 */
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Platform/iOS/OnScreenKeyboard.h"
#include "Runtime/Platform/iOS/Preferences.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <string>

// ---- Input ----

namespace
{
    constexpr int kMouseButtonCount = 7;

    // Code 0 (none) is a valid query that is never pressed.
    int CheckedKeyCode(std::int32_t code)
    {
        if (code < 0 || code >= kKeyCodeCount)
            RaiseArgumentException("Invalid KeyCode enum.");
        return code;
    }

    int CheckedMouseButtonCode(std::int32_t button)
    {
        if (button < 0 || button >= kMouseButtonCount)
            RaiseArgumentException("Invalid mouse button index.");
        // Mouse buttons occupy consecutive key codes, so button 2 becomes kMouseButtonKeyCode + 2
        // and goes through the same queries as the keyboard.
        return kMouseButtonKeyCode + button;
    }

    // Without an input manager nothing is pressed and every reading is 0.
    template <class Query>
    std::int32_t AskInput(int code, Query query)
    {
        const InputManager* input = GetInputManager();
        // Code 0 is answered before the manager is asked, and the null test must come before the
        // call through the member pointer.
        return code != 0 && input != nullptr && (input->*query)(code) ? 1 : 0;
    }
}

// The code is checked while the argument is evaluated, so an invalid one raises even when there is
// no input manager.
std::int32_t Input_GetKeyInt(std::int32_t code) { return AskInput(CheckedKeyCode(code), &InputManager::IsKeyPressed); }
std::int32_t Input_GetKeyDownInt(std::int32_t code) { return AskInput(CheckedKeyCode(code), &InputManager::IsKeyDown); }
std::int32_t Input_GetKeyUpInt(std::int32_t code) { return AskInput(CheckedKeyCode(code), &InputManager::IsKeyUp); }

std::int32_t Input_GetMouseButton(std::int32_t button)
{
    return AskInput(CheckedMouseButtonCode(button), &InputManager::IsKeyPressed);
}

std::int32_t Input_GetMouseButtonDown(std::int32_t button)
{
    return AskInput(CheckedMouseButtonCode(button), &InputManager::IsKeyDown);
}

std::int32_t Input_GetMouseButtonUp(std::int32_t button)
{
    return AskInput(CheckedMouseButtonCode(button), &InputManager::IsKeyUp);
}

float Input_GetAxis(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetAxis(ScriptingStringToUTF8(name).c_str()) : 0.0f;
}

float Input_GetAxisRaw(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    return input != nullptr ? input->GetAxisRaw(ScriptingStringToUTF8(name).c_str()) : 0.0f;
}

std::int32_t Input_GetButtonDown(ScriptingStringPtr name)
{
    const InputManager* input = GetInputManager();
    return input != nullptr && input->GetButtonDown(ScriptingStringToUTF8(name).c_str()) ? 1 : 0;
}

void Input_INTERNAL_get_mousePosition(Vector3f* result)
{
    const InputManager* input = GetInputManager();
    // The position is two-dimensional; z is filled with 0, so (120, 45) reaches the script as
    // (120, 45, 0).
    const Vector2f position = input != nullptr ? input->GetMousePosition() : Vector2f(0.0f, 0.0f);
    *result = Vector3f(position.x, position.y, 0.0f);
}

void Input_INTERNAL_get_mouseScrollDelta(Vector2f* result)
{
    const InputManager* input = GetInputManager();
    *result = input != nullptr ? input->GetScrollDelta() : Vector2f(0.0f, 0.0f);
}

std::int32_t Input_get_mousePresent() { return 0; }
std::int32_t Input_get_touchSupported() { return 1; }

ScriptingStringPtr Input_get_inputString()
{
    InputManager* input = GetInputManager();
    return NewScriptingString(input != nullptr ? input->GetInputString().c_str() : "");
}

void Input_set_imeCompositionMode(std::int32_t mode)
{
    if (InputManager* input = GetInputManager())
        input->SetIMECompositionMode(mode);
}

ScriptingStringPtr Input_get_compositionString()
{
    InputManager* input = GetInputManager();
    return NewScriptingString(input != nullptr ? input->GetCompositionString().c_str() : "");
}

void Input_INTERNAL_set_compositionCursorPos(Vector2f* position)
{
    if (InputManager* input = GetInputManager())
        input->SetCompositionCursorPos(*position);
}

void Input_INTERNAL_get_acceleration(Vector3f* result) { *result = GetAcceleration(); }

// Every entry of the frame's table, the ended and cancelled ones included:
// scripts learn that a finger went away only from its last entry.
std::int32_t Input_get_touchCount() { return std::int32_t(GetTouchCount()); }

void Input_INTERNAL_CALL_GetTouch(std::int32_t index, Touch* result)
{
    // With two touches, indices 0 and 1 pass. Negative values must be refused here, since the
    // unsigned cast below would turn -1 into 4294967295.
    if (index < 0 || index >= Input_get_touchCount())
        RaiseArgumentException("Index out of bounds.");
    // Filled locally and copied out at the end, so the caller's touch is left unchanged when the
    // lookup fails and raises.
    Touch touch{};
    if (!GetTouch(static_cast<unsigned>(index), touch))
        RaiseOrvanException("Internal error.");
    *result = touch;
}

// ---- Time ----
// Every reading is 0 before the time manager is loaded.

namespace
{
    // Reads one clock through the given lambda and narrows it to float. Precision shrinks as a
    // clock grows: near 100000 seconds neighbouring floats are 0.0078125 apart.
    template <class Reading>
    float ReadTime(Reading reading)
    {
        const TimeManager* time = GetTimeManager();
        return time != nullptr ? static_cast<float>(reading(*time)) : 0.0f;
    }
}

float Time_get_time() { return ReadTime([](const TimeManager& t) { return t.GetCurTime(); }); }
float Time_get_timeSinceLevelLoad() { return ReadTime([](const TimeManager& t) { return t.GetTimeSinceLevelLoad(); }); }
float Time_get_deltaTime() { return ReadTime([](const TimeManager& t) { return t.GetDeltaTime(); }); }
float Time_get_unscaledTime() { return ReadTime([](const TimeManager& t) { return t.GetUnscaledTime(); }); }
float Time_get_unscaledDeltaTime() { return ReadTime([](const TimeManager& t) { return t.GetUnscaledDeltaTime(); }); }
float Time_get_timeScale() { return ReadTime([](const TimeManager& t) { return t.GetTimeScale(); }); }
float Time_get_realtimeSinceStartup()
{
    return ReadTime([](const TimeManager& t) { return t.GetRealtimeSinceStartup(); });
}

std::int32_t Time_get_frameCount()
{
    const TimeManager* time = GetTimeManager();
    // Kept as an integer instead of going through ReadTime, because a float cannot hold every
    // count above 16777216.
    return time != nullptr ? time->GetFrameCount() : 0;
}

// ---- TouchScreenKeyboard ----

// The shell has one keyboard; each script keyboard owns the settings it was
// opened with. A released one (or a call before construction) answers false
// and empty, and ignores commands, as its script class promises.
namespace
{
    // Returns null instead of raising, so each caller has to test the result before it acts.
    TouchScreenKeyboard* KeyboardOf(ScriptingObjectPtr self)
    {
        return static_cast<TouchScreenKeyboard*>(GetCachedPtrFromScriptingObject(self));
    }
}

std::int32_t TouchScreenKeyboard_get_active(ScriptingObjectPtr self)
{
    // The script object's own record is tested first: a destroyed keyboard answers 0 even while
    // the shell keyboard is up for another one.
    return KeyboardOf(self) != nullptr && TouchScreenKeyboardIsActive() ? 1 : 0;
}

std::int32_t TouchScreenKeyboard_get_done(ScriptingObjectPtr self)
{
    return KeyboardOf(self) != nullptr && TouchScreenKeyboardIsDone() ? 1 : 0;
}

std::int32_t TouchScreenKeyboard_get_wasCanceled(ScriptingObjectPtr self)
{
    return KeyboardOf(self) != nullptr && TouchScreenKeyboardWasCanceled() ? 1 : 0;
}

ScriptingStringPtr TouchScreenKeyboard_get_text(ScriptingObjectPtr self)
{
    const std::string text = KeyboardOf(self) != nullptr ? TouchScreenKeyboardGetText() : std::string();
    return NewScriptingString(text.c_str());
}

void TouchScreenKeyboard_Destroy(ScriptingObjectPtr self)
{
    TouchScreenKeyboard* keyboard = KeyboardOf(self);
    if (keyboard == nullptr)
        return;
    SetCachedPtrOnScriptingObject(self, nullptr);
    TouchScreenKeyboardDestroy(*keyboard);
    delete keyboard;
}

void TouchScreenKeyboard_TouchScreenKeyboard_InternalConstructorHelper(ScriptingObjectPtr self,
                                                                       KeyboardConstructorArguments* arguments,
                                                                       ScriptingStringPtr text,
                                                                       ScriptingStringPtr placeholder)
{
    // A second construction of the same object replaces its settings.
    TouchScreenKeyboard_Destroy(self);
    auto* keyboard = new TouchScreenKeyboard();
    // Attached before the shell call, so the record already belongs to the object, and
    // TouchScreenKeyboard_Destroy can release it, whatever the creation does.
    SetCachedPtrOnScriptingObject(self, keyboard);
    const std::string initial = text != nullptr ? ScriptingStringToUTF8(text) : std::string();
    const std::string hint = placeholder != nullptr ? ScriptingStringToUTF8(placeholder) : std::string();
    TouchScreenKeyboardCreate(*keyboard, initial.c_str(), static_cast<int>(arguments->keyboardType),
                              arguments->autocorrection != 0, arguments->multiline != 0, arguments->secure != 0,
                              arguments->alert != 0, hint.c_str());
}

void TouchScreenKeyboard_set_active(ScriptingObjectPtr self, std::int32_t active)
{
    if (KeyboardOf(self) != nullptr)
        TouchScreenKeyboardSetActive(active != 0);
}

// Takes no receiver: the setting goes to the shell keyboard even when no script keyboard exists.
void TouchScreenKeyboard_set_hideInput(std::int32_t hidden) { TouchScreenKeyboardSetInputHidden(hidden != 0); }

void TouchScreenKeyboard_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    if (KeyboardOf(self) != nullptr)
        TouchScreenKeyboardSetText(text != nullptr ? ScriptingStringToUTF8(text) : std::string());
}

// ---- Random ----

void Random_set_seed(std::int32_t seed) { SeedEngineRandom(static_cast<std::uint32_t>(seed)); }

// Blends the bounds with one random draw. f is the weight of min: a masked draw of 0 returns max,
// and the largest, 8388607, rounds to f = 1 and returns min. For min 2 and max 6, a draw of
// 4194304 gives f of about 0.5 and a result of about 4. The bounds may come in either order.
float Random_Range(float min, float max)
{
    // The float just above 2^-23, so the largest draw weighs slightly more
    // than one and max itself can come out.
    constexpr float kScale = 1.1920930e-7f;
    const float f = static_cast<float>(DrawEngineRandom() & 0x7fffffu) * kScale;
    return f * min + (1.0f - f) * max;
}

std::int32_t Random_RandomRangeInt(std::int32_t min, std::int32_t max)
{
    // Equal bounds would make the span 0 and the remainder below a division by zero. Returning
    // here also leaves the generator unadvanced.
    if (min == max)
        return min;
    // The span is taken unsigned so the full int range does not overflow.
    const std::uint32_t word = DrawEngineRandom();
    // min can come out, max cannot. For min -2 and max 3 the span is 5; a word of 13 leaves 3,
    // giving 1.
    if (min < max)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(min) +
                                         word % (static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min)));
    // Reversed bounds count downwards from min, with max still excluded. For min 3 and max -2 the
    // span is 5, so a word of 13 gives 3 - 3 = 0, and results run from 3 down to -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(min) -
                                     word % (static_cast<std::uint32_t>(min) - static_cast<std::uint32_t>(max)));
}

// ---- PlayerPrefs ----

std::int32_t PlayerPrefs_TrySetInt(ScriptingStringPtr key, std::int32_t value)
{
    // A refused write comes back as 0, not as an exception, so the script side has to test it.
    return SetPreferenceInt(ScriptingStringToUTF8(key), value) ? 1 : 0;
}

std::int32_t PlayerPrefs_TrySetFloat(ScriptingStringPtr key, float value)
{
    return SetPreferenceFloat(ScriptingStringToUTF8(key), value) ? 1 : 0;
}

std::int32_t PlayerPrefs_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return SetPreferenceString(ScriptingStringToUTF8(key), ScriptingStringToUTF8(value)) ? 1 : 0;
}

std::int32_t PlayerPrefs_GetInt(ScriptingStringPtr key, std::int32_t defaultValue)
{
    return GetPreferenceInt(ScriptingStringToUTF8(key), defaultValue);
}

float PlayerPrefs_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return GetPreferenceFloat(ScriptingStringToUTF8(key), defaultValue);
}

ScriptingStringPtr PlayerPrefs_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    // The result is a newly made script string even when the default is used, so callers must not
    // expect their own reference back. It is built from a C string and ends at the first zero
    // character.
    return NewScriptingString(
        GetPreferenceString(ScriptingStringToUTF8(key), ScriptingStringToUTF8(defaultValue)).c_str());
}

std::int32_t PlayerPrefs_HasKey(ScriptingStringPtr key) { return HasPreferenceKey(ScriptingStringToUTF8(key)) ? 1 : 0; }
void PlayerPrefs_DeleteKey(ScriptingStringPtr key) { DeletePreferenceKey(ScriptingStringToUTF8(key)); }
void PlayerPrefs_DeleteAll() { DeleteAllPreferences(); }
// The setters and deletions above do not call this; scripts ask for the sync themselves.
void PlayerPrefs_Save() { SyncPreferences(); }
