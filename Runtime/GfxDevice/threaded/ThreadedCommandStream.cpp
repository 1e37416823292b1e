#include "Runtime/GfxDevice/threaded/ThreadedCommandStream.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"

namespace
{
std::uint32_t RoundUp4(std::uint32_t size)
{
    return (size + 3u) & ~3u;
}

// More than half the ring goes in chunks, so that any size fits.
bool StreamsBlock(const ThreadedByteStream& stream, std::uint32_t size)
{
    return size > static_cast<std::uint32_t>(stream.GetSize()) / 2u;
}
}

bool ThreadedCommandWriter::WriteCommand(std::uint32_t id)
{
    if (!IsWritableGfxCommand(id))
    {
        ASSERT(false, "ThreadedCommandWriter: reserved command id");
        return false;
    }
    WriteU32(id);
    return true;
}

void* ThreadedCommandWriter::ReserveItem(std::uint32_t size, std::uint32_t alignment)
{
    const std::uint32_t occupied = RoundUp4(size);
    void* destination =
        m_Stream->GetWriteDataPointer(static_cast<std::int32_t>(occupied), static_cast<std::int32_t>(alignment));
    // Bytes the record leaves unnamed are zero rather than stale ring
    // contents, so that a record reads the same every time.
    if (destination != nullptr)
        std::memset(destination, 0, occupied);
    return destination;
}

void ThreadedCommandWriter::WriteAddress(const void* address, std::uint32_t alignment)
{
    const std::uint64_t value = reinterpret_cast<std::uintptr_t>(address);
    WriteItem(value, alignment);
}

void ThreadedCommandWriter::WriteBytes(const void* data, std::uint32_t size)
{
    void* destination = ReserveItem(size, 4);
    if (destination != nullptr && size != 0)
        std::memcpy(destination, data, size);
}

void ThreadedCommandWriter::WriteStreamed(const void* data, std::uint32_t size)
{
    m_Stream->WriteStreamingData(data, size, 4, kStreamedChunkSize);
}

void ThreadedCommandWriter::WriteBufferData(const void* data, std::uint32_t size, bool byAddress)
{
    if (byAddress)
    {
        WriteAddress(data);
        Publish();
        return;
    }
    if (!m_Recording && StreamsBlock(*m_Stream, size))
    {
        WriteStreamed(data, size);
        return;
    }
    Publish();
    WriteBytes(data, size);
    Publish();
}

void ThreadedCommandWriter::WriteTextureName(std::uint32_t textureId, const char* name)
{
    if (!WriteCommand(kGfxCmd_SetTextureName))
        return;
    const std::uint32_t n = static_cast<std::uint32_t>(name != nullptr ? std::strlen(name) : 0) + 1u;
    struct Head
    {
        std::uint32_t textureId;
        std::uint32_t n;
    };
    WriteItem(Head{textureId, n}, 4);
    WriteBytes(name != nullptr ? name : "", n);
}

void ThreadedCommandWriter::WriteObjectName(GfxCommand id, std::uint64_t object, const char* name)
{
    ASSERT(id == kGfxCmd_SetRenderSurfaceName || id == kGfxCmd_SetBufferName || id == kGfxCmd_SetGpuProgramName,
           "ThreadedCommandWriter: not a name record");
    if (!WriteCommand(id))
        return;
    const std::uint32_t n = static_cast<std::uint32_t>(name != nullptr ? std::strlen(name) : 0) + 1u;
    char* head = static_cast<char*>(ReserveItem(16, 8));
    if (head != nullptr)
    {
        std::memcpy(head, &object, 8);
        std::memcpy(head + 8, &n, 4);
    }
    WriteBytes(name != nullptr ? name : "", n);
}

void ThreadedCommandWriter::Publish()
{
    m_Stream->WriteSubmitData();
}

void ThreadedCommandWriter::EndCommand(std::uint32_t id, bool dataFollows)
{
    switch (GetGfxCommandAfter(id))
    {
        case GfxCommandAfter::None:
            break;
        case GfxCommandAfter::PublishData:
            if (dataFollows)
                Publish();
            break;
        case GfxCommandAfter::Publish:
        case GfxCommandAfter::PublishWait:
            Publish();
            break;
    }
}

const void* ThreadedCommandReader::ReadItem(std::uint32_t size, std::uint32_t alignment)
{
    return m_Stream->GetReadDataPointer(static_cast<std::int32_t>(RoundUp4(size)),
                                        static_cast<std::int32_t>(alignment));
}

void ThreadedCommandReader::ReadBytes(void* destination, std::uint32_t size)
{
    const void* source = ReadItem(size, 4);
    if (destination != nullptr && source != nullptr && size != 0)
        std::memcpy(destination, source, size);
}

void ThreadedCommandReader::ReadStreamed(void* destination, std::uint32_t size)
{
    m_Stream->ReadStreamingData(destination, size, 4, kStreamedChunkSize);
}

const void* ThreadedCommandReader::ReadBufferData(void* destination, std::uint32_t size, bool byAddress,
                                                  bool recorded)
{
    if (byAddress)
    {
        const void* address = ReadAddress();
        if (destination != nullptr && address != nullptr && size != 0)
            std::memcpy(destination, address, size);
        return address;
    }
    if (!recorded && StreamsBlock(*m_Stream, size))
    {
        ReadStreamed(destination, size);
        return destination;
    }
    ReadBytes(destination, size);
    return destination;
}

void ThreadedCommandReader::Release()
{
    m_Stream->ReadReleaseData();
}
