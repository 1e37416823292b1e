#pragma once
// A set of 128-bit keys kept in an array that is sorted (and rid of
// duplicates) lazily, on the first read after a change, with a content hash
// over the sorted keys that is recomputed only when the keys changed. The
// element may carry a payload after its key; the hash covers keys only.
//
// Main thread; not synchronised.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Core/Utilities/SpookyHash.h"

#include <algorithm>
#include <cstring>
#include <utility>

inline const Hash128& SortedSetKey(const Hash128& element)
{
    return element;
}
template <class Element>
const Hash128& SortedSetKey(const Element& element)
{
    return element.key;
}

template <class Element>
class SortedHash128Set
{
public:
    explicit SortedHash128Set(MemoryLabel label = kMemDefault) : m_Elements(label) {}

    void Reserve(std::size_t count) { m_Elements.reserve(count); }
    void Add(const Element& element)
    {
        m_Elements.push_back(element);
        MarkChanged();
    }
    // The last element moves into the hole, so the order is lost.
    bool Remove(const Hash128& key)
    {
        for (std::size_t i = 0; i < m_Elements.size(); ++i)
            if (SortedSetKey(m_Elements[i]) == key)
            {
                m_Elements[i] = m_Elements.back();
                m_Elements.pop_back();
                MarkChanged();
                return true;
            }
        return false;
    }
    void AddAll(const SortedHash128Set& other)
    {
        for (const Element& element : other.m_Elements)
            m_Elements.push_back(element);
        MarkChanged();
    }
    // Empties the set and frees its storage.
    void Clear()
    {
        dynamic_array<Element> empty(m_Elements.get_memory_label());
        m_Elements.swap(empty);
        MarkChanged();
    }

    const dynamic_array<Element>& Elements() const
    {
        Sort();
        return m_Elements;
    }
    std::size_t Size() const { return Elements().size(); }
    bool IsEmpty() const { return m_Elements.empty(); }
    const Element* Find(const Hash128& key) const
    {
        const dynamic_array<Element>& elements = Elements();
        auto it = std::lower_bound(elements.begin(), elements.end(), key,
                                   [](const Element& e, const Hash128& k) { return SortedSetKey(e) < k; });
        return it != elements.end() && SortedSetKey(*it) == key ? &*it : nullptr;
    }
    bool Contains(const Hash128& key) const { return Find(key) != nullptr; }

    const Hash128& GetContentHash() const
    {
        const dynamic_array<Element>& elements = Elements();
        if (m_HashDirty)
        {
            std::uint64_t h1 = 0, h2 = 0;
            for (const Element& element : elements)
                SpookyHash::Hash128(SortedSetKey(element).bytes, 16, &h1, &h2);
            std::memcpy(m_ContentHash.bytes, &h1, 8);
            std::memcpy(m_ContentHash.bytes + 8, &h2, 8);
            m_HashDirty = false;
        }
        return m_ContentHash;
    }

private:
    void MarkChanged()
    {
        m_NeedsSort = true;
        m_HashDirty = true;
    }
    void Sort() const
    {
        if (!m_NeedsSort)
            return;
        const auto less = [](const Element& a, const Element& b) { return SortedSetKey(a) < SortedSetKey(b); };
        // Sets of a frame's lights are small: an insertion sort keeps them
        // stable without the merge buffer.
        if (m_Elements.size() <= 32)
        {
            for (std::size_t i = 1; i < m_Elements.size(); ++i)
                for (std::size_t j = i; j > 0 && less(m_Elements[j], m_Elements[j - 1]); --j)
                    std::swap(m_Elements[j], m_Elements[j - 1]);
        }
        else
            std::stable_sort(m_Elements.begin(), m_Elements.end(), less);
        auto end = std::unique(m_Elements.begin(), m_Elements.end(),
                               [](const Element& a, const Element& b) { return SortedSetKey(a) == SortedSetKey(b); });
        const std::size_t kept = std::size_t(end - m_Elements.begin());
        while (m_Elements.size() > kept)
            m_Elements.pop_back();
        m_NeedsSort = false;
    }

    mutable dynamic_array<Element> m_Elements;
    mutable bool m_NeedsSort = false;
    mutable Hash128 m_ContentHash;
    mutable bool m_HashDirty = true;
};

using Hash128SortedSet = SortedHash128Set<Hash128>;
