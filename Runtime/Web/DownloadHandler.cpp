#include "Runtime/Web/DownloadHandler.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Web/WebErrors.h"

#include <cstring>
#include <limits>

void* DownloadHandler::operator new(std::size_t size)
{
    return LabelledNew(size, kMemWebRequest, 16, __FILE__, __LINE__);
}

void DownloadHandler::operator delete(void* memory)
{
    LabelledDelete(memory, kMemWebRequest);
}

void DownloadHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Buffer(kMemWebRequest)
{
}

void DownloadHandlerBuffer::PublishSizes()
{
    m_Capacity.store(m_Buffer.capacity(), std::memory_order_release);
    m_Size.store(m_Buffer.size(), std::memory_order_release);
}

bool DownloadHandlerBuffer::Reserve(std::uint64_t length)
{
    if (length > std::numeric_limits<std::size_t>::max() / 2 || !m_Buffer.try_reserve(std::size_t(length)))
    {
        m_OutOfMemory.store(true, std::memory_order_release);
        return false;
    }
    PublishSizes();
    return true;
}

bool DownloadHandlerBuffer::Append(const void* data, std::uint32_t length)
{
    if (m_OutOfMemory.load(std::memory_order_acquire))
        return false;
    const std::size_t needed = m_Buffer.size() + length;
    if (needed > m_Buffer.capacity())
    {
        const std::size_t doubled = m_Buffer.capacity() * 2;
        if (!Reserve(doubled > needed ? doubled : needed))
            return false;
    }
    const std::size_t old = m_Buffer.size();
    m_Buffer.resize_uninitialized(needed);
    std::memcpy(m_Buffer.data() + old, data, length);
    PublishSizes();
    AddReceived(length);
    return true;
}

std::uint32_t DownloadHandlerBuffer::ReceiveData(const void* data, std::uint32_t length)
{
    return Append(data, length) ? length : 0;
}

void DownloadHandlerBuffer::ReceiveContentLength(std::uint64_t length)
{
    Reserve(length);
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    // The buffer's own capacity, also where a subclass reports another
    // expected size.
    const std::uint64_t capacity = m_Capacity.load(std::memory_order_acquire);
    if (capacity == 0)
        return 0.0f;
    const float fraction = float(GetSize()) / float(capacity);
    return fraction > 1.0f ? 1.0f : fraction;
}

std::int32_t DownloadHandlerBuffer::GetCompletionError()
{
    return IsOutOfMemory() ? kWebErrorOutOfMemory : kWebErrorNone;
}
