// The ring-buffer store that passes a byte stream from a writer thread to a
// reader thread.

#include "Runtime/Files/RingBufferMemoryFileData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr std::uint64_t kBlock = RingBufferMemoryFileData::kBlockSize;

struct RingBuffer
{
    RingBufferMemoryFileData* data = NewThreadSharedObject<RingBufferMemoryFileData>(kMemFile, kMemFile);
    ~RingBuffer() { data->Release(kMemFile); }
    RingBufferMemoryFileData* operator->() const { return data; }
};

std::vector<std::uint8_t> Pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(i * 31 + i / 251);
    return bytes;
}

TEST(RingBufferMemoryFileData, OnlyWholeBlocksAreVisibleUntilWritingFinishes)
{
    RingBuffer ring;
    const std::vector<std::uint8_t> bytes = Pattern(40000);
    EXPECT_EQ(ring->Write(12345, bytes.size(), bytes.data()), 40000u);  // the position is ignored
    EXPECT_EQ(ring->GetSize(), kBlock);

    void* view = nullptr;
    EXPECT_FALSE(ring->LockData(&view));

    ring->FinishWriting();
    EXPECT_EQ(ring->GetSize(), 40000u);
    EXPECT_EQ(ring->Write(0, 1, bytes.data()), 0u);  // refused after the end

    std::vector<std::uint8_t> back(40000);
    EXPECT_EQ(ring->Read(0, back.size(), back.data()), 40000u);
    EXPECT_EQ(back, bytes);
    // Past the end of a finished stream a read returns what there is.
    EXPECT_EQ(ring->Read(39990, 100, back.data()), 10u);
    EXPECT_EQ(ring->Read(40000, 100, back.data()), 0u);
}

TEST(RingBufferMemoryFileData, AReadWaitsForTheWriterThreadAndEndsAtFinishWriting)
{
    RingBuffer ring;
    const std::vector<std::uint8_t> bytes = Pattern(40000);
    std::atomic<bool> readerStarted{false};
    std::vector<std::uint8_t> back(40000);
    std::uint64_t readCount = 0;

    std::thread reader([&] {
        readerStarted = true;
        readCount = ring->Read(0, back.size(), back.data());
    });
    while (!readerStarted)
        std::this_thread::yield();
    // The first block becomes readable, the rest only at FinishWriting; the
    // reader cannot return before it since it asked for all 40000 bytes.
    ring->Write(0, bytes.size(), bytes.data());
    ring->FinishWriting();
    reader.join();

    EXPECT_EQ(readCount, 40000u);
    EXPECT_EQ(back, bytes);
}

TEST(RingBufferMemoryFileData, DiscardedBlocksAreRecycledAndReadsBeforeThemFail)
{
    RingBuffer ring;
    const std::vector<std::uint8_t> bytes = Pattern(3 * kBlock);
    ring->Write(0, bytes.size(), bytes.data());
    EXPECT_EQ(ring->GetBlocksAllocated(), 3u);

    ring->DiscardBefore(kBlock - 1);  // not a whole block yet
    std::uint8_t b = 0;
    EXPECT_EQ(ring->Read(0, 1, &b), 1u);

    ring->DiscardBefore(2 * kBlock + 10);
    EXPECT_EQ(ring->Read(0, 1, &b), 0u);
    EXPECT_EQ(ring->Read(kBlock, 1, &b), 0u);
    EXPECT_EQ(ring->GetSize(), 3 * kBlock);
    std::vector<std::uint8_t> tail(kBlock);
    EXPECT_EQ(ring->Read(2 * kBlock, kBlock, tail.data()), kBlock);
    EXPECT_EQ(std::memcmp(tail.data(), bytes.data() + 2 * kBlock, kBlock), 0);

    // The two recycled blocks serve the next writes without new allocations.
    ring->Write(0, bytes.size() - kBlock, bytes.data());
    EXPECT_EQ(ring->GetBlocksAllocated(), 3u);
    ring->FinishWriting();
    std::vector<std::uint8_t> more(2 * kBlock);
    EXPECT_EQ(ring->Read(3 * kBlock, more.size(), more.data()), more.size());
    EXPECT_EQ(std::memcmp(more.data(), bytes.data(), more.size()), 0);
}

TEST(RingBufferMemoryFileData, ALimitedWriterWaitsForTheReaderToGiveBlocksBack)
{
    RingBuffer ring;
    ring->SetGrowUnlimited(false);
    ring->SetBlockLimit(4);
    const std::vector<std::uint8_t> bytes = Pattern(6 * kBlock);
    std::uint64_t written = 0;

    std::thread writer([&] {
        written = ring->Write(0, bytes.size(), bytes.data());
        ring->FinishWriting();
    });
    // The reader reads block by block and gives each one back.
    std::vector<std::uint8_t> back(bytes.size());
    for (std::uint64_t position = 0; position < bytes.size(); position += kBlock)
    {
        ASSERT_EQ(ring->Read(position, kBlock, back.data() + position), kBlock);
        ring->DiscardBefore(position + kBlock);
    }
    writer.join();

    EXPECT_EQ(written, bytes.size());
    EXPECT_EQ(back, bytes);
    EXPECT_LE(ring->GetBlocksAllocated(), 4u);
}

TEST(RingBufferMemoryFileData, TurningWaitingOffReleasesBothSides)
{
    RingBuffer ring;
    ring->SetGrowUnlimited(false);
    ring->SetBlockLimit(1);
    const std::vector<std::uint8_t> bytes = Pattern(2 * kBlock + 100);

    // The writer fills its one block and then waits for a free one.
    std::uint64_t written = 0;
    std::thread writer([&] { written = ring->Write(0, bytes.size(), bytes.data()); });
    std::vector<std::uint8_t> back(bytes.size());
    std::uint64_t readCount = 0;
    std::thread reader([&] { readCount = ring->Read(0, back.size(), back.data()); });
    while (ring->GetSize() < kBlock)
        std::this_thread::yield();

    ring->SetWaitingEnabled(false);
    writer.join();
    reader.join();
    EXPECT_EQ(written, kBlock);
    // The reader returns what it had, however much of the block it saw.
    EXPECT_LE(readCount, kBlock);
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), std::size_t(readCount)), 0);

    // With waiting on again, a further read waits for new data.
    ring->SetWaitingEnabled(true);
    ring->DiscardBefore(kBlock);
    EXPECT_EQ(ring->Write(0, 100, bytes.data()), 100u);
    ring->FinishWriting();
    std::uint8_t tail[100];
    EXPECT_EQ(ring->Read(kBlock, 100, tail), 100u);
    EXPECT_EQ(std::memcmp(tail, bytes.data(), 100), 0);
}
} // namespace
