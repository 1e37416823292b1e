/*
 * Runs FileCacherRead and CachedReader over a real temporary file and checks which bytes come back
 * and which disk reads were made. The fixture replaces the read function of the POSIX seam, so a
 * block request goes from the cache through the AsyncReadManager to RecordingRead, which notes the
 * offset and then does the real read. The bytes in the file follow from their offsets, so a test
 * can work out an expected byte from its position. The caches are locals of the tests and are gone
 * before TearDown deletes the manager they use.
 */
#include "Runtime/Serialization/FileCacherRead.h"

#include "Runtime/Core/Files/AsyncReadSeam.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/CachedReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Every read the manager's thread issues, by offset.
std::mutex g_ReadsLock;
// Pushed to by the read function and copied by ReadOffsets, both under g_ReadsLock. SetUp clears
// it before it creates the manager.
std::vector<std::uint64_t> g_ReadOffsets;

std::uint64_t RecordingRead(void* file, std::uint64_t position, void* buffer, std::uint64_t size)
{
    {
        std::lock_guard<std::mutex> lock(g_ReadsLock);
        g_ReadOffsets.push_back(position);
    }
    return GetPosixAsyncReadSeam().read(file, position, buffer, size);
}

class FileCacherReadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvan-filecacher-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Seam = GetPosixAsyncReadSeam();
        m_Seam.read = &RecordingRead;
        g_ReadOffsets.clear();
        m_Manager = new AsyncReadManager(&m_Seam);
    }
    void TearDown() override
    {
        // rmdir removes only an empty folder, so the file has to go before it.
        delete m_Manager;
        std::remove(m_Path.c_str());
        rmdir(m_Folder.c_str());
    }

    // A file of size bytes 0, 1, 2, ... (mod 251).
    void MakeFile(std::size_t size)
    {
        m_Path = m_Folder + "/data.bin";
        std::FILE* file = std::fopen(m_Path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // A cycle of 251 stays out of step with the 64-byte blocks: block 4 starts at offset 256
        // with byte 5, where a cycle of 256 would repeat the bytes of block 0.
        for (std::size_t i = 0; i < size; ++i)
            std::fputc(int(i % 251), file);
        std::fclose(file);
    }

    std::vector<std::uint64_t> ReadOffsets()
    {
        std::lock_guard<std::mutex> lock(g_ReadsLock);
        return g_ReadOffsets;
    }

    std::string m_Folder;
    std::string m_Path;
    AsyncReadSeam m_Seam;
    AsyncReadManager* m_Manager = nullptr;
};
} // namespace

TEST_F(FileCacherReadTest, NextBlockIsAlreadyReadAhead)
{
    MakeFile(300);
    {
        FileCacherRead cache(m_Path.c_str(), 64, m_Manager);
        EXPECT_EQ(cache.GetStoreLength(), 300u);
        std::uint8_t* begin = nullptr;
        std::uint8_t* end = nullptr;
        // Block 2 starts at 2 * 64 = 128, so its first byte is 128.
        cache.AcquireBlock(2, &begin, &end);
        ASSERT_EQ(end - begin, 64);
        EXPECT_EQ(begin[0], 128);
        cache.ReleaseBlock(2);
        // Block 3 is in the other slot before anyone asked for it.
        EXPECT_TRUE(cache.GetSlotBlock(0) == 3 || cache.GetSlotBlock(1) == 3);
        cache.AcquireBlock(3, &begin, &end);
        EXPECT_EQ(begin[0], 192);
        cache.ReleaseBlock(3);
    }
    // Block 3 was read once (by the read-ahead); block 4 is read ahead next.
    EXPECT_EQ(ReadOffsets(), (std::vector<std::uint64_t>{128, 192, 256}));
}

TEST_F(FileCacherReadTest, CursorReadsTheWholeFileAndZerosPastItsEnd)
{
    MakeFile(1000);
    FileCacherRead cache(m_Path.c_str(), 64, m_Manager);
    CachedReader reader;
    reader.BeginRead(&cache, 0, cache.GetStoreLength());
    std::vector<std::uint8_t> front(10);
    reader.Read(front.data(), front.size());
    // A large read goes straight into the destination.
    std::vector<std::uint8_t> middle(700);
    reader.Read(middle.data(), middle.size());
    std::uint32_t value = 0;
    reader.Read(value);
    for (std::size_t i = 0; i < middle.size(); ++i)
        ASSERT_EQ(middle[i], (10 + i) % 251) << i;
    // Offsets 710 to 713 hold 208, 209, 210 and 211, and the lowest offset is the lowest byte, so
    // value is 0xD3D2D1D0.
    EXPECT_EQ(value, std::uint32_t(710 % 251) | (std::uint32_t(711 % 251) << 8) |
                         (std::uint32_t(712 % 251) << 16) | (std::uint32_t(713 % 251) << 24));
    // 10 + 700 + 4 = 714 bytes are consumed so far; skipping 286 more puts the cursor exactly at
    // the end.
    reader.Skip(1000 - 714);
    ScopedLogCapture log;
    // Starts nonzero, so the 0 expected below must have been written by the read.
    std::uint8_t past = 0xFF;
    reader.Read(past);
    EXPECT_EQ(past, 0);
    EXPECT_TRUE(log.Contains("[Position out of bounds!]"));
    EXPECT_TRUE(log.Contains(m_Path.c_str()));
    reader.EndRead();
}

TEST_F(FileCacherReadTest, BlockPastTheEndIsEmptyAndDirectOverreadIsReported)
{
    MakeFile(128);
    FileCacherRead cache(m_Path.c_str(), 64, m_Manager);
    std::uint8_t* begin = nullptr;
    std::uint8_t* end = nullptr;
    // Fills a slot with real bytes first, which an empty block could wrongly show.
    cache.AcquireBlock(0, &begin, &end);
    cache.ReleaseBlock(0);
    // Block 2 starts at the end of the file: it shows nothing, never the
    // bytes of another block.
    cache.AcquireBlock(2, &begin, &end);
    EXPECT_EQ(begin, end);
    cache.ReleaseBlock(2);

    ScopedLogCapture log;
    std::vector<std::uint8_t> out(100, 0xFF);
    // From position 64 only 64 of the 128 bytes remain, fewer than the 100 asked for.
    cache.ReadRange(out.data(), 64, 100);
    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"m_FileSize - position < size"});
}

TEST_F(FileCacherReadTest, MissingFileHasNoBytes)
{
    m_Path = m_Folder + "/missing.bin";
    FileCacherRead cache(m_Path.c_str(), 64, m_Manager);
    EXPECT_EQ(cache.GetStoreLength(), 0u);
    EXPECT_STREQ(cache.GetStoreName(), m_Path.c_str());
}
