#include "Platform/Foundation/NSPathUtilities.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/ArchiveStorageHeader.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/StreamedAssetBundle.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Serialization/PreloadManager.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/UploadHandler.h"
#include "Runtime/Web/WebErrors.h"
#include "Tools/ArchivePacker/ArchivePacker.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
TEST(UploadHandlerRawTest, ReadsInPiecesFromAPrivateCopy)
{
    std::string source = "0123456789";
    UploadHandlerRaw* handler = new UploadHandlerRaw(source.data(), source.size());
    source.assign("xxxxxxxxxx");
    char out[4];
    std::string read;
    const std::uint64_t expectedReads[] = {4, 4, 2, 0};
    const std::uint64_t expectedRemaining[] = {10, 6, 2, 0};
    const float expectedProgress[] = {0.0f, 0.4f, 0.8f, 1.0f};
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_EQ(handler->GetRemaining(), expectedRemaining[step]);
        EXPECT_FLOAT_EQ(handler->GetProgress(), expectedProgress[step]);
        const std::uint64_t n = handler->Read(out, 1, 4);
        EXPECT_EQ(n, expectedReads[step]);
        read.append(out, std::size_t(n));
    }
    EXPECT_EQ(read, "0123456789");
    handler->Rewind();
    EXPECT_EQ(handler->GetRemaining(), 10u);
    handler->Release();

    UploadHandlerRaw* empty = new UploadHandlerRaw(nullptr, 0);
    EXPECT_EQ(empty->Read(out, 1, 4), UploadHandler::kReadFailed);
    EXPECT_EQ(empty->GetRemaining(), 0u);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    empty->Release();
}

TEST(UploadHandlerRawTest, ProgressIsReadWhileTheTransferReads)
{
    // A script polls the progress on the main thread while the transfer's
    // job reads the body on its own.
    const std::string source(4096, 'b');
    UploadHandlerRaw* handler = new UploadHandlerRaw(source.data(), source.size());
    std::thread transfer([handler] {
        char out[16];
        while (handler->Read(out, 1, sizeof out) != 0)
        {
        }
    });
    float last = 0.0f;
    while (last < 1.0f)
    {
        const float progress = handler->GetProgress();
        EXPECT_GE(progress, last);
        last = progress;
        std::this_thread::yield();
    }
    transfer.join();
    EXPECT_EQ(handler->GetReadPosition(), 4096u);
    handler->Release();
}

TEST(DownloadHandlerBufferTest, ProgressFollowsTheAnnouncedLengthOrTheGrowth)
{
    const std::vector<std::uint8_t> bytes(1000, 7);

    DownloadHandlerBuffer* announced = new DownloadHandlerBuffer;
    announced->ReceiveContentLength(1000);
    EXPECT_EQ(announced->ReceiveData(bytes.data(), 500), 500u);
    EXPECT_FLOAT_EQ(announced->GetProgress(), 0.5f);
    EXPECT_EQ(announced->GetExpectedSize(), 1000u);
    announced->ReceiveContentLength(10); // never shrinks
    EXPECT_EQ(announced->GetExpectedSize(), 1000u);
    announced->CompleteContent();
    EXPECT_FLOAT_EQ(announced->GetProgress(), 1.0f);
    EXPECT_TRUE(announced->IsDone());
    EXPECT_EQ(announced->GetCompletionError(), 0);
    announced->Release();

    // Without a length the first chunk fills the buffer exactly (progress
    // 1); each growth at least doubles, so progress stays within 0.5..1.
    DownloadHandlerBuffer* unknown = new DownloadHandlerBuffer;
    EXPECT_FLOAT_EQ(unknown->GetProgress(), 0.0f);
    unknown->ReceiveData(bytes.data(), 300);
    EXPECT_FLOAT_EQ(unknown->GetProgress(), 1.0f);
    unknown->ReceiveData(bytes.data(), 100);
    EXPECT_EQ(unknown->GetExpectedSize(), 600u);
    EXPECT_NEAR(unknown->GetProgress(), 400.0 / 600.0, 1e-6);
    for (int i = 0; i < 20; ++i)
    {
        unknown->ReceiveData(bytes.data(), 1 + i * 37);
        EXPECT_GE(unknown->GetProgress(), 0.5f);
        EXPECT_LE(unknown->GetProgress(), 1.0f);
    }
    EXPECT_EQ(unknown->GetReceivedBytes(), unknown->GetSize());
    EXPECT_FALSE(unknown->IsDone());
    unknown->Release();
}

TEST(DownloadHandlerBufferTest, AnAnnouncedLengthBeyondMemoryFailsWithOutOfMemory)
{
    DownloadHandlerBuffer* handler = new DownloadHandlerBuffer;
    handler->ReceiveContentLength(std::uint64_t(1) << 60);
    EXPECT_TRUE(handler->IsOutOfMemory());
    EXPECT_EQ(handler->GetExpectedSize(), 0u);
    const char byte = 1;
    EXPECT_EQ(handler->ReceiveData(&byte, 1), 0u);
    handler->CompleteContent();
    EXPECT_EQ(handler->GetCompletionError(), kWebErrorOutOfMemory);
    handler->Release();
}

// Large buffers have their pages made ready by the background workers while
// the bytes arrive; the bytes must come through intact even when the body
// outgrows its announced length, and a length announced but never sent must
// not make the whole reservation resident.
TEST(DownloadHandlerBufferTest, LargeBodiesStayIntactAndAFalseLengthCommitsLittle)
{
    GetBackgroundJobQueue().Start();
    const auto byteAt = [](std::size_t i) { return std::uint8_t((i * 2654435761u) >> 13); };
    std::vector<std::uint8_t> chunk(61 * 1024 + 7);

    DownloadHandlerBuffer* outgrown = new DownloadHandlerBuffer;
    outgrown->ReceiveContentLength(24u << 20);
    const std::size_t total = 40u << 20;
    for (std::size_t offset = 0; offset < total; offset += chunk.size())
    {
        const std::size_t length = std::min(chunk.size(), total - offset);
        for (std::size_t i = 0; i < length; ++i)
            chunk[i] = byteAt(offset + i);
        ASSERT_EQ(outgrown->ReceiveData(chunk.data(), std::uint32_t(length)), length);
    }
    ASSERT_EQ(outgrown->GetSize(), total);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < total; ++i)
        wrong += outgrown->GetData()[i] != byteAt(i);
    EXPECT_EQ(wrong, 0u);
    outgrown->Release();

    DownloadHandlerBuffer* lying = new DownloadHandlerBuffer;
    lying->ReceiveContentLength(std::uint64_t(512) << 20);
    const std::size_t sent = 2u << 20;
    for (std::size_t offset = 0; offset < sent; offset += 4096)
        lying->ReceiveData(chunk.data(), 4096);
    const long page = sysconf(_SC_PAGESIZE);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(lying->GetData()) & ~std::uintptr_t(page - 1);
    const std::size_t pages = std::size_t((std::uintptr_t(lying->GetData()) + lying->GetExpectedSize() - begin) / page);
    std::vector<unsigned char> resident(pages);
    const auto residentBytes = [&] {
        if (mincore(reinterpret_cast<void*>(begin), pages * std::size_t(page), resident.data()) != 0)
            return std::size_t(0);
        std::size_t count = 0;
        for (unsigned char flags : resident)
            count += flags & 1;
        return count * std::size_t(page);
    };
    // Gives the workers time to get ahead of the writer and come to rest;
    // the bound below holds at any moment.
    std::size_t before = residentBytes();
    for (int i = 0, unchanged = 0; i < 300 && unchanged < 5; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::size_t now = residentBytes();
        unchanged = now == before && now > sent ? unchanged + 1 : 0;
        before = now;
    }
    EXPECT_LT(residentBytes(), std::size_t(64) << 20);
    lying->Release();
    GetBackgroundJobQueue().Stop();
}

TEST(DownloadHandlerAudioClipTest, KeepsTheBytesUrlAndType)
{
    DownloadHandlerAudioClip* handler = new DownloadHandlerAudioClip("file:///song.wav", 20);
    handler->ReceiveData("RIFF", 4);
    handler->CompleteContent();
    EXPECT_EQ(handler->GetUrl(), "file:///song.wav");
    EXPECT_EQ(handler->GetAudioType(), 20);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(handler->GetData()), std::size_t(handler->GetSize())), "RIFF");
    EXPECT_TRUE(handler->IsDone());
    handler->Release();
}
} // namespace

namespace
{
// The real bundle stream (the records of StreamedAssetBundle.h) over an
// archive packed by our packer: one node marked as a serialized file, whose
// bytes are only read once the bundle is made, which these tests never get
// to. The stream drops its own reference with its last piece: the handler
// must keep one of its own.
class DownloadHandlerAssetBundleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        InitStreamedAssetBundles();
        char folder[] = "/tmp/orvan-handler-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_Folder = folder;
        const std::string node = m_Folder + "/CAB-handler";
        std::FILE* file = std::fopen(node.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        const std::string contents(5000, 's');
        std::fwrite(contents.data(), 1, contents.size(), file);
        std::fclose(file);
        ArchivePackOptions options;
        options.outputPath = m_Folder + "/handler.bundle";
        options.inputs.push_back(ArchivePackInput{"CAB-handler", node, kNodeSerializedFile});
        std::string error;
        ASSERT_TRUE(PackArchive(options, &error)) << error;
        std::ifstream packed(options.outputPath, std::ios::binary);
        m_Archive.assign(std::istreambuf_iterator<char>(packed), std::istreambuf_iterator<char>());
        ASSERT_GT(m_Archive.size(), 64u);
        // The conversion asks the caching manager how to store blocks: its
        // cache lives in the test's folder, its index read before the file
        // system goes.
        FoundationSetHomeDirectory(m_Folder);
        GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
        GetCachingManager().GetCurrentCache().WaitForIndex();
    }
    void TearDown() override
    {
        CleanupStreamedAssetBundles();
        SetWWWBundleStreamInterface(nullptr);
        // Integrated streams wait in the preload queue for a frame that never
        // comes here: the queue hands them back.
        ShutdownPreloadManager();
        DestroyPreloadManager();
        FoundationSetHomeDirectory("");
        GetCachingManager().SetCurrentCache(kSharedCacheName, kCacheUnlimitedBytes);
        GetCachingManager().GetCurrentCache().WaitForIndex();
        DestroyFileSystem();
        std::filesystem::remove_all(m_Folder);
    }

    // Feeds the archive in pieces of at most piece bytes; false at the
    // first refused piece.
    static bool Feed(DownloadHandlerAssetBundle& handler, const std::string& bytes, std::size_t piece)
    {
        for (std::size_t at = 0; at < bytes.size(); at += piece)
        {
            const std::uint32_t count = std::uint32_t(std::min(piece, bytes.size() - at));
            if (handler.ReceiveData(bytes.data() + at, count) != count)
                return false;
        }
        return true;
    }

    std::string m_Folder;
    std::string m_Archive;
    ScopedLogCapture m_Log;
};

TEST_F(DownloadHandlerAssetBundleTest, StreamsIntoTheBundleLoadAndWaitsForTheBundle)
{
    DownloadHandlerAssetBundle* handler = new DownloadHandlerAssetBundle("http://host/b.bundle", 0);
    EXPECT_EQ(handler->ReceiveData("early", 5), 5u); // before preparing: taken, not used
    EXPECT_EQ(handler->Prepare(), 0);
    ASSERT_TRUE(Feed(*handler, m_Archive, 1000));
    EXPECT_EQ(handler->GetReceivedBytes(), m_Archive.size());
    EXPECT_FALSE(handler->IsDone());
    // The last piece drops the stream's own reference: the handler's keeps
    // it readable.
    handler->CompleteContent();
    EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateFinished);
    EXPECT_FALSE(m_Log.Contains("Error while downloading Asset Bundle"));
    EXPECT_EQ(handler->GetData(), nullptr);
    // Converted and open; the bundle itself is made at a frame boundary.
    EXPECT_TRUE(handler->IsBusy());
    EXPECT_FALSE(handler->IsDone());
    IntegrateStreamedAssetBundles();
    EXPECT_TRUE(GetPreloadManager().HasPendingOperations());
    EXPECT_FALSE(handler->IsDone());
    EXPECT_EQ(handler->GetCompletionError(), 0);
    handler->Abort();
    EXPECT_FALSE(handler->IsBusy());
    handler->Release();
}

TEST_F(DownloadHandlerAssetBundleTest, ACachedBundleNeedsNoTransfer)
{
    // The first download with a hash keeps the bundle in the cache.
    DownloadHandlerAssetBundle* first = new DownloadHandlerAssetBundle("http://host/c.bundle", 1, 2, 0);
    EXPECT_EQ(first->Prepare(), 0);
    ASSERT_TRUE(Feed(*first, m_Archive, 4096));
    first->CompleteContent();
    EXPECT_EQ(first->GetState(), DownloadHandlerAssetBundle::kStateFinished);
    first->Release();

    DownloadHandlerAssetBundle* again = new DownloadHandlerAssetBundle("http://host/c.bundle", 1, 2, 0);
    EXPECT_EQ(again->Prepare(), kWebErrorNoTransfer);
    EXPECT_EQ(again->GetState(), DownloadHandlerAssetBundle::kStateFinished);
    // Opened from the cache; made, as a downloaded one, at a frame boundary.
    EXPECT_TRUE(again->IsBusy());
    again->Release();
}

TEST_F(DownloadHandlerAssetBundleTest, FailuresLogAndFailTheRequest)
{
    DownloadHandlerAssetBundle* empty = new DownloadHandlerAssetBundle("http://host/empty.bundle", 0);
    empty->Prepare();
    empty->CompleteContent();
    EXPECT_EQ(empty->GetCompletionError(), kWebErrorNoData);
    EXPECT_TRUE(m_Log.Contains("Asset Bundle download is complete, but no data have been received"));
    EXPECT_FALSE(empty->IsBusy());
    empty->Release();

    const struct
    {
        const char* name;
        std::size_t corruptAt; // byte set to 99; npos: cut in half instead
    } cases[] = {
        {"format version", 9},
        {"cut short", std::string::npos},
    };
    for (const auto& c : cases)
    {
        m_Log.Clear();
        std::string bytes = m_Archive;
        if (c.corruptAt != std::string::npos)
            bytes[c.corruptAt] = 99;
        else
            bytes.resize(bytes.size() / 2);
        DownloadHandlerAssetBundle* broken = new DownloadHandlerAssetBundle("http://host/broken.bundle", 0);
        broken->Prepare();
        // The conversion runs on its own thread: the refusal shows at a
        // later piece or at the end.
        const bool fedAll = Feed(*broken, bytes, 100);
        broken->CompleteContent();
        EXPECT_EQ(broken->GetState(), DownloadHandlerAssetBundle::kStateFailed) << c.name;
        EXPECT_TRUE(m_Log.Contains("Error while downloading Asset Bundle: Failed to decompress data for the "
                                   "AssetBundle 'http://host/broken.bundle'."))
            << c.name;
        if (!fedAll)
        {
            EXPECT_EQ(broken->ReceiveData("more", 4), 0u) << c.name;
        }
        // Bytes came, but no bundle: an error all the same.
        EXPECT_EQ(broken->GetCompletionError(), kWebErrorUnknown) << c.name;
        EXPECT_TRUE(broken->IsDone()) << c.name;
        EXPECT_FALSE(broken->IsBusy()) << c.name;
        broken->Release();
    }
}

TEST(DownloadHandlerTextureTest, NoTextureWithoutBytesOrDecoder)
{
    DownloadHandlerTexture* empty = new DownloadHandlerTexture(true);
    empty->CompleteContent();
    EXPECT_FALSE(empty->IsDone());
    EXPECT_EQ(empty->GetTexture(), nullptr);
    empty->Release();

    // Without the texture code no texture can be made: done, none kept.
    DownloadHandlerTexture* bytes = new DownloadHandlerTexture(false);
    bytes->ReceiveData("\x89PNG", 4);
    bytes->CompleteContent();
    EXPECT_TRUE(bytes->IsDone());
    EXPECT_EQ(bytes->GetTexture(), nullptr);
    bytes->Release();
}
} // namespace
