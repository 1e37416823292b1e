#pragma once
// Rich-text markup: the tags of a UTF-16 string (where each starts, how many
// characters it spans, what it changes) and their nesting check. The tag
// characters stay in the text; the layout gives them empty quads. Markup is
// all or nothing: tags that do not nest leave no tag at all.
//
// Any thread; no state.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstdint>
#include <string>

enum RichTextTagKind : int
{
    kRichTextBold = 0,
    kRichTextItalic,
    kRichTextColor,
    kRichTextSize,
    kRichTextMaterial,
    kRichTextQuad,
    kRichTextX,
    kRichTextY,
    kRichTextWidth,
    kRichTextHeight,
    kRichTextTagKindCount
};

extern const char* const kRichTextTagNames[kRichTextTagKindCount];

// Flag of end tags (and of the attribute names used as tags).
constexpr std::int32_t kRichTextEndTag = 0x8000;

struct RichTextColorName
{
    const char* name;
    std::uint8_t r, g, b, a;
};
constexpr int kRichTextColorCount = 22;
extern const RichTextColorName kRichTextColorNames[kRichTextColorCount];

struct RichTextTag
{
    // Index of the tag's '<' in the text.
    std::int32_t start = 0;
    // Characters from '<' through '>' (0 for the end record of a quad).
    std::int32_t length = 0;
    std::int32_t reserved = 0;
    std::uint32_t color = 0xFFFFFFFFu;
    std::int32_t size = 0;
    std::int32_t material = 0;
    float x = 0.0f;
    float y = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    // 1 << kind for kinds 0-5, kRichTextEndTag for end tags; a quad adds 4,
    // 8 and 0x10 for the colour, size and material it names.
    std::int32_t flags = 0;
};
static_assert(sizeof(RichTextTag) == 44, "tag records are 44 bytes");

using RichTextTagList = dynamic_array<RichTextTag>;

// Empties tags, then fills it; false (and tags freed) when the markup does
// not nest.
bool ParseRichTextTags(const std::uint16_t* text, int length, RichTextTagList& tags);
// At a '<': the kind of the tag there, position moved past its name; -1
// (position kept) otherwise.
int MatchRichTextTag(const std::uint16_t* text, int length, int& position, bool& isEnd);
// Inside a quad tag: the kind of an attribute name directly followed by
// '=', position moved to the '='; -1 otherwise.
int MatchRichTextAttribute(const std::uint16_t* text, int length, int& position);
// The value after the '=' at position (8-bit characters); position ends on
// the character that ended it.
std::string ReadRichTextValue(const std::uint16_t* text, int length, int& position, bool stopAtBlank);
void ParseQuadAttributes(const std::uint16_t* text, int length, int& position, RichTextTag& tag);
// "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or one of the colour names;
// color is opaque white unless the value parses.
bool ParseRichTextColor(const std::string& value, std::uint32_t& color);
bool CheckRichTextNesting(const RichTextTagList& tags);
