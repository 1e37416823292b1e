#pragma once
// dynamic_array: the engine's growable array with a memory label.
//
// The buffer is allocated under the array's label with the alignment of T.
// Growth rules: push_back doubles the capacity (1 from 0); reserve is exact;
// the resizes double only when asked; nothing shrinks except shrink_to_fit.
// The top bit of the capacity marks a buffer the array does not own
// (assign_external): such a buffer is never freed or reallocated, and the
// first growth copies the elements into a new buffer of the array's own.
//
// Not synchronised: one thread owns each array. A failed allocation (reported
// by the memory manager) ends the process rather than write past a buffer.
//
// Elements are relocated with memcpy when T is trivially copyable and by move
// construction otherwise.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Ends the process after a failed allocation that the memory manager has
// already reported.
[[noreturn]] void ContainerAllocationFailed();

template <typename T>
class dynamic_array
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    static constexpr size_type kExternalBit = size_type(1) << 63;
    static constexpr size_type kCapacityMask = ~kExternalBit;

    // A single integer argument is the label, never a count: sized
    // construction always names its label.
    explicit dynamic_array(MemoryLabel label = kMemDynamicArray) : m_Label(label) {}

    dynamic_array(size_type count, MemoryLabel label) : m_Label(label) { resize_initialized(count, T()); }

    dynamic_array(size_type count, const T& value, MemoryLabel label) : m_Label(label)
    {
        resize_initialized(count, value);
    }

    // The element list always names its label: with a default, braces around
    // a lone label ("ids{kMemFoo}") would make a one-element array of numbers.
    dynamic_array(std::initializer_list<T> values, MemoryLabel label) : m_Label(label)
    {
        assign(values.begin(), values.end());
    }

    // A copy owns an exactly sized buffer under the source's label.
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }

    dynamic_array(const dynamic_array& other, MemoryLabel label) : m_Label(label)
    {
        assign(other.begin(), other.end());
    }

    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array() { release(); }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            release();
            m_Data = other.m_Data;
            m_Label = other.m_Label;
            m_Size = other.m_Size;
            m_Capacity = other.m_Capacity;
            other.m_Data = nullptr;
            other.m_Size = 0;
            other.m_Capacity = 0;
        }
        return *this;
    }

    // Element access.
    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    T& operator[](size_type i) { return m_Data[i]; }
    const T& operator[](size_type i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }

    // Size and capacity.
    size_type size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_type capacity() const { return m_Capacity & kCapacityMask; }
    bool owns_data() const { return (m_Capacity & kExternalBit) == 0; }
    MemoryLabel get_memory_label() const { return m_Label; }
    // Only meaningful before the array holds a buffer of its own.
    void set_memory_label(MemoryLabel label) { m_Label = label; }

    // Exact: the capacity becomes n when it was below n.
    void reserve(size_type n)
    {
        if (n <= capacity())
            return;
        reallocate(n);
    }

    // Grows by one and returns the new last slot, doubling the capacity (1
    // from 0) when it is full.
    T& push_back(const T& value)
    {
        // value may live in this array: growing would free it before the copy.
        if (m_Size == capacity())
            return emplace_back(T(value));
        T* slot = new (m_Data + m_Size) T(value);
        ++m_Size;
        return *slot;
    }

    T& push_back(T&& value)
    {
        grow_for_one();
        T* slot = new (m_Data + m_Size) T(std::move(value));
        ++m_Size;
        return *slot;
    }

    // The new last slot, value-initialised.
    T& push_back()
    {
        grow_for_one();
        T* slot = new (m_Data + m_Size) T();
        ++m_Size;
        return *slot;
    }

    template <typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
        {
            // The arguments may refer into this array; build the element before growing.
            T value(std::forward<Args>(args)...);
            grow_for_one();
            T* slot = new (m_Data + m_Size) T(std::move(value));
            ++m_Size;
            return *slot;
        }
        T* slot = new (m_Data + m_Size) T(std::forward<Args>(args)...);
        ++m_Size;
        return *slot;
    }

    void pop_back()
    {
        --m_Size;
        m_Data[m_Size].~T();
    }

    void clear()
    {
        destroy_range(m_Data, m_Data + m_Size);
        m_Size = 0;
    }

    // When the capacity is below n: reserve 2 x capacity if doubling is asked
    // and that is enough, else n. New elements are set to value.
    void resize_initialized(size_type n, const T& value = T(), bool doubling = true)
    {
        if (n > capacity())
        {
            const T copy = value;  // value may live in this array
            grow_for(n, doubling);
            for (size_type i = m_Size; i < n; ++i)
                new (m_Data + i) T(copy);
        }
        else
        {
            for (size_type i = m_Size; i < n; ++i)
                new (m_Data + i) T(value);
        }
        if (n < m_Size)
            destroy_range(m_Data + n, m_Data + m_Size);
        m_Size = n;
    }

    // As resize_initialized, but new elements of a trivially constructible T
    // are left as the buffer holds them (others are default-constructed).
    void resize_uninitialized(size_type n, bool doubling = true)
    {
        grow_for(n, doubling);
        if constexpr (!std::is_trivially_default_constructible_v<T>)
        {
            for (size_type i = m_Size; i < n; ++i)
                new (m_Data + i) T();
        }
        if (n < m_Size)
            destroy_range(m_Data + n, m_Data + m_Size);
        m_Size = n;
    }

    // Sets the size to n without constructing the new elements, for a caller
    // that constructs each new slot in place before it is read (often on
    // other threads, where the memory is about to be written anyway).
    void resize_unconstructed(size_type n, bool doubling = true)
    {
        static_assert(std::is_trivially_destructible_v<T>);
        grow_for(n, doubling);
        m_Size = n;
    }

    void resize(size_type n) { resize_initialized(n, T(), true); }

    // size = last - first, the capacity reserved exactly, then copied. The
    // range (random access) must not lie inside this array.
    template <typename Iterator>
    void assign(Iterator first, Iterator last)
    {
        clear();
        const size_type count = size_type(last - first);
        reserve(count);
        T* out = m_Data;
        for (; first != last; ++first, ++out)
            new (out) T(*first);
        m_Size = count;
    }

    // Points the array at outside memory it will not own: an owned buffer is
    // freed first, then size = capacity = last - first with the top bit set.
    void assign_external(T* first, T* last)
    {
        release();
        m_Data = first;
        m_Size = size_type(last - first);
        m_Capacity = m_Size | kExternalBit;
    }

    // Inserts count copies of value before position; returns the first of them.
    iterator insert(iterator position, size_type count, const T& value)
    {
        const size_type index = size_type(position - m_Data);
        if (count == 0)
            return m_Data + index;
        const T copy = value;  // value may live in this array
        grow_for(m_Size + count, true);
        open_gap(index, count);
        for (size_type i = 0; i < count; ++i)
            new (m_Data + index + i) T(copy);
        m_Size += count;
        return m_Data + index;
    }

    iterator insert(iterator position, const T& value) { return insert(position, 1, value); }

    // The range (random access) must not lie inside this array.
    template <typename Iterator>
    iterator insert(iterator position, Iterator first, Iterator last)
    {
        const size_type index = size_type(position - m_Data);
        const size_type count = size_type(last - first);
        if (count == 0)
            return m_Data + index;
        grow_for(m_Size + count, true);
        open_gap(index, count);
        T* out = m_Data + index;
        for (; first != last; ++first, ++out)
            new (out) T(*first);
        m_Size += count;
        return m_Data + index;
    }

    iterator erase(iterator first, iterator last)
    {
        const size_type count = size_type(last - first);
        if (count == 0)
            return first;
        T* end = m_Data + m_Size;
        T* out = first;
        for (T* in = last; in != end; ++in, ++out)
            *out = std::move(*in);
        destroy_range(out, end);
        m_Size -= count;
        return first;
    }

    iterator erase(iterator position) { return erase(position, position + 1); }

    // Swaps the last element into position instead of shifting the rest.
    void erase_swap_back(iterator position)
    {
        T* last = m_Data + m_Size - 1;
        if (position != last)
            *position = std::move(*last);
        pop_back();
    }

    // Gives up unused capacity; an array over outside memory takes a buffer
    // of its own.
    void shrink_to_fit()
    {
        if (capacity() == m_Size && owns_data())
            return;
        if (m_Size == 0)
        {
            release();
            return;
        }
        reallocate(m_Size);
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static void destroy_range(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (; first != last; ++first)
                first->~T();
        }
    }

    void grow_for_one()
    {
        if (m_Size + 1 > capacity())
            reserve(capacity() == 0 ? 1 : capacity() * 2);
    }

    void grow_for(size_type n, bool doubling)
    {
        const size_type current = capacity();
        if (current >= n)
            return;
        reserve(doubling && current * 2 >= n ? current * 2 : n);
    }

    // Moves elements [index, size) up by count slots into raw memory.
    void open_gap(size_type index, size_type count)
    {
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            std::memmove(static_cast<void*>(m_Data + index + count), m_Data + index, (m_Size - index) * sizeof(T));
        }
        else
        {
            for (size_type i = m_Size; i > index; --i)
            {
                new (m_Data + i - 1 + count) T(std::move(m_Data[i - 1]));
                m_Data[i - 1].~T();
            }
        }
    }

    void reallocate(size_type n)
    {
        T* newData;
        if (std::is_trivially_copyable_v<T> && owns_data() && m_Data != nullptr)
        {
            newData = static_cast<T*>(
                LabelledRealloc(m_Data, n * sizeof(T), int(alignof(T)), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (newData == nullptr)
                ContainerAllocationFailed();
        }
        else
        {
            newData = static_cast<T*>(
                LabelledAlloc(n * sizeof(T), int(alignof(T)), m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            if (newData == nullptr)
                ContainerAllocationFailed();
            if constexpr (std::is_trivially_copyable_v<T>)
            {
                if (m_Size != 0)
                    std::memcpy(static_cast<void*>(newData), m_Data, m_Size * sizeof(T));
            }
            else
            {
                // Outside memory is copied from and left as it was; our own
                // elements are moved out and destroyed.
                for (size_type i = 0; i < m_Size; ++i)
                {
                    if (owns_data())
                    {
                        new (newData + i) T(std::move(m_Data[i]));
                        m_Data[i].~T();
                    }
                    else
                    {
                        new (newData + i) T(m_Data[i]);
                    }
                }
            }
            if (owns_data() && m_Data != nullptr)
                LabelledFree(m_Data, m_Label);
        }
        m_Data = newData;
        m_Capacity = n;
    }

    // Destroys owned elements and frees an owned buffer; leaves the array empty.
    void release()
    {
        if (owns_data())
        {
            destroy_range(m_Data, m_Data + m_Size);
            if (m_Data != nullptr)
                LabelledFree(m_Data, m_Label);
        }
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    T* m_Data = nullptr;
    MemoryLabel m_Label;
    size_type m_Size = 0;
    size_type m_Capacity = 0;
};
