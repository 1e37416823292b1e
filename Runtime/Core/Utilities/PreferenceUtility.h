#pragma once
// Preference shorthands over the platform's preference store (string values
// only; booleans are stored as "yes" / "no"). Any thread.

#include <string>

std::string GetPreferenceStringOrEmpty(const char* key);
void SetPreferenceStringC(const char* key, const char* text);
// "yes" gives true, "no" false, anything else (or nothing) the default.
bool GetPreferenceBool(const char* key, bool defaultValue);
void SetPreferenceBool(const char* key, bool value);
