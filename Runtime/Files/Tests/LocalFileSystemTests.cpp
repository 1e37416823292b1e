// What the local disk handler adds to the common operations: path forms,
// filters, symbolic links, file flags and the application's folders.

#include "FilesTestSupport.h"

#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/LocalFileSystemiPhone.h"
#include "Runtime/Platform/iOS/BackupExclusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace FilesTests;

namespace
{
using LocalHandlerTest = FileSystemTest;

// Sorting takes the disk's own listing order out of the comparison. Expected lists must therefore
// be in byte order: ".git" (0x2E) before "CVS" (0x43) before "a~" (0x61).
std::vector<std::string> SortedNames(const FileEnumerationRecords& records)
{
    std::vector<std::string> names = RecordNames(records);
    std::sort(names.begin(), names.end());
    return names;
}

// Tries the real call, since support depends on the file system that holds the path. The file must
// already exist, and the one-byte attribute is removed again so that the probe leaves no trace.
bool FileSystemKeepsUserAttributes(const std::string& path)
{
    const char value = 1;
    if (::setxattr(path.c_str(), "user.orvan.probe", &value, 1, 0) != 0)
        return false;
    ::removexattr(path.c_str(), "user.orvan.probe");
    return true;
}

TEST_F(LocalHandlerTest, ToAbsolute)
{
    // Set before the handler is built, because the first expansion of "~" fixes the home folder.
    // The machine's own HOME then has no influence.
    ScopedEnvironment home("HOME", "/h");
    LocalFileSystemiPhone local;  // reads the home folder on first use
    FileSystem::SetCurrentDirectory("/d");
    struct Case
    {
        const char* path;
        const char* absolute;
    };
    // A leading "~" becomes the home folder, a relative path is joined to the current directory,
    // and an absolute one passes unchanged. The work is on text alone: "x/../y" keeps its ".." and
    // none of these folders has to exist.
    const Case kCases[] = {
        {"~/x", "/h/x"},
        {"~", "/h"},
        {"x", "/d/x"},
        {"x/../y", "/d/x/../y"},
        {"/abs/x", "/abs/x"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(local.ToAbsolute(c.path), c.absolute) << c.path;
    EXPECT_TRUE(local.IsAbsolute("/x"));
    // "~/x" does not count as absolute, although ToAbsolute expands it without using the current
    // directory.
    EXPECT_FALSE(local.IsAbsolute("~/x"));
    EXPECT_FALSE(local.IsAbsolute(""));
}

TEST_F(LocalHandlerTest, Parent)
{
    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
    };
    // Trailing separators are skipped before the last component is dropped, so "/a/b/" gives "/a".
    // Only one separator goes with the component: "/a//b" gives "/a/". A backslash separates too,
    // and "/a" succeeds with an empty parent while "/" and a bare name fail.
    const Case kCases[] = {
        {"/a", true, ""},
        {"/", false, "untouched"},
        {"name", false, "untouched"},
        {"/a/b/", true, "/a"},
        {"a\\b\\\\", true, "a"},
        {"/a//b", true, "/a/"},
    };
    FileSystemHandler& local = GetFileSystem().GetLocalHandler();
    for (const Case& c : kCases)
    {
        // The marker text separates a failure, which must leave the output alone, from the valid
        // empty parent of "/a".
        std::string out = "untouched";
        EXPECT_EQ(local.Parent(c.path, out), c.found) << c.path;
        EXPECT_EQ(out, c.parent) << c.path;
    }
}

TEST_F(LocalHandlerTest, EnumerationFilters)
{
    const std::string dir = m_Temp.At("filters");
    MakeDiskDirectory(dir);
    // The upper-case extension in "b.TMP" checks that the temporary-file match ignores case. The
    // folder "d.tmp" below checks that the same filter spares folders.
    for (const char* file : {"b.TMP", "a~", "plain", ".hidden"})
        WriteDiskFile(dir + "/" + file, "x");
    for (const char* folder : {"d.tmp", ".git", "CVS", "folder"})
        MakeDiskDirectory(dir + "/" + folder);
    // "inner" can appear in a result only when "folder" was kept and descended into.
    WriteDiskFile(dir + "/folder/inner", "x");

    using Names = std::vector<std::string>;
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        RecursionMode recursion;
        Names expected;
    };
    // The hidden and visible flags split the entries between them. kEnumSkipFiles drops "a~",
    // "b.TMP" and "plain" but keeps ".hidden"; kEnumSkipDirectories drops "CVS", "d.tmp" and
    // "folder" but keeps ".git". The special-names flag cuts across both kinds and takes ".git",
    // ".hidden", "CVS" and "a~".
    const Case kCases[] = {
        {"no filter", 0, RecursionMode::Single,
         {".git", ".hidden", "CVS", "a~", "b.TMP", "d.tmp", "folder", "plain"}},
        {"temp files, not temp folders", kEnumSkipTempFiles, RecursionMode::Single,
         {".git", ".hidden", "CVS", "a~", "d.tmp", "folder", "plain"}},
        {"special names", kEnumSkipSpecialNames, RecursionMode::Single, {"b.TMP", "d.tmp", "folder", "plain"}},
        {"hidden files", kEnumSkipHiddenFiles, RecursionMode::Single,
         {".git", "CVS", "a~", "b.TMP", "d.tmp", "folder", "plain"}},
        {"hidden folders", kEnumSkipHiddenDirectories, RecursionMode::Single,
         {".hidden", "CVS", "a~", "b.TMP", "d.tmp", "folder", "plain"}},
        {"visible files", kEnumSkipFiles, RecursionMode::Single, {".git", ".hidden", "CVS", "d.tmp", "folder"}},
        {"visible folders", kEnumSkipDirectories, RecursionMode::Single, {".git", ".hidden", "a~", "b.TMP", "plain"}},
        {"a dropped folder is not descended into", kEnumSkipDirectories, RecursionMode::Recursive,
         {".git", ".hidden", "a~", "b.TMP", "plain"}},
        {"a kept folder is", kEnumSkipSpecialNames | kEnumSkipTempFiles, RecursionMode::Recursive,
         {"d.tmp", "folder", "inner", "plain"}},
    };
    for (const Case& c : kCases)
    {
        // A new list for each case keeps earlier records out of the comparison.
        FileEnumerationRecords records(kMemDynamicArray);
        EXPECT_TRUE(GetFileSystem().Enumerate(dir.c_str(), records, c.recursion, c.flags)) << c.name;
        EXPECT_EQ(SortedNames(records), c.expected) << c.name;
    }
}

TEST_F(LocalHandlerTest, SymbolicLinksAreListedButNotFollowed)
{
    const std::string dir = m_Temp.At("links");
    MakeDiskDirectory(dir + "/target");
    WriteDiskFile(dir + "/target/keep", "kept");
    // The link points to its own grandparent, so following it would give target/loop/target/loop
    // without end.
    ASSERT_EQ(::symlink(dir.c_str(), (dir + "/target/loop").c_str()), 0);  // a cycle
    MakeDiskDirectory(m_Temp.At("other"));
    // This link lies outside the enumerated folder. It serves the ReadLink and delete checks below
    // and must not show up in the listing.
    ASSERT_EQ(::symlink((dir + "/target").c_str(), m_Temp.At("other/link").c_str()), 0);

    FileEnumerationRecords records(kMemDynamicArray);
    EXPECT_TRUE(GetFileSystem().Enumerate(dir.c_str(), records, RecursionMode::Recursive, 0));
    // Each name appears once. A walk that followed "loop" would list "target" again.
    EXPECT_EQ(SortedNames(records), (std::vector<std::string>{"keep", "loop", "target"}));
    for (const FileEnumerationRecord& record : records)
    {
        if (PathLastComponent(record.path) == "loop")
        {
            EXPECT_TRUE(record.isSymbolicLink);
            EXPECT_TRUE(record.isDirectory) << "the kind follows the link";
        }
    }
    EXPECT_FALSE(IsPathLocked(dir.c_str())) << "the lock check ends despite the cycle";

    FileEntry link(m_Temp.At("other/link").c_str());
    EXPECT_TRUE(link.GetHandler()->IsSymLink(link));
    FileEntry target;
    EXPECT_TRUE(link.GetHandler()->ReadLink(link, target));
    EXPECT_EQ(std::string(target.GetPath()), dir + "/target");
    // For a path that is no link, ReadLink still succeeds and hands back the path itself, so
    // callers need not test IsSymLink first.
    FileEntry plain((dir + "/target/keep").c_str());
    FileEntry self;
    EXPECT_TRUE(plain.GetHandler()->ReadLink(plain, self));
    EXPECT_STREQ(self.GetPath(), plain.GetPath());

    // Deleting a folder that holds a link removes the link, not its target.
    FileEntry other(m_Temp.At("other").c_str());
    EXPECT_TRUE(other.Delete(RecursionMode::Recursive));
    EXPECT_FALSE(DiskPathExists(m_Temp.At("other")));
    // The file behind the link survives, which shows that the recursive delete did not pass
    // through it.
    EXPECT_EQ(ReadDiskFile(dir + "/target/keep"), "kept");
}

TEST_F(LocalHandlerTest, ReadWriteOpenNeverEmptiesAFileItCannotRead)
{
    // Root may open the file whatever its mode bits say, so the refusal tested here could not
    // occur.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string path = m_Temp.At("write-only");
    WriteDiskFile(path, "precious");
    // Mode 0200 allows writing but not reading. A read-write open fails, yet a fallback to a
    // truncating write open would succeed and lose the contents.
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(path.c_str(), kFileModeReadWrite, 0));
    EXPECT_EQ(accessor.GetEntry().GetError(), kFileErrorAccessDenied);
    ::chmod(path.c_str(), 0600);
    // Needs the read permission restored just above.
    EXPECT_EQ(ReadDiskFile(path), "precious");
}

TEST_F(LocalHandlerTest, FileFlagsMapToTheBackupExclusion)
{
    const std::string path = m_Temp.At("flagged");
    WriteDiskFile(path, "x");
    // Runs after the file is written, because the probe needs an existing path. Without attribute
    // support the mark cannot be stored, so the test is skipped instead of failing.
    if (!FileSystemKeepsUserAttributes(path))
        GTEST_SKIP() << "the temporary folder keeps no extended attributes";

    struct Case
    {
        const char* name;
        bool markedBefore;
        std::uint32_t mask;
        std::uint32_t value;
        bool result;
        bool markedAfter;
    };
    // The cases fit one rule: bit 1 or 8 in the value sets the mark; otherwise bit 8 in the mask
    // removes it; otherwise nothing changes. Masks 10 and 11 are decimal, 8+2 and 8+2+1. In the
    // last case the mask holds bit 8 and the value 3 (2+1) does not, yet bit 1 in the value wins
    // and the mark is set.
    const Case kCases[] = {
        {"mask 1 value 0 leaves a mark", true, 0x1, 0x0, true, true},
        {"mask 1 value 0 leaves no mark", false, 0x1, 0x0, true, false},
        {"mask 10 value 10 sets", false, 10, 10, true, true},
        {"mask 1 value 1 sets", false, 0x1, 0x1, true, true},
        {"value 8 sets", false, 0x1, 0x8, true, true},
        {"mask 8 value 0 removes", true, 0x8, 0x0, true, false},
        {"removing a missing mark fails", false, 0x8, 0x0, false, false},
        {"bit 2 alone does nothing", true, 0x2, 0x0, true, true},
        {"the backup marking of moves", false, 11, 3, true, true},
    };
    for (const Case& c : kCases)
    {
        // All cases share one file, so each puts the mark into its starting state and confirms it
        // before the flags are applied.
        SetExcludedFromBackup(path.c_str(), c.markedBefore);
        EXPECT_EQ(IsExcludedFromBackup(path.c_str()), c.markedBefore) << c.name;
        EXPECT_EQ(SetFileFlags(path.c_str(), c.mask, c.value), c.result) << c.name;
        EXPECT_EQ(IsExcludedFromBackup(path.c_str()), c.markedAfter) << c.name;
    }
}

TEST_F(LocalHandlerTest, ApplicationFoldersOfTheDevice)
{
    // Both folders are set before the handler is asked for anything, because it keeps its first
    // answers.
    FoundationSetMainBundlePath("/bundle/App.app");
    FoundationSetHomeDirectory("/home/app");
    LocalFileSystemiPhone local;
    EXPECT_EQ(local.GetApplicationPath(), "/bundle/App.app");
    // An iOS bundle is flat, so the contents folder is the bundle itself.
    EXPECT_EQ(local.GetApplicationContentsPath(), "/bundle/App.app");
    EXPECT_EQ(local.GetDataPath(), "/bundle/App.app/Data");
    EXPECT_EQ(local.GetManagedPath(), "/bundle/App.app/Data/Managed");
    EXPECT_EQ(local.GetCachesFolder(), "/home/app/Library/Caches");
    EXPECT_EQ(local.GetLastErrorText(), "");
    EXPECT_EQ(local.ReservedQuery(), 0);

    // Fetched once and kept.
    FoundationSetMainBundlePath("/bundle/Other.app");
    FoundationSetHomeDirectory("/home/other");
    EXPECT_EQ(local.GetApplicationPath(), "/bundle/App.app");
    EXPECT_EQ(local.GetCachesFolder(), "/home/app/Library/Caches");

    // These paths belong to the whole process, so they are cleared for the tests that follow.
    FoundationSetMainBundlePath("");
    FoundationSetHomeDirectory("");
}

TEST_F(LocalHandlerTest, PosixFoldersAndUserConfiguration)
{
    // Points HOME at the temporary folder, so the configuration folder is created there and not in
    // the real home.
    ScopedEnvironment home("HOME", m_Temp.Path().c_str());
    MakeDiskDirectory(m_Temp.At(".config"));
    LocalFileSystemPosix posix;
    EXPECT_EQ(posix.GetApplicationPath(), "") << "nothing fills the application path";
    // With an empty application path the result is relative and has no leading slash.
    EXPECT_EQ(posix.GetDataPath(), "Data");

    const std::string config = m_Temp.At(".config/orvan3d");
    {
        // The capture covers a single call, so the text compared is what creating the folder
        // prints.
        ConsoleCapture console;
        EXPECT_EQ(posix.GetUserConfigPath(), config);
        EXPECT_EQ(console.Text(), "Creating user config folder: " + config + "\n");
    }
    struct stat status;
    ASSERT_EQ(::stat(config.c_str(), &status), 0);
    // The mask strips the file type bits from st_mode. What remains must be 0700, access for the
    // owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    {
        ConsoleCapture console;
        EXPECT_EQ(posix.GetCachesFolder(), config + "/Caches");
        // The Caches folder itself is made without a message.
        EXPECT_EQ(console.Text(), "") << "the folder exists now";
    }
    EXPECT_TRUE(DiskPathExists(config + "/Caches"));

    // The same object now answers with empty strings, so the configuration path is worked out from
    // HOME on each call, unlike the folders the device handler keeps.
    ScopedEnvironment noHome("HOME", nullptr);
    EXPECT_EQ(posix.GetUserConfigPath(), "");
    EXPECT_EQ(posix.GetCachesFolder(), "");
}

TEST_F(LocalHandlerTest, FixedAnswers)
{
    const std::string path = m_Temp.At("file");
    WriteDiskFile(path, "x");
    FileEntry entry(path.c_str());
    FileEntry missing(m_Temp.At("missing").c_str());
    FileSystemHandler& local = *entry.GetHandler();

    EXPECT_STREQ(local.Name(), "Local");
    // Every path is accepted, even one with a foreign prefix, so a handler for a special prefix
    // has to be asked before this one.
    EXPECT_TRUE(local.Owns("anything:/at/all"));
    EXPECT_TRUE(local.CheckEntryAccess(entry, 0));
    EXPECT_FALSE(local.CheckEntryAccess(entry, 1)) << "bit 0 of the mode is refused";
    EXPECT_FALSE(local.CheckEntryAccess(missing, 0));
    EXPECT_FALSE(local.QueryEntryFlag(entry));
    EXPECT_FALSE(local.TestEntryFlags(entry, 0xFFFFFFFF));
    const FileEntryPair pair = local.QueryEntryPair(entry);
    EXPECT_EQ(pair.first, 0u);
    EXPECT_EQ(pair.second, 0u);
    EXPECT_FALSE(local.ReservedEntryOp(entry));
    // The refused operation leaves its reason in the entry that was passed in.
    EXPECT_EQ(entry.GetError(), kFileErrorNotSupported);
    EXPECT_FALSE(local.ModTime(entry).IsZero());
    // A zero time stands for a file that is not there.
    EXPECT_TRUE(local.ModTime(missing).IsZero());

    EXPECT_FALSE(local.DeleteAll(missing)) << "a failed deletion is not reported as success";
    // Comes last, since the checks above need the file on disk.
    EXPECT_TRUE(local.DeleteAll(entry));
    EXPECT_FALSE(DiskPathExists(path));
}
} // namespace
