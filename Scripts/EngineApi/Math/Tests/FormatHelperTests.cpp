/*
 * Checks the formatter behind the value types' texts, mostly through FormatBoxed, which takes a C
 * string and plain values. One test compares finished texts, the other the exceptions raised for
 * bad formats and null arguments. The nulls go to FormatHelper::Format directly, since it takes
 * the format and the argument array as references.
 */
#include "Scripts/EngineApi/Math/FormatHelper.h"
#include "Scripts/EngineApi/Math/ValueText.h"
#include "Scripts/EngineApi/Math/Tests/ScriptMathTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace OrvanEngine;
using namespace ScriptMathTests;

TEST(ScriptFormatHelper, FormatsPrimitivesInTheInvariantCulture)
{
    struct Case
    {
        const char* format;
        float value;
        const char* expected;
    };
    // 1.25 is exact in binary, so the first two rows are true ties. Without a format specifier a
    // float shows at most seven significant digits, as in 0.3333333. Doubled braces stand for
    // literal ones.
    const Case kCases[] = {
        {"{0:F1}", 1.25f, "1.3"},      // half away from zero on the decimal digits
        {"{0:F1}", -1.25f, "-1.3"},
        {"{0:F1}", -0.04f, "0.0"},     // no sign on a zero
        {"{0:F2}", 999.999f, "1000.00"},
        {"{0:F0}", 0.5f, "1"},
        {"{0}", 0.1f, "0.1"},
        {"{0}", 1e-5f, "1E-05"},
        {"{0}", 123456789.0f, "1.234568E+08"},
        {"{0}", 1.0f / 3.0f, "0.3333333"},
        {"{0}", std::numeric_limits<float>::infinity(), "Infinity"},
        {"{0:F1}", std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {"{0:N2}", 1234567.0f, "1,234,567.00"},
        {"[{0,6:F1}]", 2.0f, "[   2.0]"},
        {"[{0,-6:F1}]", 2.0f, "[2.0   ]"},
        {"{{{0:F1}}}", 2.0f, "{2.0}"},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(Scripting::ToUTF8(FormatBoxed(c.format, c.value)), c.expected) << c.format << " " << c.value;
    }
    // Arguments may be used out of order and more than once: {1} is -7, and the byte 10 appears as
    // hexadecimal 0A and then as decimal 10.
    EXPECT_EQ(Scripting::ToUTF8(FormatBoxed("{1}-{0:X2}-{0}", std::uint8_t(10), std::int32_t(-7))), "-7-0A-10");
}

TEST(ScriptFormatHelper, MalformedFormatsAndNullsRaise)
{
    const char* const kBad[] = {"{1}", "{", "}", "{0", "{x}", "{0,}"};
    for (const char* format : kBad)
    {
        // rfind with position 0 is a prefix test: the text RaisedBy returns must begin with the
        // exception's name. "{1}" is well formed but points past the single argument.
        EXPECT_EQ(RaisedBy([&] { FormatBoxed(format, 1.0f); }).rfind("System.ArgumentException", 0), 0u) << format;
    }
    EXPECT_EQ(RaisedBy([] { FormatHelper::Format(nullptr, Scripting::ArrayRef<Scripting::Ref<System::Object>>::New(0)); })
                  .rfind("System.ArgumentNullException", 0),
              0u);
    EXPECT_EQ(RaisedBy([] { FormatHelper::Format(Scripting::NewString("x"), nullptr); }).rfind("System.ArgumentNullException", 0),
              0u);
}
