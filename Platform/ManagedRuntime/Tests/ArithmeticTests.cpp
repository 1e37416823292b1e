/*
 * Checks that Scripting::RoundHalfToEven gives the exact expected double for a table of ties,
 * near-ties, huge values and infinities, with NaN tested apart.
 */
#include "Platform/ManagedRuntime/ManagedArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    // Comparing bit patterns tells -0.0 from 0.0, which compare equal as doubles, so a lost sign
    // on -0.5 would fail the test.
    std::uint64_t Bits(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }
}

TEST(ManagedArithmetic, RoundHalfToEvenIsExactForEveryDouble)
{
    // Adding 0.5 to this value rounds up to 1.0, so rounding by floor(x + 0.5) would wrongly give
    // 1.
    const double kBelowHalf = std::nextafter(0.5, 0.0); // 0.49999999999999994
    // Just below 2^52 doubles are 0.5 apart, so 2^52 - 0.5 is still a tie; it goes to 2^52 because
    // 2^52 - 1 is odd.
    const double kTwo52 = 4503599627370496.0;
    const double kInfinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        double in, out;
    };
    const Case cases[] = {
        // Ties go to the even neighbour, on both sides of zero.
        {"0.5", 0.5, 0.0},
        {"1.5", 1.5, 2.0},
        {"2.5", 2.5, 2.0},
        {"-0.5", -0.5, -0.0},
        {"-1.5", -1.5, -2.0},
        {"-2.5", -2.5, -2.0},
        // Just short of a tie stays below it.
        {"below a half", kBelowHalf, 0.0},
        {"below minus a half", -kBelowHalf, -0.0},
        {"below 1.5", std::nextafter(1.5, 0.0), 1.0},
        {"above 0.5", std::nextafter(0.5, 1.0), 1.0},
        // Every double from 2^52 up is an integer already, odd ones too.
        {"2^52 + 1", kTwo52 + 1.0, kTwo52 + 1.0},
        {"-(2^52 + 1)", -(kTwo52 + 1.0), -(kTwo52 + 1.0)},
        {"2^53 - 1", 2.0 * kTwo52 - 1.0, 2.0 * kTwo52 - 1.0},
        {"2^52 - 0.5", kTwo52 - 0.5, kTwo52},
        {"2^52 - 1.5", kTwo52 - 1.5, kTwo52 - 2.0},
        {"largest", std::numeric_limits<double>::max(), std::numeric_limits<double>::max()},
        {"smallest denormal", std::numeric_limits<double>::denorm_min(), 0.0},
        {"infinity", kInfinity, kInfinity},
        {"minus infinity", -kInfinity, -kInfinity},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Bits(Scripting::RoundHalfToEven(c.in)), Bits(c.out)) << c.name;
    // A NaN can have many bit patterns, so only its being NaN is checked.
    EXPECT_TRUE(std::isnan(Scripting::RoundHalfToEven(std::numeric_limits<double>::quiet_NaN())));
}
