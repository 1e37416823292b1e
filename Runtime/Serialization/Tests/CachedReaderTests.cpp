/*
 * Checks the read and write cursors that work block by block over memory stores, either one array
 * or a list of 256-byte blocks. Reading runs from BeginRead to EndRead, which returns the position
 * and unlocks the block; writing runs from BeginWrite to FinishWrite, which cuts the store to the
 * bytes written. The tests place values across block borders and past range ends, then compare
 * bytes, positions, lock counts and logged messages.
 */
#include "Runtime/Serialization/CachedReader.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Some tests compare the logged text in full, so a change to the reader's message has to be made
// here too.
const char kCorruptMessage[] =
    "The file 'MemoryStream' is corrupted! Remove it and launch orvan again!\n[Position out of bounds!]";

// Bytes 0, 1, 2, ... (mod 251, so that block-sized patterns do not repeat).
dynamic_array<std::uint8_t> MakeCountingBytes(std::size_t size)
{
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size);
    // Byte 256 is 5 where byte 0 is 0, so data taken from the right offset of the wrong block does
    // not match.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i % 251);
    return bytes;
}

std::uint32_t CountingValue32(std::size_t at)
{
    // Built from the counting rule and not from the store, so it is an independent expectation.
    // For offset 255 the bytes are 4, 5, 6, 7.
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = std::uint8_t((at + i) % 251);
    std::uint32_t value;
    std::memcpy(&value, b, 4);
    return value;
}
} // namespace

TEST(CachedReader, ValueStraddlingBlocksComesFromBothAndLeavesCursorInTheNextBlock)
{
    dynamic_array<std::uint8_t> bytes = MakeCountingBytes(600);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    reader.BeginRead(&cache, 0, bytes.size());
    // One byte of block 0 is left, so the 4-byte value takes 1 byte from there and 3 from block 1.
    reader.Skip(255);
    std::uint32_t value = 0;
    reader.Read(value);
    EXPECT_EQ(value, CountingValue32(255));
    EXPECT_EQ(reader.GetPosition(), 259u);
    // The cursor stands 3 bytes into block 1: the next byte is byte 259.
    std::uint8_t next = 0;
    reader.Read(next);
    EXPECT_EQ(next, 259 % 251);
    EXPECT_EQ(reader.EndRead(), 260u);
    EXPECT_FALSE(reader.IsOutOfBounds());
    EXPECT_EQ(cache.GetLockCount(), 0);
}

TEST(CachedReader, ReadsOfEverySizeAndStartMatchTheStore)
{
    // Large reads bypass the blocks; whatever the route, the bytes and the
    // position afterwards must be those of the store.
    dynamic_array<std::uint8_t> bytes = MakeCountingBytes(2000);
    // Among the cases, {0, 256} ends exactly on a block border, {255, 2} lies across one, and {1,
    // 1999} and {1999, 1} end with the store.
    const struct
    {
        std::uint64_t start, size;
    } kCases[] = {{0, 1}, {3, 256}, {0, 256}, {0, 512}, {10, 700}, {256, 1000}, {255, 2}, {1, 1999}, {1999, 1}};
    for (const auto& c : kCases)
    {
        MemoryCacheReader cache(bytes);
        CachedReader reader;
        reader.BeginRead(&cache, 0, bytes.size());
        reader.Skip(c.start);
        std::vector<std::uint8_t> out(c.size);
        reader.Read(out.data(), c.size);
        EXPECT_EQ(0, std::memcmp(out.data(), bytes.data() + c.start, c.size)) << c.start << "+" << c.size;
        EXPECT_EQ(reader.GetPosition(), c.start + c.size) << c.start << "+" << c.size;
        // Cases that end at 2000 have no next byte; reading one would mark the reader out of
        // bounds and fail the check below.
        if (c.start + c.size < bytes.size())
        {
            // One more read shows that the cursor's block agrees with the position it reports,
            // whichever route the large read took.
            std::uint8_t next = 0;
            reader.Read(next);
            EXPECT_EQ(next, bytes[c.start + c.size]) << c.start << "+" << c.size;
        }
        reader.EndRead();
        EXPECT_FALSE(reader.IsOutOfBounds());
        EXPECT_EQ(cache.GetLockCount(), 0);
    }
}

TEST(CachedReader, ReadPastRangeEndInsideStoreLogsOnceAndYieldsZeros)
{
    dynamic_array<std::uint8_t> bytes = MakeCountingBytes(600);
    MemoryCacheReader cache(bytes);
    ScopedLogCapture log;
    CachedReader reader;
    // The range ends inside block 1, well before the store does.
    reader.BeginRead(&cache, 256, 10);
    // The cursor is now at 266, the end of the range, while the store goes on to 600, so only the
    // range's end can stop the next read.
    reader.Skip(10);
    // The store holds 15 at offset 266, so a result of 0 comes neither from the store nor from
    // this starting value.
    std::uint8_t byte = 0xFF;
    reader.Read(byte);
    EXPECT_EQ(byte, 0);
    EXPECT_TRUE(reader.IsOutOfBounds());
    std::uint32_t later = 0xFFFFFFFF;
    reader.Read(later);
    EXPECT_EQ(later, 0u);
    // Two reads failed but one message is logged: after the first failure the reader gives zeros
    // without reporting again.
    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{kCorruptMessage});
    // EndRead still answers the position and unlocks the block.
    EXPECT_EQ(reader.EndRead(), 266u);
    EXPECT_EQ(cache.GetLockCount(), 0);
}

TEST(CachedReader, OneSlowReadCanFailTwoTestsInOrder)
{
    // A range that claims more than the store holds; a positional read from
    // before its start that also ends past the store.
    dynamic_array<std::uint8_t> bytes = MakeCountingBytes(260);
    MemoryCacheReader cache(bytes);
    ScopedLogCapture log;
    CachedReader reader;
    reader.BeginRead(&cache, 256, 100);
    // The value covers bytes 254 to 261. It begins before the range's start at 256 and ends past
    // the store's 260 bytes, so each test logs its own message; the range's claimed end at 356 is
    // not reached.
    EXPECT_EQ(reader.ReadAt64(254), 0u);
    EXPECT_EQ(log.GetMessages(), (std::vector<std::string>{kCorruptMessage, kCorruptMessage}));
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.EndRead();
}

TEST(CachedReader, PositionalReadsLeaveTheCursorBehindTheValue)
{
    dynamic_array<std::uint8_t> bytes = MakeCountingBytes(1000);
    MemoryCacheReader cache(bytes);
    CachedReader reader;
    reader.BeginRead(&cache, 0, bytes.size());
    EXPECT_EQ(reader.ReadAt32(700), CountingValue32(700));
    EXPECT_EQ(reader.GetPosition(), 704u);
    // Positional reads may go backwards, here from block 2 to block 0.
    EXPECT_EQ(reader.ReadAt32(10), CountingValue32(10));
    EXPECT_EQ(reader.GetPosition(), 14u);
    // 511 is the last byte of block 1, so the 2-byte read after it takes 9 from that block and 10
    // from block 2.
    EXPECT_EQ(reader.ReadAt8(511), 511 % 251);
    EXPECT_EQ(reader.ReadAt16(511), std::uint16_t((511 % 251) | ((512 % 251) << 8)));
    reader.EndRead();
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(CachedReader, AlignRoundsTheAbsolutePositionUp)
{
    dynamic_array<std::uint8_t> bytes = MakeCountingBytes(600);
    const struct
    {
        // Positions already on a multiple of 4 stay, 0 included; 257 and 259 both go to 260,
        // inside block 1.
        std::uint64_t at, expected;
    } kCases[] = {{5, 8}, {8, 8}, {257, 260}, {259, 260}, {0, 0}};
    for (const auto& c : kCases)
    {
        MemoryCacheReader cache(bytes);
        CachedReader reader;
        reader.BeginRead(&cache, 0, bytes.size());
        reader.Skip(c.at);
        reader.Align();
        EXPECT_EQ(reader.GetPosition(), c.expected) << c.at;
        reader.EndRead();
    }
}

TEST(CachedReader, EmptyStoreReadsZerosWithTheMessage)
{
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    MemoryCacheReader cache(bytes);
    ScopedLogCapture log;
    CachedReader reader;
    reader.BeginRead(&cache, 0, 0);
    // Starts at 7 to show that a failed read writes zero and does not leave the variable alone.
    std::int32_t value = 7;
    reader.Read(value);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(reader.IsOutOfBounds());
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));
    reader.EndRead();
}

TEST(CachedWriter, ExactBlockMovesOnAtOnceAndFinishTrimsTheArray)
{
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cache(bytes);
    CachedWriter writer;
    writer.BeginWrite(&cache);
    dynamic_array<std::uint8_t> source = MakeCountingBytes(256);
    writer.Write(source.data(), 256);
    // The cursor never rests at a block end: block 1 is already handed out.
    EXPECT_EQ(bytes.size(), 512u);
    EXPECT_EQ(writer.GetPosition(), 256u);
    // Finishing drops the unused second block: the size goes from 512 back to 256, and the
    // capacity with it.
    EXPECT_TRUE(writer.FinishWrite());
    EXPECT_EQ(bytes.size(), 256u);
    EXPECT_EQ(bytes.capacity(), 256u);
    EXPECT_EQ(0, std::memcmp(bytes.data(), source.data(), 256));
    EXPECT_EQ(cache.GetLockCount(), 0);
}

TEST(CachedWriter, AlignWritesZerosToTheNextMultipleOfFour)
{
    dynamic_array<std::uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter cache(bytes);
    CachedWriter writer;
    writer.BeginWrite(&cache);
    const std::uint8_t five[5] = {1, 2, 3, 4, 5};
    writer.Write(five, 5);
    // Five bytes take three zeros to reach 8; the second call finds the position aligned and adds
    // nothing.
    writer.Align();
    writer.Align();
    EXPECT_TRUE(writer.FinishWrite());
    const std::vector<std::uint8_t> expected = {1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), expected);
}

TEST(CachedWriter, ValuesAcrossBlocksReadBackThroughBothCacheKinds)
{
    // Odd-sized pieces put values across every block boundary; both writer
    // caches must hold the same stream and read back identically.
    std::vector<std::uint8_t> expected;
    dynamic_array<std::uint8_t> memory(kMemTempAlloc);
    MemoryCacheWriter memoryCache(memory);
    BlockMemoryCacheWriter blockCache(kMemTempAlloc);
    CachedWriter toMemory;
    CachedWriter toBlocks;
    toMemory.BeginWrite(&memoryCache);
    toBlocks.BeginWrite(&blockCache);
    // A round writes 1 + 8 = 9 bytes, 2700 in all, so the values start at shifting offsets within
    // the blocks.
    for (std::uint32_t i = 0; i < 300; ++i)
    {
        const std::uint8_t small = std::uint8_t(i);
        const std::uint64_t large = 0x0102030405060708ull * (i + 1);
        toMemory.Write(small);
        toMemory.Write(large);
        toBlocks.Write(small);
        toBlocks.Write(large);
        expected.push_back(small);
        // The expected bytes are taken in native order, which is how the writer stores a value.
        const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(&large);
        expected.insert(expected.end(), p, p + 8);
    }
    EXPECT_TRUE(toMemory.FinishWrite());
    EXPECT_TRUE(toBlocks.FinishWrite());
    ASSERT_EQ(memory.size(), expected.size());
    EXPECT_EQ(0, std::memcmp(memory.data(), expected.data(), expected.size()));
    EXPECT_EQ(blockCache.GetStoreLength(), expected.size());
    // 2700 / 256 + 1 = 11 blocks, the last of them holding 140 bytes.
    EXPECT_EQ(blockCache.GetBlockCount(), expected.size() / 256 + 1);

    // The length is passed along with the blocks because they cannot tell by themselves where the
    // data in the last one ends.
    MemoryCacherReadBlocks blocks(blockCache.GetBlocks(), blockCache.GetStoreLength(), 256);
    CachedReader reader;
    reader.BeginRead(&blocks, 0, blocks.GetStoreLength());
    std::vector<std::uint8_t> back(expected.size());
    for (std::size_t i = 0; i < back.size(); ++i)
        reader.Read(back[i]);
    EXPECT_EQ(back, expected);
    reader.EndRead();
    EXPECT_FALSE(reader.IsOutOfBounds());
}

TEST(BlockMemoryCacheWriter, LengthOfTwoBlocksKeepsAnEmptyThirdThatReadersNeverShow)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    CachedWriter writer;
    writer.BeginWrite(&cache);
    dynamic_array<std::uint8_t> source = MakeCountingBytes(512);
    writer.Write(source.data(), source.size());
    EXPECT_TRUE(writer.FinishWrite());
    // The cursor moves on as soon as a block is full, so 512 bytes leave 512 / 256 + 1 = 3 blocks.
    EXPECT_EQ(cache.GetBlockCount(), 3u);
    EXPECT_EQ(cache.GetLockCount(), 0);

    MemoryCacherReadBlocks blocks(cache.GetBlocks(), 512, 256);
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    blocks.AcquireBlock(1, &begin, &end);
    EXPECT_EQ(end - begin, 256);
    // Block 2 starts at 512, which is the store's length, so the reader's view of it is empty
    // although the block exists.
    blocks.AcquireBlock(2, &begin, &end);
    EXPECT_EQ(end - begin, 0);

    // A direct read over both blocks, and a read past the length.
    std::vector<std::uint8_t> out(512);
    blocks.ReadRange(out.data(), 0, 512);
    EXPECT_EQ(0, std::memcmp(out.data(), source.data(), 512));
    ScopedLogCapture log;
    CachedReader reader;
    reader.BeginRead(&blocks, 0, 512);
    // Puts the cursor exactly at the end, so the very next byte is the first one out of reach.
    reader.Skip(512);
    std::uint8_t past = 0xFF;
    reader.Read(past);
    EXPECT_EQ(past, 0);
    EXPECT_TRUE(reader.IsOutOfBounds());
    reader.EndRead();
}

TEST(CacheBases, AddressOfMemoryIsOnlyGivenByContiguousStores)
{
    dynamic_array<std::uint8_t> bytes = MakeCountingBytes(16);
    MemoryCacheReader reader(bytes);
    EXPECT_EQ(reader.GetAddressOfMemory(), bytes.data());

    ScopedLogCapture log;
    MemoryCacheWriter memoryWriter(bytes);
    BlockMemoryCacheWriter blockWriter(kMemTempAlloc);
    // The memory writer gives null even though its store is a single array: both writers answer
    // through their shared base, which logs one message per call.
    EXPECT_EQ(memoryWriter.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(blockWriter.GetAddressOfMemory(), nullptr);
    EXPECT_EQ(log.GetMessages(),
              (std::vector<std::string>{"GetAddressOfMemory called on CacheWriterBase which does not support it",
                                        "GetAddressOfMemory called on CacheWriterBase which does not support it"}));
}
