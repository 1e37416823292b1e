// The in-memory file system under "mem:/" and its mounting by the front end.

#include "FilesTestSupport.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace FilesTests;

namespace
{
// Mounts the memory file system before each test and keeps a pointer to it. The helpers go through
// FileAccessor and the front end, so handler selection is exercised along with storage; tests use
// the pointer where they need the handler itself.
class MemoryFileSystemTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Memory = GetFileSystem().MountMemoryFileSystem();
    }

    // The ASSERT macros return from this helper only, so the calling test runs on after a failure,
    // though it is marked as failed. Closing matters: an open writer would block the next open of
    // the same path.
    void WriteFile(const char* path, const std::string& contents)
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(path, kFileModeWrite, 0)) << path;
        ASSERT_TRUE(file.Write(contents.size(), contents.data(), nullptr));
        ASSERT_TRUE(file.Close());
    }

    // The marker "<missing>" keeps a failed open apart from an empty file, which gives "".
    std::string ReadFile(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFileModeRead, 0))
            return "<missing>";
        std::string contents(std::size_t(file.Size()), '\0');
        std::uint64_t count = 0;
        file.Read(contents.size(), contents.data(), &count);
        // Cut to the count actually read, so a short read shows up as a shorter string and not as
        // trailing zero bytes.
        contents.resize(std::size_t(count));
        file.Close();
        return contents;
    }

    // Folders get a trailing slash to tell them from files. The records are not sorted, so the
    // expected lists also fix the order of enumeration.
    std::vector<std::string> List(const char* path, RecursionMode recursion, std::uint32_t flags = 0)
    {
        FileEnumerationRecords records;
        EXPECT_TRUE(GetFileSystem().Enumerate(path, records, recursion, flags)) << path;
        std::vector<std::string> paths;
        for (const FileEnumerationRecord& record : records)
            paths.push_back(std::string(record.path) + (record.isDirectory ? "/" : ""));
        return paths;
    }

    // A new entry is resolved each time, and "mem:/probe" need not exist. Comparing pointers shows
    // which handler answers for the prefix at this moment.
    bool IsMounted() { return FileEntry("mem:/probe").GetHandler() == m_Memory; }

    MemoryFileSystem* m_Memory = nullptr;
};

TEST_F(MemoryFileSystemTest, MountsOnRequestAndUnmountsWithItsLastFile)
{
    EXPECT_TRUE(IsMounted());
    EXPECT_EQ(GetFileSystem().MountMemoryFileSystem(), m_Memory);  // not added twice

    WriteFile("mem:/a.bin", "one");
    WriteFile("mem:/b.bin", "two");
    EXPECT_TRUE(GetFileSystem().DeletePath("mem:/a.bin", RecursionMode::Single));
    EXPECT_TRUE(IsMounted());
    // A failed delete of a missing file leaves a non-empty system mounted.
    EXPECT_FALSE(GetFileSystem().DeletePath("mem:/missing", RecursionMode::Single));
    EXPECT_TRUE(IsMounted());

    // This was the last file. The delete leaves the system empty, and that takes it off the mount
    // list.
    EXPECT_TRUE(GetFileSystem().DeletePath("mem:/b.bin", RecursionMode::Single));
    EXPECT_FALSE(IsMounted());
    // With the mount gone, the same path falls to the local disk handler.
    EXPECT_STREQ(FileEntry("mem:/b.bin").GetHandler()->Name(), "Local");

    GetFileSystem().MountMemoryFileSystem();
    // Passes only if the same object was mounted again, as m_Memory still holds the pointer from
    // the set-up.
    EXPECT_TRUE(IsMounted());
    EXPECT_TRUE(m_Memory->IsEmpty());
}

TEST_F(MemoryFileSystemTest, PathsIgnoreLetterCaseAndExtraSlashes)
{
    WriteFile("mem:/A/B.txt", "contents");
    EXPECT_EQ(ReadFile("mem:/a/b.TXT"), "contents");
    // The doubled slash after the prefix and the trailing one both drop out of the key.
    EXPECT_EQ(ReadFile("mem://A/b.txt/"), "contents");
    EXPECT_EQ(m_Memory->KeyOf("mem:/A/B.txt"), "a/b.txt");
    // Text in front of "mem:" is discarded along with the prefix.
    EXPECT_EQ(m_Memory->KeyOf("prefix/mem:/X"), "x");

    FileEntry entry("mem:/A/b.txt");
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(entry.IsDirectory());
    EXPECT_EQ(entry.Size(), 8u);
    // Folders are flat: the file needs no parent folder.
    EXPECT_FALSE(FileEntry("mem:/a").Exists());
}

TEST_F(MemoryFileSystemTest, OpenModes)
{
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/nothing", kFileModeRead, 0));
    EXPECT_FALSE(FileEntry("mem:/nothing").Exists());
    FileAccessor bad;
    EXPECT_FALSE(bad.Open("mem:/x", 4, 0));

    // Write creates the file empty, and truncates an existing one.
    WriteFile("mem:/f", "longer contents");
    WriteFile("mem:/f", "short");
    EXPECT_EQ(ReadFile("mem:/f"), "short");

    {
        // The inner scope closes the accessor at its end. ReadFile could not open the file while a
        // writer held it.
        FileAccessor append;
        ASSERT_TRUE(append.Open("mem:/f", kFileModeAppend, 0));
        // Append starts at the end of "short", hence position 5.
        EXPECT_EQ(append.Position(), 5u);
        append.Write(4, "+end", nullptr);
    }
    EXPECT_EQ(ReadFile("mem:/f"), "short+end");

    {
        FileAccessor readWrite;
        ASSERT_TRUE(readWrite.Open("mem:/f", kFileModeReadWrite, 0));
        // Read-write mode keeps the existing bytes: one byte at offset 0 turns "short+end" into
        // "Short+end".
        readWrite.WriteAt(0, 1, "S", nullptr);
    }
    EXPECT_EQ(ReadFile("mem:/f"), "Short+end");

    // A folder cannot be opened for writing.
    ASSERT_TRUE(FileEntry("mem:/dir").CreateAsDir());
    FileAccessor onFolder;
    EXPECT_FALSE(onFolder.Open("mem:/dir", kFileModeWrite, 0));
}

TEST_F(MemoryFileSystemTest, AWriterExcludesEveryOtherOpenUntilItCloses)
{
    WriteFile("mem:/shared", "abc");
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/shared", kFileModeReadWrite, 0));
    // The lock is visible to any entry for the path, not just to the one that opened it.
    EXPECT_TRUE(FileEntry("mem:/shared").IsLocked());

    FileAccessor secondWriter;
    EXPECT_FALSE(secondWriter.Open("mem:/shared", kFileModeWrite, 0));
    FileAccessor reader;
    EXPECT_FALSE(reader.Open("mem:/shared", kFileModeRead, 0));

    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(FileEntry("mem:/shared").IsLocked());

    // Several readers share the file; the node stays open until the last.
    FileAccessor first;
    FileAccessor second;
    ASSERT_TRUE(first.Open("mem:/shared", kFileModeRead, 0));
    ASSERT_TRUE(second.Open("mem:/shared", kFileModeRead, 0));
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Close());
    // Opens only because both readers have closed; one left open would still hold the node.
    ASSERT_TRUE(writer.Open("mem:/shared", kFileModeWrite, 0));
}

TEST_F(MemoryFileSystemTest, DeleteOfFoldersAndTheRoot)
{
    // Refused; the empty system then leaves the mount list all the same.
    EXPECT_FALSE(GetFileSystem().DeletePath("mem:/", RecursionMode::Recursive));
    EXPECT_FALSE(IsMounted());
    // The refused delete above has unmounted the empty system, so it must be mounted again before
    // anything is created.
    GetFileSystem().MountMemoryFileSystem();
    ASSERT_TRUE(FileEntry("mem:/a").CreateAsDir());
    WriteFile("mem:/a/x", "x");
    WriteFile("mem:/ab", "ab");
    // '!' is 0x21 and '/' is 0x2F, so the keys sort as a, a!x, a/x, ab. The contents of "a" do not
    // directly follow it, and a scan that stopped at the first foreign key would miss "a/x".
    WriteFile("mem:/a!x", "sorts between a and a/x");

    // A folder with contents needs the recursive mode. The refusal removes nothing, neither the
    // folder nor its file.
    EXPECT_FALSE(GetFileSystem().DeletePath("mem:/a", RecursionMode::Single));
    EXPECT_TRUE(FileEntry("mem:/a").Exists());
    EXPECT_TRUE(FileEntry("mem:/a/x").Exists());

    EXPECT_TRUE(GetFileSystem().DeletePath("mem:/a", RecursionMode::Recursive));
    EXPECT_FALSE(FileEntry("mem:/a").Exists());
    EXPECT_FALSE(FileEntry("mem:/a/x").Exists());
    // Only keys beginning with "a/" belong to the folder; sharing the letter "a" is not enough.
    EXPECT_TRUE(FileEntry("mem:/ab").Exists());
    EXPECT_TRUE(FileEntry("mem:/a!x").Exists());
}

TEST_F(MemoryFileSystemTest, AnOpenFileOutlivesTheDeleteOfItsNode)
{
    WriteFile("mem:/keep", "still here");
    // A second file keeps the system from becoming empty, so deleting "keep" does not unmount it
    // as well.
    WriteFile("mem:/other", "o");
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/keep", kFileModeRead, 0));
    EXPECT_TRUE(GetFileSystem().DeletePath("mem:/keep", RecursionMode::Single));
    char back[10];
    std::uint64_t count = 0;
    // The name is gone, but the bytes stay readable until the reader closes.
    EXPECT_TRUE(reader.ReadAt(0, 10, back, &count));
    EXPECT_EQ(std::string(back, count), "still here");
    EXPECT_TRUE(reader.Close());
}

TEST_F(MemoryFileSystemTest, EnumerateListsOnlyWhatLiesUnderTheFolder)
{
    ASSERT_TRUE(FileEntry("mem:/a").CreateAsDir());
    WriteFile("mem:/a/x", "");
    ASSERT_TRUE(FileEntry("mem:/a/sub").CreateAsDir());
    WriteFile("mem:/a/sub/y", "");
    WriteFile("mem:/a!x", "");
    WriteFile("mem:/ab", "");

    // The records come in key order, so "a/sub" precedes "a/x". Single mode leaves out "a/sub/y",
    // which lies one level deeper.
    EXPECT_EQ(List("mem:/a", RecursionMode::Single), (std::vector<std::string>{"mem:/a/sub/", "mem:/a/x"}));
    EXPECT_EQ(List("mem:/a", RecursionMode::Recursive),
              (std::vector<std::string>{"mem:/a/sub/", "mem:/a/sub/y", "mem:/a/x"}));
    EXPECT_EQ(List("mem:/", RecursionMode::Single),
              (std::vector<std::string>{"mem:/a/", "mem:/a!x", "mem:/ab"}));
    // A dropped directory takes its contents with it.
    EXPECT_EQ(List("mem:/a", RecursionMode::Recursive, kEnumSkipDirectories),
              (std::vector<std::string>{"mem:/a/x"}));

    // A path without the leading root gives keys alone.
    FileEntry relative("x/mem:a");
    FileEnumerationRecords records;
    EXPECT_TRUE(m_Memory->Enumerate(relative, records, RecursionMode::Single, nullptr, 0));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].path, "a/sub");

    FileEnumerationRecords none;
    // A missing folder is a failure, not an empty listing. List expects success, so the front end
    // is called directly.
    EXPECT_FALSE(GetFileSystem().Enumerate("mem:/missing", none, RecursionMode::Single, 0));
}

TEST_F(MemoryFileSystemTest, MoveReplacesFilesButNeverFolders)
{
    WriteFile("mem:/from", "payload");
    ASSERT_TRUE(FileEntry("mem:/folder").CreateAsDir());
    FileEntry from("mem:/from");
    FileEntry folder("mem:/folder");
    // A folder as target and a move onto itself are both refused, and the source keeps its
    // contents.
    EXPECT_FALSE(m_Memory->Move(from, folder));
    EXPECT_FALSE(m_Memory->Move(from, from));
    EXPECT_EQ(ReadFile("mem:/from"), "payload");

    FileEntry fresh("mem:/fresh");
    EXPECT_TRUE(m_Memory->Move(from, fresh));
    // The entry still names the old path, which no longer exists after the move.
    EXPECT_FALSE(from.Exists());
    EXPECT_EQ(ReadFile("mem:/fresh"), "payload");

    WriteFile("mem:/target", "old");
    FileEntry target("mem:/target");
    EXPECT_TRUE(m_Memory->Move(fresh, target));
    EXPECT_EQ(ReadFile("mem:/target"), "payload");

    // Not onto a file open for writing.
    WriteFile("mem:/busy", "b");
    FileAccessor writer;
    // The open already empties "busy" and locks it while the accessor lives. The refused move must
    // leave its source in place.
    ASSERT_TRUE(writer.Open("mem:/busy", kFileModeWrite, 0));
    FileEntry busy("mem:/busy");
    EXPECT_FALSE(m_Memory->Move(target, busy));
    EXPECT_TRUE(target.Exists());
}

TEST_F(MemoryFileSystemTest, CreateAndPathQuestions)
{
    FileEntry file("mem:/new");
    EXPECT_TRUE(file.CreateAsFile());
    // The name is taken now, so creating it again fails for a file and for a folder alike.
    EXPECT_FALSE(file.CreateAsFile());
    EXPECT_FALSE(file.CreateAsDir());
    EXPECT_EQ(file.Size(), 0u);

    EXPECT_EQ(GetFileSystem().ToAbsolute("mem:/x"), "mem:/x");
    EXPECT_TRUE(GetFileSystem().IsAbsolute("mem:/x"));
    // A relative name is placed directly under the root; no current directory is involved.
    EXPECT_EQ(m_Memory->ToAbsolute("x"), "mem:/x");

    std::string parent;
    // Unlike the local handler, which works on the text, this one also needs the parent folder to
    // exist. The root counts as existing, while "nofolder" was never created.
    EXPECT_TRUE(m_Memory->Parent("mem:/new", parent));  // the root folder
    EXPECT_FALSE(m_Memory->Parent("mem:/nofolder/new", parent));
    EXPECT_TRUE(FileEntry("mem:/").IsDirectory());
    // The time is zero even for an existing file, so zero does not mean a missing file here.
    EXPECT_TRUE(m_Memory->ModTime(file).IsZero());
}
} // namespace
