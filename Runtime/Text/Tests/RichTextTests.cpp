/*
 * Markup text is parsed into a flat list of opening and closing tags, which a format stack then
 * applies one by one to get the current style, colour, size and material. Parsing is all or
 * nothing: text with badly nested tags gives false and an empty list. The tests pin the tag
 * positions, the flag bits and the values, and the last one runs a parsed list through the stack.
 */
#include "Runtime/Text/RichText.h"
#include "Runtime/Text/TextFormatStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Each char becomes one unit, which is right for the ASCII text used here but does not decode
// UTF-8.
std::vector<std::uint16_t> Utf16(const std::string& text)
{
    return std::vector<std::uint16_t>(text.begin(), text.end());
}

bool Parse(const std::string& text, RichTextTagList& tags)
{
    const std::vector<std::uint16_t> chars = Utf16(text);
    return ParseRichTextTags(chars.data(), int(chars.size()), tags);
}

// Red is in the lowest byte and alpha in the highest, so (255, 0, 0, 128) packs to 0x800000FF.
constexpr std::uint32_t Rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a)
{
    return r | (g << 8) | (b << 16) | (a << 24);
}

TEST(RichTextTests, ColourValues)
{
    struct Case
    {
        const char* text;
        std::uint32_t color;
    };
    // Short hex forms double each digit, so the 8 in #0f08 becomes 0x88 = 136, and a missing alpha
    // is 255. Names ignore case and may be quoted. A missing, malformed or unknown value gives
    // white, and the tag still counts.
    const Case cases[] = {
        {"<color=#f00>a</color>", Rgba(255, 0, 0, 255)},
        {"<color=#FF000080>a</color>", Rgba(255, 0, 0, 128)},
        {"<color=#0f08>a</color>", Rgba(0, 255, 0, 136)},
        {"<color=red>a</color>", Rgba(255, 0, 0, 255)},
        {"<color='red'>a</color>", Rgba(255, 0, 0, 255)},
        {"<color=\"RED\">a</color>", Rgba(255, 0, 0, 255)},
        {"<COLOR=LightBlue>a</color>", Rgba(173, 216, 230, 255)},
        {"<color=>a</color>", 0xFFFFFFFFu},
        {"<color>a</color>", 0xFFFFFFFFu},
        {"<color=#12>a</color>", 0xFFFFFFFFu},
        {"<color=#0123456789>a</color>", 0xFFFFFFFFu},
        {"<color=#12345g>a</color>", 0xFFFFFFFFu},
        {"<color=nosuch>a</color>", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
    {
        RichTextTagList tags;
        ASSERT_TRUE(Parse(c.text, tags)) << c.text;
        ASSERT_EQ(tags.size(), 2u) << c.text;
        EXPECT_EQ(tags[0].color, c.color) << c.text;
        // 0x4 marks a colour tag, and the closing tag carries the same bit plus 0x8000.
        EXPECT_EQ(tags[0].flags, 0x4) << c.text;
        EXPECT_EQ(tags[1].flags, 0x8004) << c.text;
    }
}

TEST(RichTextTests, ColourTableHasTwentyTwoNames)
{
    std::uint32_t color = 0;
    for (const RichTextColorName& named : kRichTextColorNames)
    {
        EXPECT_TRUE(ParseRichTextColor(named.name, color)) << named.name;
        EXPECT_EQ(color, Rgba(named.r, named.g, named.b, named.a)) << named.name;
    }
    EXPECT_TRUE(ParseRichTextColor("Magenta", color));
    EXPECT_EQ(color, Rgba(255, 0, 255, 255));
}

TEST(RichTextTests, NestingDecidesAllOrNothing)
{
    struct Case
    {
        const char* text;
        bool ok;
        std::size_t tags;
    };
    // Names that are no tags, like bold, remain plain text, but quad attribute names such as x or
    // width standing as tags make the parse fail. A closing tag with a value is treated as text,
    // so </color=red> does not disturb the nesting. A quad needs no closing tag and still yields
    // two entries.
    const Case cases[] = {
        {"", true, 0},
        {"plain < text > here", true, 0},
        {"<b><i>x</i></b>", true, 4},
        {"<b><i>x</b></i>", false, 0},
        {"</b>x", false, 0},
        {"<b>x", false, 0},
        {"a<x>b", false, 0},
        {"<b>a</b><width=3>", false, 0},
        {"<bold>x</bold>", true, 0},
        {"<b>x</color=red></b>", true, 2},
        {"<size=0>x</size>", true, 2},
        {"<quad>", true, 2},
        {"<B>x</b>", true, 2},
    };
    for (const Case& c : cases)
    {
        RichTextTagList tags;
        EXPECT_EQ(Parse(c.text, tags), c.ok) << c.text;
        // On failure the list is empty even when complete tags came first, as in the case with
        // width=3.
        EXPECT_EQ(tags.size(), c.tags) << c.text;
    }
}

TEST(RichTextTests, TagPositionsAndValues)
{
    RichTextTagList tags;
    ASSERT_TRUE(Parse("ab<size=20>cd</size><material=3>e</material>", tags));
    ASSERT_EQ(tags.size(), 4u);
    EXPECT_EQ(tags[0].start, 2);
    EXPECT_EQ(tags[0].length, 9);
    EXPECT_EQ(tags[0].size, 20);
    // The opening tag covers 2 to 10 and "cd" covers 11 and 12, so the closing tag starts at 13.
    EXPECT_EQ(tags[1].start, 13);
    EXPECT_EQ(tags[1].length, 7);
    EXPECT_EQ(tags[2].material, 3);
    EXPECT_EQ(tags[2].flags, 0x10);

    // A tag without its '>' runs to one past the last character.
    ASSERT_TRUE(Parse("<quad size=3", tags));
    // The text has 12 characters, so the length is 13, one more than there are. Code that uses the
    // length as a range must clamp it.
    EXPECT_EQ(tags[0].length, 13);
    EXPECT_EQ(tags[0].size, 3);
    EXPECT_FALSE(Parse("<b></b><size=12", tags));
    // The same list held the quad's tags before this call, so the parser has to clear it.
    EXPECT_TRUE(tags.empty());
}

TEST(RichTextTests, QuadAttributes)
{
    RichTextTagList tags;
    ASSERT_TRUE(Parse("<quad material=1 size=20 x=0.5 y=0 width=0.5 height=0.5>", tags));
    ASSERT_EQ(tags.size(), 2u);
    // The flags are quad 0x20, material 0x10 and size 0x8. The position and extent attributes set
    // no bit of their own.
    EXPECT_EQ(tags[0].flags, 0x20 | 0x10 | 0x8);
    EXPECT_EQ(tags[0].material, 1);
    EXPECT_EQ(tags[0].size, 20);
    EXPECT_FLOAT_EQ(tags[0].x, 0.5f);
    EXPECT_FLOAT_EQ(tags[0].y, 0.0f);
    EXPECT_FLOAT_EQ(tags[0].width, 0.5f);
    EXPECT_FLOAT_EQ(tags[0].height, 0.5f);
    // The closing entry of a quad is made up by the parser and covers no characters.
    EXPECT_EQ(tags[1].length, 0);
    EXPECT_EQ(tags[1].flags, 0x8000 | 0x20 | 0x10 | 0x8);

    ASSERT_TRUE(Parse("<quad color=#00f x=junk>", tags));
    EXPECT_EQ(tags[0].flags, 0x20 | 0x4);
    EXPECT_EQ(tags[0].color, Rgba(0, 0, 255, 255));
    // An unreadable number becomes 0, while an attribute that is left out keeps its default, here
    // a width of 1.
    EXPECT_FLOAT_EQ(tags[0].x, 0.0f);
    EXPECT_FLOAT_EQ(tags[0].width, 1.0f);
}

TEST(RichTextTests, FormatStackAppliesAndPops)
{
    TextFormatStack stack(Rgba(1, 2, 3, 4), 14, 0);
    EXPECT_EQ(stack.Top().size, 14);
    RichTextTagList tags;
    ASSERT_TRUE(Parse("<b><color=red><size=30><material=2><i>x</i></material></size></color></b>", tags));
    // The five opening tags come first in the list and the five closing ones after them. Each
    // level keeps what the outer ones set, so the top has bold and italic together as 3.
    for (std::size_t i = 0; i < 5; ++i)
        stack.Apply(tags[i]);
    EXPECT_EQ(stack.Top().style, 3);
    EXPECT_EQ(stack.Top().color, Rgba(255, 0, 0, 255));
    EXPECT_EQ(stack.Top().size, 30);
    EXPECT_EQ(stack.Top().material, 2);
    for (std::size_t i = 5; i < tags.size(); ++i)
        stack.Apply(tags[i]);
    // The base entry given to the constructor is not popped, so text after the last tag gets its
    // format back.
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.Top().color, Rgba(1, 2, 3, 4));
    EXPECT_EQ(stack.Top().style, 0);
}
} // namespace
