#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdlib>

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
