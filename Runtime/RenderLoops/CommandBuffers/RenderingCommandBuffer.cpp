/*
 * Stores a command buffer's bytes in a growable aligned stream, classifies command types by layout
 * and size, and keeps buffers in one list per event. A stream owns its block, so copying a buffer
 * duplicates the bytes. The event lists hold raw pointers with one reference for each non-null
 * entry, so they must be cleared before their array is deleted.
 */
#include "Runtime/RenderLoops/CommandBuffers/RenderingCommandBuffer.h"

#include <cstring>
#include <new>

namespace
{
constexpr int kStreamAlignment = 64;
}

bool IsPayloadCommand(RenderCommandType type)
{
    switch (type)
    {
        case RenderCommandType::Clear:
        case RenderCommandType::NoOp:
        case RenderCommandType::GlobalFloat:
        case RenderCommandType::GlobalVector:
        case RenderCommandType::GlobalMatrix:
        case RenderCommandType::GlobalFloatArray:
        case RenderCommandType::GlobalVectorArray:
        case RenderCommandType::GlobalMatrixArray:
            return false;
        default:
            return true;
    }
}

// The table is indexed by the enumerator's numeric value, so its order must follow the enum. An
// out-of-range type gives 0, but so do some entries inside the table.
std::uint32_t GetFixedCommandSize(RenderCommandType type)
{
    static const std::uint32_t kSizes[] = {40, 104, 104, 104, 32, 272, 64, 32, 40, 8, 12, 24, 72, 24, 0, 0, 0, 24, 16};
    const auto index = static_cast<std::uint32_t>(type);
    return index < static_cast<std::uint32_t>(RenderCommandType::Count) ? kSizes[index] : 0;
}

CommandStream::~CommandStream()
{
    if (data != nullptr)
        LabelledFree(data, kMemUtility);
}

void CommandStream::Reserve(std::uint64_t newCapacity)
{
    if (newCapacity <= capacity)
        return;
    auto* grown = static_cast<std::uint8_t*>(
        LabelledAlloc(newCapacity, kStreamAlignment, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
    if (grown == nullptr)
        throw std::bad_alloc();
    // The old block goes only after the new one exists and is filled, so a failed allocation
    // leaves the stream intact. Pointers into the old block are invalid afterwards.
    if (data != nullptr)
    {
        std::memcpy(grown, data, size);
        LabelledFree(data, kMemUtility);
    }
    data = grown;
    capacity = newCapacity;
}

std::uint8_t* CommandStream::Resize(std::uint64_t newSize)
{
    // Growth at least doubles: from capacity 256, a size of 260 reserves 512, while 1000 reserves
    // exactly 1000.
    if (newSize > capacity)
        Reserve(newSize > capacity * 2 ? newSize : capacity * 2);
    // Bytes gained are zeroed even when they reuse capacity left by an earlier shrink.
    if (newSize > size)
        std::memset(data + size, 0, newSize - size);
    size = newSize;
    return data;
}

RenderingCommandBuffer::RenderingCommandBuffer() = default;

RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source)
    : ThreadSharedObject(),
      m_RenderNodeCount(source.m_RenderNodeCount),
      m_SetsGlobalState(source.m_SetsGlobalState),
      m_TempRenderTextures(source.m_TempRenderTextures, kMemUtility),
      m_Name(source.m_Name)
{
    m_Commands.Reserve(source.m_Commands.capacity);
    // An empty source may have no block at all, and memcpy must not be given null.
    if (source.m_Commands.size != 0)
        std::memcpy(m_Commands.data, source.m_Commands.data, source.m_Commands.size);
    m_Commands.size = source.m_Commands.size;
    m_Commands.extra = source.m_Commands.extra;
}

RenderingCommandBuffer::~RenderingCommandBuffer() = default;

RenderingCommandBuffer* RenderingCommandBuffer::Create()
{
    return NewThreadSharedObject<RenderingCommandBuffer>(kMemoryLabel);
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(const RenderingCommandBuffer& source)
{
    return NewThreadSharedObject<RenderingCommandBuffer>(kMemoryLabel, source);
}

void CommandBufferEventLists::Create(int listCount)
{
    // Lists made before are let go with the references they hold.
    ClearAll();
    Destroy();
    count = listCount > 0 ? listCount : 0;
    lists = count > 0 ? new CommandBufferList[count] : nullptr;
}

void CommandBufferEventLists::CopyFrom(CommandBufferEventLists& source)
{
    Create(source.count);
    for (int i = 0; i < count; ++i)
    {
        CommandBufferList& from = source.lists[i];
        lists[i].assign(from.begin(), from.end());
        // The originals move here with their references, and the source's slots receive the new
        // copies. Neither side therefore needs an extra reference.
        for (std::size_t j = 0; j < lists[i].size(); ++j)
            if (lists[i][j] != nullptr)
                from[j] = RenderingCommandBuffer::CreateCopy(*lists[i][j]);
    }
}

void CommandBufferEventLists::Destroy()
{
    delete[] lists;
    lists = nullptr;
    count = 0;
}

void CommandBufferEventLists::ClearAll()
{
    for (int i = 0; i < count; ++i)
        ClearEvent(i);
}

// The index is not checked and must lie within 0 to count - 1. A buffer referenced elsewhere
// outlives the Release.
void CommandBufferEventLists::ClearEvent(int index)
{
    CommandBufferList& list = lists[index];
    for (RenderingCommandBuffer* buffer : list)
        if (buffer != nullptr)
            buffer->Release();
    list.clear();
    list.shrink_to_fit();
}
