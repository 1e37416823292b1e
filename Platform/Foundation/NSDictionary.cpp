/*
 * Keeps string pairs in a flat vector and compares a key with the entries in turn. setObject
 * searches before it appends, so a key occurs at most once; lookup and removal rely on that and
 * stop at the first match.
 */
#include "Platform/Foundation/NSDictionary.h"

NSMutableDictionary NSMutableDictionary::dictionaryWithCapacity(std::size_t capacity)
{
    NSMutableDictionary dictionary;
    dictionary.m_Entries.reserve(capacity);
    return dictionary;
}

void NSMutableDictionary::setObject(const NSString& value, const NSString& key)
{
    for (auto& [existing, stored] : m_Entries)
    {
        if (existing.isEqualToString(key))
        {
            stored = value;
            return;
        }
    }
    m_Entries.emplace_back(key, value);
}

// The pointer returned refers into m_Entries, so a later set or removal can invalidate it or
// change what it shows.
const NSString* NSMutableDictionary::objectForKey(const NSString& key) const
{
    for (const auto& [existing, stored] : m_Entries)
    {
        if (existing.isEqualToString(key))
            return &stored;
    }
    return nullptr;
}

void NSMutableDictionary::removeObjectForKey(const NSString& key)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
    {
        if (it->first.isEqualToString(key))
        {
            m_Entries.erase(it);
            return;
        }
    }
}

std::vector<NSString> NSMutableDictionary::allKeys() const
{
    std::vector<NSString> keys;
    keys.reserve(m_Entries.size());
    for (const auto& entry : m_Entries)
        keys.push_back(entry.first);
    return keys;
}
