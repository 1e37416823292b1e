#pragma once
// Owns one scratch buffer allocated under label TempAlloc and frees it under
// that label when the holder goes away. TempAlloc memory belongs to the
// calling thread's stack allocator: create and destroy on the same thread.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>

class TempBuffer
{
public:
    // Takes over a block that was allocated under TempAlloc (null is fine).
    explicit TempBuffer(void* adopted = nullptr) : m_Data(adopted) {}
    // Allocates size bytes under TempAlloc; null when the allocation fails.
    TempBuffer(std::size_t size, int alignment)
        : m_Data(LabelledAlloc(size, alignment, kMemTempAlloc, kAllocReturnNullOnFailure, "", 0))
    {
    }
    ~TempBuffer()
    {
        if (m_Data != nullptr)
            LabelledFree(m_Data, kMemTempAlloc);
    }

    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;

    void* Get() const { return m_Data; }
    template <typename T>
    T* As() const
    {
        return static_cast<T*>(m_Data);
    }

private:
    void* m_Data;
};
