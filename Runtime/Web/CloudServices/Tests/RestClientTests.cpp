/*
 * Checks the REST client at two levels: response parsing on plain strings, and whole transfers
 * against a loopback HTTP server. The transfer tests share one pattern: routes are set on a local
 * server, a downloader is attached to a client, and a polling loop drives the request until the
 * downloader reports its end. Only then are status, headers, files and tags examined. The file
 * tests also look at the disk, since a download must either replace its target whole or leave it
 * as it was.
 */
#include "Runtime/Web/CloudServices/RestClient.h"

#include "Runtime/Web/CloudServices/Tests/CloudServicesTestSupport.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <climits>

namespace
{
using namespace OrvanEngine::CloudWebService;
using CloudServicesTests::CloudServicesTest;
using Server = LoopbackHttpServer;

TEST(RestResponseTest, HeaderTable)
{
    struct Case
    {
        const char* name;
        const char* head;
        const char* error;  // null: none
        // With an error text, digits in it give the status (404). Without digits, a status header
        // that already names a failure is kept (503), while a good one (200) becomes 0, so a
        // broken transfer cannot pass as a success.
        std::int32_t status;
        WWWRestHeaderMap headers;
    };
    // A status line is honoured only ahead of the headers, so the 500 after "A: b" leaves the
    // default of 200. Names are stored in upper case, which is why "a" and "A" collide and the
    // later value 2 wins. A line needs a colon followed by a space, so "X:1" is dropped.
    const Case cases[] = {
        {"status, ETag and X-A", "HTTP/1.1 200 OK\nETag: \"v1\"\nX-A: 1\n", nullptr, 200,
         {{"ETAG", "\"v1\""}, {"X-A", "1"}}},
        {"no space after the colon", "X:1\nY: 2\n", nullptr, 200, {{"Y", "2"}}},
        {"status line after a header", "A: b\nHTTP/1.1 500 Bad\n", nullptr, 200, {{"A", "b"}}},
        {"later duplicate wins, CRLF lines", "a: 1\r\nA: 2\r\n", nullptr, 200, {{"A", "2"}}},
        {"error text with a code", "", "404 Not Found", 404, {}},
        {"error text without digits", "", "timed out", 0, {}},
        {"status header of this platform", "Status: HTTP/1.1 205 Reset Content\r\n", nullptr, 205,
         {{"STATUS", "HTTP/1.1 205 Reset Content"}}},
        {"reason phrase with the status header", "Status: HTTP/1.1 503 unavailable\r\n", "unavailable", 503,
         {{"STATUS", "HTTP/1.1 503 unavailable"}}},
        {"transport error after a good status", "Status: HTTP/1.1 200 OK\r\n", "connection lost", 0,
         {{"STATUS", "HTTP/1.1 200 OK"}}},
        {"numbers are bounded", "HTTP/1.1 99999999999999999999 X\n", nullptr, INT32_MAX, {}},
        {"error digits are bounded", "", "99999999999999999999", INT32_MAX, {}},
    };
    for (const Case& c : cases)
    {
        const RestResponse response = ParseRestResponse(c.head, c.error);
        EXPECT_EQ(response.status, c.status) << c.name;
        EXPECT_EQ(response.headers, c.headers) << c.name;
    }
}

// Counts the calls as well as keeping the outcome, so that a second report of the same end is
// noticed.
class RecordingListener : public IRestDownloaderListener
{
public:
    void OnDownloadDone(RestDownloader& downloader) override
    {
        ++calls;
        // Read inside the callback: the result must already be settled when the listener is told.
        failed = downloader.HasFailed();
    }
    int calls = 0;
    bool failed = false;
};

class RestClientTest : public CloudServicesTest
{
protected:
    // Starts the request and polls it until its end was reported.
    static void Run(WWWRestClient& client, RestDownloader& downloader)
    {
        // On a failed start the assertion leaves only this helper; the caller goes on with its own
        // checks.
        ASSERT_TRUE(client.StartGet());
        Await([&] {
            client.Poll();
            return downloader.IsDone();
        });
    }
};

TEST_F(RestClientTest, StatusesDecideSuccess)
{
    Server server;
    for (const int status : {200, 204, 205, 304, 404, 503})
    {
        const std::string path = "/s" + std::to_string(status);
        server.Route(path, [status](const Server::Request&) { return Server::Response{status, {}, ""}; });
    }
    struct Case
    {
        int status;
        bool success;
    };
    // Of these, only 200 and 204 are successes. 205 fails although it is a 2xx status, so success
    // cannot be reduced to a range check.
    for (const Case c : {Case{200, true}, Case{204, true}, Case{205, false}, Case{304, false}, Case{404, false},
                         Case{503, false}})
    {
        // Declared first: the downloader outlives the client, whose end resets it.
        RestDownloader downloader;
        WWWRestClient client;
        RecordingListener listener;
        downloader.SetListener(&listener);
        client.SetDownloader(&downloader);
        client.SetUrl(server.Url("/s" + std::to_string(c.status)));
        Run(client, downloader);
        EXPECT_EQ(listener.calls, 1) << c.status;
        EXPECT_EQ(!listener.failed, c.success) << c.status;
        EXPECT_EQ(client.StatusCode(), c.status) << c.status;
        // Once the end was reported, the client must no longer hold a request.
        EXPECT_FALSE(client.HasRequest()) << c.status;
    }
}

TEST_F(RestClientTest, RequestHeadersAndPostDataReachTheServer)
{
    Server server;
    server.Route("/echo", [](const Server::Request& request) {
        return Server::Response{200, {{"X-Answer", "yes"}}, request.method + ":" + request.body};
    });
    RestDownloader downloader;
    WWWRestClient client;
    client.SetDownloader(&downloader);
    client.SetUrl(server.Url("/echo"));
    client.SetRequestHeader("event_count", "3");
    const std::string body = "{\"a\":1}";
    // Attaching a body makes the request a POST, although Run begins it with StartGet.
    client.SetPostData(body.data(), body.size());
    Run(client, downloader);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].Header("event_count"), "3");
    // The server sent "X-Answer", so the lookup has to ignore case. An absent header gives null,
    // not an empty string.
    ASSERT_NE(client.GetResponseHeader("x-answer"), nullptr);
    EXPECT_EQ(*client.GetResponseHeader("x-answer"), "yes");
    EXPECT_EQ(client.GetResponseHeader("missing"), nullptr);
}

TEST_F(RestClientTest, LargeDownloadLandsWholeThroughTheTemporaryFile)
{
    // 64 shifted left by 20 bits is 67,108,864 bytes (64 MiB).
    constexpr std::uint64_t kLength = 64ull << 20;
    Server server;
    server.Route("/big", [](const Server::Request&) {
        Server::Response response;
        response.generatedLength = kLength;
        return response;
    });
    WWWFileDownloader download;
    download.GetClient().SetUrl(server.Url("/big"));
    ASSERT_TRUE(download.SetTargetFile(At("sub/dir/big")));
    Run(download.GetClient(), download);
    EXPECT_FALSE(download.HasFailed());
    const std::string bytes = ReadDisk(At("sub/dir/big"));
    ASSERT_EQ(bytes.size(), kLength);
    // Mismatches are summed and checked once; an expectation for each byte would run 67 million
    // times. The size check above keeps the index in range.
    std::uint64_t mismatches = 0;
    for (std::uint64_t i = 0; i < kLength; ++i)
        mismatches += bytes[i] != Server::GeneratedBodyByte(i) ? 1 : 0;
    EXPECT_EQ(mismatches, 0u);
    EXPECT_FALSE(std::filesystem::exists(At("sub/dir/big.part")));
}

TEST_F(RestClientTest, FailedTransferOrWriteKeepsTheOldFile)
{
    Server server;
    server.Route("/cut", [](const Server::Request&) {
        // The body has 4096 bytes but the connection closes after 100, so the transfer ends
        // incomplete.
        Server::Response response{200, {}, std::string(4096, 'n')};
        response.cutOffAfter = 100;
        return response;
    });
    server.Route("/fine", [](const Server::Request&) { return Server::Response{200, {}, "new content"}; });
    struct Case
    {
        const char* name;
        const char* path;
        bool blockTemporary;
    };
    for (const Case c : {Case{"closed mid-body", "/cut", false}, Case{"unwritable target", "/fine", true}})
    {
        const std::string target = At("keep");
        WriteDisk(target, "old content");
        // A directory under the temporary file's name keeps that name from being opened for
        // writing. SetTargetFile still succeeds, so the failure has to surface during the run.
        if (c.blockTemporary)
            std::filesystem::create_directory(target + ".part");
        WWWFileDownloader download;
        download.GetClient().SetUrl(server.Url(c.path));
        ASSERT_TRUE(download.SetTargetFile(target)) << c.name;
        Run(download.GetClient(), download);
        EXPECT_TRUE(download.HasFailed()) << c.name;
        EXPECT_EQ(ReadDisk(target), "old content") << c.name;
        // Removes the blocking directory or a partial file, so the next case starts without
        // either.
        std::filesystem::remove_all(target + ".part");
    }
}

TEST_F(RestClientTest, ETagComparison)
{
    Server server;
    // The route answers 200 even when the tags match, so "unchanged" must come from the client
    // comparing the tag it sent with the one it received, quotes included.
    server.Route("/tagged", [](const Server::Request&) { return Server::Response{200, {{"ETag", "\"v7\""}}, "x"}; });
    server.Route("/plain", [](const Server::Request&) { return Server::Response{200, {}, "x"}; });
    struct Case
    {
        const char* name;
        const char* path;
        const char* sentTag;  // null: no If-None-Match
        int changed;
        const char* etag;
    };
    const Case cases[] = {
        {"equal", "/tagged", "\"v7\"", 0, "\"v7\""},
        {"different", "/tagged", "\"v6\"", 1, "\"v7\""},
        {"nothing sent", "/tagged", nullptr, 1, "\"v7\""},
        {"no ETag", "/plain", "\"v7\"", 1, ""},
    };
    for (const Case& c : cases)
    {
        WWWFileDownloader download;
        download.GetClient().SetUrl(server.Url(c.path));
        if (c.sentTag != nullptr)
            download.GetClient().SetRequestHeader("If-None-Match", c.sentTag);
        ASSERT_TRUE(download.SetTargetFile(At("config")));
        Run(download.GetClient(), download);
        // Called after the run, when the reply's ETag is known. A tag missing on either side
        // counts as changed (1).
        download.CompareETag();
        EXPECT_EQ(download.GetChanged(), c.changed) << c.name;
        EXPECT_EQ(download.GetETag(), c.etag) << c.name;
    }
}
} // namespace
