#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Files/AssetBundleLoadFromStreamAsyncOperation.h"
#include "Runtime/Files/FilesMemoryInternal.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/StreamedAssetBundle.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"
#include "Runtime/Files/Tests/FilesTestSupport.h"
#include "Runtime/Files/WWWMemorySource.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Platform/Foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <thread>

using namespace ArchiveTests;

namespace
{
class StreamedAssetBundleTest : public FilesTests::FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        FoundationSetHomeDirectory(m_Temp.Path());
        GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
        GetCachingManager().GetCurrentCache().WaitForIndex();
        InitStreamedAssetBundles();
    }
    void TearDown() override
    {
        CleanupStreamedAssetBundles();
        // Integrated records left their loads in the preload queue, whose
        // main-thread completion (AssetBundleTests.cpp) is not run here.
        ShutdownPreloadManager();
        DestroyPreloadManager();
        SetWWWBundleStreamInterface(nullptr);
        FoundationSetHomeDirectory("");
        GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
        GetCachingManager().GetCurrentCache().WaitForIndex();
        FileSystemTest::TearDown();
    }

    // An archive with one serialized-file node: enough for the stream to
    // convert, store and open it.
    static Bytes BundleBytes()
    {
        FixtureArchive fixture;
        fixture.blocks = {{BlockKind::LzmaStreamed, MakeTextData(40000, 3)}};
        fixture.nodes = {{"CAB-x", 0, 40000, 4}};
        return fixture.Build();
    }

    static MemoryWWW* Download(const char* url)
    {
        // The test plays the transport.
        return new MemoryWWW(url, nullptr, -1, {}, false, 0, 0, 0);
    }
};

TEST_F(StreamedAssetBundleTest, DataWithoutAnArchiveSignatureNeverMakesARecord)
{
    MemoryWWW* download = Download("mem://text");
    download->AppendData("OrvanF", 6);  // ends before the whole signature
    download->AppendData("S\0rest", 6);
    EXPECT_FALSE(download->IsDone());
    download->FinishTransfer(std::string());
    EXPECT_EQ(download->GetBundleStream(), nullptr);
    EXPECT_TRUE(download->IsDone());
    download->Release();

    struct Case
    {
        const char* bytes;
        std::size_t size;
        bool archive;
    };
    const Case cases[] = {{"OrvanFS\0..", 10, true},       {"OrvanWeb\0", 9, true},   {"OrvanRaw", 8, true},
                          {"OrvanArchive\0x", 14, true},   {"OrvanFSX\0", 9, false}, {"Orvan", 5, false},
                          {"<html>", 6, false}};
    for (const Case& c : cases)
    {
        FileEntry entry = CreateMemoryFileEntry(kMemTempAlloc, kFileModeRead, const_cast<char*>(c.bytes), c.size,
                                                false);
        FileAccessor file;
        ASSERT_TRUE(file.Open(entry, kFileModeRead, 0));
        EXPECT_EQ(IsStreamedArchiveSignature(file), c.archive) << c.bytes;
        file.Close();
    }
}

TEST_F(StreamedAssetBundleTest, AOnePieceBundleWaitsForTheNextIntegrationAndItsCompletion)
{
    // Unthreaded below: the failure of a first piece shows at once.
    {
        StreamedAssetBundle* broken =
            NewLabelledObject<StreamedAssetBundle>(kMemFile, "http://host/broken.bundle", 0, 0, 0u, false);
        broken->GetOperation()->SetThreadedConversion(false);
        const Bytes junk(64, 'j');
        broken->Feed(junk.data(), junk.size(), false);
        EXPECT_TRUE(broken->IsDone());
        EXPECT_EQ(broken->GetFailureText(), "Failed to decompress data for the AssetBundle 'http://host/broken.bundle'.");
        broken->Release();
    }

    const Bytes bytes = BundleBytes();
    StreamedAssetBundle* record =
        NewLabelledObject<StreamedAssetBundle>(kMemFile, "http://host/one.bundle", 0, 0, 0u, false);
    record->AddRef();  // the download's reference
    record->Feed(bytes.data(), bytes.size(), true);
    EXPECT_FALSE(record->HasFailed()) << record->GetFailureText();
    EXPECT_FALSE(record->IsDone());
    EXPECT_FALSE(record->IsCached());
    EXPECT_EQ(record->GetSizeHint(), 0u);  // the converter is gone once finished
    ASSERT_NE(record->GetOperation()->GetArchiveReader(), nullptr);

    IntegrateStreamedAssetBundles();
    // Now the load's main-thread half is queued: the bundle is not made yet.
    EXPECT_TRUE(GetPreloadManager().HasPendingOperations());
    EXPECT_FALSE(record->IsDone());
    EXPECT_FALSE(record->HasFailed());
    record->Release();
}

TEST_F(StreamedAssetBundleTest, ADownloadStreamsItsBundleAndReportsTheFailureText)
{
    RegisterStreamedAssetBundles();
    const Bytes bytes = BundleBytes();
    MemoryWWW* download = Download("mem://good.bundle");
    std::thread transport([&] {
        const std::size_t half = bytes.size() / 2;
        download->AppendData(bytes.data(), half);
        download->AppendData(bytes.data() + half, bytes.size() - half);
        download->FinishTransfer(std::string());
    });
    transport.join();
    ASSERT_NE(download->GetBundleStream(), nullptr);
    // Finished but not yet seen by a frame, then waiting for its bundle.
    EXPECT_FALSE(download->IsDone());
    IntegrateStreamedAssetBundles();
    EXPECT_FALSE(download->IsDone());
    EXPECT_EQ(download->GetError(), nullptr);
    download->Release();

    // A conversion error: done without a frame, with the load's text. (The
    // conversion runs on its own thread, so the error shows at the next
    // piece or the end.)
    Bytes broken = bytes;
    broken[9] = 99;  // format version
    MemoryWWW* bad = Download("mem://bad.bundle");
    ScopedLogCapture log;
    bad->AppendData(broken.data(), broken.size());
    bad->FinishTransfer(std::string());
    EXPECT_TRUE(bad->IsDone());
    ASSERT_NE(bad->GetError(), nullptr);
    EXPECT_EQ(std::string(bad->GetError()),
              "Failed to decompress data for the AssetBundle 'mem://bad.bundle'. URL: mem://bad.bundle");
    bad->Release();
}

std::uint64_t s_Ticks = 0;
std::uint64_t FakeTicks(void*)
{
    return s_Ticks;
}

TEST(DownloadTimeEstimate, FollowsTheRateSoFar)
{
    s_Ticks = 0;
    SetTimeSinceStartupClock(&FakeTicks, nullptr);
    EXPECT_EQ(GetTimeSinceStartup(), 0.0);
    struct Case
    {
        std::uint64_t ticks;
        std::int32_t received;
        std::int32_t total;
        double expected;
    };
    const Case cases[] = {
        {2000000000, 50, 150, 4.0},  // 25 bytes a second
        {50000000, 50, 150, 0.2},    // counted as 0.1 s
        {2000000000, 200, 150, 0.0}, // more than announced
        {2000000000, 0, 150, 0.0},   // no rate yet: unknown
    };
    for (const Case& c : cases)
    {
        s_Ticks = c.ticks;
        EXPECT_DOUBLE_EQ(EstimateDownloadTimeRemaining(c.received, c.total, 0.0), c.expected) << c.received;
    }
    SetTimeSinceStartupClock(nullptr, nullptr);
}
} // namespace
