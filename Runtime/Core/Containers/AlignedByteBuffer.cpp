/*
 * Owns one block and grows it by allocating a larger one, copying the bytes in use and freeing the
 * old one, so pointers into the store last only until the next growth. Append grows through
 * Resize, and Resize through Reserve. The size never exceeds the capacity, and a capacity of 0
 * goes with a null block.
 */
#include "Runtime/Core/Containers/AlignedByteBuffer.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
std::uint8_t* AllocateBytes(std::uint64_t capacity)
{
    void* memory =
        LabelledAlloc(capacity, AlignedByteBuffer::kAlignment, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        ContainerAllocationFailed();
    return static_cast<std::uint8_t*>(memory);
}
}

AlignedByteBuffer::AlignedByteBuffer(const AlignedByteBuffer& other)
{
    CopyFrom(other);
}

// The source keeps its user value but no longer owns a block, so its destructor frees nothing.
AlignedByteBuffer::AlignedByteBuffer(AlignedByteBuffer&& other) noexcept
    : m_Data(other.m_Data), m_Capacity(other.m_Capacity), m_Size(other.m_Size), m_UserValue(other.m_UserValue)
{
    other.m_Data = nullptr;
    other.m_Capacity = 0;
    other.m_Size = 0;
}

AlignedByteBuffer& AlignedByteBuffer::operator=(const AlignedByteBuffer& other)
{
    if (this != &other)
    {
        Free();
        CopyFrom(other);
    }
    return *this;
}

AlignedByteBuffer& AlignedByteBuffer::operator=(AlignedByteBuffer&& other) noexcept
{
    if (this != &other)
    {
        Free();
        m_Data = other.m_Data;
        m_Capacity = other.m_Capacity;
        m_Size = other.m_Size;
        m_UserValue = other.m_UserValue;
        other.m_Data = nullptr;
        other.m_Capacity = 0;
        other.m_Size = 0;
    }
    return *this;
}

AlignedByteBuffer::~AlignedByteBuffer()
{
    Free();
}

void AlignedByteBuffer::Reserve(std::uint64_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    std::uint8_t* data = AllocateBytes(capacity);
    if (m_Size != 0)
        std::memcpy(data, m_Data, m_Size);
    if (m_Data != nullptr)
        LabelledFree(m_Data, kMemUtility);
    m_Data = data;
    m_Capacity = capacity;
}

void AlignedByteBuffer::Resize(std::uint64_t size)
{
    // With a capacity of 64, a size of 65 grows to 128 and a size of 200 to exactly 200. Shrinking
    // keeps the block.
    if (size > m_Capacity)
        Reserve(size > m_Capacity * 2 ? size : m_Capacity * 2);
    m_Size = size;
}

std::uint8_t* AlignedByteBuffer::Append(const void* bytes, std::uint64_t byteCount)
{
    // Kept as an offset because Resize may move the block. The source bytes must stay valid across
    // that move.
    const std::uint64_t offset = m_Size;
    Resize(m_Size + byteCount);
    if (byteCount != 0)
        std::memcpy(m_Data + offset, bytes, byteCount);
    return m_Data + offset;
}

// Overwrites m_Data without freeing it, so the caller must hold no block: a new object, or one
// that just ran Free.
void AlignedByteBuffer::CopyFrom(const AlignedByteBuffer& other)
{
    m_Capacity = other.m_Capacity;
    m_Size = other.m_Size;
    m_UserValue = other.m_UserValue;
    m_Data = m_Capacity != 0 ? AllocateBytes(m_Capacity) : nullptr;
    if (m_Size != 0)
        std::memcpy(m_Data, other.m_Data, m_Size);
}

void AlignedByteBuffer::Free()
{
    if (m_Data != nullptr)
        LabelledFree(m_Data, kMemUtility);
    m_Data = nullptr;
    m_Capacity = 0;
    m_Size = 0;
}
