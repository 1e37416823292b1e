#include "Runtime/Platform/iOS/Preferences.h"

#include "Platform/Foundation/NSUserDefaults.h"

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

void SyncPreferences()
{
    NSUserDefaults::standardUserDefaults().synchronize();
}
