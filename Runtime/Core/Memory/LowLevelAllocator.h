#pragma once
// The layer under the heap allocators: the system heap, reached directly so
// that allocator bookkeeping never recurses into the memory manager. Any
// thread. The plain calls are inline: they sit on every heap allocation.

#include <cstddef>
#include <cstdlib>

struct LowLevelAllocator
{
    // The system heap's blocks are 16-byte aligned: glibc's on 64-bit
    // targets always are. A sanitizer's heap only promises 8.
#if defined(__GLIBC__) && defined(__LP64__) && !defined(ORVAN_SANITIZE)
    static constexpr bool kAligns16 = true;
#else
    static constexpr bool kAligns16 = false;
#endif
    static void* Malloc(std::size_t size) { return std::malloc(size); }
    static void* Realloc(void* ptr, std::size_t size) { return std::realloc(ptr, size); }
    static void Free(void* ptr) { std::free(ptr); }
    // count x size bytes, cleared; logs "Overflow in memory allocator." and
    // returns null when the product does not fit in 64 bits.
    static void* Calloc(std::size_t count, std::size_t size);
};
