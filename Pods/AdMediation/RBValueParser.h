#pragma once
// Typed values from parsed JSON, with defaults. A null value (no value, as
// for a missing key) gives the default; the number and flag readers also
// give it for values that are neither numbers nor texts. Texts are read as
// the platform reads a text's leading number; a text number that is not
// finite is refused with one log line and gives the default. One shared
// instance; any thread.

#include <cstdint>
#include <optional>
#include <string_view>

class NSPropertyListObject;

class RBValueParser
{
public:
    static RBValueParser& shared();

    std::int32_t parseIntWithDefault(const NSPropertyListObject* value, std::int32_t defaultValue) const;
    double parseDoubleWithDefault(const NSPropertyListObject* value, double defaultValue) const;
    bool parseBooleanWithDefault(const NSPropertyListObject* value, bool defaultValue) const;
    // The value itself, whatever its kind, unless it is null.
    const NSPropertyListObject* parseStringWithDefault(const NSPropertyListObject* value,
                                                       const NSPropertyListObject* defaultValue) const;
    const NSPropertyListObject* parseDictionaryWithDefault(const NSPropertyListObject* value,
                                                           const NSPropertyListObject* defaultValue) const;
    const NSPropertyListObject* parseArrayWithDefault(const NSPropertyListObject* value,
                                                      const NSPropertyListObject* defaultValue) const;

    // The readings behind them, for numbers and texts only (nothing for any
    // other kind of value, and for a text number that is not finite).
    static std::optional<bool> booleanValue(const NSPropertyListObject& value);
    static std::optional<double> doubleValue(const NSPropertyListObject& value);
    static std::optional<std::int32_t> intValue(const NSPropertyListObject& value);
    // A text's leading decimal number; 0 when there is none, nothing when
    // it is not finite.
    static std::optional<double> leadingDouble(std::string_view text);

private:
    RBValueParser() = default;
};
