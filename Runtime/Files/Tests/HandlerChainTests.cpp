// The chain that lays the player data archive over the data folder, and the
// front end's mounting of that archive.

#include "FilesTestSupport.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/HandlerChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace FilesTests;

namespace
{
class LayeredDataFolderTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Data = m_Temp.At("Data");
        MakeDiskDirectory(m_Data);
        WriteDiskFile(m_Data + "/both", "disk copy");
        WriteDiskFile(m_Data + "/disk-only", "disk");

        m_Archive = std::make_unique<TestMemoryHandler>(m_Data, TestMemoryHandler::Access::ReadOnly);
        m_Archive->AddDirectory(m_Data);
        m_Archive->AddFile(m_Data + "/both", "archive copy!");
        m_Archive->AddFile(m_Data + "/archive-only", "archive");

        WriteDiskFile(m_Temp.At("data.orvan3d"), "archive file");
        InstallTestArchiveFactory(m_Archive.get(), true);
        GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Temp.At("data.orvan3d").c_str());
        ASSERT_EQ(GetFileSystem().GetPlayerDataArchive(), m_Archive.get());
    }

    std::string ReadThroughFrontEnd(const std::string& path)
    {
        FileAccessor accessor;
        if (!accessor.Open(path.c_str(), kFileModeRead, 0))
            return "<not opened>";
        std::string contents(64, '\0');
        std::uint64_t count = 0;
        accessor.Read(contents.size(), contents.data(), &count);
        contents.resize(count);
        return contents;
    }

    std::string m_Data;
    std::unique_ptr<TestMemoryHandler> m_Archive;
};

TEST_F(LayeredDataFolderTest, ArchiveAnswersFirstAndTheDiskAfterIt)
{
    struct Case
    {
        const char* name;
        std::string path;
        bool exists;
        std::uint64_t size;
        const char* contents;
    };
    const Case kCases[] = {
        {"in both: the archive's", m_Data + "/both", true, 13, "archive copy!"},
        {"only in the archive", m_Data + "/archive-only", true, 7, "archive"},
        {"only on disk", m_Data + "/disk-only", true, 4, "disk"},
        {"nowhere", m_Data + "/missing", false, 0, "<not opened>"},
    };
    for (const Case& c : kCases)
    {
        FileEntry entry(c.path.c_str());
        ASSERT_STREQ(entry.GetHandler()->Name(), "Chain") << c.name;
        EXPECT_EQ(entry.Exists(), c.exists) << c.name;
        EXPECT_EQ(entry.Size(), c.size) << c.name;
        EXPECT_FALSE(entry.IsDirectory()) << c.name;
        EXPECT_EQ(ReadThroughFrontEnd(c.path), c.contents) << c.name;
    }
    FileEntry folder(m_Data.c_str());
    EXPECT_TRUE(folder.IsDirectoryCreated());
}

TEST_F(LayeredDataFolderTest, OpenedEntriesBelongToTheHandlerThatOpenedThem)
{
    FileAccessor fromArchive;
    ASSERT_TRUE(fromArchive.Open((m_Data + "/both").c_str(), kFileModeRead, 0));
    EXPECT_EQ(fromArchive.GetEntry().GetHandler(), m_Archive.get());
    EXPECT_EQ(fromArchive.GetEntry().GetAccessorHandler(), m_Archive.get());

    FileAccessor fromDisk;
    ASSERT_TRUE(fromDisk.Open((m_Data + "/disk-only").c_str(), kFileModeRead, 0));
    EXPECT_STREQ(fromDisk.GetEntry().GetHandler()->Name(), "Local");

    FileEntry unopened((m_Data + "/both").c_str());
    EXPECT_TRUE(unopened.GetHandler()->Close(unopened)) << "closing through the chain is harmless";
}

TEST_F(LayeredDataFolderTest, ChangesFallThroughToTheDisk)
{
    FileEntry created((m_Data + "/created").c_str());
    EXPECT_TRUE(created.CreateAsFile());
    EXPECT_TRUE(DiskPathExists(m_Data + "/created"));
    EXPECT_FALSE(m_Archive->Has(m_Data + "/created"));

    EXPECT_TRUE(WriteBytesToFile("new", 3, (m_Data + "/written").c_str()));
    EXPECT_EQ(ReadDiskFile(m_Data + "/written"), "new");

    FileEntry archiveOnly((m_Data + "/archive-only").c_str());
    EXPECT_FALSE(archiveOnly.Delete(RecursionMode::Recursive)) << "the archive refuses and the disk has nothing";
    EXPECT_TRUE(m_Archive->Has(m_Data + "/archive-only"));

    FileEntry both((m_Data + "/both").c_str());
    EXPECT_TRUE(both.Delete(RecursionMode::Single)) << "deletes the disk copy";
    EXPECT_FALSE(DiskPathExists(m_Data + "/both"));
    EXPECT_EQ(ReadThroughFrontEnd(m_Data + "/both"), "archive copy!");
}

TEST_F(LayeredDataFolderTest, EnumerationListsTheArchiveFirst)
{
    FileEnumerationRecords records(kMemDynamicArray);
    EXPECT_TRUE(GetFileSystem().Enumerate(m_Data.c_str(), records, RecursionMode::Single, 0));
    std::vector<std::string> names = RecordNames(records);
    ASSERT_EQ(names.size(), 4u) << "duplicates are kept";
    EXPECT_EQ((std::vector<std::string>{names[0], names[1]}), (std::vector<std::string>{"archive-only", "both"}));
    std::vector<std::string> diskNames{names[2], names[3]};
    std::sort(diskNames.begin(), diskNames.end());
    EXPECT_EQ(diskNames, (std::vector<std::string>{"both", "disk-only"}));

    records.clear();
    EXPECT_FALSE(GetFileSystem().Enumerate((m_Data + "/missing").c_str(), records, RecursionMode::Single, 0))
        << "no handler could list it";
}

TEST_F(LayeredDataFolderTest, SecondMountIsRefused)
{
    ConsoleCapture console;
    GetFileSystem().MountPlayerDataArchive(m_Data.c_str(), m_Temp.At("data.orvan3d").c_str());
    EXPECT_EQ(console.Text(), "Player data archive is already mounted!\n");
    EXPECT_EQ(GetFileSystem().GetPlayerDataArchive(), m_Archive.get());
}

using DataArchiveMountTest = FileSystemTest;

TEST_F(DataArchiveMountTest, MissingOrBrokenArchivesLeaveTheDiskAsRoot)
{
    TestMemoryHandler archive(m_Temp.At("Data"), TestMemoryHandler::Access::ReadOnly);
    FileSystem& fileSystem = GetFileSystem();
    FileSystemHandler* local = fileSystem.GetRootHandler();
    const std::string archivePath = m_Temp.At("data.orvan3d");

    {
        ConsoleCapture console;
        InstallTestArchiveFactory(&archive, true);
        fileSystem.MountPlayerDataArchive(m_Temp.At("Data").c_str(), archivePath.c_str());
        EXPECT_EQ(console.Text(), "") << "a missing archive is silent";
        EXPECT_EQ(fileSystem.GetRootHandler(), local);
    }

    WriteDiskFile(archivePath, "not an archive");
    {
        ConsoleCapture console;
        InstallTestArchiveFactory(&archive, false);
        fileSystem.MountPlayerDataArchive(m_Temp.At("Data").c_str(), archivePath.c_str());
        EXPECT_EQ(console.Text(), "Failed to install Player data archive: " + archivePath + "!\n");
        EXPECT_EQ(fileSystem.GetRootHandler(), local);
        EXPECT_EQ(fileSystem.GetPlayerDataArchive(), nullptr);
    }
    {
        ConsoleCapture console;
        SetPlayerDataArchiveFactory(nullptr);
        fileSystem.MountPlayerDataArchive(m_Temp.At("Data").c_str(), archivePath.c_str());
        EXPECT_EQ(console.Text(), "Failed to install Player data archive: " + archivePath + "!\n")
            << "no archive handler is registered";
    }
}

TEST(HandlerChainTest, PathQuestionsTakeTheFirstUsefulAnswer)
{
    TestMemoryHandler first("a:", TestMemoryHandler::Access::ReadWrite);
    TestMemoryHandler second("b:", TestMemoryHandler::Access::ReadWrite);
    HandlerChain chain;
    chain.Add(&first);
    chain.Add(&second);

    EXPECT_STREQ(chain.Name(), "Chain");
    EXPECT_TRUE(chain.Owns("a:x"));
    EXPECT_TRUE(chain.Owns("b:x"));
    EXPECT_FALSE(chain.Owns("c:x"));
    EXPECT_TRUE(chain.IsAbsolute("b:x"));
    EXPECT_EQ(chain.ToAbsolute("c:x"), "c:x") << "no handler changes it";
    EXPECT_STREQ(chain.FileName("dir/name"), "name");

    FileEntry entry;
    chain.Attach(entry);
    EXPECT_EQ(entry.GetHandler(), &chain);
    EXPECT_EQ(entry.GetAccessorHandler(), &chain);
    const FileEntryPair pair = chain.QueryEntryPair(entry);
    EXPECT_EQ(pair.first + pair.second, 0u);
    EXPECT_FALSE(chain.ReservedEntryOp(entry));
    std::uint64_t count = 0;
    char buffer[4];
    EXPECT_FALSE(chain.Read(entry, 4, buffer, &count));
    EXPECT_FALSE(chain.Write(entry, 4, buffer, &count));
    EXPECT_EQ(chain.Position(entry), 0u);
}
} // namespace
