#include "Platform/Foundation/NSPropertyListObject.h"

#include "Platform/Foundation/NSURLConnection.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstdint>
#include <cstdlib>

namespace
{
std::optional<NSPropertyListObject> FromJSON(const rapidjson::Value& value, int depth)
{
    if (depth > kMaxJSONDepth)
        return std::nullopt;
    if (value.IsObject())
    {
        NSPropertyListObject dictionary = NSPropertyListObject::dictionary();
        for (auto member = value.MemberBegin(); member != value.MemberEnd(); ++member)
        {
            std::optional<NSPropertyListObject> item = FromJSON(member->value, depth + 1);
            if (!item)
                return std::nullopt;
            dictionary.setObject(std::move(*item), std::string(member->name.GetString(), member->name.GetStringLength()));
        }
        return dictionary;
    }
    if (value.IsArray())
    {
        NSPropertyListObject array = NSPropertyListObject::array();
        for (const rapidjson::Value& element : value.GetArray())
        {
            std::optional<NSPropertyListObject> item = FromJSON(element, depth + 1);
            if (!item)
                return std::nullopt;
            array.addObject(std::move(*item));
        }
        return array;
    }
    if (value.IsString())
        return NSPropertyListObject::string(std::string(value.GetString(), value.GetStringLength()));
    if (value.IsBool())
        return NSPropertyListObject::numberWithBool(value.GetBool());
    if (value.IsInt64())
        return NSPropertyListObject::numberWithLongLong(value.GetInt64());
    if (value.IsNumber())
        return NSPropertyListObject::numberWithDouble(value.GetDouble());
    return NSPropertyListObject::null();
}
} // namespace

NSPropertyListObject NSPropertyListObject::dictionary()
{
    NSPropertyListObject object;
    object.m_Kind = Kind::Dictionary;
    return object;
}

NSPropertyListObject NSPropertyListObject::array()
{
    NSPropertyListObject object;
    object.m_Kind = Kind::Array;
    return object;
}

NSPropertyListObject NSPropertyListObject::string(std::string utf8)
{
    NSPropertyListObject object;
    object.m_Kind = Kind::String;
    object.m_Text = std::move(utf8);
    return object;
}

NSPropertyListObject NSPropertyListObject::data(std::vector<std::uint8_t> bytes)
{
    NSPropertyListObject object;
    object.m_Kind = Kind::Data;
    object.m_Bytes = std::move(bytes);
    return object;
}

NSPropertyListObject NSPropertyListObject::date(double secondsSinceReferenceDate)
{
    NSPropertyListObject object;
    object.m_Kind = Kind::Date;
    object.m_Real = secondsSinceReferenceDate;
    return object;
}

NSPropertyListObject NSPropertyListObject::numberWithBool(bool value)
{
    NSPropertyListObject object;
    object.m_Kind = Kind::Number;
    object.m_Type = "c";
    object.m_Integer = value ? 1 : 0;
    object.m_Real = double(object.m_Integer);
    return object;
}

NSPropertyListObject NSPropertyListObject::numberWithInt(std::int32_t value)
{
    NSPropertyListObject object = numberWithLongLong(value);
    object.m_Type = "i";
    return object;
}

NSPropertyListObject NSPropertyListObject::numberWithLongLong(std::int64_t value)
{
    NSPropertyListObject object;
    object.m_Kind = Kind::Number;
    object.m_Type = "q";
    object.m_Integer = value;
    object.m_Real = double(value);
    return object;
}

NSPropertyListObject NSPropertyListObject::numberWithFloat(float value)
{
    NSPropertyListObject object = numberWithDouble(value);
    object.m_Type = "f";
    return object;
}

NSPropertyListObject NSPropertyListObject::numberWithDouble(double value)
{
    NSPropertyListObject object;
    object.m_Kind = Kind::Number;
    object.m_Type = "d";
    object.m_Real = value;
    // As the framework truncates; out-of-range values saturate rather than
    // being undefined.
    if (value != value)
        object.m_Integer = 0;
    else if (value >= 9.2233720368547758e18)
        object.m_Integer = INT64_MAX;
    else if (value <= -9.2233720368547758e18)
        object.m_Integer = INT64_MIN;
    else
        object.m_Integer = std::int64_t(value);
    return object;
}

void NSPropertyListObject::setObject(NSPropertyListObject value, const std::string& key)
{
    for (auto& entry : m_Entries)
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    m_Entries.emplace_back(key, std::move(value));
}

const NSPropertyListObject* NSPropertyListObject::objectForKey(std::string_view key) const
{
    if (m_Kind != Kind::Dictionary)
        return nullptr;
    for (const auto& entry : m_Entries)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

bool NSPropertyListObject::boolValue() const
{
    if (m_Kind == Kind::String)
    {
        // As NSString's boolValue: a leading Y, y, T, t or a non-zero digit.
        for (char c : m_Text)
        {
            if (c == ' ' || c == '\t' || c == '+' || c == '-' || c == '0')
                continue;
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
        return false;
    }
    return m_Kind == Kind::Number && (m_Integer != 0 || m_Real != 0.0);
}

std::int64_t NSPropertyListObject::longLongValue() const
{
    if (m_Kind == Kind::String)
        return std::strtoll(m_Text.c_str(), nullptr, 10);
    return m_Kind == Kind::Number ? m_Integer : 0;
}

double NSPropertyListObject::doubleValue() const
{
    if (m_Kind == Kind::String)
        return std::strtod(m_Text.c_str(), nullptr);
    return m_Kind == Kind::Number ? m_Real : 0.0;
}

std::optional<NSPropertyListObject> NSPropertyListObjectFromJSON(std::string_view text)
{
    rapidjson::Document document;
    // Iterative parsing: the recursion depth of the parser itself does not
    // grow with the input.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError())
        return std::nullopt;
    return FromJSON(document, 0);
}

std::optional<NSPropertyListObject> NSJSONSerializationJSONObjectWithData(std::string_view data, unsigned options,
                                                                          NSError* error)
{
    auto fail = [error](const std::string& text) -> std::optional<NSPropertyListObject> {
        if (error != nullptr)
        {
            const std::u16string characters(text.begin(), text.end());
            error->domain = NSString(u"NSCocoaErrorDomain");
            error->code = 3840;
            error->localizedDescription = NSString(characters);
        }
        return std::nullopt;
    };
    rapidjson::Document document;
    document.Parse<rapidjson::kParseIterativeFlag>(data.data(), data.size());
    if (document.HasParseError())
    {
        return fail(std::string("The data couldn't be read because it isn't in the correct format: ") +
                    rapidjson::GetParseError_En(document.GetParseError()) + " around offset " +
                    std::to_string(document.GetErrorOffset()) + ".");
    }
    if ((options & NSJSONReadingAllowFragments) == 0 && !document.IsObject() && !document.IsArray())
        return fail("JSON text did not start with array or object and option to allow fragments not set.");
    std::optional<NSPropertyListObject> object = FromJSON(document, 0);
    if (!object)
        return fail("The data couldn't be read because it is nested more than " + std::to_string(kMaxJSONDepth) +
                    " levels deep.");
    return object;
}
