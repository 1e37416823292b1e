/*
 * Hands out pieces of a single block in a circle, tracked by a write position, a read position,
 * the mark where data ended before the last wrap, and a flag that the writer has wrapped. Reserve
 * moves the writer and GiveBack moves the reader by the same rounded size, so pieces must be given
 * back in the order and with the sizes they were reserved.
 */
#include "Runtime/GfxDevice/AsyncUploadRing.h"

#include "Runtime/Core/Memory/MemoryManager.h"

std::uint32_t AsyncUploadRing::NextPowerOfTwo(std::uint32_t bytes)
{
    if (bytes > (1u << 31))
        return 0;
    std::uint32_t size = 1;
    while (size < bytes)
        size <<= 1;
    return size;
}

bool AsyncUploadRing::Allocate(std::uint32_t bytes)
{
    Free();
    const std::uint32_t size = NextPowerOfTwo(bytes);
    if (size == 0)
        return false;
    m_Data = static_cast<std::uint8_t*>(LabelledAlloc(size, 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return false;
    m_Size = size;
    return true;
}

void AsyncUploadRing::Free()
{
    if (m_Data != nullptr)
        LabelledFree(m_Data, kMemGfxDevice);
    m_Data = nullptr;
    m_Size = 0;
    m_Write = 0;
    m_Read = 0;
    m_EndOfData = 0;
    m_Wrapped = false;
}

std::uint8_t* AsyncUploadRing::Reserve(std::uint32_t bytes)
{
    if (m_Data == nullptr)
        return nullptr;
    // Held in 64 bits so that adding it to the write position cannot overflow before the
    // comparison with the size.
    const std::uint64_t n = RoundUp(bytes);
    if (!m_Wrapped)
    {
        if (m_Write + n <= m_Size)
        {
            std::uint8_t* at = m_Data + m_Write;
            m_Write += std::uint32_t(n);
            return at;
        }
        if (n <= m_Read)
        {
            m_EndOfData = m_Write;
            m_Write = std::uint32_t(n);
            m_Wrapped = true;
            return m_Data;
        }
        return nullptr;
    }
    // The writer stays a byte behind the reader, so that a full ring never
    // looks empty.
    if (m_Read == 0 || m_Write + n > std::uint64_t(m_Read) - 1)
        return nullptr;
    std::uint8_t* at = m_Data + m_Write;
    m_Write += std::uint32_t(n);
    return at;
}

void AsyncUploadRing::GiveBack(std::uint32_t bytes)
{
    if (m_Data == nullptr)
        return;
    // Needed when the ring was already empty as the writer wrapped. With size 64 and both
    // positions at 48, reserving 32 sets the mark to 48; giving 32 back must first move the reader
    // to 0, so it ends at 32, level with the writer.
    if (m_Wrapped && m_Read == m_EndOfData)
    {
        m_Read = 0;
        m_Wrapped = false;
    }
    m_Read += RoundUp(bytes);
    if (m_Wrapped && m_Read == m_EndOfData)
    {
        m_Read = 0;
        m_Wrapped = false;
    }
}
