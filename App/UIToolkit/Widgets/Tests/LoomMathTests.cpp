// The toolkit's math helpers: index and angle wrapping, hexadecimal and
// packed colours, texture rectangles, springs in 1 ms steps and the sound
// limits of the velocity damping, screen distances, pivots, constraining.

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <gtest/gtest.h>

#include <cmath>

using OrvanEngine::Color;
using OrvanEngine::Rect;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using Pivot = UIWidget::Pivot;

// Pins the results at and past the ends of each range, since that is where the wrapping and
// clamping helpers differ from plain arithmetic.
TEST(LoomMathTest, IndicesAndAnglesWrap)
{
    struct Case
    {
        std::int32_t val, max, repeat;
    };
    // A negative index counts back from the end, so -9 with 4 entries gives 3 (-9 + 12). The C++
    // remainder alone would give -1. A count of 0 has no valid index and gives 0.
    for (const Case c : {Case{-1, 4, 3}, Case{9, 4, 1}, Case{5, 0, 0}, Case{-9, 4, 3}, Case{3, 4, 3}})
        EXPECT_EQ(LoomMath::RepeatIndex(c.val, c.max), c.repeat) << c.val << " " << c.max;
    EXPECT_EQ(LoomMath::ClampIndex(7, 4), 3);
    EXPECT_EQ(LoomMath::ClampIndex(-2, 4), 0);
    // Both ends of the range stay as they are: 540 - 360 stops at 180, and -180 below is not
    // turned into 180.
    EXPECT_EQ(LoomMath::WrapAngle(540.0f), 180.0f);
    EXPECT_EQ(LoomMath::WrapAngle(-190.0f), 170.0f);
    EXPECT_EQ(LoomMath::WrapAngle(-180.0f), -180.0f);
    EXPECT_FLOAT_EQ(LoomMath::Wrap01(-0.25f), 0.75f);
    // The turn takes the short way through 0: from 10 to 350 is -20 degrees, cut to a step of 5,
    // which ends at 5.
    EXPECT_EQ(LoomMath::RotateTowards(10.0f, 350.0f, 5.0f), 5.0f);
    EXPECT_EQ(LoomMath::Lerp(2.0f, 4.0f, 2.0f), 6.0f) << "not clamped";
}

TEST(LoomMathTest, HexadecimalAndPackedColours)
{
    // A character that is no hexadecimal digit reads as 15, not as an error. Going the other way,
    // a value above 15 gives F.
    EXPECT_EQ(LoomMath::HexDigitToInt(u'g'), 15);
    EXPECT_EQ(LoomMath::HexDigitToInt(u':'), 15);
    EXPECT_EQ(LoomMath::HexDigitToInt(u'b'), 11);
    EXPECT_EQ(LoomMath::IntToHexDigit(20), u'F');
    EXPECT_EQ(LoomMath::IntToHexDigit(12), u'C');
    // Just the low byte is written, so the 1 of 0x1A5 is dropped.
    EXPECT_EQ(Scripting::ToUTF8(LoomMath::ToHex8(0x1A5)), "A5");
    EXPECT_EQ(Scripting::ToUTF8(LoomMath::ToHex24(0x7F00AB)), "7F00AB");
    EXPECT_EQ(Scripting::ToUTF8(LoomMath::ToHex32(-1)), "FFFFFFFF");
    EXPECT_EQ(Scripting::ToUTF8(LoomMath::ToHex32(10)), "0000000A");
    // A space stands before each full group of eight bits, counted from the low end. Eight bits
    // therefore start with a space, while ten bits start with the two high ones.
    EXPECT_EQ(Scripting::ToUTF8(LoomMath::ToBinaryText(5, 8)), " 00000101");
    EXPECT_EQ(Scripting::ToUTF8(LoomMath::ToBinaryText(0x101, 10)), "01 00000001");

    EXPECT_EQ(LoomMath::ColorToInt(Color{1.0f, 1.0f, 1.0f, 1.0f}), -1);
    // Red is the top byte and alpha the lowest. Half alpha is 127.5 of 255 and rounds to 128,
    // which is 0x80.
    EXPECT_EQ(LoomMath::ColorToInt(Color{1.0f, 0.0f, 0.0f, 0.5f}), std::int32_t(0xFF000080u));
    // A channel out of range stays in its own byte.
    EXPECT_EQ(LoomMath::ColorToInt(Color{0.0f, 2.0f, -1.0f, 1.0f}), std::int32_t(0x00FF00FFu));
    const Color white = LoomMath::IntToColor(-1);
    EXPECT_FLOAT_EQ(white.r, 1.0f);
    EXPECT_FLOAT_EQ(white.a, 1.0f);
    const Color back = LoomMath::UIntToColor(0x80402010u);
    // The exact comparison ties the result to a multiplication by this rounded constant; dividing
    // by 255 may differ in the last bit.
    EXPECT_EQ(back.r, 128.0f * 0.003921569f);
    EXPECT_EQ(back.a, 16.0f * 0.003921569f);
}

TEST(LoomMathTest, TextureRectangles)
{
    // Pixel rows count from the top and texture rows from the bottom, so the 16 upper rows of 64
    // become y from 1 - 16/64 = 0.75 to 1.
    const Rect uv = LoomMath::PixelsToTexCoords(Rect{0.0f, 0.0f, 32.0f, 16.0f}, 64, 64);
    EXPECT_EQ((std::vector<float>{uv.get_xMin(), uv.get_xMax(), uv.get_yMin(), uv.get_yMax()}),
              (std::vector<float>{0.0f, 0.5f, 0.75f, 1.0f}));
    // A texture without width cannot be divided by, so the rectangle comes back unchanged.
    const Rect same = LoomMath::PixelsToTexCoords(Rect{1.0f, 2.0f, 3.0f, 4.0f}, 0, 64);
    EXPECT_EQ(same.x, 1.0f);
    const Rect pixels = LoomMath::TexCoordsToPixels(uv, 64, 64, true);
    EXPECT_EQ((std::vector<float>{pixels.x, pixels.y, pixels.width, pixels.height}),
              (std::vector<float>{0.0f, 0.0f, 32.0f, 16.0f}));
    // Halves round to the even neighbour.
    const Rect rounded = LoomMath::RoundRect(Rect{0.5f, 1.5f, 2.0f, 2.0f});
    EXPECT_EQ((std::vector<float>{rounded.get_xMin(), rounded.get_yMin(), rounded.get_xMax(), rounded.get_yMax()}),
              (std::vector<float>{0.0f, 2.0f, 2.0f, 4.0f}));
}

TEST(LoomMathTest, SpringsStepInMilliseconds)
{
    // One step per millisecond, each covering 8 * 0.001 = 0.008 of the remaining way. Sixteen
    // steps reach about 0.12.
    float expected = 0.0f;
    for (int i = 0; i < 16; ++i)
        expected = OrvanEngine::Mathf::Lerp(expected, 1.0f, 0.008f);
    EXPECT_EQ(LoomMath::SpringLerp(8.0f, 0.016f), expected);
    float longer = 0.0f;
    for (int i = 0; i < 1000; ++i)
        longer = OrvanEngine::Mathf::Lerp(longer, 1.0f, 0.008f);
    EXPECT_EQ(LoomMath::SpringLerp(8.0f, 5.0f), longer) << "at most one second of steps";
    // The form with two end points uses the same factor between them, here from 0 to 10.
    EXPECT_EQ(LoomMath::SpringLerp(0.0f, 10.0f, 8.0f, 0.016f), expected * 10.0f);

    Vector3 velocity(10.0f, 0.0f, 0.0f);
    const Vector3 moved = LoomMath::DampenVelocity(velocity, 9.0f, 0.02f);
    const float k = 1.0f - 9.0f * 0.001f;
    const float total = std::pow(k, 20.0f);
    // The distance is the integral of the decaying speed over 20 ms, and the velocity is passed by
    // reference and left decayed. With k = 0.991 that is about 10.98 moved and 8.35 left.
    EXPECT_NEAR(moved.x, 10.0f * (total - 1.0f) / std::log(k) * 0.06f, 1e-4f);
    EXPECT_NEAR(velocity.x, 10.0f * total, 1e-4f);
}

// The closed formula breaks down here: strength 0 gives k = 1 and so 0/0, and a strength above
// 1000 gives the logarithm of a negative number.
TEST(LoomMathTest, DampingAtTheEndsOfTheStrengthRangeStaysFinite)
{
    struct Case
    {
        float strength;
        float moved, velocity;
    };
    // No damping moves at the velocity; 1000 and above stop at once.
    for (const Case c : {Case{0.0f, 10.0f * 20.0f * 0.06f, 10.0f}, Case{1000.0f, 0.0f, 0.0f}, Case{5000.0f, 0.0f, 0.0f}})
    {
        Vector2 velocity(10.0f, 0.0f);
        const Vector2 moved = LoomMath::DampenVelocity(velocity, c.strength, 0.02f);
        EXPECT_FLOAT_EQ(moved.x, c.moved) << c.strength;
        EXPECT_EQ(velocity.x, c.velocity) << c.strength;
        // A NaN factor would also spoil the component that starts at 0.
        EXPECT_FALSE(std::isnan(moved.y));
    }
}

TEST(LoomMathTest, DistancesOnScreen)
{
    // Both ends coincide, so there is no direction to project on and the distance to that point
    // counts.
    EXPECT_EQ(LoomMath::DistanceToSegment(Vector2(0.0f, 5.0f), Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)), 5.0f);
    EXPECT_EQ(LoomMath::DistanceToSegment(Vector2(5.0f, 3.0f), Vector2(0.0f, 0.0f), Vector2(10.0f, 0.0f)), 3.0f);
    // The corners must follow the outline, because neighbours in the array form the edges. A point
    // inside has distance 0; from x = 7 the nearest edge is x = 10.
    auto quad = Scripting::ArrayRef<Vector2>::New(4);
    quad[0] = Vector2(10.0f, 10.0f);
    quad[1] = Vector2(10.0f, 20.0f);
    quad[2] = Vector2(20.0f, 20.0f);
    quad[3] = Vector2(20.0f, 10.0f);
    EXPECT_EQ(LoomMath::DistanceToQuad(quad, Vector2(15.0f, 15.0f)), 0.0f);
    EXPECT_EQ(LoomMath::DistanceToQuad(quad, Vector2(7.0f, 15.0f)), 3.0f);
}

TEST(LoomMathTest, PivotsAndConstraining)
{
    struct Case
    {
        std::int32_t pivot;
        float x, y;
    };
    for (const Case c : {Case{0, 0, 1}, Case{1, 0.5f, 1}, Case{4, 0.5f, 0.5f}, Case{8, 1, 0}, Case{9, 0, 0}, Case{-1, 0, 0}})
    {
        const Vector2 offset = LoomMath::GetPivotOffset(Pivot(c.pivot));
        EXPECT_EQ(offset.x, c.x) << c.pivot;
        EXPECT_EQ(offset.y, c.y) << c.pivot;
        // 9 and -1 share the offset (0, 0), so an offset cannot lead back to both; the way back is
        // checked for 0 to 8.
        if (c.pivot >= 0 && c.pivot <= 8)
        {
            EXPECT_EQ(LoomMath::PivotFromOffset(offset), Pivot(c.pivot));
        }
    }
    // Content right of the area moves left; for content wider than the area
    // the area widens by the excess on both sides first.
    Vector2 offset = LoomMath::ConstrainRect(Vector2(50.0f, 0.0f), Vector2(150.0f, 10.0f), Vector2(0.0f, 0.0f),
                                             Vector2(100.0f, 100.0f));
    EXPECT_EQ(offset.x, -50.0f);
    EXPECT_EQ(offset.y, 0.0f);
    offset = LoomMath::ConstrainRect(Vector2(10.0f, 0.0f), Vector2(310.0f, 10.0f), Vector2(0.0f, 0.0f),
                                     Vector2(100.0f, 100.0f));
    // The content is 300 wide in an area of 100, so the area grows by 200 on each side to
    // -200..300. The right edge at 310 then sticks out by 10.
    EXPECT_EQ(offset.x, -10.0f);
}
