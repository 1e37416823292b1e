#pragma once
// Stand-ins for the immediate-mode GUI's natives, registered after the
// engine's own when the script runtime of this test program starts: event
// records, the hot control, the GUI's flags and the style accessors that
// have no native side yet (they read the real native style record). The
// calendar clock is a fake the tests move.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>
#include <string>
#include <vector>

namespace GUITestNatives
{
    struct EventRecord
    {
        std::int32_t type = 11;
        OrvanEngine::Vector2 mouse{0.0f, 0.0f};
        std::int32_t modifiers = 0;
        char16_t character = 0;
        std::int32_t keyCode = 0;
        std::int32_t displayIndex = 0;
        std::string commandName;
    };

    struct State
    {
        std::int32_t hotControl = 0;
        std::int32_t changedSets = 0;
        std::int32_t repaintRequests = 0;
        bool pageScrollbars = true;
        // Styles drawn, by their native record.
        std::vector<const ::GUIStyle*> drawn;
        EventRecord* currentNativeEvent = nullptr;
        std::uint64_t clockMs = 1'000'000;
    };
    State& Get();
    // Back to the start, with the fake clock installed.
    void Reset();
    EventRecord& RecordOf(const void* scriptEvent);
}
