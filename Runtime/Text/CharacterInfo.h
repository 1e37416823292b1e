#pragma once
// CharacterInfo: one glyph of a font, and CharacterInfoTable, the sorted
// glyph tables a font searches.
//
// A glyph is identified by (index, size, style, scale); its rectangles,
// advance, last-used frame and flip never take part in the ordering, so a
// lookup key needs only those four fields. Only index, uv, vert, advance and
// flipped are serialized; the rest exists in memory only.
//
// Not synchronised: the owning font's thread (main) uses its tables.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Rectf.h"

#include <cstdint>
#include <utility>

struct CharacterInfo
{
    std::uint32_t index = 0xFFFFFFFF;
    // The glyph's area in the font texture.
    Rectf uv;
    // The glyph's quad relative to the pen position.
    Rectf vert;
    float advance = 0.0f;
    // The font size the glyph was rendered at.
    std::int32_t size = 0;
    // The FontStyle the glyph was rendered with.
    std::uint32_t style = 0;
    float scale = 1.0f;
    // Frame of the last lookup that found the glyph.
    std::int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(advance, "advance");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// Index ascending, then size ascending, then style DESCENDING (larger styles
// first), then scale ascending. Records with a NaN scale and otherwise equal
// keys are not ordered either way, so they count as equal. Inline: every
// glyph lookup of a layout runs it a dozen times.
inline bool CharacterInfoLess(const CharacterInfo& a, const CharacterInfo& b)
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

// An array kept sorted by CharacterInfoLess without two equal entries.
class CharacterInfoTable
{
public:
    using iterator = CharacterInfo*;
    using const_iterator = const CharacterInfo*;

    explicit CharacterInfoTable(MemoryLabel label = kMemFont) : m_Entries(label) {}

    // The first entry that does not order before key, or end().
    iterator LowerBound(const CharacterInfo& key);
    const_iterator LowerBound(const CharacterInfo& key) const;
    // The entry equal to key under the ordering, or end().
    iterator Find(const CharacterInfo& key);
    const_iterator Find(const CharacterInfo& key) const;
    // Inserts a copy of key unless an equal entry exists; answers the entry
    // and whether it was inserted. Positions behind it move up by one.
    std::pair<iterator, bool> Insert(const CharacterInfo& key);

    iterator erase(iterator position) { return m_Entries.erase(position, position + 1); }
    void clear() { m_Entries.clear(); }
    void reserve(std::size_t count) { m_Entries.reserve(count); }

    iterator begin() { return m_Entries.begin(); }
    iterator end() { return m_Entries.end(); }
    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    std::size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    const CharacterInfo& operator[](std::size_t i) const { return m_Entries[i]; }
    CharacterInfo& operator[](std::size_t i) { return m_Entries[i]; }

private:
    dynamic_array<CharacterInfo> m_Entries;
};

inline CharacterInfoTable::const_iterator CharacterInfoTable::LowerBound(const CharacterInfo& key) const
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

inline CharacterInfoTable::const_iterator CharacterInfoTable::Find(const CharacterInfo& key) const
{
    const_iterator found = LowerBound(key);
    if (found != end() && !CharacterInfoLess(key, *found))
        return found;
    return end();
}
