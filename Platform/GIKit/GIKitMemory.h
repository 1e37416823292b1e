#pragma once
// The GI kit's memory: one process-wide allocator object that the embedding
// engine installs. While none is installed every allocation entry answers
// null and every free entry does nothing, so nothing the kit makes outlives
// the engine's GI module.
//
// Install and remove belong to the main thread, at module start-up and
// clean-up; the allocation entries may be called from any kit thread in
// between.

#include <cstddef>

namespace GIKit
{
class MemoryAllocator
{
public:
    virtual ~MemoryAllocator() = default;
    virtual void* Allocate(std::size_t size, std::size_t alignment) = 0;
    virtual void Free(void* pointer) = 0;
    virtual void* Reallocate(void* pointer, std::size_t size, std::size_t alignment) = 0;
};

// Serves the kit from the C heap: alignments of 8 or more through aligned
// allocation, the others through plain allocation. Holds no state.
class HeapAllocator : public MemoryAllocator
{
public:
    void* Allocate(std::size_t size, std::size_t alignment) override;
    void Free(void* pointer) override;
    void* Reallocate(void* pointer, std::size_t size, std::size_t alignment) override;
};

void SetAllocator(MemoryAllocator* allocator);
MemoryAllocator* GetAllocator();

void* Allocate(std::size_t size, std::size_t alignment = 16);
void Free(void* pointer);

// Kit objects are made and destroyed through the installed allocator.
template <class T, class... Args>
T* New(Args&&... args)
{
    void* memory = Allocate(sizeof(T), alignof(T) < 16 ? 16 : alignof(T));
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(static_cast<Args&&>(args)...);
}
template <class T>
void Delete(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    Free(object);
}
}  // namespace GIKit
