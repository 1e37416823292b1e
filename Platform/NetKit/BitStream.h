#pragma once
// The kit's bit stream: bits most significant first, multi-byte fields
// big-endian. An n-bit value goes out as n right-aligned bits of its bytes
// taken least significant byte first (a 10-bit value: bits 7..0, then 9..8).
//
// Owned by one thread. Every read is bounded by the bits written or given:
// a read past the end returns false and leaves the read position unchanged,
// so a packet from a peer can never make it read outside its buffer.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Appends fields to a stream with the write position and the bits not yet
// stored held here (in registers across the calls) instead of in the
// stream: for runs of small fields, such as a packed state, each field is
// a few shifts and one 8-byte store, with no branch, so fields whose widths
// vary from call to call cost the same as any others. The room for
// 'maxBits' is made when it starts; Finish hands the position back.
// Nothing else may write to the stream in between.
class BitWriter
{
public:
    BitWriter(BitStream& stream, std::size_t maxBits) : m_Stream(stream)
    {
        const std::size_t start = stream.m_BitsWritten;
        // Whole 8-byte words from the first partial byte on.
        const std::size_t bytes = (start + maxBits) / 8 + 9;
        if (bytes > stream.m_Data.size())
            stream.Grow(bytes);
        m_Out = stream.m_Data.data() + start / 8;
        m_Used = static_cast<unsigned>(start % 8);
        m_Bits = static_cast<std::uint64_t>(m_Out[0] >> (8 - m_Used));
    }
    // The 'count' bits (1-57) of 'value', most significant first; its bits
    // above them are clear.
    void Put(std::uint64_t value, unsigned count)
    {
        // The bits from the partial byte on gather right-aligned (at most
        // 7 + 57 of them) and go out as one word; the position moves on by
        // the whole bytes they fill and the rest is stored again next time.
        m_Bits = (m_Bits << count) | value;
        m_Used += count;
        Store(m_Bits << (64 - m_Used));
        m_Out += m_Used / 8;
        m_Used %= 8;
    }
    // Every field is stored as it comes.
    void Finish() { m_Stream.m_BitsWritten = static_cast<std::size_t>(m_Out - m_Stream.m_Data.data()) * 8 + m_Used; }

private:
    // Most significant byte first, as one 8-byte store.
    void Store(std::uint64_t word)
    {
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
        std::memcpy(m_Out, &word, 8);
    }

    BitStream& m_Stream;
    std::uint8_t* m_Out;
    std::uint64_t m_Bits;
    unsigned m_Used;
};

} // namespace NetKit
