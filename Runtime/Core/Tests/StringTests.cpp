#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Runtime/Core/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

TEST(StringTest, ComparisonsUseUnsignedBytesAndAsciiFolding)
{
    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_EQ(StrCmp("abd", "abc"), 1);
    EXPECT_EQ(StrCmp("ab", "abc"), -'c');
    // Bytes compare unsigned: 0xE9 sorts after 'z'.
    EXPECT_GT(StrCmp("\xE9", "z"), 0);

    EXPECT_EQ(StrICmp("HeLLo", "hello"), 0);
    EXPECT_LT(StrICmp("apple", "BANANA"), 0);
    // Only A-Z fold: '[' (after 'Z') is compared as itself, below 'a'.
    EXPECT_EQ(StrICmp("[", "a"), '[' - 'a');

    EXPECT_TRUE(StrBeginsWith("prefix-rest", "prefix"));
    EXPECT_TRUE(StrBeginsWith("anything", ""));
    EXPECT_FALSE(StrBeginsWith("pre", "prefix"));

    EXPECT_TRUE(StrEndsWith("file.TXT", 8, ".TXT", 4));
    EXPECT_FALSE(StrEndsWith("file.TXT", 8, ".txt", 4));
    EXPECT_TRUE(StrIEndsWith("file.TXT", 8, ".txt", 4));
    EXPECT_FALSE(StrIEndsWith("xt", 2, ".txt", 4));

    EXPECT_EQ(ToUpper("abc-Z\xE9"), "ABC-Z\xE9");
}

TEST(StringTest, IntegerConversions)
{
    EXPECT_EQ(StringToInt("  -42xyz"), -42);
    EXPECT_EQ(StringToInt("+7"), 7);
    EXPECT_EQ(StringToInt("abc"), 0);
    EXPECT_EQ(StringToInt("4294967296"), 4294967296LL);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(IntToString(-5), "-5");
    EXPECT_EQ(UnsignedToString(4000000000u), "4000000000");
    EXPECT_EQ(UInt64ToString(UINT64_MAX), "18446744073709551615");
}

TEST(StringTest, StringToFloatParsesSignDigitsAndFractionWithoutExponent)
{
    struct Case
    {
        const char* text;
        float value;
        int used;
    };
    const Case kCases[] = {
        {"1.5", 1.5f, 3},
        {"-0.25", -0.25f, 5},
        {"+3", 3.0f, 2},
        {"12abc", 12.0f, 2},
        {"1e5", 1.0f, 1},     // no exponent
        {".5", 0.5f, 2},
        {"7.", 7.0f, 2},
        {"0.1", 0.1f, 3},
        {"123.456", 123.456f, 7},
        {" 1", 0.0f, 0},      // no leading blanks
        {"-", 0.0f, 0},
        {"", 0.0f, 0},
    };
    for (const Case& c : kCases)
    {
        int used = -1;
        EXPECT_FLOAT_EQ(StringToFloat(c.text, &used), c.value) << '"' << c.text << '"';
        EXPECT_EQ(used, c.used) << '"' << c.text << '"';
    }
    EXPECT_FLOAT_EQ(StringToFloat("2.5", nullptr), 2.5f);
}

TEST(StringTest, HexTextRoundTrip)
{
    unsigned char bytes[4] = {};
    ASSERT_TRUE(HexStringToBytes("0aFf10c3", 4, bytes));
    const unsigned char expected[4] = {0x0a, 0xff, 0x10, 0xc3};
    EXPECT_EQ(std::memcmp(bytes, expected, 4), 0);
    EXPECT_EQ(BytesToHex(bytes, 4), "0aff10c3");
    EXPECT_FALSE(HexStringToBytes("0g", 1, bytes));

    unsigned char sixteen[16];
    for (int i = 0; i < 16; ++i)
        sixteen[i] = static_cast<unsigned char>(i * 17);
    EXPECT_EQ(BytesToHexString(sixteen), "00112233445566778899aabbccddeeff");

    // Words are written in memory order (little-endian bytes), unlike GUID text.
    const std::uint32_t words[4] = {0x01234567u, 0x89abcdefu, 0u, 0xffffffffu};
    EXPECT_EQ(Hash128ToString(words), "67452301efcdab8900000000ffffffff");
}

TEST(StringTest, JoinTrimAndConcat)
{
    EXPECT_EQ(JoinWithSeparator("a", ", ", "b"), "a, b");
    EXPECT_EQ(JoinWithSeparator("", ", ", "b"), "b");
    EXPECT_EQ(JoinWithSeparator("a", ", ", ""), "a");

    EXPECT_EQ(TrimChars("  \tvalue \n", " \t\n"), "value");
    EXPECT_EQ(TrimChars("xxxx", "x"), "");
    EXPECT_EQ(TrimChars("a x a", "a"), " x ");

    EXPECT_EQ(StringConcat("ab", "cd"), "abcd");
    EXPECT_EQ(StringConcatStd(std::string("ab"), "cd"), "abcd");
}

TEST(StringTest, SplitStringDropsEmptyPiecesAndKeepsTheRestAtTheLimit)
{
    struct Case
    {
        const char* text;
        int maximum;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        {"a,,b,c", 0, {"a", "b", "c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,,b,c", 1, {"a,,b,c"}},
        {"a,,b,c", 3, {"a", "b", "c"}},
        {",a,b,", 0, {"a", "b"}},
        {"a,b,,c", 3, {"a", "b", ",c"}},
        {"", 0, {}},
        {"", 1, {}},
        {",,,", 0, {}},
        {"a,b", -1, {"a", "b"}},
    };
    for (const Case& c : kCases)
    {
        std::vector<std::string> out;
        SplitString(c.text, ',', out, c.maximum);
        EXPECT_EQ(out, c.expected) << '"' << c.text << "\" max " << c.maximum;
    }

    // Pieces are appended to what the caller already has.
    std::vector<std::string> out = {"keep"};
    SplitString("x y", ' ', out);
    EXPECT_EQ(out, (std::vector<std::string>{"keep", "x", "y"}));
}

TEST(StringTest, FormatBytesBoundaries)
{
    struct Case
    {
        std::int64_t count;
        const char* expected;
    };
    const Case kCases[] = {
        {-1, "Unknown"},
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {1048576, "1.0 MB"},
        // MB are whole KB / 1024 and GB whole MB / 1024: the dropped remainder
        // decides the rounding here (1.05000 MB and 1.00500 GB exactly).
        {1101005, "1.0 MB"},
        {1079110534, "1.00 GB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {1073741824, "1.00 GB"},
        {5497558138880LL, "5120.00 GB"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(FormatBytes(c.count), c.expected) << c.count;
}

TEST(StringTest, BitSetWordCountRoundsUp)
{
    EXPECT_EQ(BitSetWordCount(0), 0u);
    EXPECT_EQ(BitSetWordCount(1), 1u);
    EXPECT_EQ(BitSetWordCount(32), 1u);
    EXPECT_EQ(BitSetWordCount(33), 2u);
    EXPECT_EQ(BitSetWordCount(0xFFFFFFFFu), 0x8000000u);
}

TEST(StringTest, CopyBufferIsOneProcessWideText)
{
    const std::string before = GetCopyBuffer();
    SetCopyBuffer("copied text");
    EXPECT_EQ(GetCopyBuffer(), "copied text");
    SetCopyBuffer("");
    EXPECT_EQ(GetCopyBuffer(), "");
    SetCopyBuffer(before);
}
