#pragma once
// InputEvent: one input event of the immediate-mode GUI (mouse, key, repaint,
// layout, used, ...). An event owns a private copy of its command name:
// copying duplicates it, destruction frees it.
//
// Any thread may hold events; the GUI event queue uses them on the main
// thread.

#include "Runtime/Math/Vector2f.h"

#include <cstdint>

class InputEvent
{
public:
    // The event types the engine itself tests.
    static constexpr int kMouseDown = 0;
    static constexpr int kMouseUp = 1;
    static constexpr int kMouseMove = 2;
    static constexpr int kMouseDrag = 3;
    static constexpr int kUsed = 12;
    static constexpr int kIgnore = 11;
    static constexpr int kIgnoredByQueue = 16;

    // An empty event (type 11, every field zero) of that display.
    explicit InputEvent(int display = 0) : displayIndex(display) {}
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    // Stores a copy of the text (null clears it).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return m_CommandName; }

    // The layout is fixed: the script-side event reads these fields in this
    // order.
    std::int32_t type = kIgnore;
    std::int32_t modifiers = 0;
    Vector2f mousePosition;
    Vector2f delta;
    // Pointer button and click count, pressure and a value kept for the GUI.
    std::int32_t button = 0;
    std::int32_t clickCount = 0;
    float pressure = 0.0f;
    float reserved = 0.0f;
    std::uint16_t character = 0;
    std::uint16_t keyCode = 0;
    std::int32_t displayIndex = 0;

private:
    char* m_CommandName = nullptr;
};
