#pragma once
// AccessFootprint: the cache lines one walk over scattered records reached,
// kept so that the next walk over the same records asks for them all at
// once. Records spread over the heap (a playable graph's nodes, the
// transforms an animation writes) are long out of cache by the next walk,
// and a walk that follows pointers otherwise waits for each load in turn. A
// hint only: a stale footprint costs time, never correctness (a prefetch of
// memory freed meanwhile reads nothing and cannot fault).
//
// Not synchronised: one thread fills a footprint at a time.

#include <cstddef>

// Asks for every cache line of bytes from first.
inline void PrefetchLines(const void* first, std::size_t bytes)
{
    const char* p = static_cast<const char*>(first);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(p + offset);
}

class AccessFootprint
{
public:
    static constexpr int kCapacity = 48;

    void Clear() { m_Count = 0; }
    // Past the capacity, lines are dropped (a group as a whole).
    template <class... Lines>
    void Add(const Lines*... lines)
    {
        if (m_Count + int(sizeof...(lines)) > kCapacity)
            return;
        ((m_Lines[m_Count++] = lines), ...);
    }
    void Prefetch() const
    {
        for (int i = 0; i < m_Count; ++i)
            __builtin_prefetch(m_Lines[i]);
    }
    // The footprint's own lines, ahead of a Prefetch.
    void PrefetchSelf() const { PrefetchLines(this, sizeof(*this)); }

private:
    const void* m_Lines[kCapacity];
    int m_Count = 0;
};
