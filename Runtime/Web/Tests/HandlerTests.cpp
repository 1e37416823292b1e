#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/BackgroundJobQueue.h"
#include "Runtime/Files/WWW.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/UploadHandler.h"
#include "Runtime/Web/WebErrors.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
// A bundle stream that takes bytes until one holds 'X', which it rejects.
struct FakeStream
{
    std::string fed;
    bool finished = false;
    bool failed = false;
    bool cached = false;
    int references = 1;
};
FakeStream* s_LastStream = nullptr;
bool s_NextCached = false;

FakeStream* Of(StreamedAssetBundle* stream)
{
    return reinterpret_cast<FakeStream*>(stream);
}

const WWWBundleStreamInterface kFakeStreams = {
    [](FileAccessor&) { return false; },
    [](const char*, std::uint64_t, std::uint64_t, std::uint32_t, bool cached) {
        s_LastStream = new FakeStream;
        s_LastStream->cached = cached && s_NextCached;
        return reinterpret_cast<StreamedAssetBundle*>(s_LastStream);
    },
    [](StreamedAssetBundle* stream) { ++Of(stream)->references; },
    [](StreamedAssetBundle* stream) {
        if (--Of(stream)->references == 0)
        {
            if (s_LastStream == Of(stream))
                s_LastStream = nullptr;
            delete Of(stream);
        }
    },
    [](StreamedAssetBundle* stream, const void* bytes, std::size_t count, bool final) {
        const std::string piece(static_cast<const char*>(bytes), count);
        Of(stream)->failed = Of(stream)->failed || piece.find('X') != std::string::npos;
        Of(stream)->fed += piece;
        Of(stream)->finished = final;
    },
    [](StreamedAssetBundle* stream) { return Of(stream)->finished || Of(stream)->cached; },
    [](StreamedAssetBundle*) {},
    [](StreamedAssetBundle* stream) { return Of(stream)->failed; },
    [](StreamedAssetBundle*) { return std::string("bad archive"); },
    [](StreamedAssetBundle* stream) { return Of(stream)->cached; },
    [](StreamedAssetBundle* stream) { return std::uint64_t(Of(stream)->fed.size()); },
    [](StreamedAssetBundle*, int) {},
};

class DownloadHandlerAssetBundleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetWWWBundleStreamInterface(&kFakeStreams);
        s_NextCached = false;
    }
    void TearDown() override { SetWWWBundleStreamInterface(nullptr); }
    ScopedLogCapture m_Log;
};

TEST_F(DownloadHandlerAssetBundleTest, StreamsBytesIntoTheBundleLoad)
{
    DownloadHandlerAssetBundle* handler = new DownloadHandlerAssetBundle("https://host/b.bundle", 7);
    EXPECT_EQ(handler->ReceiveData("early", 5), 5u); // before preparing: taken, not used
    EXPECT_EQ(handler->Prepare(), 0);
    EXPECT_EQ(handler->ReceiveData("abc", 3), 3u);
    EXPECT_EQ(handler->ReceiveData("def", 3), 3u);
    EXPECT_EQ(s_LastStream->fed, "abcdef");
    EXPECT_EQ(handler->GetSize(), 6u);
    EXPECT_FALSE(handler->IsDone());
    handler->CompleteContent();
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateFinished);
    EXPECT_EQ(handler->GetCompletionError(), 0);
    EXPECT_EQ(handler->GetReceivedBytes(), 6u);
    EXPECT_EQ(handler->GetData(), nullptr);
    handler->Release();
    EXPECT_EQ(s_LastStream, nullptr);
}

TEST_F(DownloadHandlerAssetBundleTest, FailuresLogAndNothingReceivedGives19)
{
    DownloadHandlerAssetBundle* empty = new DownloadHandlerAssetBundle("https://host/b.bundle", 0);
    empty->Prepare();
    empty->CompleteContent();
    EXPECT_EQ(empty->GetCompletionError(), kWebErrorNoData);
    EXPECT_TRUE(m_Log.Contains("Asset Bundle download is complete, but no data have been received"));
    empty->Release();

    DownloadHandlerAssetBundle* broken = new DownloadHandlerAssetBundle("https://host/b.bundle", 0);
    broken->Prepare();
    EXPECT_EQ(broken->ReceiveData("ok", 2), 2u);
    EXPECT_EQ(broken->ReceiveData("X", 1), 0u);
    EXPECT_EQ(broken->ReceiveData("more", 4), 0u);
    EXPECT_TRUE(m_Log.Contains("Error while downloading Asset Bundle: bad archive"));
    broken->CompleteContent();
    // Data came before the failure: only the log tells.
    EXPECT_EQ(broken->GetCompletionError(), 0);
    broken->Release();
}

TEST_F(DownloadHandlerAssetBundleTest, ACachedBundleNeedsNoTransfer)
{
    s_NextCached = true;
    DownloadHandlerAssetBundle* handler = new DownloadHandlerAssetBundle("https://host/b.bundle", 1, 2, 0);
    EXPECT_EQ(handler->Prepare(), kWebErrorNoTransfer);
    EXPECT_TRUE(handler->IsDone());
    EXPECT_EQ(handler->GetState(), DownloadHandlerAssetBundle::kStateFinished);
    handler->Release();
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
