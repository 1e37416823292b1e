#pragma once
// InputManager: the global manager (table slot 1) that holds the configured
// virtual axes and the raw input state of the current frame: held keys and
// buttons with their down and up edges, mouse position and movement, scroll
// movement, joystick axes, typed text and the IME state. Platform code writes
// the raw state; the frame loop turns it into axis values (ProcessAxes) and
// clears the per-frame parts (EndFrame); scripts and the GUI read.
//
// Keys, mouse buttons and joystick buttons share one code space of 570 codes
// with a fixed name each (KeyCodeToName, KeyNameToCode).
//
// Main thread only; no locks. Key codes given to SetKeyState must lie in
// 0..569 (callers validate; debug builds assert); joystick reads and writes
// outside the arrays answer 0 or do nothing.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/InputAxis.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

constexpr int kKeyCodeCount = 570;
constexpr int kMouseButtonKeyCode = 323;
constexpr int kJoystickArrayCount = 12;
constexpr int kJoystickAxisCount = 28;

// The table name of a code, "" for 0 and for codes outside 0..569.
const char* KeyCodeToName(int code);
// 0 for null, "" and names not in the table (case-sensitive). Works after
// InputManagerClassInit built the name map.
int KeyNameToCode(const char* name);

class InputManager : public GlobalGameManager
{
    ORVAN_OBJECT_CLASS(InputManager, GlobalGameManager, 13, "InputManager", false)
    // Class version 2: "m_Axes". Data of version 1 or older gets the
    // "Submit" and "Cancel" axes appended after its own.
    ORVAN_DECLARE_SERIALIZE(InputManager)

public:
    // Runs as the consistency check after loading: all input state cleared.
    void CheckConsistency() override { ClearInputState(); }
    // Drops every axis and installs the 18 default axes.
    void Reset() override;

    void SetKeyState(int code, bool pressed);
    // Held now or went down this frame, so a press and release between two
    // frames is still seen in that frame. Codes outside 0..569 answer false.
    bool IsKeyPressed(int code) const;
    bool IsKeyDown(int code) const;
    bool IsKeyUp(int code) const;
    bool IsKeyHeld(int code) const;

    void SetJoystickAxis(int joystick, int axis, float value);
    float GetJoystickAxis(int joystick, int axis) const;

    // Once per frame while playing: combines the joysticks into array 0, then
    // updates every axis with the time manager's active delta (0 without a
    // time manager).
    void ProcessAxes();
    void ProcessAxes(float deltaTime);
    // End of every frame: key edges, deltas and typed text cleared.
    void EndFrame();
    void ClearInputState();

    float GetAxis(const char* name) const;
    float GetAxisRaw(const char* name) const;
    bool GetButtonDown(const char* name) const;

    void MakeDefaultAxes();
    // The three axes of "Submit", "Submit" and "Cancel" (also appended when
    // reading data of class version 1 or older).
    void AddSubmitCancelAxes();

    dynamic_array<InputAxis>& GetAxes() { return m_Axes; }
    const dynamic_array<InputAxis>& GetAxes() const { return m_Axes; }

    const Vector2f& GetMouseDelta() const { return m_MouseDelta; }
    void SetMouseDelta(const Vector2f& delta) { m_MouseDelta = delta; }
    const Vector2f& GetScrollDelta() const { return m_ScrollDelta; }
    void SetScrollDelta(const Vector2f& delta) { m_ScrollDelta = delta; }
    const Vector2f& GetMousePosition() const { return m_MousePosition; }
    void SetMousePosition(const Vector2f& position) { m_MousePosition = position; }
    LabelledString& GetInputString() { return m_InputString; }
    LabelledString& GetCompositionString() { return m_CompositionString; }
    const Vector2f& GetCompositionCursorPos() const { return m_CompositionCursorPos; }
    void SetCompositionCursorPos(const Vector2f& position) { m_CompositionCursorPos = position; }
    int GetIMECompositionMode() const { return m_IMECompositionMode; }
    void SetIMECompositionMode(int mode) { m_IMECompositionMode = mode; }
    bool GetQuitRequested() const { return m_QuitRequested; }
    void SetQuitRequested(bool requested) { m_QuitRequested = requested; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

protected:
    explicit InputManager(MemoryLabel label);
    ~InputManager() override;

private:
    static constexpr int kKeyWords = 18;

    template <class Visitor>
    float MaxMagnitude(const char* name, Visitor valueOf) const;

    dynamic_array<InputAxis> m_Axes;
    dynamic_array<std::uint32_t> m_KeyState;
    dynamic_array<std::uint32_t> m_KeyDown;
    dynamic_array<std::uint32_t> m_KeyUp;
    Vector2f m_MouseDelta;
    Vector2f m_ScrollDelta;
    Vector2f m_MousePosition;
    float m_JoystickAxes[kJoystickArrayCount][kJoystickAxisCount] = {};
    LabelledString m_InputString;
    LabelledString m_CompositionString;
    Vector2f m_CompositionCursorPos;
    int m_IMECompositionMode = 0;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

// Slot 1 of the global manager table; null before the managers are loaded.
InputManager* GetInputManager();

// Class-wide start-up and shutdown: build and free the key-name map.
void InputManagerClassInit();
void InputManagerClassCleanup();
// Enters InputManager into the class registration table (class id 13) with
// its class-wide callbacks.
void RegisterInputManagerClass();
