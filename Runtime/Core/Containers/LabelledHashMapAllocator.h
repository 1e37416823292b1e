#pragma once
// The allocator of sparsehash's maps under a memory label: a labelled
// standard allocator with the member types and max_size that sparsehash asks
// of pre-C++11 allocators.

#include "Runtime/Core/Containers/LabelledStlAllocator.h"

template <class T, MemoryLabel Label>
class LabelledHashMapAllocator : public LabelledStlAllocator<T, Label>
{
public:
    using pointer = T*;
    using const_pointer = const T*;
    using reference = T&;
    using const_reference = const T&;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;

    template <class U>
    struct rebind
    {
        using other = LabelledHashMapAllocator<U, Label>;
    };

    LabelledHashMapAllocator() = default;
    template <class U>
    LabelledHashMapAllocator(const LabelledHashMapAllocator<U, Label>&) noexcept
    {
    }

    size_type max_size() const noexcept { return static_cast<size_type>(-1) / sizeof(T); }
};
