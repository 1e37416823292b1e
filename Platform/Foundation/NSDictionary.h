#pragma once
// Stand-in for Foundation's mutable dictionary, in the shape the engine uses
// it: strings under string keys (request header fields). A value type, like
// this stand-in's NSString; keys are equal when their characters are, and
// setting an existing key replaces its value. One thread at a time, as on
// the device.

#include "Platform/Foundation/NSString.h"

#include <cstddef>
#include <utility>
#include <vector>

class NSMutableDictionary
{
public:
    NSMutableDictionary() = default;
    // dictionaryWithCapacity: the capacity is a hint only.
    static NSMutableDictionary dictionaryWithCapacity(std::size_t capacity);

    // setObject:forKey:
    void setObject(const NSString& value, const NSString& key);
    // objectForKey: null (nil) when the key is absent.
    const NSString* objectForKey(const NSString& key) const;
    void removeObjectForKey(const NSString& key);
    std::size_t count() const { return m_Entries.size(); }
    // Every key, in no promised order.
    std::vector<NSString> allKeys() const;

private:
    std::vector<std::pair<NSString, NSString>> m_Entries;
};
