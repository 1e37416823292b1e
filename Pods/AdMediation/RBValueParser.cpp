#include "Pods/AdMediation/RBValueParser.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPropertyListObject.h"
#include "Platform/ManagedRuntime/ManagedArithmetic.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t SkipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    return at;
}

// The platform's integer reading of a number: cut toward zero, limited to
// the 32-bit range, 0 for NaN.
std::int32_t SaturateToInt32(double value)
{
    return Scripting::ConvertToInt32(value);
}

bool IsNumber(const NSPropertyListObject& value)
{
    return value.isKindOf(NSPropertyListObject::Kind::Number);
}

bool IsText(const NSPropertyListObject& value)
{
    return value.isKindOf(NSPropertyListObject::Kind::String);
}
}  // namespace

RBValueParser& RBValueParser::shared()
{
    static RBValueParser parser;
    return parser;
}

std::optional<double> RBValueParser::leadingDouble(std::string_view text)
{
    // Only plain decimal notation: no hexadecimal, infinity or NaN words.
    std::size_t at = SkipBlanks(text, 0);
    const std::size_t begin = at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    std::size_t digits = 0;
    while (at < text.size() && IsDigit(text[at]))
        ++at, ++digits;
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        while (at < text.size() && IsDigit(text[at]))
            ++at, ++digits;
    }
    if (digits == 0)
        return 0.0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            ++exponent;
        if (exponent < text.size() && IsDigit(text[exponent]))
        {
            at = exponent;
            while (at < text.size() && IsDigit(text[at]))
                ++at;
        }
    }
    const std::string number(text.substr(begin, at - begin));
    const double value = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> RBValueParser::booleanValue(const NSPropertyListObject& value)
{
    if (IsNumber(value))
        return value.doubleValue() != 0.0 || value.longLongValue() != 0;
    if (!IsText(value))
        return std::nullopt;
    const std::string& text = value.stringValue();
    std::size_t at = SkipBlanks(text, 0);
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    while (at < text.size() && text[at] == '0')
        ++at;
    if (at >= text.size())
        return false;
    const char first = text[at];
    return first == 'Y' || first == 'y' || first == 'T' || first == 't' || (first >= '1' && first <= '9');
}

std::optional<double> RBValueParser::doubleValue(const NSPropertyListObject& value)
{
    if (IsNumber(value))
        return value.doubleValue();
    if (IsText(value))
        return leadingDouble(value.stringValue());
    return std::nullopt;
}

std::optional<std::int32_t> RBValueParser::intValue(const NSPropertyListObject& value)
{
    if (IsNumber(value))
    {
        // A whole number keeps all of its digits before the cut to 32 bits.
        if (std::string_view(value.objCType()) == "q" || std::string_view(value.objCType()) == "c")
        {
            const std::int64_t whole = value.longLongValue();
            return SaturateToInt32(double(whole));
        }
        return SaturateToInt32(value.doubleValue());
    }
    if (!IsText(value))
        return std::nullopt;
    const std::string& text = value.stringValue();
    std::size_t at = SkipBlanks(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    std::int64_t magnitude = 0;
    while (at < text.size() && IsDigit(text[at]))
    {
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at++] - '0'), std::int64_t(1) << 32);
    }
    return SaturateToInt32(double(negative ? -magnitude : magnitude));
}

std::int32_t RBValueParser::parseIntWithDefault(const NSPropertyListObject* value, std::int32_t defaultValue) const
{
    if (value == nullptr)
        return defaultValue;
    return intValue(*value).value_or(defaultValue);
}

double RBValueParser::parseDoubleWithDefault(const NSPropertyListObject* value, double defaultValue) const
{
    if (value == nullptr)
        return defaultValue;
    const std::optional<double> number = doubleValue(*value);
    if (!number && IsText(*value))
        NSLog("RBValueParser: the number in \"%s\" is not finite, the default is used", value->stringValue().c_str());
    return number.value_or(defaultValue);
}

bool RBValueParser::parseBooleanWithDefault(const NSPropertyListObject* value, bool defaultValue) const
{
    if (value == nullptr)
        return defaultValue;
    return booleanValue(*value).value_or(defaultValue);
}

const NSPropertyListObject* RBValueParser::parseStringWithDefault(const NSPropertyListObject* value,
                                                                  const NSPropertyListObject* defaultValue) const
{
    return value != nullptr ? value : defaultValue;
}

const NSPropertyListObject* RBValueParser::parseDictionaryWithDefault(const NSPropertyListObject* value,
                                                                      const NSPropertyListObject* defaultValue) const
{
    return value != nullptr && value->isKindOf(NSPropertyListObject::Kind::Dictionary) ? value : defaultValue;
}

const NSPropertyListObject* RBValueParser::parseArrayWithDefault(const NSPropertyListObject* value,
                                                                 const NSPropertyListObject* defaultValue) const
{
    return value != nullptr && value->isKindOf(NSPropertyListObject::Kind::Array) ? value : defaultValue;
}
