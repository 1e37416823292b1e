#pragma once
// The record a behaviour (or a GUI window) keeps for the immediate-mode GUI:
// the control ids its GUI code was given, in order, with their hints, so
// that the n-th control of a hint gets the same id in every event, and the
// tab bookkeeping of the current OnGUI call (the focusable controls around
// the keyboard control), from which tab and back-tab choose the next one.
// The behaviour makes it empty on first use and frees it; only the GUI
// module fills it.
//
// Main thread.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Rectf.h"

#include <cstdint>

struct ControlIdEntry
{
    std::int32_t hint = 0;
    std::int32_t id = 0;
    bool keyboardFocusable = false;
    // Where the control was last given a rectangle; not read by the GUI.
    Rectf rect{-1.0f, -1.0f, -1.0f, -1.0f};
};

struct ControlIdList
{
    // Tab states: looking for the keyboard control, found it, found the
    // focusable control after it.
    static constexpr std::int32_t kLookingForKeyboardControl = 1;
    static constexpr std::int32_t kKeyboardControlFound = 2;
    static constexpr std::int32_t kNextControlFound = 3;

    std::int32_t tabState = kLookingForKeyboardControl;
    std::int32_t firstFocusable = -1;
    std::int32_t lastFocusable = -1;
    std::int32_t beforeKeyboardControl = -1;
    std::int32_t afterKeyboardControl = -1;
    bool holdsKeyboardControl = false;
    dynamic_array<ControlIdEntry> entries{kMemEditorGui};
    std::int32_t cursor = 0;

    // At the start of every OnGUI call: the entries stay, the bookkeeping
    // starts over.
    void Reset()
    {
        tabState = kLookingForKeyboardControl;
        firstFocusable = lastFocusable = beforeKeyboardControl = afterKeyboardControl = -1;
        holdsKeyboardControl = false;
        cursor = 0;
    }
};
