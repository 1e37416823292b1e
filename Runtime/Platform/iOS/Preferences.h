#pragma once
// Preferences of the engine's iOS layer: a thin layer over the standard user
// defaults, holding integers, floats and texts. Reads never convert between
// kinds: a value of another kind than asked reads as the default. Before every use a key is copied with each '@' replaced by '_', so
// "a@b" and "a_b" name the same preference. Values live in the user defaults'
// memory until SyncPreferences writes them to storage. Any thread.

#include <cstdint>
#include <string>
#include <string_view>

// The text stored under the key, or a copy of the default when there is none
// or the stored value is not a text.
std::string GetPreferenceString(std::string_view key, std::string_view defaultValue);
// Stores the text; always true.
bool SetPreferenceString(std::string_view key, std::string_view value);
// The integer stored under the key, or the default when there is none or the
// stored value is not an integer number (or does not fit 32 bits).
std::int32_t GetPreferenceInt(std::string_view key, std::int32_t defaultValue);
// Stores the integer; always true.
bool SetPreferenceInt(std::string_view key, std::int32_t value);
// The float stored under the key, or the default when there is none or the
// stored value is not a float or double number.
float GetPreferenceFloat(std::string_view key, float defaultValue);
// Stores the float; always true.
bool SetPreferenceFloat(std::string_view key, float value);
// True when a value of any kind is stored under the key.
bool HasPreferenceKey(std::string_view key);
void DeletePreferenceKey(std::string_view key);
// Removes every key of the user defaults, in their listed order.
void DeleteAllPreferences();
// Writes the user defaults to storage.
void SyncPreferences();

// The user-defaults key for a preference key ('@' becomes '_').
std::string ConvertPreferenceKey(std::string_view key);
