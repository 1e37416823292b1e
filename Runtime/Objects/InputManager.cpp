/*
 * Keeps the raw input of the current frame and turns it into values looked up by axis name. Key
 * changes set bits in three parallel bit arrays (held, down edge, up edge); ProcessAxes merges the
 * joysticks and updates the axes, and EndFrame wipes edges and deltas, so those must be read
 * before it. The key-name map built by InputManagerClassInit has to exist before a manager is
 * constructed or reset, because the default axes look up their keys by name and a missing map
 * gives code 0.
 */
#include "Runtime/Objects/InputManager.h"

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// The names of the codes that are not generated: (code, name).
struct NamedKey
{
    int code;
    const char* name;
};
constexpr NamedKey kNamedKeys[] = {
    {8, "backspace"},    {9, "tab"},          {12, "clear"},        {13, "return"},       {19, "pause"},
    {27, "escape"},      {32, "space"},       {127, "delete"},      {266, "[.]"},         {267, "[/]"},
    {268, "[*]"},        {269, "[-]"},        {270, "[+]"},         {271, "enter"},       {272, "equals"},
    {273, "up"},         {274, "down"},       {275, "right"},       {276, "left"},        {277, "insert"},
    {278, "home"},       {279, "end"},        {280, "page up"},     {281, "page down"},   {300, "numlock"},
    {301, "caps lock"},  {302, "scroll lock"}, {303, "right shift"}, {304, "left shift"}, {305, "right ctrl"},
    {306, "left ctrl"},  {307, "right alt"},  {308, "left alt"},    {309, "right cmd"},   {310, "left cmd"},
    {311, "left super"}, {312, "right super"}, {313, "alt gr"},     {314, "compose"},     {315, "help"},
    {316, "print screen"}, {317, "sys req"},  {318, "break"},       {319, "menu"},        {320, "power"},
    {321, "euro"},       {322, "undo"},
};

// Includes the terminator: the longest generated name, "joystick 11 button 19", needs 22 bytes.
// snprintf would cut a longer name short.
constexpr int kMaxKeyNameLength = 24;

// kKeyNames: the name of every code, built once per process.
struct KeyNameTable
{
    char names[kKeyCodeCount][kMaxKeyNameLength];

    // The array is zero-filled first, so a code that gets no name in this constructor keeps "".
    KeyNameTable() : names{}
    {
        // Printable characters are named by themselves, so 97 is "a". Uppercase letters (65 to 90)
        // and the percent sign (37) stay unnamed, which makes a lookup of "A" answer 0.
        for (int code = 33; code <= 122; ++code)
        {
            const bool upperCase = code >= 65 && code <= 90;
            if (code <= 64 || code >= 91)
                if (code != 37 && !upperCase)
                    names[code][0] = static_cast<char>(code);
        }
        for (int i = 0; i < 96; ++i)
            std::snprintf(names[160 + i], kMaxKeyNameLength, "world %d", i);
        for (int i = 0; i < 10; ++i)
            std::snprintf(names[256 + i], kMaxKeyNameLength, "[%d]", i);
        for (int i = 0; i < 15; ++i)
            std::snprintf(names[282 + i], kMaxKeyNameLength, "f%d", i + 1);
        // Mouse buttons 0 to 6 fill codes 323 to 329, directly below the joystick buttons at 330,
        // so there is no room for an eighth.
        for (int i = 0; i < 7; ++i)
            std::snprintf(names[kMouseButtonKeyCode + i], kMaxKeyNameLength, "mouse %d", i);
        for (int i = 0; i < 20; ++i)
            std::snprintf(names[330 + i], kMaxKeyNameLength, "joystick button %d", i);
        // Each joystick takes 20 codes from 350 on: joystick 2 button 3 is 350 + 20 + 3 = 373, and
        // joystick 11 button 19 is 569, the last code of the table.
        for (int joystick = 1; joystick <= 11; ++joystick)
            for (int button = 0; button < 20; ++button)
                std::snprintf(names[350 + 20 * (joystick - 1) + button], kMaxKeyNameLength, "joystick %d button %d",
                              joystick, button);
        for (const NamedKey& key : kNamedKeys)
            std::snprintf(names[key.code], kMaxKeyNameLength, "%s", key.name);
    }
};

const KeyNameTable& GetKeyNameTable()
{
    static const KeyNameTable s_Table;
    return s_Table;
}

// Orders names by their text. The default order of const char* compares addresses and would miss
// an equal string held elsewhere.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using KeyNameMap = LabelledMap<const char*, int, kMemResource, NameLess>;
// Null before InputManagerClassInit and after InputManagerClassCleanup; meanwhile every name
// lookup answers 0.
KeyNameMap* s_KeyNameMap = nullptr;

void BuildKeyNameMap(KeyNameMap& map)
{
    const KeyNameTable& table = GetKeyNameTable();
    // The map's keys point into the static table, which outlives the map, so no text is copied.
    // Unnamed codes share the key "" and overwrite one another; that entry is never reached, since
    // KeyNameToCode rejects "" before searching.
    for (int code = 0; code < kKeyCodeCount; ++code)
        map[table.names[code]] = code;
}

// Code 325 lives in word 10, bit 5, because 325 = 10 * 32 + 5. The range check is here because the
// public key queries pass their codes on unchecked.
bool TestBit(const dynamic_array<std::uint32_t>& bits, int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return false;
    return (bits[static_cast<std::size_t>(code) / 32] & (1u << (code % 32))) != 0;
}

// Leaves the range check to SetKeyState, its caller. The 18 words hold 576 bits, enough for the
// 570 codes.
void SetBit(dynamic_array<std::uint32_t>& bits, int code, bool value)
{
    std::uint32_t& word = bits[static_cast<std::size_t>(code) / 32];
    const std::uint32_t mask = 1u << (code % 32);
    word = value ? (word | mask) : (word & ~mask);
}

void ClearBits(dynamic_array<std::uint32_t>& bits)
{
    for (std::uint32_t& word : bits)
        word = 0;
}

InputAxis MakeButtonAxis(const char* name, const char* positive, const char* altPositive)
{
    InputAxis axis(name);
    axis.MakeButton(KeyNameToCode(positive), KeyNameToCode(altPositive));
    return axis;
}
} // namespace

const char* KeyCodeToName(int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return "";
    return GetKeyNameTable().names[code];
}

int KeyNameToCode(const char* name)
{
    if (name == nullptr || name[0] == '\0' || s_KeyNameMap == nullptr)
        return 0;
    KeyNameMap::const_iterator it = s_KeyNameMap->find(name);
    return it != s_KeyNameMap->end() ? it->second : 0;
}

void InputManagerClassInit()
{
    if (s_KeyNameMap != nullptr)
        return;
    // Raw labelled memory plus placement new, so cleanup has to call the destructor itself and
    // then free the block under the same label.
    void* memory = LabelledNew(sizeof(KeyNameMap), kMemResource, alignof(KeyNameMap), "", 0);
    s_KeyNameMap = new (memory) KeyNameMap();
    BuildKeyNameMap(*s_KeyNameMap);
}

void InputManagerClassCleanup()
{
    if (s_KeyNameMap == nullptr)
        return;
    s_KeyNameMap->~KeyNameMap();
    LabelledFree(s_KeyNameMap, kMemResource);
    s_KeyNameMap = nullptr;
}

InputManager::InputManager(MemoryLabel label)
    : GlobalGameManager(label),
      m_Axes(kMemInput),
      m_KeyState(kKeyWords, 0u, kMemDefault),
      m_KeyDown(kKeyWords, 0u, kMemDefault),
      m_KeyUp(kKeyWords, 0u, kMemDefault),
      m_InputString(kMemInput),
      m_CompositionString(kMemInput)
{
    MakeDefaultAxes();
}

InputManager::~InputManager() = default;

void InputManager::Reset()
{
    GlobalGameManager::Reset();
    // MakeDefaultAxes only appends, so the old axes have to go first or the defaults would pile up
    // behind them. Key and joystick state is left as it is.
    while (!m_Axes.empty())
        m_Axes.pop_back();
    m_CompositionString.clear();
    MakeDefaultAxes();
}

void InputManager::MakeDefaultAxes()
{
    InputAxis horizontal("Horizontal");
    horizontal.MakeKeyAxis(KeyNameToCode("right"), KeyNameToCode("left"), KeyNameToCode("d"), KeyNameToCode("a"));
    m_Axes.push_back(horizontal);
    InputAxis vertical("Vertical");
    vertical.MakeKeyAxis(KeyNameToCode("up"), KeyNameToCode("down"), KeyNameToCode("w"), KeyNameToCode("s"));
    m_Axes.push_back(vertical);

    // A null alternative name becomes code 0, the value of an unassigned button; "mouse 0" becomes
    // 323.
    m_Axes.push_back(MakeButtonAxis("Fire1", "left ctrl", "mouse 0"));
    m_Axes.push_back(MakeButtonAxis("Fire2", "left alt", "mouse 1"));
    m_Axes.push_back(MakeButtonAxis("Fire3", "left shift", "mouse 2"));
    m_Axes.push_back(MakeButtonAxis("Jump", "space", nullptr));

    const char* const mouseNames[] = {"Mouse X", "Mouse Y", "Mouse ScrollWheel"};
    for (int i = 0; i < 3; ++i)
    {
        InputAxis mouse(mouseNames[i]);
        mouse.MakeMouseAxis(i);
        m_Axes.push_back(mouse);
    }

    // These repeat names already used by the key axes on purpose of lookup: MaxMagnitude scans all
    // axes of a name, so "Horizontal" answers with whichever of keys and joystick is deflected
    // further.
    InputAxis joystickHorizontal("Horizontal");
    joystickHorizontal.MakeJoystickAxis(0);
    m_Axes.push_back(joystickHorizontal);
    InputAxis joystickVertical("Vertical");
    joystickVertical.MakeJoystickAxis(1);
    joystickVertical.invert = true;
    m_Axes.push_back(joystickVertical);

    m_Axes.push_back(MakeButtonAxis("Fire1", "joystick button 0", nullptr));
    m_Axes.push_back(MakeButtonAxis("Fire2", "joystick button 1", nullptr));
    m_Axes.push_back(MakeButtonAxis("Fire3", "joystick button 2", nullptr));
    m_Axes.push_back(MakeButtonAxis("Jump", "joystick button 3", nullptr));

    AddSubmitCancelAxes();
}

void InputManager::AddSubmitCancelAxes()
{
    m_Axes.push_back(MakeButtonAxis("Submit", "return", "joystick button 0"));
    m_Axes.push_back(MakeButtonAxis("Submit", "enter", "space"));
    m_Axes.push_back(MakeButtonAxis("Cancel", "escape", "joystick button 1"));
}

void InputManager::SetKeyState(int code, bool pressed)
{
    ASSERT(code >= 0 && code < kKeyCodeCount, "InputManager: key code out of range");
    if (code < 0 || code >= kKeyCodeCount)
        return;
    if (pressed)
    {
        // The held bit must be tested before it is changed. A repeated press of a held key
        // therefore records no second down edge, and releasing a key that is not held records no
        // up edge. A press and release within one frame leaves both edges set and the held bit
        // clear.
        if (!TestBit(m_KeyState, code))
            SetBit(m_KeyDown, code, true);
        SetBit(m_KeyState, code, true);
    }
    else
    {
        if (TestBit(m_KeyState, code))
            SetBit(m_KeyUp, code, true);
        SetBit(m_KeyState, code, false);
    }
}

bool InputManager::IsKeyPressed(int code) const
{
    return TestBit(m_KeyState, code) || TestBit(m_KeyDown, code);
}

bool InputManager::IsKeyDown(int code) const
{
    return TestBit(m_KeyDown, code);
}

bool InputManager::IsKeyUp(int code) const
{
    return TestBit(m_KeyUp, code);
}

bool InputManager::IsKeyHeld(int code) const
{
    return TestBit(m_KeyState, code);
}

void InputManager::SetJoystickAxis(int joystick, int axis, float value)
{
    // Array 0 is accepted too, but ProcessAxes rebuilds it from arrays 1 to 11, so a value written
    // there lasts only until the next call.
    if (joystick < 0 || joystick >= kJoystickArrayCount || axis < 0 || axis >= kJoystickAxisCount)
        return;
    m_JoystickAxes[joystick][axis] = value;
}

float InputManager::GetJoystickAxis(int joystick, int axis) const
{
    if (joystick < 0 || joystick >= kJoystickArrayCount || axis < 0 || axis >= kJoystickAxisCount)
        return 0.0f;
    return m_JoystickAxes[joystick][axis];
}

void InputManager::ProcessAxes()
{
    const TimeManager* time = GetTimeManager();
    ProcessAxes(time != nullptr ? time->GetDeltaTime() : 0.0f);
}

void InputManager::ProcessAxes(float deltaTime)
{
    // Array 0 is cleared first, otherwise a stick that returned to the centre would keep last
    // frame's value. With 0.5 on joystick 1 and -0.8 on joystick 2 the result is -0.8: the sign
    // survives. The axes update afterwards, so reads of array 0 see this frame's result.
    float* combined = m_JoystickAxes[0];
    for (int k = 0; k < kJoystickAxisCount; ++k)
        combined[k] = 0.0f;
    // The value of greatest magnitude wins; ties keep the earlier joystick.
    for (int j = 1; j < kJoystickArrayCount; ++j)
        for (int k = 0; k < kJoystickAxisCount; ++k)
            if (std::fabs(m_JoystickAxes[j][k]) > std::fabs(combined[k]))
                combined[k] = m_JoystickAxes[j][k];

    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

// Held keys, joystick values, the mouse position and the composition string carry over to the next
// frame; movement and edges must be reported anew.
void InputManager::EndFrame()
{
    ClearBits(m_KeyDown);
    ClearBits(m_KeyUp);
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
    m_InputString.clear();
}

void InputManager::ClearInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.m_Value = 0.0f;
    // Held bits are dropped without recording an up edge. If such a key is released later,
    // SetKeyState finds it not held and records none either.
    ClearBits(m_KeyState);
    ClearBits(m_KeyDown);
    ClearBits(m_KeyUp);
    for (float(&joystick)[kJoystickAxisCount] : m_JoystickAxes)
        for (float& value : joystick)
            value = 0.0f;
    m_MouseDelta = Vector2f();
    m_ScrollDelta = Vector2f();
}

template <class Visitor>
float InputManager::MaxMagnitude(const char* name, Visitor valueOf) const
{
    const std::uint32_t hash = StringHash32(name);
    float result = 0.0f;
    for (const InputAxis& axis : m_Axes)
    {
        // The hash rejects most other names cheaply and the text comparison settles collisions.
        // The comparison treats a null name as "".
        if (axis.m_NameHash != hash || std::strcmp(axis.m_Name.c_str(), name != nullptr ? name : "") != 0)
            continue;
        const float value = valueOf(axis);
        // The comparison is strict, so on a tie the earlier axis in the list wins: -1 followed by
        // 1 gives -1. Without a matching axis the result stays 0.
        if (std::fabs(value) > std::fabs(result))
            result = value;
    }
    return result;
}

float InputManager::GetAxis(const char* name) const
{
    return MaxMagnitude(name, [](const InputAxis& axis) { return axis.m_Value; });
}

float InputManager::GetAxisRaw(const char* name) const
{
    return MaxMagnitude(name, [](const InputAxis& axis) {
        // Only key axes have their raw value read here; mouse and joystick axes answer the same
        // value as GetAxis.
        return axis.type == static_cast<int>(InputAxisType::KeyOrMouseButton) ? axis.m_RawValue : axis.m_Value;
    });
}

bool InputManager::GetButtonDown(const char* name) const
{
    const std::uint32_t hash = StringHash32(name);
    for (const InputAxis& axis : m_Axes)
    {
        if (axis.type != static_cast<int>(InputAxisType::KeyOrMouseButton) || axis.m_NameHash != hash ||
            std::strcmp(axis.m_Name.c_str(), name != nullptr ? name : "") != 0)
            continue;
        // Reads the down edges directly, so the answer does not depend on ProcessAxes having run.
        // Unassigned buttons hold code 0, which SetKeyState accepts, so this relies on code 0 not
        // being reported as a key press.
        if (IsKeyDown(axis.positiveButton) || IsKeyDown(axis.negativeButton) || IsKeyDown(axis.altPositiveButton) ||
            IsKeyDown(axis.altNegativeButton))
            return true;
    }
    return false;
}

template <class TransferFunction>
void InputManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Axes, "m_Axes", 0x800);
    if constexpr (TransferFunction::kIsReading)
    {
        // This has to follow the transfer of m_Axes so that the three axes land behind the stored
        // ones. Data of version 2 already holds its full list and gets nothing added.
        if (transfer.IsVersionOrOlder(1))
            AddSubmitCancelAxes();
    }
}

ORVAN_IMPLEMENT_SERIALIZE(InputManager)
// Also reachable directly, for the records that embed or copy the manager.
template void InputManager::Transfer(StreamWriteTransfer&);
// The template's body is visible only in this source file, so a transfer type that other code uses
// directly needs its own instantiation here.
template void InputManager::Transfer(StreamReadTransfer&);
template void InputManager::Transfer(ReferenceRemapTransfer&);
template void InputManager::Transfer(TypeTreeBuildTransfer&);
template void InputManager::Transfer(StreamReadSwapTransfer&);
template void InputManager::Transfer(TypeTreeReadTransfer&);

InputManager* GetInputManager()
{
    // The cast is unchecked: it relies on slot 1 holding an InputManager or null, and null passes
    // through as null.
    return static_cast<InputManager*>(GetGlobalManager(ManagerContext::kInputManager));
}

void RegisterInputManagerClass()
{
    RegisterClassCallbacks(InputManager::kClassID, &ObjectClass<InputManager>::RegisterRTTI, &InputManagerClassInit,
                           nullptr, &InputManagerClassCleanup);
}
