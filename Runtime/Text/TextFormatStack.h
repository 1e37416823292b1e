#pragma once
// TextFormatStack: the stack of text formats that text layout and the glyph
// request push and pop while they walk rich-text tags. Its bottom entry
// holds the caller's colour, size and style and is never popped by
// well-formed markup.
//
// Not synchronised: one layout pass owns it.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>

struct RichTextTag;

// One 32-byte format record.
struct TextFormat
{
    // FontStyle bits: 1 bold, 2 italic.
    std::int32_t style = 0;
    // Packed RGBA, red in the lowest byte.
    std::uint32_t color = 0xFFFFFFFFu;
    std::int32_t size = 0;
    std::int32_t material = 0;
    // Texture rectangle of an inline quad.
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
};
static_assert(sizeof(TextFormat) == 32, "format records are 32 bytes");

class TextFormatStack
{
public:
    TextFormatStack(std::uint32_t color, int size, int style);

    // An end tag pops the top entry; an opening tag pushes a copy of it
    // with the tag's style bits, colour, size and material applied.
    void Apply(const RichTextTag& tag);

    const TextFormat& Top() const { return m_Entries.back(); }
    std::size_t size() const { return m_Entries.size(); }

private:
    dynamic_array<TextFormat> m_Entries{kMemDynamicArray};
};
