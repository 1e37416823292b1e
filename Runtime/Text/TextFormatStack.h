#pragma once
// TextFormatStack: the stack of text formats that text layout pushes and pops
// while it walks rich-text tags; it starts with one base record.
//
// Not synchronised: one layout pass owns it.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

// One 32-byte format record.
struct TextFormat
{
    std::int32_t m_Style = 0;
    // Chosen by the creator: -1 from the font's layout, the text generator's
    // own value otherwise.
    std::int32_t m_Value = 0;
    std::int32_t m_Size = 0;
    std::uint32_t m_Words[3] = {0, 0, 0};
    float m_Factors[2] = {1.0f, 1.0f};
};
static_assert(sizeof(TextFormat) == 32, "format records are 32 bytes");

using TextFormatStack = dynamic_array<TextFormat>;

// An empty stack with the one base record {style, value, size, 0, 0, 0, 1, 1}.
TextFormatStack CreateTextFormatStack(int value, int size, int style);
