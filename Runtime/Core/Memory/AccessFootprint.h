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
#include <limits>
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

// One jump into the prefetches a run needs, the last line first: a loop's
// count and test cost more than the prefetches of the runs of a few lines
// that most runs are. Inlined by force, as every helper of prefetches
// alone: GCC 12 counts such a function as pure and drops calls it does not
// inline early.
[[gnu::always_inline]] inline void PrefetchLineRun(std::uintptr_t run)
{
    const char* line = reinterpret_cast<const char*>(run & ~std::uintptr_t(63));
    const std::size_t last = run & 63;
    switch (last)
    {
    default:
        for (std::size_t i = last; i > 15; --i)
            __builtin_prefetch(line + 64 * i);
        [[fallthrough]];
    case 15:
        __builtin_prefetch(line + 960);
        [[fallthrough]];
    case 14:
        __builtin_prefetch(line + 896);
        [[fallthrough]];
    case 13:
        __builtin_prefetch(line + 832);
        [[fallthrough]];
    case 12:
        __builtin_prefetch(line + 768);
        [[fallthrough]];
    case 11:
        __builtin_prefetch(line + 704);
        [[fallthrough]];
    case 10:
        __builtin_prefetch(line + 640);
        [[fallthrough]];
    case 9:
        __builtin_prefetch(line + 576);
        [[fallthrough]];
    case 8:
        __builtin_prefetch(line + 512);
        [[fallthrough]];
    case 7:
        __builtin_prefetch(line + 448);
        [[fallthrough]];
    case 6:
        __builtin_prefetch(line + 384);
        [[fallthrough]];
    case 5:
        __builtin_prefetch(line + 320);
        [[fallthrough]];
    case 4:
        __builtin_prefetch(line + 256);
        [[fallthrough]];
    case 3:
        __builtin_prefetch(line + 192);
        [[fallthrough]];
    case 2:
        __builtin_prefetch(line + 128);
        [[fallthrough]];
    case 1:
        __builtin_prefetch(line + 64);
        [[fallthrough]];
    case 0:
        __builtin_prefetch(line);
    }
}

// The lines are kept as their distances from the footprint's own line, in
// four bytes each rather than an address's eight: the footprint is read
// whole by every walk that asks for it, and half the size is half its own
// lines to wait on. A footprint is therefore bound to where it lies (no
// copies), and a line farther than 16 GiB from it either way is dropped.
// Once keyed, its lines are sorted and each two in a row kept as one entry:
// a graph's nodes and ports mostly lie side by side.
class AccessFootprint
{
public:
    static constexpr int kCapacity = 48;

    AccessFootprint() = default;
    AccessFootprint(const AccessFootprint&) = delete;
    AccessFootprint& operator=(const AccessFootprint&) = delete;

    void Clear()
    {
        m_Count = 0;
        m_Keyed = false;
        m_Joined = false;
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
        JoinPairs();
    }
    bool IsFilledFor(std::uint64_t key) const { return m_Keyed && m_Key == key; }
    bool IsKeyed() const { return m_Keyed; }
    // The lines stay as a hint; the next walker fills the footprint again.
    void Unkey() { m_Keyed = false; }
    // Another footprint's lines and key, as distances from this one: a
    // walker that keeps a footprint aside for a shape that comes back takes
    // it again without walking. A line too far from here is dropped.
    void CopyFrom(const AccessFootprint& other)
    {
        // Whole lines apart, so that a pair's bits stay as they are.
        const std::intptr_t shift = std::intptr_t(LineOf(&other) - LineOf(this)) / kUnitBytes;
        int count = 0;
        for (int i = 0; i < other.m_Count; ++i)
        {
            const std::intptr_t entry = std::intptr_t(other.m_Lines[i]) + shift;
            if (entry >= std::intptr_t(std::numeric_limits<Entry>::min()) &&
                entry <= std::intptr_t(std::numeric_limits<Entry>::max()))
                m_Lines[count++] = Entry(entry);
        }
        m_Count = count;
        m_Keyed = other.m_Keyed;
        m_Joined = other.m_Joined;
        m_Key = other.m_Key;
    }
    // Four lines a step: the loop's own count otherwise costs more than
    // the prefetches. An index loop the compiler unrolls: a hand-unrolled
    // walk of pointers into the lines was dropped whole by GCC 12, so that
    // no prefetch was ever made. Inlined by force: a function of nothing
    // but loads and prefetches counts as free of effects, and a call of it
    // that is not inlined early is dropped. A distance counts eight bytes a
    // unit, so that each entry's address is one scaled add; a pair's entry
    // points at its first line's last eight bytes, so that the same address
    // eight bytes on falls in the next line, where a lone line's stays in
    // its own (asked for twice, which costs less than a test). The sums are
    // made on numbers, as a line may lie anywhere.
    [[gnu::always_inline]] void Prefetch() const
    {
        const int count = m_Count;
        const std::uintptr_t own = LineOf(this);
#pragma GCC unroll 4
        for (int i = 0; i < count; ++i)
        {
            const std::uintptr_t at = own + std::uintptr_t(std::intptr_t(m_Lines[i]) * kUnitBytes);
            __builtin_prefetch(reinterpret_cast<const void*>(at));
            __builtin_prefetch(reinterpret_cast<const void*>(at + kUnitBytes));
        }
    }
    // The footprint's own lines, ahead of a Prefetch; unrolled, as their
    // number is known.
    void PrefetchSelf() const { PrefetchOwnLines(std::make_index_sequence<(sizeof(AccessFootprint) + 63) / 64>()); }
    int GetLineCount() const
    {
        int lines = m_Count;
        for (int i = 0; i < m_Count; ++i)
            lines += IsPair(m_Lines[i]) ? 1 : 0;
        return lines;
    }
    // The bytes from the footprint's start that a Prefetch reads: the
    // count and the lines held, not the room past them.
    std::size_t GetHeldBytes() const { return offsetof(AccessFootprint, m_Lines) + sizeof(Entry) * std::size_t(m_Count); }
    // Whether the line lies near enough to be held at all: farther lines
    // are dropped as they are added.
    bool CanHold(const void* address) const
    {
        Entry entry;
        return EntryOf(address, entry);
    }
    bool Covers(const void* address) const
    {
        Entry entry;
        if (!EntryOf(address, entry))
            return false;
        for (int i = 0; i < m_Count; ++i)
        {
            const Entry first = m_Lines[i] & ~kPairBits;
            if (entry == first || (IsPair(m_Lines[i]) && entry == first + kUnitsPerLine))
                return true;
        }
        return false;
    }

private:
    using Entry = std::int32_t;
    static constexpr std::intptr_t kUnitBytes = 8;
    static constexpr Entry kUnitsPerLine = 64 / kUnitBytes;
    // In the bits a line's distance leaves clear: all set for a pair.
    static constexpr Entry kPairBits = kUnitsPerLine - 1;
    static bool IsPair(Entry entry) { return (entry & kPairBits) == kPairBits; }

    static std::uintptr_t LineOf(const void* address)
    {
        return reinterpret_cast<std::uintptr_t>(address) & ~std::uintptr_t(63);
    }
    // False for a line too far from the footprint to be held.
    bool EntryOf(const void* address, Entry& entry) const
    {
        const std::intptr_t units = std::intptr_t(LineOf(address) - LineOf(this)) / kUnitBytes;
        if (units < std::intptr_t(std::numeric_limits<Entry>::min()) ||
            units > std::intptr_t(std::numeric_limits<Entry>::max()))
            return false;
        entry = Entry(units);
        return true;
    }
    // Lines shared by records lie close together in a walk (a node and the
    // ports placed beside it): the last few lines are enough to find them.
    void AddLine(const void* address)
    {
        Entry entry;
        if (!EntryOf(address, entry))
            return;
        for (int i = m_Count > kRecentLines ? m_Count - kRecentLines : 0; i < m_Count; ++i)
            if (m_Lines[i] == entry)
                return;
        m_Lines[m_Count++] = entry;
    }
    // Once per fill: sorted by insertion (a few dozen lines), a line held
    // twice dropped, and each line with the next one after it made a pair.
    // Lines added after it, until the next Clear, stay lines of their own.
    void JoinPairs()
    {
        if (m_Joined)
            return;
        m_Joined = true;
        for (int i = 1; i < m_Count; ++i)
        {
            const Entry entry = m_Lines[i];
            int j = i;
            for (; j > 0 && m_Lines[j - 1] > entry; --j)
                m_Lines[j] = m_Lines[j - 1];
            m_Lines[j] = entry;
        }
        int entries = 0;
        for (int i = 0; i < m_Count; ++i)
        {
            const Entry line = m_Lines[i];
            if (entries > 0)
            {
                Entry& last = m_Lines[entries - 1];
                const Entry lastLine = last & ~kPairBits;
                if (line == lastLine || (IsPair(last) && line == lastLine + kUnitsPerLine))
                    continue;
                if (!IsPair(last) && line == lastLine + kUnitsPerLine)
                {
                    last |= kPairBits;
                    continue;
                }
            }
            m_Lines[entries++] = line;
        }
        m_Count = entries;
    }
    template <std::size_t... Line>
    void PrefetchOwnLines(std::index_sequence<Line...>) const
    {
        (__builtin_prefetch(reinterpret_cast<const char*>(this) + 64 * Line), ...);
    }

    static constexpr int kRecentLines = 4;

    // The count first and the key, which a walk by the footprint does not
    // read, last: the lines start eight bytes in.
    int m_Count = 0;
    bool m_Keyed = false;
    bool m_Joined = false;
    Entry m_Lines[kCapacity];
    std::uint64_t m_Key = 0;
};
