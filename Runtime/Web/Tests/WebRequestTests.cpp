#include "Runtime/Web/WebRequest.h"

#include "Classes/Orvan/WWWConnection.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Web/WebErrors.h"
#include "Runtime/Web/WebRequestUrl.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Server = LoopbackHttpServer;

Server::Handler Answer(Server::Response response)
{
    return [response](const Server::Request&) { return response; };
}

// Ten bytes of a hundred, then the rest once the test releases them.
Server::Response Held()
{
    Server::Response held;
    held.body = std::string(100, 'h');
    held.holdBody = true;
    held.holdAfter = 10;
    return held;
}

Server::Handler Echo()
{
    return [](const Server::Request& request) {
        return Server::Response{200, {}, request.method + ":" + request.body};
    };
}

// A handler that has the content already (as from the asset cache).
class CachedDownload : public DownloadHandlerBuffer
{
public:
    std::int32_t Prepare() override { return kWebErrorNoTransfer; }
};

class WebRequestTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID();
        if (GetJobQueue() == nullptr)
            ::CreateJobQueue();
        InstallWWWConnections();
        WebRequestModule::Initialize();
    }
    void TearDown() override
    {
        WebRequestModule::Shutdown();
        while (ExecuteMainThreadJob())
        {
        }
        WaitForWWWConnectionQueues();
        EXPECT_EQ(WebRequestModule::GetLiveRequestCount(), 0u);
    }

    // A request with the script's reference, sent, and its operation with
    // the script's reference.
    struct Sent
    {
        OrvanWebRequest* request = nullptr;
        OrvanWebRequestAsyncOperation* operation = nullptr;
        std::int32_t begin = -1;
    };

    static OrvanWebRequest* Make(const std::string& url, std::int32_t method = kWebRequestMethodGet,
                                 UploadHandler* upload = nullptr, DownloadHandler* download = nullptr)
    {
        OrvanWebRequest* request = OrvanWebRequest::Create();
        request->SetUrl(url);
        request->SetMethod(method);
        EXPECT_EQ(request->SetUploadHandler(upload), 0);
        EXPECT_EQ(request->SetDownloadHandler(download), 0);
        return request;
    }

    static Sent Send(OrvanWebRequest* request)
    {
        Sent sent;
        sent.request = request;
        sent.operation = SendWebRequest(*request, sent.begin);
        return sent;
    }

    // Until the completion has run on this (the main) thread.
    static void Finish(Sent& sent)
    {
        while (sent.operation->GetRefCount() > 1)
            if (!ExecuteMainThreadJob())
                std::this_thread::yield();
    }

    static void Release(Sent& sent)
    {
        sent.request->Abort();
        sent.request->Release();
        sent.operation->Release();
    }

    static std::string Body(DownloadHandler* handler)
    {
        return std::string(reinterpret_cast<const char*>(handler->GetData()), std::size_t(handler->GetSize()));
    }
};

TEST_F(WebRequestTest, RedirectsChangeMethodAndBodyByStatus)
{
    Server server;
    server.Route("/echo", Echo());
    const struct
    {
        int status;
        bool withDownload;
        const char* method;
        const char* body;
        bool warns;
    } cases[] = {
        {301, true, "POST", "", false},
        {302, false, "GET", "", true},
        {303, true, "GET", "", false},
        {303, false, "GET", "", true},
        {307, true, "POST", "payload", false},
    };
    for (const auto& c : cases)
    {
        const std::string path = "/moved" + std::to_string(c.status);
        server.Route(path, Server::Redirect(c.status, "/echo?secret=1"));
        UploadHandlerRaw* upload = new UploadHandlerRaw("payload", 7);
        DownloadHandlerBuffer* download = c.withDownload ? new DownloadHandlerBuffer : nullptr;
        const std::size_t before = server.Requests().size();
        ScopedLogCapture capture;
        Sent sent = Send(Make(server.Url(path), kWebRequestMethodPost, upload, download));
        ASSERT_EQ(sent.begin, 0);
        Finish(sent);
        EXPECT_EQ(sent.request->GetState(), kWebRequestDone) << c.status;
        EXPECT_EQ(sent.request->GetErrorCode(), 0) << c.status;
        const std::vector<Server::Request> log = server.Requests();
        ASSERT_EQ(log.size(), before + 2) << c.status;
        EXPECT_EQ(log[before].method, "POST");
        EXPECT_EQ(log[before].body, "payload");
        EXPECT_EQ(log[before + 1].method, c.method) << c.status;
        EXPECT_EQ(log[before + 1].body, c.body) << c.status;
        if (download != nullptr)
        {
            EXPECT_EQ(Body(download), std::string(c.method) + ":" + c.body);
        }
        EXPECT_EQ(sent.request->GetResponses().GetResponseCount(), 2u);
        EXPECT_EQ(sent.request->GetResponses()[0].status.GetStatusCode(), c.status);
        const std::string warning = "Redirect to " + server.Url("/echo") + " expects a GET, but DownloadHandler is not set";
        EXPECT_EQ(capture.Contains(warning.c_str()), c.warns) << c.status;
        Release(sent);
        upload->Release();
        if (download != nullptr)
            download->Release();
    }
}

TEST_F(WebRequestTest, StatusesThatAreNotRedirectsAreFinal)
{
    Server server;
    server.Route("/echo", Echo());
    for (const int status : {304, 306})
    {
        const std::string path = "/final" + std::to_string(status);
        server.Route(path, Server::Redirect(status, "/echo"));
        Sent sent = Send(Make(server.Url(path)));
        Finish(sent);
        EXPECT_EQ(sent.request->GetState(), kWebRequestDone);
        EXPECT_EQ(sent.request->GetResponses().GetResponseCount(), 1u);
        EXPECT_EQ(sent.request->GetResponses()[0].status.GetStatusCode(), status);
        Release(sent);
    }
    EXPECT_EQ(server.RequestCount("/echo"), 0);
}

TEST_F(WebRequestTest, RedirectLimitsAndBrokenRedirects)
{
    Server server;
    // /hopN redirects to /hopN-1; /hop0 answers.
    for (int i = 1; i <= 40; ++i)
        server.Route("/hop" + std::to_string(i), Server::Redirect(302, "/hop" + std::to_string(i - 1)));
    server.Route("/hop0", Answer(Server::Response{200, {}, "end"}));
    server.Route("/nowhere", Answer(Server::Response{302, {}, ""}));
    char fileName[] = "/tmp/orvan-web-XXXXXX";
    const int fd = mkstemp(fileName);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "local", 5), 5);
    close(fd);
    server.Route("/file", Server::Redirect(302, std::string("file://") + fileName));

    const struct
    {
        const char* path;
        std::int32_t limit;
        std::int32_t error;
        std::size_t responses;
        const char* body;
    } cases[] = {
        {"/hop1", 0, kWebErrorRedirectLimitExceeded, 1, ""},
        {"/hop3", 2, kWebErrorRedirectLimitExceeded, 3, ""},
        {"/hop2", 2, kWebErrorNone, 3, "end"},
        {"/hop40", -1, kWebErrorNone, 41, "end"},
        {"/nowhere", 32, kWebErrorInvalidRedirect, 1, ""},
        {"/file", 32, kWebErrorInvalidRedirect, 1, ""},
    };
    for (const auto& c : cases)
    {
        DownloadHandlerBuffer* download = new DownloadHandlerBuffer;
        OrvanWebRequest* request = Make(server.Url(c.path), kWebRequestMethodGet, nullptr, download);
        ASSERT_EQ(request->SetRedirectLimit(c.limit), 0);
        Sent sent = Send(request);
        Finish(sent);
        EXPECT_EQ(request->GetErrorCode(), c.error) << c.path;
        EXPECT_EQ(request->GetState(), c.error == 0 ? kWebRequestDone : kWebRequestFailed) << c.path;
        EXPECT_EQ(request->GetResponses().GetResponseCount(), c.responses) << c.path;
        EXPECT_EQ(Body(download), c.body) << c.path;
        Release(sent);
        download->Release();
    }
    std::remove(fileName);
}

// Downloads that would otherwise never end, on a clock that moves a second
// each time a load looks at it: a server trickling two bytes at a time makes
// too little progress within the time-out, an unlimited redirect chain that
// comes round again stops there, and a Location that is no URL fails.
std::atomic<double> s_TimeoutSeconds{0.0};
double TickingClock()
{
    return s_TimeoutSeconds.fetch_add(1.0);
}

TEST_F(WebRequestTest, DownloadsThatWouldNeverEndFail)
{
    Server server;
    Server::Response trickle;
    trickle.body = std::string(3000, 't');
    trickle.tricklePiece = 2;
    server.Route("/trickle", Answer(trickle));
    server.Route("/steady", Answer(Server::Response{200, {}, std::string(200000, 's')}));
    server.Route("/loopA", Server::Redirect(302, "/loopB"));
    server.Route("/loopB", Server::Redirect(302, "/loopA"));
    server.Route("/unclosed", Server::Redirect(302, "http://[::1"));
    NSURLConnection::setTimeoutClock(&TickingClock);

    const struct
    {
        const char* path;
        std::int32_t error;
        std::size_t bodyBytes;
        const char* logged;
    } cases[] = {
        {"/trickle", kWebErrorTimeout, std::string::npos, nullptr},
        {"/steady", kWebErrorNone, 200000, nullptr},
        {"/loopA", kWebErrorRedirectLimitExceeded, 0, "Redirect loop: "},
        {"/unclosed", kWebErrorInvalidRedirect, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        ScopedLogCapture log;
        DownloadHandlerBuffer* download = new DownloadHandlerBuffer;
        OrvanWebRequest* request = Make(server.Url(c.path), kWebRequestMethodGet, nullptr, download);
        ASSERT_EQ(request->SetRedirectLimit(-1), 0);
        Sent sent = Send(request);
        Finish(sent);
        EXPECT_EQ(request->GetErrorCode(), c.error) << c.path;
        if (c.bodyBytes != std::string::npos)
        {
            EXPECT_EQ(download->GetSize(), c.bodyBytes) << c.path;
        }
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged)) << c.path;
        }
        Release(sent);
        download->Release();
    }
    NSURLConnection::setTimeoutClock(nullptr);
    // The loop went round once: A, B, then A again is refused.
    EXPECT_EQ(server.RequestCount("/loopA"), 1);
    EXPECT_EQ(server.RequestCount("/loopB"), 1);
}

TEST_F(WebRequestTest, CredentialsStayWithTheFirstHost)
{
    Server first;
    Server other;
    first.Route("/echo", Echo());
    other.Route("/echo", Echo());
    first.Route("/same", Server::Redirect(307, "/echo"));
    first.Route("/away", Server::Redirect(307, other.Url("/echo")));
    for (const char* path : {"/same", "/away"})
    {
        OrvanWebRequest* request = Make(first.Url(path));
        ASSERT_EQ(request->SetRequestHeader("Authorization", "Basic dTpw"), 0);
        ASSERT_EQ(request->SetRequestHeader("Cookie", "sid=1"), 0);
        ASSERT_EQ(request->SetRequestHeader("X-Other", "kept"), 0);
        Sent sent = Send(request);
        Finish(sent);
        EXPECT_EQ(request->GetState(), kWebRequestDone);
        Release(sent);
    }
    const Server::Request same = first.Requests()[1];
    EXPECT_EQ(same.target, "/echo");
    EXPECT_EQ(same.Header("Authorization"), "Basic dTpw");
    EXPECT_EQ(same.Header("Cookie"), "sid=1");
    ASSERT_EQ(other.Requests().size(), 1u);
    const Server::Request away = other.Requests().back();
    EXPECT_EQ(away.Header("Authorization"), "");
    EXPECT_EQ(away.Header("Cookie"), "");
    EXPECT_EQ(away.Header("X-Other"), "kept");
}

TEST_F(WebRequestTest, RequestHeadersTheJobAdds)
{
    Server server;
    server.Route("/echo", Echo());
    const struct
    {
        const char* scriptType;
        const char* handlerType;
        const char* sent;
    } cases[] = {
        {nullptr, "", "application/octet-stream"},
        {nullptr, "text/plain", "text/plain"},
        {"content-type", "text/plain", "application/json"},
    };
    for (const auto& c : cases)
    {
        UploadHandlerRaw* upload = new UploadHandlerRaw("{}", 2);
        upload->SetContentType(c.handlerType);
        OrvanWebRequest* request = Make(server.Url("/echo"), kWebRequestMethodPut, upload);
        if (c.scriptType != nullptr)
        {
            ASSERT_EQ(request->SetRequestHeader(c.scriptType, "application/json"), 0);
        }
        // Refused for scripts: the engine's value goes out.
        EXPECT_EQ(request->SetRequestHeader("x-orvan-version", "0"), kWebErrorProtectedHeader);
        Sent sent = Send(request);
        Finish(sent);
        const Server::Request seen = server.Requests().back();
        EXPECT_EQ(seen.Header("Content-Type"), c.sent);
        EXPECT_EQ(seen.Header("X-Orvan-Version"), kOrvanVersionString);
        EXPECT_EQ(seen.method, "PUT");
        Release(sent);
        upload->Release();
    }
}

TEST_F(WebRequestTest, RequestLinesThatCouldBeForgedFailUnconnected)
{
    Server server;
    server.Route("/echo", Echo());
    const struct
    {
        std::string url;
        const char* method;
        std::int32_t error;
    } cases[] = {
        {server.Url("/echo"), "GET / HTTP/1.1\r\n", kWebErrorInvalidMethod},
        {server.Url("/echo"), "", kWebErrorInvalidMethod},
        {server.Url("/echo") + " HTTP/1.1\r\nX: y", "GET", kWebErrorMalformedUrl},
        {server.Url("/e\tcho"), "GET", kWebErrorMalformedUrl},
    };
    for (const auto& c : cases)
    {
        OrvanWebRequest* request = Make(c.url);
        request->SetCustomMethod(c.method);
        Sent sent = Send(request);
        Finish(sent);
        EXPECT_EQ(request->GetErrorCode(), c.error) << c.method;
        EXPECT_EQ(request->GetState(), kWebRequestFailed);
        EXPECT_FALSE(request->GetTransport().HasConnection());
        Release(sent);
    }
    EXPECT_TRUE(server.Requests().empty());

    OrvanWebRequest* patch = Make(server.Url("/echo"));
    patch->SetCustomMethod("PATCH");
    Sent sent = Send(patch);
    Finish(sent);
    EXPECT_EQ(patch->GetState(), kWebRequestDone);
    EXPECT_EQ(server.Requests().back().method, "PATCH");
    Release(sent);
}

TEST_F(WebRequestTest, ProgressWithoutHandlersAndAContentAlreadyThere)
{
    Server server;
    server.Route("/held", Answer(Held()));
    Sent sent = Send(Make(server.Url("/held")));
    while (server.RequestCount("/held") == 0)
        std::this_thread::yield();
    EXPECT_FALSE(sent.operation->IsDone());
    EXPECT_EQ(sent.operation->GetProgress(), 0.0f);
    server.ReleaseHeldBodies();
    Finish(sent);
    EXPECT_TRUE(sent.operation->IsDone());
    EXPECT_EQ(sent.operation->GetProgress(), 1.0f);
    EXPECT_EQ(sent.request->GetState(), kWebRequestDone);
    Release(sent);

    CachedDownload* cached = new CachedDownload;
    Sent fromCache = Send(Make(server.Url("/never"), kWebRequestMethodGet, nullptr, cached));
    Finish(fromCache);
    EXPECT_EQ(fromCache.request->GetState(), kWebRequestDone);
    EXPECT_EQ(fromCache.request->GetErrorCode(), 0);
    EXPECT_EQ(fromCache.request->GetResponses().GetResponseCount(), 0u);
    EXPECT_TRUE(cached->IsDone());
    Release(fromCache);
    cached->Release();
    EXPECT_EQ(server.RequestCount("/never"), 0);
}

TEST_F(WebRequestTest, AbortBeforeSendingAndSendingTwice)
{
    Server server;
    server.Route("/echo", Echo());
    OrvanWebRequest* request = Make(server.Url("/echo"));
    request->Abort();
    Sent sent = Send(request);
    ASSERT_EQ(sent.begin, 0);
    EXPECT_EQ(request->Begin(), kWebErrorAlreadySent);
    EXPECT_EQ(request->SetDownloadHandler(nullptr), kWebErrorCannotModify);
    Finish(sent);
    EXPECT_EQ(request->GetErrorCode(), kWebErrorAborted);
    EXPECT_EQ(request->GetState(), kWebRequestFailed);
    EXPECT_EQ(request->GetResponses().GetResponseCount(), 0u);
    Release(sent);
    WaitForWWWConnectionQueues();
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebRequestTest, SixteenRequestsRunAtOnce)
{
    Server server;
    server.Route("/held", Answer(Held()));
    std::vector<Sent> sent;
    for (int i = 0; i < 20; ++i)
        sent.push_back(Send(Make(server.Url("/held"))));
    auto connected = [&] {
        int count = 0;
        for (Sent& s : sent)
            count += s.request->GetTransport().HasConnection() ? 1 : 0;
        return count;
    };
    // Every worker blocks in its hop until the server lets the bodies go, so
    // the other four cannot start before then.
    while (connected() < int(WebRequestModule::kWorkerCount))
        std::this_thread::yield();
    EXPECT_EQ(connected(), 16);
    for (Sent& s : sent)
        EXPECT_EQ(s.request->GetState(), kWebRequestInFlight);
    server.ReleaseHeldBodies();
    for (Sent& s : sent)
    {
        Finish(s);
        EXPECT_EQ(s.request->GetState(), kWebRequestDone);
        Release(s);
    }
    EXPECT_EQ(server.RequestCount("/held"), 20);
}

TEST_F(WebRequestTest, ADestroyedWrapperAbortsAndTheRequestOutlivesItsJob)
{
    Server server;
    server.Route("/held", Answer(Held()));
    DownloadHandlerBuffer* download = new DownloadHandlerBuffer;
    Sent sent = Send(Make(server.Url("/held"), kWebRequestMethodGet, nullptr, download));
    while (download->GetReceivedBytes() < 10)
        std::this_thread::yield();
    // What the script's destroy call does.
    sent.request->Abort();
    sent.request->Release();
    while (!sent.operation->IsDone())
        std::this_thread::yield();
    EXPECT_EQ(sent.operation->GetRequest()->GetErrorCode(), kWebErrorAborted);
    EXPECT_EQ(WebRequestModule::GetLiveRequestCount(), 1u);
    Finish(sent);
    EXPECT_EQ(WebRequestModule::GetLiveRequestCount(), 1u);
    sent.operation->Release();
    EXPECT_EQ(WebRequestModule::GetLiveRequestCount(), 0u);
    EXPECT_EQ(download->GetSize(), 10u);
    download->Release();
    server.ReleaseHeldBodies();
}

TEST_F(WebRequestTest, StoppingTheModuleEndsRequestsInFlight)
{
    Server server;
    server.Route("/held", Answer(Held()));
    std::vector<Sent> sent;
    for (int i = 0; i < 18; ++i)
        sent.push_back(Send(Make(server.Url("/held"))));
    while (server.RequestCount("/held") == 0)
        std::this_thread::yield();
    WebRequestModule::Shutdown();
    EXPECT_FALSE(WebRequestModule::IsInitialized());
    for (Sent& s : sent)
    {
        EXPECT_EQ(s.request->GetState(), kWebRequestFailed);
        EXPECT_EQ(s.request->GetErrorCode(), kWebErrorAborted);
        Finish(s);
        Release(s);
    }
    server.ReleaseHeldBodies();
    {
        ScopedLogCapture capture;
        EXPECT_EQ(OrvanWebRequest::Create(), nullptr);
        EXPECT_TRUE(capture.Contains("Cannot create web request without initializing the system"));
    }
}

TEST(WebRequestUrlTest, OriginsAndLogForms)
{
    EXPECT_EQ(WebRequestUrl::Origin("HTTP://User:pw@Example.com/a?b"), "http://example.com:80");
    EXPECT_EQ(WebRequestUrl::Origin("https://example.com:443/"), "https://example.com:443");
    EXPECT_EQ(WebRequestUrl::Origin("https://example.com"), WebRequestUrl::Origin("https://EXAMPLE.com:443/x"));
    EXPECT_NE(WebRequestUrl::Origin("http://example.com"), WebRequestUrl::Origin("https://example.com"));
    EXPECT_NE(WebRequestUrl::Origin("http://a.example@b.example/"), WebRequestUrl::Origin("http://a.example/"));
    EXPECT_EQ(WebRequestUrl::ForLog("http://u:secret@host:8080/p/q?token=1#f"), "http://host:8080/p/q");
    EXPECT_TRUE(WebRequestUrl::IsHttp("HTTPS://host/"));
    EXPECT_FALSE(WebRequestUrl::IsHttp("file:///etc/passwd"));
    EXPECT_FALSE(WebRequestUrl::IsHttp("http:///path"));
    EXPECT_TRUE(WebRequestUrl::IsHttpToken("M-SEARCH"));
    EXPECT_FALSE(WebRequestUrl::IsHttpToken(std::string("GET\0", 4)));
    EXPECT_FALSE(WebRequestUrl::IsHttpToken("GET /"));
}
} // namespace
