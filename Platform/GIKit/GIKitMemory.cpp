#include "Platform/GIKit/GIKitMemory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace GIKit
{
namespace
{
std::atomic<MemoryAllocator*> s_Allocator{nullptr};

std::size_t RoundUp(std::size_t size, std::size_t alignment)
{
    return (size + alignment - 1) / alignment * alignment;
}
}  // namespace

void* HeapAllocator::Allocate(std::size_t size, std::size_t alignment)
{
    if (size == 0)
        size = 1;
    if (alignment >= 8)
    {
        // aligned_alloc wants a power of two and a size that is a multiple of it.
        std::size_t power = 8;
        while (power < alignment)
            power <<= 1;
        if (size > SIZE_MAX - power)
            return nullptr;
        return std::aligned_alloc(power, RoundUp(size, power));
    }
    return std::malloc(size);
}

void HeapAllocator::Free(void* pointer)
{
    std::free(pointer);
}

void* HeapAllocator::Reallocate(void* pointer, std::size_t size, std::size_t alignment)
{
    if (alignment < 8)
        return std::realloc(pointer, size);
    // The C heap has no aligned reallocation, and the old size is not known
    // here: the kit only grows blocks it copies itself.
    if (pointer != nullptr)
        return nullptr;
    return Allocate(size, alignment);
}

void SetAllocator(MemoryAllocator* allocator)
{
    s_Allocator.store(allocator);
}

MemoryAllocator* GetAllocator()
{
    return s_Allocator.load();
}

void* Allocate(std::size_t size, std::size_t alignment)
{
    MemoryAllocator* allocator = s_Allocator.load();
    return allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
}

void Free(void* pointer)
{
    MemoryAllocator* allocator = s_Allocator.load();
    if (allocator != nullptr && pointer != nullptr)
        allocator->Free(pointer);
}
}  // namespace GIKit
