#pragma once
// The layer under the heap allocators: the system heap, reached directly so
// that allocator bookkeeping never recurses into the memory manager. Any
// thread. The plain calls are inline: they sit on every heap allocation.

#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    static void* Malloc(std::size_t size) { return std::malloc(size); }
    static void* Realloc(void* ptr, std::size_t size) { return std::realloc(ptr, size); }
    static void Free(void* ptr) { std::free(ptr); }
    // count x size bytes, cleared; logs "Overflow in memory allocator." and
    // returns null when the product does not fit in 64 bits.
    static void* Calloc(std::size_t count, std::size_t size);
};
