/*
 * Implements the mutable searches of the sorted glyph table by running the const ones and turning
 * their answer into an offset, and inserts a glyph only where no equal one exists.
 */
#include "Runtime/Text/CharacterInfo.h"

CharacterInfoTable::iterator CharacterInfoTable::LowerBound(const CharacterInfo& key)
{
    return m_Entries.begin() + (static_cast<const CharacterInfoTable&>(*this).LowerBound(key) - m_Entries.begin());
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
    // The insertion may reallocate the array, so the place is held as an offset, not a pointer.
    const std::size_t offset = std::size_t(position - m_Entries.begin());
    // key may live in this table; insert copies it before moving entries.
    const CharacterInfo copy = key;
    m_Entries.insert(m_Entries.begin() + offset, 1, copy);
    return {m_Entries.begin() + offset, true};
}
