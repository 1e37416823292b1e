#pragma once
// The kit's bit stream: bits most significant first, multi-byte fields
// big-endian. An n-bit value goes out as n right-aligned bits of its bytes
// taken least significant byte first (a 10-bit value: bits 7..0, then 9..8).
//
// Owned by one thread. Every read is bounded by the bits written or given:
// a read past the end returns false and leaves the read position unchanged,
// so a packet from a peer can never make it read outside its buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace NetKit
{

// Strings carry at most this many bytes; longer ones are refused on both
// sides, so a peer's length field cannot ask for more.
constexpr std::uint32_t kMaxStringBytes = 4096;

class BitStream
{
public:
    BitStream() = default;
    // Copies the bytes; the whole of them is readable.
    BitStream(const std::uint8_t* data, std::size_t bytes);
    // The first 'bits' bits of 'data' (its bytes past them are not read).
    static BitStream FromBits(const std::uint8_t* data, std::size_t bits);

    // Inline: a delta-packed state is mostly single bits.
    void WriteBit(bool bit)
    {
        const std::size_t byte = m_BitsWritten / 8;
        const unsigned used = static_cast<unsigned>(m_BitsWritten % 8);
        if (byte + 8 > m_Data.size())
            Grow(byte + 8);
        const unsigned kept = used == 0 ? 0u : (m_Data[byte] & (0xFF00u >> used));
        m_Data[byte] = static_cast<std::uint8_t>(bit ? kept | (0x80u >> used) : kept);
        ++m_BitsWritten;
    }
    // Writes the low 'bits' bits of 'value' in the kit's n-bit order.
    void WriteBits(std::uint32_t value, int bits);
    // The low 'count' bits (0-64) of 'value', most significant first: one
    // field of several values packed by the caller.
    void WriteBitField(std::uint64_t value, int count);
    void WriteU8(std::uint8_t value);
    void WriteU16(std::uint16_t value);
    void WriteU32(std::uint32_t value);
    void WriteU64(std::uint64_t value);
    void WriteFloat(float value);
    void WriteBytes(const void* data, std::size_t bytes);
    // Length as a 16-bit field, then the bytes; false (nothing written) for a
    // string longer than kMaxStringBytes.
    bool WriteString(const std::string& text);

    [[nodiscard]] bool ReadBit(bool& bit);
    [[nodiscard]] bool ReadBits(std::uint32_t& value, int bits);
    [[nodiscard]] bool ReadU8(std::uint8_t& value);
    [[nodiscard]] bool ReadU16(std::uint16_t& value);
    [[nodiscard]] bool ReadU32(std::uint32_t& value);
    [[nodiscard]] bool ReadU64(std::uint64_t& value);
    // The bits of the float as sent; callers that take values from peers
    // decide about NaN and infinity.
    [[nodiscard]] bool ReadFloat(float& value);
    [[nodiscard]] bool ReadBytes(void* data, std::size_t bytes);
    // Fails, leaving 'text' empty and the position unchanged, for a length
    // beyond kMaxStringBytes or beyond the unread bits.
    [[nodiscard]] bool ReadString(std::string& text);

    std::size_t GetNumberOfBitsUsed() const { return m_BitsWritten; }
    std::size_t GetNumberOfBytesUsed() const { return (m_BitsWritten + 7) / 8; }
    std::size_t GetReadOffset() const { return m_ReadOffset; }
    void SetReadOffset(std::size_t bits) { m_ReadOffset = bits < m_BitsWritten ? bits : m_BitsWritten; }
    std::size_t GetNumberOfUnreadBits() const { return m_BitsWritten - m_ReadOffset; }
    const std::uint8_t* GetData() const { return m_Data.data(); }
    void Reset();

private:
    friend class BitWriter;
    // The low 'count' bits (at most 57) of 'value', most significant first.
    void AppendBits(std::uint64_t value, int count);
    // Room for at least 'bytes' bytes; new bytes are zero.
    void Grow(std::size_t bytes);
    // The next 'count' bits (1-32) as a most-significant-first field; the
    // caller has checked that they are there.
    std::uint32_t TakeBits(int count);

    std::vector<std::uint8_t> m_Data;
    std::size_t m_BitsWritten = 0;
    std::size_t m_ReadOffset = 0;
};

// Appends fields to a stream with the write position held here (in a
// register across the calls) instead of in the stream: for runs of small
// fields, such as a packed state. The room for 'maxBits' is made when it
// starts; Finish hands the position back. Nothing else may write to the
// stream in between.
class BitWriter
{
public:
    BitWriter(BitStream& stream, std::size_t maxBits) : m_Stream(stream), m_Pos(stream.m_BitsWritten)
    {
        // Every field stores one 8-byte window from its first byte on.
        const std::size_t bytes = (m_Pos + maxBits) / 8 + 9;
        if (bytes > stream.m_Data.size())
            stream.Grow(bytes);
        m_Data = stream.m_Data.data();
    }
    // The low 'count' bits (1-57) of 'value', most significant first.
    void Put(std::uint64_t value, int count)
    {
        std::uint8_t* out = m_Data + m_Pos / 8;
        const unsigned used = static_cast<unsigned>(m_Pos % 8);
        const std::uint64_t field = value & ((std::uint64_t{1} << count) - 1u);
        const std::uint64_t kept = static_cast<std::uint64_t>(out[0] & (0xFF00u >> used)) << 56;
        const std::uint64_t window = kept | (field << (64 - used - static_cast<unsigned>(count)));
        for (int i = 0; i < 8; ++i)
            out[i] = static_cast<std::uint8_t>(window >> (56 - 8 * i));
        m_Pos += static_cast<std::size_t>(count);
    }
    void Finish() { m_Stream.m_BitsWritten = m_Pos; }

private:
    BitStream& m_Stream;
    std::uint8_t* m_Data = nullptr;
    std::size_t m_Pos;
};

} // namespace NetKit
