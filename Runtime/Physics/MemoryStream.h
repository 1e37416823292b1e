#pragma once
// The in-memory stream collision cooking writes into and the kit reads
// collision meshes from. Made around a caller's buffer, it reads that buffer
// and never frees it; made empty, it owns a buffer (label File) that grows
// as bytes are written. Not shared between threads.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>

class MemoryStream final : public PhysicsKit::OutputStream, public PhysicsKit::InputStream
{
public:
    // With a buffer: reads its length bytes. Without: owns length bytes.
    MemoryStream(std::uint8_t* buffer, std::uint32_t length);
    ~MemoryStream();
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    std::uint32_t Write(const void* source, std::uint32_t count);
    // Copies at most the bytes held past the read position: the wrapped
    // buffer's length, or what was written into an owned one.
    std::uint32_t Read(void* destination, std::uint32_t count);

    std::uint32_t write(const void* source, std::uint32_t count) override { return Write(source, count); }
    std::uint32_t read(void* destination, std::uint32_t count) override { return Read(destination, count); }

    const std::uint8_t* GetData() const { return m_Buffer; }
    std::uint32_t GetWrittenLength() const { return m_Written; }
    std::uint32_t GetCapacity() const { return m_Capacity; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    bool m_OwnsBuffer;
    std::uint32_t m_ReadPosition = 0;
    std::uint32_t m_Written = 0;
    std::uint32_t m_Capacity;
    std::uint8_t* m_Buffer;
};
