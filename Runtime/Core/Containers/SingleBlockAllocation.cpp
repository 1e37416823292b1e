/*
 * Plans pieces as offsets into a block that does not exist yet, then allocates it once and turns
 * the offsets into addresses.
 */
#include "Runtime/Core/Containers/SingleBlockAllocation.h"

int SingleBlockAllocation::Add(void* destination, int parent, std::uint64_t count, std::uint64_t elementSize,
                               int alignment)
{
    if (m_EntryCount >= kMaxEntries)
        return -1;
    const std::uint64_t mask = std::uint64_t(alignment) - 1;
    // Rounds the total up to the alignment: 20 at alignment 16 gives (20 + 15) & ~15 = 32.
    const std::uint64_t offset = (m_TotalSize + mask) & ~mask;
    const std::uint64_t size = count * elementSize;
    m_TotalSize = offset + size;
    // A power of two less 1 is a run of low ones, so the OR keeps the longer run: (3 | 15) + 1 =
    // 16.
    m_LargestAlignment = ((m_LargestAlignment - 1) | (alignment - 1)) + 1;
    m_Entries[m_EntryCount] = Entry{parent, offset, size, destination};
    return m_EntryCount++;
}

void* SingleBlockAllocation::Commit(MemoryLabel label)
{
    char* block = static_cast<char*>(
        LabelledAlloc(m_TotalSize, m_LargestAlignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (int i = 0; i < m_EntryCount; ++i)
    {
        // With a parent, destination holds a byte offset, so the slot lies inside the new block.
        const Entry& entry = m_Entries[i];
        void* address = block + entry.offset;
        void** slot;
        if (entry.parent < 0)
            slot = static_cast<void**>(entry.destination);
        else
            slot = reinterpret_cast<void**>(block + m_Entries[entry.parent].offset +
                                            reinterpret_cast<std::uintptr_t>(entry.destination));
        *slot = address;
    }
    return block;
}
