#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <cstring>

// NOTE: interim bodies on the system heap, replaced by the memory manager.
void* LabelledAlloc(std::uint64_t size, int alignment, MemoryLabel, int, const char*, int)
{
    std::size_t a = std::size_t(((alignment - 1) | 15) + 1);
    std::size_t s = size ? size : 1;
    return std::aligned_alloc(a, (s + a - 1) / a * a);
}

void* LabelledNew(std::uint64_t size, MemoryLabel label, int alignment, const char* file, int line)
{
    return LabelledAlloc(size, alignment, label, 0, file, line);
}

void* LabelledCalloc(std::uint64_t count, std::uint64_t size, int alignment, MemoryLabel label, int options, const char* file, int line)
{
    void* p = LabelledAlloc(count * size, alignment, label, options, file, line);
    if (p)
        std::memset(p, 0, count * size);
    return p;
}

void* LabelledRealloc(void* ptr, std::uint64_t size, int, MemoryLabel, int, const char*, int)
{
    return std::realloc(ptr, size);
}

void LabelledFree(void* ptr, MemoryLabel)
{
    std::free(ptr);
}

void LabelledDelete(void* ptr, MemoryLabel label)
{
    LabelledFree(ptr, label);
}
