#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/UploadHandler.h"
#include "Runtime/Web/WebErrors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
