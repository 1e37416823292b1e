#pragma once
// The layer under the heap allocators: the system heap, reached directly so
// that allocator bookkeeping never recurses into the memory manager. Any
// thread.

#include <cstddef>

struct LowLevelAllocator
{
    static void* Malloc(std::size_t size);
    static void* Realloc(void* ptr, std::size_t size);
    static void Free(void* ptr);
    // count x size bytes, cleared; logs "Overflow in memory allocator." and
    // returns null when the product does not fit in 64 bits.
    static void* Calloc(std::size_t count, std::size_t size);
};
