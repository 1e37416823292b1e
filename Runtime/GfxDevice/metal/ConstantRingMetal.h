#pragma once
// The ring of large Metal buffers that hold every program constant of the
// Metal device. Each draw gets its own 256-byte-aligned block in the current
// buffer; after the draw the block is copied forward so that the next draw
// starts from the same values. A place is reused only once the GPU completed
// the frame that last used it; otherwise the ring grows (to 64 places), and
// a 60-frame window shrinks it again when buffers stay free.
//
// Thread contract: the thread that drives the device.

#include <cstdint>

class MTLBuffer;
class MTLRenderCommandEncoder;

class ConstantBufferRingMetal
{
public:
    static constexpr int kMaxBuffers = 64;
    static constexpr std::int32_t kBufferBytes = 524288;

    ConstantBufferRingMetal() = default;
    ~ConstantBufferRingMetal() { Reset(); }
    ConstantBufferRingMetal(const ConstantBufferRingMetal&) = delete;
    ConstantBufferRingMetal& operator=(const ConstantBufferRingMetal&) = delete;

    void Reset();
    void NextBuffer();
    void StartFrame();
    void EndFrame();
    void BeginBlock();
    void Reserve(int stage, std::int32_t size);
    // False when the block cannot fit in one buffer (the draw is skipped).
    bool FinishReservation();
    void Bind(int stage, MTLRenderCommandEncoder& encoder) const;
    void CarryForward();

    // Where a stage's constants start in the current block; null without a buffer.
    std::uint8_t* StageData(int stage) const;
    std::int32_t BlockStart() const { return m_BlockStart; }
    std::int32_t BlockSize() const { return m_BlockSize; }
    std::int32_t StageOffset(int stage) const { return m_StageOffsets[stage]; }
    int Count() const { return m_Count; }
    int CurrentIndex() const { return m_Current; }
    MTLBuffer* CurrentBuffer() const { return m_Buffers[m_Current]; }

private:
    void Insert(int index);
    void Remove(int index);

    std::int32_t m_BlockStart = 0;
    std::int32_t m_StageOffsets[6] = {};
    std::int32_t m_BlockSize = 0;
    MTLBuffer* m_Buffers[kMaxBuffers] = {};  // owned references
    int m_Count = 4;
    std::uint8_t* m_Contents = nullptr;
    int m_Current = 0;
    std::int32_t m_FrameStamps[kMaxBuffers] = {};
    int m_WindowFrames = 0;
    int m_WindowMinimum = kMaxBuffers;
};
