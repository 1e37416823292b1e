#pragma once
// A plan for placing a record and several arrays in one allocation, kept on
// its user's stack: Add the pieces, then Commit allocates the block and
// writes each piece's address into its destination. One allocation, one free.
//
// A destination is either an absolute address (parent -1), or, for a piece
// that lives inside another piece of the block (typically a pointer field of
// the record that entry 0 places), the field's byte offset inside that parent
// entry. Not synchronised; at most kMaxEntries pieces.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>

class SingleBlockAllocation
{
public:
    static constexpr int kMaxEntries = 32;

    struct Entry
    {
        std::int32_t parent;    // -1 for none
        std::uint64_t offset;   // in the block
        std::uint64_t size;     // bytes
        void* destination;      // address, or offset inside the parent entry
    };

    // Places count x elementSize bytes at the next multiple of alignment (a
    // power of two) and returns the entry index, or -1 when the plan is full.
    int Add(void* destination, int parent, std::uint64_t count, std::uint64_t elementSize, int alignment);

    // Typed helpers: an absolute pointer, or a pointer field at fieldOffset
    // inside the parent entry.
    template <typename T>
    int Add(T** destination, std::uint64_t count)
    {
        return Add(destination, -1, count, sizeof(T), int(alignof(T)));
    }
    template <typename T>
    int AddInParent(int parent, std::uint64_t fieldOffset, std::uint64_t count)
    {
        return Add(reinterpret_cast<void*>(std::uintptr_t(fieldOffset)), parent, count, sizeof(T), int(alignof(T)));
    }

    // Allocates the total at the largest alignment under label and writes
    // block + offset into every destination in order. Returns the block (null
    // when the allocation failed; then nothing is written).
    void* Commit(MemoryLabel label);

    std::uint64_t GetTotalSize() const { return m_TotalSize; }
    int GetEntryCount() const { return m_EntryCount; }
    int GetLargestAlignment() const { return m_LargestAlignment; }
    const Entry& GetEntry(int index) const { return m_Entries[index]; }

private:
    std::uint64_t m_TotalSize = 0;
    int m_EntryCount = 0;
    int m_LargestAlignment = 4;
    Entry m_Entries[kMaxEntries] = {};
};
