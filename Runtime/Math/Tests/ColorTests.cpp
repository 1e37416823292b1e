/*
 * Checks colour packing, tinting, text parsing and the choice of the active colour space. Most
 * tests walk a table of cases and print the case's name or input on failure. The colour space test
 * is the stateful one: it installs fake callbacks that read the file's static variables, changes
 * those between steps, and removes the callbacks at the end.
 */
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/ColorSpace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

TEST(ColorTest, ConvertToColorRGBA32RoundsAndClamps)
{
    struct Case
    {
        const char* name;
        float value;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {"negative", -0.1f, 0},
        {"negative zero", -0.0f, 0},
        {"zero", 0.0f, 0},
        {"half rounds up", 0.5f, 128},            // 127.5 + 0.5
        {"just below a half step", 0.498f, 127},  // 126.99 + 0.5
        {"one", 1.0f, 255},
        {"above one", 1.5f, 255},
        {"infinity", std::numeric_limits<float>::infinity(), 255},
        {"minus infinity", -std::numeric_limits<float>::infinity(), 0},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        // The case value goes into red and alpha, while green and blue hold fixed 0 and 1. A
        // conversion that mixed up channels or treated alpha differently would show in one of the
        // four checks.
        const ColorRGBA32 packed = ConvertToColorRGBA32(ColorRGBAf(c.value, 0.0f, 1.0f, c.value));
        EXPECT_EQ(packed.r, c.expected) << c.name;
        EXPECT_EQ(packed.g, 0) << c.name;
        EXPECT_EQ(packed.b, 255) << c.name;
        EXPECT_EQ(packed.a, c.expected) << c.name;
    }
}

// The vector path must give the scalar steps' bits for every byte, under
// tints that round, clamp either way, or are not numbers.
TEST(ColorTest, TintToColorRGBA32MatchesTheScalarConversionForEveryByte)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The values next to 1 probe the rounding limit, and 1.7, -0.2 and 255 the clamping. Infinity
    // times a zero byte is NaN, so that path is also reached from tints that are numbers.
    const float tints[] = {0.0f, -0.0f, 1.0f, 0.5f, 0.3f, 0.999999f, 1.0000001f, 1.7f, -0.2f, 1e-8f, 255.0f,
                           inf, -inf, std::numeric_limits<float>::quiet_NaN()};
    for (float tint : tints)
        for (int byte = 0; byte < 256; ++byte)
        {
            const auto b = std::uint8_t(byte);
            // The reversed byte puts different values in neighbouring channels, so a swapped lane
            // cannot go unnoticed except where the two happen to agree.
            const auto reversed = std::uint8_t(255 - byte);
            const ColorRGBA32 bytes(b, reversed, b, reversed);
            // Green gets 1 - tint, so one colour can clamp both ways at once: a tint of 1.7
            // overflows red for large bytes while green is -0.7 and ends at 0.
            const ColorRGBAf colour(tint, 1.0f - tint, 0.75f, tint);
            // The order of operations matters: each byte is divided by 255 before the tint is
            // applied. Regrouping the factors could change the last bit and so a rounded result.
            const ColorRGBA32 expected = ConvertToColorRGBA32(
                ColorRGBAf(b / 255.0f * colour.r, reversed / 255.0f * colour.g, b / 255.0f * colour.b,
                           reversed / 255.0f * colour.a));
            // ASSERT ends the test at the first mismatch, which avoids up to 3584 messages (14
            // tints times 256 bytes).
            ASSERT_EQ(expected, TintToColorRGBA32(bytes, colour)) << "tint " << tint << " byte " << byte;
        }
}

// The canvas write copies a mesh's colours under a white tint on this.
TEST(ColorTest, AWhiteTintGivesEveryByteBack)
{
    for (int byte = 0; byte < 256; ++byte)
    {
        // Alpha runs at half the pace of red, so the four channels are not simply copies: byte 200
        // gives (200, 55, 200, 100).
        const ColorRGBA32 bytes(std::uint8_t(byte), std::uint8_t(255 - byte), std::uint8_t(byte), std::uint8_t(byte / 2));
        ASSERT_EQ(bytes, TintToColorRGBA32(bytes, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f))) << byte;
    }
}

TEST(ColorTest, ColorRGBA32KeepsRInTheLowestByte)
{
    // Four different bytes make any change of order visible, both in the packed integer and in
    // memory.
    const ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(c.GetUInt32(), 0x44332211u);
    EXPECT_EQ(ColorRGBA32::FromUInt32(0x44332211u), c);
    unsigned char bytes[4];
    // The copy looks at the layout in memory, which the integer checks alone would not pin down.
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 0x11);
    EXPECT_EQ(bytes[3], 0x44);
    // 51 / 255 is 0.2, so a middle value is checked along with both ends, and the next conversion
    // must bring back the same bytes.
    const ColorRGBAf f = ColorRGBA32(255, 0, 51, 255).ToColorRGBAf();
    EXPECT_EQ(f, ColorRGBAf(1.0f, 0.0f, 0.2f, 1.0f));
    EXPECT_EQ(ConvertToColorRGBA32(f), ColorRGBA32(255, 0, 51, 255));
}

TEST(ColorTest, ParseColorText)
{
    struct Case
    {
        const char* text;
        bool ok;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 white(255, 255, 255, 255);
    // In the short forms each digit is doubled, so C becomes 0xCC, and a form without alpha digits
    // gives 255. Names must match whole: a leading space or an extra letter fails, and of the two
    // spellings of grey one is known.
    const Case cases[] = {
        // Hexadecimal forms.
        {"#f00", true, ColorRGBA32(255, 0, 0, 255)},
        {"#F00C", true, ColorRGBA32(255, 0, 0, 0xCC)},
        {"#1a2B3c", true, ColorRGBA32(0x1A, 0x2B, 0x3C, 255)},
        {"#1a2B3c80", true, ColorRGBA32(0x1A, 0x2B, 0x3C, 0x80)},
        {"#000", true, ColorRGBA32(0, 0, 0, 255)},
        // Wrong digit counts or characters: false, out stays opaque white.
        {"#12345", false, white},
        {"#", false, white},
        {"#12", false, white},
        {"#1234567", false, white},
        {"#123456789", false, white},
        {"#ggg", false, white},
        {"#12 456", false, white},
        {"#00000g", false, white},
        // Names, ignoring ASCII case.
        {"Magenta", true, ColorRGBA32(255, 0, 255, 255)},
        {"red", true, ColorRGBA32(255, 0, 0, 255)},
        {"DARKBLUE", true, ColorRGBA32(0, 0, 160, 255)},
        {"lightBlue", true, ColorRGBA32(173, 216, 230, 255)},
        {"grey", true, ColorRGBA32(128, 128, 128, 255)},
        {"brown", true, ColorRGBA32(165, 42, 42, 255)},
        {"aqua", true, ColorRGBA32(0, 255, 255, 255)},
        {"black", true, ColorRGBA32(0, 0, 0, 255)},
        {"gray", false, white},
        {"redd", false, white},
        {" red", false, white},
        {"", false, white},
        {"ff0000", false, white},
    };
    for (const Case& c : cases)
    {
        // The starting value is neither white nor any expected colour, so a failed parse that left
        // out untouched would be caught.
        ColorRGBA32 out(1, 2, 3, 4);
        EXPECT_EQ(ParseColorText(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

namespace
{
// These three variables are the inputs of the fakes below; the test sets them before each query.
bool s_HasPlayerSettings = false;
int s_PlayerSettingsColorSpace = 0;
bool s_LinearSupported = false;

bool FakePlayerSettings(int& outColorSpace)
{
    // The setting is written even when the answer is false, which lets a step check that the value
    // is then ignored.
    outColorSpace = s_PlayerSettingsColorSpace;
    return s_HasPlayerSettings;
}

bool FakeSupport(int colorSpace)
{
    // Every space except linear counts as supported, so s_LinearSupported matters for linear
    // requests alone.
    return colorSpace != kLinearColorSpace || s_LinearSupported;
}
} // namespace

TEST(ColorTest, ActiveColorSpaceFollowsSettingsAndSupport)
{
    SetColorSpaceSource(FakePlayerSettings, FakeSupport);

    struct Step
    {
        const char* name;
        bool hasSettings;
        int setting;
        bool linearSupported;
        int active;
        int cached;
    };
    // The steps depend on their order, because the cached answer carries over. The last one
    // expects gamma in the cache, left there by the step before, although the active query itself
    // reports uninitialized.
    const Step steps[] = {
        {"no player settings yet", false, 1, true, kUninitializedColorSpace, kUninitializedColorSpace},
        {"gamma", true, 0, true, kGammaColorSpace, kGammaColorSpace},
        {"linear supported", true, 1, true, kLinearColorSpace, kLinearColorSpace},
        {"linear unsupported", true, 1, false, kGammaColorSpace, kGammaColorSpace},
        {"settings gone keeps the cache", false, 1, true, kUninitializedColorSpace, kGammaColorSpace},
    };
    for (const Step& s : steps)
    {
        s_HasPlayerSettings = s.hasSettings;
        s_PlayerSettingsColorSpace = s.setting;
        s_LinearSupported = s.linearSupported;
        // The active query has to come first: it refreshes the cache that the next line reads.
        EXPECT_EQ(GetActiveColorSpace(), s.active) << s.name;
        EXPECT_EQ(GetCachedActiveColorSpace(), s.cached) << s.name;
    }

    // Without a support query nothing is supported but gamma; a new source
    // forgets the cached answer.
    SetColorSpaceSource(FakePlayerSettings, nullptr);
    EXPECT_EQ(GetCachedActiveColorSpace(), kUninitializedColorSpace);
    s_HasPlayerSettings = true;
    // The last step left a setting of 1 with linear support switched on, so gamma here comes from
    // the missing support callback and not from the fakes' state.
    EXPECT_EQ(GetActiveColorSpace(), kGammaColorSpace);
    // Clearing both callbacks also keeps later tests from reaching the fakes.
    SetColorSpaceSource(nullptr, nullptr);
    EXPECT_EQ(GetActiveColorSpace(), kUninitializedColorSpace);
}
