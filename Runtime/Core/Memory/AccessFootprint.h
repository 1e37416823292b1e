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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

// A field that another thread reads only to choose what to prefetch: stored
// and read relaxed, so that the read is no race, and however stale the
// value it finds, it only asks for a wrong line.
template <class T>
void StorePrefetchHint(T& field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}
template <class T>
T LoadPrefetchHint(const T& field)
{
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

// Asks for every cache line of bytes from first.
inline void PrefetchLines(const void* first, std::size_t bytes)
{
    const char* p = static_cast<const char*>(first);
    for (std::size_t offset = 0; offset < bytes; offset += 64)
        __builtin_prefetch(p + offset);
}

// A run of 1 to 64 lines in one word: its first line's address, with the
// count of its lines less one in the six bits a line's address leaves
// clear. Lists of runs ask for a record's scattered lines in a few words.
inline std::uintptr_t LineRun(const void* first, const void* last)
{
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(first) & ~std::uintptr_t(63);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(last) & ~std::uintptr_t(63);
    const std::uintptr_t lines = end >= begin ? (end - begin) / 64 : 0;
    return begin | (lines < 64 ? lines : 63);
}

// The odd lines first, then four a step: the loop's own count otherwise
// costs more than the prefetches.
inline void PrefetchLineRun(std::uintptr_t run)
{
    const char* line = reinterpret_cast<const char*>(run & ~std::uintptr_t(63));
    const int lines = int(run & 63) + 1;
    const int odd = lines & 3;
    if (odd >= 1)
        __builtin_prefetch(line);
    if (odd >= 2)
        __builtin_prefetch(line + 64);
    if (odd == 3)
        __builtin_prefetch(line + 128);
    for (int i = odd; i < lines; i += 4)
    {
        __builtin_prefetch(line + 64 * i);
        __builtin_prefetch(line + 64 * i + 64);
        __builtin_prefetch(line + 64 * i + 128);
        __builtin_prefetch(line + 64 * i + 192);
    }
    // GCC 12 counts a function of prefetches alone as pure and drops its
    // calls: the empty volatile statement keeps them, and orders nothing
    // else.
    asm volatile("");
}

class AccessFootprint
{
public:
    static constexpr int kCapacity = 48;

    void Clear()
    {
        m_Count = 0;
        m_Keyed = false;
    }
    // Past the capacity, lines are dropped (a group as a whole). A line
    // that one of the last few already holds is not added again: the
    // records of one walk often share lines, and every Prefetch pays per
    // entry.
    template <class... Lines>
    void Add(const Lines*... lines)
    {
        if (m_Count + int(sizeof...(lines)) > kCapacity)
            return;
        (AddLine(lines), ...);
    }
    // The walk that filled the footprint went over records of this shape
    // (whatever identifies it to the walker): while the shape stays, the
    // lines are the same and need not be gathered again.
    void SetKey(std::uint64_t key)
    {
        m_Key = key;
        m_Keyed = true;
    }
    bool IsFilledFor(std::uint64_t key) const { return m_Keyed && m_Key == key; }
    bool IsKeyed() const { return m_Keyed; }
    // The lines stay as a hint; the next walker fills the footprint again.
    void Unkey() { m_Keyed = false; }
    // Four lines a step: the loop's own count otherwise costs more than
    // the prefetches. An index loop the compiler unrolls: a hand-unrolled
    // walk of pointers into the lines was dropped whole by GCC 12, so that
    // no prefetch was ever made. Inlined by force: a function of nothing
    // but loads and prefetches counts as free of effects, and a call of it
    // that is not inlined early is dropped.
    [[gnu::always_inline]] void Prefetch() const
    {
        const int count = m_Count;
#pragma GCC unroll 4
        for (int i = 0; i < count; ++i)
            __builtin_prefetch(reinterpret_cast<const void*>(m_Lines[i]));
    }
    // The footprint's own lines, ahead of a Prefetch; unrolled, as their
    // number is known.
    void PrefetchSelf() const { PrefetchOwnLines(std::make_index_sequence<(sizeof(AccessFootprint) + 63) / 64>()); }
    int GetLineCount() const { return m_Count; }
    bool Covers(const void* address) const
    {
        const std::uintptr_t line = LineOf(address);
        for (int i = 0; i < m_Count; ++i)
            if (m_Lines[i] == line)
                return true;
        return false;
    }

private:
    static std::uintptr_t LineOf(const void* address)
    {
        return reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(63);
    }
    // Lines shared by records lie close together in a walk (a node and the
    // ports placed beside it): the last few lines are enough to find them.
    void AddLine(const void* address)
    {
        const std::uintptr_t line = LineOf(address);
        for (int i = m_Count > kRecentLines ? m_Count - kRecentLines : 0; i < m_Count; ++i)
            if (m_Lines[i] == line)
                return;
        m_Lines[m_Count++] = line;
    }
    template <std::size_t... Line>
    void PrefetchOwnLines(std::index_sequence<Line...>) const
    {
        (__builtin_prefetch(reinterpret_cast<const char*>(this) + 64 * Line), ...);
    }

    static constexpr int kRecentLines = 4;

    int m_Count = 0;
    bool m_Keyed = false;
    std::uint64_t m_Key = 0;
    std::uintptr_t m_Lines[kCapacity];
};
