/*
 * Reads and writes single values in the standard user defaults, passing each key through
 * ConvertPreferenceKey first so that getters, setters, the existence test and single deletion
 * agree on the stored name. Setters hand over the typed value and report true without looking at
 * an outcome. The number getters fetch the stored object with its type code and text, refuse a
 * code of another kind, and then parse the text. Nothing is cached here, so a read goes back to
 * the defaults.
 */
#include "Runtime/Platform/iOS/Preferences.h"

#include "Platform/Foundation/NSUserDefaults.h"

#include <charconv>
#include <cstring>

std::string ConvertPreferenceKey(std::string_view key)
{
    std::string converted(key);
    for (char& c : converted)
    {
        if (c == '@')
            c = '_';
    }
    return converted;
}

std::string GetPreferenceString(std::string_view key, std::string_view defaultValue)
{
    std::optional<std::string> stored = NSUserDefaults::standardUserDefaults().stringForKey(ConvertPreferenceKey(key));
    if (!stored)
        return std::string(defaultValue);
    return std::move(*stored);
}

bool SetPreferenceString(std::string_view key, std::string_view value)
{
    NSUserDefaults::standardUserDefaults().setObjectForKey(value, ConvertPreferenceKey(key));
    return true;
}

std::int32_t GetPreferenceInt(std::string_view key, std::int32_t defaultValue)
{
    // The object-type codes of the integer kinds of number.
    static constexpr const char kIntegerTypeCodes[] = "csilqCSILQ";
    std::optional<NSUserDefaultsValue> stored =
        NSUserDefaults::standardUserDefaults().objectForKey(ConvertPreferenceKey(key));
    // strchr also matches the zero that ends the list, so a type code of '\0' would pass as an
    // integer without its own test.
    if (!stored || stored->typeCode == '\0' || std::strchr(kIntegerTypeCodes, stored->typeCode) == nullptr)
        return defaultValue;
    std::int32_t value = 0;
    const char* begin = stored->text.data();
    const char* end = begin + stored->text.size();
    const std::from_chars_result parsed = std::from_chars(begin, end, value);
    // The whole text has to be a number in range: "12.5" stops at the point and "3000000000"
    // exceeds 32 bits, so both give the default.
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return defaultValue;
    return value;
}

bool SetPreferenceInt(std::string_view key, std::int32_t value)
{
    NSUserDefaults::standardUserDefaults().setIntegerForKey(value, ConvertPreferenceKey(key));
    return true;
}

float GetPreferenceFloat(std::string_view key, float defaultValue)
{
    std::optional<NSUserDefaultsValue> stored =
        NSUserDefaults::standardUserDefaults().objectForKey(ConvertPreferenceKey(key));
    if (!stored || (stored->typeCode != 'f' && stored->typeCode != 'd'))
        return defaultValue;
    double value = 0.0;
    const char* begin = stored->text.data();
    const char* end = begin + stored->text.size();
    const std::from_chars_result parsed = std::from_chars(begin, end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end)
        return defaultValue;
    // Parsed at double precision because a stored 'd' value is accepted too; it is rounded to
    // float here.
    return static_cast<float>(value);
}

bool SetPreferenceFloat(std::string_view key, float value)
{
    NSUserDefaults::standardUserDefaults().setFloatForKey(value, ConvertPreferenceKey(key));
    return true;
}

bool HasPreferenceKey(std::string_view key)
{
    return NSUserDefaults::standardUserDefaults().objectForKey(ConvertPreferenceKey(key)).has_value();
}

void DeletePreferenceKey(std::string_view key)
{
    NSUserDefaults::standardUserDefaults().removeObjectForKey(ConvertPreferenceKey(key));
}

void DeleteAllPreferences()
{
    // The listed keys are already in stored form and are not converted, so a key that does contain
    // '@' is removed too, which DeletePreferenceKey cannot reach.
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& entry : defaults.dictionaryRepresentation())
        defaults.removeObjectForKey(entry.first);
}

void SyncPreferences()
{
    NSUserDefaults::standardUserDefaults().synchronize();
}
