#pragma once
// What the GUI tests of this folder observe beside the engine's own GUI
// natives: the styles drawn (the draw call is watched, not carried out),
// the repaint requests, and a fake calendar clock the tests move. Events,
// the hot control and styles are the engine's: each display's GUI context
// is made by Reset, and Refresh puts an event's record through the
// context's clip frame, as the dispatcher does before OnGUI code sees it.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Objects/InputEvent.h"

#include <cstdint>
#include <vector>

namespace GUITestNatives
{
    struct State
    {
        std::int32_t repaintRequests = 0;
        // Styles drawn, by their native record.
        std::vector<const ::GUIStyle*> drawn;
        std::uint64_t clockMs = 1'000'000;
    };
    State& Get();
    // Back to the start: fresh GUI contexts and shared state, the fake
    // clock installed.
    void Reset();
    // The engine's record of a script event.
    InputEvent& RecordOf(const void* scriptEvent);
    // After a test changed a record: its context sees it as the current
    // event, inside a fresh clip frame.
    void Refresh(InputEvent& record);
}
