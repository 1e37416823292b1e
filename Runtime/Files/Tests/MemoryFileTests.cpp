// Memory file stores, MemoryFile, and bytes in memory served as file entries
// through the file adapter.

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileAdapter.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// One store reference held for the test's scope.
template <class T>
struct StoreRef
{
    // The reference is given up in the destructor. A copy would release it a second time, so an
    // object of this type has to be built in place.
    T* store;
    ~StoreRef() { store->Release(kMemFile); }
    T* operator->() const { return store; }
};

StoreRef<MultiBlocksMemoryFileData> MakeBlocks()
{
    // Returning the braced list builds the result directly in the caller, with no copy that could
    // release the store early.
    return {NewThreadSharedObject<MultiBlocksMemoryFileData>(kMemFile, kMemFile, kMemoryFileBlockSize)};
}

// Byte i is seed + 7i modulo 256, so seed 3 gives 3, 10, 17. As 7 is odd, the values repeat only
// after 256 bytes, and data shifted by less than that is noticed.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(seed + i * 7);
    return bytes;
}

TEST(MultiBlocksMemoryFileData, WriteFarPastTheEndAllocatesOnlyTheBlockWritten)
{
    StoreRef<MultiBlocksMemoryFileData> data = MakeBlocks();
    const char tenBytes[] = "0123456789";
    // Offset 20000 falls into the third block, index 2. The two before it stay unallocated,
    // although the size becomes 20000 + 10.
    EXPECT_EQ(data->Write(20000, 10, tenBytes), 10u);

    EXPECT_EQ(data->GetSize(), 20010u);
    EXPECT_FALSE(data->IsBlockAllocated(0));
    EXPECT_FALSE(data->IsBlockAllocated(1));
    EXPECT_TRUE(data->IsBlockAllocated(2));

    std::uint8_t head[10];
    // Filled with a non-zero byte first, so the zeros checked below must have been written by
    // Read.
    std::memset(head, 0xee, sizeof(head));
    EXPECT_EQ(data->Read(0, 10, head), 10u);
    for (std::uint8_t b : head)
        EXPECT_EQ(b, 0);
    // The written block's bytes before the write read as zeros too.
    std::vector<std::uint8_t> blockHead(20000 - 2 * kMemoryFileBlockSize, 0xee);
    EXPECT_EQ(data->Read(2 * kMemoryFileBlockSize, blockHead.size(), blockHead.data()), blockHead.size());
    EXPECT_EQ(blockHead, std::vector<std::uint8_t>(blockHead.size(), 0));
    char back[10];
    // The buffer holds ten bytes and relies on the cut: 20010 - 20000 leaves exactly ten to read.
    EXPECT_EQ(data->Read(20000, 100, back), 10u);  // cut at the size
    EXPECT_EQ(std::memcmp(back, tenBytes, 10), 0);
    EXPECT_EQ(data->Read(20010, 1, back), 0u);
}

TEST(MultiBlocksMemoryFileData, WritesAcrossBlocksReadBackAndLockDataGivesOneBlock)
{
    StoreRef<MultiBlocksMemoryFileData> data = MakeBlocks();
    // Three full blocks and 123 bytes more, so the write ends in a fourth, partly filled block.
    const std::vector<std::uint8_t> bytes = Pattern(3 * kMemoryFileBlockSize + 123, 3);
    EXPECT_EQ(data->Write(0, bytes.size(), bytes.data()), bytes.size());

    // A read that starts inside one block and spans three.
    std::vector<std::uint8_t> middle(2 * kMemoryFileBlockSize + 10);
    EXPECT_EQ(data->Read(5000, middle.size(), middle.data()), middle.size());
    EXPECT_EQ(std::memcmp(middle.data(), bytes.data() + 5000, middle.size()), 0);

    // The contents are spread over separate blocks, yet the lock must give one contiguous view of
    // them. The same pointer goes back to UnlockData.
    void* whole = nullptr;
    ASSERT_TRUE(data->LockData(&whole));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::memcmp(whole, bytes.data(), bytes.size()), 0);
    data->UnlockData(whole);
}

TEST(MultiBlocksMemoryFileData, SetSizeKeepsThePrefixAndClearsWhatItCut)
{
    StoreRef<MultiBlocksMemoryFileData> data = MakeBlocks();
    const std::vector<std::uint8_t> bytes = Pattern(9000, 1);
    data->Write(0, bytes.size(), bytes.data());

    data->SetSize(100);
    EXPECT_EQ(data->GetSize(), 100u);
    EXPECT_EQ(data->GetBlockCount(), 1u);
    std::uint8_t back[200];
    // Asks for 200 bytes and gets the 100 that remain after the cut.
    EXPECT_EQ(data->Read(0, 200, back), 100u);
    EXPECT_EQ(std::memcmp(back, bytes.data(), 100), 0);

    // Growing again exposes zeros, not the bytes cut off before.
    data->SetSize(200);
    EXPECT_EQ(data->Read(0, 200, back), 200u);
    for (int i = 100; i < 200; ++i)
        ASSERT_EQ(back[i], 0) << i;

    data->SetSize(0);
    // A non-null start value shows that LockData itself stores null for an empty store. The lock
    // still succeeds and is released with that null pointer.
    void* whole = reinterpret_cast<void*>(1);
    ASSERT_TRUE(data->LockData(&whole));
    EXPECT_EQ(whole, nullptr);
    data->UnlockData(whole);
}

TEST(SingleBlockMemoryFileData, BorrowedBufferIsServedInPlaceAndNeverGrows)
{
    // Fifteen letters and the closing null fill the 16 bytes. The buffer is declared before the
    // store that borrows it, so it outlives that store.
    char buffer[16] = "abcdefghijklmno";
    StoreRef<SingleBlockMemoryFileData> data{
        NewThreadSharedObject<SingleBlockMemoryFileData>(kMemFile, kMemFile, buffer, 16, false)};
    EXPECT_FALSE(data->OwnsData());

    void* view = nullptr;
    ASSERT_TRUE(data->LockData(&view));
    // The same address means that the store works on the caller's bytes and not on a copy.
    EXPECT_EQ(view, buffer);
    data->UnlockData(view);

    // Cut at the capacity; nothing at or past it.
    EXPECT_EQ(data->Write(12, 10, "XXXXXXXXXX"), 4u);
    EXPECT_EQ(std::string(buffer, 16), std::string("abcdefghijklXXXX"));
    EXPECT_EQ(data->Write(16, 1, "Y"), 0u);
    EXPECT_EQ(data->GetSize(), 16u);

    // Growing the size copies the bytes into a buffer of the store's own.
    data->SetSize(20);
    EXPECT_TRUE(data->OwnsData());
    char back[20];
    EXPECT_EQ(data->Read(0, 20, back), 20u);
    // Compares the 16 bytes carried over; the four added by growing are not checked.
    EXPECT_EQ(std::string(back, 16), std::string(buffer, 16));
}

TEST(SingleBlockMemoryFileData, OwnedBufferGrowsOnWrite)
{
    StoreRef<SingleBlockMemoryFileData> data{
        NewThreadSharedObject<SingleBlockMemoryFileData>(kMemFile, kMemFile, nullptr, 4, false)};
    EXPECT_EQ(data->GetSize(), 0u);
    const std::vector<std::uint8_t> bytes = Pattern(1000, 9);
    EXPECT_EQ(data->Write(0, 3, bytes.data()), 3u);
    // The first 3 bytes fit the capacity of 4. This write ends at 1000, so the buffer must grow
    // and keep those three.
    EXPECT_EQ(data->Write(3, bytes.size() - 3, bytes.data() + 3), bytes.size() - 3);
    EXPECT_EQ(data->Write(0, 0, bytes.data()), 0u);
    std::vector<std::uint8_t> back(bytes.size());
    EXPECT_EQ(data->Read(0, back.size(), back.data()), back.size());
    EXPECT_EQ(back, bytes);
}

TEST(MemoryFile, ModesRefuseTheOperationsTheyDoNotAllow)
{
    MemoryFile writer(kMemFile, nullptr, kFileModeWrite);
    EXPECT_TRUE(writer.Write(5, "hello", nullptr));
    char buffer[8];
    std::uint64_t count = 99;
    EXPECT_FALSE(writer.ReadAt(0, 5, buffer, &count));

    // This file and the reader below share the writer's store, so they see "hello" without a copy.
    MemoryFile appender(kMemFile, writer.GetData(), kFileModeAppend);
    EXPECT_FALSE(appender.Read(1, buffer, &count));

    MemoryFile reader(kMemFile, writer.GetData(), kFileModeRead);
    EXPECT_FALSE(reader.WriteAt(0, 1, "x", nullptr));
    EXPECT_FALSE(reader.SetLength(0));
    // Asks for 8 bytes and gets 5. ReadAt also moves the position, which then stands at 0 + 5.
    EXPECT_TRUE(reader.ReadAt(0, 8, buffer, &count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(reader.Position(), 5u);
    // At and past the end: success with nothing read.
    EXPECT_TRUE(reader.ReadAt(5, 8, buffer, &count));
    EXPECT_EQ(count, 0u);

    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.ReadAt(0, 1, buffer, &count));
    EXPECT_FALSE(reader.Seek(0, kSeekBegin));
    // A closed file reports size 0, although the writer still holds the store with its five bytes.
    EXPECT_EQ(reader.Size(), 0u);
}

TEST(MemoryFile, SeekStaysWithinTheFile)
{
    MemoryFile file(kMemFile, nullptr, kFileModeReadWrite);
    const std::vector<std::uint8_t> bytes = Pattern(100, 0);
    file.Write(bytes.size(), bytes.data(), nullptr);

    struct Case
    {
        std::int64_t offset;
        std::int32_t origin;
        bool accepted;
        std::uint64_t position;  // after the call
    };
    // The cases run in order on one file, each starting where the last one left the position.
    // After the write it is 100. From the end the offset is subtracted: 10 gives 90, and -1 would
    // give 101, which is refused. -101 from 100 would give -1, also refused.
    const Case cases[] = {
        {10, kSeekEnd, true, 90},      // counts back from the end
        {5, kSeekCurrent, true, 95},
        {101, kSeekBegin, false, 95},  // past the size: refused, unchanged
        {100, kSeekBegin, true, 100},
        {1, kSeekCurrent, false, 100},
        {-1, kSeekEnd, false, 100},
        {-101, kSeekCurrent, false, 100},  // before the start
        {7, 42, true, 7},                  // unknown origin counts as the start
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.accepted) << c.offset << " from " << c.origin;
        EXPECT_EQ(file.Position(), c.position) << c.offset << " from " << c.origin;
    }
}

TEST(MemoryFileEntry, BytesInMemoryOpenThroughAnAccessor)
{
    std::vector<std::uint8_t> bytes = Pattern(300, 5);
    // The last argument leaves the bytes with the vector, which must stay alive until the file is
    // closed.
    FileEntry entry = CreateMemoryFileEntry(kMemFile, kFileModeRead, bytes.data(), bytes.size(), false);
    EXPECT_STREQ(entry.GetPath(), "");
    EXPECT_EQ(entry.GetHandler(), nullptr);
    // The entry has neither path nor handler, so nothing exists under its name. Opening works
    // through the adapter it carries instead.
    EXPECT_FALSE(entry.Exists());

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileModeRead, 0));
    EXPECT_EQ(accessor.Size(), 300u);
    EXPECT_TRUE(accessor.Seek(100, kSeekBegin));
    std::uint8_t back[300];
    std::uint64_t count = 0;
    EXPECT_TRUE(accessor.Read(300, back, &count));
    // Asks for 300 bytes from position 100 and gets the 200 that are left.
    EXPECT_EQ(count, 200u);
    EXPECT_EQ(std::memcmp(back, bytes.data() + 100, 200), 0);
    EXPECT_FALSE(accessor.Write(1, "x", &count));
    // Closing frees the file and the adapter; the accessor is then inert.
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(accessor.GetEntry().GetAccessorHandler(), nullptr);
    // Closing again succeeds and changes nothing.
    EXPECT_TRUE(accessor.Close());
}

TEST(MemoryFileEntry, OwnedBytesAreFreedWithTheFile)
{
    const std::vector<std::uint8_t> bytes = Pattern(64, 2);
    // Allocated under the label that is also given to the file, because the file takes over the
    // buffer and frees it.
    void* owned = LabelledAlloc(bytes.size(), 16, kMemFile, kAllocateOptionNone, __FILE__, __LINE__);
    std::memcpy(owned, bytes.data(), bytes.size());
    FileEntry entry = CreateMemoryFileEntry(kMemFile, kFileModeReadWrite, owned, bytes.size(), true);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFileModeReadWrite, 0));
        // The write ends at 60 + 10 = 70, past the 64 bytes handed over, so the file must grow
        // beyond the buffer it was given.
        EXPECT_TRUE(accessor.WriteAt(60, 10, "0123456789", nullptr));
        EXPECT_EQ(accessor.Size(), 70u);
        // The accessor's destruction closes it; leak checks of the memory
        // manager would report the buffer otherwise.
    }
}

TEST(FileAdapter, AnAdapterThatDoesNotOwnItsFileLeavesItOpen)
{
    // Declared before the entry and the accessor, so it outlives both. The false argument below
    // leaves its ownership here.
    MemoryFile file(kMemFile, nullptr, kFileModeReadWrite);
    file.Write(4, "data", nullptr);
    FileEntry entry = CreateFileAdapterEntry(kMemFile, &file, false);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileModeRead, 0));
    char back[4];
    std::uint64_t count = 0;
    // Reads at an explicit offset, since the write above left the file's position at 4.
    EXPECT_TRUE(accessor.ReadAt(0, 4, back, &count));
    EXPECT_EQ(std::string(back, count), "data");
    EXPECT_TRUE(accessor.Close());
    // Closing the accessor ends the adapter's use, but the file stays open with its four bytes.
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.Size(), 4u);
}
} // namespace
