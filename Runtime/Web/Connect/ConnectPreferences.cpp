/*
 * Keeps unsigned 64-bit numbers as decimal preference strings.
 */
#include "Runtime/Web/Connect/ConnectPreferences.h"

#include "Runtime/Platform/iOS/Preferences.h"

#include <cstdlib>
#include <string>

namespace OrvanEngine::Connect
{
std::uint64_t ReadPreferenceNumber(std::string_view key)
{
    const std::string text = GetPreferenceString(key, "");
    // Parsing stops at the first non-digit, so "12x" reads as 12.
    return std::strtoull(text.c_str(), nullptr, 10);
}

void WritePreferenceNumber(std::string_view key, std::uint64_t value)
{
    SetPreferenceString(key, std::to_string(value));
}
} // namespace OrvanEngine::Connect
