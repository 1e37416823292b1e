/*
 * Drives downloads through WWW::Create against temporary files, a named pipe and a loopback HTTP
 * server, then checks the bytes, sizes, progress, headers and errors they end with. The fixture
 * installs the connections before a test and waits for their queues after it, before the platform
 * constructor is reset and the files are deleted. A transfer runs on another thread, so the tests
 * poll it with yields until it reaches the state they want to look at. Each test releases its own
 * downloads; the fixture does not track them.
 */
#include "Classes/Orvan/WWWConnection.h"
#include "Runtime/Web/iPhoneWWW.h"
#include "Runtime/Web/WebErrors.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Server = LoopbackHttpServer;

// A 16-bit PCM WAV file.
std::vector<std::uint8_t> MakeWav(const std::vector<std::int16_t>& samples, std::uint32_t rate)
{
    std::vector<std::uint8_t> out;
    out.reserve(44 + samples.size() * 2);
    // Least significant byte first, as RIFF needs on any host: 22050 is 0x5622 and goes out as 22
    // 56 00 00.
    const auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i))); };
    const auto put16 = [&](std::uint16_t v) { out.push_back(std::uint8_t(v)); out.push_back(std::uint8_t(v >> 8)); };
    const auto tag = [&](const char* text) { for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(text[i])); };
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own eight leading bytes: 44 header bytes plus the data, less 8.
    // For 661500 samples the data is 1323000 bytes, this field 1323036 and the whole file 1323044.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    // Bytes per second: one channel of two-byte samples, so 44100 for a rate of 22050. The block
    // size of 2 below follows from the same layout and must change with it.
    put32(rate * 2);
    put16(2);
    put16(16);
    tag("data");
    put32(dataBytes);
    for (const std::int16_t s : samples)
        put16(std::uint16_t(s));
    return out;
}

class iPhoneWWWTest : public testing::Test
{
protected:
    void SetUp() override { InstallWWWConnections(); }
    void TearDown() override
    {
        // Comes first, so that work still queued does not run while the constructor is reset and
        // the files are removed.
        WaitForWWWConnectionQueues();
        SetWWWPlatformConstructor(nullptr);
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }

    std::string WriteTempFile(const std::vector<std::uint8_t>& bytes)
    {
        // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
        // X's.
        char path[] = "/tmp/orvan-www-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        m_Files.push_back(path);
        return path;
    }

    static void WaitUntilDone(WWW& download)
    {
        // There is no time limit here: a caller must have arranged for the download to end.
        while (!download.IsDone())
            std::this_thread::yield();
    }

    static std::string Data(WWW& download)
    {
        // Built from pointer and size, since a body has no terminator and may hold NUL bytes.
        return std::string(reinterpret_cast<const char*>(download.GetData()), std::size_t(download.GetSize()));
    }

private:
    std::vector<std::string> m_Files;
};

TEST_F(iPhoneWWWTest, ASongFileStreamsInWhileAReaderWatches)
{
    // Thirty seconds of a 22050 Hz mono song, read from a file that is
    // still being written (a pipe), so each step of its growth is seen.
    std::vector<std::int16_t> samples(22050 * 30);
    // The mask keeps the values within 0 to 32767, so the cast cannot change them: i = 5 gives
    // 39595, stored as 6827. The varied pattern makes a misplaced or repeated piece show up in the
    // comparison.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t((i * 7919) & 0x7FFF);
    const std::vector<std::uint8_t> wav = MakeWav(samples, 22050);
    char folder[] = "/tmp/orvan-www-song-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/song.wav";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const std::string url = "file://" + path;

    WWW* download = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders{}, false, false, 0, 0, 0);
    ASSERT_NE(dynamic_cast<iPhoneWWW*>(download), nullptr);
    // Opening a pipe for writing blocks until a reader has it open, so the download must be
    // created before this line.
    const int writer = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::size_t written = 0;
    // The first piece arrives whole (a pipe write this small is atomic).
    std::size_t piece = 4096;
    while (written < wav.size())
    {
        const std::size_t count = std::min(piece, wav.size() - written);
        ASSERT_EQ(::write(writer, wav.data() + written, count), ssize_t(count));
        written += count;
        // Nothing more is written until the download holds all that was sent. That is what lets
        // the size below be compared for equality and not just as a lower bound.
        while (download->GetPartialSize() < int(written))
            std::this_thread::yield();
        // Size, pointer and progress are read under one lock, so they describe the same moment and
        // the buffer cannot move during the memcmp.
        download->LockPartialData();
        const int size = download->GetPartialSize();
        const std::uint8_t* data = download->GetPartialData();
        const float progress = download->GetProgress();
        EXPECT_EQ(size, int(written));
        EXPECT_EQ(std::memcmp(data, wav.data(), written), 0);
        if (written == 4096)
        {
            EXPECT_FLOAT_EQ(progress, 1.0f);
        }
        EXPECT_GE(progress, 0.5f) << written;
        EXPECT_LE(progress, 1.0f) << written;
        download->UnlockPartialData();
        // Asked outside the data lock: the transfer's thread takes its own
        // lock before the data lock, and asking takes that one.
        EXPECT_FALSE(download->IsDone());
        piece = 60000;
    }
    ::close(writer);
    // Closing the sole write end gives the reader its end of file; until then the download could
    // not know that the song was complete.
    WaitUntilDone(*download);
    EXPECT_TRUE(download->IsDownloadComplete());
    EXPECT_FLOAT_EQ(download->GetProgress(), 1.0f);
    EXPECT_EQ(download->GetETA(), 0.0);
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_FLOAT_EQ(download->GetUploadProgress(), 1.0f);
    EXPECT_EQ(download->GetType(), 1);
    ASSERT_EQ(download->GetSize(), int(wav.size()));
    EXPECT_EQ(std::memcmp(download->GetData(), wav.data(), wav.size()), 0);
    EXPECT_STREQ(download->GetUrl(), url.c_str());
    download->Release();
    std::remove(path.c_str());
    rmdir(folder);
}

TEST_F(iPhoneWWWTest, AWholeSongFileArrivesIntact)
{
    std::vector<std::int16_t> samples(22050 * 20);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::int16_t(i * 31);
    const std::vector<std::uint8_t> wav = MakeWav(samples, 22050);
    const std::string url = "file://" + WriteTempFile(wav);
    WWW* download = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders{}, false, false, 0, 0, 0);
    // Blocking may return before the download counts as done, so the test still polls before it
    // reads the size.
    download->BlockUntilDone();
    WaitUntilDone(*download);
    ASSERT_EQ(download->GetSize(), int(wav.size()));
    EXPECT_EQ(std::memcmp(download->GetData(), wav.data(), wav.size()), 0);
    download->Release();
}

TEST_F(iPhoneWWWTest, HttpAnswersErrorsAndPostData)
{
    Server server;
    server.Route("/missing", [](const Server::Request&) {
        return Server::Response{404, {{"Content-Type", "text/plain"}}, "missing body"};
    });
    server.Route("/echo", [](const Server::Request& request) {
        return Server::Response{200, {}, request.method + ":" + request.body + ":" + request.Header("X-Orvan-Version")};
    });

    WWW* missing = WWW::Create(server.Url("/missing").c_str(), nullptr, -1, WWWHeaders{}, false, false, 0, 0, 0);
    WaitUntilDone(*missing);
    // A 404 sets an error, yet the body that came with it stays readable.
    ASSERT_NE(missing->GetError(), nullptr);
    EXPECT_STREQ(missing->GetError(), "not found");
    EXPECT_EQ(Data(*missing), "missing body");
    // Map order: the Status line comes after Content-Type.
    const std::string headers = missing->GetResponseHeaders();
    const std::size_t contentType = headers.find("Content-Type: text/plain\r\n");
    const std::size_t status = headers.find("Status: HTTP/1.1 404 not found\r\n");
    ASSERT_NE(contentType, std::string::npos) << headers;
    ASSERT_NE(status, std::string::npos) << headers;
    EXPECT_LT(contentType, status);
    missing->Release();

    WWW* post = WWW::Create(server.Url("/echo").c_str(), "abc", 3, WWWHeaders{}, false, false, 0, 0, 0);
    WaitUntilDone(*post);
    // The echo is method, body and version header joined by colons. The prefix is nine characters
    // long, so a longer answer proves that the version header was sent and not empty.
    EXPECT_EQ(Data(*post).substr(0, 9), "POST:abc:");
    EXPECT_GT(Data(*post).size(), 9u);
    EXPECT_EQ(post->GetError(), nullptr);
    post->Release();

    // Post data that is not null but has length 0 goes out as a GET with no body.
    WWW* empty = WWW::Create(server.Url("/echo").c_str(), "", 0, WWWHeaders{}, false, false, 0, 0, 0);
    WaitUntilDone(*empty);
    EXPECT_EQ(Data(*empty).substr(0, 5), "GET::");
    empty->Release();
}

TEST_F(iPhoneWWWTest, CancelEndsTheDownloadWithoutAnError)
{
    Server server;
    server.Route("/held", [](const Server::Request&) {
        Server::Response response;
        response.body = std::string(2000, 'w');
        response.holdBody = true;
        // The server sends 100 of the 2000 bytes and holds the other 1900, which keeps the
        // transfer open at a known size for the cancel.
        response.holdAfter = 100;
        return response;
    });
    WWW* download = WWW::Create(server.Url("/held").c_str(), nullptr, -1, WWWHeaders{}, false, false, 0, 0, 0);
    while (download->GetPartialSize() < 100)
        std::this_thread::yield();
    EXPECT_FALSE(download->IsDone());
    download->Cancel();
    // Done must be true as soon as Cancel returns, with no polling, though the server has not
    // finished its answer.
    EXPECT_TRUE(download->IsDone());
    EXPECT_FALSE(download->IsDownloadComplete());
    EXPECT_EQ(download->GetError(), nullptr);
    EXPECT_EQ(static_cast<iPhoneWWW*>(download)->GetErrorCode(), kWebErrorAborted);
    // The held bytes are let go after the cancel and the queues are then drained, so a late piece
    // would have had its chance to arrive. A size of still 100 shows that it was dropped.
    server.ReleaseHeldBodies();
    WaitForWWWConnectionQueues();
    EXPECT_EQ(download->GetPartialSize(), 100);
    download->Release();
}

TEST_F(iPhoneWWWTest, ScriptHeadersWithLineBreaksNeverReachTheServer)
{
    Server server;
    server.Route("/x", [](const Server::Request&) { return Server::Response{}; });
    WWW* download = WWW::Create(server.Url("/x").c_str(), nullptr, -1, WWWHeaders{{"X-Test", "a\r\nX-Injected: 1"}},
                                false, false, 0, 0, 0);
    // The refusal happens inside Create, so the download is done at once, with its error set and
    // no data.
    EXPECT_TRUE(download->IsDone());
    ASSERT_NE(download->GetError(), nullptr);
    EXPECT_STREQ(download->GetError(), GetWebErrorMessage(kWebErrorInvalidHeaderValue));
    EXPECT_EQ(download->GetSize(), 0);
    download->Release();
    // Drained before the request list is read; otherwise a request still on its way would be
    // missed and the test would pass wrongly.
    WaitForWWWConnectionQueues();
    EXPECT_TRUE(server.Requests().empty());
}
} // namespace
