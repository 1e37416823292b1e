#include "Pods/AdMediation/SocialUserData.h"

#include "Pods/AdMediation/RBLogger.h"

#include "Platform/Foundation/NSLog.h"
#include "Platform/Foundation/NSPropertyListObject.h"
#include "Platform/Foundation/NSURLConnection.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <cstdio>

using Kind = NSPropertyListObject::Kind;

namespace
{
bool AllDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
    {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool IsText(const NSPropertyListObject& value)
{
    return value.isKindOf(Kind::String);
}

bool IsAge(const NSPropertyListObject& value)
{
    if (!IsText(value) || !AllDigits(value.stringValue()))
        return false;
    // Leading zeros are allowed; a long run of digits is no age either way.
    std::size_t at = value.stringValue().find_first_not_of('0');
    const std::string digits = at == std::string::npos ? "0" : value.stringValue().substr(at);
    if (digits.size() > 3)
        return false;
    const int age = std::stoi(digits);
    return age >= 1 && age <= 119;
}

bool IsGender(const NSPropertyListObject& value)
{
    if (!IsText(value))
        return false;
    std::string lower = value.stringValue();
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower == "male" || lower == "female";
}

bool IsBirthday(const NSPropertyListObject& value)
{
    if (!IsText(value))
        return false;
    const std::string& text = value.stringValue();
    return text.size() == 10 && text[4] == ':' && text[7] == ':' && AllDigits(text.substr(0, 4)) &&
           AllDigits(text.substr(5, 2)) && AllDigits(text.substr(8, 2));
}

void WriteValue(rapidjson::Writer<rapidjson::StringBuffer>& writer, const NSPropertyListObject& value)
{
    switch (value.kind())
    {
    case Kind::Dictionary:
        writer.StartObject();
        for (const auto& [key, item] : value.entries())
        {
            writer.Key(key.data(), rapidjson::SizeType(key.size()));
            WriteValue(writer, item);
        }
        writer.EndObject();
        break;
    case Kind::Array:
        writer.StartArray();
        for (const NSPropertyListObject& item : value.items())
            WriteValue(writer, item);
        writer.EndArray();
        break;
    case Kind::String:
        writer.String(value.stringValue().data(), rapidjson::SizeType(value.stringValue().size()));
        break;
    case Kind::Number:
        if (std::string_view(value.objCType()) == "d")
            writer.Double(value.doubleValue());
        else
            writer.Int64(value.longLongValue());
        break;
    default:
        writer.Null();
        break;
    }
}

// A value as a text: a text itself, anything else as its JSON.
std::string AsText(const NSPropertyListObject& value)
{
    if (IsText(value))
        return value.stringValue();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    WriteValue(writer, value);
    return std::string(buffer.GetString(), buffer.GetSize());
}
}  // namespace

SocialUserData::SocialUserData(const char* jsonString)
{
    if (jsonString == nullptr)
        setDefaultValues();
    else
        parseJsonString(jsonString);
}

void SocialUserData::setDefaultValues()
{
    m_Age.clear();
    m_Gender.clear();
    m_MaritalStatus.clear();
    m_BirthDay.clear();
}

std::string SocialUserData::jsonTemplate()
{
    return "{\n\t\"age\" : STRING,\n\t\"gender\" : STRING,\n\t\"marital_status\" : STRING,\n\t\"birthday\" : STRING\n}";
}

std::string SocialUserData::defaultStringIfNotFit(const NSPropertyListObject* value, const std::string& def,
                                                  const std::function<bool(const NSPropertyListObject&)>& predicate)
{
    if (value == nullptr || !predicate || !predicate(*value))
        return def;
    return AsText(*value);
}

void SocialUserData::parseJsonString(std::string_view jsonString)
{
    const std::string text(jsonString);
    NSError error;
    const std::optional<NSPropertyListObject> json =
        NSJSONSerializationJSONObjectWithData(text, NSJSONReadingAllowFragments, &error);
    if (!json)
    {
        setDefaultValues();
        NSLog("Error parse json %s error %s", text.c_str(), RBErrorDescription(error).c_str());
        return;
    }
    if (!json->isKindOf(Kind::Dictionary))
    {
        setDefaultValues();
        NSLog("Invalid json format %s, need to use a pattern like %s", text.c_str(), jsonTemplate().c_str());
        return;
    }
    const std::string none;
    m_Age = defaultStringIfNotFit(json->objectForKey("age"), none, IsAge);
    m_Gender = defaultStringIfNotFit(json->objectForKey("gender"), none, IsGender);
    m_MaritalStatus = defaultStringIfNotFit(json->objectForKey("marital_status"), none,
                                            [](const NSPropertyListObject& value) { return value.kind() != Kind::Null; });
    m_BirthDay = defaultStringIfNotFit(json->objectForKey("birthday"), none, IsBirthday);
}
