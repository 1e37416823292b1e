/*
 * Writes small archives to a temporary folder and checks how their nodes are found, read, listed
 * and removed through ArchiveFileSystem, through the player data mount and through the bundle
 * redirect. MakeArchive produces the file; a test then either mounts it by path or opens a reader
 * with OpenReader and adds that. Readers stay in the fixture until TearDown, so the raw pointers
 * in a test remain valid throughout it. The last two tests work on the process-wide bundle file
 * system and must leave it without bundles.
 */
#include "Runtime/Files/ArchiveFileSystem.h"
#include "Runtime/Files/ArchiveStorageReader.h"
#include "Runtime/Files/AssetBundleFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileEntry.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/LocalFileSystemHandler.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ArchiveTests;

namespace
{
class ArchiveFileSystemTest : public FilesTests::FileSystemTest
{
protected:
    // File systems local to a test are already destroyed here, so none of them still points to a
    // reader. The readers go before the base fixture tears down its own part.
    void TearDown() override
    {
        for (ArchiveStorageReader* reader : m_Readers)
            reader->Release(kMemFile);
        m_Readers.clear();
        FileSystemTest::TearDown();
    }

    // Each file becomes one Lz4 block, and its node's offset is the sum of the unpacked sizes
    // before it: with files of 11 and 10 bytes the nodes start at 0 and 11. Directory nodes hold
    // no data, so they get offset and size 0.
    std::string MakeArchive(const char* name, const std::vector<std::pair<std::string, Bytes>>& files,
                            std::vector<std::string> directories = {})
    {
        FixtureArchive fixture;
        std::uint64_t offset = 0;
        for (const auto& file : files)
        {
            fixture.blocks.push_back({BlockKind::Lz4, file.second});
            fixture.nodes.push_back({file.first, offset, file.second.size(), 0});
            offset += file.second.size();
        }
        for (const std::string& directory : directories)
            fixture.nodes.push_back({directory, 0, 0, kNodeDirectory});
        const std::string path = m_Temp.At(name);
        WriteFile(path, fixture.Build());
        return path;
    }

    // The prefix is put in front of every node path: with "b/" the node "shared" is reached as
    // "archive:/b/shared". It is set before the reader is added to a file system. The file is
    // closed after the header was read, so later reads also show that the reader opens it again by
    // itself.
    ArchiveStorageReader* OpenReader(const std::string& path, const char* prefix)
    {
        ArchiveStorageReader* reader = NewThreadSharedObject<ArchiveStorageReader>(kMemFile);
        EXPECT_EQ(reader->InitializeFromPath(path.c_str(), 0), 0);
        reader->CloseFile();
        reader->SetNodePathPrefix(prefix);
        m_Readers.push_back(reader);
        return reader;
    }

    // Goes through the handler's own calls rather than a FileAccessor, so it also works for a file
    // system that is not mounted globally. A failed open and an empty node both give an empty
    // string; pass opened to tell them apart.
    static std::string ReadText(FileSystemHandler& handler, const char* path, bool* opened = nullptr)
    {
        FileEntry entry(path);
        handler.Attach(entry);
        const bool ok = handler.Open(entry, kFileModeRead, 0);
        if (opened != nullptr)
            *opened = ok;
        if (!ok)
            return std::string();
        std::string text(handler.Size(entry), '\0');
        std::uint64_t got = 0;
        handler.Read(entry, text.size(), text.data(), &got);
        // Cut to the bytes delivered, so a short read shows up as a mismatch in the caller.
        text.resize(got);
        handler.Close(entry);
        return text;
    }

    // Holds the reference made in OpenReader for each reader; TearDown gives it back.
    std::vector<ArchiveStorageReader*> m_Readers;
};

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST_F(ArchiveFileSystemTest, RootRulesAndReadOnlyAnswers)
{
    ArchiveFileSystem archive("/data/");
    // The trailing slash is dropped from the root.
    EXPECT_EQ(archive.GetRoot(), "/data");
    // Owns accepts the root anywhere in the path, while IsAbsolute wants it at the start.
    EXPECT_TRUE(archive.Owns("x/data/y"));
    EXPECT_FALSE(archive.IsAbsolute("x/data/y"));
    EXPECT_TRUE(archive.IsAbsolute("/data/y"));
    EXPECT_EQ(archive.ToAbsolute("level0"), "/data/level0");
    EXPECT_STREQ(archive.Name(), "Archive");

    FileEntry entry("/data/none");
    // A read of an unknown node fails without leaving an error. The modifying calls below fail
    // too, and after them the entry reports that the operation is not supported.
    EXPECT_FALSE(archive.Open(entry, kFileModeRead, 0));
    EXPECT_EQ(entry.GetError(), kFileErrorNone);
    EXPECT_FALSE(archive.Open(entry, kFileModeWrite, 0));
    EXPECT_FALSE(archive.CreateAsDir(entry));
    EXPECT_FALSE(archive.Delete(entry, RecursionMode::Recursive));
    FileEntry to("/data/other");
    EXPECT_FALSE(archive.Move(entry, to));
    EXPECT_EQ(entry.GetError(), kFileErrorNotSupported);
}

TEST_F(ArchiveFileSystemTest, MountedArchiveServesItsNodes)
{
    const std::string path = MakeArchive("data.orvan", {{"level0", BytesOf("scene bytes")},
                                                        {"sub/notes.txt", BytesOf("0123456789")}},
                                         {"sub"});
    ArchiveFileSystem archive("/game/Data");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));
    // The same path cannot be mounted twice, and the refusal leaves the first mount in place.
    EXPECT_FALSE(archive.MountArchive(path.c_str(), nullptr));
    EXPECT_TRUE(archive.HasArchives());

    EXPECT_EQ(ReadText(archive, "/game/Data/level0"), "scene bytes");
    FileEntry level("/game/Data/level0");
    EXPECT_TRUE(archive.Exists(level));
    EXPECT_EQ(archive.Size(level), 11u);
    FileEntry sub("/game/Data/sub");
    EXPECT_TRUE(archive.IsDirectory(sub));
    std::string parent;
    EXPECT_TRUE(archive.Parent("/game/Data/sub/notes.txt", parent));
    EXPECT_EQ(parent, "/game/Data/sub");

    // Seeks and positioned reads at and around the end of the node.
    FileEntry entry("/game/Data/sub/notes.txt");
    ASSERT_TRUE(archive.Open(entry, kFileModeRead, 0));
    // The node has 10 bytes. Seeking to the end itself is refused, and an offset from the end
    // counts backwards: 10 - 3 = 7.
    EXPECT_FALSE(archive.Seek(entry, 10, kSeekBegin));
    EXPECT_TRUE(archive.Seek(entry, 3, kSeekEnd));
    EXPECT_EQ(archive.Position(entry), 7u);
    char buffer[16] = {};
    // Starts at a value the read cannot produce, so the check proves that the call wrote the
    // count.
    std::uint64_t got = 99;
    // Asking for 16 bytes at position 7 succeeds with the 3 that are left and moves the position
    // to 10.
    EXPECT_TRUE(archive.Read(entry, 16, buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "789");
    EXPECT_EQ(archive.Position(entry), 10u);
    got = 99;
    // A positioned read exactly at the end delivers 0 bytes; one byte further, at 11, the call
    // itself fails.
    archive.ReadAt(entry, 10, 5, buffer, &got);
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(archive.ReadAt(entry, 11, 5, buffer, &got));
    std::uint64_t written = 0;
    EXPECT_FALSE(archive.Write(entry, 1, "x", &written));
    EXPECT_FALSE(archive.SetLength(entry, 1));
    EXPECT_TRUE(archive.Close(entry));
    // Closing an entry that is no longer open is reported as a failure.
    EXPECT_FALSE(archive.Close(entry));
}

TEST_F(ArchiveFileSystemTest, LaterArchiveWinsAndRemovalErasesTheKey)
{
    const std::string earlier = MakeArchive("one", {{"shared", BytesOf("one")}, {"only-one", BytesOf("1")}});
    const std::string later = MakeArchive("two", {{"shared", BytesOf("two")}});
    ArchiveStorageReader* first = OpenReader(earlier, "b/");
    ArchiveStorageReader* second = OpenReader(later, "b/");
    ArchiveFileSystem archive("archive:/");
    archive.AddArchive(first);
    archive.AddArchive(second);
    EXPECT_EQ(ReadText(archive, "archive:/b/shared"), "two");
    EXPECT_EQ(ReadText(archive, "archive:/b/only-one"), "1");

    // Removal erases the archive's keys even where a later archive has taken them over. "shared"
    // was served from the second archive, yet it is gone once the first is removed, although the
    // second is still present.
    archive.RemoveArchive(first);
    // Starts as true so that the false checked below must come from the failed open.
    bool opened = true;
    ReadText(archive, "archive:/b/shared", &opened);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(archive.HasArchives());
    archive.RemoveArchive(second);
    EXPECT_FALSE(archive.HasArchives());
}

TEST_F(ArchiveFileSystemTest, EnumerationListsChildrenInKeyOrder)
{
    // "a/x" is a file and at the same time the parent path of "a/x/y", and "ab" shares its first
    // letter with "a" without lying below it.
    const std::string path =
        MakeArchive("enum", {{"a/x", BytesOf("1")}, {"a/x/y", BytesOf("2")}, {"ab", BytesOf("3")},
                             {"a/b.TMP", BytesOf("4")}, {"a/.hidden", BytesOf("5")}},
                    {"a", "a/d.tmp"});
    ArchiveFileSystem archive("/root");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));

    struct Case
    {
        const char* path;
        RecursionMode recursion;
        std::uint32_t flags;
        bool result;
        std::vector<std::string> expected;
    };
    // A single-level listing leaves out "a/x/y" and "ab". Results keep the form of the path asked
    // for, so "a/" gives relative paths. Skipping temporary files ignores case and drops "b.TMP",
    // but keeps "d.tmp" because that is a directory. The hidden-files flag does not touch
    // ".hidden"; the special-names flag removes it. A missing directory answers false with no
    // records.
    const Case cases[] = {
        {"/root/a", RecursionMode::Single, 0, true, {"/root/a/.hidden", "/root/a/b.TMP", "/root/a/d.tmp", "/root/a/x"}},
        {"a/", RecursionMode::Recursive, 0, true, {"a/.hidden", "a/b.TMP", "a/d.tmp", "a/x", "a/x/y"}},
        {"/root/a", RecursionMode::Single, kEnumSkipTempFiles, true, {"/root/a/.hidden", "/root/a/d.tmp", "/root/a/x"}},
        {"/root/a", RecursionMode::Single, kEnumSkipHiddenFiles | kEnumSkipDirectories, true,
         {"/root/a/.hidden", "/root/a/b.TMP", "/root/a/x"}},
        {"/root/a", RecursionMode::Single, kEnumSkipSpecialNames, true, {"/root/a/b.TMP", "/root/a/d.tmp", "/root/a/x"}},
        {"/root", RecursionMode::Single, 0, true, {"/root/a", "/root/ab"}},
        {"/root/missing", RecursionMode::Single, 0, false, {}},
    };
    for (const Case& c : cases)
    {
        FileEntry entry(c.path);
        FileEnumerationRecords records(kMemFile);
        EXPECT_EQ(archive.Enumerate(entry, records, c.recursion, nullptr, c.flags), c.result) << c.path;
        std::vector<std::string> paths;
        for (const FileEnumerationRecord& record : records)
            paths.push_back(record.path);
        // Compared as sequences, so the order of the records is checked along with their number.
        EXPECT_EQ(paths, c.expected) << c.path << " flags " << c.flags;
    }
}

TEST_F(ArchiveFileSystemTest, ReadFileKeepsTheArchiveOpenWhileItLives)
{
    const std::string path = MakeArchive("open", {{"n", MakeTextData(5000, 1)}});
    ArchiveFileSystem archive("/r");
    ASSERT_TRUE(archive.MountArchive(path.c_str(), nullptr));
    FileEntry first("/r/n");
    FileEntry second("/r/n");
    ASSERT_TRUE(archive.Open(first, kFileModeRead, 0));
    ASSERT_TRUE(archive.Open(second, kFileModeRead, 0));
    char byte = 0;
    std::uint64_t got = 0;
    EXPECT_TRUE(archive.Read(first, 1, &byte, &got));
    // Two entries are open on the same node. Closing one must not take the archive away from the
    // other, whose read follows.
    archive.Close(first);
    EXPECT_TRUE(archive.Read(second, 1, &byte, &got));
    archive.Close(second);
}

TEST_F(ArchiveFileSystemTest, PlayerDataArchiveLaysOverTheDataFolder)
{
    // Comes before the mount below, which needs a factory for the player data archive.
    RegisterArchivePlayerDataFactory();
    const std::string data = m_Temp.At("Data");
    FilesTests::MakeDiskDirectory(data);
    FilesTests::WriteDiskFile(data + "/loose.txt", "on disk");
    FilesTests::WriteDiskFile(data + "/level0", "disk copy");
    FixtureArchive fixture;
    fixture.blocks = {{BlockKind::LzmaStreamed, BytesOf("archived level")}};
    // The size 14 is the length of "archived level" and has to change with that text.
    fixture.nodes = {{"level0", 0, 14, kNodeSerializedFile}};
    WriteFile(data + "/data.orvan3d", fixture.Build());

    GetFileSystem().MountPlayerDataArchive(data.c_str(), (data + "/data.orvan3d").c_str());
    ASSERT_NE(GetFileSystem().GetPlayerDataArchive(), nullptr);

    auto readAll = [](const std::string& path) {
        FileAccessor file;
        // The marker keeps a failed open apart from an empty file.
        if (!file.Open(path.c_str(), kFileModeRead, 0))
            return std::string("<missing>");
        std::string text(file.Size(), '\0');
        std::uint64_t got = 0;
        file.Read(text.size(), text.data(), &got);
        text.resize(got);
        return text;
    };
    // "level0" exists in both places and the archive's copy wins; "loose.txt" is only on disk and
    // is still found there.
    EXPECT_EQ(readAll(data + "/level0"), "archived level");
    EXPECT_EQ(readAll(data + "/loose.txt"), "on disk");
}

TEST_F(ArchiveFileSystemTest, BundleRedirectMountsWhileBundlesArePresent)
{
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    EXPECT_STREQ(bundles.Name(), "ArchiveRedirect");
    EXPECT_EQ(bundles.ToAbsolute("x/y"), "archive:/x/y");
    EXPECT_EQ(bundles.ToAbsolute("archive:/x"), "archive:/x");
    EXPECT_TRUE(bundles.Owns("archive:/anything"));
    // Unlike Owns of ArchiveFileSystem, the redirect wants its root at the very start of the path.
    EXPECT_FALSE(bundles.Owns("/archive:/anything"));

    // Before any bundle the local handler takes the entry.
    if (bundles.GetInnerFileSystem() == nullptr)
    {
        // Checked only while no inner file system exists. It outlives the last bundle, so another
        // test in the same process may already have created it.
        FileEntry early("archive:/b/n");
        bundles.Attach(early);
        EXPECT_EQ(early.GetHandler(), static_cast<FileSystemHandler*>(&GetFileSystem().GetLocalHandler()));
    }

    const std::string path = MakeArchive("bundle", {{"n", BytesOf("bundled")}});
    ArchiveStorageReader* reader = OpenReader(path, "b/");
    ASSERT_TRUE(bundles.AddArchive(reader));
    EXPECT_TRUE(bundles.IsMounted());
    EXPECT_EQ(GetFileSystem().FindHandler("archive:/b/n"), static_cast<FileSystemHandler*>(&bundles));
    FileAccessor file;
    ASSERT_TRUE(file.Open("archive:/b/n", kFileModeRead, 0));
    char text[8] = {};
    std::uint64_t got = 0;
    EXPECT_TRUE(file.Read(7, text, &got));
    EXPECT_EQ(std::string(text, got), "bundled");
    file.Close();

    ArchiveFileSystem* inner = bundles.GetInnerFileSystem();
    // Removing the last bundle ends the mount, but the inner file system is kept and serves the
    // next bundle, as the comparison of pointers shows.
    bundles.RemoveArchive(reader);
    EXPECT_FALSE(bundles.IsMounted());
    EXPECT_NE(GetFileSystem().FindHandler("archive:/b/n"), static_cast<FileSystemHandler*>(&bundles));
    ASSERT_TRUE(bundles.AddArchive(reader));
    EXPECT_EQ(bundles.GetInnerFileSystem(), inner);
    // Leaves the shared file system without this reader before TearDown releases it.
    bundles.RemoveArchive(reader);
}
TEST_F(ArchiveFileSystemTest, BundlesLoadAndUnloadOnTwoThreadsAtOnce)
{
    // The loading thread loads a bundle while the main thread unloads
    // another: each thread's bundle is reachable for as long as it is loaded.
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    // Both readers are opened before the second thread starts, because OpenReader appends to
    // m_Readers without a lock.
    ArchiveStorageReader* readers[2] = {OpenReader(MakeArchive("first", {{"n", BytesOf("1")}}), "first/"),
                                        OpenReader(MakeArchive("second", {{"n", BytesOf("2")}}), "second/")};
    const char* paths[2] = {"archive:/first/n", "archive:/second/n"};
    // Each thread counts in its own slot and the slots are read after the join, so plain integers
    // are enough.
    int unreachable[2] = {0, 0};
    auto loadAndUnload = [&](int which) {
        for (int i = 0; i < 200; ++i)
        {
            if (!bundles.AddArchive(readers[which]))
            {
                ++unreachable[which];
                continue;
            }
            FileEntry entry(paths[which]);
            // Asked while this thread's bundle is loaded. The other thread may be removing its own
            // at this moment, and that must not end the mount.
            if (GetFileSystem().FindHandler(paths[which]) != &bundles)
                ++unreachable[which];
            bundles.Attach(entry);
            if (!bundles.IsMounted() || !entry.GetHandler()->Exists(entry))
                ++unreachable[which];
            bundles.RemoveArchive(readers[which]);
        }
    };
    std::thread loading(loadAndUnload, 0);
    loadAndUnload(1);
    loading.join();
    EXPECT_EQ(unreachable[0], 0);
    EXPECT_EQ(unreachable[1], 0);
    // Every successful add was paired with a removal, so no bundle may keep the mount alive.
    EXPECT_FALSE(bundles.IsMounted());
}
} // namespace
