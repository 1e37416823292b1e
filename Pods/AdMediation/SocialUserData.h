#pragma once
// A user's age, gender, marital status and birthday read from a small JSON
// text, each kept only when it passes its test and the empty text
// otherwise. Malformed input gives four empty texts and one log line; a null
// text gives them silently. Immutable once made; any thread.

#include <functional>
#include <string>
#include <string_view>

class NSPropertyListObject;

class SocialUserData
{
public:
    // initWithJsonString:
    explicit SocialUserData(const char* jsonString);

    const std::string& age() const { return m_Age; }
    const std::string& gender() const { return m_Gender; }
    const std::string& maritalStatus() const { return m_MaritalStatus; }
    const std::string& birthDay() const { return m_BirthDay; }

    void setDefaultValues();
    void parseJsonString(std::string_view jsonString);

    // The template a text is expected to follow.
    static std::string jsonTemplate();
    static std::string defaultStringIfNotFit(const NSPropertyListObject* value, const std::string& def,
                                             const std::function<bool(const NSPropertyListObject&)>& predicate);

private:
    std::string m_Age;
    std::string m_Gender;
    std::string m_MaritalStatus;
    std::string m_BirthDay;
};
