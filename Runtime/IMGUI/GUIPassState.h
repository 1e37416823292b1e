#pragma once
// What every script control asks before it does anything, the current
// display's OnGUI depth and the kind its current event shows, kept by the
// native side so script code reads it instead of calling for it. The kind
// holds only while `event` is the script's current event record and its raw
// kind still equals `rawType`; otherwise the script side asks the call.
// Written by GUIState.cpp alone; main thread only.

#include <cstdint>

class InputEvent;

struct GUIPassState
{
    std::int32_t guiDepth = 0;
    const InputEvent* event = nullptr;
    std::int32_t rawType = -1;
    std::int32_t eventType = -1;
};

namespace GUIStateStorage
{
    extern GUIPassState g_PassState;
}

inline const GUIPassState& GetGUIPassState() { return GUIStateStorage::g_PassState; }
// Recomputes the record from the current context; called wherever the
// depth, the current context, its event, the event's kind, the enabled flag
// or the clip stack's mouse-inside state may have changed.
void RefreshGUIPassState();
