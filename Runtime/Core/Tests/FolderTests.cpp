#include "Runtime/Core/Utilities/FileSystemSeam.h"
#include "Runtime/Core/Utilities/FileUtilities.h"
#include "Runtime/Core/Utilities/Folders.h"

#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class FolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "orvan-folders-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        SetFileSystemSeam(nullptr);
        FoundationSetHomeDirectory("");
        std::error_code ignored;
        fs::remove_all(m_Root, ignored);
    }
    std::string At(const char* relative) const { return (m_Root / relative).string(); }
    void MakeFile(const char* relative) const { std::ofstream(m_Root / relative) << "x"; }

    fs::path m_Root;
};

// Seam operations for the failure paths: a file system where every candidate
// already exists, or where nothing can be created.
bool AlwaysExists(const char*)
{
    return true;
}
bool NeverExists(const char*)
{
    return false;
}
bool FailCreate(const char*)
{
    return false;
}
std::string FixedContentsPath()
{
    return "/app/Bundle.app";
}
} // namespace

TEST_F(FolderTest, CreateDirectoryRecursiveMakesParentsAndRefusesFilesInTheWay)
{
    EXPECT_TRUE(CreateDirectoryRecursive(""));
    EXPECT_TRUE(CreateDirectoryRecursive(At("a/b/c")));
    EXPECT_TRUE(fs::is_directory(At("a/b/c")));
    EXPECT_TRUE(CreateDirectoryRecursive(At("a/b/c")));   // already there
    EXPECT_TRUE(CreateDirectoryRecursive(At("a/d/")));    // trailing separator

    MakeFile("file");
    EXPECT_FALSE(CreateDirectoryRecursive(At("file")));
    EXPECT_FALSE(CreateDirectoryRecursive(At("file/sub/deeper")));
    EXPECT_TRUE(fs::is_regular_file(At("file")));
}

TEST_F(FolderTest, CreateAtAnswersForWhatAlreadyExists)
{
    MakeFile("file");
    ASSERT_TRUE(fs::create_directory(At("dir")));

    EXPECT_TRUE(CreateDirectoryAt(At("dir"), false));
    EXPECT_FALSE(CreateDirectoryAt(At("file"), true));
    EXPECT_FALSE(CreateDirectoryAt(At("x/y"), false));  // one level only
    EXPECT_TRUE(CreateDirectoryAt(At("x/y"), true));
    EXPECT_TRUE(fs::is_directory(At("x/y")));

    EXPECT_TRUE(CreateFileAt(At("file")));
    EXPECT_FALSE(CreateFileAt(At("dir")));
    EXPECT_TRUE(CreateFileAt(At("new")));
    EXPECT_TRUE(fs::is_regular_file(At("new")));
    EXPECT_EQ(fs::file_size(At("new")), 0u);
}

TEST_F(FolderTest, DeleteAtPathHonoursRecursiveAndReportsMissing)
{
    ASSERT_TRUE(fs::create_directories(At("tree/sub")));
    MakeFile("tree/sub/leaf");
    MakeFile("tree/top");

    EXPECT_FALSE(DeleteAtPath(At("missing"), true));
    EXPECT_FALSE(DeleteAtPath(At("tree"), false));  // not empty
    EXPECT_TRUE(fs::exists(At("tree/sub/leaf")));
    EXPECT_TRUE(DeleteAtPath(At("tree/top"), false));
    EXPECT_TRUE(DeleteAtPath(At("tree"), true));
    EXPECT_FALSE(fs::exists(At("tree")));

    // A link to a folder is removed itself; the folder it names survives.
    ASSERT_TRUE(fs::create_directories(At("target/inner")));
    fs::create_directory_symlink(At("target"), At("link"));
    EXPECT_TRUE(DeleteAtPath(At("link"), true));
    EXPECT_TRUE(fs::is_directory(At("target/inner")));
}

TEST_F(FolderTest, PersistentAndCacheFoldersAreCreatedUnderTheAppHome)
{
    const std::string home = At("home");
    FoundationSetHomeDirectory(home);

    const std::string documents = GetPersistentDataFolder();
    EXPECT_EQ(documents, home + "/Documents");
    EXPECT_TRUE(fs::is_directory(documents));

    const std::string caches = GetTemporaryCacheFolder();
    EXPECT_EQ(caches, home + "/Library/Caches");
    EXPECT_TRUE(fs::is_directory(caches));

    // A home that cannot hold folders gives empty paths, not half-made ones.
    MakeFile("blocked");
    FoundationSetHomeDirectory(At("blocked"));
    EXPECT_EQ(GetPersistentDataFolder(), "");
    EXPECT_EQ(GetTemporaryCacheFolder(), "");
}

TEST_F(FolderTest, DataFoldersFollowTheApplicationContentsPath)
{
    FileSystemSeam seam = GetPosixFileSystemSeam();
    seam.applicationContentsPath = &FixedContentsPath;
    SetFileSystemSeam(&seam);

    EXPECT_EQ(GetApplicationContentsPath(), "/app/Bundle.app");
    EXPECT_EQ(GetDataFolder(), "/app/Bundle.app/Data");
    EXPECT_EQ(GetRawDataFolder(), "/app/Bundle.app/Data/Raw");
    EXPECT_EQ(GetSharedFolder(), "Shared");

    // Without an override the contents path is the executable's folder.
    SetFileSystemSeam(nullptr);
    EXPECT_TRUE(fs::equivalent(GetApplicationContentsPath(), fs::read_symlink("/proc/self/exe").parent_path()));
}

TEST_F(FolderTest, UniqueTemporaryCacheFolderAppendsAGuidToTheBase)
{
    const std::string base = At("cache-");
    ScopedLogCapture log;
    const std::string made = CreateUniqueTemporaryCacheFolder(base, 3);
    ASSERT_EQ(made.size(), base.size() + 32);
    EXPECT_EQ(made.substr(0, base.size()), base);
    EXPECT_EQ(made.find_first_not_of("0123456789abcdef", base.size()), std::string::npos);
    EXPECT_TRUE(fs::is_directory(made));
    EXPECT_TRUE(log.GetEntries().empty());

    EXPECT_NE(CreateUniqueTemporaryCacheFolder(base, 1), made);
}

TEST_F(FolderTest, UniqueTemporaryCacheFolderWarnsPerFailedAttempt)
{
    struct Case
    {
        const char* name;
        bool (*exists)(const char*);
        bool (*createDirectory)(const char*);
        const char* format;  // message prefix before the candidate path
    };
    const Case kCases[] = {
        {"every candidate exists", &AlwaysExists, GetPosixFileSystemSeam().createDirectory,
         "Temporary cache directory '"},
        {"creation fails", &NeverExists, &FailCreate, "Failed to create temporary cache directory '"},
    };
    for (const Case& c : kCases)
    {
        FileSystemSeam seam = GetPosixFileSystemSeam();
        seam.exists = c.exists;
        seam.isDirectory = &NeverExists;
        seam.createDirectory = c.createDirectory;
        SetFileSystemSeam(&seam);

        ScopedLogCapture log;
        EXPECT_EQ(CreateUniqueTemporaryCacheFolder("/base/", 3), "") << c.name;
        SetFileSystemSeam(nullptr);

        const std::vector<ScopedLogCapture::Entry> entries = log.GetEntries();
        ASSERT_EQ(entries.size(), 3u) << c.name;
        const std::string prefix = std::string(c.format) + "/base/";
        for (const ScopedLogCapture::Entry& entry : entries)
        {
            EXPECT_EQ(entry.message.substr(0, prefix.size()), prefix) << c.name;
            EXPECT_EQ(entry.message.size(), prefix.size() + 32 + (c.exists == &AlwaysExists ? 8 : 1)) << entry.message;
            EXPECT_EQ(entry.type, LogType::Warning) << c.name;
        }
        // Each attempt uses a fresh GUID.
        EXPECT_NE(entries[0].message, entries[1].message) << c.name;
    }
}
