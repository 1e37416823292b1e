/*
 * Turns JSON text into a tree of runtime objects, turns such a tree back into text, and lays
 * existing JSON text out on indented lines. Decoding runs a recursive-descent Reader over the
 * string's units: it peeks a token, picks the matching read method and recurses for containers,
 * while one cursor, one depth count and the caller's success flag are shared by the whole descent.
 * Encoding recurses through WriteValue, which appends to a single buffer and passes false up as
 * soon as a value cannot be written, so that Serialize drops the partial text. PrettyPrint builds
 * no tree: it normalises separators and then makes one pass over the characters, tracking only
 * depth and whether it is inside a string.
 */
#include "App/Scripts/Ads/RBJson.h"

#include "App/Scripts/Ads/AdText.h"
#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace AdScripts
{
    using Scripting::Ref;
    using Scripting::StringRef;
    using ObjectRef = Ref<System::Object>;

    namespace
    {
        // These four characters are JSON's own white space. The set is narrower than
        // IsNumberWhite: a vertical tab or form feed between tokens is not skipped, so ReadToken
        // answers None for it.
        bool IsWhitespace(char16_t c)
        {
            return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
        }

        // Marks only how far a number may extend. The order of the characters is left to
        // ParseNumber, so a run such as "1-2" is collected whole and then rejected as a whole.
        bool IsNumberChar(char16_t c)
        {
            return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
        }

        // The base library's white space for number parsing.
        bool IsNumberWhite(char16_t c)
        {
            return c == u' ' || (c >= 0x09 && c <= 0x0D);
        }

        // Four units as the hexadecimal parser reads them: white space
        // around the digits allowed, nothing else.
        bool ParseHex(const char16_t* units, int count, std::uint32_t& value)
        {
            // With four units, " 41 " gives 0x41 and "00e9" gives 0xE9, while "4 1 " fails because
            // a digit follows the inner space. Four digits give at most 0xFFFF, which fits one
            // UTF-16 unit.
            int i = 0;
            while (i < count && IsNumberWhite(units[i]))
                ++i;
            int digits = 0;
            value = 0;
            for (; i < count; ++i, ++digits)
            {
                const char16_t c = units[i];
                int digit;
                if (c >= u'0' && c <= u'9')
                    digit = c - u'0';
                else if (c >= u'a' && c <= u'f')
                    digit = c - u'a' + 10;
                else if (c >= u'A' && c <= u'F')
                    digit = c - u'A' + 10;
                else
                    break;
                value = value * 16 + std::uint32_t(digit);
            }
            while (i < count && IsNumberWhite(units[i]))
                ++i;
            // Requiring a digit rejects four blanks, which would otherwise pass as zero.
            return digits > 0 && i == count;
        }

        // The permissive invariant parse of a run of number characters:
        // one sign before or after, digits with one optional point, an
        // optional exponent. A value past the double range fails.
        bool ParseNumber(const char16_t* units, int count, double& value)
        {
            value = 0.0;
            int i = 0;
            bool negative = false;
            bool leadingSign = false;
            if (i < count && (units[i] == u'+' || units[i] == u'-'))
            {
                negative = units[i] == u'-';
                leadingSign = true;
                ++i;
            }
            // The leading zero gives strtod a digit before the point: "-.5" is collected as "0.5"
            // and negated at the end. In front of ordinary digits it changes nothing, as "012"
            // still reads as 12.
            std::string text = "0";
            int digits = 0;
            while (i < count && units[i] >= u'0' && units[i] <= u'9')
            {
                text.push_back(char(units[i++]));
                ++digits;
            }
            if (i < count && units[i] == u'.')
            {
                text.push_back('.');
                ++i;
                while (i < count && units[i] >= u'0' && units[i] <= u'9')
                {
                    text.push_back(char(units[i++]));
                    ++digits;
                }
            }
            // Digits on either side of the point count, so "5." and "-.5" pass, while a lone "-"
            // or "-." stops here.
            if (digits == 0)
                return false;
            if (i < count && (units[i] == u'e' || units[i] == u'E'))
            {
                // The exponent is scanned with a separate index and taken over only if it has
                // digits. For "1e+" the main index stays on the "e", and the check that the whole
                // run was used then fails the number.
                int j = i + 1;
                std::string exponent = "e";
                if (j < count && (units[j] == u'+' || units[j] == u'-'))
                    exponent.push_back(char(units[j++]));
                int exponentDigits = 0;
                while (j < count && units[j] >= u'0' && units[j] <= u'9')
                {
                    exponent.push_back(char(units[j++]));
                    ++exponentDigits;
                }
                if (exponentDigits > 0)
                {
                    text += exponent;
                    i = j;
                }
            }
            // A trailing sign is accepted only when there was no leading one: "12-" gives -12, but
            // "-12-" leaves a unit over and fails.
            if (i < count && !leadingSign && (units[i] == u'+' || units[i] == u'-'))
            {
                negative = units[i] == u'-';
                ++i;
            }
            if (i != count)
                return false;
            // The "C" locale fixes the point as decimal separator whatever locale the process has
            // set. The object is created once, on first use, and kept for the life of the process.
            static const locale_t s_C = newlocale(LC_ALL_MASK, "C", locale_t(0));
            const double parsed = strtod_l(text.c_str(), nullptr, s_C);
            // strtod gives infinity for a number such as "1e999", which is treated as a failure. A
            // number too small for a double is still accepted, as zero or a value near it.
            if (std::isinf(parsed))
                return false;
            value = negative ? -parsed : parsed;
            return true;
        }

        // Holds the state of one decoding run. It borrows the text, which has to outlive the
        // reader, and writes failure to the caller's flag. Since a null result can also be a
        // decoded JSON null, the methods test the flag, not the returned value, to learn whether a
        // nested read failed.
        class Reader
        {
        public:
            Reader(const char16_t* units, std::int32_t length, Scripting::Bool& success)
                : m_Units(units), m_Length(length), m_Success(success)
            {
            }

            ObjectRef ReadValue()
            {
                // The token is only peeked here, because strings, numbers and containers consume
                // their own first character. The three keywords have nothing more to read, so
                // their cases consume the token themselves.
                switch (PeekToken())
                {
                case RBJsonToken::String:
                    return ReadString();
                case RBJsonToken::Number:
                    return ReadNumber();
                case RBJsonToken::ObjectOpen:
                    return Nested([this] { return ReadObject(); });
                case RBJsonToken::ArrayOpen:
                    return Nested([this] { return ReadArray(); });
                case RBJsonToken::True:
                    ReadToken();
                    return RBJson::BoxBool(true);
                case RBJsonToken::False:
                    ReadToken();
                    return RBJson::BoxBool(false);
                case RBJsonToken::Null:
                    ReadToken();
                    return nullptr;
                default:
                    return Fail();
                }
            }

        private:
            // Marks the run as failed and gives null, so a caller can fail and return in one
            // statement. Nothing in the reader sets the flag back to true.
            ObjectRef Fail()
            {
                m_Success = false;
                return nullptr;
            }

            // Counts open containers around the recursive read, which bounds the native stack used
            // by hostile or broken input. With a limit of 512, the 512th nested bracket is still
            // read and the 513th fails before its container is created. Failures come back as
            // return values, so the decrement runs for them too.
            template <class Read>
            ObjectRef Nested(Read read)
            {
                if (m_Depth >= RBJson::kMaxDepth)
                    return Fail();
                ++m_Depth;
                ObjectRef value = read();
                --m_Depth;
                return value;
            }

            void SkipWhitespace()
            {
                while (m_Cursor < m_Length && IsWhitespace(m_Units[m_Cursor]))
                    ++m_Cursor;
            }

            // Compares by subtraction, so the cursor is not advanced past the end of the text to
            // find out whether enough units are left.
            bool Remains(std::int32_t count) const { return m_Length - m_Cursor >= count; }

            // Moves the cursor only on a full match. The unit after the word is not looked at, so
            // "truefalse" inside an array reads as two elements.
            bool Keyword(const char16_t* word, std::int32_t count)
            {
                if (!Remains(count) || std::char_traits<char16_t>::compare(m_Units + m_Cursor, word, std::size_t(count)) != 0)
                    return false;
                m_Cursor += count;
                return true;
            }

            // Skips white space and consumes one token, but for a string or a number only its
            // first unit. Callers that want the content must therefore peek and leave the
            // consuming to ReadString or ReadNumber. None stands both for the end of the text and
            // for a character that starts no token.
            RBJsonToken ReadToken()
            {
                SkipWhitespace();
                if (m_Cursor >= m_Length)
                    return RBJsonToken::None;
                const char16_t c = m_Units[m_Cursor++];
                switch (c)
                {
                case u'{':
                    return RBJsonToken::ObjectOpen;
                case u'}':
                    return RBJsonToken::ObjectClose;
                case u'[':
                    return RBJsonToken::ArrayOpen;
                case u']':
                    return RBJsonToken::ArrayClose;
                case u',':
                    return RBJsonToken::Comma;
                case u':':
                    return RBJsonToken::Colon;
                case u'"':
                    return RBJsonToken::String;
                default:
                    break;
                }
                if (c == u'-' || (c >= u'0' && c <= u'9'))
                    return RBJsonToken::Number;
                // Steps back onto the unit just taken, since Keyword compares the word from its
                // first letter. If no keyword matches, the cursor stays on the unknown character.
                --m_Cursor;
                if (Keyword(u"false", 5))
                    return RBJsonToken::False;
                if (Keyword(u"true", 4))
                    return RBJsonToken::True;
                if (Keyword(u"null", 4))
                    return RBJsonToken::Null;
                return RBJsonToken::None;
            }

            // Restores the cursor to where it was before the white space, which is why the read
            // methods skip white space again.
            RBJsonToken PeekToken()
            {
                const std::int32_t saved = m_Cursor;
                const RBJsonToken token = ReadToken();
                m_Cursor = saved;
                return token;
            }

            // The loop of objects and arrays: commas optional, a missing
            // close or a failed member fails the whole container.
            template <class Member>
            ObjectRef ReadContainer(const ObjectRef& container, RBJsonToken close, Member readMember)
            {
                // Consumes the opening bracket that ReadValue had only peeked.
                ReadToken();
                for (;;)
                {
                    const RBJsonToken token = PeekToken();
                    if (token == RBJsonToken::None)
                        return Fail();
                    // Commas are dropped wherever they stand between members, so "[1 2]", "[1,,2]"
                    // and "[1,2,]" all give the same two elements.
                    if (token == RBJsonToken::Comma)
                    {
                        ReadToken();
                        continue;
                    }
                    // Only the container's own bracket ends it. In "[1}" the brace goes on to
                    // ReadValue as an element and fails there.
                    if (token == close)
                    {
                        ReadToken();
                        return container;
                    }
                    if (!readMember())
                        return Fail();
                }
            }

            ObjectRef ReadObject()
            {
                const Ref<JsonObject> map = RBJson::NewObject();
                // Reads one member in a fixed order: name, colon, value. The member is stored only
                // after its value was read without failure, and a null value with the flag still
                // true is stored as a JSON null.
                return ReadContainer(map, RBJsonToken::ObjectClose, [&] {
                    const ObjectRef name = ReadString();
                    if (!m_Success || name == nullptr || ReadToken() != RBJsonToken::Colon)
                        return false;
                    const ObjectRef value = ReadValue();
                    if (!m_Success)
                        return false;
                    map->set_Item(StringRef(static_cast<System::String*>(name.Get())), value);
                    return true;
                });
            }

            ObjectRef ReadArray()
            {
                const Ref<JsonArray> list = RBJson::NewArray();
                return ReadContainer(list, RBJsonToken::ArrayClose, [&] {
                    // An element that is JSON null also comes back as null, so the flag alone
                    // decides whether to add it.
                    const ObjectRef value = ReadValue();
                    if (!m_Success)
                        return false;
                    list->Add(value);
                    return true;
                });
            }

            // Collects the unescaped text between the quotes. Units other than the quote and the
            // backslash are copied as they are, raw line breaks included, and reaching the end
            // before the closing quote fails.
            ObjectRef ReadString()
            {
                std::u16string builder;
                builder.reserve(RBJson::kBuilderCapacity);
                // Peeking left the white space unread, so it is skipped again before stepping over
                // the opening unit.
                SkipWhitespace();
                ++m_Cursor;
                for (;;)
                {
                    if (m_Cursor >= m_Length)
                        return Fail();
                    const char16_t c = m_Units[m_Cursor++];
                    if (c == u'"')
                        return Text(builder);
                    if (c != u'\\')
                    {
                        builder.push_back(c);
                        continue;
                    }
                    if (m_Cursor >= m_Length)
                        return Fail();
                    const char16_t escape = m_Units[m_Cursor++];
                    switch (escape)
                    {
                    case u'"':
                    case u'\\':
                    case u'/':
                        builder.push_back(escape);
                        break;
                    case u'b':
                        builder.push_back(u'\b');
                        break;
                    case u'f':
                        builder.push_back(u'\f');
                        break;
                    case u'n':
                        builder.push_back(u'\n');
                        break;
                    case u'r':
                        builder.push_back(u'\r');
                        break;
                    case u't':
                        builder.push_back(u'\t');
                        break;
                    case u'u':
                    {
                        if (!Remains(4))
                            return Fail();
                        std::uint32_t code = 0;
                        if (!ParseHex(m_Units + m_Cursor, 4, code))
                        {
                            m_Success = false;
                            return Text(u"");
                        }
                        // Each escape adds one UTF-16 unit. A character outside the basic plane
                        // arrives as two escapes in a row, and their units form the surrogate pair
                        // simply by standing next to each other.
                        builder.push_back(char16_t(code));
                        m_Cursor += 4;
                        break;
                    }
                    // An unknown escape adds nothing: both the backslash and the letter are
                    // dropped, so "a\qb" reads as "ab".
                    default:
                        break;
                    }
                }
            }

            // Finds the longest run of number characters first and parses it as one piece. The
            // cursor moves past the run even when parsing fails; the result is then a boxed zero
            // with the flag cleared, not null.
            ObjectRef ReadNumber()
            {
                SkipWhitespace();
                std::int32_t end = m_Cursor;
                while (end < m_Length && IsNumberChar(m_Units[end]))
                    ++end;
                double value = 0.0;
                const bool parsed = ParseNumber(m_Units + m_Cursor, end - m_Cursor, value);
                m_Cursor = end;
                if (!parsed)
                    m_Success = false;
                return RBJson::BoxNumber(parsed ? value : 0.0);
            }

            const char16_t* m_Units;
            std::int32_t m_Length;
            // Index of the next unread unit.
            std::int32_t m_Cursor = 0;
            // Number of containers currently open, changed only by Nested.
            std::int32_t m_Depth = 0;
            Scripting::Bool& m_Success;
        };

        void WriteString(std::u16string& out, const std::u16string_view text)
        {
            static constexpr char16_t kHex[] = u"0123456789abcdef";
            out.push_back(u'"');
            for (const char16_t c : text)
            {
                switch (c)
                {
                case u'"':
                    out += u"\\\"";
                    break;
                case u'\\':
                    out += u"\\\\";
                    break;
                case u'\b':
                    out += u"\\b";
                    break;
                case u'\t':
                    out += u"\\t";
                    break;
                case u'\n':
                    out += u"\\n";
                    break;
                case u'\f':
                    out += u"\\f";
                    break;
                case u'\r':
                    out += u"\\r";
                    break;
                default:
                    if (c < 0x20)
                    {
                        out += u"\\u00";
                        out.push_back(kHex[c >> 4]);
                        out.push_back(kHex[c & 15]);
                    }
                    else
                        out.push_back(c);
                }
            }
            out.push_back(u'"');
        }

        void WriteNumber(std::u16string& out, double value)
        {
            // Handled before the general path because to_chars spells these values "nan" and
            // "inf".
            if (std::isnan(value))
            {
                out += u"NaN";
                return;
            }
            if (std::isinf(value))
            {
                out += value > 0 ? u"Infinity" : u"-Infinity";
                return;
            }
            // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
            // Longer integers are rounded too, so 1234567890123456789 comes out as
            // 1.23456789012346E+18.
            out += GeneralNumberText(value, 15);
        }

        // A boxed number of any numeric kind (enumerations by their
        // underlying integer) as a double; false for everything else.
        bool NumberOf(System::Object* value, double& number)
        {
            ScriptingClassPtr klass = GetScriptingObjectClass(value);
            if (klass->m_IsEnum && klass->m_EnumBaseClass != nullptr)
                klass = klass->m_EnumBaseClass;
            const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
            const void* data = UnboxScriptingObject(value);
            // The sample argument only selects the type to copy. Copying the bytes avoids reading
            // the boxed data through a pointer of the wrong type. 64-bit integers beyond 2^53 may
            // be rounded on conversion to double.
            auto read = [data](auto sample) {
                decltype(sample) v;
                std::memcpy(&v, data, sizeof(v));
                return double(v);
            };
            if (klass == corlib.m_Double)
                number = read(double());
            else if (klass == corlib.m_Single)
                number = read(float());
            else if (klass == corlib.m_Int32)
                number = read(std::int32_t());
            else if (klass == corlib.m_Int64)
                number = read(std::int64_t());
            else if (klass == corlib.m_UInt32)
                number = read(std::uint32_t());
            else if (klass == corlib.m_UInt64)
                number = read(std::uint64_t());
            else if (klass == corlib.m_Int16)
                number = read(std::int16_t());
            else if (klass == corlib.m_UInt16)
                number = read(std::uint16_t());
            else if (klass == corlib.m_SByte)
                number = read(std::int8_t());
            else if (klass == corlib.m_Byte)
                number = read(std::uint8_t());
            else
                return false;
            return true;
        }

        bool WriteValue(std::u16string& out, const ObjectRef& value, int depth);

        // Shared by the list and array kinds; the item callback hides how an element is fetched.
        // On false the opening bracket and earlier elements remain in the buffer, so the caller
        // has to discard it.
        bool WriteList(std::u16string& out, std::int32_t count, auto item, int depth)
        {
            out.push_back(u'[');
            for (std::int32_t i = 0; i < count; ++i)
            {
                if (i > 0)
                    out += u", ";
                if (!WriteValue(out, item(i), depth + 1))
                    return false;
            }
            out.push_back(u']');
            return true;
        }

        // Picks the form by the runtime class of the value and recurses for members with the depth
        // raised by one. False means that some value in the subtree has no JSON form here or lies
        // too deep.
        bool WriteValue(std::u16string& out, const ObjectRef& value, int depth)
        {
            if (value == nullptr)
            {
                out += u"null";
                return true;
            }
            // The outermost value has depth 0, so non-null values are written down to depth 511,
            // scalars included. The limit also ends the recursion for a container that holds
            // itself.
            if (depth >= RBJson::kMaxDepth)
                return false;
            const ScriptingClassPtr klass = GetScriptingObjectClass(value.Get());
            const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
            if (klass == corlib.m_String)
            {
                const auto* text = static_cast<const System::String*>(value.Get());
                WriteString(out, std::u16string_view(text->GetChars(), std::size_t(text->GetLength())));
                return true;
            }
            if (const Ref<JsonObject> map = RBJson::AsObject(value))
            {
                out.push_back(u'{');
                bool first = true;
                // Once a member has failed, this flag turns the remaining callbacks into no-ops,
                // and the failure is passed on after the loop.
                bool written = true;
                map->ForEach([&](const StringRef& key, const ObjectRef& member) {
                    if (!written)
                        return;
                    if (!first)
                        out += u", ";
                    first = false;
                    WriteString(out, Units(key));
                    out.push_back(u':');
                    written = WriteValue(out, member, depth + 1);
                });
                if (!written)
                    return false;
                out.push_back(u'}');
                return true;
            }
            if (const Ref<JsonArray> list = RBJson::AsArray(value))
                return WriteList(out, list->Count(), [&](std::int32_t i) { return (*list)[i]; }, depth);
            // A list of strings is a different generic type from a list of objects, so AsArray
            // does not match it and it needs its own test.
            if (const auto texts = Scripting::As<System::Collections::Generic::List<StringRef>>(value))
                return WriteList(out, texts->Count(), [&](std::int32_t i) { return ObjectRef((*texts)[i]); }, depth);
            // Accepts one-dimensional arrays of references, whose slots can be read as object
            // references. An int[] stores bare values and is not taken here.
            if (klass->m_ElementClass != nullptr && klass->m_Rank == 1 && !klass->m_ElementClass->m_IsValueType)
            {
                const Scripting::ArrayRef<ObjectRef> array(static_cast<System::Array*>(value.Get()));
                return WriteList(out, array.Length(), [&](std::int32_t i) { return array[i]; }, depth);
            }
            if (klass == corlib.m_Boolean)
            {
                out += *static_cast<const Scripting::Bool*>(UnboxScriptingObject(value.Get())) ? u"true" : u"false";
                return true;
            }
            double number = 0.0;
            if (NumberOf(value.Get(), number))
            {
                WriteNumber(out, number);
                return true;
            }
            return false;
        }

        // Whether the quote at index ends or starts a string: an even run
        // of backslashes in front of it.
        bool QuoteCounts(const std::u16string& text, std::size_t index)
        {
            // Counts backwards from the quote. In \" there is one backslash, so the quote is
            // escaped; in \\" the two form an escaped backslash and the quote counts.
            std::size_t backslashes = 0;
            while (backslashes < index && text[index - 1 - backslashes] == u'\\')
                ++backslashes;
            return backslashes % 2 == 0;
        }

        // The separators outside strings in the writer's form: a comma and
        // one space, a colon alone.
        std::u16string Normalised(const std::u16string& text)
        {
            std::u16string out;
            out.reserve(text.size());
            bool inString = false;
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                const char16_t c = text[i];
                out.push_back(c);
                // The string state is updated before the separator test, so commas and colons
                // inside a string are copied without change.
                if (c == u'"' && QuoteCounts(text, i))
                    inString = !inString;
                if (inString || (c != u',' && c != u':'))
                    continue;
                // Drops the white space after the separator by moving the loop index itself. White
                // space in front of a separator is kept: "[1 ,  2]" becomes "[1 , 2]".
                while (i + 1 < text.size() && IsWhitespace(text[i + 1]))
                    ++i;
                if (c == u',')
                    out.push_back(u' ');
            }
            return out;
        }

        [[noreturn]] void Raise(ScriptingClassPtr klass, const char* message)
        {
            ThrowScriptingException(NewScriptingException(klass, message));
        }
    }

    // Formats with the given number of significant digits, not decimals, independent of the
    // locale. Trailing zeros are left out, and exponent form is used for very large or small
    // values: 100000 stays "100000", while 0.00001 gives "1E-05". At 15 digits the longest result
    // has 22 characters, well within the buffer.
    std::u16string GeneralNumberText(double value, int digits)
    {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, digits);
        std::u16string out;
        for (const char* p = buffer; p < result.ptr; ++p)
            out.push_back(*p == 'e' ? u'E' : char16_t(*p));
        return out;
    }

    ObjectRef RBJson::Deserialize(StringRef json, Scripting::Bool& success)
    {
        // Set before the null test, so a null text gives null with success true, whereas an empty
        // text reaches the reader and fails. Callers need the flag to tell a failure from a
        // decoded null.
        success = true;
        if (json == nullptr)
            return nullptr;
        Reader reader(json->GetChars(), json->GetLength(), success);
        return reader.ReadValue();
    }

    ObjectRef RBJson::Deserialize(StringRef json)
    {
        // Needs no initial value, as the other overload writes the flag before anything reads it.
        Scripting::Bool ignored;
        return Deserialize(json, ignored);
    }

    StringRef RBJson::Serialize(ObjectRef value)
    {
        std::u16string out;
        out.reserve(kBuilderCapacity);
        // A value that cannot be written anywhere in the tree makes the whole result null; the
        // partly filled buffer is dropped.
        if (!WriteValue(out, value, 0))
            return nullptr;
        return Text(out);
    }

    StringRef RBJson::PrettyPrint(StringRef json)
    {
        if (json == nullptr)
            Raise(System::ArgumentNullException::s_ScriptingClass, "Value cannot be null.\nParameter name: json");
        const std::u16string text = Normalised(Units(json));
        std::u16string out;
        out.reserve(text.size() * 2);
        bool inString = false;
        std::int32_t depth = 0;
        // Captures depth by reference, so callers must change the depth before calling it to get
        // the indentation of the new level.
        auto lineBreak = [&] {
            out.push_back(u'\n');
            for (std::int32_t i = 0; i < depth; ++i)
                out += kIndent;
        };
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const char16_t c = text[i];
            switch (c)
            {
            case u'{':
            case u'[':
                out.push_back(c);
                // An empty pair such as "{}" stays on one line. The closing case makes the
                // mirrored test on the previous character, and the two must agree, since a bracket
                // that does not raise the depth must not lower it. "[ ]" with a space inside
                // counts as non-empty on both sides.
                if (!inString && !(i + 1 < text.size() && (text[i + 1] == u'}' || text[i + 1] == u']')))
                {
                    ++depth;
                    lineBreak();
                }
                break;
            case u'}':
            case u']':
                if (!inString && !(i > 0 && (text[i - 1] == u'{' || text[i - 1] == u'[')))
                {
                    // The depth is lowered before the line break so that the bracket lines up with
                    // the line that opened it. {"a":1} becomes a brace, an indented line with "a":
                    // 1, and a brace at the margin. A lone "]" takes the depth to -1 and raises.
                    if (--depth < 0)
                        Raise(System::ArgumentException::s_ScriptingClass, "The JSON text closes a bracket it never opened.");
                    lineBreak();
                }
                out.push_back(c);
                break;
            case u'"':
                out.push_back(c);
                if (QuoteCounts(text, i))
                    inString = !inString;
                break;
            case u',':
                out.push_back(c);
                if (!inString)
                    lineBreak();
                break;
            case u':':
                out.push_back(c);
                if (!inString)
                    out.push_back(u' ');
                break;
            default:
                out.push_back(c);
            }
        }
        return Text(out);
    }

    Ref<JsonObject> RBJson::AsObject(const ObjectRef& value)
    {
        return Scripting::As<JsonObject>(value);
    }

    Ref<JsonArray> RBJson::AsArray(const ObjectRef& value)
    {
        return Scripting::As<JsonArray>(value);
    }

    ObjectRef RBJson::BoxBool(bool value)
    {
        // Converts the native bool to the runtime's own type first, which is what makes the box a
        // System.Boolean that WriteValue recognises.
        return Scripting::Box(Scripting::Bool(value));
    }

    ObjectRef RBJson::BoxNumber(double value)
    {
        return Scripting::Box(value);
    }

    Ref<JsonObject> RBJson::NewObject()
    {
        // The same dictionary type that AsObject tests for, so a decoded object can be given
        // straight back to Serialize.
        return Scripting::NewDictionary<StringRef, ObjectRef>();
    }

    Ref<JsonArray> RBJson::NewArray()
    {
        return Scripting::NewList<ObjectRef>();
    }
}
