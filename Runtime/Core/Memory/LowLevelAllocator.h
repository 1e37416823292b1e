#pragma once
// The layer under the heap allocators: the system heap, reached directly so
// that allocator bookkeeping never recurses into the memory manager. Any
// thread. The plain calls are inline: they sit on every heap allocation.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Linux's system heap can be asked to back itself with 2 MiB pages: a frame
// that walks a few megabytes of engine objects then misses the address
// translation cache far less often than over 4 KiB pages. A sanitizer's heap
// is its own, and other platforms' heaps choose their own pages.
#if defined(__linux__) && defined(__GLIBC__) && defined(__LP64__) && !defined(ORVAN_SANITIZE)
#define ORVAN_HEAP_BIG_PAGES 1
#else
#define ORVAN_HEAP_BIG_PAGES 0
#endif

struct LowLevelAllocator
{
    // The system heap's blocks are 16-byte aligned: glibc's on 64-bit
    // targets always are. A sanitizer's heap only promises 8.
#if defined(__GLIBC__) && defined(__LP64__) && !defined(ORVAN_SANITIZE)
    static constexpr bool kAligns16 = true;
#else
    static constexpr bool kAligns16 = false;
#endif
    static void* Malloc(std::size_t size)
    {
        void* ptr = std::malloc(size);
#if ORVAN_HEAP_BIG_PAGES
        // A block just past the heap's advised end: the heap grew since.
        // Blocks of other arenas and mappings lie far from it.
        if (std::uintptr_t(ptr) - s_AdvisedEnd.load(std::memory_order_relaxed) < kGrowthWindow) [[unlikely]]
            AdviseGrownHeap();
#endif
        return ptr;
    }
    static void* Realloc(void* ptr, std::size_t size) { return std::realloc(ptr, size); }
    static void Free(void* ptr) { std::free(ptr); }
    // count x size bytes, cleared; logs "Overflow in memory allocator." and
    // returns null when the product does not fit in 64 bits.
    static void* Calloc(std::size_t count, std::size_t size);

    // Sets the system heap to grow in steps of whole big pages and asks for
    // them over what it holds and gains from here on; once, before the
    // memory manager's first allocation. Nothing where big pages are off.
    static void StartBigPages();

private:
#if ORVAN_HEAP_BIG_PAGES
    static constexpr std::uintptr_t kGrowthWindow = std::uintptr_t(1) << 32;
    // Until StartBigPages: the window is then the top of the address space,
    // where no block lies, however low the heap is.
    static constexpr std::uintptr_t kNotStarted = ~std::uintptr_t(0) - kGrowthWindow + 1;
    static void AdviseGrownHeap();
    // Where the part of the heap asked for big pages ends.
    static inline std::atomic<std::uintptr_t> s_AdvisedEnd{kNotStarted};
#endif
};
