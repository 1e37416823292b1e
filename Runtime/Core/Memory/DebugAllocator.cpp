/*
 * Gives each block a private anonymous mapping and places it from the back, just below the last
 * page, with a 16-byte header in front. The header alone leads from a pointer back to its mapping,
 * so freeing, resizing and size queries need no table. The mutex covers only the statistics;
 * address hints come from an atomic counter that only moves up.
 */
#include "Runtime/Core/Memory/DebugAllocator.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Header right before the returned pointer.
struct DebugHeader
{
    // Together, size and slack give the mapping length, and offset leads back to its start; munmap
    // needs both.
    std::uint64_t size;        // at -16
    std::uint16_t offset;      // at -8: mapping start to pointer
    std::uint16_t slack;       // at -6: mapping size minus requested size
    std::uint32_t magic;       // at -4
};
static_assert(sizeof(DebugHeader) == 16);

DebugHeader ReadHeader(const void* ptr)
{
    DebugHeader h;
    std::memcpy(&h, static_cast<const char*>(ptr) - sizeof(DebugHeader), sizeof(h));
    return h;
}
}

DebugAllocator::DebugAllocator(const char* name)
    : BaseAllocator(name)
    , m_PageSize(std::size_t(sysconf(_SC_PAGESIZE)))
{
    // Start handing out addresses above wherever the system puts a mapping now.
    void* probe = mmap(nullptr, m_PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED)
    {
        m_NextAddress.store(reinterpret_cast<std::uint64_t>(probe) + m_PageSize);
        munmap(probe, m_PageSize);
    }
}

DebugAllocator::~DebugAllocator() = default;

void* DebugAllocator::Allocate(std::size_t size, int alignment)
{
    const std::size_t page = m_PageSize;
    std::size_t align = std::size_t(alignment);
    // Bounds size so that the sum below cannot wrap.
    if (size > (std::size_t(1) << 47))
        return nullptr;
    // With 4096-byte pages, size 100 and alignment 16, the sum is 8323 and total becomes 12288,
    // three pages.
    std::size_t total = AlignUp(size + align + 2 * page + 15, page);
    // The header keeps both distances in 16 bits.
    if (total - size > 0xFFFF)
        return nullptr;

    char* mapping = nullptr;
    for (int attempt = 0; attempt <= 32; ++attempt)
    {
        // The extra gap doubles with each attempt, from one page upwards, so retries soon leave a
        // crowded address range.
        std::uint64_t hint = m_NextAddress.fetch_add(total + (std::uint64_t(page) << attempt));
        void* m = mmap(reinterpret_cast<void*>(hint), total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            return nullptr;
        if (reinterpret_cast<std::uint64_t>(m) >= hint)
        {
            mapping = static_cast<char*>(m);
            break;
        }
        // Below the hint it may reuse freed address space: try further up.
        munmap(m, total);
    }
    if (!mapping)
        return nullptr;

    char* guard = mapping + total - page;
    if (m_ProtectionMode == 2)
    {
        mprotect(guard, page, PROT_NONE);
        madvise(guard, page, MADV_DONTNEED);
    }
    else if (m_ProtectionMode == 1)
    {
        mprotect(guard, page, PROT_READ);
    }

    // Rounding down for alignment can leave a few bytes before the guard: in the three-page
    // example, 8192 - 100 = 8092 becomes offset 8080, and the block ends 12 bytes short.
    char* ptr = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(guard - size) & ~(std::uintptr_t(align) - 1));
    DebugHeader h{size, std::uint16_t(ptr - mapping), std::uint16_t(total - size), kMagic};
    std::memcpy(ptr - sizeof(DebugHeader), &h, sizeof(h));

    Mutex::AutoLock lock(m_Mutex);
    AddAllocationStats(size, total - size, total);
    return ptr;
}

// Moves the block even when it shrinks. If the new allocation fails, the old block stays valid and
// untouched.
void* DebugAllocator::Reallocate(void* ptr, std::size_t size, int alignment)
{
    if (!ptr)
        return Allocate(size, alignment);
    void* moved = Allocate(size, alignment);
    if (!moved)
        return nullptr;
    std::memcpy(moved, ptr, std::min(size, std::size_t(ReadHeader(ptr).size)));
    Deallocate(ptr);
    return moved;
}

void DebugAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    // Copied out first, since the header disappears with the mapping.
    DebugHeader h = ReadHeader(ptr);
    {
        Mutex::AutoLock lock(m_Mutex);
        RemoveAllocationStats(h.size, h.slack, h.size + h.slack);
    }
    munmap(static_cast<char*>(ptr) - h.offset, h.size + h.slack);
}

// Reads the four bytes before the pointer, so these must be mapped memory.
bool DebugAllocator::Contains(const void* ptr)
{
    if (!ptr)
        return false;
    std::uint32_t magic;
    std::memcpy(&magic, static_cast<const char*>(ptr) - 4, 4);
    return magic == kMagic;
}

std::size_t DebugAllocator::GetPtrSize(const void* ptr)
{
    return std::size_t(ReadHeader(ptr).size);
}
