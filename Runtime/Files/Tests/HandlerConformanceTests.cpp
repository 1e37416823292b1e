// Every handler operation on the local disk, once with the local handler as
// the root and once through the chain that lays a read-only data archive
// over the disk. The operations go through entries and accessors, as the
// engine's code does, so the front end chooses the handler.

#include "FilesTestSupport.h"

#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace FilesTests;

namespace
{
void ReadAndWrite(const std::string& dir)
{
    const std::string path = dir + "/file.bin";
    FileAccessor writer;
    ASSERT_TRUE(writer.Open(path.c_str(), kFileModeWrite, 0));
    std::uint64_t count = 0;
    EXPECT_TRUE(writer.Write(11, "hello world", &count));
    EXPECT_EQ(count, 11u);
    EXPECT_TRUE(writer.WriteAt(0, 1, "H", &count));
    EXPECT_EQ(writer.Position(), 1u);
    EXPECT_TRUE(writer.Close());

    FileAccessor reader;
    ASSERT_TRUE(reader.Open(path.c_str(), kFileModeRead, 0));
    char buffer[16] = {};
    EXPECT_TRUE(reader.Read(5, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "Hello");
    EXPECT_EQ(reader.Position(), 5u);
    EXPECT_TRUE(reader.ReadAt(6, sizeof(buffer), buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "world");

    // At the end: Read fails without an error, ReadAt succeeds with nothing.
    EXPECT_FALSE(reader.Read(4, buffer, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(reader.GetEntry().GetError(), kFileErrorNone);
    EXPECT_TRUE(reader.ReadAt(11, 4, buffer, &count));
    EXPECT_EQ(count, 0u);

    // A stream opened for reading refuses writes and says so.
    EXPECT_FALSE(reader.Write(1, "x", &count));
    EXPECT_NE(reader.GetEntry().GetError(), kFileErrorNone);
    EXPECT_TRUE(reader.Close());
    EXPECT_TRUE(reader.Close()) << "a second close is harmless";
    EXPECT_EQ(ReadDiskFile(path), "Hello world");
}

void SeekOrigins(const std::string& dir)
{
    const std::string path = dir + "/digits";
    WriteDiskFile(path, "0123456789");
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileModeRead, 0));

    struct Step
    {
        const char* name;
        std::int64_t offset;
        std::int32_t origin;
        std::uint64_t position;
    };
    const Step kSteps[] = {
        {"from the start", 3, kSeekBegin, 3},
        {"forward from the current position", 2, kSeekCurrent, 5},
        {"back from the current position", -4, kSeekCurrent, 1},
        // The local handler adds the offset to the size.
        {"before the end", -2, kSeekEnd, 8},
        {"at the end", 0, kSeekEnd, 10},
        {"origin 0 counts as the start", 4, 0, 4},
        {"origin 7 counts as the start", 6, 7, 6},
    };
    for (const Step& step : kSteps)
    {
        EXPECT_TRUE(accessor.Seek(step.offset, step.origin)) << step.name;
        EXPECT_EQ(accessor.Position(), step.position) << step.name;
    }
    char digit = 0;
    std::uint64_t count = 0;
    EXPECT_TRUE(accessor.Read(1, &digit, &count));
    EXPECT_EQ(digit, '6');
    EXPECT_FALSE(accessor.Seek(-1, kSeekBegin)) << "before the first byte";
}

void SizeAndLength(const std::string& dir)
{
    const std::string path = dir + "/sized";
    WriteDiskFile(path, "abc");
    FileEntry entry(path.c_str());
    EXPECT_EQ(entry.Size(), 3u);
    EXPECT_EQ(GetFileLength(path.c_str()), 3u);
    EXPECT_EQ(GetFileLength((dir + "/missing").c_str()), 0u);

    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(path.c_str(), kFileModeAppend, 0));
    std::uint64_t count = 0;
    EXPECT_TRUE(accessor.Write(4, "defg", &count));
    EXPECT_EQ(accessor.Size(), 7u) << "an open file's size includes what was just written";
    EXPECT_TRUE(accessor.SetLength(2));
    EXPECT_TRUE(accessor.Close());
    EXPECT_EQ(ReadDiskFile(path), "ab") << "bytes written before a truncation must not come back";

    FileAccessor extender;
    ASSERT_TRUE(extender.Open(path.c_str(), kFileModeReadWrite, 0));
    EXPECT_TRUE(extender.SetLength(5));
    EXPECT_TRUE(extender.Close());
    EXPECT_EQ(ReadDiskFile(path), std::string("ab\0\0\0", 5));
}

void ExistsAndIsDirectory(const std::string& dir)
{
    WriteDiskFile(dir + "/file", "x");
    MakeDiskDirectory(dir + "/folder");
    struct Case
    {
        const char* name;
        std::string path;
        bool exists;
        bool isDirectory;
    };
    const Case kCases[] = {
        {"file", dir + "/file", true, false},
        {"folder", dir + "/folder", true, true},
        {"missing", dir + "/missing", false, false},
        {"below a missing folder", dir + "/missing/file", false, false},
        {"below a file", dir + "/file/child", false, false},
    };
    for (const Case& c : kCases)
    {
        FileEntry entry(c.path.c_str());
        EXPECT_EQ(entry.Exists(), c.exists) << c.name;
        EXPECT_EQ(entry.IsDirectory(), c.isDirectory) << c.name;
        EXPECT_EQ(PathExists(c.path.c_str()), c.exists) << c.name;
        EXPECT_EQ(IsDirectoryCreated(c.path.c_str()), c.isDirectory) << c.name;
        EXPECT_EQ(IsFileCreated(c.path.c_str()), c.exists && !c.isDirectory) << c.name;
    }
}

void Create(const std::string& dir)
{
    FileEntry fresh((dir + "/new.txt").c_str());
    EXPECT_TRUE(fresh.CreateAsFile());
    EXPECT_TRUE(fresh.Exists());
    EXPECT_EQ(fresh.Size(), 0u);

    WriteDiskFile(dir + "/full.txt", "contents");
    FileEntry full((dir + "/full.txt").c_str());
    EXPECT_TRUE(full.CreateAsFile()) << "creating an existing file empties it";
    EXPECT_EQ(ReadDiskFile(dir + "/full.txt"), "");

    FileEntry folder((dir + "/folder").c_str());
    EXPECT_TRUE(folder.CreateAsDir());
    EXPECT_TRUE(folder.IsDirectoryCreated());
    EXPECT_FALSE(folder.CreateAsDir()) << "the folder exists already";

    FileEntry orphan((dir + "/missing/folder").c_str());
    EXPECT_FALSE(orphan.CreateAsDir()) << "parents are not created";
    EXPECT_EQ(orphan.GetError(), kFileErrorNotFound);
}

void Delete(const std::string& dir)
{
    WriteDiskFile(dir + "/file", "x");
    MakeDiskDirectory(dir + "/tree/inner");
    WriteDiskFile(dir + "/tree/inner/leaf", "x");
    MakeDiskDirectory(dir + "/empty");

    FileEntry file((dir + "/file").c_str());
    EXPECT_TRUE(file.Delete(RecursionMode::Single));
    EXPECT_FALSE(DiskPathExists(dir + "/file"));

    FileEntry missing((dir + "/missing").c_str());
    EXPECT_FALSE(missing.Delete(RecursionMode::Recursive));
    EXPECT_EQ(missing.GetError(), kFileErrorNotFound);

    FileEntry tree((dir + "/tree").c_str());
    EXPECT_FALSE(tree.Delete(RecursionMode::Single)) << "a folder with contents needs recursion";
    EXPECT_TRUE(DiskPathExists(dir + "/tree/inner/leaf"));
    EXPECT_TRUE(tree.Delete(RecursionMode::Recursive));
    EXPECT_FALSE(DiskPathExists(dir + "/tree"));

    EXPECT_TRUE(GetFileSystem().DeletePath((dir + "/empty").c_str(), RecursionMode::Single));
    EXPECT_FALSE(DeleteFileOrDirectory((dir + "/empty").c_str())) << "deleting nothing is a failure";
}

void Enumerate(const std::string& dir)
{
    WriteDiskFile(dir + "/a.txt", "x");
    WriteDiskFile(dir + "/.hidden", "x");
    MakeDiskDirectory(dir + "/sub/deeper");
    WriteDiskFile(dir + "/sub/b.txt", "x");
    WriteDiskFile(dir + "/sub/deeper/c.txt", "x");

    FileEnumerationRecords records(kMemDynamicArray);
    EXPECT_TRUE(GetFileSystem().Enumerate(dir.c_str(), records, RecursionMode::Single, 0));
    std::vector<std::string> names = RecordNames(records);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "sub"}));
    for (const FileEnumerationRecord& record : records)
    {
        const std::string name = PathLastComponent(record.path);
        EXPECT_EQ(std::string(record.path), dir + "/" + name);
        EXPECT_EQ(record.isDirectory, name == "sub") << name;
        EXPECT_EQ(record.isHidden, name == ".hidden") << name;
        EXPECT_FALSE(record.isSymbolicLink) << name;
        EXPECT_FALSE(record.modificationTime.IsZero()) << name;
    }

    records.clear();
    EXPECT_TRUE(GetFileSystem().Enumerate((dir + "/").c_str(), records, RecursionMode::Recursive, 0));
    names = RecordNames(records);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a.txt", "b.txt", "c.txt", "deeper", "sub"}));

    records.clear();
    EXPECT_FALSE(GetFileSystem().Enumerate((dir + "/missing").c_str(), records, RecursionMode::Single, 0));
    EXPECT_TRUE(records.empty());
}

void Lock(const std::string& dir)
{
    const std::string path = dir + "/locked";
    WriteDiskFile(path, "x");
    EXPECT_FALSE(IsPathLocked(path.c_str()));

    File holder;
    ASSERT_TRUE(holder.Open(path.c_str(), kFileModeRead, 0));
    EXPECT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsPathLocked(path.c_str()));
    EXPECT_TRUE(IsPathLocked(dir.c_str())) << "a folder holding a locked file is locked";

    FileEntry rival(path.c_str());
    EXPECT_FALSE(rival.Lock(kFileLockShared, nullptr)) << "an exclusive lock excludes others";
    EXPECT_EQ(rival.GetOpenFile(), nullptr) << "a refused lock closes what it opened";

    EXPECT_TRUE(holder.Lock(kFileLockUnlock));
    EXPECT_FALSE(IsPathLocked(path.c_str()));

    FileEntry first(path.c_str());
    FileEntry second(path.c_str());
    EXPECT_TRUE(first.Lock(kFileLockShared, nullptr));
    EXPECT_TRUE(second.Lock(kFileLockShared, nullptr)) << "shared locks coexist";
    EXPECT_TRUE(IsPathLocked(path.c_str()));
    EXPECT_TRUE(first.Lock(kFileLockUnlock, nullptr));
    EXPECT_TRUE(second.Lock(kFileLockUnlock, nullptr));
    EXPECT_FALSE(second.Lock(kFileLockUnlock, nullptr)) << "nothing left to unlock";
    EXPECT_FALSE(IsPathLocked(path.c_str()));
}

void Move(const std::string& dir)
{
    WriteDiskFile(dir + "/from", "moved");
    FileEntry from((dir + "/from").c_str());
    FileEntry to((dir + "/to").c_str());
    ASSERT_NE(from.GetHandler(), nullptr);
    EXPECT_TRUE(from.GetHandler()->Move(from, to));
    EXPECT_EQ(from.GetError(), kFileErrorNone);
    EXPECT_FALSE(DiskPathExists(dir + "/from"));
    EXPECT_EQ(ReadDiskFile(dir + "/to"), "moved");

    FileEntry missing((dir + "/missing").c_str());
    FileEntry target((dir + "/target").c_str());
    EXPECT_FALSE(missing.GetHandler()->Move(missing, target));
    EXPECT_EQ(missing.GetError(), kFileErrorNotFound);
}

void OpenModes(const std::string& dir)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> initial;
        std::int32_t mode;
        bool opens;
        std::int32_t error;
        std::optional<std::string> final;  // after writing "ab"
    };
    const Case kCases[] = {
        {"read-write creates a missing file", std::nullopt, kFileModeReadWrite, true, kFileErrorNone, "ab"},
        {"read-write keeps the bytes it does not overwrite", "12345", kFileModeReadWrite, true, kFileErrorNone, "ab345"},
        {"write empties the file", "12345", kFileModeWrite, true, kFileErrorNone, "ab"},
        {"append writes after the last byte", "12345", kFileModeAppend, true, kFileErrorNone, "12345ab"},
        {"append creates a missing file", std::nullopt, kFileModeAppend, true, kFileErrorNone, "ab"},
        {"read of a missing file", std::nullopt, kFileModeRead, false, kFileErrorNotFound, std::nullopt},
        {"unknown mode", "12345", 4, false, kFileErrorUnknown, "12345"},
        {"negative mode", "12345", -1, false, kFileErrorUnknown, "12345"},
    };
    int index = 0;
    for (const Case& c : kCases)
    {
        const std::string path = dir + "/mode" + std::to_string(index++);
        if (c.initial)
            WriteDiskFile(path, *c.initial);
        {
            FileAccessor accessor;
            EXPECT_EQ(accessor.Open(path.c_str(), c.mode, 0), c.opens) << c.name;
            EXPECT_EQ(accessor.GetEntry().GetError(), c.error) << c.name;
            if (c.opens)
            {
                std::uint64_t count = 0;
                EXPECT_TRUE(accessor.Write(2, "ab", &count)) << c.name;
                EXPECT_TRUE(accessor.Close()) << c.name;
            }
        }
        if (c.final)
            EXPECT_EQ(ReadDiskFile(path), *c.final) << c.name;
        else
            EXPECT_FALSE(DiskPathExists(path)) << c.name;
    }
}

struct ConformanceCase
{
    const char* name;
    void (*run)(const std::string& dir);
};

constexpr ConformanceCase kConformanceCases[] = {
    {"read and write", ReadAndWrite},
    {"seek origins", SeekOrigins},
    {"size and length", SizeAndLength},
    {"exists and is-directory", ExistsAndIsDirectory},
    {"create", Create},
    {"delete", Delete},
    {"enumerate", Enumerate},
    {"lock", Lock},
    {"move", Move},
    {"open modes", OpenModes},
};

enum class Setup
{
    Local,
    LayeredChain,
};

class HandlerConformance : public FileSystemTest, public testing::WithParamInterface<Setup>
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        if (GetParam() != Setup::LayeredChain)
            return;
        // A data archive over the "data" folder, holding a file of its own;
        // the operations below work beside it and fall through to the disk.
        const std::string dataFolder = m_Temp.At("data");
        m_Archive = std::make_unique<TestMemoryHandler>(dataFolder, TestMemoryHandler::Access::ReadOnly);
        m_Archive->AddDirectory(dataFolder);
        m_Archive->AddFile(dataFolder + "/archived", "archive");
        WriteDiskFile(m_Temp.At("data.orvan3d"), "archive file");
        InstallTestArchiveFactory(m_Archive.get(), true);
        GetFileSystem().MountPlayerDataArchive(dataFolder.c_str(), m_Temp.At("data.orvan3d").c_str());
        ASSERT_STREQ(GetFileSystem().GetRootHandler()->Name(), "Chain");
    }

    std::unique_ptr<TestMemoryHandler> m_Archive;
};

TEST_P(HandlerConformance, EveryOperation)
{
    int index = 0;
    for (const ConformanceCase& c : kConformanceCases)
    {
        SCOPED_TRACE(c.name);
        const std::string dir = m_Temp.At("case" + std::to_string(index++));
        MakeDiskDirectory(dir);
        FileEntry probe(dir.c_str());
        ASSERT_STREQ(probe.GetHandler()->Name(), GetParam() == Setup::Local ? "Local" : "Chain");
        c.run(dir);
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, HandlerConformance, testing::Values(Setup::Local, Setup::LayeredChain),
                         [](const testing::TestParamInfo<Setup>& info) {
                             return info.param == Setup::Local ? "Local" : "LayeredChain";
                         });
} // namespace
