/*
 * Converts between JSON text and QNDictionary, and reads or repairs single values. Reading keeps
 * texts, numbers and flags as typed values and folds anything else into compact text through
 * Compact; writing checks that text and inserts it as it stands. Both directions give nothing at
 * all on failure, never a partial result. The functions share no state, so each call stands alone.
 */
#include "Pods/Corvalin/Corvalin/QNDictionary.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    using Writer = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                     rapidjson::CrtAllocator, rapidjson::kWriteValidateEncodingFlag>;

    // Walks the value with a stack of its own: the reader takes nesting as
    // deep as the byte cap allows, and a recursive walk of that would run
    // out of stack.
    std::string Compact(const rapidjson::Value& value)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        struct Open
        {
            const rapidjson::Value* container;
            rapidjson::SizeType next;
        };
        // Each entry is a container already begun and the index of its next child. For [1,[2]] the
        // outer array is pushed, 1 is written, the inner array is pushed, 2 is written, then the
        // inner and the outer array are closed in turn.
        std::vector<Open> open;
        const rapidjson::Value* current = &value;
        for (;;)
        {
            if (current != nullptr)
            {
                if (current->IsArray())
                {
                    writer.StartArray();
                    open.push_back({current, 0});
                }
                else if (current->IsObject())
                {
                    writer.StartObject();
                    open.push_back({current, 0});
                }
                else
                    current->Accept(writer);
                // Null means the value has been written or opened, and the next step comes from
                // the innermost open container.
                current = nullptr;
            }
            if (open.empty())
                break;
            // This reference holds for the current pass only, since a later push_back may move the
            // entries. The index is therefore advanced here, before a child container is pushed.
            Open& top = open.back();
            if (top.container->IsArray())
            {
                if (top.next < top.container->Size())
                    current = &(*top.container)[top.next++];
                else
                {
                    writer.EndArray(top.container->Size());
                    open.pop_back();
                }
            }
            else if (top.next < top.container->MemberCount())
            {
                const auto member = top.container->MemberBegin() + top.next++;
                writer.Key(member->name.GetString(), member->name.GetStringLength());
                current = &member->value;
            }
            else
            {
                writer.EndObject(top.container->MemberCount());
                open.pop_back();
            }
        }
        return std::string(buffer.GetString(), buffer.GetSize());
    }
}

std::optional<QNDictionary> QNDictionaryFromJSON(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    // Looks at most one byte past the cap: a result of 1048577 means too long, while a text of
    // exactly 1048576 bytes is still read.
    const std::size_t length = ::strnlen(text, kQNMaxJsonBytes + 1);
    if (length > kQNMaxJsonBytes)
        return std::nullopt;
    rapidjson::Document document;
    // Iterative: a deeply nested text cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag>(text, length);
    if (document.HasParseError() || !document.IsObject())
        return std::nullopt;
    QNDictionary dictionary;
    for (const auto& member : document.GetObject())
    {
        // Built with the explicit length, so a key holding an escaped NUL is not cut short. If a
        // key occurs twice the later entry wins: {"a":1,"a":2} gives 2.
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        const rapidjson::Value& value = member.value;
        // The whole-number test must come before IsNumber, which is true for whole numbers as
        // well. 3 is kept as an integer, while 3.0 and 9223372036854775808, one above the 64-bit
        // signed range, become doubles.
        if (value.IsString())
            dictionary[key] = std::string(value.GetString(), value.GetStringLength());
        else if (value.IsBool())
            dictionary[key] = value.GetBool();
        else if (value.IsInt64())
            dictionary[key] = value.GetInt64();
        else if (value.IsNumber())
            dictionary[key] = value.GetDouble();
        else
            dictionary[key] = QNRawJson{Compact(value)};
    }
    return dictionary;
}

std::optional<std::string> QNDictionaryToJSON(const QNDictionary& dictionary)
{
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    // Carries the first failure through to the end: once false, the && chains skip further writes
    // and the loop stops. The writer checks the encoding, so a key or text that is not UTF-8 also
    // ends here as false.
    bool ok = writer.StartObject();
    for (const auto& [key, value] : dictionary)
    {
        if (!ok)
            break;
        ok = writer.Key(key.data(), rapidjson::SizeType(key.size()));
        if (const std::string* text = std::get_if<std::string>(&value))
            ok = ok && writer.String(text->data(), rapidjson::SizeType(text->size()));
        else if (const std::int64_t* integer = std::get_if<std::int64_t>(&value))
            ok = ok && writer.Int64(*integer);
        else if (const double* number = std::get_if<double>(&value))
            ok = ok && std::isfinite(*number) && writer.Double(*number);
        else if (const bool* flag = std::get_if<bool>(&value))
            ok = ok && writer.Bool(*flag);
        else
        {
            const std::string& raw = std::get<QNRawJson>(value).text;
            // Made by our own reader; checked all the same, since a caller may
            // build one by hand.
            rapidjson::Document nested;
            // The parse also supplies the type that RawValue asks for. A text that does not parse,
            // an empty one included, fails the whole dictionary.
            nested.Parse<rapidjson::kParseIterativeFlag>(raw.data(), raw.size());
            ok = ok && !nested.HasParseError() && writer.RawValue(raw.data(), raw.size(), nested.GetType());
        }
    }
    ok = ok && writer.EndObject();
    if (!ok)
        return std::nullopt;
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool QNBoolValue(const QNValue& value)
{
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag;
    if (const std::int64_t* integer = std::get_if<std::int64_t>(&value))
        return *integer != 0;
    if (const double* number = std::get_if<double>(&value))
        return *number != 0.0;
    if (const std::string* text = std::get_if<std::string>(&value))
    {
        // Skips blanks, then one sign, then zeros, and judges the first character left. " -007"
        // stops at 7 and is true; "0.5" stops at the point and is false; "000" runs out and is
        // false.
        std::size_t i = 0;
        while (i < text->size() && ((*text)[i] == ' ' || (*text)[i] == '\t' || (*text)[i] == '\n'))
            ++i;
        if (i < text->size() && ((*text)[i] == '+' || (*text)[i] == '-'))
            ++i;
        while (i < text->size() && (*text)[i] == '0')
            ++i;
        if (i >= text->size())
            return false;
        const char c = (*text)[i];
        return c == 'y' || c == 'Y' || c == 't' || c == 'T' || (c >= '1' && c <= '9');
    }
    // Only nested JSON text gets this far, so a stored null reads as false too.
    return false;
}

std::string QNValidUTF8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Stays 0 for a byte that cannot begin a sequence: 0x80 to 0xC1, and 0xF5 upwards. The
        // minimum is the smallest code that needs the chosen length.
        std::size_t length = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80)
            length = 1;
        else if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, minimum = 0x80;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, minimum = 0x800;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, minimum = 0x10000;
        // The length is tested before any following byte is read, so a sequence cut off by the end
        // of the text is refused without reading past it.
        bool ok = length > 0 && i + length <= text.size();
        // The shift keeps just the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. E2 82 AC starts as 0x2, grows to 0x82 and ends as 0x20AC.
        std::uint32_t code = length <= 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; ok && k < length; ++k)
        {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            ok = (c & 0xC0) == 0x80;
            code = (code << 6) | (c & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 yields 0, below 0x800), codes above the Unicode range
        // and the surrogates.
        ok = ok && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (ok)
        {
            valid.append(text.substr(i, length));
            i += length;
        }
        else
        {
            valid.append("\xEF\xBF\xBD");
            // Moves on by one byte only, so a good character right after a broken sequence
            // survives: E2 82 41 gives two U+FFFD and then "A".
            ++i;
        }
    }
    return valid;
}
