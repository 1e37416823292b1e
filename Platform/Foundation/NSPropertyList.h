#pragma once
// Stand-in for Foundation's property-list reading, XML form only: the text
// from "<plist" up to its "</plist>" becomes a tree of values. Nesting deeper
// than kMaxDepth, an unknown element or a malformed text gives nothing; the
// parser never reads past the text it is given. Any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct NSPropertyListEntry;

struct NSPropertyListValue
{
    enum class Kind
    {
        String,
        Integer,
        Real,
        Boolean,
        Date,
        Data,
        Array,
        Dictionary,
    };
    Kind kind = Kind::String;
    std::string text;  // String, Integer, Real, Date, Data: the element's text
    bool boolean = false;
    std::vector<NSPropertyListValue> items;                             // Array
    std::vector<NSPropertyListEntry> entries;                          // Dictionary

    // objectForKey: on a dictionary; null for another kind or a missing key.
    const NSPropertyListValue* objectForKey(std::string_view key) const;
    // boolValue for a Boolean; false otherwise.
    bool boolValue() const { return kind == Kind::Boolean && boolean; }
};

// A named struct rather than a pair: a pair of the still incomplete value
// type inside its own definition does not compile with every standard library.
struct NSPropertyListEntry
{
    std::string first;
    NSPropertyListValue second;
};

// propertyListWithData: on an XML property-list text.
std::optional<NSPropertyListValue> NSPropertyListFromXML(std::string_view text);

inline constexpr std::size_t kNSPropertyListMaxDepth = 64;

// The bytes of a file that holds a property list (or embeds one); nothing
// when it cannot be read or is larger than maxSize.
std::optional<std::string> NSPropertyListReadFile(const std::string& path, std::size_t maxSize);
