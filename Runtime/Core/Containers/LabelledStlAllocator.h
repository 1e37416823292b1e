#pragma once
// A standard-library allocator that carries a memory label: blocks come from
// LabelledAlloc with alignment 16 (or the element's, when larger) and go back
// through LabelledFree under the same label. Containers made with the default
// allocator land under label NewDelete instead (the replaced operator new).
//
// Two allocators are equal when their labels are, so containers under
// different labels never exchange nodes. Allocation failure is reported by the
// memory manager and ends the process: the containers cannot take a null
// block, and the engine throws no exceptions of its own.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Defined with dynamic_array.
[[noreturn]] void ContainerAllocationFailed();

template <typename T, MemoryLabel DefaultLabel = kMemSTL>
class LabelledStlAllocator
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using propagate_on_container_copy_assignment = std::false_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    template <typename U>
    struct rebind
    {
        using other = LabelledStlAllocator<U, DefaultLabel>;
    };

    constexpr LabelledStlAllocator() noexcept = default;
    constexpr explicit LabelledStlAllocator(MemoryLabel label) noexcept : m_Label(label) {}
    template <typename U>
    constexpr LabelledStlAllocator(const LabelledStlAllocator<U, DefaultLabel>& other) noexcept
        : m_Label(other.GetLabel())
    {
    }

    T* allocate(std::size_t count)
    {
        constexpr int kAlignment = alignof(T) > 16 ? int(alignof(T)) : 16;
        // The general entry points, not the inlined temporary-stack step:
        // containers are rarely served by it, and inlining it into every
        // container's growth path crowds code the compiler must keep tight.
        void* memory = LabelledAllocGeneral(std::uint64_t(count) * sizeof(T), kAlignment, m_Label,
                                            kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            ContainerAllocationFailed();
        return static_cast<T*>(memory);
    }

    void deallocate(T* pointer, std::size_t) noexcept { LabelledFreeGeneral(pointer, m_Label); }

    constexpr MemoryLabel GetLabel() const noexcept { return m_Label; }

    template <typename U>
    bool operator==(const LabelledStlAllocator<U, DefaultLabel>& other) const noexcept
    {
        return m_Label == other.GetLabel();
    }

private:
    MemoryLabel m_Label = DefaultLabel;
};
