#pragma once
// The library's dictionaries of facts and event data: values under text keys,
// in key order (which is also the order their JSON form takes). Texts, whole
// and floating numbers and flags are values of their own; a nested array or
// object, or a null, is kept as its compact JSON text and written back as is.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct QNRawJson
{
    std::string text;
    friend bool operator==(const QNRawJson&, const QNRawJson&) = default;
};

using QNValue = std::variant<std::string, std::int64_t, double, bool, QNRawJson>;
using QNDictionary = std::map<std::string, QNValue>;

// The largest JSON argument read: a bigger text gives no dictionary.
inline constexpr std::size_t kQNMaxJsonBytes = 1u << 20;

// A JSON object's entries; nothing for a null text, a text over the cap, one
// that does not parse (NaN and infinity are not JSON), or any value but an
// object.
std::optional<QNDictionary> QNDictionaryFromJSON(const char* text);
// The compact JSON text of the entries; nothing when a value cannot be
// written (a non-finite number, a text that is no UTF-8).
std::optional<std::string> QNDictionaryToJSON(const QNDictionary& dictionary);
// The text with every byte that is not part of valid UTF-8 replaced by
// U+FFFD, so it can be written as JSON.
std::string QNValidUTF8(std::string_view text);
// A value read as a flag: a number when it is not 0, a text when it starts
// with y, Y, t, T or a digit 1 to 9 (after spaces and zeros), a flag as
// itself; nested values are false.
bool QNBoolValue(const QNValue& value);
