#pragma once
// The per-display state of the immediate-mode GUI and what all displays
// share: eight DisplayGUIContexts (colours, enabled, changed, keyboard
// control, mouse used, the clip stack, the current event), the
// GlobalControlState (next control id, hot control, hover permission), the
// display stack that selects the current context for every script-facing
// call, and the control-id operations: ids kept stable by each behaviour's
// ControlIdList, tab-focus bookkeeping, and the per-control filtering of
// event kinds that makes disabled or clipped-away controls blind to the
// mouse.
//
// The contexts are made and destroyed by the GUI module; a display index
// outside 0 to 7 has no context (null). A push past the display stack's 128
// entries or a pop of an empty stack is refused with an error. Main thread
// only; nested dispatches for other displays see their own context.

#include "Runtime/IMGUI/ClipStack.h"
#include "Runtime/IMGUI/GUIPassState.h"
#include "Runtime/Math/ColorRGBA.h"

#include <cstdint>

class InputEvent;
struct ControlIdList;
struct WindowRegistry;

constexpr int kGUIDisplayCount = 8;

// GUI event kinds the module treats specially.
namespace GUIEventKind
{
constexpr int kMouseDown = 0;
constexpr int kMouseUp = 1;
constexpr int kMouseMove = 2;
constexpr int kMouseDrag = 3;
constexpr int kKeyDown = 4;
constexpr int kKeyUp = 5;
constexpr int kScrollWheel = 6;
constexpr int kRepaint = 7;
constexpr int kLayout = 8;
constexpr int kIgnore = 11;
constexpr int kUsed = 12;
}

// Focus types of GetControlID: 0 and 2 are never keyboard focusable.
constexpr int kFocusTypePassive = 2;

struct GlobalControlState
{
    std::int32_t nextControlId = 1;
    std::int32_t hotControl = 0;
    // Cleared while the mouse is over a window above the control drawn.
    bool hoverEnabled = true;
};

struct DisplayGUIContext
{
    // The three fields the dispatcher moves in before an event and out
    // afterwards (the display's focus state).
    std::int32_t keyboardControl = 0;
    WindowRegistry* windows = nullptr;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::int32_t enabled = 1;
    std::int32_t changed = 0;
    std::int32_t sortDepth = 0;
    std::int32_t keyboardFocusShown = 1;
    // The list of the behaviour or window whose GUI code runs; null
    // outside OnGUI.
    ControlIdList* controlIds = nullptr;
    ClipStack clipStack;
    std::int32_t mouseUsed = 0;
    GlobalControlState* shared = nullptr;
    InputEvent* currentEvent = nullptr;
    bool ownsEvent = false;
    std::int32_t displayIndex = 0;
    std::int32_t onGUIDepth = 0;
    float pixelsPerPoint = 1.0f;
};

// Makes the display's context (attaching the shared state, made on first
// use) with an owned empty event of that display; a context already there
// stays. Destroy frees an owned event and the context; DestroyGlobalControlState
// frees the shared state once every context is gone.
void CreateGUIContext(int displayIndex);
void DestroyGUIContext(int displayIndex);
void DestroyGlobalControlState();
GlobalControlState& GetGlobalControlState();

// Read by the inlined lookups below, which every script-facing GUI call
// makes; written by GUIState.cpp alone.
namespace GUIStateStorage
{
    constexpr int kDisplayStackSize = 128;
    extern DisplayGUIContext* g_Contexts[kGUIDisplayCount];
    extern std::int32_t g_DisplayStack[kDisplayStackSize];
    extern int g_DisplayStackTop;
}

inline DisplayGUIContext* GetGUIContext(int displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount ? GUIStateStorage::g_Contexts[displayIndex] : nullptr;
}
inline int GetCurrentGUIDisplay()
{
    return GUIStateStorage::g_DisplayStackTop >= 0 ? GUIStateStorage::g_DisplayStack[GUIStateStorage::g_DisplayStackTop] : 0;
}
// The context of the display on top of the display stack (display 0 when it
// is empty); null when the module made no contexts.
inline DisplayGUIContext* GetCurrentGUIContextOrNull() { return GetGUIContext(GetCurrentGUIDisplay()); }
DisplayGUIContext& GetCurrentGUIContext();

// False (with an error, nothing stored) when the stack is full.
bool PushGUIDisplay(int displayIndex);
// The display popped; 0 (with an error) when the stack is empty.
int PopGUIDisplay();

// Colours white, enabled, unchanged, sort depth 1, the list reset, one
// level deeper; End undoes the list and the level.
void BeginOnGUI(DisplayGUIContext& context, ControlIdList& controlIds);
void EndOnGUI(DisplayGUIContext& context);

// The n-th control with a hint in an OnGUI call gets the same id in every
// event while the sequence of hints stays; -1 during a used event; outside
// OnGUI a fresh id. The rect form records focusable controls' rectangles.
int GetControlID(DisplayGUIContext& context, int hint, int focusType);
int GetControlID(DisplayGUIContext& context, int hint, int focusType, const Rectf& rect);

// The event kind a control or the context sees (ignore where it must not
// react).
int GetTypeForControl(const DisplayGUIContext& context, const InputEvent& event, int controlId);
int GetEventTypeForContext(const DisplayGUIContext& context, const InputEvent& event);

// The record becomes the current event, not owned; an owned one is freed.
void SetNativeEvent(DisplayGUIContext& context, InputEvent* event);

// The real time (seconds since start-up) of the display's last mouse-down,
// mouse-up or key-down, which the cursor blink starts from; 0 before any.
float GetLastInputTime(int displayIndex);
void SetLastInputTime(int displayIndex, float seconds);

// Moves the keyboard control to the next (or previous) focusable control
// across the lists, wrapping around; 0 when there is none.
void ChooseNextKeyboardControl(DisplayGUIContext& context, ControlIdList* const* lists, int count, bool forward);
