#include "Platform/NetKit/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>

using NetKit::BitStream;

TEST(BitStream, NBitValuesGoLowByteFirstMostSignificantBitFirst)
{
    // A 10-bit value: bits 7..0, then bits 9..8.
    BitStream stream;
    stream.WriteBits(0x2A5, 10); // 10 1010 0101
    ASSERT_EQ(stream.GetNumberOfBitsUsed(), 10u);
    EXPECT_EQ(stream.GetData()[0], 0xA5);
    EXPECT_EQ(stream.GetData()[1], 0x80); // bits 9..8 = 10
    std::uint32_t back = 0;
    ASSERT_TRUE(stream.ReadBits(back, 10));
    EXPECT_EQ(back, 0x2A5u);
}

TEST(BitStream, FieldsAreBigEndianAndReadsStopAtTheEnd)
{
    BitStream stream;
    stream.WriteBit(true);
    stream.WriteU16(0x1234);
    stream.WriteU32(0xDEADBEEF);
    stream.WriteFloat(1.5f);
    bool bit = false;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    float f = 0;
    ASSERT_TRUE(stream.ReadBit(bit));
    ASSERT_TRUE(stream.ReadU16(u16));
    ASSERT_TRUE(stream.ReadU32(u32));
    ASSERT_TRUE(stream.ReadFloat(f));
    EXPECT_TRUE(bit);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(f, 1.5f);
    EXPECT_FALSE(stream.ReadBit(bit));
    EXPECT_FALSE(stream.ReadU32(u32));

    BitStream bytes;
    bytes.WriteU32(0x01020304);
    EXPECT_EQ(bytes.GetData()[0], 1);
    EXPECT_EQ(bytes.GetData()[3], 4);
}

TEST(BitStream, StringsRoundTripAndRefuseLengthsBeyondLimitOrPacket)
{
    BitStream stream;
    const std::string withNul("a\0b", 3);
    ASSERT_TRUE(stream.WriteString(withNul));
    EXPECT_FALSE(stream.WriteString(std::string(NetKit::kMaxStringBytes + 1, 'x')));
    ASSERT_TRUE(stream.WriteString(std::string(NetKit::kMaxStringBytes, 'y')));
    std::string text;
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text, withNul);
    ASSERT_TRUE(stream.ReadString(text));
    EXPECT_EQ(text.size(), NetKit::kMaxStringBytes);

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> packet;
    };
    const Case kCases[] = {
        {"length past the packet", {0x00, 0x05, 'a', 'b'}},
        {"length past the limit", {0x10, 0x01, 'a'}},
        {"half a length field", {0x00}},
    };
    for (const Case& c : kCases)
    {
        BitStream in(c.packet.data(), c.packet.size());
        std::string out = "stale";
        EXPECT_FALSE(in.ReadString(out)) << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_EQ(in.GetReadOffset(), 0u) << c.name;
    }
}

TEST(BitStream, FieldsAtEveryBitOffsetMatchBitByBitWritingAndSurviveReuse)
{
    // The same bits written one at a time are the reference for the wide
    // writers, at each of the eight offsets and after a reset that leaves
    // the old bytes in the buffer.
    BitStream reused;
    for (int offset = 0; offset < 8; ++offset)
    {
        reused.Reset();
        for (int i = 0; i < 300; ++i)
            reused.WriteU8(0xFF);
        reused.Reset();
        BitStream expected;
        for (int i = 0; i < offset; ++i)
        {
            reused.WriteBit(i % 2 == 0);
            expected.WriteBit(i % 2 == 0);
        }
        const std::uint64_t field = 0x1F0E0D0C0B0A09ull;
        reused.WriteBitField(field, 57);
        reused.WriteU32(0x80000001u);
        const std::uint8_t bytes[] = {1, 2, 3};
        reused.WriteBytes(bytes, 3);
        for (int bit = 56; bit >= 0; --bit)
            expected.WriteBit(((field >> bit) & 1u) != 0);
        for (int bit = 31; bit >= 0; --bit)
            expected.WriteBit(((0x80000001u >> bit) & 1u) != 0);
        for (std::uint8_t byte : bytes)
            for (int bit = 7; bit >= 0; --bit)
                expected.WriteBit(((byte >> bit) & 1u) != 0);
        ASSERT_EQ(reused.GetNumberOfBitsUsed(), expected.GetNumberOfBitsUsed()) << offset;
        EXPECT_EQ(0, std::memcmp(reused.GetData(), expected.GetData(), expected.GetNumberOfBytesUsed())) << offset;

        for (int i = 0; i < offset; ++i)
        {
            bool bit = false;
            ASSERT_TRUE(reused.ReadBit(bit));
        }
        std::uint64_t high = 0;
        for (int i = 0; i < 25; ++i)
        {
            bool bit = false;
            ASSERT_TRUE(reused.ReadBit(bit));
            high = (high << 1) | (bit ? 1u : 0u);
        }
        std::uint32_t low = 0, word = 0;
        ASSERT_TRUE(reused.ReadU32(low) && reused.ReadU32(word));
        EXPECT_EQ((high << 32) | low, field) << offset;
        EXPECT_EQ(word, 0x80000001u);
    }
}

TEST(BitStream, WriterPutsWhatSingleBitsWould)
{
    // Fields of every width from every start bit, crossing and meeting the
    // writer's 64-bit words, into a buffer that held set bits before.
    for (int offset = 0; offset < 8; ++offset)
    {
        BitStream written, expected;
        for (int i = 0; i < 64; ++i)
            written.WriteU8(0xFF);
        written.Reset();
        for (int i = 0; i < offset; ++i)
        {
            written.WriteBit(true);
            expected.WriteBit(true);
        }
        std::uint64_t value = 0x9E3779B97F4A7C15ull;
        NetKit::BitWriter writer(written, 57 * 57);
        for (unsigned count = 1; count <= 57; ++count)
        {
            value = value * 6364136223846793005ull + 1442695040888963407ull;
            value &= ~std::uint64_t{0} >> (64 - count);
            writer.Put(value, count);
            for (int bit = static_cast<int>(count) - 1; bit >= 0; --bit)
                expected.WriteBit(((value >> bit) & 1u) != 0);
        }
        writer.Finish();
        ASSERT_EQ(written.GetNumberOfBitsUsed(), expected.GetNumberOfBitsUsed()) << offset;
        EXPECT_EQ(0, std::memcmp(written.GetData(), expected.GetData(), expected.GetNumberOfBytesUsed())) << offset;
    }
}
