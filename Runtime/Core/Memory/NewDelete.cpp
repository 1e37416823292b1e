// The process's global allocation operators: every plain new and delete,
// linked libraries included, is served by the memory manager under label
// NewDelete.
//
// The throwing forms must not return null, and the engine throws nothing of
// its own: when the manager cannot serve them, the exhaustion has been
// reported and the process aborts. The nothrow forms return null.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdlib>
#include <new>

// Called by the memory manager's constructor: the reference pulls this file
// into every executable that allocates, so that these operators, and not a
// library's (a sanitizer runtime brings its own), serve the process. An
// unmangled name, so that the build can ask the linker for it by name.
extern "C" void LinkNewDeleteOperators()
{
}

// Label NewDelete's allocate and free, in the memory manager: the general
// one, the one that stops the process when the request cannot be served,
// plain new's (the same at 16-byte alignment) and free.
void* NewDeleteAllocate(std::size_t size, int alignment, const char* file) noexcept;
void* NewDeleteAllocateOrAbort(std::size_t size, int alignment, const char* file) noexcept;
void* PlainNew(std::size_t size, const char* file) noexcept;
void NewDeleteFree(void* ptr) noexcept;

// The thread sanitizer's runtime defines these operators in the same link and
// they cannot be replaced there: under it, its own serve the process.
#if !defined(ORVAN_TSAN)
namespace
{
constexpr int kNewAlignment = 16;
const char* const kNewFile = "Overloaded New";
const char* const kNewArrayFile = "Overloaded New[]";

int AlignmentOf(std::align_val_t alignment)
{
    std::size_t a = static_cast<std::size_t>(alignment);
    return a > std::size_t(kNewAlignment) ? int(a) : kNewAlignment;
}

void* AllocateOrAbort(std::size_t size, int alignment, const char* file)
{
    return NewDeleteAllocateOrAbort(size, alignment, file);
}

void* AllocateOrNull(std::size_t size, int alignment, const char* file)
{
    return NewDeleteAllocate(size, alignment, file);
}
}

void* operator new(std::size_t size)
{
    return PlainNew(size, kNewFile);
}

void* operator new[](std::size_t size)
{
    return PlainNew(size, kNewArrayFile);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, kNewAlignment, kNewFile);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, kNewAlignment, kNewArrayFile);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateOrAbort(size, AlignmentOf(alignment), kNewFile);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateOrAbort(size, AlignmentOf(alignment), kNewArrayFile);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, AlignmentOf(alignment), kNewFile);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateOrNull(size, AlignmentOf(alignment), kNewArrayFile);
}

void operator delete(void* ptr) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::size_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::size_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::size_t, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::size_t, std::align_val_t) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}

void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept
{
    NewDeleteFree(ptr);
}
#endif
