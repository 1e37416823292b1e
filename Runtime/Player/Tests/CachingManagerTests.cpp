/*
 * Checks the disk cache: entry names, info files, the index with its expiry and eviction,
 * temporary folders and moving a folder into place. The fixture points the home directory at a
 * temporary folder and replaces the clock, so entries can have any age without waiting. Most index
 * tests first write entries to disk, then open a Cache and wait for its index before they look at
 * it. The index is kept from the least to the most recently used entry, and eviction walks it in
 * that order.
 */
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Files/File.h"
#include "Runtime/Files/FileHelpers.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/Platform/iOS/SendMessage.h"
#include "Runtime/Player/CachingManager.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
constexpr std::int64_t kDay = 86400;
// The time that the cache sees; SetUp resets it to 1000, and a test may move it before it opens a
// cache.
std::int64_t s_Now = 0;
std::int64_t FakeNow()
{
    return s_Now;
}

class CacheTest : public FilesTests::FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        // The home directory must be set before a cache path is asked for, so that the files land
        // in the temporary folder. TearDown undoes the home directory and the clock while the base
        // fixture still stands.
        FoundationSetHomeDirectory(m_Temp.Path());
        SetCacheClock(&FakeNow);
        s_Now = 1000;
    }
    void TearDown() override
    {
        SetCacheClock(nullptr);
        FoundationSetHomeDirectory("");
        FileSystemTest::TearDown();
    }

    // An entry of the "Shared" cache with a 100-byte data file, last used at time.
    std::string MakeEntry(const std::string& name, std::int64_t time)
    {
        const std::string folder = GetCachePath(std::string(kSharedCacheName) + "/" + name, true);
        EXPECT_FALSE(folder.empty());
        FilesTests::WriteDiskFile(folder + "/__data", std::string(100, 'd'));
        // The time is written into the info file, which is where indexing finds it; the age of the
        // files on disk plays no part.
        EXPECT_GT(Cache::WriteInfoFile(folder, {"__data"}, time), 0u);
        return folder;
    }

    static std::vector<std::string> IndexedNames(Cache& cache)
    {
        // Keeps the order of the index, so comparing the result also checks the eviction order.
        std::vector<std::string> names;
        for (const Cache::IndexRecord& record : cache.GetIndex())
            names.push_back(record.path.substr(record.path.rfind('/') + 1));
        return names;
    }
};

TEST_F(CacheTest, EntryNamesComeFromTheLastPartOfTheAddressWithoutItsQuery)
{
    const Hash128 none;
    // The 11 is the length of "file.bundle". Host, folders and query drop out, so the same file
    // served from two addresses shares one entry.
    const std::string expected = Sha1Hex("file.bundle", 11);
    EXPECT_EQ(Cache::GetEntryNameForURL("http://host/a/file.bundle?v=2", none), expected);
    EXPECT_EQ(Cache::GetEntryNameForURL("https://other/b/c/file.bundle?v=3&x=1", none), expected);
    EXPECT_EQ(Cache::GetEntryNameForURL("file.bundle", none), expected);

    Hash128 hash;
    hash.bytes[0] = 0xAB;
    hash.bytes[15] = 0x01;
    // With a hash that isn't zero, its 32 hex digits are appended to the file name before the
    // SHA-1 is taken, so each version of a file gets its own entry.
    const std::string text = "file.bundleab000000000000000000000000000001";
    EXPECT_EQ(Cache::GetEntryNameForURL("http://host/file.bundle?v=2", hash), Sha1Hex(text.data(), text.size()));
}

TEST_F(CacheTest, InfoFilesRoundTripAndDamagedOnesAreInvalid)
{
    const std::string folder = m_Temp.At("entry");
    FilesTests::MakeDiskDirectory(folder);
    // The stored lines are -1, the time, the number of names, then the names. The return value is
    // the number of bytes written, which MakeEntry relies on to be above zero.
    ASSERT_EQ(Cache::WriteInfoFile(folder, {"__data", "extra"}, 1234), std::string("-1\n1234\n2\n__data\nextra\n").size());
    std::int64_t time = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(Cache::ReadInfoFile(folder, &time, &names));
    EXPECT_EQ(time, 1234);
    EXPECT_EQ(names, (std::vector<std::string>{"__data", "extra"}));

    struct Case
    {
        const char* text;
        bool valid;
    };
    // Extra lines after the counted names are allowed, while missing ones are not. The last count
    // doesn't fit in 32 bits and has to fail as well.
    const Case cases[] = {
        {"5\n10\n1\n__data\n", false},    // first number not negative
        {"", false},                      // no line
        {"-1\n10\n", false},              // no count
        {"-1\n10\n3\n__data\n", false},   // fewer names than counted
        {"-1\n10\n1\n__data\nmore\n", true},
        {"-1\n\n10\n\n1\n__data", true},  // empty lines skipped, no final newline
        {"-1\n10\n99999999999\n", false}, // a count from damaged data
    };
    for (const Case& c : cases)
    {
        FilesTests::WriteDiskFile(folder + "/__info", c.text);
        names.clear();
        EXPECT_EQ(Cache::ReadInfoFile(folder, &time, &names), c.valid) << c.text;
    }
}

TEST_F(CacheTest, IndexingDeletesEntriesUnusedForMoreThan150Days)
{
    // Day 400 leaves room for times on both sides of the limit: the entries were last used on day
    // 249, which is 151 days ago, and on day 251, which is 149.
    s_Now = 400 * kDay;
    const std::string old = MakeEntry("old", s_Now - 151 * kDay);
    const std::string recent = MakeEntry("recent", s_Now - 149 * kDay);
    const std::string broken = GetCachePath("Shared/broken", true);
    FilesTests::WriteDiskFile(broken + "/__data", "xyz");

    Cache cache;
    cache.Open(kSharedCacheName, kCacheUnlimitedBytes);
    cache.WaitForIndex();
    EXPECT_TRUE(cache.IsIndexComplete());
    EXPECT_FALSE(FilesTests::DiskPathExists(old));
    EXPECT_TRUE(FilesTests::DiskPathExists(recent));
    // Without an info file an entry is indexed as the oldest.
    EXPECT_EQ(IndexedNames(cache), (std::vector<std::string>{"broken", "recent"}));
    // The info file counts as used space too: 3 bytes of "xyz", 100 bytes of data and the info
    // file of the recent entry.
    EXPECT_EQ(cache.GetBytesUsed(), 3 + 100 + std::int64_t(FilesTests::ReadDiskFile(recent + "/__info").size()));
    EXPECT_TRUE(FilesTests::DiskPathExists(GetCachePath("Shared/__info", false)));
}

TEST_F(CacheTest, FreeingSpaceEvictsOldestFirstAndSkipsEntriesInUse)
{
    MakeEntry("a10", 10);
    const std::string inUse = MakeEntry("b20", 20);
    MakeEntry("c20", 20);
    MakeEntry("d30", 30);
    // This cache without a limit only measures the entries. The next one gets exactly that total
    // as its limit, so it starts full and with nothing to spare.
    Cache probe;
    probe.Open(kSharedCacheName, kCacheUnlimitedBytes);
    probe.WaitForIndex();
    const std::int64_t total = probe.GetBytesUsed();

    Cache cache;
    cache.Open(kSharedCacheName, total);
    cache.WaitForIndex();
    // An entry in use keeps its place in the index, but eviction passes over it.
    cache.MarkEntryInUse(inUse);
    EXPECT_EQ(IndexedNames(cache), (std::vector<std::string>{"a10", "b20", "c20", "d30"}));

    const std::vector<std::vector<std::string>> after = {
        {"b20", "c20", "d30"}, {"b20", "d30"}, {"b20"}};
    for (const std::vector<std::string>& expected : after)
    {
        // One byte more than is free forces exactly one eviction per round: a10, then c20 because
        // b20 is in use, then d30.
        EXPECT_TRUE(cache.FreeSpace(cache.GetFreeBytes() + 1));
        EXPECT_EQ(IndexedNames(cache), expected);
    }
    // Only the entry in use is left, so the space can't be found, and its folder must survive the
    // attempt.
    EXPECT_FALSE(cache.FreeSpace(cache.GetFreeBytes() + 1));
    EXPECT_TRUE(FilesTests::DiskPathExists(inUse));

    // Released, it goes too; a new timestamp moves an entry behind its equals.
    cache.ReleaseEntryInUse(inUse);
    EXPECT_TRUE(cache.FreeSpace(cache.GetFreeBytes() + 1));
    EXPECT_TRUE(IndexedNames(cache).empty());
}

TEST_F(CacheTest, UpdatingATimestampMovesTheEntryBehindItsEquals)
{
    const std::string a = MakeEntry("a", 10);
    MakeEntry("b", 20);
    MakeEntry("c", 30);
    Cache cache;
    cache.Open(kSharedCacheName, kCacheUnlimitedBytes);
    cache.WaitForIndex();
    // The time goes from 10 to 30, the same as that of "c"; the entry lands after "c" and not
    // before it, so it's evicted last.
    cache.UpdateEntryTimestamp(a, 30);
    EXPECT_EQ(IndexedNames(cache), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(CacheTest, CleaningKeepsOnlyTemporaryFoldersWhoseLockIsHeld)
{
    // Three folders for the three cases: a lock file held open, a lock file that nobody holds, and
    // no lock file at all.
    const std::string held = CreateCacheTempFolder();
    const std::string released = CreateCacheTempFolder();
    const std::string bare = CreateCacheTempFolder();
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(held.rfind(GetCachePath("Temp", false), 0), 0u);
    EXPECT_NE(held, released);

    File lock;
    ASSERT_TRUE(lock.Open((held + "/__lock").c_str(), kFileModeWrite, 1));
    // The lock has to stay held across the cleaning call, since a file that merely exists doesn't
    // protect its folder. It's closed only after the checks.
    ASSERT_TRUE(lock.Lock(kFileLockExclusive));
    FilesTests::WriteDiskFile(released + "/__lock", "");

    CleanCacheTempFolders();
    EXPECT_TRUE(FilesTests::DiskPathExists(held));
    EXPECT_FALSE(FilesTests::DiskPathExists(released));
    EXPECT_FALSE(FilesTests::DiskPathExists(bare));
    lock.Close();
}

TEST_F(CacheTest, MovingIntoAnExistingEntryIsRefused)
{
    const std::string source = CreateCacheTempFolder();
    FilesTests::WriteDiskFile(source + "/__data", "abc");
    // Asking for the path with true makes the folder, so even an empty destination counts as
    // existing.
    const std::string destination = GetCachePath("Shared/entry", true);
    ScopedLogCapture log;
    EXPECT_FALSE(MoveCacheFolder(source, destination));
    const std::vector<std::string> messages = log.GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("destination exists"), std::string::npos);
    DeleteFileOrDirectory(destination.c_str());
    // The second attempt finds the source whole, which shows that the refused move left it alone.
    EXPECT_TRUE(MoveCacheFolder(source, destination));
    EXPECT_EQ(FilesTests::ReadDiskFile(destination + "/__data"), "abc");
}
} // namespace
