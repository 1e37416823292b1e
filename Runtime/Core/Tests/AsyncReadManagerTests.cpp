/*
 * Runs the read manager against real temporary files through a seam that forwards to the POSIX
 * functions and counts opens and closes. Tests build a command, hand it to Request, block in
 * WaitDone and then look at the status, the bytes and the counts. The open counts show whether the
 * manager reused a cached file or opened it again. The fixture owns the record and the folder, and
 * the seam functions reach the record through a global pointer.
 */
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/AsyncReadSeam.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The POSIX table with every open and close counted per path, and a switch
// that makes closes report failure.
struct SeamRecord
{
    // Held by the counting functions and OpensOf while they touch the maps, since requests may
    // come from several threads.
    std::mutex mutex;
    std::map<std::string, int> opens;
    std::map<void*, std::string> pathOf;
    int closes = 0;
    bool failCloses = false;
};
// The seam's functions take no context argument, so they find the current test's record here. It
// is set in SetUp and cleared in TearDown, after the managers local to a test body are gone.
SeamRecord* s_Record = nullptr;

void* CountingOpen(const char* path)
{
    void* file = GetPosixAsyncReadSeam().open(path);
    std::lock_guard<std::mutex> lock(s_Record->mutex);
    // Counted before the null check, so a failed open counts as an attempt too.
    ++s_Record->opens[path];
    if (file != nullptr)
        s_Record->pathOf[file] = path;
    return file;
}

std::uint64_t CountingRead(void* file, std::uint64_t position, void* buffer, std::uint64_t size)
{
    return GetPosixAsyncReadSeam().read(file, position, buffer, size);
}

bool CountingClose(void* file)
{
    // The file is really closed even when failCloses is set; only the reported result changes, so
    // no handle leaks.
    const bool closed = GetPosixAsyncReadSeam().close(file);
    std::lock_guard<std::mutex> lock(s_Record->mutex);
    ++s_Record->closes;
    return closed && !s_Record->failCloses;
}

constexpr AsyncReadSeam kCountingSeam = {&CountingOpen, &CountingRead, &CountingClose};

// The shift keeps the pattern from repeating every 256 bytes, so a read from the wrong offset
// shows up. For file 1, byte 0 is 37, while byte 256 is 37 + 2816 + 2, which is 39 in eight bits.
std::uint8_t PatternByte(int file, std::uint64_t i)
{
    return static_cast<std::uint8_t>(file * 37 + i * 11 + (i >> 7));
}

// Each test gets a fresh fixture, so counts start at zero and files go into a folder of its own.
class AsyncReadManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Record = &m_Record;
        std::string pattern = TestTempPattern("asyncread");
        // mkdtemp writes the final name into the pattern itself, so the folder is copied from it
        // only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override
    {
        std::filesystem::remove_all(m_Folder);
        s_Record = nullptr;
    }

    // A file of size bytes whose contents depend on its number.
    std::string MakeFile(int number, std::uint64_t size)
    {
        const std::string path = m_Folder + "/file" + std::to_string(number) + ".bin";
        std::vector<std::uint8_t> bytes(size);
        for (std::uint64_t i = 0; i < size; ++i)
            bytes[i] = PatternByte(number, i);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A fatal ASSERT cannot be used in a function that returns a value, hence the separate
        // null check.
        EXPECT_NE(file, nullptr);
        if (file != nullptr)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return path;
    }

    int OpensOf(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(m_Record.mutex);
        // A path never opened gets a fresh zero entry here, so the answer is 0.
        return m_Record.opens[path];
    }

    // Reads and waits; returns the final status.
    static AsyncReadStatus Read(AsyncReadManager& manager, const std::string& path, std::uint64_t offset,
                                std::uint64_t size, void* buffer)
    {
        AsyncReadCommand command;
        command.path.assign(path.c_str());
        command.offset = offset;
        command.size = size;
        command.buffer = buffer;
        manager.Request(command);
        // The command lives on this stack frame and the buffer belongs to the caller, so both must
        // outlast the request; waiting before returning ensures that.
        manager.WaitDone(command);
        return command.GetStatus();
    }

    SeamRecord m_Record;
    std::string m_Folder;
};
}

TEST_F(AsyncReadManagerTest, ReadsTheRequestedRangeAndWaitDoneAfterCompletionReturnsAtOnce)
{
    const std::string path = MakeFile(1, 10000);
    AsyncReadManager manager(&kCountingSeam);
    std::vector<std::uint8_t> buffer(3000);
    AsyncReadCommand command;
    EXPECT_EQ(command.GetStatus(), kAsyncReadNotStarted);
    manager.WaitDone(command);  // not started: returns at once
    command.path.assign(path.c_str());
    command.offset = 5000;
    command.size = 3000;
    command.buffer = buffer.data();
    manager.Request(command);
    manager.WaitDone(command);
    ASSERT_EQ(command.GetStatus(), kAsyncReadCompleted);
    for (std::uint64_t i = 0; i < 3000; ++i)
        ASSERT_EQ(buffer[i], PatternByte(1, 5000 + i)) << "byte " << i;
    manager.WaitDone(command);  // already complete: returns at once
    EXPECT_EQ(command.GetStatus(), kAsyncReadCompleted);
}

TEST_F(AsyncReadManagerTest, FailuresCompleteAsFailedAndOnlyAnUnopenableFileIsReported)
{
    const std::string path = MakeFile(2, 100);
    const std::string missing = m_Folder + "/missing.bin";
    struct Case
    {
        const char* name;
        std::string path;
        std::uint64_t offset;
        std::uint64_t size;
        AsyncReadStatus status;
        std::string message;  // empty: nothing logged
    };
    // The second case asks for bytes 50 to 100 of a file whose last byte is 99: a read one byte
    // short fails as a whole, without a log message.
    const Case kCases[] = {
        {"whole file", path, 0, 100, kAsyncReadCompleted, ""},
        {"past the end", path, 50, 51, kAsyncReadFailed, ""},
        {"starting after the end", path, 200, 1, kAsyncReadFailed, ""},
        {"missing file", missing, 0, 1, kAsyncReadFailed, "Could not open file " + missing + " for read"},
    };
    AsyncReadManager manager(&kCountingSeam);
    for (const Case& c : kCases)
    {
        // A new capture for each case keeps one case's messages out of the next one's count.
        ScopedLogCapture capture;
        std::vector<std::uint8_t> buffer(c.size);
        EXPECT_EQ(Read(manager, c.path, c.offset, c.size, buffer.data()), c.status) << c.name;
        const std::vector<std::string> messages = capture.GetMessages();
        if (c.message.empty())
        {
            EXPECT_TRUE(messages.empty()) << c.name;
        }
        else
        {
            ASSERT_EQ(messages.size(), 1u) << c.name;
            EXPECT_EQ(messages[0], c.message) << c.name;
        }
    }
}

TEST_F(AsyncReadManagerTest, CacheReopensTheFirstFileAfterItTurnedOver)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(MakeFile(i, 64));
    AsyncReadManager manager(&kCountingSeam);
    std::uint8_t byte = 0;

    // Five files fill the cache; reading them again opens nothing.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(Read(manager, paths[i], 1, 1, &byte), kAsyncReadCompleted);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(OpensOf(paths[i]), 1) << "file " << i;

    // The sixth takes the least recently used slot, the first file's.
    ASSERT_EQ(Read(manager, paths[5], 0, 1, &byte), kAsyncReadCompleted);
    // The byte also proves which file was read: file 5 starts with 185, so a slot still using
    // another file's handle would be noticed.
    EXPECT_EQ(byte, PatternByte(5, 0));
    ASSERT_EQ(Read(manager, paths[0], 3, 1, &byte), kAsyncReadCompleted);
    EXPECT_EQ(byte, PatternByte(0, 3));
    EXPECT_EQ(OpensOf(paths[0]), 2);
    // Reopening the first file evicted the second; the sixth is still open.
    ASSERT_EQ(Read(manager, paths[5], 0, 1, &byte), kAsyncReadCompleted);
    EXPECT_EQ(OpensOf(paths[5]), 1);
    // The cache now holds files 2, 3, 4, 5 and 0, so file 1 must be opened a second time.
    ASSERT_EQ(Read(manager, paths[1], 0, 1, &byte), kAsyncReadCompleted);
    EXPECT_EQ(OpensOf(paths[1]), 2);
}

TEST_F(AsyncReadManagerTest, ClosingCachedFiles)
{
    const std::string path = MakeFile(3, 16);
    AsyncReadManager manager(&kCountingSeam);
    std::uint8_t byte = 0;

    // A path that is not cached: completes, closes nothing.
    manager.CloseCachedFile((m_Folder + "/never-opened").c_str());
    EXPECT_EQ(m_Record.closes, 0);

    ASSERT_EQ(Read(manager, path, 0, 1, &byte), kAsyncReadCompleted);
    manager.CloseCachedFile(path.c_str());
    // The count is checked straight after the call, so this relies on CloseCachedFile having
    // finished the close when it returns.
    EXPECT_EQ(m_Record.closes, 1);
    ASSERT_EQ(Read(manager, path, 0, 1, &byte), kAsyncReadCompleted);
    // Besides proving the slot was emptied, this second read leaves one file cached for the
    // close-all below.
    EXPECT_EQ(OpensOf(path), 2);

    // A close the handler reports as failed names the file.
    m_Record.failCloses = true;
    {
        ScopedLogCapture capture;
        AsyncReadCommand closeAll;
        closeAll.kind = kAsyncReadKindCloseAll;
        manager.Request(closeAll);
        manager.WaitDone(closeAll);
        // The command completes even though the close was reported as failed; the failure shows
        // only in the log.
        EXPECT_EQ(closeAll.GetStatus(), kAsyncReadCompleted);
        const std::vector<std::string> messages = capture.GetMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Closing file " + path);
    }
    m_Record.failCloses = false;
}

TEST_F(AsyncReadManagerTest, ManyThreadsRequestAtOnce)
{
    const std::string path = MakeFile(4, 4096);
    AsyncReadManager manager(&kCountingSeam);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
            {
                // Offsets stay below 4000, so eight bytes always fit in the 4096-byte file. For t
                // = 3 and i = 199 the sum 5578 wraps to 1578.
                const std::uint64_t offset = static_cast<std::uint64_t>((t * 997 + i * 13) % 4000);
                std::uint8_t bytes[8] = {};
                // A failed read may add to the count again for its mismatched bytes; only zero
                // matters in the end.
                if (Read(manager, path, offset, 8, bytes) != kAsyncReadCompleted)
                    ++wrong;
                for (std::uint64_t k = 0; k < 8; ++k)
                    if (bytes[k] != PatternByte(4, offset + k))
                        ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // All 800 reads, from four threads, must share a single open.
    EXPECT_EQ(OpensOf(path), 1);
}
