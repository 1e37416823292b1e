#include "Runtime/Core/Streams/ThreadedByteStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <thread>
#include <vector>

namespace
{
// Spins until the predicate holds: waits for an event of another thread,
// never for time.
template <typename Predicate>
void SpinUntil(Predicate predicate)
{
    while (!predicate())
        std::this_thread::yield();
}

// The byte at position i of the block number n: both sides regenerate it.
std::uint8_t PatternByte(std::uint32_t n, std::uint32_t i)
{
    return static_cast<std::uint8_t>((n * 131u + i * 7u + (i >> 8)) ^ (n >> 3));
}
}

TEST(ThreadedByteStream, ValueThatWouldPassTheEndMovesToOffsetZeroOnBothSides)
{
    struct Case
    {
        const char* name;
        std::int32_t prefixBytes;  // written and consumed before the value
    };
    constexpr Case kCases[] = {
        {"passes by 1", 13},
        {"passes by 2", 14},
        {"passes by 3", 15},
        {"ends exactly at the end (no wrap)", 12},
    };
    for (const Case& c : kCases)
    {
        ThreadedByteStream stream(kStreamModeThreaded, 16);
        char* buffer = static_cast<char*>(stream.GetBuffer());
        std::vector<char> prefix(static_cast<std::size_t>(c.prefixBytes), 'p');
        stream.WriteBytes(prefix.data(), c.prefixBytes);
        stream.WriteSubmitData();
        std::vector<char> readPrefix(prefix.size());
        stream.ReadBytes(readPrefix.data(), c.prefixBytes);
        stream.ReadReleaseData();

        const bool wraps = c.prefixBytes + 4 > 16;
        void* written = stream.GetWriteDataPointer(4, 1);
        const std::uint32_t value = 0xA1B2C3D4u;
        std::memcpy(written, &value, 4);
        stream.WriteSubmitData();
        EXPECT_EQ(written, wraps ? buffer : buffer + c.prefixBytes) << c.name;

        const void* read = stream.GetReadDataPointer(4, 1);
        EXPECT_EQ(read, written) << c.name;
        std::uint32_t readValue = 0;
        std::memcpy(&readValue, read, 4);
        EXPECT_EQ(readValue, value) << c.name;
        stream.ReadReleaseData();
    }
}

TEST(ThreadedByteStream, ValuesArePlacedByTheirAlignment)
{
    ThreadedByteStream stream(kStreamModeGrowable, 0);
    stream.WriteValue<std::uint8_t>(1);    // offset 0..1
    stream.WriteValue<std::uint32_t>(2);   // 32-bit values are packed: 1..5
    stream.WriteValue<std::uint64_t>(3);   // 64-bit values go to a multiple of 8: 8..16
    stream.WriteValue<const void*>(&stream);  // pointers as well: 16..24
    stream.WriteValue<std::uint16_t>(4);   // 24..26
    EXPECT_EQ(stream.GetAllocatedSize(), 26);
    stream.WriteSubmitData();

    EXPECT_EQ(stream.ReadValue<std::uint8_t>(), 1);
    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 2u);
    EXPECT_EQ(stream.ReadValue<std::uint64_t>(), 3u);
    EXPECT_EQ(stream.ReadValue<const void*>(), &stream);
    EXPECT_EQ(stream.ReadValue<std::uint16_t>(), 4);
}

// Without spins, and with the default ones: a side that spins long without
// the other one moving goes to sleep before its spins run out.
TEST(ThreadedByteStream, ReaderOnAnEmptyRingSleepsAndWakesOnSubmit)
{
    for (std::int32_t spinCount : {0, ThreadedByteStream::kDefaultSpinCount})
    {
        ThreadedByteStream stream(kStreamModeThreaded, 256);
        stream.SetSpinCount(spinCount);
        std::uint64_t received = 0;
        std::thread reader([&] {
            received = stream.ReadValue<std::uint64_t>();
            stream.ReadReleaseData();
        });
        SpinUntil([&] { return stream.GetReaderSleepCount() >= 1; });
        stream.WriteValue<std::uint64_t>(0x0123456789ABCDEFull);
        stream.WriteSubmitData();
        reader.join();
        EXPECT_EQ(received, 0x0123456789ABCDEFull) << spinCount;
    }
}

TEST(ThreadedByteStream, WriterFillsTheRingExactlyThenWaitsForTheReader)
{
    ThreadedByteStream stream(kStreamModeThreaded, 16);
    stream.SetSpinCount(0);
    const char* buffer = static_cast<const char*>(stream.GetBuffer());
    // Writer position = reader position + size: full, without waiting.
    for (std::uint32_t i = 0; i < 4; ++i)
        stream.WriteValue<std::uint32_t>(100 + i);
    stream.WriteSubmitData();

    std::atomic<bool> secondLapWritten{false};
    std::thread writer([&] {
        stream.WriteValue<std::uint32_t>(200);  // needs the first 4 bytes back
        secondLapWritten = true;
        stream.WriteSubmitData();
    });
    SpinUntil([&] { return stream.GetWriterSleepCount() >= 1 || secondLapWritten; });
    EXPECT_FALSE(secondLapWritten);
    std::uint32_t firstSlot = 0;
    std::memcpy(&firstSlot, buffer, 4);
    EXPECT_EQ(firstSlot, 100u) << "the writer overwrote data the reader has not released";

    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 100u);
    stream.ReadReleaseData();
    writer.join();
    EXPECT_TRUE(secondLapWritten);
    for (std::uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 100 + i);
    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 200u);
}

// Values of random sizes, typed values between them, through a small ring:
// every lap wraps at a different place, and both sides are made to sleep.
TEST(ThreadedByteStream, ManyMegabytesOfRandomValuesArriveByteExact)
{
    constexpr std::int32_t kRingSize = 4096;
    constexpr std::uint32_t kBlockCount = 60000;  // about 16 MB
    constexpr std::uint32_t kPauseAt = 1000;
    ThreadedByteStream stream(kStreamModeThreaded, kRingSize);
    stream.SetSpinCount(8);

    auto blockSize = [](std::mt19937& random) { return static_cast<std::int32_t>(1 + random() % 550); };

    std::uint64_t mismatches = 0;
    std::uint64_t bytesRead = 0;
    std::thread reader([&] {
        std::mt19937 random(1234);
        std::vector<std::uint8_t> block(600);
        for (std::uint32_t n = 0; n < kBlockCount; ++n)
        {
            if (n == kPauseAt)  // let the writer run into a full ring
                SpinUntil([&] { return stream.GetWriterSleepCount() >= 1; });
            const std::int32_t size = blockSize(random);
            if (stream.ReadValue<std::uint32_t>() != n)
                ++mismatches;
            stream.ReadBytes(block.data(), size);
            for (std::int32_t i = 0; i < size; ++i)
                if (block[static_cast<std::size_t>(i)] != PatternByte(n, static_cast<std::uint32_t>(i)))
                    ++mismatches;
            if (stream.ReadValue<std::uint64_t>() != (static_cast<std::uint64_t>(n) << 32 | ~n))
                ++mismatches;
            bytesRead += static_cast<std::uint64_t>(size) + 12;
            if (n % 3 == 0)
                stream.ReadReleaseData();
        }
        stream.ReadReleaseData();
    });

    // Start writing only once the reader found the ring empty and slept.
    SpinUntil([&] { return stream.GetReaderSleepCount() >= 1; });
    std::mt19937 random(1234);
    std::vector<std::uint8_t> block(600);
    for (std::uint32_t n = 0; n < kBlockCount; ++n)
    {
        const std::int32_t size = blockSize(random);
        for (std::int32_t i = 0; i < size; ++i)
            block[static_cast<std::size_t>(i)] = PatternByte(n, static_cast<std::uint32_t>(i));
        stream.WriteValue<std::uint32_t>(n);
        stream.WriteBytes(block.data(), size);
        stream.WriteValue<std::uint64_t>(static_cast<std::uint64_t>(n) << 32 | ~n);
        if (n % 2 == 0)
            stream.WriteSubmitData();
    }
    stream.WriteSubmitData();
    reader.join();

    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(bytesRead, 16u * 1000 * 1000);
    EXPECT_GE(stream.GetReaderSleepCount(), 1);
    EXPECT_GE(stream.GetWriterSleepCount(), 1);
}

// Larger values take the stream's own block copy: sizes about its threshold
// and its block size, with a rest shorter than a block, from and to
// addresses at every kind of offset within a cache line.
TEST(ThreadedByteStream, LargeValuesArriveByteExactWhereverTheirBuffersLie)
{
    constexpr std::int32_t kSizes[] = {255, 256, 257, 319, 320, 4096, 4096 + 13, 65536 + 7};
    constexpr std::size_t kOffsets[] = {0, 1, 13, 63};
    constexpr std::size_t kGuard = 64;
    ThreadedByteStream stream(kStreamModeThreaded, 1 << 20);
    std::uint32_t n = 0;
    for (std::int32_t size : kSizes)
        for (std::size_t offset : kOffsets)
        {
            ++n;
            const std::size_t length = static_cast<std::size_t>(size);
            std::vector<std::uint8_t> source(length + 2 * kGuard);
            for (std::size_t i = 0; i < length; ++i)
                source[kGuard + offset + i] = PatternByte(n, static_cast<std::uint32_t>(i));
            stream.WriteBytes(source.data() + kGuard + offset, size);
            stream.WriteSubmitData();

            std::vector<std::uint8_t> destination(length + 2 * kGuard, 0xA5);
            stream.ReadBytes(destination.data() + kGuard + offset, size);
            stream.ReadReleaseData();
            std::uint64_t mismatches = 0;
            for (std::size_t i = 0; i < destination.size(); ++i)
            {
                const bool inside = i >= kGuard + offset && i < kGuard + offset + length;
                const std::uint8_t expected =
                    inside ? PatternByte(n, static_cast<std::uint32_t>(i - kGuard - offset)) : 0xA5;
                mismatches += destination[i] != expected;
            }
            EXPECT_EQ(mismatches, 0u) << "size " << size << ", offset " << offset;
        }
}

// A side whose value fits but that has less than a batch before it goes on
// when the other side stops: here each side stops to wait for the other's
// answer, with a single small value in the ring.
TEST(ThreadedByteStream, RequestAndAnswerOfSingleValuesTakeTurnsWithoutStalling)
{
    constexpr std::uint32_t kRounds = 2000;
    ThreadedByteStream requests(kStreamModeThreaded, 1 << 20);
    ThreadedByteStream answers(kStreamModeThreaded, 1 << 20);
    std::thread peer([&] {
        for (std::uint32_t i = 0; i < kRounds; ++i)
        {
            const std::uint64_t request = requests.ReadValue<std::uint64_t>();
            requests.ReadReleaseData();
            answers.WriteValue<std::uint64_t>(request * 3 + 1);
            answers.WriteSubmitData();
        }
    });
    std::uint64_t wrongAnswers = 0;
    for (std::uint32_t i = 0; i < kRounds; ++i)
    {
        requests.WriteValue<std::uint64_t>(i);
        requests.WriteSubmitData();
        wrongAnswers += answers.ReadValue<std::uint64_t>() != static_cast<std::uint64_t>(i) * 3 + 1;
        answers.ReadReleaseData();
    }
    peer.join();
    EXPECT_EQ(wrongAnswers, 0u);
}

// Both sides on one processor: a side that waits sleeps at once, so that the
// other one gets the processor, and every value still arrives.
TEST(ThreadedByteStream, SidesSharingOneProcessorTakeTurnsThroughTheirSleeps)
{
    cpu_set_t original;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof original, &original), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);

    constexpr std::uint32_t kValues = 200000;
    ThreadedByteStream stream(kStreamModeThreaded, 4096);
    std::uint64_t mismatches = 0;
    std::thread reader([&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        for (std::uint32_t n = 0; n < kValues; ++n)
        {
            mismatches += stream.ReadValue<std::uint64_t>() != (static_cast<std::uint64_t>(n) * 0x9E3779B9u);
            stream.ReadReleaseData();
        }
    });
    for (std::uint32_t n = 0; n < kValues; ++n)
    {
        stream.WriteValue<std::uint64_t>(static_cast<std::uint64_t>(n) * 0x9E3779B9u);
        stream.WriteSubmitData();
    }
    reader.join();
    pthread_setaffinity_np(pthread_self(), sizeof original, &original);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GE(stream.GetReaderSleepCount() + stream.GetWriterSleepCount(), 1);
}

TEST(ThreadedByteStream, GrowableStreamGrowsByAtLeastTheMinimum)
{
    ThreadedByteStream stream(kStreamModeGrowable, 0);
    EXPECT_EQ(stream.GetSize(), 0);
    stream.WriteValue<std::uint32_t>(7);
    EXPECT_EQ(stream.GetSize(), 8192);  // 4 bytes grow it by the minimum

    std::vector<std::uint8_t> block(20000);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 13);
    stream.WriteBytes(block.data(), 20000);
    EXPECT_EQ(stream.GetSize(), 8192 + 20000);  // a larger block by its own size
    EXPECT_EQ(stream.GetAllocatedSize(), 20004);
    stream.WriteSubmitData();

    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 7u);
    std::vector<std::uint8_t> readBack(20000);
    stream.ReadBytes(readBack.data(), 20000);
    EXPECT_EQ(readBack, block);

    // Recording again starts at the beginning of the same buffer.
    stream.ResetWriteState();
    stream.WriteValue<std::uint32_t>(9);
    EXPECT_EQ(stream.GetAllocatedSize(), 4);
    stream.WriteSubmitData();
    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 9u);
}

TEST(ThreadedByteStream, GrowthReachesABlockPushedPastTheEndByAlignment)
{
    ThreadedByteStream stream(kStreamModeGrowable, 0);
    std::vector<std::uint8_t> odd(20001, 1);
    stream.WriteBytes(odd.data(), 20001);  // size and offset 20001
    ASSERT_EQ(stream.GetSize(), 20001);
    // Aligned to 8 the block starts at 20008, 7 bytes past the old end, and
    // ends at 30008: growing by the block's size alone would stop at 30001.
    void* block = stream.GetWriteDataPointer(10000, 8);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(stream.GetSize(), 30008);
    std::memset(block, 2, 10000);
    stream.WriteSubmitData();
    std::vector<std::uint8_t> readBack(20001);
    stream.ReadBytes(readBack.data(), 20001);
    const std::uint8_t* readBlock = static_cast<const std::uint8_t*>(stream.GetReadDataPointer(10000, 8));
    ASSERT_NE(readBlock, nullptr);
    EXPECT_EQ(readBlock[0], 2);
    EXPECT_EQ(readBlock[9999], 2);
}

TEST(ThreadedByteStream, StreamOverOutsideMemoryReadsExactlyItsSizeAndFreesNothing)
{
    std::uint32_t memory[4] = {11, 22, 33, 44};
    {
        ThreadedByteStream stream;
        stream.CreateFromMemory(memory, sizeof(memory));
        EXPECT_EQ(stream.GetMode(), kStreamModeExternal);
        for (std::uint32_t expected : {11u, 22u, 33u, 44u})
            EXPECT_EQ(stream.ReadValue<std::uint32_t>(), expected);
    }
    EXPECT_EQ(memory[0], 11u);  // the stream's end left the memory alone
}

TEST(ThreadedByteStream, StreamedDataRoundTripsInChunks)
{
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::int32_t alignment;
        std::uint32_t chunkSize;
    };
    constexpr Case kCases[] = {
        {"one byte", 1, 1, 64},
        {"chunk minus one", 63, 4, 64},
        {"exactly one chunk", 64, 4, 64},
        {"several chunks and a rest", 3 * 64 + 5, 16, 64},
        {"odd chunk size", 1000, 8, 77},
    };
    for (const Case& c : kCases)
    {
        std::vector<std::uint8_t> data(c.size);
        for (std::uint32_t i = 0; i < c.size; ++i)
            data[i] = PatternByte(c.size, i);
        ThreadedByteStream stream(kStreamModeGrowable, 0);
        stream.WriteValue<std::uint8_t>(0xEE);  // puts the stream off any alignment
        stream.WriteStreamingData(data.data(), c.size, c.alignment, c.chunkSize);
        stream.WriteValue<std::uint32_t>(0xC0FFEE);

        std::vector<std::uint8_t> readBack(c.size);
        EXPECT_EQ(stream.ReadValue<std::uint8_t>(), 0xEE) << c.name;
        stream.ReadStreamingData(readBack.data(), c.size, c.alignment, c.chunkSize);
        EXPECT_EQ(readBack, data) << c.name;
        stream.WriteSubmitData();
        EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 0xC0FFEEu) << c.name;
    }
}

TEST(ThreadedByteStream, EmptyStreamedDataWritesOnlyItsSize)
{
    ThreadedByteStream stream(kStreamModeGrowable, 0);
    stream.WriteStreamingData(nullptr, 0, 16, 64);
    EXPECT_EQ(stream.GetAllocatedSize(), 4);
    stream.ReadStreamingData(nullptr, 0, 16, 64);
    stream.WriteValue<std::uint32_t>(5);
    stream.WriteSubmitData();
    EXPECT_EQ(stream.ReadValue<std::uint32_t>(), 5u);
}

TEST(ThreadedByteStream, LargeStreamedBlockCrossesThreadsInHalfRingChunks)
{
    ThreadedByteStream stream(kStreamModeThreaded, 8192);
    stream.SetSpinCount(4);
    const std::uint32_t chunk = static_cast<std::uint32_t>(stream.GetMaxChunkSize());
    std::vector<std::uint8_t> data(1 << 20);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = PatternByte(7, static_cast<std::uint32_t>(i));
    std::vector<std::uint8_t> readBack(data.size());
    std::vector<std::uint8_t> skipped(3);
    std::thread reader([&] {
        stream.ReadStreamingData(readBack.data(), static_cast<std::uint32_t>(readBack.size()), 16, chunk);
        stream.ReadStreamingData(nullptr, 100000, 4, chunk);  // skipped unread
        stream.ReadBytes(skipped.data(), 3);
        stream.ReadReleaseData();
    });
    stream.WriteStreamingData(data.data(), static_cast<std::uint32_t>(data.size()), 16, chunk);
    stream.WriteStreamingData(data.data(), 100000, 4, chunk);
    stream.WriteBytes("end", 3);
    stream.WriteSubmitData();
    reader.join();
    EXPECT_EQ(readBack, data);
    EXPECT_EQ(std::memcmp(skipped.data(), "end", 3), 0);
}
