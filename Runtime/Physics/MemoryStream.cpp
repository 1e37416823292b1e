/*
 * Implements a byte stream with independent read and write positions over either a caller's buffer
 * or one of its own. Writing past the capacity moves the bytes to a larger owned buffer, so
 * pointers from GetData do not survive a write.
 */
#include "Runtime/Physics/MemoryStream.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr std::uint32_t kGrowthStep = 4096;

std::uint8_t* AllocateStreamBuffer(std::uint64_t size)
{
    return static_cast<std::uint8_t*>(LabelledAlloc(size, 16, kMemFile, 0, __FILE__, __LINE__));
}
} // namespace

MemoryStream::MemoryStream(std::uint8_t* buffer, std::uint32_t length)
    : m_OwnsBuffer(buffer == nullptr), m_Capacity(length),
      m_Buffer(buffer != nullptr ? buffer : AllocateStreamBuffer(length))
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer)
        LabelledFree(m_Buffer, kMemFile);
}

std::uint32_t MemoryStream::Write(const void* source, std::uint32_t count)
{
    if (std::uint64_t(m_Written) + count >= m_Capacity)
    {
        // Adds 4096 bytes for a small write and twice the count for a large one: 100 adds 4096,
        // 5000 adds 10000.
        const std::uint64_t added = count > kGrowthStep ? 2ull * count : kGrowthStep;
        std::uint8_t* grown = AllocateStreamBuffer(m_Capacity + added);
        // The old bytes are copied before their buffer is freed; a caller's buffer is left alone.
        std::memcpy(grown, m_Buffer, m_Written);
        if (m_OwnsBuffer)
            LabelledFree(m_Buffer, kMemFile);
        m_Buffer = grown;
        m_Capacity = static_cast<std::uint32_t>(m_Capacity + added);
        m_OwnsBuffer = true;
    }
    std::memcpy(m_Buffer + m_Written, source, count);
    m_Written += count;
    return count;
}

std::uint32_t MemoryStream::Read(void* destination, std::uint32_t count)
{
    // Only bytes the stream holds are handed out: all of a wrapped buffer,
    // the written part of an owned one (the rest was never written).
    const std::uint32_t held = m_OwnsBuffer ? m_Written : m_Capacity;
    // Testing first keeps the unsigned subtraction from wrapping.
    count = std::min(count, held > m_ReadPosition ? held - m_ReadPosition : 0u);
    std::memcpy(destination, m_Buffer + m_ReadPosition, count);
    m_ReadPosition += count;
    return count;
}
