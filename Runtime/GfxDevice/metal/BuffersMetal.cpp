// Vertex and index buffers of the Metal device, their names and the dynamic
// vertex buffer.

#include "Runtime/GfxDevice/metal/BuffersMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceState.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Meshes/GenericDynamicVBO.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
MTLBuffer* NewBuffer(const void* bytes, std::size_t length)
{
    MTLDevice* device = GetGfxMetalDevice();
    if (device == nullptr)
        return nullptr;
    return bytes != nullptr ? device->newBufferWithBytes(bytes, length) : device->newBufferWithLength(length);
}

// Takes the pointer by reference and leaves it null, so a second call on the same slot does
// nothing.
void Release(MTLBuffer*& buffer)
{
    if (buffer != nullptr)
        buffer->release();
    buffer = nullptr;
}

void CountUpload(GfxDevice& device, const BufferMetal& buffer, std::uint32_t bytes)
{
    GfxDeviceStats::Counters& counters = device.GetFrameStats().counters;
    if (buffer.target == 1)
    {
        ++counters.indexBufferUploads;
        counters.indexBufferUploadBytes += bytes;
    }
    else
    {
        ++counters.vertexBufferUploads;
        counters.vertexBufferUploadBytes += bytes;
    }
}

// The object comes from the labelled allocator and is built by placement new, which is why
// DeleteBuffer runs the destructor by hand and frees with the same label. Its four slots start
// empty; UpdateBuffer gives them their Metal buffers.
GfxBuffer* CreateBuffer(GfxDevice& device, int target)
{
    void* memory = LabelledAlloc(sizeof(BufferMetal), 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    auto* buffer = new (memory) BufferMetal;
    buffer->kind = target == 1 ? GfxBufferKind::Index : GfxBufferKind::Vertex;
    buffer->target = target;
    DeviceBufferList::Link(device, buffer);
    return buffer;
}
} // namespace

BufferMetal::~BufferMetal()
{
    for (Slot& slot : slots)
        Release(slot.buffer);
}

void BufferMetal::RecreateStorage()
{
    Slot& slot = slots[currentSlot];
    Release(slot.buffer);
    slot.buffer = NewBuffer(nullptr, std::size_t(length));
}

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    return CreateBuffer(*this, 1);
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    return CreateBuffer(*this, 0);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* gfxBuffer, int usage, int mode, std::uint32_t size, const void* data,
                                  std::uint32_t)
{
    if (gfxBuffer == nullptr)
        return;
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    // Usage 0 fills one slot, any other value four. All four get the same data, so whichever slot
    // the rotation in BeginBufferWrite reaches starts from this content.
    buffer->dynamic = usage != 0;
    const int count = buffer->dynamic ? 4 : 1;
    for (int i = 0; i < count; ++i)
    {
        BufferMetal::Slot& slot = buffer->slots[i];
        // Storage is reused only for usage 1 or 2 with size and usage unchanged. With frame 7
        // completed, a slot stamped 8 is replaced even so, while one stamped 7 is overwritten in
        // place.
        const bool keep = slot.buffer != nullptr && slot.buffer->length() == size && usage == buffer->mode &&
                          (usage == 1 || usage == 2);
        // A slot the GPU may still read gets a new buffer, so that what was
        // encoded before keeps its bytes.
        const bool inFlight = slot.frameStamp > GetMetalLastCompletedFrame() && slot.frameStamp != 0;
        if (!keep || inFlight)
        {
            Release(slot.buffer);
            slot.buffer = NewBuffer(data, size);
            slot.frameStamp = 0;
        }
        else if (data != nullptr)
        {
            std::memcpy(slot.buffer->contents(), data, size);
            slot.buffer->didModifyRange(0, size);
        }
        buffer->length = slot.buffer != nullptr ? std::int64_t(slot.buffer->length()) : 0;
    }
    // A buffer that turns from dynamic to static gives up slots 1 to 3, so the current slot must
    // go back to 0, the only one left with storage.
    for (int i = count; i < 4; ++i)
        Release(buffer->slots[i].buffer);
    if (!buffer->dynamic)
        buffer->currentSlot = 0;
    // The names cross here: the mode field keeps the usage argument, which the next update
    // compares with, and the mode argument goes to callerValue.
    buffer->mode = usage;
    buffer->callerValue = mode;
    buffer->size = std::uint32_t(buffer->length);
    buffer->usage = usage;
    if (data != nullptr)
        CountUpload(*this, *buffer, size);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* gfxBuffer, std::uint32_t offset, std::uint32_t size)
{
    if (gfxBuffer == nullptr)
        return nullptr;
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    CountUpload(*this, *buffer, std::uint32_t(buffer->length));
    const std::int32_t frame = GetMetalFrameCounter();
    // Only the first write of a frame moves on, so later writes of that frame go to the same slot.
    // Slot 3 is followed by slot 0.
    if (buffer->dynamic && frame != buffer->advanceFrame)
    {
        buffer->advanceFrame = frame;
        buffer->currentSlot = (buffer->currentSlot + 1) % 4;
        BufferMetal::Slot& slot = buffer->slots[buffer->currentSlot];
        // In flight: a fresh copy, the GPU keeps reading the old one.
        if (slot.buffer != nullptr && slot.frameStamp > GetMetalLastCompletedFrame())
        {
            MTLBuffer* copy = NewBuffer(slot.buffer->contents(), slot.buffer->length());
            Release(slot.buffer);
            slot.buffer = copy;
        }
        slot.frameStamp = frame;
    }
    // Looked up again because the rotation may have changed the current slot. The check below adds
    // in 64 bits, since offset 4294967295 plus size 2 would wrap to 1 in 32 bits and pass.
    BufferMetal::Slot& slot = buffer->slots[buffer->currentSlot];
    // The write must lie in the buffer.
    if (slot.buffer == nullptr || std::uint64_t(offset) + size > slot.buffer->length())
    {
        ConsolePrintError("Metal: buffer write of %u bytes at %u outside a buffer of %lld bytes\n", size, offset,
                          static_cast<long long>(slot.buffer != nullptr ? slot.buffer->length() : 0));
        return nullptr;
    }
    slot.mapOffset = offset;
    slot.mapSize = size;
    return static_cast<std::uint8_t*>(slot.buffer->contents()) + offset;
}

// Finds the open write through the current slot, so it must come before the buffer rotates again.
// The reported count is cut to the opened range: 300 bytes after an opening of 256 count as 256.
void GfxDeviceMetal::EndBufferWrite(GfxBuffer* gfxBuffer, std::uint32_t bytesWritten)
{
    if (gfxBuffer == nullptr)
        return;
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    BufferMetal::Slot& slot = buffer->slots[buffer->currentSlot];
    // Shared memory needs no flush; saying what was written lets the
    // platform's checks see a write into a buffer the GPU still reads.
    if (slot.buffer != nullptr && slot.mapOffset >= 0)
        slot.buffer->didModifyRange(std::size_t(slot.mapOffset),
                                    std::min<std::size_t>(bytesWritten, std::size_t(std::max<std::int64_t>(slot.mapSize, 0))));
    slot.mapOffset = -1;
    slot.mapSize = -1;
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* gfxBuffer)
{
    if (gfxBuffer == nullptr)
        return;
    DeviceBufferList::Unlink(*this, gfxBuffer);
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    // DrawBuffers skips binding a buffer it finds in m_VertexBuffers. A new Metal buffer could get
    // the address of a released one and be taken for bound, so the entries are cleared while the
    // slots still hold their pointers.
    for (MTLBuffer*& bound : m_VertexBuffers)
        for (const BufferMetal::Slot& slot : buffer->slots)
            if (bound == slot.buffer)
                bound = nullptr;
    buffer->~BufferMetal();
    LabelledFree(buffer, kMemGfxDevice);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* gfxBuffer, const char* name)
{
    auto* buffer = static_cast<BufferMetal*>(gfxBuffer);
    // The label goes to the current slot's Metal buffer alone; a buffer that later replaces it
    // does not get it.
    if (buffer != nullptr && name != nullptr && buffer->Current() != nullptr)
        buffer->Current()->setLabel(name);
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    return new GenericDynamicVBO(*this, 2, 4194304, 65536);
}
