#pragma once
// Stand-in for the Foundation objects a notification payload or user-info
// dictionary holds: dictionaries (string keys, in insertion order), arrays,
// strings, data, dates (seconds since the reference date 2001-01-01), numbers
// with their type encoding ("c" bool, "i" int, "q" 64-bit integer, "f"
// float, "d" double) and NSNull. A value type; also the reader that makes one
// from JSON text, as the host receives payloads. Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct NSError;

class NSPropertyListObject
{
public:
    enum class Kind
    {
        Null,
        Dictionary,
        Array,
        String,
        Data,
        Date,
        Number,
    };

    NSPropertyListObject() = default;

    static NSPropertyListObject null() { return NSPropertyListObject(); }
    static NSPropertyListObject dictionary();
    static NSPropertyListObject array();
    static NSPropertyListObject string(std::string utf8);
    static NSPropertyListObject data(std::vector<std::uint8_t> bytes);
    static NSPropertyListObject date(double secondsSinceReferenceDate);
    static NSPropertyListObject numberWithBool(bool value);
    static NSPropertyListObject numberWithInt(std::int32_t value);
    static NSPropertyListObject numberWithLongLong(std::int64_t value);
    static NSPropertyListObject numberWithFloat(float value);
    static NSPropertyListObject numberWithDouble(double value);

    Kind kind() const { return m_Kind; }
    bool isKindOf(Kind kind) const { return m_Kind == kind; }

    // Dictionary: setObject:forKey: replaces an existing key in place.
    void setObject(NSPropertyListObject value, const std::string& key);
    const NSPropertyListObject* objectForKey(std::string_view key) const;
    const std::vector<std::pair<std::string, NSPropertyListObject>>& entries() const { return m_Entries; }
    // Array.
    void addObject(NSPropertyListObject value) { m_Items.push_back(std::move(value)); }
    const std::vector<NSPropertyListObject>& items() const { return m_Items; }
    std::size_t count() const { return m_Kind == Kind::Dictionary ? m_Entries.size() : m_Items.size(); }

    // String.
    const std::string& stringValue() const { return m_Text; }
    // Data.
    const std::vector<std::uint8_t>& bytes() const { return m_Bytes; }
    // Date.
    double timeIntervalSinceReferenceDate() const { return m_Real; }
    // Number: its encoding ("c", "i", "q", "f", "d") and values, converted
    // as the framework converts them.
    const char* objCType() const { return m_Type; }
    bool boolValue() const;
    std::int32_t intValue() const { return std::int32_t(longLongValue()); }
    std::int64_t longLongValue() const;
    double doubleValue() const;

private:
    Kind m_Kind = Kind::Null;
    std::vector<std::pair<std::string, NSPropertyListObject>> m_Entries;
    std::vector<NSPropertyListObject> m_Items;
    std::string m_Text;
    std::vector<std::uint8_t> m_Bytes;
    const char* m_Type = "";
    std::int64_t m_Integer = 0;
    double m_Real = 0.0;
};

// NSJSONSerialization's reading: objects, arrays, strings, numbers (true
// and false as "c", integers as "q", others as "d") and null. Nothing for
// malformed text or nesting deeper than kMaxJSONDepth.
constexpr int kMaxJSONDepth = 64;
std::optional<NSPropertyListObject> NSPropertyListObjectFromJSON(std::string_view text);

// NSJSONSerialization's JSONObjectWithData:options:error: over the same
// reader. Without NSJSONReadingAllowFragments a top-level value that is
// neither an object nor an array is an error. On failure nothing is
// answered and, when error is given, it is set (domain "NSCocoaErrorDomain",
// code 3840, a description naming the offset).
enum : unsigned
{
    NSJSONReadingAllowFragments = 1u << 2,
};
std::optional<NSPropertyListObject> NSJSONSerializationJSONObjectWithData(std::string_view data, unsigned options,
                                                                          NSError* error);
