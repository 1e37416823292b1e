#pragma once
// Numbers the connect code keeps in the preferences, as decimal text.
// Main thread only.

#include <cstdint>
#include <string_view>

namespace OrvanEngine::Connect
{
// 0 when the key is missing or its text is no number.
std::uint64_t ReadPreferenceNumber(std::string_view key);
void WritePreferenceNumber(std::string_view key, std::uint64_t value);
} // namespace OrvanEngine::Connect
