#pragma once
// A growable byte store aligned to 64, allocated under label Utility: the
// byte store of the rendering command buffers.
//
// A copy takes the source's capacity, size and user value, allocates the
// capacity and copies the bytes in use. Not synchronised. A failed allocation
// (reported by the memory manager) ends the process.

#include <cstddef>
#include <cstdint>

class AlignedByteBuffer
{
public:
    static constexpr int kAlignment = 64;

    AlignedByteBuffer() = default;
    AlignedByteBuffer(const AlignedByteBuffer& other);
    AlignedByteBuffer(AlignedByteBuffer&& other) noexcept;
    AlignedByteBuffer& operator=(const AlignedByteBuffer& other);
    AlignedByteBuffer& operator=(AlignedByteBuffer&& other) noexcept;
    ~AlignedByteBuffer();

    std::uint8_t* data() { return m_Data; }
    const std::uint8_t* data() const { return m_Data; }
    std::uint64_t size() const { return m_Size; }
    std::uint64_t capacity() const { return m_Capacity; }

    // Carried along by copies; the owner decides what it means.
    std::uint64_t GetUserValue() const { return m_UserValue; }
    void SetUserValue(std::uint64_t value) { m_UserValue = value; }

    // Exact; keeps the bytes in use.
    void Reserve(std::uint64_t capacity);
    // New bytes are unspecified; grows to at least twice the capacity.
    void Resize(std::uint64_t size);
    // Appends byteCount bytes and returns where they went.
    std::uint8_t* Append(const void* bytes, std::uint64_t byteCount);
    void Clear() { m_Size = 0; }

private:
    void CopyFrom(const AlignedByteBuffer& other);
    void Free();

    std::uint8_t* m_Data = nullptr;
    std::uint64_t m_Capacity = 0;
    std::uint64_t m_Size = 0;
    std::uint64_t m_UserValue = 0;
};
