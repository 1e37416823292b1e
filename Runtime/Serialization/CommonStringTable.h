#pragma once
// The built-in block of 99 type and field names that type trees in memory
// and in files refer to by offset (with kCommonStringBit set), and the table
// that finds a name in it by content.
//
// The table is built at start-up and freed at shutdown through the
// init/cleanup table; it is only read in between, from any thread.
// FindCommonString also works outside that span, by a linear scan.

#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t kCommonStringBufferSize = 1043;
extern const char kCommonStringBuffer[kCommonStringBufferSize];

inline bool IsCommonString(const char* text)
{
    // Compared as integers: the pointers may belong to different objects.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(text);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(kCommonStringBuffer);
    return address >= begin && address < begin + kCommonStringBufferSize;
}

// The ELF hash over the bytes taken as signed chars.
std::uint32_t CommonStringHash(const char* text);

class CommonStringTable
{
public:
    static constexpr int kBucketCount = 19;

    // Enters every string of the buffer, the final empty one included, in
    // buffer order.
    CommonStringTable();
    CommonStringTable(const CommonStringTable&) = delete;
    CommonStringTable& operator=(const CommonStringTable&) = delete;

    // The name's copy inside the buffer, or null (also for null). A pointer
    // that already lies inside the buffer is returned unchanged.
    const char* Lookup(const char* name) const;

private:
    struct Entry
    {
        std::uint32_t hash;
        const char* name;
    };
    dynamic_array<Entry> m_Buckets[kBucketCount];
};

// Null before start-up and after shutdown.
const CommonStringTable* GetCommonStringTable();
// As CommonStringTable::Lookup, with or without the table.
const char* FindCommonString(const char* name);
// The offset of a common name with kCommonStringBit (0x80000000) set;
// 0xFFFFFFFF for a name that is not common.
std::uint32_t GetCommonStringOffset(const char* name);
