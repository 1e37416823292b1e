// Moves within the disk and across handlers: renames, copies, backups,
// clean-up and rollback.

#include "FilesTestSupport.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/MoveFileOrDirectory.h"
#include "Runtime/Platform/iOS/BackupExclusion.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace FilesTests;

namespace
{
// Two paths under m_Temp share the disk handler, while a path under m_Temp and one under mem:/
// belong to different handlers. Choosing the prefix is therefore how a test picks between the
// rename path and the copy-then-delete path.
class MoveTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        ASSERT_TRUE(GetFileSystem().Mount(&m_Memory));
    }
    // Unmounts before the base class takes its own set-up down, the reverse of SetUp. The file
    // system was given the address of m_Memory, so the handler has to leave it before the fixture
    // is destroyed.
    void TearDown() override
    {
        GetFileSystem().Unmount(&m_Memory);
        FileSystemTest::TearDown();
    }

    TestMemoryHandler m_Memory{"mem:/", TestMemoryHandler::Access::ReadWrite};
};

// Gives 0 when stat fails. A destination that was never created then differs from the inode of an
// existing source, and the comparison in the test fails as it should.
ino_t InodeOf(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST_F(MoveTest, OnOneDiskTheMoveIsARename)
{
    WriteDiskFile(m_Temp.At("source"), "contents");
    // Read before the move, since the source path no longer exists afterwards.
    const ino_t inode = InodeOf(m_Temp.At("source"));
    FileEntry source(m_Temp.At("source").c_str());
    FileEntry destination(m_Temp.At("destination").c_str());
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, 0));
    EXPECT_FALSE(DiskPathExists(m_Temp.At("source")));
    EXPECT_EQ(InodeOf(m_Temp.At("destination")), inode) << "renamed, not copied";

    // The destination already holds the file from the first move. The failed second move must
    // leave it untouched, which the last check confirms.
    FileEntry missing(m_Temp.At("missing").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(missing, destination, 0)) << "a failed rename is not retried by copying";
    EXPECT_EQ(missing.GetError(), kFileErrorNotFound);
    EXPECT_EQ(ReadDiskFile(m_Temp.At("destination")), "contents");
}

TEST_F(MoveTest, FilesAndEmptyFilesCrossHandlers)
{
    m_Memory.AddFile("mem:/song.wav", "RIFF....");
    m_Memory.AddFile("mem:/empty", "");

    FileEntry song("mem:/song.wav");
    FileEntry songTarget(m_Temp.At("song.wav").c_str());
    EXPECT_TRUE(MoveFileOrDirectory(song, songTarget, 0));
    EXPECT_EQ(ReadDiskFile(m_Temp.At("song.wav")), "RIFF....");
    EXPECT_FALSE(m_Memory.Has("mem:/song.wav"));

    FileEntry empty("mem:/empty");
    FileEntry emptyTarget(m_Temp.At("empty").c_str());
    EXPECT_TRUE(MoveFileOrDirectory(empty, emptyTarget, 0));
    // Existence is checked apart from the contents: a copy that has no bytes to write must still
    // create its target.
    EXPECT_TRUE(DiskPathExists(m_Temp.At("empty")));
    EXPECT_EQ(ReadDiskFile(m_Temp.At("empty")), "");
    EXPECT_FALSE(m_Memory.Has("mem:/empty"));

    // And back, into the memory handler.
    FileEntry back(m_Temp.At("song.wav").c_str());
    FileEntry memoryTarget("mem:/again.wav");
    EXPECT_TRUE(MoveFileOrDirectory(back, memoryTarget, 0));
    EXPECT_EQ(m_Memory.Contents("mem:/again.wav"), "RIFF....");
    EXPECT_FALSE(DiskPathExists(m_Temp.At("song.wav")));
    // Each file the moves opened on the memory handler, for reading or writing, has been closed
    // again.
    EXPECT_EQ(m_Memory.GetOpenFileCount(), 0);
}

TEST_F(MoveTest, FoldersCrossHandlersWithEverythingBelowThem)
{
    // The tree has a file at two depths and a folder with nothing in it. The empty folder shows
    // that folders are created for themselves and not just as parents of copied files.
    m_Memory.AddDirectory("mem:/bundle");
    m_Memory.AddFile("mem:/bundle/__data", "payload");
    m_Memory.AddDirectory("mem:/bundle/sub");
    m_Memory.AddFile("mem:/bundle/sub/__info", "info");
    m_Memory.AddDirectory("mem:/bundle/sub/empty");

    FileEntry source("mem:/bundle");
    FileEntry destination(m_Temp.At("bundle").c_str());
    EXPECT_TRUE(MoveFileOrDirectory(source, destination, 0));
    EXPECT_EQ(ReadDiskFile(m_Temp.At("bundle/__data")), "payload");
    EXPECT_EQ(ReadDiskFile(m_Temp.At("bundle/sub/__info")), "info");
    EXPECT_TRUE(DiskPathExists(m_Temp.At("bundle/sub/empty")));
    EXPECT_TRUE(m_Memory.Paths().empty()) << "the source is gone, its temporary name too";
}

TEST_F(MoveTest, FailedCopyLeavesTheSourceAndRemovesThePartialCopy)
{
    MakeDiskDirectory(m_Temp.At("folder/sub"));
    WriteDiskFile(m_Temp.At("folder/a"), "aaaa");
    WriteDiskFile(m_Temp.At("folder/sub/b"), "bbbbbbbb");
    // The files hold 4 and 8 bytes, 12 in all, so a budget of 6 runs out whichever is copied
    // first: after "aaaa" only 2 bytes are left for the second file, and "bbbbbbbb" alone is
    // already too long. The copy thus fails with something already created at the destination.
    m_Memory.FailWritesAfter(6);

    FileEntry source(m_Temp.At("folder").c_str());
    FileEntry destination("mem:/folder");
    {
        ScopedLogCapture log;
        EXPECT_FALSE(MoveFileOrDirectory(source, destination, 0));
        EXPECT_TRUE(log.GetMessages().empty()) << "the clean-up worked, nothing to report";
    }
    EXPECT_EQ(ReadDiskFile(m_Temp.At("folder/a")), "aaaa");
    EXPECT_EQ(ReadDiskFile(m_Temp.At("folder/sub/b")), "bbbbbbbb");
    EXPECT_TRUE(m_Memory.Paths().empty()) << "the partial copy was removed";
}

TEST_F(MoveTest, SourceThatEndsBeforeItsSizeFailsTheCopy)
{
    // A copy shorter than the size read first is a failure, never a silently shortened file.
    m_Memory.AddFile("mem:/short", "abc");
    m_Memory.OverstateSizes(10);
    // Calls the copy directly, so that no deletion of the source can play a part in the result.
    FileEntry source("mem:/short");
    FileEntry destination(m_Temp.At("copy").c_str());
    EXPECT_FALSE(CopyFileOrDirectory(source, destination, 0));
    EXPECT_EQ(m_Memory.Contents("mem:/short"), "abc");
}

TEST_F(MoveTest, UndeletableSourceIsKeptAndTheCopyRemoved)
{
    m_Memory.AddFile("mem:/pinned", "pinned");
    // The copy itself succeeds and the failure comes only at the deletion. The move must then undo
    // its finished copy, or the file would exist on both sides after a reported failure.
    m_Memory.FailDeleteOf("mem:/pinned");
    FileEntry source("mem:/pinned");
    FileEntry destination(m_Temp.At("pinned").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, 0));
    EXPECT_EQ(m_Memory.Contents("mem:/pinned"), "pinned");
    EXPECT_FALSE(DiskPathExists(m_Temp.At("pinned")));
}

TEST_F(MoveTest, UndeletableSourceFolderIsRestoredFromTheCopy)
{
    m_Memory.AddDirectory("mem:/tree");
    m_Memory.AddFile("mem:/tree/leaf", "leaf");
    // With renames refused, the source folder cannot be set aside whole and has to be deleted
    // where it stands. The leaf can go before the folder's own deletion fails, so it has to be
    // brought back from the copy.
    m_Memory.FailMovesAfter(0);          // no rename out of the way
    m_Memory.FailDeleteOf("mem:/tree");  // and the folder itself stays

    FileEntry source("mem:/tree");
    FileEntry destination(m_Temp.At("tree").c_str());
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, 0));
    EXPECT_EQ(source.GetError(), kFileErrorAccessDenied) << "the deletion's error";
    EXPECT_EQ(m_Memory.Contents("mem:/tree/leaf"), "leaf");
    // Unlike the single pinned file in the test before, the copy is kept here, and both sides hold
    // the leaf after the failure.
    EXPECT_EQ(ReadDiskFile(m_Temp.At("tree/leaf")), "leaf");
}

TEST_F(MoveTest, BackupOfTheDestination)
{
    struct Case
    {
        const char* name;
        // Counted in bytes: "new data" has 8, so a budget of 3 stops the copy part way, while
        // UINT64_MAX never runs out.
        std::uint64_t writeBudget;
        bool moves;
        const char* destinationAfter;
    };
    const Case kCases[] = {
        {"a successful move drops the backup", UINT64_MAX, true, "new data"},
        {"a failed copy restores the old destination", 3, false, "old data"},
    };
    int index = 0;
    for (const Case& c : kCases)
    {
        const std::string sourcePath = m_Temp.At("incoming" + std::to_string(index));
        // The index is raised here, after the source path has used it, so both names of a case
        // carry the same number and no case meets the files of another.
        const std::string destinationPath = "mem:/current" + std::to_string(index++);
        WriteDiskFile(sourcePath, "new data");
        m_Memory.AddFile(destinationPath, "old data");
        m_Memory.FailWritesAfter(c.writeBudget);

        FileEntry source(sourcePath.c_str());
        FileEntry destination(destinationPath.c_str());
        EXPECT_EQ(MoveFileOrDirectory(source, destination, kMoveBackupDestination), c.moves) << c.name;
        EXPECT_EQ(m_Memory.Contents(destinationPath), c.destinationAfter) << c.name;
        EXPECT_FALSE(m_Memory.Has(destinationPath + ".bak")) << c.name;
        // The source is gone exactly when the move succeeded.
        EXPECT_EQ(DiskPathExists(sourcePath), !c.moves) << c.name;
        m_Memory.FailWritesAfter(UINT64_MAX);
    }
}

TEST_F(MoveTest, BackupOnDiskIsMarkedAndRestored)
{
    const std::string destinationPath = m_Temp.At("current");
    WriteDiskFile(destinationPath, "old");
    // Tries the mark on the real file first, setting it and reading it back, because the last
    // checks mean nothing on a volume that drops it.
    if (!SetExcludedFromBackup(destinationPath.c_str(), true) || !IsExcludedFromBackup(destinationPath.c_str()))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";
    // Cleared again, so that a mark found at the end can only have been set by the move.
    SetExcludedFromBackup(destinationPath.c_str(), false);

    m_Memory.AddFile("mem:/incoming", "new");
    // The copy fails on reading its source, after the old destination has become the backup.
    m_Memory.FailReads(true);
    FileEntry source("mem:/incoming");
    FileEntry destination(destinationPath.c_str());
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, kMoveBackupDestination));
    EXPECT_EQ(ReadDiskFile(destinationPath), "old") << "the backup came back";
    EXPECT_FALSE(DiskPathExists(destinationPath + ".bak"));
    // The mark stays on the file when the backup gets its old name back, which shows that the
    // backup carried it.
    EXPECT_TRUE(IsExcludedFromBackup(destinationPath.c_str())) << "marked while it was the backup";
    EXPECT_EQ(m_Memory.Contents("mem:/incoming"), "new");
}

TEST_F(MoveTest, ReportsWhatCouldNotBeUndone)
{
    const std::string sourcePath = m_Temp.At("incoming");
    struct Case
    {
        const char* name;
        const char* destination;
        std::uint32_t flags;
        // A plain function pointer, so the lambdas below capture nothing and get the handler of
        // their case as an argument.
        void (*setUp)(TestMemoryHandler& memory);
        bool result;
        const char* message;  // %1 the source, %2 the destination
    };
    const Case kCases[] = {
        {"a backup that cannot be deleted", "mem:/current", kMoveBackupDestination,
         [](TestMemoryHandler& memory) {
             memory.AddFile("mem:/current", "old");
             // Only the backup resists deletion. The new data is in place by then, so the move
             // still counts as a success and the leftover is merely logged.
             memory.FailDeleteOf("mem:/current.bak");
         },
         true, "Unable to delete backup after file move operation from '%1' to '%2'."},
        {"a backup that cannot be moved back", "mem:/stuck", kMoveBackupDestination,
         [](TestMemoryHandler& memory) {
             memory.AddFile("mem:/stuck", "old");
             memory.FailWritesAfter(0);
             // One rename is allowed and takes mem:/stuck to mem:/stuck.bak. The rename back is
             // the second and fails, so the old data stays under the backup name, which the
             // message gives.
             memory.FailMovesAfter(1);
         },
         false,
         "Error while rolling data back after failed file move operation from '%1' to '%2'. Backup is located at "
         "'%2.bak'"},
        {"a partial copy that cannot be removed", "mem:/partial", 0,
         [](TestMemoryHandler& memory) {
             // No byte can be written, so the copy fails at once, and what was created at
             // mem:/partial cannot be deleted either.
             memory.FailWritesAfter(0);
             memory.FailDeleteOf("mem:/partial");
         },
         false, "Unable to cleanup copied data after failed file move operation from '%1' to '%2'."},
    };
    for (const Case& c : kCases)
    {
        // A fresh handler for each case keeps failure settings and leftover files from reaching
        // the next one. Since it serves the same mem:/ prefix, the fixture's handler is unmounted
        // first.
        TestMemoryHandler memory("mem:/", TestMemoryHandler::Access::ReadWrite);
        GetFileSystem().Unmount(&m_Memory);
        ASSERT_TRUE(GetFileSystem().Mount(&memory));
        c.setUp(memory);
        // Written anew each time, because the successful first case moved the file away.
        WriteDiskFile(sourcePath, "new data");

        FileEntry source(sourcePath.c_str());
        FileEntry destination(c.destination);
        ScopedLogCapture log;
        EXPECT_EQ(MoveFileOrDirectory(source, destination, c.flags), c.result) << c.name;
        std::string expected = c.message;
        // Replaces until no placeholder is left, as '%2' occurs twice in the rollback message:
        // mem:/stuck gives 'mem:/stuck' and 'mem:/stuck.bak'. The search restarts at the front, so
        // the inserted paths must not contain a placeholder themselves.
        for (std::size_t at; (at = expected.find("%1")) != std::string::npos;)
            expected.replace(at, 2, sourcePath);
        for (std::size_t at; (at = expected.find("%2")) != std::string::npos;)
            expected.replace(at, 2, c.destination);
        // Compares the whole list, so an additional message fails the case as well as a missing
        // one.
        EXPECT_EQ(log.GetMessages(), (std::vector<std::string>{expected})) << c.name;
        EXPECT_EQ(DiskPathExists(sourcePath), !c.result) << c.name << ": the source stays when the move fails";

        // The local handler has to be unmounted before it goes out of scope, and the fixture's one
        // mounted again for the next case and for TearDown.
        GetFileSystem().Unmount(&memory);
        ASSERT_TRUE(GetFileSystem().Mount(&m_Memory));
    }
}
} // namespace
