#pragma once
// The argument records of the two style draw calls, in the layout the
// script side fills them (a pointer-sized style pointer first, then 4-byte
// fields).

#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"

#include <cstdint>

struct GUIDrawArguments
{
    std::intptr_t style;
    Rectf position;
    std::int32_t isHover;
    std::int32_t isActive;
    std::int32_t on;
    std::int32_t hasKeyboardFocus;
};

struct GUIDrawWithTextSelectionArguments
{
    std::intptr_t style;
    Rectf position;
    std::int32_t firstPosition;
    std::int32_t lastPosition;
    ColorRGBAf cursorColor;
    ColorRGBAf selectionColor;
    std::int32_t isHover;
    std::int32_t isActive;
    std::int32_t on;
    std::int32_t hasKeyboardFocus;
    std::int32_t drawSelectionAsComposition;
};
