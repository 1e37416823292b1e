#include "Classes/Orvan/WWWConnection.h"
#include "Runtime/Web/DownloadHandler.h"
#include "Runtime/Web/ResponseHelper.h"
#include "Runtime/Web/TransportiPhone.h"
#include "Runtime/Web/UploadHandler.h"
#include "Runtime/Web/WebErrors.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace
{
using Server = LoopbackHttpServer;

class TransportTest : public testing::Test
{
protected:
    void SetUp() override { InstallWWWConnections(); }
    void TearDown() override
    {
        WaitForWWWConnectionQueues();
        NSURLConnection::setAdditionalTrustedCertificateFile("");
        SetWWWRequestProviderClassName("OrvanWWWRequestDefaultProvider");
    }

    // One hop into a buffer handler.
    struct Hop
    {
        TransportiPhone transport;
        DownloadHandlerBuffer* handler = new DownloadHandlerBuffer;
        ResponseRecord record;
        std::int32_t result = -1;

        ~Hop()
        {
            transport.DestroyConnection();
            handler->Release();
        }
        std::int32_t Start(const std::string& url, bool blocking, const HeaderHelper* headers = nullptr,
                           UploadHandler* upload = nullptr, std::int32_t method = 0)
        {
            result = transport.Start(url.c_str(), blocking ? 0 : -1, method, "", false, true, headers, upload, handler,
                                     &record, blocking);
            return result;
        }
        std::string Body() const
        {
            return std::string(reinterpret_cast<const char*>(handler->GetData()), std::size_t(handler->GetSize()));
        }
        void WaitForSize(std::uint64_t size) const
        {
            while (handler->GetSize() < size)
                std::this_thread::yield();
        }
    };

    static Server::Handler Answer(Server::Response response)
    {
        return [response](const Server::Request&) { return response; };
    }
};

TEST_F(TransportTest, HttpsAnswersReachTheBufferHandler)
{
    Server server(Server::Security::Tls);
    NSURLConnection::setAdditionalTrustedCertificateFile(server.CertificateFile());
    Server::Response held;
    held.body = std::string(1000, 'h');
    held.holdBody = true;
    held.holdAfter = 500;
    server.Route("/held", Answer(held));
    Server::Response chunked;
    chunked.body = std::string(200000, 'c');
    chunked.chunked = true;
    server.Route("/chunked", Answer(chunked));
    Server::Response missing;
    missing.status = 404;
    missing.body = "not here";
    missing.headers = {{"X-Reason", "gone"}};
    server.Route("/missing", Answer(missing));
    Server::Response moved;
    moved.status = 301;
    moved.headers = {{"Location", "/target"}};
    moved.body = "moved body";
    server.Route("/moved", Answer(moved));
    server.Route("/target", Answer(Server::Response{}));

    {
        // 500 of 1000 announced bytes: half way.
        Hop hop;
        EXPECT_EQ(hop.Start(server.Url("/held"), false), 0);
        hop.WaitForSize(500);
        EXPECT_FLOAT_EQ(hop.handler->GetProgress(), 0.5f);
        EXPECT_FALSE(hop.handler->IsDone());
        server.ReleaseHeldBodies();
        EXPECT_EQ(hop.transport.Wait(), 0);
        EXPECT_TRUE(hop.handler->IsDone());
        EXPECT_EQ(hop.Body(), held.body);
    }
    {
        Hop hop;
        EXPECT_EQ(hop.Start(server.Url("/chunked"), true), 0);
        EXPECT_EQ(hop.Body(), chunked.body);
        EXPECT_EQ(hop.record.status.GetStatusCode(), 200);
        EXPECT_FALSE(hop.record.headers.GetHeader("Content-Length"));
    }
    {
        // An error status is a failure with the reason text, its record and
        // its body kept.
        Hop hop;
        EXPECT_EQ(hop.Start(server.Url("/missing"), true), kWebErrorUnknown);
        EXPECT_EQ(hop.transport.GetErrorText(), "not found");
        EXPECT_EQ(hop.record.status.GetStatusCode(), 404);
        EXPECT_EQ(hop.record.headers.GetHeader("x-reason"), "gone");
        EXPECT_EQ(hop.record.headers.GetHeader("Status"), "HTTP/1.1 404 not found");
        EXPECT_EQ(hop.Body(), "not here");
    }
    {
        // A blocking hop stops at a redirect: absolute target, no body, the
        // target untouched.
        Hop hop;
        EXPECT_EQ(hop.Start(server.Url("/moved"), true), 0);
        EXPECT_EQ(hop.transport.GetResponseStatus(), 301);
        EXPECT_EQ(hop.record.headers.GetHeader("Location"), server.Url("/target"));
        EXPECT_EQ(hop.handler->GetSize(), 0u);
        WaitForWWWConnectionQueues();
        EXPECT_EQ(server.RequestCount("/target"), 0);
    }
}

TEST_F(TransportTest, AbortMidBodyKeepsNoLaterBytes)
{
    Server server;
    Server::Response held;
    held.body = std::string(4000, 'a');
    held.holdBody = true;
    held.holdAfter = 1000;
    server.Route("/held", Answer(held));
    Hop hop;
    ASSERT_EQ(hop.Start(server.Url("/held"), false), 0);
    hop.WaitForSize(1000);
    hop.transport.Abort();
    EXPECT_TRUE(hop.transport.IsAborted());
    server.ReleaseHeldBodies();
    EXPECT_EQ(hop.transport.Wait(), kWebErrorAborted);
    WaitForWWWConnectionQueues();
    EXPECT_EQ(hop.handler->GetSize(), 1000u);
    EXPECT_FALSE(hop.handler->IsDone());
    // An aborted transport starts nothing more.
    EXPECT_EQ(hop.Start(server.Url("/held"), true), kWebErrorAborted);
}

TEST_F(TransportTest, AbortWithoutConnectionSetsOnlyTheCode)
{
    TransportiPhone transport;
    transport.Abort();
    EXPECT_EQ(transport.GetErrorCode(), kWebErrorAborted);
    EXPECT_FALSE(transport.IsAborted());
}

TEST_F(TransportTest, ASilentServerTimesOut)
{
    Server server;
    Server::Response silent;
    silent.silent = true;
    server.Route("/silent", Answer(silent));
    RegisterWWWRequestProviderClass("ShortTimeout", [](const NSString& method, const NSString& url,
                                                       const NSMutableDictionary* headers) {
        NSMutableURLRequest request = OrvanWWWRequestDefaultProviderAllocRequest(method, url, headers);
        request.setTimeoutInterval(1);
        return request;
    });
    SetWWWRequestProviderClassName("ShortTimeout");
    Hop hop;
    EXPECT_EQ(hop.Start(server.Url("/silent"), true), kWebErrorTimeout);
    EXPECT_EQ(hop.record.status.GetStatusCode(), -1001);
    EXPECT_EQ(hop.handler->GetSize(), 0u);
    server.ReleaseHeldBodies();
}

TEST_F(TransportTest, CertificatesThatFailGiveNoByte)
{
    const struct
    {
        Server::Security security;
        bool trusted;
    } cases[] = {
        {Server::Security::Tls, false},
        {Server::Security::TlsWrongHost, true},
        {Server::Security::TlsExpired, true},
    };
    for (const auto& c : cases)
    {
        Server server(c.security);
        server.Route("/secret", Answer(Server::Response{200, {}, "secret"}));
        NSURLConnection::setAdditionalTrustedCertificateFile(c.trusted ? server.CertificateFile() : "");
        Hop hop;
        EXPECT_EQ(hop.Start(server.Url("/secret"), true), kWebErrorBadCertificate) << int(c.security);
        EXPECT_LE(hop.record.status.GetStatusCode(), -1201);
        EXPECT_GE(hop.record.status.GetStatusCode(), -1206);
        EXPECT_EQ(hop.handler->GetSize(), 0u);
        EXPECT_EQ(server.RequestCount("/secret"), 0);
    }
}

TEST_F(TransportTest, ACutOffBodyFails)
{
    Server server;
    Server::Response cut;
    cut.body = std::string(10000, 'x');
    cut.cutOffAfter = 4000;
    server.Route("/cut", Answer(cut));
    Hop hop;
    EXPECT_EQ(hop.Start(server.Url("/cut"), true), kWebErrorUnknown);
    EXPECT_EQ(hop.handler->GetSize(), 4000u);
}

TEST_F(TransportTest, LargeBodiesArriveIntact)
{
    Server server;
    Server::Response large;
    large.generatedLength = 64u << 20;
    server.Route("/large", Answer(large));
    Hop hop;
    ASSERT_EQ(hop.Start(server.Url("/large"), true), 0);
    ASSERT_EQ(hop.handler->GetSize(), large.generatedLength);
    EXPECT_EQ(hop.handler->GetExpectedSize(), large.generatedLength);
    const std::uint8_t* data = hop.handler->GetData();
    std::uint64_t wrong = 0;
    for (std::uint64_t i = 0; i < large.generatedLength; ++i)
        wrong += data[i] != std::uint8_t(Server::GeneratedBodyByte(i));
    EXPECT_EQ(wrong, 0u);
}

TEST_F(TransportTest, PostSendsTheUploadHandlersBody)
{
    Server server;
    server.Route("/echo", [](const Server::Request& request) {
        return Server::Response{200, {}, request.method + ":" + request.body};
    });
    UploadHandlerRaw* upload = new UploadHandlerRaw("payload", 7);
    HeaderHelper headers;
    ASSERT_EQ(headers.SetHeader("X-Test", "1", true), 0);
    Hop hop;
    EXPECT_EQ(hop.Start(server.Url("/echo"), true, &headers, upload, 1), 0);
    EXPECT_EQ(hop.Body(), "POST:payload");
    EXPECT_EQ(server.Requests().back().Header("X-Test"), "1");
    upload->Release();

    // An empty handler has nothing remaining: a POST without a body.
    UploadHandlerRaw* empty = new UploadHandlerRaw(nullptr, 0);
    Hop bare;
    EXPECT_EQ(bare.Start(server.Url("/echo"), true, nullptr, empty, 1), 0);
    EXPECT_EQ(bare.Body(), "POST:");
    empty->Release();
}

TEST_F(TransportTest, HeadersThatCouldForgeRequestsAreRefusedBeforeConnecting)
{
    Server server;
    server.Route("/x", Answer(Server::Response{}));
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"X-A", "a\r\nX-Injected: 1"},
                                      {"X-A", "a\r\n b"},
                                      {"X-A\r\nX-B", "1"}})
    {
        HeaderHelper headers;
        headers.AddHeader(name, value, true);
        Hop hop;
        const std::int32_t result = hop.Start(server.Url("/x"), true, &headers);
        EXPECT_TRUE(result == kWebErrorInvalidHeaderName || result == kWebErrorInvalidHeaderValue) << result;
        EXPECT_FALSE(hop.transport.HasConnection());
    }
    EXPECT_TRUE(server.Requests().empty());
}
} // namespace
