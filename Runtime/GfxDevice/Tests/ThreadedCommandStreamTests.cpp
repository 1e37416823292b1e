/*
 * Tests the writer and reader of render commands at both ends of a byte stream: which command IDs
 * may be written, and exactly which bytes each kind of record takes. The stream is either a fixed
 * ring, where written data must be published to be read and released to be written over, or a
 * growable buffer that serves as a recording. Reader and writer must agree on size, alignment and
 * order for every item, so several tests compare raw bytes or offsets and not just the values read
 * back.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Streams/ThreadedByteStream.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/threaded/ThreadedCommandStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <iterator>
#include <thread>
#include <vector>

namespace
{
constexpr std::int32_t kRingSize = 64 * 1024;

std::string Hex(const void* data, std::size_t size)
{
    return BytesToHex(data, size);
}

// The product alone repeats every 256 bytes; the shifted part adds one every 512 bytes, so two
// neighbouring chunks differ and a swapped or repeated one is noticed.
std::uint8_t PatternByte(std::uint32_t i)
{
    return static_cast<std::uint8_t>(i * 7u + (i >> 9));
}

std::vector<std::uint8_t> Pattern(std::uint32_t size)
{
    std::vector<std::uint8_t> block(size);
    for (std::uint32_t i = 0; i < size; ++i)
        block[i] = PatternByte(i);
    return block;
}

// The ring offset a reserved item landed on.
std::ptrdiff_t OffsetOf(const ThreadedByteStream& stream, const void* pointer)
{
    return static_cast<const char*>(pointer) - static_cast<const char*>(stream.GetBuffer());
}
}

TEST(ThreadedCommands, TableCoversEveryIdAndKeepsReservedIdsUnwritable)
{
    const std::uint32_t kReserved[] = {10002, 10022, 10023, 10024, 10025, 10028, 10029, 10039, 10044,
                                       10103, 10111, 10118, 10119, 10120, 10121, 10122, 10123, 10129,
                                       10130, 10131, 10132, 10133, 10134, 10135, 10136, 10137, 10161};
    int writable = 0;
    for (std::uint32_t id = kGfxCommandFirst; id <= kGfxCommandLast; ++id)
        writable += IsWritableGfxCommand(id) ? 1 : 0;
    // The count together with the loop below covers the whole table: if all 27 listed IDs are
    // refused and the number of writable ones is the rest, no other ID is refused.
    EXPECT_EQ(writable, static_cast<int>(kGfxCommandCount - std::size(kReserved)));
    for (std::uint32_t id : kReserved)
    {
        EXPECT_FALSE(IsWritableGfxCommand(id)) << id;
        EXPECT_EQ(GetGfxCommandName(id), nullptr) << id;
    }
    // The IDs just before and just after the range 10001 to 10176.
    EXPECT_FALSE(IsWritableGfxCommand(10000));
    EXPECT_FALSE(IsWritableGfxCommand(10177));

    struct Row
    {
        std::uint32_t id;
        const char* name;
        GfxCommandAfter after;
    };
    const Row kRows[] = {
        {10001, "InvalidateState", GfxCommandAfter::None},
        {10004, "Clear", GfxCommandAfter::Publish},
        {10073, "CreateSparseTexture", GfxCommandAfter::PublishWait},
        {10109, "UpdateBuffer", GfxCommandAfter::PublishData},
        {10149, "ResolveComputeProgramResources", GfxCommandAfter::PublishWait},
        {10176, "SetBackBufferColorDepthSurface", GfxCommandAfter::Publish},
    };
    for (const Row& row : kRows)
    {
        EXPECT_STREQ(GetGfxCommandName(row.id), row.name);
        EXPECT_EQ(GetGfxCommandAfter(row.id), row.after) << row.id;
    }
}

TEST(ThreadedCommands, ReservedIdIsRefusedAndWritesNothing)
{
    ThreadedByteStream stream(kStreamModeGrowable, 256);
    ThreadedCommandWriter writer(stream);
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(writer.WriteCommand(10002));
        EXPECT_FALSE(writer.WriteCommand(10177));
    }
    EXPECT_EQ(stream.GetAllocatedSize(), 0);
    EXPECT_TRUE(writer.WriteCommand(kGfxCmd_Flush));
    // Four bytes are the ID of the one accepted command, so the refused ones left nothing behind
    // and the writer still works after them.
    EXPECT_EQ(stream.GetAllocatedSize(), 4);
}

TEST(ThreadedCommandStream, ItemThatWouldPassTheRingEndStartsAtOffsetZero)
{
    ThreadedByteStream stream(kStreamModeThreaded, kRingSize);
    ThreadedCommandWriter writer(stream);
    ThreadedCommandReader reader(stream);
    // Leave 12 bytes before the end, then write a 16-byte 8-aligned item.
    const std::vector<std::uint8_t> filler(kRingSize - 12, 0x55);
    // Once written, published, read and released, the filler leaves the whole ring free with both
    // sides at offset 65524. Aligned to 8, the next item would start at 65528 and end at 65544,
    // past the 65536 bytes of the ring.
    writer.WriteBytes(filler.data(), static_cast<std::uint32_t>(filler.size()));
    writer.Publish();
    // With a null destination the bytes are only skipped.
    reader.ReadBytes(nullptr, static_cast<std::uint32_t>(filler.size()));
    reader.Release();

    struct Pair
    {
        std::uint64_t a;
        std::uint64_t b;
    };
    writer.WriteItem(Pair{0x1122334455667788ull, 0x99AABBCCDDEEFF00ull});
    writer.WriteU32(kGfxCmd_InvalidateState);
    writer.Publish();
    const void* probe = stream.GetBuffer();
    // The two 64-bit values lie at offset 0 in little-endian order, followed by the command ID
    // 10001, which is 0x2711, as 11 27 00 00.
    EXPECT_EQ(Hex(probe, 20), "887766554433221100ffeeddccbbaa9911270000");

    // The reader has to make the same jump to offset 0 as the writer, or it would read the unused
    // bytes at the end of the ring.
    const Pair read = reader.ReadItem<Pair>();
    EXPECT_EQ(read.a, 0x1122334455667788ull);
    EXPECT_EQ(read.b, 0x99AABBCCDDEEFF00ull);
    EXPECT_EQ(reader.ReadCommand(), static_cast<std::uint32_t>(kGfxCmd_InvalidateState));
}

TEST(ThreadedCommandStream, BlockLargerThanTheRingGoesAsLengthChunksAndMarkers)
{
    // 80 times the size of the ring.
    constexpr std::uint32_t kSize = 5u * 1024u * 1024u;
    const std::vector<std::uint8_t> block = Pattern(kSize);
    ThreadedByteStream stream(kStreamModeThreaded, kRingSize);
    ThreadedCommandWriter writer(stream);

    // The consumer side runs on one plain thread; the ring is far smaller
    // than the block, so the writer only finishes when every chunk is read.
    std::thread producer([&] {
        writer.WriteCommand(kGfxCmd_SetComputeBufferData);
        writer.WriteBufferData(block.data(), kSize, false);
    });

    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), static_cast<std::uint32_t>(kGfxCmd_SetComputeBufferData));
    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), kSize);
    std::uint32_t chunks = 0;
    // Mismatches are counted and checked after the join. A fatal assertion inside the loop would
    // leave the test with the thread still joinable, which ends the whole process.
    std::uint32_t wrongMarkers = 0;
    std::uint32_t wrongBytes = 0;
    for (std::uint32_t offset = 0; offset < kSize; offset += kStreamedChunkSize)
    {
        // The pointer leads into the ring itself, so the bytes must be compared before the release
        // below lets the producer write over them.
        const auto* chunk = static_cast<const std::uint8_t*>(stream.GetReadDataPointer(kStreamedChunkSize, 1));
        for (std::uint32_t i = 0; i < kStreamedChunkSize; ++i)
            wrongBytes += chunk[i] != PatternByte(offset + i) ? 1u : 0u;
        wrongMarkers += stream.ReadValue<std::uint32_t>() != kStreamChunkMarker ? 1u : 0u;
        // Without a release in each round the ring would fill up, the producer would wait for
        // space and the join would never return.
        stream.ReadReleaseData();
        ++chunks;
    }
    producer.join();
    // 5242880 bytes in chunks of 4096.
    EXPECT_EQ(chunks, 1280u);
    EXPECT_EQ(wrongMarkers, 0u);
    EXPECT_EQ(wrongBytes, 0u);
}

TEST(ThreadedCommandStream, BufferDataRuleChoosesAddressInlineOrStreamed)
{
    struct Case
    {
        const char* name;
        std::uint32_t size;
        bool byAddress;
        bool recording;
        std::int32_t expectedBytes;  // written after the id
    };
    // 32768 bytes, the largest block that still goes inline on the ring; one more byte switches to
    // chunks.
    constexpr std::uint32_t kHalf = kRingSize / 2;
    const Case kCases[] = {
        // the 8-aligned address after the 4-byte id: four bytes of padding first
        {"by address", 1000, true, false, 12},
        {"half the ring inline", kHalf, false, false, static_cast<std::int32_t>(kHalf)},
        // length, eight full chunks and one of 4 bytes, each with its marker
        {"one byte more streamed", kHalf + 1, false, false, static_cast<std::int32_t>(4 + kHalf + 4 + 9 * 4)},
        {"recording keeps it inline", kHalf + 1, false, true, static_cast<std::int32_t>(kHalf + 4)},
    };
    for (const Case& c : kCases)
    {
        const std::vector<std::uint8_t> block = Pattern(c.size);
        ThreadedByteStream ring(kStreamModeThreaded, kRingSize);
        ThreadedByteStream recording(kStreamModeGrowable, 1024);
        ThreadedByteStream& stream = c.recording ? recording : ring;
        ThreadedCommandWriter writer(ring);
        // The writer is made on the ring and then pointed at the stream under test; the flag tells
        // it that this is a recording.
        writer.SetStream(stream, c.recording);
        ThreadedCommandReader reader(stream);

        // Writing and reading share one thread here. That works because even the streamed case,
        // 32812 bytes plus two IDs, fits in the 64 KB ring, so the writer need not wait for a
        // reader.
        writer.WriteCommand(kGfxCmd_UploadTexture2D);
        writer.WriteBufferData(block.data(), c.size, c.byAddress);
        // Everything is published: a record goes on right after the data.
        writer.WriteCommand(kGfxCmd_Flush);
        writer.Publish();

        if (c.recording)
        {
            EXPECT_EQ(stream.GetAllocatedSize(), 4 + c.expectedBytes + 4) << c.name;
        }
        EXPECT_EQ(reader.ReadCommand(), static_cast<std::uint32_t>(kGfxCmd_UploadTexture2D)) << c.name;
        std::vector<std::uint8_t> read(c.size);
        if (c.byAddress)
        {
            // Only the pointer travelled through the stream, so the reader gets the writer's own
            // block back, which has to stay alive until then.
            EXPECT_EQ(reader.ReadBufferData(nullptr, c.size, true, false), block.data()) << c.name;
        }
        else
        {
            reader.ReadBufferData(read.data(), c.size, false, c.recording);
        }
        // Read as a raw item, not through ReadCommand, because its address is needed: it shows
        // that the reader used up exactly the ID and the expected bytes.
        const void* next = reader.ReadItem(4);
        EXPECT_EQ(OffsetOf(stream, next), 4 + c.expectedBytes) << c.name;
        EXPECT_EQ(*static_cast<const std::uint32_t*>(next), static_cast<std::uint32_t>(kGfxCmd_Flush)) << c.name;
        if (!c.byAddress)
        {
            EXPECT_EQ(read, block) << c.name;
        }
    }
}

TEST(ThreadedCommandStream, NameRecordsCarryLengthPlusOneRoundedToFour)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* hex;
    };
    // Command ID, texture ID 7, length with the closing zero, then the text filled up with zeros:
    // "abcd" counts 5 and takes 8 bytes, while "abc" counts 4 and needs no filling.
    const Case kCases[] = {
        {"empty name is one 4-byte item", "", "b9270000" "07000000" "01000000" "00000000"},
        {"three letters fill one item", "abc", "b9270000" "07000000" "04000000" "61626300"},
        {"four letters need two items", "abcd", "b9270000" "07000000" "05000000" "6162636400000000"},
    };
    for (const Case& c : kCases)
    {
        ThreadedByteStream stream(kStreamModeGrowable, 256);
        ThreadedCommandWriter writer(stream);
        writer.WriteTextureName(7, c.text);
        EXPECT_EQ(Hex(stream.GetBuffer(), static_cast<std::size_t>(stream.GetAllocatedSize())), c.hex) << c.name;
    }

    // Surfaces, buffers and programs: a 16-byte 8-aligned head after the id.
    ThreadedByteStream stream(kStreamModeGrowable, 256);
    ThreadedCommandWriter writer(stream);
    writer.WriteObjectName(kGfxCmd_SetBufferName, 0x0102030405060708ull, "vb");
    // The padding before the head and its last four bytes are never read.
    const auto* bytes = static_cast<const std::uint8_t*>(stream.GetBuffer());
    // 4 bytes of ID, 4 of padding up to the 8-aligned head, 16 of head, and 4 for "vb" with its
    // zero and one byte of filling.
    ASSERT_EQ(stream.GetAllocatedSize(), 28);
    EXPECT_EQ(Hex(bytes, 4), "bb270000");
    // The object value in little-endian order, then the length 3 for two letters and the closing
    // zero.
    EXPECT_EQ(Hex(bytes + 8, 12), "0807060504030201" "03000000");
    EXPECT_EQ(Hex(bytes + 24, 4), "76620000");
}
