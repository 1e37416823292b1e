#include "Platform/NetKit/BitStream.h"

#include <cstring>

namespace NetKit
{

BitStream::BitStream(const std::uint8_t* data, std::size_t bytes)
    : m_Data(data, data + bytes), m_BitsWritten(bytes * 8)
{
}

void BitStream::Reset()
{
    m_Data.clear();
    m_BitsWritten = 0;
    m_ReadOffset = 0;
}

void BitStream::AppendBits(std::uint32_t value, int count)
{
    // Whole runs into the partial byte at a time: state packing writes
    // tens of thousands of unaligned fields a message.
    while (count > 0)
    {
        const int used = static_cast<int>(m_BitsWritten % 8);
        if (used == 0)
            m_Data.push_back(0);
        const int room = 8 - used;
        const int take = count < room ? count : room;
        const std::uint32_t chunk = (value >> (count - take)) & ((1u << take) - 1u);
        m_Data.back() = static_cast<std::uint8_t>(m_Data.back() | (chunk << (room - take)));
        count -= take;
        m_BitsWritten += static_cast<std::size_t>(take);
    }
}

void BitStream::WriteBit(bool bit)
{
    AppendBits(bit ? 1u : 0u, 1);
}

void BitStream::WriteBits(std::uint32_t value, int bits)
{
    for (int byte = 0; bits > 0; ++byte, bits -= 8)
        AppendBits((value >> (8 * byte)) & 0xFFu, bits < 8 ? bits : 8);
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

void BitStream::WriteFloat(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU32(bits);
}

void BitStream::WriteBytes(const void* data, std::size_t bytes)
{
    const auto* in = static_cast<const std::uint8_t*>(data);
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

bool BitStream::ReadBits(std::uint32_t& value, int bits)
{
    if (bits < 0 || bits > 32 || GetNumberOfUnreadBits() < static_cast<std::size_t>(bits))
        return false;
    std::uint32_t result = 0;
    for (int byte = 0; bits > 0; ++byte, bits -= 8)
    {
        const int count = bits < 8 ? bits : 8;
        std::uint32_t part = 0;
        for (int i = 0; i < count; ++i)
        {
            bool bit = false;
            (void)ReadBit(bit);
            part = (part << 1) | (bit ? 1u : 0u);
        }
        result |= part << (8 * byte);
    }
    value = result;
    return true;
}

bool BitStream::ReadU8(std::uint8_t& value)
{
    std::uint32_t v;
    if (!ReadBits(v, 8))
        return false;
    value = static_cast<std::uint8_t>(v);
    return true;
}

bool BitStream::ReadU16(std::uint16_t& value)
{
    if (GetNumberOfUnreadBits() < 16)
        return false;
    std::uint8_t hi = 0, lo = 0;
    (void)ReadU8(hi);
    (void)ReadU8(lo);
    value = static_cast<std::uint16_t>((hi << 8) | lo);
    return true;
}

bool BitStream::ReadU32(std::uint32_t& value)
{
    if (GetNumberOfUnreadBits() < 32)
        return false;
    std::uint16_t hi = 0, lo = 0;
    (void)ReadU16(hi);
    (void)ReadU16(lo);
    value = (static_cast<std::uint32_t>(hi) << 16) | lo;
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
