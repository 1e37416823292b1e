/*
 * Pins down the arithmetic, comparison, hashing, text and layout of the three vector types. Two
 * notions of equality are kept apart throughout: the approximate operators, for which NaN is
 * neither equal nor unequal, and Equals, which wants the same boxed type and treats NaN as equal
 * to itself. Results that depend on rounding are compared by bits. Boxing, text and class lookups
 * rely on the runtime started by the shared environment.
 */
#include "Scripts/EngineApi/Math/Vectors.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OrvanEngine;
using namespace ScriptMathTests;

namespace
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();

    Vector3 FromBits(std::uint32_t x, std::uint32_t y, std::uint32_t z)
    {
        return Vector3(std::bit_cast<float>(x), std::bit_cast<float>(y), std::bit_cast<float>(z));
    }
}

TEST(ScriptVector, ApproximateEqualityAtTheThreshold)
{
    struct Case
    {
        const char* name;
        Vector3 a;
        Vector3 b;
        // Two separate expectations, because with NaN or infinity both operators return false and
        // one is not the opposite of the other.
        bool equal;
        bool unequal;
    };
    const Case kCases[] = {
        // (1e-5)^2 as a float is the threshold itself: not below it.
        {"1e-5 against zero", Vector3(1e-5f, 0, 0), Vector3(0, 0, 0), false, true},
        {"9e-6 against zero", Vector3(9e-6f, 0, 0), Vector3(0, 0, 0), true, false},
        {"identical", Vector3(1, 2, 3), Vector3(1, 2, 3), true, false},
        {"far apart", Vector3(1, 2, 3), Vector3(1, 2.5f, 4), false, true},
        // NaN: neither equal nor unequal, itself included.
        {"NaN against itself", Vector3(kNaN, 0, 0), Vector3(kNaN, 0, 0), false, false},
        {"NaN against zero", Vector3(0, kNaN, 0), Vector3(0, 0, 0), false, false},
        {"infinity against itself", Vector3(kInf, 0, 0), Vector3(kInf, 0, 0), false, false},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(c.a == c.b, c.equal) << c.name;
        EXPECT_EQ(c.a != c.b, c.unequal) << c.name;
        // The conversion drops z, so each row's verdict must already follow from x and y; the
        // \"far apart\" row differs by 0.5 in y for that reason.
        EXPECT_EQ(Vector2::op_Equality(Vector2::op_Implicit(c.a), Vector2::op_Implicit(c.b)), c.equal) << c.name;
        EXPECT_EQ(Vector4::op_Inequality(Vector4(c.a.x, c.a.y, c.a.z, 0), Vector4(c.b.x, c.b.y, c.b.z, 0)), c.unequal)
            << c.name;
    }
}

TEST(ScriptVector, NormalizeLeavesShortVectorsAtZero)
{
    struct Case
    {
        const char* name;
        Vector3 in;
        Vector3 out;
    };
    // A length has to exceed 1e-5 to be divided by: 1e-5 itself gives zero and 2e-5 gives a unit
    // vector. A NaN length fails that comparison as well, so the result is zero and not NaN.
    const Case kCases[] = {
        {"zero", Vector3(0, 0, 0), Vector3(0, 0, 0)},
        {"at the threshold", Vector3(1e-5f, 0, 0), Vector3(0, 0, 0)},
        {"just above", Vector3(2e-5f, 0, 0), Vector3(1, 0, 0)},
        {"NaN", Vector3(kNaN, 1, 0), Vector3(0, 0, 0)},
        {"long", Vector3(0, -300, 0), Vector3(0, -1, 0)},
    };
    for (const Case& c : kCases)
    {
        const Vector3 n = Vector3::Normalize(c.in);
        // Bits are compared because == would accept -0 in place of 0.
        EXPECT_EQ(Bits(n.x), Bits(c.out.x)) << c.name;
        EXPECT_EQ(Bits(n.y), Bits(c.out.y)) << c.name;
        EXPECT_EQ(Bits(n.z), Bits(c.out.z)) << c.name;
    }
}

// Bit patterns worked out once from the written order of operations, each
// rounded to single precision; a fused multiply-add or a double
// intermediate changes them.
TEST(ScriptVector, LerpAndNormalizeMatchTheirGoldenBits)
{
    // In plain numbers x is 1.1 + 3.6 * 0.37 = 2.432, y is about -0.797 and z is 2.19; the
    // patterns fix the last bit of each.
    const Vector3 lerp = Vector3::Lerp(Vector3(1.1f, 2.2f, 3.3f), Vector3(4.7f, -5.9f, 0.3f), 0.37f);
    EXPECT_EQ(Bits(lerp.x), 0x401BA5E4u);
    EXPECT_EQ(Bits(lerp.y), 0xBF4C0834u);
    EXPECT_EQ(Bits(lerp.z), 0x400C28F6u);
    const Vector3 n = Vector3::Normalize(Vector3(3.1f, 4.7f, -2.3f));
    EXPECT_EQ(Bits(n.x), 0x3F027C14u);
    EXPECT_EQ(Bits(n.y), 0x3F45D4E4u);
    EXPECT_EQ(Bits(n.z), 0xBEC19F57u);
}

TEST(ScriptVector, LerpClampsT)
{
    const Vector3 a(0.1f, 0.2f, 0.3f);
    const Vector3 b(0.7f, 1.9f, -3.0f);
    const Vector3 above = Vector3::Lerp(a, b, 2.0f);
    // t = 1 gives a + (b - a), which need not be b's bits.
    EXPECT_EQ(Bits(above.x), Bits(a.x + (b.x - a.x)));
    EXPECT_EQ(Bits(above.y), Bits(a.y + (b.y - a.y)));
    // A factor below zero is held at 0, which gives back the first vector's own bits.
    const Vector3 below = Vector3::Lerp(a, b, -1.0f);
    EXPECT_EQ(Bits(below.x), Bits(a.x));
    // NaN is not caught by the clamp and carries through to the result.
    EXPECT_TRUE(std::isnan(Vector2::Lerp(Vector2(0, 0), Vector2(1, 1), kNaN).x));
}

TEST(ScriptVector, MinMaxTakeTheSecondComponentOnNaN)
{
    // A comparison with NaN is false and the choice then falls to the second argument, so the
    // order of the arguments matters: Min(NaN, 5) is 5 and Max(NaN, 2) is 2.
    const Vector3 min = Vector3::Min(Vector3(1, kNaN, 3), Vector3(2, 5, 1));
    EXPECT_EQ(min.x, 1.0f);
    EXPECT_EQ(min.y, 5.0f);
    EXPECT_EQ(min.z, 1.0f);
    const Vector3 max = Vector3::Max(Vector3(kNaN, 0, 3), Vector3(2, 5, 1));
    EXPECT_EQ(max.x, 2.0f);
    EXPECT_EQ(max.z, 3.0f);
}

TEST(ScriptVector, EqualsNeedsTheExactBoxedTypeAndHoldsNaNEqual)
{
    const Vector2 zero(0, 0);
    // Zeros of either sign are equal here, although their bits differ.
    EXPECT_TRUE(zero.Equals(Box(Vector2(-0.0f, 0))));
    EXPECT_FALSE(zero.Equals(Box(Vector3(0, 0, 0))));
    EXPECT_FALSE(zero.Equals(nullptr));
    const Vector3 withNaN(kNaN, 1, 2);
    EXPECT_TRUE(withNaN.Equals(Box(withNaN)));
    // The same value that Equals has just accepted is not equal under the operator.
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_FALSE(Vector3(1, 2, 3).Equals(Box(Vector3(1, 2, 3.5f))));
    const Vector4 v4(1, 2, 3, kNaN);
    EXPECT_TRUE(v4.Equals(Box(v4)));
    EXPECT_FALSE(v4.Equals(Box(Vector3(1, 2, 3))));
}

TEST(ScriptVector, HashesCombineBitPatternsWithArithmeticShifts)
{
    // 1.0 has the bits 0x3F800000, and x enters the hash without a shift. For y the pattern moves
    // left by two and becomes 0xFE000000, which is why the expected value is shifted as unsigned
    // before the cast.
    EXPECT_EQ(Vector3(1, 0, 0).GetHashCode(), 0x3F800000);
    EXPECT_EQ(Vector2(0, 1).GetHashCode(), static_cast<std::int32_t>(0x3F800000u << 2));
    // -1.0 is 0xBF800000; shifted right arithmetically it keeps its sign.
    EXPECT_EQ(Vector3(0, 0, -1).GetHashCode(), static_cast<std::int32_t>(0xBF800000u) >> 2);
    // For w the shift is by one place: 0xBF800000 becomes 0xDFC00000, with the sign bit kept.
    EXPECT_EQ(Vector4(0, 0, 0, -1).GetHashCode(), static_cast<std::int32_t>(0xBF800000u) >> 1);
}

TEST(ScriptVector, IndexersRefuseComponentsOutOfRange)
{
    Vector3 v(1, 2, 3);
    EXPECT_EQ(v.get_Item(2), 3.0f);
    EXPECT_EQ(RaisedBy([&] { v.get_Item(3); }), "System.IndexOutOfRangeException: Invalid Vector3 index!");
    EXPECT_EQ(RaisedBy([&] { v.set_Item(-1, 9.0f); }), "System.IndexOutOfRangeException: Invalid Vector3 index!");
    // The refused write must not have changed the vector.
    EXPECT_EQ(v.x, 1.0f);
    Vector2 v2(1, 2);
    EXPECT_NE(RaisedBy([&] { v2.get_Item(2); }), "<nothing raised>");
    Vector4 v4(1, 2, 3, 4);
    v4.set_Item(3, 7.0f);
    EXPECT_EQ(v4.w, 7.0f);
    EXPECT_NE(RaisedBy([&] { v4.get_Item(4); }), "<nothing raised>");
}

TEST(ScriptVector, ArithmeticFollowsTheWrittenOrder)
{
    EXPECT_EQ(Vector3::Dot(Vector3(1, 2, 3), Vector3(4, 5, 6)), 32.0f);
    const Vector3 cross = Vector3::Cross(Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(cross.z, 1.0f);
    // The difference is (0, 3, 4), whose length is exactly 5, so no tolerance is needed.
    EXPECT_EQ(Vector3::Distance(Vector3(1, 1, 1), Vector3(1, 4, 5)), 5.0f);
    Vector3 scaled(1, 2, 3);
    scaled.Scale(Vector3(2, 3, 4));
    EXPECT_EQ(scaled.z, 12.0f);
    // Division by zero is not guarded and follows floating-point rules: 1 / 0 is infinity and 0 /
    // 0 is NaN.
    const Vector2 divided = Vector2::op_Division(Vector2(1, 0), 0.0f);
    EXPECT_TRUE(std::isinf(divided.x));
    EXPECT_TRUE(std::isnan(divided.y));
    // Widening conversions fill the added components with zero.
    EXPECT_EQ(Vector4::op_Implicit(Vector2(1, 2)).w, 0.0f);
    EXPECT_EQ(Vector2::op_Implicit(Vector2(1, 2)).z, 0.0f);
    EXPECT_EQ(Vector2::op_Multiply(2.0f, Vector2(1, 2)).y, 4.0f);
}

TEST(ScriptVector, ToStringWritesOneDecimalPerComponent)
{
    // -2.25 is exactly representable and so a true tie; it rounds away from zero to -2.3, where
    // rounding to even would give -2.2.
    EXPECT_EQ(Scripting::ToUTF8(Vector3(1, -2.25f, 0.04f).ToString()), "(1.0, -2.3, 0.0)");
    EXPECT_EQ(Scripting::ToUTF8(Vector2(0.5f, 10).ToString()), "(0.5, 10.0)");
    EXPECT_EQ(Scripting::ToUTF8(Vector4(1, 2, 3, 4).ToString()), "(1.0, 2.0, 3.0, 4.0)");
}

TEST(ScriptVector, RegisteredUnderTheEngineNamespaceWithTheirLayout)
{
    ASSERT_NE(GetEngineImage(), nullptr);
    EXPECT_EQ(Vector3::s_ScriptingClass, ScriptingClassFromName(GetEngineImage(), "OrvanEngine", "Vector3"));
    const Vector3 v = FromBits(0x3F800000u, 0x40000000u, 0x40400000u);
    auto boxed = Box(v);
    // The boxed value starts right after the object header, so the floats are read from there;
    // raw[2] is z, eight bytes into the value.
    const auto* raw = reinterpret_cast<const float*>(reinterpret_cast<const char*>(boxed.Get()) + kScriptingObjectHeaderSize);
    EXPECT_EQ(raw[2], 3.0f);
}
