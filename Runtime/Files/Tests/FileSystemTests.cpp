// The front end: handler lookup and mounting, entries, accessors, the
// current directory, the core seams, and the mount list's reader-writer lock.

#include "FilesTestSupport.h"

#include "Runtime/Core/Files/AsyncReadSeam.h"
#include "Runtime/Core/Utilities/FileSystemSeam.h"
#include "Runtime/Core/Utilities/FileUtilities.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/ReadWriteLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace FilesTests;

namespace
{
using FrontEndTest = FileSystemTest;

// A path is kept to at most 1039 characters: the 1501 character path loses its tail, one of
// exactly 1039 survives whole, and a copy carries the cut text.
TEST_F(FrontEndTest, EntryPathIsCutAndUsesForwardSlashes)
{
    const std::string longPath = "/" + std::string(1500, 'a');
    FileEntry longEntry(longPath.c_str());
    EXPECT_EQ(std::strlen(longEntry.GetPath()), 1039u);
    EXPECT_EQ(std::string(longEntry.GetPath()), longPath.substr(0, 1039));

    const std::string exact(1039, 'b');
    FileEntry exactEntry(exact.c_str());
    EXPECT_EQ(std::string(exactEntry.GetPath()), exact);

    FileEntry backslashes("a\\b\\c");
    EXPECT_STREQ(backslashes.GetPath(), "a/b/c");
    EXPECT_STREQ(backslashes.GetHandler()->Name(), "Local");

    FileEntry copy(longEntry);
    EXPECT_EQ(std::string(copy.GetPath()), longPath.substr(0, 1039));
}

TEST_F(FrontEndTest, LastMountedOwnerServesThePath)
{
    TestMemoryHandler memory("mem:/", TestMemoryHandler::Access::ReadWrite);
    // Its prefix also covers the mem:/ paths, although it is the less specific one. This shows
    // that the order of mounting decides and not the length of the prefix.
    TestMemoryHandler broad("mem:", TestMemoryHandler::Access::ReadWrite);
    FileSystem& fileSystem = GetFileSystem();

    EXPECT_EQ(fileSystem.FindHandler("mem:/x"), fileSystem.GetRootHandler()) << "nothing mounted yet";
    ASSERT_TRUE(fileSystem.Mount(&memory));
    ASSERT_TRUE(fileSystem.Mount(&broad));
    EXPECT_EQ(fileSystem.FindHandler("mem:/x"), &broad) << "both own it: the last mounted wins";
    EXPECT_EQ(fileSystem.FindHandler("mem:y"), &broad);
    EXPECT_EQ(fileSystem.FindHandler("/tmp/x"), fileSystem.GetRootHandler());

    EXPECT_FALSE(fileSystem.Mount(&memory)) << "already mounted";
    EXPECT_FALSE(fileSystem.Mount(nullptr));
    // Removing the later handler uncovers the earlier one, which stayed mounted all along.
    ASSERT_TRUE(fileSystem.Unmount(&broad));
    EXPECT_EQ(fileSystem.FindHandler("mem:/x"), &memory);
    EXPECT_FALSE(fileSystem.Unmount(&broad)) << "kept only once";
    ASSERT_TRUE(fileSystem.Unmount(&memory));
    EXPECT_EQ(fileSystem.FindHandler("mem:/x"), fileSystem.GetRootHandler());
}

TEST_F(FrontEndTest, AbsolutePathsAndTheCurrentDirectory)
{
    TestMemoryHandler memory("mem:/", TestMemoryHandler::Access::ReadWrite);
    FileSystem& fileSystem = GetFileSystem();
    ASSERT_TRUE(fileSystem.Mount(&memory));

    // Expects no previous directory, which holds because TearDown resets it after each test of
    // this fixture.
    EXPECT_EQ(FileSystem::SetCurrentDirectory("/d"), "");
    EXPECT_EQ(FileSystem::SetCurrentDirectory("/data"), "/d") << "returns the previous directory";

    struct Case
    {
        const char* name;
        const char* path;
        const char* absolute;
        bool isAbsolute;
    };
    // mem:/x has no leading slash; it is absolute because the mounted handler claims its prefix.
    // Each case goes through the FileSystem method and the free helper, which must agree.
    const Case kCases[] = {
        {"a mounted handler's path stays", "mem:/x", "mem:/x", true},
        {"relative paths join the current directory", "x/y", "/data/x/y", false},
        {"absolute local paths stay", "/etc/x", "/etc/x", true},
    };
    for (const Case& c : kCases)
    {
        EXPECT_EQ(fileSystem.ToAbsolute(c.path), c.absolute) << c.name;
        EXPECT_EQ(ResolvePath(c.path), c.absolute) << c.name;
        EXPECT_EQ(fileSystem.IsAbsolute(c.path), c.isAbsolute) << c.name;
        EXPECT_EQ(IsAbsolutePath(c.path), c.isAbsolute) << c.name;
    }

    // The current directory is cut at the same 1039 characters as an entry's path.
    const std::string longDirectory(1200, 'd');
    FileSystem::SetCurrentDirectory(longDirectory.c_str());
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), longDirectory.substr(0, 1039));
    fileSystem.Unmount(&memory);
}

TEST_F(FrontEndTest, EntryCopiesAreAttachedAndCarryNoOpenFile)
{
    const std::string path = m_Temp.At("file");
    WriteDiskFile(path, "x");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileModeRead, 0));
    FileEntry& open = accessor.GetEntry();
    ASSERT_NE(open.GetOpenFile(), nullptr);
    // A marker: the copy reporting no error below proves that the error stays with the original.
    open.SetError(kFileErrorUnknown);

    // A copy takes over the path and the handler but not the open file, so the open file keeps a
    // single owner.
    FileEntry copy(open);
    EXPECT_STREQ(copy.GetPath(), path.c_str());
    EXPECT_EQ(copy.GetHandler(), open.GetHandler());
    EXPECT_EQ(copy.GetAccessorHandler(), open.GetHandler());
    EXPECT_EQ(copy.GetOpenFile(), nullptr);
    EXPECT_EQ(copy.GetError(), kFileErrorNone);

    FileEntry assigned("mem:/elsewhere");
    assigned = open;
    EXPECT_STREQ(assigned.GetPath(), path.c_str());
    EXPECT_EQ(assigned.GetOpenFile(), nullptr);
}

TEST_F(FrontEndTest, EntriesWithoutHandlerAnswerNothing)
{
    TestMemoryHandler bytes("bytes:", TestMemoryHandler::Access::ReadOnly);
    FileEntry entry;
    // Sets only the accessor handler and leaves the main one unset. The queries that need the main
    // one answer false, while Size goes to the accessor handler and finds no such node.
    entry.SetAccessorHandler(&bytes);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.CreateAsDir());
    EXPECT_FALSE(entry.Delete(RecursionMode::Recursive));
    EXPECT_FALSE(entry.Lock(kFileLockExclusive, nullptr));
    EXPECT_FALSE(entry.SetFileFlags(1, 1));
    EXPECT_EQ(entry.Size(), 0u) << "asks the accessor handler, which has nothing at the empty path";

    FileAccessor neverOpened;
    EXPECT_TRUE(neverOpened.Close());
    std::uint64_t count = 7;
    char buffer[4];
    EXPECT_FALSE(neverOpened.Read(4, buffer, &count));
    EXPECT_EQ(neverOpened.Size(), 0u);
}

TEST_F(FrontEndTest, FileNameIsTheLastPart)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // The name is what follows the last slash, so a path ending in one has an empty name. The
    // entry and its handler are asked separately and must agree.
    const Case kCases[] = {
        {"name", "name"},
        {"/a/b.txt", "b.txt"},
        {"a\\b", "b"},  // stored as a/b
        {"folder/", ""},
        {"", ""},
    };
    for (const Case& c : kCases)
    {
        FileEntry entry(c.path);
        EXPECT_STREQ(entry.GetFileName(), c.name) << c.path;
        EXPECT_STREQ(entry.GetHandler()->FileName(entry.GetPath()), c.name) << c.path;
    }
}

TEST_F(FrontEndTest, LockWithAccessorSharesTheOpenFile)
{
    const std::string path = m_Temp.At("lockfile");
    FileEntry entry(path.c_str());
    FileAccessor accessor;
    // The lock is expected to succeed although nothing has created the file. The accessor passed
    // in is given the same open file but does not count as opened, so closing it must leave the
    // lock in place; the entry's own unlock ends it.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
    ASSERT_NE(entry.GetOpenFile(), nullptr);
    EXPECT_EQ(accessor.GetEntry().GetOpenFile(), entry.GetOpenFile());
    EXPECT_FALSE(accessor.IsOpened());
    EXPECT_TRUE(accessor.Close()) << "the accessor does not own the shared file";
    EXPECT_TRUE(IsPathLocked(path.c_str()));
    EXPECT_TRUE(entry.Lock(kFileLockUnlock, nullptr));
    EXPECT_FALSE(IsPathLocked(path.c_str()));
}

TEST_F(FrontEndTest, CoreSeamsGoThroughTheFrontEnd)
{
    TestMemoryHandler memory("test:/", TestMemoryHandler::Access::ReadWrite);
    memory.AddDirectory("test:/dir");
    memory.AddFile("test:/dir/file", "0123456789");
    ASSERT_TRUE(GetFileSystem().Mount(&memory));

    const FileSystemSeam& seam = GetFileSystemSeam();
    EXPECT_TRUE(seam.exists("test:/dir/file"));
    EXPECT_TRUE(seam.isDirectory("test:/dir"));
    EXPECT_FALSE(seam.isDirectory("test:/dir/file"));
    EXPECT_TRUE(CreateFileAt("test:/dir/created"));
    EXPECT_TRUE(memory.Has("test:/dir/created"));
    // The second argument asks for a recursive delete; without recursion the memory handler
    // refuses a folder that has children.
    EXPECT_TRUE(DeleteAtPath("test:/dir", true));
    EXPECT_FALSE(memory.Has("test:/dir/file"));

    memory.AddFile("test:/data", "abcdef");
    const AsyncReadSeam& reads = GetAsyncReadSeam();
    void* file = reads.open("test:/data");
    ASSERT_NE(file, nullptr);
    char buffer[8] = {};
    // Eight bytes are asked for at offset 2 of a 6 byte file, so 4 come back.
    EXPECT_EQ(reads.read(file, 2, buffer, 8), 4u);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    EXPECT_TRUE(reads.close(file));
    EXPECT_EQ(memory.GetOpenFileCount(), 0);
    EXPECT_EQ(reads.open("test:/missing"), nullptr);

    GetFileSystem().Unmount(&memory);
    DestroyFileSystem();
    EXPECT_EQ(&GetFileSystemSeam(), &GetPosixFileSystemSeam()) << "destruction restores the plain tables";
    EXPECT_EQ(&GetAsyncReadSeam(), &GetPosixAsyncReadSeam());
    // TearDown destroys the file system once more, so one has to exist again when the test ends.
    CreateFileSystem();
}

// ---- ReadWriteLock ----

// Spins until the condition holds; waits on other threads' progress, never
// on time.
template <typename Condition>
void WaitUntil(Condition condition)
{
    while (!condition())
        std::this_thread::yield();
}

TEST(ReadWriteLockTest, ReadersShareAndWritersExclude)
{
    ReadWriteLock lock;
    // One thread can hold the read lock twice here because no writer is queued. With one queued in
    // between, the second call would wait behind it, as the next test shows for a late reader, and
    // the thread would wait for itself.
    lock.ReadLock();
    lock.ReadLock();
    EXPECT_EQ(lock.GetActiveReaders(), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();

    std::atomic<int> inside{0};
    std::atomic<int> maximum{0};
    // A plain int, guarded by the write lock alone. Four threads of 2000 rounds reach 8000 only if
    // no increment is lost.
    int counter = 0;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
    {
        writers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                ReadWriteLock::AutoWriteLock guard(lock);
                const int now = ++inside;
                int seen = maximum.load();
                // Raises the maximum to now. A failed exchange reloads seen, so the loop ends once
                // the maximum is at least as large. Two writers inside together would leave 2 or
                // more here.
                while (now > seen && !maximum.compare_exchange_weak(seen, now))
                {
                }
                ++counter;
                --inside;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(counter, 8000);
    EXPECT_EQ(maximum.load(), 1);
    EXPECT_EQ(lock.GetWriters(), 0u);
    EXPECT_EQ(lock.GetActiveReaders(), 0u);
}

TEST(ReadWriteLockTest, ReaderWaitsBehindAQueuedWriter)
{
    ReadWriteLock lock;
    // Two threads and the main one append to order while the main thread polls its size; after the
    // joins it is read without the lock.
    std::mutex orderLock;
    std::vector<std::string> order;
    auto record = [&](const char* event) {
        std::lock_guard<std::mutex> guard(orderLock);
        order.push_back(event);
    };
    std::atomic<bool> releaseWriter{false};

    lock.ReadLock();  // the first reader holds the lock

    std::thread writer([&] {
        lock.WriteLock();
        record("writer in");
        WaitUntil([&] { return releaseWriter.load(); });
        record("writer out");
        lock.WriteUnlock();
    });
    // GetWriters also counts a writer that is still waiting. The late reader may start only after
    // this, or it could join the first reader before the writer has queued.
    WaitUntil([&] { return lock.GetWriters() == 1; });

    std::thread lateReader([&] {
        lock.ReadLock();
        record("late reader in");
        lock.ReadUnlock();
    });
    WaitUntil([&] { return lock.GetWaitingReaders() == 1; });
    EXPECT_EQ(lock.GetActiveReaders(), 1u) << "the late reader did not join the active one";

    // Recorded before the unlock, since the writer may enter and record at once afterwards. The
    // writer notes its leaving before unlocking for the same reason.
    record("first reader out");
    lock.ReadUnlock();
    // Two events mean that the writer is in. It then stays until releaseWriter is set, so the
    // check of the waiting reader cannot race with its leaving.
    WaitUntil([&] {
        std::lock_guard<std::mutex> guard(orderLock);
        return order.size() == 2;
    });
    EXPECT_EQ(lock.GetWaitingReaders(), 1u) << "still behind the writer";
    releaseWriter = true;
    writer.join();
    lateReader.join();

    EXPECT_EQ(order, (std::vector<std::string>{"first reader out", "writer in", "writer out", "late reader in"}));
    EXPECT_EQ(lock.GetWriters(), 0u);
    EXPECT_EQ(lock.GetActiveReaders(), 0u);
    EXPECT_EQ(lock.GetWaitingReaders(), 0u);
}

TEST(ReadWriteLockTest, AllWaitingReadersEnterTogetherAfterTheWriter)
{
    ReadWriteLock lock;
    lock.WriteLock();
    std::atomic<int> entered{0};
    std::atomic<bool> leave{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
    {
        readers.emplace_back([&] {
            lock.ReadLock();
            ++entered;
            // Each reader stays inside until told to leave. If the lock let them in one at a time,
            // entered would never reach 3 and the wait below would not end.
            WaitUntil([&] { return leave.load(); });
            lock.ReadUnlock();
        });
    }
    WaitUntil([&] { return lock.GetWaitingReaders() == 3; });
    EXPECT_EQ(entered.load(), 0);
    lock.WriteUnlock();
    WaitUntil([&] { return entered.load() == 3; });
    EXPECT_EQ(lock.GetActiveReaders(), 3u) << "readers share the lock once the writer left";
    leave = true;
    for (std::thread& reader : readers)
        reader.join();
}
} // namespace
