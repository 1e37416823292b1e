#pragma once
// Stand-in for Foundation's string: an immutable sequence of UTF-16 code
// units, as on the device, so texts that have no UTF-8 form (an unpaired
// surrogate) exist here too. A value type; where the framework passes nil,
// the stand-in's callers pass a null pointer or get an empty optional.
// Any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class NSString
{
public:
    NSString() = default;
    explicit NSString(std::u16string characters) : m_Characters(std::move(characters)) {}

    // initWithBytes:length:encoding: with UTF-8: nil when the bytes are no
    // valid UTF-8.
    static std::optional<NSString> stringWithUTF8Bytes(std::string_view bytes);
    // stringWithUTF8String: nil for a null text or invalid UTF-8.
    static std::optional<NSString> stringWithUTF8String(const char* text);

    std::size_t length() const { return m_Characters.size(); }
    char16_t characterAtIndex(std::size_t index) const { return m_Characters[index]; }
    const std::u16string& characters() const { return m_Characters; }
    bool isEqualToString(const NSString& other) const { return m_Characters == other.m_Characters; }

    // The UTF-8 form; nil (empty optional) when the string holds an unpaired
    // surrogate.
    std::optional<std::string> UTF8String() const;

private:
    std::u16string m_Characters;
};
