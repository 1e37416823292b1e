#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdlib>

void* LowLevelAllocator::Malloc(std::size_t size)
{
    return std::malloc(size);
}

void* LowLevelAllocator::Realloc(void* ptr, std::size_t size)
{
    return std::realloc(ptr, size);
}

void LowLevelAllocator::Free(void* ptr)
{
    std::free(ptr);
}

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
