#pragma once
// The one buffer that asynchronous texture uploads read their data into:
// a power-of-two block handed out contiguously and in order, given back in
// the same order. When the writer reaches the end it marks where the data
// ends and starts again at 0 while the reader catches up.
//
// Thread contract: one thread reserves and gives back (the thread that
// drives the device). A failed reservation answers null and changes nothing.

#include <cstdint>

class AsyncUploadRing
{
public:
    AsyncUploadRing() = default;
    ~AsyncUploadRing() { Free(); }
    AsyncUploadRing(const AsyncUploadRing&) = delete;
    AsyncUploadRing& operator=(const AsyncUploadRing&) = delete;

    // Frees what was there and allocates the next power of two at or above
    // bytes (label GfxDevice, 16-byte aligned); false when it cannot.
    bool Allocate(std::uint32_t bytes);
    void Free();

    // n bytes rounded up to a multiple of 4; null when they do not fit now.
    std::uint8_t* Reserve(std::uint32_t bytes);
    // Gives back the oldest reservation of this size.
    void GiveBack(std::uint32_t bytes);

    bool IsAllocated() const { return m_Data != nullptr; }
    std::uint32_t GetSize() const { return m_Size; }
    std::uint32_t GetReadPosition() const { return m_Read; }
    std::uint32_t GetWritePosition() const { return m_Write; }
    bool IsWrapped() const { return m_Wrapped; }

    static std::uint32_t RoundUp(std::uint32_t bytes) { return (bytes + 3u) & ~3u; }
    // The next power of two at or above bytes (1 for 0); 0 above 2^31.
    static std::uint32_t NextPowerOfTwo(std::uint32_t bytes);

private:
    std::uint8_t* m_Data = nullptr;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Write = 0;
    std::uint32_t m_Read = 0;
    std::uint32_t m_EndOfData = 0;
    bool m_Wrapped = false;
};
