#include "Runtime/Text/CharacterInfo.h"

bool CharacterInfoLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    // Styles run from the largest value down.
    if (a.style != b.style)
        return a.style > b.style;
    return a.scale < b.scale;
}

CharacterInfoTable::const_iterator CharacterInfoTable::LowerBound(const CharacterInfo& key) const
{
    const_iterator first = m_Entries.begin();
    std::size_t count = m_Entries.size();
    while (count > 0)
    {
        const std::size_t half = count / 2;
        const_iterator middle = first + half;
        if (CharacterInfoLess(*middle, key))
        {
            first = middle + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    return first;
}

CharacterInfoTable::iterator CharacterInfoTable::LowerBound(const CharacterInfo& key)
{
    return m_Entries.begin() + (static_cast<const CharacterInfoTable&>(*this).LowerBound(key) - m_Entries.begin());
}

CharacterInfoTable::const_iterator CharacterInfoTable::Find(const CharacterInfo& key) const
{
    const_iterator found = LowerBound(key);
    if (found != end() && !CharacterInfoLess(key, *found))
        return found;
    return end();
}

CharacterInfoTable::iterator CharacterInfoTable::Find(const CharacterInfo& key)
{
    return m_Entries.begin() + (static_cast<const CharacterInfoTable&>(*this).Find(key) - m_Entries.begin());
}

std::pair<CharacterInfoTable::iterator, bool> CharacterInfoTable::Insert(const CharacterInfo& key)
{
    iterator position = LowerBound(key);
    if (position != end() && !CharacterInfoLess(key, *position))
        return {position, false};
    const std::size_t offset = std::size_t(position - m_Entries.begin());
    // key may live in this table; insert copies it before moving entries.
    const CharacterInfo copy = key;
    m_Entries.insert(m_Entries.begin() + offset, 1, copy);
    return {m_Entries.begin() + offset, true};
}
