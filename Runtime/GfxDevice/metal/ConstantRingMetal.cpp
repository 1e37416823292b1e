/*
 * Hands out room for program constants from large shared Metal buffers, in blocks aligned to 256
 * bytes. StartFrame takes a buffer; binding programs then runs BeginBlock, a Reserve for each
 * stage with constants and FinishReservation, after which StageData tells where to write. Once
 * Bind has given the block to the encoder, CarryForward copies it to the room behind, so that new
 * values do not touch bytes an encoded draw will read. NextBuffer decides by frame stamps whether
 * a place can be reused, and EndFrame gives back buffers that stayed free.
 */
#include "Runtime/GfxDevice/metal/ConstantRingMetal.h"

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
std::int32_t RoundUp256(std::int32_t value)
{
    return (value + 255) & ~255;
}

MTLBuffer* NewRingBuffer()
{
    MTLDevice* device = GetGfxMetalDevice();
    if (device == nullptr)
        return nullptr;
    MTLBuffer* buffer = device->newBufferWithLength(ConstantBufferRingMetal::kBufferBytes);
    char label[32];
    std::snprintf(label, sizeof(label), "ConstBuffer_%i", int(GetMetalFrameCounter()));
    buffer->setLabel(label);
    return buffer;
}
} // namespace

void ConstantBufferRingMetal::Reset()
{
    for (MTLBuffer*& buffer : m_Buffers)
    {
        if (buffer != nullptr)
            buffer->release();
        buffer = nullptr;
    }
    std::fill(std::begin(m_FrameStamps), std::end(m_FrameStamps), 0);
    m_Count = 4;
    m_Current = 0;
    m_Contents = nullptr;
    m_BlockStart = m_BlockSize = 0;
    std::fill(std::begin(m_StageOffsets), std::end(m_StageOffsets), 0);
    m_WindowFrames = 0;
    m_WindowMinimum = kMaxBuffers;
}

// Needs m_Count below kMaxBuffers. The buffer at index moves to index + 1 with its stamp, and the
// caller fills the emptied place.
void ConstantBufferRingMetal::Insert(int index)
{
    for (int i = m_Count; i > index; --i)
    {
        m_Buffers[i] = m_Buffers[i - 1];
        m_FrameStamps[i] = m_FrameStamps[i - 1];
    }
    m_Buffers[index] = nullptr;
    m_FrameStamps[index] = 0;
    ++m_Count;
}

// Must not be given the current place, since m_Contents points into that buffer. Removing place 2
// while 5 is current makes 4 current, which is the same buffer as before.
void ConstantBufferRingMetal::Remove(int index)
{
    if (m_Buffers[index] != nullptr)
        m_Buffers[index]->release();
    for (int i = index; i + 1 < m_Count; ++i)
    {
        m_Buffers[i] = m_Buffers[i + 1];
        m_FrameStamps[i] = m_FrameStamps[i + 1];
    }
    --m_Count;
    m_Buffers[m_Count] = nullptr;
    m_FrameStamps[m_Count] = 0;
    if (index < m_Current)
        --m_Current;
}

void ConstantBufferRingMetal::NextBuffer()
{
    m_Current = (m_Current + 1) % m_Count;
    const bool inFlight =
        m_Buffers[m_Current] != nullptr && m_FrameStamps[m_Current] > GetMetalLastCompletedFrame();
    if (m_Buffers[m_Current] == nullptr || inFlight)
    {
        // The GPU may still read the place: a new one goes in before it.
        if (inFlight && m_Count < kMaxBuffers)
            Insert(m_Current);
        else if (m_Buffers[m_Current] != nullptr)
            m_Buffers[m_Current]->release();
        m_Buffers[m_Current] = NewRingBuffer();
    }
    m_FrameStamps[m_Current] = GetMetalFrameCounter();
    m_Contents = m_Buffers[m_Current] != nullptr ? static_cast<std::uint8_t*>(m_Buffers[m_Current]->contents()) : nullptr;
    m_BlockStart = 0;
}

void ConstantBufferRingMetal::StartFrame()
{
    NextBuffer();
    std::fill(std::begin(m_StageOffsets), std::end(m_StageOffsets), 0);
    m_BlockSize = 0;
}

void ConstantBufferRingMetal::EndFrame()
{
    int free = 0;
    for (int i = 0; i < m_Count; ++i)
        if (m_Buffers[i] != nullptr && m_FrameStamps[i] <= GetMetalLastCompletedFrame())
            ++free;
    m_WindowMinimum = std::min(m_WindowMinimum, free);
    if (++m_WindowFrames < 60)
        return;
    // A window minimum of 10 free buffers removes (10 - 1) / 3 = 3 of them, a minimum of 2 removes
    // 1, and 1 or 0 leaves the ring alone. The place after the current one goes, so the current
    // buffer stays.
    if (m_WindowMinimum > 1)
        for (int removed = std::max(1, (m_WindowMinimum - 1) / 3); removed > 0 && m_Count > 1; --removed)
            Remove((m_Current + 1) % m_Count);
    m_WindowFrames = 0;
    m_WindowMinimum = kMaxBuffers;
}

void ConstantBufferRingMetal::BeginBlock()
{
    m_BlockStart += m_BlockSize;
    m_BlockSize = 0;
    std::fill(std::begin(m_StageOffsets), std::end(m_StageOffsets), 0);
}

void ConstantBufferRingMetal::Reserve(int stage, std::int32_t size)
{
    if (stage < 0 || stage >= 6)
        return;
    // Sizes of 100 and 300 put the first stage at 0 and the second at 256, and the block grows to
    // 768.
    m_StageOffsets[stage] = m_BlockSize;
    m_BlockSize = RoundUp256(m_BlockSize + std::max(size, 0));
}

bool ConstantBufferRingMetal::FinishReservation()
{
    m_BlockSize = RoundUp256(m_BlockSize);
    if (m_BlockSize > kBufferBytes)
        return false;
    // Settled before anything is written to the block, as NextBuffer changes where it lies. A
    // block of 512 at 524032 would end at 524544, past 524288, so it starts at 0 of the next
    // buffer instead.
    if (m_BlockStart + m_BlockSize > kBufferBytes)
        NextBuffer();
    return true;
}

void ConstantBufferRingMetal::Bind(int stage, MTLRenderCommandEncoder& encoder) const
{
    MTLBuffer* buffer = m_Buffers[m_Current];
    if (stage == 1)
        encoder.setVertexBuffer(buffer, std::size_t(m_BlockStart + m_StageOffsets[1]), 0);
    else
        encoder.setFragmentBuffer(buffer, std::size_t(m_BlockStart + m_StageOffsets[2]), 0);
}

void ConstantBufferRingMetal::CarryForward()
{
    if (m_BlockSize <= 0 || m_Contents == nullptr)
        return;
    const std::uint8_t* oldBlock = m_Contents + m_BlockStart;
    MTLBuffer* oldBuffer = m_Buffers[m_Current];
    m_BlockStart += m_BlockSize;
    if (m_BlockStart + m_BlockSize > kBufferBytes)
    {
        // Kept alive for the copy: the next place may replace it.
        oldBuffer->retain();
        NextBuffer();
        std::memcpy(m_Contents + m_BlockStart, oldBlock, std::size_t(m_BlockSize));
        oldBuffer->release();
        return;
    }
    std::memcpy(m_Contents + m_BlockStart, oldBlock, std::size_t(m_BlockSize));
}

std::uint8_t* ConstantBufferRingMetal::StageData(int stage) const
{
    if (m_Contents == nullptr || stage < 0 || stage >= 6)
        return nullptr;
    return m_Contents + m_BlockStart + m_StageOffsets[stage];
}
