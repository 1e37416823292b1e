/*
 * Checks the numbers Bounds and CharacterInfo give to scripts, then CharacterInfo's memory layout
 * and field attributes. The first two Bounds tests drive one box through a chain of setters or
 * Encapsulate calls, so an expectation there depends on the calls before it. The glyph tests fill
 * raw fields and read the getters derived from them. The last two tests work on the struct's
 * offsets and on the metadata reached through s_ScriptingClass, so they need that class to be set
 * up.
 */
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineApi/Math/CharacterInfo.h"
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace OrvanEngine;
using namespace ScriptMathTests;

namespace
{
    // Compares component by component with exact float equality. The vectors' own equality is
    // approximate, so comparing whole vectors would let small errors through.
    void ExpectVector(Vector3 actual, Vector3 expected)
    {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
        EXPECT_EQ(actual.z, expected.z);
    }

    void ExpectPoint(Vector2 actual, Vector2 expected)
    {
        EXPECT_EQ(actual.x, expected.x);
        EXPECT_EQ(actual.y, expected.y);
    }
}

// The constructor takes centre and full size, so size (2, 4, 6) is stored as extents (1, 2, 3).
// The values are small whole numbers, which keeps the float arithmetic exact and lets the checks
// demand equality.
TEST(ScriptBounds, SettersKeepCentreAndExtentsInStep)
{
    Bounds box(Vector3(1, 2, 3), Vector3(2, 4, 6));
    ExpectVector(box.get_extents(), Vector3(1, 2, 3));
    ExpectVector(box.get_min(), Vector3(0, 0, 0));
    ExpectVector(box.get_max(), Vector3(2, 4, 6));
    ExpectVector(box.get_size(), Vector3(2, 4, 6));

    // Moving the maximum holds the minimum at (0, 0, 0), so the centre becomes half of (4, 4, 6).
    // Moving the minimum next holds that new maximum: x then runs from 2 to 4, with centre 3 and
    // extent 1.
    box.set_max(Vector3(4, 4, 6));
    ExpectVector(box.get_center(), Vector3(2, 2, 3));
    ExpectVector(box.get_min(), Vector3(0, 0, 0));
    box.set_min(Vector3(2, 0, 0));
    ExpectVector(box.get_extents(), Vector3(1, 2, 3));
    ExpectVector(box.get_center(), Vector3(3, 2, 3));

    // Negative extents stay as they are.
    box.set_size(Vector3(-2, 0, 0));
    // With centre (3, 2, 3) and extent -1 the minimum in x is 3 - (-1) = 4, which lies to the
    // right of the centre.
    ExpectVector(box.get_extents(), Vector3(-1, 0, 0));
    ExpectVector(box.get_min(), Vector3(4, 2, 3));
}

TEST(ScriptBounds, EncapsulateGrowsOnlyToTakeInWhatIsOutside)
{
    Bounds box(Vector3(1, 2, 3), Vector3(2, 4, 6));
    // A point already inside must leave centre and extents exactly as they were.
    box.Encapsulate(Vector3(1, 1, 1));
    ExpectVector(box.get_center(), Vector3(1, 2, 3));
    ExpectVector(box.get_extents(), Vector3(1, 2, 3));

    // The box spans (0, 0, 0) to (2, 4, 6) here. The point lowers the minimum in x to -2 and
    // raises the maximum in y to 5; z = 3 is already covered.
    box.Encapsulate(Vector3(-2, 5, 3));
    ExpectVector(box.get_min(), Vector3(-2, 0, 0));
    ExpectVector(box.get_max(), Vector3(2, 5, 6));

    // This box spans (9, -1, -1) to (11, 1, 1). The union takes the smaller minimum and the larger
    // maximum per axis, so y and z grow downward while their maxima stay at 5 and 6.
    Bounds other(Vector3(10, 0, 0), Vector3(2, 2, 2));
    box.Encapsulate(other);
    ExpectVector(box.get_min(), Vector3(-2, -1, -1));
    ExpectVector(box.get_max(), Vector3(11, 5, 6));
}

TEST(ScriptBounds, ThresholdEqualityAgainstExactEquals)
{
    const Bounds a(Vector3(1, 2, 3), Vector3(2, 4, 6));
    // The centres differ by about 1e-6 in z, close enough for == but not for Equals, which
    // compares the components exactly.
    const Bounds b(Vector3(1, 2, 3.000001f), Vector3(2, 4, 6));
    EXPECT_TRUE(Bounds::op_Equality(a, b));
    EXPECT_FALSE(Bounds::op_Inequality(a, b));
    EXPECT_FALSE(a.Equals(Box(b)));
    EXPECT_TRUE(a.Equals(Box(a)));
    EXPECT_FALSE(a.Equals(Box(Vector3(1, 2, 3))));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_FALSE(Bounds::op_Equality(a, Bounds(Vector3(1, 2, 3), Vector3(2, 4, 7))));

    // NaN components are equal under Equals, never under ==.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Bounds odd(Vector3(nan, 0, 0), Vector3(1, 1, 1));
    EXPECT_TRUE(odd.Equals(Box(odd)));
    EXPECT_FALSE(Bounds::op_Equality(odd, odd));
}

TEST(ScriptBounds, HashAndTextCombineCentreThenExtents)
{
    const Bounds box(Vector3(1, 2, 3), Vector3(2, 4, 6));
    // The extents' hash is shifted as unsigned, so its high bits simply drop off. Swapping centre
    // and extents in the formula would change the hash of most boxes, though not of this one,
    // whose two vectors are equal.
    const std::int32_t expected =
        box.get_center().GetHashCode() ^
        static_cast<std::int32_t>(static_cast<std::uint32_t>(box.get_extents().GetHashCode()) << 2);
    EXPECT_EQ(box.GetHashCode(), expected);
    EXPECT_EQ(Scripting::ToUTF8(box.ToString()), "Center: (1.0, 2.0, 3.0), Extents: (1.0, 2.0, 3.0)");
}

TEST(ScriptCharacterInfo, IntegerMetricsSumThenTruncateTowardZero)
{
    struct Case
    {
        Rect vert;
        float width;
        std::int32_t minX, maxX, minY, maxY, advance;
    };
    // In the second row maxX is 2.9 + 0.2 = 3.1, so 3; truncating the terms first would give 2 + 0
    // = 2. Its minY is 0.5 - 1.9 = -1.4, cut to -1. In the third row -2.9 becomes -2, where
    // rounding down would give -3.
    const Case kCases[] = {
        {Rect(2, 10, 5, -12), 6.0f, 2, 7, -2, 10, 6},
        {Rect(2.9f, 0.5f, 0.2f, -1.9f), 7.9f, 2, 3, -1, 0, 7},
        {Rect(-2.9f, -0.5f, 0, 0), -7.9f, -2, -2, 0, 0, -7},
        // 16777216 + 1 is not representable in single precision.
        {Rect(16777216.0f, 0, 1.0f, 0), 0.0f, 16777216, 16777216, 0, 0, 0},
    };
    for (const Case& c : kCases)
    {
        CharacterInfo info{};
        info.vert = c.vert;
        info.width = c.width;
        EXPECT_EQ(info.get_minX(), c.minX);
        EXPECT_EQ(info.get_maxX(), c.maxX);
        EXPECT_EQ(info.get_minY(), c.minY);
        EXPECT_EQ(info.get_maxY(), c.maxY);
        EXPECT_EQ(info.get_advance(), c.advance);
    }
}

TEST(ScriptCharacterInfo, FlippingSwapsOnlyBottomRightAndTopLeft)
{
    CharacterInfo info{};
    info.uv = Rect(0.25f, 0.5f, 0.125f, 0.25f);
    // The far edges are 0.25 + 0.125 = 0.375 in x and 0.5 + 0.25 = 0.75 in y. These fractions are
    // exact in binary, so ExpectPoint can compare them without a tolerance.
    const Vector2 bottomLeft(0.25f, 0.5f), bottomRight(0.375f, 0.5f), topRight(0.375f, 0.75f),
        topLeft(0.25f, 0.75f);
    ExpectPoint(info.get_uvBottomLeft(), bottomLeft);
    ExpectPoint(info.get_uvBottomRight(), bottomRight);
    ExpectPoint(info.get_uvTopRight(), topRight);
    ExpectPoint(info.get_uvTopLeft(), topLeft);
    info.flipped = true;
    ExpectPoint(info.get_uvBottomLeft(), bottomLeft);
    ExpectPoint(info.get_uvBottomRight(), topLeft);
    ExpectPoint(info.get_uvTopRight(), topRight);
    ExpectPoint(info.get_uvTopLeft(), bottomRight);
}

// A Rect takes 16 bytes, so uv at 4 puts vert at 20 and width at 36; the fields after it follow at
// steps of four bytes. Inserting or reordering a field shifts these offsets.
TEST(ScriptCharacterInfo, LayoutIsTheOneNativeFontCodeFills)
{
    ASSERT_NE(CharacterInfo::s_ScriptingClass, nullptr);
    EXPECT_EQ(offsetof(CharacterInfo, uv), 4u);
    EXPECT_EQ(offsetof(CharacterInfo, vert), 20u);
    EXPECT_EQ(offsetof(CharacterInfo, width), 36u);
    EXPECT_EQ(offsetof(CharacterInfo, size), 40u);
    EXPECT_EQ(offsetof(CharacterInfo, style), 44u);
    EXPECT_EQ(offsetof(CharacterInfo, flipped), 48u);
}

TEST(ScriptCharacterInfo, RawFieldsCarryTheirDeprecationTexts)
{
    struct Case
    {
        const char* field;
        const char* text;
    };
    // A null text marks a field that must carry no ObsoleteAttribute at all. Without such a row, a
    // lookup that returned an attribute for any field could go unnoticed.
    const Case kCases[] = {
        {"uv", "CharacterInfo.uv is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead."},
        {"vert", "CharacterInfo.vert is deprecated. Use minX, maxX, minY, maxY instead."},
        {"width", "CharacterInfo.width is deprecated. Use advance instead."},
        {"flipped", "CharacterInfo.flipped is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft "
                    "instead, which will be correct regardless of orientation."},
        {"size", nullptr},
    };
    for (const Case& c : kCases)
    {
        ScriptingFieldPtr field = ScriptingClassGetFieldFromName(CharacterInfo::s_ScriptingClass, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        auto* attribute = static_cast<System::ObsoleteAttribute*>(
            ScriptingFieldGetAttribute(field, System::ObsoleteAttribute::s_ScriptingClass));
        if (c.text == nullptr)
            EXPECT_EQ(attribute, nullptr) << c.field;
        else
        {
            // Fatal on purpose: the next line reads through the pointer, so the test has to stop
            // when the attribute is absent.
            ASSERT_NE(attribute, nullptr) << c.field;
            EXPECT_EQ(Scripting::ToUTF8(attribute->get_Message()), c.text);
        }
    }
}
