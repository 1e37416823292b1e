#pragma once
// The widget's pivot positions, shared by widgets, grids, tables and scroll
// views; the widget component itself builds on the anchored rectangle.

#include "Platform/ManagedRuntime/ManagedObject.h"

#include <cstdint>

class UIWidget
{
public:
    // x offsets left 0, centre 0.5, right 1; y offsets top 1, middle 0.5,
    // bottom 0.
    enum class Pivot : std::int32_t
    {
        TopLeft = 0,
        Top = 1,
        TopRight = 2,
        Left = 3,
        Center = 4,
        Right = 5,
        BottomLeft = 6,
        Bottom = 7,
        BottomRight = 8,
    };
};
