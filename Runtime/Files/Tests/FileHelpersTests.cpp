// The whole-path helpers and the low-level File.

#include "FilesTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

using namespace FilesTests;

namespace
{
using FileHelpersTest = FileSystemTest;

// ReadTextFile replaces the whole output string on success and leaves it alone on failure. The
// string therefore holds a marker before each phase, so a result that was never assigned would
// show up.
TEST_F(FileHelpersTest, ReadTextFile)
{
    // The explicit length keeps the nul: 4 letters, the nul, 8 characters and the newline make 14.
    // Without it the string would end after the first word.
    WriteDiskFile(m_Temp.At("text"), std::string("line\0with nul\n", 14));
    WriteDiskFile(m_Temp.At("empty"), "");

    std::string out = "previous";
    EXPECT_TRUE(ReadTextFile(out, m_Temp.At("text").c_str()));
    EXPECT_EQ(out, std::string("line\0with nul\n", 14));
    EXPECT_TRUE(ReadTextFile(out, m_Temp.At("empty").c_str()));
    EXPECT_EQ(out, "");

    out = "untouched";
    EXPECT_FALSE(ReadTextFile(out, m_Temp.At("missing").c_str()));
    EXPECT_EQ(out, "untouched");

    // Just past the limit; sparse, so nothing is really stored.
    const std::string huge = m_Temp.At("huge");
    WriteDiskFile(huge, "");
    // This must be an ASSERT: if the file stayed empty, the read below would succeed and fail the
    // test for the wrong reason.
    ASSERT_EQ(::truncate(huge.c_str(), 0x7FFFFFF0), 0);
    EXPECT_FALSE(ReadTextFile(out, huge.c_str()));
    EXPECT_EQ(out, "untouched");
}

// The result and the console text are checked separately because there are two kinds of failure. A
// regular file in the way returns false silently, while a missing parent returns false and prints
// a message.
TEST_F(FileHelpersTest, CreateDirectory)
{
    WriteDiskFile(m_Temp.At("file"), "x");
    MakeDiskDirectory(m_Temp.At("folder"));
    // Points the relative case into the temporary folder; the check after the loop looks for the
    // new folder there.
    FileSystem::SetCurrentDirectory(m_Temp.Path().c_str());

    struct Case
    {
        const char* name;
        std::string path;
        bool result;
        bool printsFailure;
    };
    const Case kCases[] = {
        {"an existing regular file", m_Temp.At("file"), false, false},
        {"an existing folder", m_Temp.At("folder"), true, false},
        {"a new folder", m_Temp.At("new"), true, false},
        {"a relative path resolves against the current directory", "relative", true, false},
        {"a missing parent", m_Temp.At("missing/child"), false, true},
    };
    for (const Case& c : kCases)
    {
        ConsoleCapture console;
        EXPECT_EQ(CreateDirectory(c.path.c_str()), c.result) << c.name;
        const std::string expected =
            c.printsFailure ? "CreateDirectory '" + c.path + "' failed: \n" : std::string();
        EXPECT_EQ(console.Text(), expected) << c.name;
    }
    EXPECT_EQ(ReadDiskFile(m_Temp.At("file")), "x") << "nothing was tried on the file";
    EXPECT_TRUE(IsDirectoryCreated(m_Temp.At("relative").c_str()));
}

TEST_F(FileHelpersTest, EnumerateIntoSet)
{
    MakeDiskDirectory(m_Temp.At("list"));
    WriteDiskFile(m_Temp.At("list/b"), "x");
    WriteDiskFile(m_Temp.At("list/a.tmp"), "x");
    // Seeded with a path the listing finds again. The first pass filters a.tmp and meets b a
    // second time, so the set stays at one; the pass with no flags adds a.tmp and makes it two.
    std::set<std::string> paths = {m_Temp.At("list/b")};
    EXPECT_TRUE(EnumerateIntoSet(m_Temp.At("list").c_str(), kEnumSkipTempFiles, paths));
    EXPECT_EQ(paths, (std::set<std::string>{m_Temp.At("list/b")})) << "filtered, duplicates ignored";
    EXPECT_TRUE(EnumerateIntoSet(m_Temp.At("list").c_str(), 0, paths));
    EXPECT_EQ(paths.size(), 2u);
    // A missing folder counts as success and adds nothing.
    EXPECT_TRUE(EnumerateIntoSet(m_Temp.At("missing").c_str(), 0, paths));
    EXPECT_EQ(paths.size(), 2u);
}

TEST_F(FileHelpersTest, WholeFileReadsAndWrites)
{
    const std::string path = m_Temp.At("bytes");
    EXPECT_TRUE(WriteBytesToFile("0123456789", 10, path.c_str()));
    // Three bytes over ten: a write that did not truncate would leave abc3456789.
    EXPECT_TRUE(WriteBytesToFile("abc", 3, path.c_str())) << "replaces the old contents";
    EXPECT_EQ(ReadDiskFile(path), "abc");
    EXPECT_TRUE(WriteBytesToFile("", 0, m_Temp.At("empty").c_str()));
    EXPECT_TRUE(DiskPathExists(m_Temp.At("empty")));
    EXPECT_FALSE(WriteBytesToFile("x", 1, m_Temp.At("missing/file").c_str()));

    char buffer[4] = {};
    EXPECT_TRUE(ReadFromFile(path.c_str(), buffer, 1, 2));
    EXPECT_EQ(std::string(buffer, 2), "bc");
    EXPECT_FALSE(ReadFromFile(m_Temp.At("missing").c_str(), buffer, 0, 1));

    TestMemoryHandler memory("test:/", TestMemoryHandler::Access::ReadWrite);
    ASSERT_TRUE(GetFileSystem().Mount(&memory));
    // The handler stores the first 4 of the 10 bytes and then refuses, so the partial file stays
    // behind.
    memory.FailWritesAfter(4);
    EXPECT_FALSE(WriteBytesToFile("0123456789", 10, "test:/short")) << "a short write is a failure";
    EXPECT_EQ(memory.Contents("test:/short"), "0123");
    // Lifts the write limit so that the next failure can only come from the close.
    memory.FailWritesAfter(UINT64_MAX);
    memory.FailCloseAfterWrite(true);
    EXPECT_FALSE(WriteBytesToFile("data", 4, "test:/unclosed")) << "so is a failed close";
    // The handler is a local of the test, while the file system lives until TearDown, so it has to
    // leave the mount list here.
    GetFileSystem().Unmount(&memory);
}

TEST_F(FileHelpersTest, PathQueriesFollowTheEntry)
{
    const std::string path = m_Temp.At("queried");
    WriteDiskFile(path, "12345");
    EXPECT_TRUE(PathExists(path.c_str()));
    EXPECT_EQ(GetFileLength(path.c_str()), 5u);
    EXPECT_FALSE(IsPathLocked(path.c_str()));
    EXPECT_FALSE(IsPathLocked(m_Temp.At("missing").c_str()));
    // Deletes the temporary folder itself, and the file inside goes with it.
    EXPECT_TRUE(DeleteFileOrDirectory(m_Temp.Path().c_str()));
    EXPECT_FALSE(PathExists(path.c_str()));

    SetCurrentDirectory("/somewhere");
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), "/somewhere");
    ResetCurrentDirectory();
    EXPECT_EQ(FileSystem::GetCurrentDirectory(), "");
}

// ---- File ----

std::vector<double> s_Sleeps;
// RecordSleep gets no argument but the duration, so what it should create is kept here. While this
// path is empty, no file is created.
std::string s_CreateOnSleep;
int s_CreateAfterSleeps = 0;

// Replaces the real pause between open attempts: it notes the duration and returns at once.
// Comparing for equality creates the file on one particular pause, not on each later one as well.
void RecordSleep(double seconds)
{
    s_Sleeps.push_back(seconds);
    if (!s_CreateOnSleep.empty() && int(s_Sleeps.size()) == s_CreateAfterSleeps)
        WriteDiskFile(s_CreateOnSleep, "late");
}

// Routes the retry pauses of File into RecordSleep for the length of each test, with the record
// emptied first so that counts start at zero.
class FileTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        s_Sleeps.clear();
        s_CreateOnSleep.clear();
        File::SetRetrySleepForTests(RecordSleep);
    }
    void TearDown() override
    {
        File::SetRetrySleepForTests(nullptr);
        FileSystemTest::TearDown();
    }
};

TEST_F(FileTest, RetryingOpen)
{
    const std::string missing = m_Temp.At("missing");
    File file;
    EXPECT_FALSE(file.Open(missing.c_str(), kFileModeRead, 0));
    EXPECT_TRUE(s_Sleeps.empty()) << "one attempt without the retry flag";
    EXPECT_FALSE(file.IsOpen());

    EXPECT_FALSE(file.Open(missing.c_str(), kFileModeRead, kFileOpenRetry));
    EXPECT_EQ(s_Sleeps, (std::vector<double>{0.2, 0.2, 0.2, 0.2})) << "five attempts, a pause before each retry";
    EXPECT_FALSE(file.IsOpen());

    // Attempts one and two fail, and the second pause creates the file, so attempt three finds it.
    // The record has to be emptied first, since its size triggers the creation.
    s_Sleeps.clear();
    s_CreateOnSleep = missing;
    s_CreateAfterSleeps = 2;
    EXPECT_TRUE(file.Open(missing.c_str(), kFileModeRead, kFileOpenRetry));
    EXPECT_EQ(s_Sleeps.size(), 2u) << "succeeds on the third attempt";
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 4u);
    EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST_F(FileTest, PositionFollowsReadsAndWrites)
{
    const std::string path = m_Temp.At("positioned");
    File file;
    ASSERT_TRUE(file.Open(path.c_str(), kFileModeReadWrite, 0));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("abcdef", 6));
    EXPECT_EQ(file.GetPosition(), 6u);
    char buffer[8] = {};
    // ReadAt moves the position too: 1 plus 3 gives 4. The next read asks for 8 bytes but only 6
    // minus 4 are left, so it returns 2.
    EXPECT_EQ(file.ReadAt(1, buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "bcd");
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.Read(buffer, 8), 2u);
    EXPECT_EQ(file.GetPosition(), 6u);
    // Reading past the end yields nothing, yet the position stays at 10 and the file is not
    // extended.
    EXPECT_EQ(file.ReadAt(10, buffer, 3), 0u);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetFileLength(), 6u);

    file.SetOwnerWord(42);
    file.GetOwnerText() = "owner";
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetOwnerWord(), 0u);
    EXPECT_EQ(file.GetOwnerText(), "owner");
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_TRUE(file.Close()) << "closing a closed record is fine";
}

TEST_F(FileTest, ShortWritesAndRefusedClosesAreReported)
{
    TestMemoryHandler memory("test:/", TestMemoryHandler::Access::ReadWrite);
    ASSERT_TRUE(GetFileSystem().Mount(&memory));

    File file;
    ASSERT_TRUE(file.Open("test:/short", kFileModeWrite, 0));
    memory.FailWritesAfter(4);
    EXPECT_FALSE(file.Write("0123456789", 10));
    EXPECT_EQ(file.GetPosition(), 4u) << "the bytes that were written still count";

    // The handler refuses a close only for a file that was written to, and the short write above
    // is enough for that. The File must still end up closed, with the handler's record released.
    memory.FailCloseAfterWrite(true);
    {
        ScopedLogCapture log;
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(log.GetMessages(), (std::vector<std::string>{"Closing file test:/short"}));
    }
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(memory.GetOpenFileCount(), 0);

    // Reopening closes the file opened before.
    memory.FailCloseAfterWrite(false);
    // The same File is opened twice without a close between; one open file left in the handler
    // shows that the first was given back.
    ASSERT_TRUE(file.Open("test:/first", kFileModeWrite, 0));
    ASSERT_TRUE(file.Open("test:/second", kFileModeAppend, 0));
    EXPECT_EQ(memory.GetOpenFileCount(), 1);
    EXPECT_STREQ(file.GetEntry()->GetPath(), "test:/second");
    file.Close();
    GetFileSystem().Unmount(&memory);
}

TEST_F(FileTest, LockEndsWithTheRecord)
{
    const std::string path = m_Temp.At("__lock");
    {
        // The block ends the holder's life while it still has a lock, which tests the destructor;
        // the first half tests Close on the same object.
        File holder;
        ASSERT_TRUE(holder.Open(path.c_str(), kFileModeReadWrite, 0));
        ASSERT_TRUE(holder.Lock(kFileLockExclusive));
        EXPECT_TRUE(IsPathLocked(path.c_str()));
        EXPECT_TRUE(holder.Close());
        EXPECT_FALSE(IsPathLocked(path.c_str())) << "closing the record releases its lock";

        ASSERT_TRUE(holder.Open(path.c_str(), kFileModeRead, 0));
        ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    }
    EXPECT_FALSE(IsPathLocked(path.c_str())) << "and so does destroying it";
}
} // namespace
