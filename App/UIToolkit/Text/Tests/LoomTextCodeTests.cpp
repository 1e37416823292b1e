// Markup codes: which texts are codes, what each does to the colour stack
// and the style state, removing them from a text, and the colour texts.

#include "App/UIToolkit/Text/LoomText.h"
#include "Platform/ManagedRuntime/ManagedString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    using OrvanEngine::Color;
    using Scripting::Ref;
    using Scripting::StringRef;

    StringRef Text(const char* text) { return Scripting::NewString(text); }

    // Receives the style results of the long ParseCode overload. One instance is kept through a
    // whole test, so each code acts on what the codes before it left behind.
    struct State
    {
        std::int32_t sub = 0;
        bool bold = false, italic = false, underline = false, strike = false, ignoreColor = false;
    };

    TEST(LoomTextCodeTest, ParseCodeRecognisesCodesAndLeavesLookalikes)
    {
        struct Case
        {
            const char* text;
            std::int32_t start;
            bool parsed;
            std::int32_t end;
        };
        // For a parsed case, end is the index just past the code: "x[b]" read from 1 ends at 4.
        // For a rejected case it is a filler, since the index has to stay at start.
        const Case cases[] = {
            {"[", 0, false, 0},             // a lone bracket
            {"[b", 0, false, 0},            // bracket and one character
            {"x[b]", 0, false, 0},          // not at a bracket
            {"x[b]", 1, true, 4},
            {"[-]", 0, true, 3},
            {"[/i]", 0, true, 4},
            {"[80]", 0, true, 4},           // alpha
            {"[8g]", 0, false, 0},
            {"[sub]", 0, true, 5},
            {"[/sup]", 0, true, 6},
            {"[/url]", 0, true, 6},
            {"[url=x]y", 0, true, 7},
            {"[url=abc", 0, true, 8},       // an unclosed link takes the rest
            {"[ff8800]", 0, true, 8},       // lower-case digits
            {"[FF88G0]", 0, false, 0},      // a non-hex digit
            {"[FF880080]", 0, true, 10},
            {"[FF88008]", 0, false, 0},     // wrong length
            {"[bold]", 0, false, 0},        // not in the tables
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            // The index goes in as the place to look and comes back moved past the code only on
            // success, so a caller can go on reading from it.
            std::int32_t index = c.start;
            EXPECT_EQ(LoomText::ParseCode(Text(c.text), index), c.parsed);
            EXPECT_EQ(index, c.parsed ? c.end : c.start);
        }
    }

    TEST(LoomTextCodeTest, CodesChangeTheColourStackAndStyle)
    {
        Ref<FastList<Color>> colors = FastList<Color>::New();
        // The base alpha is 0.5 rather than 1, so that an inherited alpha and the effect of
        // premultiplying both show in the numbers below.
        colors->Add(Color(1.0f, 1.0f, 1.0f, 0.5f));
        State s;
        // The index starts at 0 for each call, but colors and s carry over. The expectations below
        // therefore depend on the order of the calls.
        auto parse = [&](const char* text, bool premultiply) {
            std::int32_t index = 0;
            return LoomText::ParseCode(Text(text), index, colors, premultiply, s.sub, s.bold, s.italic, s.underline,
                                       s.strike, s.ignoreColor);
        };

        // Six digits keep the alpha of the colour below.
        ASSERT_TRUE(parse("[FF0000]", false));
        EXPECT_EQ(colors->size, 2);
        EXPECT_EQ(colors->Get(1), Color(1.0f, 0.0f, 0.0f, 0.5f));
        ASSERT_TRUE(parse("[00FF00]", true));
        // The inherited 0.5 is applied to the alpha as well as to the channels: green becomes 1 *
        // 0.5 and alpha 0.5 * 0.5 = 0.25.
        EXPECT_EQ(colors->Get(2), Color(0.0f, 0.5f, 0.0f, 0.25f));
        // Eight digits bring their own alpha; premultiplied, all four halve.
        ASSERT_TRUE(parse("[FFFFFF80]", true));
        const Color half = colors->Get(3);
        EXPECT_FLOAT_EQ(half.r, 128.0f / 255.0f * 1.0f);
        EXPECT_FLOAT_EQ(half.a, (128.0f / 255.0f) * (128.0f / 255.0f));
        ASSERT_TRUE(parse("[0000FFFF]", true));
        // With an alpha of FF the factor is 1, so premultiplying leaves the colour as written.
        EXPECT_EQ(colors->Get(4), Color(0.0f, 0.0f, 1.0f, 1.0f));

        // The pop code never removes the last colour.
        for (int i = 0; i < 6; ++i)
            EXPECT_TRUE(parse("[-]", false));
        // Four codes were pushed on the base colour. The first four pops remove them; the last two
        // still count as parsed but leave the base in place.
        EXPECT_EQ(colors->size, 1);
        EXPECT_EQ(colors->Get(0), Color(1.0f, 1.0f, 1.0f, 0.5f));

        // These codes share one state, so the flags add up. [sup] stores 2 in sub, while [sub]
        // stores 1 further down.
        for (const char* code : {"[b]", "[i]", "[u]", "[s]", "[c]", "[sup]"})
            EXPECT_TRUE(parse(code, false));
        EXPECT_TRUE(s.bold && s.italic && s.underline && s.strike && s.ignoreColor);
        EXPECT_EQ(s.sub, 2);
        // Closing needs no nesting order: [/b] clears bold while the later italic stays on. [/url]
        // is accepted without an open link and leaves sub at 2.
        for (const char* code : {"[/b]", "[/s]", "[/url]"})
            EXPECT_TRUE(parse(code, false));
        EXPECT_FALSE(s.bold);
        EXPECT_FALSE(s.strike);
        EXPECT_TRUE(s.italic);
        EXPECT_EQ(s.sub, 2);
        EXPECT_TRUE(parse("[sub]", false));
        EXPECT_EQ(s.sub, 1);
        EXPECT_TRUE(parse("[/sub]", false));
        EXPECT_EQ(s.sub, 0);

        // The alpha code sets the class-wide alpha, stack or not.
        std::int32_t index = 0;
        EXPECT_TRUE(LoomText::ParseCode(Text("[33]"), index));
        // Hex 33 is 51, so the alpha is 51 / 255 = 0.2.
        EXPECT_FLOAT_EQ(LoomText::codeAlpha, 51.0f / 255.0f);
        LoomText::codeAlpha = 1.0f;
    }

    TEST(LoomTextCodeTest, StripSymbolsRemovesEveryCode)
    {
        struct Case
        {
            const char* text;
            const char* stripped;
        };
        // In "a[[b]b]c" the first bracket starts no code and is kept, then the inner [b] is
        // dropped. The remaining pieces join to a new "[b]", which stays because the scan has
        // already passed its bracket.
        const Case cases[] = {
            {"plain", "plain"},
            {"[b][FF0000][-][/b]", ""},
            {"[b][i]x[u]", "x"},            // adjacent codes
            {"a[[b]b]c", "a[b]c"},          // the scan never steps back
            {"[", "["},
            {"x[FF00G0]y", "x[FF00G0]y"},
            {"go [url=there]here[/url]!", "go here!"},
            {"tail [url=open", "tail "},
            {"[ffffff80]50%[-]", "50%"},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Scripting::ToUTF8(LoomText::StripSymbols(Text(c.text))), c.stripped) << c.text;
        // A null text comes back as null, not as an empty string.
        EXPECT_EQ(LoomText::StripSymbols(nullptr), nullptr);
    }

    TEST(LoomTextCodeTest, ColourTexts)
    {
        // Channels are rounded, not cut off: 0.5 * 255 = 127.5 gives 128, hex 80. The six-digit
        // form leaves out the alpha, which the eight-digit form adds as 63.75, rounded to 64, hex
        // 40.
        EXPECT_EQ(Scripting::ToUTF8(LoomText::EncodeColor(Color(1.0f, 0.5f, 0.0f, 0.25f))), "FF8000");
        EXPECT_EQ(Scripting::ToUTF8(LoomText::EncodeColor32(Color(1.0f, 0.5f, 0.0f, 0.25f))), "FF800040");
        // Values outside 0 to 1 are clamped first, so the result keeps to two digits.
        EXPECT_EQ(Scripting::ToUTF8(LoomText::EncodeAlpha(1.2f)), "FF");
        EXPECT_EQ(Scripting::ToUTF8(LoomText::EncodeAlpha(-0.1f)), "00");
        EXPECT_EQ(Scripting::ToUTF8(LoomText::EncodeAlpha(0.5f)), "80");
        // The offset names the first digit, here past the '#'. Six digits carry no alpha, so it
        // becomes 1.
        EXPECT_EQ(LoomText::ParseColor(Text("#ff0080"), 1), Color(1.0f, 0.0f, 128.0f / 255.0f, 1.0f));
        EXPECT_EQ(LoomText::ParseColor32(Text("00FF0080"), 0).a, 128.0f / 255.0f);
        // Unlike the colour parsers, this offset names the bracket and the digits are read after
        // it: hex 40 is 64.
        EXPECT_FLOAT_EQ(LoomText::ParseAlpha(Text("[40]"), 0), 64.0f / 255.0f);
        EXPECT_TRUE(LoomText::IsHexDigit(u'f'));
        EXPECT_FALSE(LoomText::IsHexDigit(u'g'));
    }
}
