#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdlib>

#if ORVAN_HEAP_BIG_PAGES
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

void* LowLevelAllocator::Calloc(std::size_t count, std::size_t size)
{
    std::size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        ReportLogEntry("Overflow in memory allocator.", 0, "", 0, 1, 0);
        return nullptr;
    }
    return std::calloc(1, total);
}

#if ORVAN_HEAP_BIG_PAGES
namespace
{
constexpr std::size_t kBigPage = std::size_t(2) << 20;
// The heap reaches this far past its top, so that the big pages ahead of its
// blocks lie wholly inside it when they are first touched (a page is only
// made big then if all of it is mapped); it gives back memory only above
// twice that, so it neither shrinks nor grows by a few pages at each free.
constexpr std::size_t kTopPad = 16 * kBigPage;

std::uintptr_t HeapTop()
{
    return reinterpret_cast<std::uintptr_t>(::sbrk(0));
}

void Advise(std::uintptr_t from, std::uintptr_t to)
{
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    from &= ~(page - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
} // namespace

void LowLevelAllocator::StartBigPages()
{
    if (s_AdvisedEnd.load(std::memory_order_relaxed) != kNotStarted)
        return;
    ::mallopt(M_TOP_PAD, int(kTopPad));
    ::mallopt(M_TRIM_THRESHOLD, int(2 * kTopPad));
    // Setting the pad also stops the heap raising, as blocks are freed, the
    // size from which blocks get mappings of their own: this is the most it
    // would rise to, so that large blocks freed and made again each frame
    // are reused, not mapped and faulted in afresh.
    ::mallopt(M_MMAP_THRESHOLD, int(16 * kBigPage));
    const std::uintptr_t top = HeapTop();
    s_AdvisedEnd.store(top, std::memory_order_relaxed);
}

void LowLevelAllocator::AdviseGrownHeap()
{
    const std::uintptr_t from = s_AdvisedEnd.load(std::memory_order_relaxed);
    const std::uintptr_t top = HeapTop();
    if (top <= from)
        return;
    // Threads that race here advise the same range twice, which is harmless.
    s_AdvisedEnd.store(top, std::memory_order_relaxed);
    Advise(from, top);
}
#else
void LowLevelAllocator::StartBigPages()
{
}
#endif
