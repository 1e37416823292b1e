#pragma once
// InputAxis: one configured virtual axis of the input manager ("Horizontal",
// "Fire1", ...): which keys, mouse movement or joystick axis drive it and how
// its value moves (sensitivity, gravity, dead zone, snap, invert). Several
// axes may share a name; queries by name combine them.
//
// Main thread, owned by the InputManager's axis list. Key codes are held in
// memory; the serialized form names keys by their table names.

#include "Runtime/Core/Containers/LabelledString.h"

#include <cstdint>

class InputManager;

enum class InputAxisType : int
{
    KeyOrMouseButton = 0,
    MouseMovement = 1,
    JoystickAxis = 2,
};

class InputAxis
{
public:
    InputAxis();
    explicit InputAxis(const char* name);
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;
    virtual ~InputAxis() = default;

    // Moves the value for this frame from the manager's raw state; deltaTime
    // is the active (scaled) frame delta.
    virtual void Update(const InputManager& input, float deltaTime);

    // Presets: each sets only the fields it names.
    void MakeKeyAxis(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouseAxis(int axis);
    void MakeJoystickAxis(int axis);

    // Sets the name and its hash.
    void SetName(const char* name);
    const LabelledString& GetName() const { return m_Name; }
    std::uint32_t GetNameHash() const { return m_NameHash; }
    // Recomputes the hash from the name (after reading).
    void UpdateNameHash();

    // Class version 3. Keys are stored by name and read back as codes (names
    // not in the key table become 0); every visit recomputes the name hash.
    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float GetValue() const { return m_Value; }
    float GetRawValue() const { return m_RawValue; }
    void SetValue(float value) { m_Value = value; }

    LabelledString m_Name;
    std::uint32_t m_NameHash = 0;
    LabelledString descriptiveName;
    LabelledString descriptiveNegativeName;
    int positiveButton = 0;
    int negativeButton = 0;
    int altPositiveButton = 0;
    int altNegativeButton = 0;
    int joyNum = 0;
    int type = 0;
    float m_Value = 0.0f;
    float m_RawValue = 0.0f;
    int axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    void ApplyGravity(float deltaTime);
};
