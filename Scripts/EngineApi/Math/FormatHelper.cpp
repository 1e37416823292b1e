/*
 * Turns composite format texts such as "{0,8:F2}" and boxed script values into UTF-8 text. Format
 * converts the managed string, FormatUTF8 walks it and cuts out the items, and AppendArgument
 * picks a writer by the argument's class. Floating-point values are first reduced to decimal
 * digits plus an exponent, and integers go through AppendInteger; both share AppendFixed for F and
 * N. Other value types are looked up in one shared table, which must be filled before other
 * threads start to format. The writers append to the caller's string, and errors leave as thrown
 * scripting exceptions.
 */
#include "Scripts/EngineApi/Math/FormatHelper.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

namespace OrvanEngine
{
    namespace
    {
        // Built on the first call, so a registration can't meet an unconstructed map, whatever the
        // order of static initialisation. Keys are compared by identity: a class with no entry of
        // its own isn't matched through a base class.
        std::map<ScriptingClassPtr, ValueFormatter>& Formatters()
        {
            static std::map<ScriptingClassPtr, ValueFormatter> formatters;
            return formatters;
        }

        // Callers rely on this not returning. In AppendInteger's default case, for example, buffer
        // has not been written, and a return here would let the code after the switch read it.
        [[noreturn]] void ThrowFormatError(const char* message)
        {
            ThrowScriptingException(NewScriptingException(System::ArgumentException::s_ScriptingClass, message));
        }

        // A finite non-zero value as significant digits and the power of ten
        // of the first digit, rounded to precision digits (half away from
        // zero, as printf rounds the exact binary value).
        struct Digits
        {
            // Digit characters with no point or sign: 1234.5 is "12345" with exponent 3, and 0.05
            // is "5" with exponent -2.
            std::string m_Digits;
            int m_Exponent = 0;
        };

        // Lets printf do the rounding, then takes its output apart: 1234.5 at precision 7 prints
        // as 1.234500e+03, which gives the digits "1234500", trimmed to "12345", and exponent 3.
        // The value must be finite, because the scan runs until an 'e', which the text for
        // infinity or NaN lacks. precision must be at least 1, since printf treats a negative one
        // as not given.
        Digits SignificantDigits(double magnitude, int precision)
        {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%.*e", precision - 1, magnitude);
            Digits result;
            const char* p = buffer;
            for (; *p != 'e'; ++p)
            {
                if (*p >= '0' && *p <= '9')
                    result.m_Digits.push_back(*p);
            }
            result.m_Exponent = std::atoi(p + 1);
            // One digit is kept, so that AppendGeneral can read m_Digits[0].
            while (result.m_Digits.size() > 1 && result.m_Digits.back() == '0')
                result.m_Digits.pop_back();
            return result;
        }

        // Reads the number after the format letter: "F" alone gives the fallback, "F3" gives 3.
        // The limit is tested after each digit, so value can't pass 999 before the throw and a
        // long run of digits can't overflow.
        int ParsePrecision(std::string_view format, int fallback)
        {
            if (format.size() <= 1)
                return fallback;
            int value = 0;
            for (char c : format.substr(1))
            {
                if (c < '0' || c > '9')
                    ThrowFormatError("Format specifier was invalid.");
                value = value * 10 + (c - '0');
                if (value > 99)
                    ThrowFormatError("Format specifier was invalid.");
            }
            return value;
        }

        // A comma goes in wherever a multiple of three digits remains: in "1234567" that is before
        // index 1 and index 4. The caller writes any sign first, so it doesn't shift the groups.
        void AppendGrouped(const std::string& integral, bool grouped, std::string& out)
        {
            for (std::size_t i = 0; i < integral.size(); ++i)
            {
                if (grouped && i != 0 && (integral.size() - i) % 3 == 0)
                    out.push_back(',');
                out.push_back(integral[i]);
            }
        }

        // Fixed point with decimals digits after the point, from digits
        // already cut to the type's significant precision: a half rounds
        // away from zero on those decimal digits.
        void AppendFixed(bool negative, Digits digits, int decimals, bool grouped, std::string& out)
        {
            int pointPosition = digits.m_Exponent + 1;
            // How many stored digits survive the cut. Below zero, even the digit that decides
            // rounding lies before the first stored one, so the result is zero: 0.0004 at two
            // decimals has keep = -3 + 2 = -1.
            const int keep = pointPosition + decimals;
            if (keep < 0)
                digits.m_Digits.clear();
            else if (std::size_t(keep) < digits.m_Digits.size())
            {
                const bool roundUp = digits.m_Digits[std::size_t(keep)] >= '5';
                digits.m_Digits.resize(std::size_t(keep));
                if (roundUp)
                {
                    // Carries leftwards through nines. 0.995 at two decimals keeps "99", which
                    // turns to "00" and leaves i at -1.
                    int i = keep - 1;
                    for (; i >= 0; --i)
                    {
                        if (digits.m_Digits[std::size_t(i)] == '9')
                            digits.m_Digits[std::size_t(i)] = '0';
                        else
                        {
                            ++digits.m_Digits[std::size_t(i)];
                            break;
                        }
                    }
                    // The carry ran off the front, so a 1 is added and the point moves one place:
                    // "00" becomes "100", written 1.00. With keep at 0 the loop doesn't run at
                    // all, which is how 0.5 at no decimals becomes 1.
                    if (i < 0)
                    {
                        digits.m_Digits.insert(digits.m_Digits.begin(), '1');
                        ++pointPosition;
                    }
                }
            }
            // Positions outside the stored digits read as zero, which fills both the gap after the
            // point in 0.05 and the places past the last digit in 1200.
            auto digitAt = [&](int index) -> char {
                if (index < 0 || std::size_t(index) >= digits.m_Digits.size())
                    return '0';
                return digits.m_Digits[std::size_t(index)];
            };
            std::string integral;
            for (int i = 0; i < pointPosition; ++i)
                integral.push_back(digitAt(i));
            if (integral.empty())
                integral = "0";
            std::string fraction;
            for (int i = 0; i < decimals; ++i)
                fraction.push_back(digitAt(pointPosition + i));
            // Tested after rounding, so -0.001 at two decimals is written 0.00 with no minus. An
            // empty digit string counts as zero too.
            const bool allZero = digits.m_Digits.find_first_not_of('0') == std::string::npos;
            if (negative && !allZero)
                out.push_back('-');
            AppendGrouped(integral, grouped, out);
            if (decimals > 0)
            {
                out.push_back('.');
                out += fraction;
            }
        }

        // The general form: fixed while the exponent lies in -4 .. precision-1,
        // else d.dddE+XX.
        void AppendGeneral(bool negative, const Digits& digits, int precision, std::string& out)
        {
            if (negative)
                out.push_back('-');
            const int exponent = digits.m_Exponent;
            if (exponent > -5 && exponent < precision)
            {
                if (exponent < 0)
                {
                    out += "0.";
                    out.append(std::size_t(-exponent - 1), '0');
                    out += digits.m_Digits;
                    return;
                }
                // Puts trimmed zeros back: 1200 is stored as "12" with exponent 3, and its last
                // two places are filled here.
                for (int i = 0; i <= exponent; ++i)
                    out.push_back(std::size_t(i) < digits.m_Digits.size() ? digits.m_Digits[std::size_t(i)] : '0');
                if (digits.m_Digits.size() > std::size_t(exponent + 1))
                {
                    out.push_back('.');
                    out += digits.m_Digits.substr(std::size_t(exponent + 1));
                }
                return;
            }
            // Scientific form: 12345678 at seven digits has the digits "1234568" and exponent 7,
            // giving 1.234568E+07.
            out.push_back(digits.m_Digits[0]);
            if (digits.m_Digits.size() > 1)
            {
                out.push_back('.');
                out += digits.m_Digits.substr(1);
            }
            char buffer[16];
            std::snprintf(buffer, sizeof(buffer), "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
            out += buffer;
        }

        // significant is the digit budget of the source type, 7 or 15, applied before the format's
        // own precision. NaN and the infinities are written before the format is looked at, so an
        // unknown format letter raises no error for them.
        void AppendReal(double value, int significant, std::string_view format, std::string& out)
        {
            if (std::isnan(value))
            {
                out += "NaN";
                return;
            }
            if (std::isinf(value))
            {
                out += value < 0 ? "-Infinity" : "Infinity";
                return;
            }
            // Clearing bit 0x20 maps ASCII lower case to upper, so f and F mean the same. An empty
            // format is tested first, as it has no character to read.
            const char kind = format.empty() ? 'G' : char(format[0] & ~0x20);
            const bool negative = std::signbit(value) && value != 0.0;
            Digits digits;
            if (value == 0.0)
                digits.m_Digits = "0";
            else
                digits = SignificantDigits(std::fabs(value), significant);
            switch (kind)
            {
            case 'F':
            case 'N':
                AppendFixed(negative, digits, ParsePrecision(format, 2), kind == 'N', out);
                return;
            case 'G':
            {
                // G can only lower the digit count. G3 turns 1234.5 into 1.23E+03, while G9 on a
                // float still gives at most seven digits; 0, also the result when no number
                // follows, means the full budget.
                const int precision = ParsePrecision(format, 0);
                // Starts again from the value and not from the digits already cut, so the number
                // isn't rounded twice.
                if (precision != 0 && precision < significant && value != 0.0)
                    digits = SignificantDigits(std::fabs(value), precision);
                AppendGeneral(negative, digits, precision != 0 && precision < significant ? precision : significant, out);
                return;
            }
            default:
                ThrowFormatError("Format specifier was invalid.");
            }
        }

        void AppendInteger(std::int64_t value, bool isUnsigned, std::uint64_t unsignedValue, std::string_view format,
                           std::string& out)
        {
            const char kind = format.empty() ? 'D' : char(format[0] & ~0x20);
            const int precision = ParsePrecision(format, 0);
            std::string text;
            bool negative = !isUnsigned && value < 0;
            // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose
            // magnitude, 2 to the power 63, doesn't fit a signed 64-bit integer.
            const std::uint64_t magnitude =
                isUnsigned ? unsignedValue : (negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value));
            char buffer[32];
            switch (kind)
            {
            case 'D':
            case 'G':
                std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(magnitude));
                break;
            // The letter's case picks the digits' case: a byte of 255 is ff with x and FF with X.
            case 'X':
                // Hexadecimal shows the two's complement of the stored width.
                std::snprintf(buffer, sizeof(buffer), (format[0] == 'x') ? "%llx" : "%llX",
                              static_cast<unsigned long long>(isUnsigned ? unsignedValue : std::uint64_t(value)));
                negative = false;
                break;
            case 'F':
            case 'N':
            {
                Digits digits;
                std::snprintf(buffer, sizeof(buffer), "%llu", static_cast<unsigned long long>(magnitude));
                digits.m_Digits = buffer;
                // All the digits lie before the point, so AppendFixed has nothing to round and
                // just adds zeros: 1200 with N gives 1,200.00.
                digits.m_Exponent = int(digits.m_Digits.size()) - 1;
                AppendFixed(negative, digits, ParsePrecision(format, 2), kind == 'N', out);
                return;
            }
            default:
                ThrowFormatError("Format specifier was invalid.");
            }
            text = buffer;
            if (negative)
                out.push_back('-');
            // The precision is a minimum digit count that leaves out the sign: -5 with D3 is -005.
            // G is not padded.
            if (int(text.size()) < precision && kind != 'G')
                out.append(std::size_t(precision) - text.size(), '0');
            out += text;
        }

        // Built-in classes are tested first, so a formatter registered for one of those would not
        // be reached. A null argument adds nothing, though FormatUTF8 still pads it to its
        // alignment.
        void AppendArgument(ScriptingObjectPtr argument, std::string_view format, std::string& out)
        {
            if (argument == nullptr)
                return;
            ScriptingClassPtr klass = GetScriptingObjectClass(argument);
            const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
            if (klass == corlib.m_String)
            {
                out += ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(argument));
                return;
            }
            const void* value = UnboxScriptingObject(argument);
            // The argument serves just for its type, which sets how many bytes are copied from the
            // boxed value. memcpy makes no demand on the address's alignment.
            auto read = [value](auto typed) {
                std::memcpy(&typed, value, sizeof(typed));
                return typed;
            };
            // Each read must match the stored width of its class. Unsigned types use the separate
            // unsigned parameter, so a large UInt64 isn't taken as negative.
            if (klass == corlib.m_Single)
                FormatHelper::AppendSingle(read(0.0f), format, out);
            else if (klass == corlib.m_Double)
                FormatHelper::AppendDouble(read(0.0), format, out);
            else if (klass == corlib.m_Int32)
                AppendInteger(read(std::int32_t(0)), false, 0, format, out);
            else if (klass == corlib.m_Int64)
                AppendInteger(read(std::int64_t(0)), false, 0, format, out);
            else if (klass == corlib.m_Int16)
                AppendInteger(read(std::int16_t(0)), false, 0, format, out);
            else if (klass == corlib.m_SByte)
                AppendInteger(read(std::int8_t(0)), false, 0, format, out);
            else if (klass == corlib.m_Byte)
                AppendInteger(0, true, read(std::uint8_t(0)), format, out);
            else if (klass == corlib.m_UInt16)
                AppendInteger(0, true, read(std::uint16_t(0)), format, out);
            else if (klass == corlib.m_UInt32)
                AppendInteger(0, true, read(std::uint32_t(0)), format, out);
            else if (klass == corlib.m_UInt64)
                AppendInteger(0, true, read(std::uint64_t(0)), format, out);
            else if (klass == corlib.m_Boolean)
                out += read(std::uint8_t(0)) != 0 ? "True" : "False";
            else if (auto found = Formatters().find(klass); found != Formatters().end())
                found->second(value, format, out);
            else
            {
                // The returned name is freed here, so it has to be copied into out first.
                char* name = ScriptingTypeGetName(ScriptingClassGetType(klass));
                out += name != nullptr ? name : "";
                ScriptingFree(name);
            }
        }
    }

    // Widening a float to double is exact but exposes its binary tail. Seven digits cut that off:
    // 0.1f, about 0.10000000149 as a double, is written 0.1.
    void FormatHelper::AppendSingle(float value, std::string_view format, std::string& out)
    {
        AppendReal(value, 7, format, out);
    }

    void FormatHelper::AppendDouble(double value, std::string_view format, std::string& out)
    {
        AppendReal(value, 15, format, out);
    }

    // A second registration for a class replaces the first, and a null class is ignored. The map
    // has no lock, so this must not run while another thread formats.
    void FormatHelper::RegisterValueFormatter(ScriptingClassPtr klass, ValueFormatter formatter)
    {
        if (klass != nullptr)
            Formatters()[klass] = formatter;
    }

    // One pass, with i at the next unread byte. Looking at single bytes is enough, because a brace
    // can't occur inside a multi-byte UTF-8 sequence.
    std::string FormatHelper::FormatUTF8(std::string_view format, Scripting::ArrayRef<Scripting::Ref<System::Object>> args)
    {
        if (args.IsNull())
            ThrowScriptingException(NewScriptingException(System::ArgumentNullException::s_ScriptingClass, "args"));
        std::string out;
        std::size_t i = 0;
        while (i < format.size())
        {
            const char c = format[i++];
            if (c == '}')
            {
                // The brace that ends an item is consumed further down, so one seen here must be
                // half of a pair; alone it is an error.
                if (i < format.size() && format[i] == '}')
                {
                    out.push_back('}');
                    ++i;
                    continue;
                }
                ThrowFormatError("Input string was not in a correct format.");
            }
            if (c != '{')
            {
                out.push_back(c);
                continue;
            }
            if (i < format.size() && format[i] == '{')
            {
                out.push_back('{');
                ++i;
                continue;
            }
            // {index[,alignment][:format]}
            std::int64_t index = -1;
            // -1 marks that no digit has been read, so "{}" fails below. For "12" index goes -1,
            // 1, 12, and the bound stops a long run of digits before it can overflow.
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            {
                index = (index < 0 ? 0 : index * 10) + (format[i++] - '0');
                if (index > 1000000)
                    ThrowFormatError("Input string was not in a correct format.");
            }
            if (index < 0)
                ThrowFormatError("Input string was not in a correct format.");
            std::int64_t alignment = 0;
            if (i < format.size() && format[i] == ',')
            {
                ++i;
                const bool left = i < format.size() && format[i] == '-';
                if (left)
                    ++i;
                bool any = false;
                // Once alignment reaches 1000000 the loop stops, and a further digit is rejected
                // below as neither ':' nor '}'. So 9999999 passes and 10000000 doesn't. Spaces
                // aren't skipped: "{0, 5}" is an error.
                while (i < format.size() && format[i] >= '0' && format[i] <= '9' && alignment < 1000000)
                {
                    alignment = alignment * 10 + (format[i++] - '0');
                    any = true;
                }
                if (!any)
                    ThrowFormatError("Input string was not in a correct format.");
                alignment = left ? -alignment : alignment;
            }
            std::string_view itemFormat;
            if (i < format.size() && format[i] == ':')
            {
                // The item's format runs to the first '}', so it can't contain one. The view
                // points into format and is used before this call returns.
                const std::size_t start = ++i;
                while (i < format.size() && format[i] != '}')
                    ++i;
                itemFormat = format.substr(start, i - start);
            }
            if (i >= format.size() || format[i] != '}')
                ThrowFormatError("Input string was not in a correct format.");
            ++i;
            // index is known to be at least 0 by now. Testing the upper bound after the item's
            // syntax means a malformed item is reported first.
            if (index >= args.Length())
                ThrowFormatError("Index (zero based) must be greater than or equal to zero and less than the size of "
                                 "the argument list.");
            // Written to its own string, because padding on the left needs the finished length.
            // Alignment is a minimum: 42 with "{0,5}" gets three spaces before it, with "{0,-5}"
            // three after, and longer text isn't cut.
            std::string item;
            AppendArgument(args[std::intptr_t(index)].Get(), itemFormat, item);
            const std::size_t width = std::size_t(alignment < 0 ? -alignment : alignment);
            if (alignment > 0 && item.size() < width)
                out.append(width - item.size(), ' ');
            out += item;
            if (alignment < 0 && item.size() < width)
                out.append(width - item.size(), ' ');
        }
        return out;
    }

    // format is checked before it is converted and args inside FormatUTF8, so when both are null
    // the exception names format.
    Scripting::StringRef FormatHelper::Format(Scripting::StringRef format, Scripting::ArrayRef<Scripting::Ref<System::Object>> args)
    {
        if (format.IsNull())
            ThrowScriptingException(NewScriptingException(System::ArgumentNullException::s_ScriptingClass, "format"));
        return Scripting::NewString(FormatUTF8(Scripting::ToUTF8(format), args));
    }
}
