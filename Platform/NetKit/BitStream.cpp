#include "Platform/NetKit/BitStream.h"

#include <cstring>

namespace NetKit
{

BitStream::BitStream(const std::uint8_t* data, std::size_t bytes)
    : m_Data(data, data + bytes), m_BitsWritten(bytes * 8)
{
}

BitStream BitStream::FromBits(const std::uint8_t* data, std::size_t bits)
{
    BitStream stream(data, (bits + 7) / 8);
    stream.m_BitsWritten = bits;
    return stream;
}

void BitStream::Reset()
{
    // The buffer stays for the next message; only the bits counted are data.
    m_BitsWritten = 0;
    m_ReadOffset = 0;
}

void BitStream::Grow(std::size_t bytes)
{
    const std::size_t doubled = m_Data.size() * 2 + 64;
    m_Data.resize(bytes > doubled ? bytes : doubled);
}

void BitStream::AppendBits(std::uint64_t value, int count)
{
    // One 8-byte window for the whole field (at most 57 bits, so that it
    // fits beside the bits of the partial byte): state packing writes tens
    // of thousands of unaligned fields a message. The buffer keeps 8 bytes
    // beyond the last one in use, and the bytes the window covers past the
    // field hold no data.
    if (count <= 0)
        return;
    const std::size_t start = m_BitsWritten;
    const std::size_t first = start / 8;
    if (first + 8 > m_Data.size())
        Grow(first + 8);
    const int used = static_cast<int>(start % 8);
    std::uint8_t* out = m_Data.data() + first;
    const std::uint64_t field = value & ((std::uint64_t{1} << count) - 1u);
    const std::uint64_t kept = used == 0 ? 0 : static_cast<std::uint64_t>(out[0] & (0xFF00u >> used)) << 56;
    const std::uint64_t window = kept | (field << (64 - used - count));
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(window >> (56 - 8 * i));
    m_BitsWritten = start + static_cast<std::size_t>(count);
}

void BitStream::WriteBits(std::uint32_t value, int bits)
{
    for (int byte = 0; bits > 0; ++byte, bits -= 8)
        AppendBits((value >> (8 * byte)) & 0xFFu, bits < 8 ? bits : 8);
}

void BitStream::WriteBitField(std::uint64_t value, int count)
{
    if (count > 57)
    {
        AppendBits(value >> 32, count - 32);
        count = 32;
    }
    AppendBits(value, count);
}

void BitStream::WriteU8(std::uint8_t value)
{
    AppendBits(value, 8);
}

void BitStream::WriteU16(std::uint16_t value)
{
    AppendBits(value, 16);
}

void BitStream::WriteU32(std::uint32_t value)
{
    AppendBits(value, 32);
}

void BitStream::WriteU64(std::uint64_t value)
{
    AppendBits(value >> 32, 32);
    AppendBits(value & 0xFFFFFFFFu, 32);
}

void BitStream::WriteFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU32(bits);
}

void BitStream::WriteBytes(const void* data, std::size_t bytes)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
    if (m_BitsWritten % 8 == 0)
    {
        const std::size_t first = m_BitsWritten / 8;
        if (first + bytes + 8 > m_Data.size())
            Grow(first + bytes + 8);
        if (bytes > 0)
            std::memcpy(m_Data.data() + first, in, bytes);
        m_BitsWritten += bytes * 8;
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i)
        WriteU8(in[i]);
}

bool BitStream::WriteString(const std::string& text)
{
    if (text.size() > kMaxStringBytes)
        return false;
    WriteU16(static_cast<std::uint16_t>(text.size()));
    WriteBytes(text.data(), text.size());
    return true;
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadOffset >= m_BitsWritten)
        return false;
    bit = (m_Data[m_ReadOffset / 8] & (0x80u >> (m_ReadOffset % 8))) != 0;
    ++m_ReadOffset;
    return true;
}

std::uint32_t BitStream::TakeBits(int count)
{
    const std::size_t start = m_ReadOffset;
    const int used = static_cast<int>(start % 8);
    const std::uint8_t* in = m_Data.data() + start / 8;
    const int span = (used + count + 7) / 8;
    std::uint64_t window = 0;
    for (int i = 0; i < span; ++i)
        window |= static_cast<std::uint64_t>(in[i]) << (56 - 8 * i);
    m_ReadOffset = start + static_cast<std::size_t>(count);
    return static_cast<std::uint32_t>((window << used) >> (64 - count));
}

bool BitStream::ReadBits(std::uint32_t& value, int bits)
{
    if (bits < 0 || bits > 32 || GetNumberOfUnreadBits() < static_cast<std::size_t>(bits))
        return false;
    std::uint32_t result = 0;
    for (int byte = 0; bits > 0; ++byte, bits -= 8)
        result |= TakeBits(bits < 8 ? bits : 8) << (8 * byte);
    value = result;
    return true;
}

bool BitStream::ReadU8(std::uint8_t& value)
{
    if (GetNumberOfUnreadBits() < 8)
        return false;
    value = static_cast<std::uint8_t>(TakeBits(8));
    return true;
}

bool BitStream::ReadU16(std::uint16_t& value)
{
    if (GetNumberOfUnreadBits() < 16)
        return false;
    value = static_cast<std::uint16_t>(TakeBits(16));
    return true;
}

bool BitStream::ReadU32(std::uint32_t& value)
{
    if (GetNumberOfUnreadBits() < 32)
        return false;
    value = TakeBits(32);
    return true;
}

bool BitStream::ReadU64(std::uint64_t& value)
{
    if (GetNumberOfUnreadBits() < 64)
        return false;
    const std::uint64_t high = TakeBits(32);
    value = (high << 32) | TakeBits(32);
    return true;
}

bool BitStream::ReadFloat(float& value)
{
    std::uint32_t bits;
    if (!ReadU32(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    return true;
}

bool BitStream::ReadBytes(void* data, std::size_t bytes)
{
    if (GetNumberOfUnreadBits() / 8 < bytes)
        return false;
    auto* out = static_cast<std::uint8_t*>(data);
    for (std::size_t i = 0; i < bytes; ++i)
        (void)ReadU8(out[i]);
    return true;
}

bool BitStream::ReadString(std::string& text)
{
    text.clear();
    const std::size_t start = m_ReadOffset;
    std::uint16_t length = 0;
    if (!ReadU16(length) || length > kMaxStringBytes || GetNumberOfUnreadBits() / 8 < length)
    {
        m_ReadOffset = start;
        return false;
    }
    text.resize(length);
    (void)ReadBytes(text.data(), length);
    return true;
}

} // namespace NetKit
