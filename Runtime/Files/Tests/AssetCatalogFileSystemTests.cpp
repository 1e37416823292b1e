// The read-only "res:" handler over the app bundle's data assets.

#include "FilesTestSupport.h"

#include "Platform/Foundation/NSBundle.h"
#include "Runtime/Files/AssetCatalogFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <string>

using namespace FilesTests;

namespace
{
// Sets up a temporary directory that plays the app bundle: two files inside the data assets
// folder, one of them in a subfolder, and a third file beside that folder. The handler is a
// member, so each test gets a new one, mounted after the files exist.
class AssetCatalogTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // Names such as "res:config" are looked up below the main bundle path, so it has to point
        // at the temporary directory before a test opens anything.
        FoundationSetMainBundlePath(m_Temp.Path());
        MakeDiskDirectory(m_Temp.At(kDataAssetsFolderName));
        MakeDiskDirectory(m_Temp.At(std::string(kDataAssetsFolderName) + "/group"));
        WriteDiskFile(m_Temp.At(std::string(kDataAssetsFolderName) + "/config"), "0123456789");
        WriteDiskFile(m_Temp.At(std::string(kDataAssetsFolderName) + "/group/item"), "grouped");
        // Lies one level above the catalog. "res:../outside" would reach this real file if ".."
        // were followed, so a failed look-up proves the name was refused and not merely absent.
        WriteDiskFile(m_Temp.At("outside"), "secret");
        ASSERT_TRUE(GetFileSystem().Mount(&m_Handler));
    }

    void TearDown() override
    {
        // The file system was given the address of a fixture member, so it must let go of it
        // before the fixture is destroyed.
        GetFileSystem().Unmount(&m_Handler);
        // Undoes the switch that one test turns off. It is done here because TearDown also runs
        // after a failed assertion.
        SetDataAssetsAvailable(true);
        FoundationSetMainBundlePath(std::string());
        FileSystemTest::TearDown();
    }

    AssetCatalogFileSystemHandler m_Handler{"res:"};
};

TEST_F(AssetCatalogTest, PathsReadTheirAssetWhateverSlashesFollowThePrefix)
{
    for (const char* path : {"res:config", "res:/config", "res:///config"})
    {
        FileEntry entry(path);
        EXPECT_EQ(entry.GetHandler(), &m_Handler) << path;
        EXPECT_TRUE(entry.Exists()) << path;
        FileAccessor file;
        ASSERT_TRUE(file.Open(path, kFileModeRead, 0)) << path;
        // Larger than the ten-byte asset: a read that meets the end still succeeds and reports the
        // shorter count.
        char back[16];
        std::uint64_t count = 0;
        EXPECT_TRUE(file.Read(sizeof(back), back, &count));
        EXPECT_EQ(std::string(back, count), "0123456789") << path;
        EXPECT_TRUE(file.Close());
    }
    FileAccessor grouped;
    ASSERT_TRUE(grouped.Open("res:group/item", kFileModeRead, 0));
    EXPECT_EQ(grouped.Size(), 7u);

    EXPECT_FALSE(FileEntry("res:missing").Exists());
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("res:missing", kFileModeRead, 0));
    // Names never climb out of the catalog, nor name a folder.
    EXPECT_FALSE(FileEntry("res:../outside").Exists());
    EXPECT_FALSE(FileEntry("res:group/../../outside").Exists());
    EXPECT_FALSE(FileEntry("res:group").Exists());
    EXPECT_FALSE(FileEntry("res:").Exists());
}

TEST_F(AssetCatalogTest, WritesAndChangesAreRefused)
{
    // Read-write is refused as a whole and does not fall back to reading.
    for (std::int32_t mode : {kFileModeWrite, kFileModeReadWrite, kFileModeAppend})
    {
        FileAccessor file;
        EXPECT_FALSE(file.Open("res:config", mode, 0)) << mode;
    }
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("res:config", kFileModeRead, 0));
    EXPECT_FALSE(reader.Write(1, "x", nullptr));
    EXPECT_FALSE(reader.WriteAt(0, 1, "x", nullptr));
    EXPECT_FALSE(reader.SetLength(0));

    FileEntry entry("res:config");
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_FALSE(entry.CreateAsDir());
    EXPECT_FALSE(entry.Delete(RecursionMode::Recursive));
    EXPECT_FALSE(GetFileSystem().DeletePath("res:config", RecursionMode::Single));
    FileEntry to("res:copy");
    // Called on the handler itself, with the error then read from the entry passed in: Move
    // reports on its source, IsLocked on its only argument.
    EXPECT_FALSE(m_Handler.Move(entry, to));
    EXPECT_EQ(entry.GetError(), kFileErrorNotSupported);
    EXPECT_FALSE(m_Handler.IsLocked(to));
    EXPECT_EQ(to.GetError(), kFileErrorNotSupported);
    // Read straight from disk, so the check does not depend on the handler that refused the
    // changes.
    EXPECT_EQ(ReadDiskFile(m_Temp.At(std::string(kDataAssetsFolderName) + "/config")), "0123456789");
}

TEST_F(AssetCatalogTest, SeekAndReadAtTheEnd)
{
    FileAccessor file;
    ASSERT_TRUE(file.Open("res:config", kFileModeRead, 0));
    char back[4];
    // Starts at a nonzero value so that the zero below must have been written by Read.
    std::uint64_t count = 99;

    EXPECT_TRUE(file.Seek(0, kSeekEnd));
    EXPECT_EQ(file.Position(), 10u);
    EXPECT_TRUE(file.Read(4, back, &count));
    EXPECT_EQ(count, 0u);

    // An offset from the end counts backwards: 10 - 3 = 7.
    EXPECT_TRUE(file.Seek(3, kSeekEnd));
    EXPECT_EQ(file.Position(), 7u);
    // A target past the end fails and leaves the position alone. From 7, a step of 4 would give 11
    // and is refused too, while a step of 2 gives 9.
    EXPECT_FALSE(file.Seek(11, kSeekBegin));
    EXPECT_EQ(file.Position(), 7u);
    EXPECT_FALSE(file.Seek(4, kSeekCurrent));
    EXPECT_TRUE(file.Seek(2, kSeekCurrent));
    EXPECT_EQ(file.Position(), 9u);
    EXPECT_TRUE(file.Seek(5, 99));  // an unknown origin rewinds
    EXPECT_EQ(file.Position(), 0u);

    // Only two of the four bytes exist from offset 8. ReadAt also moves the file position, here to
    // 8 + 2 = 10.
    EXPECT_TRUE(file.ReadAt(8, 4, back, &count));
    EXPECT_EQ(std::string(back, count), "89");
    EXPECT_EQ(file.Position(), 10u);
    // Starting beyond the end is an empty read, not an error.
    EXPECT_TRUE(file.ReadAt(50, 4, back, &count));
    EXPECT_EQ(count, 0u);
}

TEST_F(AssetCatalogTest, SizeOfAnUnopenedEntryIsTheAssetsLength)
{
    EXPECT_EQ(FileEntry("res:config").Size(), 10u);
    // A missing asset also reports zero, so Size alone cannot tell it from an empty one.
    EXPECT_EQ(FileEntry("res:missing").Size(), 0u);
}

TEST_F(AssetCatalogTest, WithoutDataAssetsEveryLookUpFailsWithAConsoleLine)
{
    SetDataAssetsAvailable(false);
    ConsoleCapture console;
    EXPECT_FALSE(FileEntry("res:config").Exists());
    FileAccessor file;
    EXPECT_FALSE(file.Open("res:/config", kFileModeRead, 0));
    // Both spellings are logged as "config", without prefix or slashes, one line per failed
    // look-up.
    const std::string expected = "Asset catalog file system is since iOS9 (path: \"config\")\n";
    EXPECT_EQ(console.Text(), expected + expected);
}

TEST_F(AssetCatalogTest, TheHandlerMountedLastServesAPathBothOwn)
{
    // "res:mem:/x" begins with "res:" and holds "mem:".
    MemoryFileSystem* memory = GetFileSystem().MountMemoryFileSystem();
    EXPECT_EQ(FileEntry("res:mem:/x").GetHandler(), memory);
    GetFileSystem().Unmount(memory);
    // Once the later mount is gone, the same path falls back to the handler that owns its "res:"
    // prefix.
    EXPECT_EQ(FileEntry("res:mem:/x").GetHandler(), &m_Handler);
    EXPECT_EQ(GetFileSystem().ToAbsolute("res:config"), "res:config");
    EXPECT_EQ(m_Handler.ToAbsolute("config"), "res:/config");
}
} // namespace
