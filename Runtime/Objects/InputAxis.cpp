/*
 * Turns joystick, mouse or key input into one value per axis and stores the settings that control
 * this. The Make methods fill in settings for one kind of input, and Update then picks its branch
 * by type. For keys, m_Value carries over from call to call and moves gradually, so Update depends
 * on its own last result; joystick and mouse values are worked out afresh. m_NameHash has to
 * follow m_Name, so the code here that sets or reads the name ends in UpdateNameHash.
 */
#include "Runtime/Objects/InputAxis.h"

#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/InputManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace
{
// The flag that stored files carry on the key, sensitivity and type fields.
constexpr TransferMetaFlags kAxisFieldMetaFlag = 0x800;

// Keys are stored by name, not by number. The name is filled in only when writing, and code
// changes only when reading, so other transfers leave the axis as it is.
template <class TransferFunction>
void TransferKey(TransferFunction& transfer, int& code, const char* name)
{
    LabelledString keyName(kMemTempAlloc);
    if constexpr (TransferFunction::kIsWriting)
        keyName = KeyCodeToName(code);
    transfer.Transfer(keyName, name, kAxisFieldMetaFlag);
    if constexpr (TransferFunction::kIsReading)
        code = KeyNameToCode(keyName.c_str());
}
} // namespace

template <class TransferFunction>
void InputAxis::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(descriptiveName, "descriptiveName");
    transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
    TransferKey(transfer, negativeButton, "negativeButton");
    TransferKey(transfer, positiveButton, "positiveButton");
    TransferKey(transfer, altNegativeButton, "altNegativeButton");
    TransferKey(transfer, altPositiveButton, "altPositiveButton");
    transfer.Transfer(gravity, "gravity");
    transfer.Transfer(dead, "dead");
    transfer.Transfer(sensitivity, "sensitivity", kAxisFieldMetaFlag);
    transfer.Transfer(snap, "snap");
    transfer.Transfer(invert, "invert");
    transfer.Align();
    transfer.Transfer(type, "type", kAxisFieldMetaFlag);
    transfer.Transfer(axis, "axis");
    transfer.Transfer(joyNum, "joyNum");
    // A read may have replaced m_Name, so the hash is computed again.
    UpdateNameHash();
}

template void InputAxis::Transfer(StreamWriteTransfer&);
template void InputAxis::Transfer(StreamReadTransfer&);
template void InputAxis::Transfer(ReferenceRemapTransfer&);
template void InputAxis::Transfer(TypeTreeBuildTransfer&);
template void InputAxis::Transfer(StreamReadSwapTransfer&);
template void InputAxis::Transfer(TypeTreeReadTransfer&);

InputAxis::InputAxis() : m_Name(kMemInput), descriptiveName(kMemInput), descriptiveNegativeName(kMemInput)
{
    UpdateNameHash();
}

InputAxis::InputAxis(const char* name) : InputAxis()
{
    SetName(name);
}

void InputAxis::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
    UpdateNameHash();
}

void InputAxis::UpdateNameHash()
{
    m_NameHash = StringHash32(m_Name.c_str());
}

// At a rate of 3 per second a held key takes a third of a second from 0 to 1, and as long to fall
// back. Fields not set here, such as invert and dead, keep their values.
void InputAxis::MakeKeyAxis(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = static_cast<int>(InputAxisType::KeyOrMouseButton);
    sensitivity = 3.0f;
    gravity = 3.0f;
    snap = true;
}

// The rate of 1000 makes the value jump: a frame of 0.02 s gives a step of 20, which Update cuts
// to 1, and on release ApplyGravity goes to 0 just as fast.
void InputAxis::MakeButton(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = 0;
    altNegativeButton = 0;
    type = static_cast<int>(InputAxisType::KeyOrMouseButton);
    sensitivity = 1000.0f;
    gravity = 1000.0f;
    snap = false;
}

void InputAxis::MakeMouseAxis(int mouseAxis)
{
    type = static_cast<int>(InputAxisType::MouseMovement);
    axis = mouseAxis;
    dead = 0.0f;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystickAxis(int joystickAxis)
{
    type = static_cast<int>(InputAxisType::JoystickAxis);
    axis = joystickAxis;
    gravity = 0.0f;
    dead = 0.19f;
    sensitivity = 1.0f;
    snap = false;
    invert = false;
}

// Moves the value towards 0 without crossing it: 0.05 with a step of 0.06 would give -0.01 and is
// set to 0. With zero gravity the value stays.
void InputAxis::ApplyGravity(float deltaTime)
{
    if (gravity == 0.0f)
        return;
    const float step = gravity * deltaTime;
    if (m_Value > 0.0f)
    {
        m_Value -= step;
        if (m_Value < 0.0f)
            m_Value = 0.0f;
    }
    else if (m_Value < 0.0f)
    {
        m_Value += step;
        if (m_Value > 0.0f)
            m_Value = 0.0f;
    }
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    // Between frames the stored value of an inverted axis is in inverted
    // form; work on the uninverted value.
    if (invert)
        m_Value = -m_Value;

    switch (static_cast<InputAxisType>(type))
    {
        case InputAxisType::JoystickAxis:
        {
            const float raw = input.GetJoystickAxis(joyNum, axis);
            m_RawValue = raw;
            // The dead zone applies after sensitivity, and the rest is stretched so that the value
            // starts from 0 at its edge and still reaches 1. With dead 0.19, a v of 0.1 gives 0
            // and 0.595 gives 0.405 / 0.81 = 0.5.
            const float v = sensitivity * raw;
            if (v > 1.0f)
                m_Value = 1.0f;
            else if (v < -1.0f)
                m_Value = -1.0f;
            else if (-dead < v && v < dead)
                m_Value = 0.0f;
            else if (v > 0.0f)
                m_Value = (v - dead) / (1.0f - dead);
            else
                m_Value = -((-v - dead) / (1.0f - dead));
            break;
        }
        case InputAxisType::MouseMovement:
        {
            float raw;
            if (axis == 0)
                raw = input.GetMouseDelta().x;
            else if (axis == 1)
                raw = input.GetMouseDelta().y;
            else if (axis == 3)
                raw = input.GetScrollDelta().x;
            else
                raw = input.GetScrollDelta().y;
            m_RawValue = raw;
            // Movement is neither clamped to 1 nor scaled by deltaTime.
            m_Value = sensitivity * raw;
            break;
        }
        case InputAxisType::KeyOrMouseButton:
        {
            const bool pos = input.IsKeyPressed(positiveButton) || input.IsKeyPressed(altPositiveButton);
            const bool neg = input.IsKeyPressed(negativeButton) || input.IsKeyPressed(altNegativeButton);
            // Stays 0 when both directions or neither are held; otherwise it becomes 1 or -1 at
            // once, without the smoothing of m_Value.
            m_RawValue = 0.0f;
            if (pos && neg)
            {
                // Both held: the value stays where it is.
            }
            else if (pos)
            {
                // With snap, a change of direction spends this update on going to 0 and climbs
                // from the next one.
                if (snap && m_Value < 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value += deltaTime * sensitivity;
                    // While the value is still on the other side, gravity helps it back. From -0.5
                    // with both rates 3 and deltaTime 0.1, it goes to -0.2 and then to 0.1.
                    if (m_Value < 0.0f)
                        m_Value += deltaTime * gravity;
                }
                if (m_Value > 1.0f)
                    m_Value = 1.0f;
                m_RawValue = 1.0f;
            }
            else if (neg)
            {
                if (snap && m_Value > 0.0f)
                {
                    m_Value = 0.0f;
                }
                else
                {
                    m_Value -= deltaTime * sensitivity;
                    if (m_Value > 0.0f)
                        m_Value -= deltaTime * gravity;
                }
                if (m_Value < -1.0f)
                    m_Value = -1.0f;
                m_RawValue = -1.0f;
            }
            else
            {
                ApplyGravity(deltaTime);
            }
            break;
        }
        default:
            break;
    }

    // Back to the inverted form that the next call expects. A stored -0.5 was worked on as 0.5, so
    // a held positive key moves the stored value towards -1.
    if (invert)
    {
        m_Value = -m_Value;
        m_RawValue = -m_RawValue;
    }
}
