/*
 * Maps strings and booleans onto the string-only preference store, replacing a null text before it
 * is stored.
 */
#include "Runtime/Core/Utilities/PreferenceUtility.h"

#include "Runtime/Platform/iOS/Preferences.h"

std::string GetPreferenceStringOrEmpty(const char* key)
{
    return GetPreferenceString(key, "");
}

void SetPreferenceStringC(const char* key, const char* text)
{
    SetPreferenceString(key, text != nullptr ? text : "");
}

bool GetPreferenceBool(const char* key, bool defaultValue)
{
    const std::string value = GetPreferenceString(key, "");
    // The match is exact, case included, so a stored "Yes" or "1" gives defaultValue.
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetPreferenceBool(const char* key, bool value)
{
    SetPreferenceString(key, value ? "yes" : "no");
}
