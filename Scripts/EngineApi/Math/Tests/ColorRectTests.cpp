/*
 * Checks Color, Color32 and Rect at the inputs where clamping, rounding, edge rules or NaN decide
 * the result. Most tests run a table of cases through one operation, and no test depends on
 * another. Bits is used where a result has to match to the last bit, and Text turns a Rect into
 * one string so that a single check covers its four fields. Both types have two kinds of equality,
 * the operators and Equals on a box, and these are tested side by side because they disagree on
 * purpose.
 */
#include "Scripts/EngineApi/Math/Color.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrvanEngine;
using namespace ScriptMathTests;

namespace
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

    // std::to_string prints six decimals, so differences below that do not show. The expected
    // rectangles are whole numbers, for which this is enough.
    std::string Text(Rect r)
    {
        return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
               std::to_string(r.height);
    }
}

TEST(ScriptColor, ConvertsToBytesClampingAndTruncating)
{
    struct Case
    {
        Color in;
        Color32 out;
    };
    // A component is clamped to 0..1, multiplied by 255 and truncated: 0.5 gives 127.5 and so 127,
    // 0.999 gives 254.7 and so 254. NaN has to end as 0.
    const Case kCases[] = {
        {Color(1.5f, -0.2f, 0.5f, kNaN), Color32(255, 0, 127, 0)},
        {Color(1.0f, 0.0f, -3.0f, 7.0f), Color32(255, 0, 0, 255)},
        {Color(0.999f, 0.004f, 0.5019608f, 1.0f), Color32(254, 1, 128, 255)},
    };
    for (const Case& c : kCases)
    {
        const Color32 bytes = Color32::op_Implicit(c.in);
        EXPECT_EQ(bytes.r, c.out.r);
        EXPECT_EQ(bytes.g, c.out.g);
        EXPECT_EQ(bytes.b, c.out.b);
        EXPECT_EQ(bytes.a, c.out.a);
    }
    // The way back divides by 255, so a component of 0.5 that became 127 returns as 127 / 255,
    // about 0.498, and not as 0.5.
    const Color back = Color32::op_Implicit(Color32(255, 0, 127, 0));
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.g, 0.0f);
    EXPECT_EQ(Bits(back.b), Bits(127.0f / 255.0f));
    EXPECT_EQ(back.a, 0.0f);
}

TEST(ScriptColor, EqualityIsApproximateAndEqualsExact)
{
    const Color a(0.2f, 0.4f, 0.6f, 1.0f);
    // Green is off by about 1e-6, which == tolerates and Equals does not.
    const Color b(0.2f, 0.4f + 1e-6f, 0.6f, 1.0f);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.Equals(Box(b)));
    EXPECT_TRUE(a.Equals(Box(a)));
    // The same colour as bytes, and below it the same four floats as a Vector4. Equals refuses
    // both because the class of the box differs.
    EXPECT_FALSE(a.Equals(Box(Color32(51, 102, 153, 255))));
    EXPECT_FALSE(a.Equals(Box(Vector4(0.2f, 0.4f, 0.6f, 1.0f))));
    EXPECT_TRUE(Color::get_clear() != Color::get_black());
    const Color nan(kNaN, 0, 0, 0);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
    EXPECT_EQ(a.GetHashCode(), Vector4(0.2f, 0.4f, 0.6f, 1.0f).GetHashCode());
}

TEST(ScriptColor, LerpClampsAndProductsIncludeAlpha)
{
    const Color first(0.1f, 0.2f, 0.3f, 0.4f);
    const Color second(0.9f, 0.8f, 0.7f, 0.6f);
    EXPECT_EQ(Color::Lerp(first, second, -1.0f).g, first.g);
    // The factor 2 is clamped to 1. The expectation repeats the sum instead of naming second.g,
    // since first + (second - first) may round to a neighbouring float.
    EXPECT_EQ(Bits(Color::Lerp(first, second, 2.0f).g), Bits(first.g + (second.g - first.g)));
    const Color quarter = Color::Lerp(Color(0, 0, 0, 0), Color(1, 1, 1, 1), 0.25f);
    EXPECT_EQ(quarter.a, 0.25f);
    EXPECT_EQ(Color::op_Multiply(second, 0.5f).a, 0.3f);
    EXPECT_EQ(Color::op_Multiply(second, first).a, 0.6f * 0.4f);
    EXPECT_EQ(Bits(Color::get_yellow().g), 0x3F6BEBECu);
    EXPECT_EQ(Bits(Color::get_yellow().b), 0x3C808081u);
}

TEST(ScriptColor, TextsCarryTheComponents)
{
    EXPECT_EQ(Scripting::ToUTF8(Color(1, 0.5f, 0.25f, 0).ToString()), "Color(1.000, 0.500, 0.250, 0.000)");
    EXPECT_EQ(Scripting::ToUTF8(Color32(255, 0, 7, 128).ToString()), "Color32(255, 0, 7, 128)");
}

TEST(ScriptRect, ContainsTheLeftAndTopEdgesOnly)
{
    const Rect r(0, 0, 10, 10);
    struct Case
    {
        Vector2 point;
        bool inside;
    };
    // 0 is inside and 10 is outside on both axes. The NaN point is outside because a comparison
    // with NaN is false.
    const Case kCases[] = {
        {Vector2(0, 0), true},   {Vector2(9.99f, 9.99f), true}, {Vector2(10, 5), false},
        {Vector2(5, 10), false}, {Vector2(-0.01f, 5), false},   {Vector2(kNaN, 5), false},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(r.Contains(c.point), c.inside) << c.point.x << "," << c.point.y;
        // The z of 99 must play no part in the answer.
        EXPECT_EQ(r.Contains(Vector3(c.point.x, c.point.y, 99)), c.inside);
    }
    // The right edge is -10 + 10 = 0, so a point would need x >= 10 and x < 0 at once. Contains
    // does not reorder a negative extent.
    EXPECT_FALSE(Rect(10, 0, -10, 5).Contains(Vector2(5, 2)));
}

TEST(ScriptRect, OverlapsIsStrictAndReordersOnlyWhenAsked)
{
    const Rect r(0, 0, 10, 10);
    EXPECT_FALSE(r.Overlaps(Rect(10, 0, 10, 10)));
    EXPECT_TRUE(r.Overlaps(Rect(9.5f, 0, 10, 10)));
    // As stored, the left edge 10 is not below r's right edge 10, so the test fails. With
    // allowInverse the rectangle becomes (5, 5, 5, 5), which lies within r.
    EXPECT_FALSE(r.Overlaps(Rect(10, 10, -5, -5)));
    EXPECT_FALSE(r.Overlaps(Rect(10, 10, -5, -5), false));
    EXPECT_TRUE(r.Overlaps(Rect(10, 10, -5, -5), true));
    // OrderMinMax leaves the NaN in place, as its comparison is false, and the overlap comparisons
    // on x are then false too.
    EXPECT_FALSE(r.Overlaps(Rect(kNaN, 0, 1, 1), true));
    EXPECT_EQ(Text(Rect::OrderMinMax(Rect(10, 0, -10, 5))), Text(Rect(0, 0, 10, 5)));
    EXPECT_EQ(Text(Rect::MinMaxRect(5, 5, 1, 1)), Text(Rect(5, 5, -4, -4)));
}

TEST(ScriptRect, EdgeSettersMoveOneEdge)
{
    struct Case
    {
        const char* name;
        void (Rect::*setter)(float);
        Rect expected;
    };
    // The setters share one signature, so a member pointer selects them. Each row starts from (0,
    // 0, 10, 10) and passes 2: set_xMin keeps the right edge at 10 and leaves width 10 - 2 = 8,
    // while set_x keeps width 10.
    const Case kCases[] = {
        {"xMin keeps the right edge", &Rect::set_xMin, Rect(2, 0, 8, 10)},
        {"x keeps the width", &Rect::set_x, Rect(2, 0, 10, 10)},
        {"xMax keeps x", &Rect::set_xMax, Rect(0, 0, 2, 10)},
        {"yMin keeps the bottom edge", &Rect::set_yMin, Rect(0, 2, 10, 8)},
        {"yMax keeps y", &Rect::set_yMax, Rect(0, 0, 10, 2)},
    };
    for (const Case& c : kCases)
    {
        Rect r(0, 0, 10, 10);
        (r.*c.setter)(2.0f);
        EXPECT_EQ(Text(r), Text(c.expected)) << c.name;
    }
    const Vector2 center = Rect(0, 0, 3, 5).get_center();
    EXPECT_EQ(center.x, 1.5f);
    EXPECT_EQ(center.y, 2.5f);
}

TEST(ScriptRect, EqualityIsPlainAndEqualsHoldsNaN)
{
    const Rect nan(kNaN, 0, 1, 1);
    EXPECT_TRUE(nan != nan);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan.Equals(Box(nan)));
    const Rect positive(0, 0, 1, 1);
    const Rect negative(-0.0f, 0, 1, 1);
    EXPECT_TRUE(positive == negative);
    EXPECT_TRUE(positive.Equals(Box(negative)));
    // FloatHash takes the raw bits, in which -0 has the sign bit set. The hash therefore tells
    // these two apart although both equalities hold them equal.
    EXPECT_NE(positive.GetHashCode(), negative.GetHashCode());
    EXPECT_FALSE(positive.Equals(Box(Vector4(0, 0, 1, 1))));
    EXPECT_EQ(Scripting::ToUTF8(Rect(1, 2, 3.5f, 4).ToString()), "Rect(x 1.00, y 2.00, w 3.50, h 4.00)");
}
