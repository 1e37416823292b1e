/*
 * Pins what the script Mathf functions return at the inputs where implementations tend to differ:
 * ties, signed zeros, NaN, infinities, the ends of the Int32 range and empty or null arrays.
 * Results are compared through Bits where the sign of a zero or the last bit matters, since ==
 * holds -0 equal to +0, and through isnan where NaN is expected, since NaN equals nothing. Some
 * expectations repeat the arithmetic in its required order, so regrouping the operations in Mathf
 * can break them.
 */
#include "Scripts/EngineApi/Math/Mathf.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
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
}

TEST(ScriptMathf, EpsilonComesFromTheFlushToZeroLimits)
{
    EXPECT_EQ(Bits(Mathf::Epsilon), 0x00800000u);
    // Multiplying by 8 adds 3 to the exponent field: 0x00800000 + 3 * 0x00800000 = 0x02000000.
    EXPECT_EQ(Bits(Mathf::Epsilon * 8.0f), 0x02000000u);
}

TEST(ScriptMathf, RoundsHalfToEvenInDouble)
{
    struct Case
    {
        float in;
        std::uint32_t roundBits;
        std::int32_t toInt;
    };
    // Ties go to the even neighbour, so 1.5 and 2.5 both give 2. The bits column also demands that
    // -0.5 and -0.4 round to -0, while the integer column shows a plain 0.
    const Case kCases[] = {
        {0.5f, Bits(0.0f), 0},       {1.5f, Bits(2.0f), 2},         {2.5f, Bits(2.0f), 2},
        {3.5f, Bits(4.0f), 4},       {-0.5f, Bits(-0.0f), 0},       {-1.5f, Bits(-2.0f), -2},
        {-2.5f, Bits(-2.0f), -2},    {2.4f, Bits(2.0f), 2},         {-0.4f, Bits(-0.0f), 0},
        {2.6f, Bits(3.0f), 3},       {-2.6f, Bits(-3.0f), -3},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(Bits(Mathf::Round(c.in)), c.roundBits) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.toInt) << c.in;
    }
}

TEST(ScriptMathf, IntegerConversionsSaturate)
{
    struct Case
    {
        float in;
        std::int32_t ceil, floor, round;
    };
    // 3e9 lies above INT32_MAX, 2147483647, and is held there rather than wrapped. NaN converts to
    // 0.
    const Case kCases[] = {
        {1.2f, 2, 1, 1},
        {-1.2f, -1, -2, -1},
        {kNaN, 0, 0, 0},
        {kInf, INT32_MAX, INT32_MAX, INT32_MAX},
        {-kInf, INT32_MIN, INT32_MIN, INT32_MIN},
        {3e9f, INT32_MAX, INT32_MAX, INT32_MAX},
        {-3e9f, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil) << c.in;
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor) << c.in;
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round) << c.in;
    }
}

// Rounding to an integer agrees with rounding in double then converting, on
// the values where a short cut could part from it: ties, the float just
// below a half, denormals, the ends of the Int32 range and past them.
TEST(ScriptMathf, RoundToIntAgreesWithRoundingInDouble)
{
    // Adding 0.5 in single precision and rounding down would fail here: 0.49999997 + 0.5 rounds to
    // 1, and 8388609 + 0.5 rounds to 8388610.
    const float kCases[] = {0.0f, -0.0f, 0.49999997f, -0.49999997f, 1e-45f, -1e-45f, 8388607.5f, -8388608.5f,
                            8388609.0f, 16777215.0f, 2147483520.0f, -2147483520.0f, 2147483648.0f,
                            -2147483648.0f, 4294967296.0f, kNaN, kInf, -kInf};
    for (float f : kCases)
        EXPECT_EQ(Mathf::RoundToInt(f), Scripting::ConvertToInt32(Scripting::RoundHalfToEven(f))) << f;
    // Quarter steps from -500 to 500 are exact floats and include each tie in that range, on even
    // and odd neighbours and on both sides of zero.
    for (int step = -2000; step <= 2000; ++step)
    {
        const float f = float(step) * 0.25f;
        EXPECT_EQ(Mathf::RoundToInt(f), Scripting::ConvertToInt32(Scripting::RoundHalfToEven(f))) << f;
    }
}

TEST(ScriptMathf, ApproximatelyHasAnAbsoluteFloor)
{
    struct Case
    {
        float a, b;
        bool expected;
    };
    // Epsilon * 8 is about 9.4e-38, which lies between the first two rows. For large values the
    // tolerance grows with them: 0.5 passes at 1000000, but 0.00001 fails at 1. Two equal
    // infinities fail, as their difference is NaN.
    const Case kCases[] = {
        {0.0f, 1e-38f, true},
        {0.0f, 1e-37f, false},
        {1000000.0f, 1000000.5f, true},
        {1.0f, 1.00001f, false},
        {1.0f, 1.0f, true},
        {0.0f, 0.0f, true},
        {kNaN, kNaN, false},
        {kInf, kInf, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Mathf::Approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
}

TEST(ScriptMathf, ClampsAndInterpolations)
{
    EXPECT_EQ(Bits(Mathf::Clamp01(-0.0f)), Bits(-0.0f));
    EXPECT_TRUE(std::isnan(Mathf::Clamp01(kNaN)));
    EXPECT_TRUE(std::isnan(Mathf::Lerp(1.0f, 2.0f, kNaN)));
    // The factor 2 is clamped to 1, and the expected value is the sum as Lerp forms it, which need
    // not have the same bits as 0.7f.
    EXPECT_EQ(Bits(Mathf::Lerp(0.1f, 0.7f, 2.0f)), Bits((0.7f - 0.1f) + 0.1f));
    // With equal ends the division would be by zero, so the result is 0 whatever the value, even
    // for NaN.
    for (float value : {-5.0f, 0.0f, 3.0f, kNaN})
        EXPECT_EQ(Mathf::InverseLerp(2.0f, 2.0f, value), 0.0f);
    EXPECT_EQ(Mathf::InverseLerp(0.0f, 10.0f, 2.5f), 0.25f);
    // The result stays within the length for negative input: -1 + 3 = 2, where std::fmod would
    // return -1.
    EXPECT_EQ(Mathf::Repeat(-1.0f, 3.0f), 2.0f);
    EXPECT_EQ(Mathf::Repeat(7.0f, 3.0f), 1.0f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
}

TEST(ScriptMathf, SignMinMaxAndAbsAtTheirEdges)
{
    EXPECT_EQ(Mathf::Sign(0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(-0.0f), 1.0f);
    EXPECT_EQ(Mathf::Sign(kNaN), -1.0f);
    // The pair form behaves as a < b ? a : b. A comparison with NaN is false, so the second
    // argument wins, whether it is the number or the NaN.
    EXPECT_EQ(Mathf::Min(kNaN, 1.0f), 1.0f);
    EXPECT_TRUE(std::isnan(Mathf::Min(1.0f, kNaN)));
    // The magnitude 2147483648 does not fit in an Int32, so the value comes back unchanged instead
    // of raising.
    EXPECT_EQ(Mathf::Abs(INT32_MIN), INT32_MIN);
    EXPECT_EQ(Mathf::Abs(-7), 7);
    EXPECT_EQ(Bits(Mathf::Abs(-0.0f)), 0u);

    auto floats = [](std::initializer_list<float> values) {
        auto array = Scripting::ArrayRef<float>::New(std::intptr_t(values.size()));
        std::intptr_t i = 0;
        for (float v : values)
            array[i++] = v;
        return array;
    };
    EXPECT_EQ(Mathf::Min(floats({})), 0.0f);
    // The array form keeps the first element until a smaller one turns up. A leading NaN therefore
    // stays and a later one is passed over, the reverse of the pair form.
    EXPECT_TRUE(std::isnan(Mathf::Min(floats({kNaN, 1.0f}))));
    EXPECT_EQ(Mathf::Min(floats({1.0f, kNaN})), 1.0f);
    EXPECT_EQ(Mathf::Max(floats({1.0f, 4.0f, 2.0f})), 4.0f);
    auto ints = Scripting::ArrayRef<std::int32_t>::New(3);
    ints[0] = 4;
    ints[1] = -9;
    ints[2] = 2;
    EXPECT_EQ(Mathf::Min(ints), -9);
    // An empty array gives 0, but a null array raises.
    EXPECT_EQ(RaisedBy([] { Mathf::Min(Scripting::ArrayRef<float>()); }).rfind("System.NullReferenceException", 0), 0u);
}

TEST(ScriptMathf, DoublePrecisionFunctionsRoundOnceToSingle)
{
    EXPECT_EQ(Bits(Mathf::Sin(1.0f)), Bits(static_cast<float>(std::sin(1.0))));
    // The base is the float 1.1f widened to double, not the double 1.1, which has a different
    // value. The power is taken in double and rounded once.
    EXPECT_EQ(Bits(Mathf::Pow(1.1f, 2.5f)), Bits(static_cast<float>(std::pow(double(1.1f), 2.5))));
    EXPECT_EQ(Mathf::Log(8.0f, 2.0f), 3.0f);
    // Dividing by the logarithm of 1, which is 0, would give infinity, so NaN for base 1 is a case
    // of its own.
    EXPECT_TRUE(std::isnan(Mathf::Log(8.0f, 1.0f)));
    EXPECT_TRUE(std::isnan(Mathf::Log(8.0f, 0.0f)));
    EXPECT_EQ(Mathf::Log10(1000.0f), 3.0f);
}

// The velocity is read and written through the pointer, so it carries state from one call to the
// next. The bit patterns fix the order of the float operations as well as the formula.
TEST(ScriptMathf, SmoothDampMatchesItsGoldenBits)
{
    float velocity = 0.5f;
    const float output = Mathf::SmoothDamp(1.0f, 10.0f, &velocity, 0.3f, 100.0f, 0.016f);
    EXPECT_EQ(Bits(output), 0x3F86DF20u);
    EXPECT_EQ(Bits(velocity), 0x40C4F405u);

    // At the target with no time step: the target, and 0 / 0 for velocity.
    velocity = 1.0f;
    EXPECT_EQ(Mathf::SmoothDamp(4.0f, 4.0f, &velocity, 0.5f, 10.0f, 0.0f), 4.0f);
    EXPECT_TRUE(std::isnan(velocity));

    // A step that would overshoot stops on the target.
    velocity = 100.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, &velocity, 1.0f, 1000.0f, 1.0f), 1.0f);
    // Once the output is set to the target, the velocity is worked out again from the remaining
    // distance: (1 - 1) / 1 = 0.
    EXPECT_EQ(velocity, 0.0f);
}
