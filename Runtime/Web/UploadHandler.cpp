/*
 * Ends a shared upload body at its last release, and keeps a private copy of raw bytes that Read
 * hands out from a moving position.
 */
#include "Runtime/Web/UploadHandler.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

void UploadHandler::Release()
{
    // fetch_sub gives the count before the decrease, so 1 marks the last holder, which deletes the
    // object.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

UploadHandlerRaw::UploadHandlerRaw(const void* data, std::uint64_t length)
{
    if (data == nullptr || length == 0)
        return;
    m_Data = static_cast<std::uint8_t*>(LabelledAlloc(length, 16, kMemWebRequest, kAllocateOptionNone, __FILE__, __LINE__));
    std::memcpy(m_Data, data, length);
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    LabelledFree(m_Data, kMemWebRequest);
    m_Length = 0;
}

std::uint64_t UploadHandlerRaw::Read(void* destination, std::uint64_t elementSize, std::uint64_t count)
{
    if (m_Data == nullptr || m_Length == 0)
        return kReadFailed;
    const std::uint64_t position = GetReadPosition();
    if (position >= m_Length)
        return 0;
    // The result counts bytes, not elements. With 10 bytes, position 6 and 8 asked for, it copies
    // 4; the next call returns 0.
    const std::uint64_t n = std::min(elementSize * count, m_Length - position);
    std::memcpy(destination, m_Data + position, n);
    m_Position.store(position + n, std::memory_order_relaxed);
    return n;
}
