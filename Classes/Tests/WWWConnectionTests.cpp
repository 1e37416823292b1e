/*
 * Runs URL connections against a loopback HTTP server, local files and closed ports, and compares
 * the events the transport callbacks receive with an expected list. The fixture installs a table
 * of callbacks that find their recorder through the transport pointer given when the connection is
 * created. They append to it under a lock, since connections may report from queue threads. A test
 * creates a connection, starts it synchronously or not, lets it and the queues finish where
 * needed, and then reads the recorder. The callbacks, class names and additional certificate file
 * are process-wide, so the fixture sets them back after each test.
 */
#include "Classes/Orvan/WWWConnection.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Tests/Support/LoopbackHttpServer.h"
#include "Tests/Support/TestTempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
// What the engine's transport heard, in order.
struct TransportRecorder
{
    // Guards the fields below while callbacks may run. Tests read the body, header and length
    // without it, which is sound only once the connection has ended or, with a direct call, has
    // returned.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::string body;
    // No value means the callback was given a null header, which is not the same as a header
    // without text.
    std::optional<std::string> header;
    std::uint32_t expectedLength = 0;
    int status = 0;
    bool sawResponse = false;

    std::vector<std::string> Events()
    {
        // The list is copied under the lock, so the caller can compare it while callbacks may
        // still be appending.
        std::lock_guard<std::mutex> guard(lock);
        return events;
    }
    void WaitForResponse()
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate covers a response that came before the wait began, as well as spurious
        // wake-ups. There is no time limit, so call this only where a response is certain to come;
        // an error event does not end the wait.
        changed.wait(guard, [this] { return sawResponse; });
    }
};

TransportRecorder& Of(void* transport)
{
    // Correct only if the pointer given to WWWConnectionCreate was a TransportRecorder, as a void
    // pointer carries no type to check.
    return *static_cast<TransportRecorder*>(transport);
}

const WWWTransportCallbacks kRecording = {
    [](void* transport, std::int32_t code, const char* message) {
        std::lock_guard<std::mutex> guard(Of(transport).lock);
        // The message may be null, and building a std::string from a null pointer is undefined, so
        // a placeholder is written instead.
        Of(transport).events.push_back("error " + std::to_string(code) + " " + (message ? message : "(null)"));
        return 0;
    },
    [](void* transport, std::int32_t status, std::uint32_t expectedLength, const char* header) {
        TransportRecorder& recorder = Of(transport);
        {
            std::lock_guard<std::mutex> guard(recorder.lock);
            recorder.events.push_back("response " + std::to_string(status));
            recorder.status = status;
            recorder.expectedLength = expectedLength;
            recorder.header = header ? std::optional<std::string>(header) : std::nullopt;
            recorder.sawResponse = true;
        }
        // Notified after the inner scope has released the lock, so the woken thread does not have
        // to wait for it straight away.
        recorder.changed.notify_all();
    },
    [](void* transport, const void* bytes, std::uint32_t length, std::uint32_t) {
        std::lock_guard<std::mutex> guard(Of(transport).lock);
        // Consecutive pieces count as one "data" event, because how a body is split is not fixed.
        // Calling back() needs a non-empty list, so a response or an error must have been recorded
        // before the first piece.
        if (Of(transport).events.back() != "data")
            Of(transport).events.push_back("data");
        Of(transport).body.append(static_cast<const char*>(bytes), length);
    },
    [](void* transport) {
        std::lock_guard<std::mutex> guard(Of(transport).lock);
        Of(transport).events.push_back("finished");
    },
    [](void* transport, std::uint32_t written, std::uint32_t) {
        std::lock_guard<std::mutex> guard(Of(transport).lock);
        Of(transport).events.push_back("sent " + std::to_string(written));
    },
};

class WWWConnectionTest : public testing::Test
{
protected:
    void SetUp() override { SetWWWTransportCallbacks(&kRecording); }
    void TearDown() override
    {
        // The queues are drained before the callbacks are removed: work still waiting there could
        // otherwise report to a recorder that is destroyed with the fixture.
        WaitForWWWConnectionQueues();
        SetWWWTransportCallbacks(nullptr);
        NSURLConnection::setAdditionalTrustedCertificateFile("");
        SetWWWConnectionDelegateClassName("OrvanWWWConnectionDelegate");
        SetWWWRequestProviderClassName("OrvanWWWRequestDefaultProvider");
    }

    // Runs one request to its end and destroys the connection.
    void Run(const std::string& url, bool synchronous, const std::string& body = std::string(),
             const char* method = "GET")
    {
        void* connection = WWWConnectionCreate(&recorder, method, nullptr, url.c_str());
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_NE(connection, nullptr);
        // An empty body is passed as a null pointer with length 0, which is how a request without
        // a body is made.
        WWWConnectionStart(connection, body.empty() ? nullptr : body.data(), std::uint32_t(body.size()), synchronous);
        WWWConnectionWait(connection);
        EXPECT_TRUE(WWWConnectionIsDone(connection));
        // Draining the queues before the connection is destroyed also means that the recorder is
        // complete when Run returns.
        WaitForWWWConnectionQueues();
        WWWConnectionDestroy(connection);
    }

    TransportRecorder recorder;
};

TEST_F(WWWConnectionTest, SynchronousRedirectIsHandedBackAndNotFollowed)
{
    LoopbackHttpServer server;
    server.Route("/moved", LoopbackHttpServer::Redirect(301, "/target"));
    server.Route("/target", [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200, {}, "there"}; });
    Run(server.Url("/moved"), true);

    // A redirect handed back ends with its response: neither "data" nor "finished" follows.
    EXPECT_EQ(recorder.Events(), std::vector<std::string>({"response 301"}));
    EXPECT_EQ(recorder.expectedLength, 0u);
    ASSERT_TRUE(recorder.header.has_value());
    // rfind with position 0 can match only at the very start, so this tests the beginning of the
    // header text.
    EXPECT_EQ(recorder.header->rfind("Status: HTTP/1.1 301 moved permanently\n", 0), 0u) << *recorder.header;
    EXPECT_NE(recorder.header->find("Location: " + server.Url("/target") + "\n"), std::string::npos) << *recorder.header;
    EXPECT_EQ(server.RequestCount("/target"), 0);
}

TEST_F(WWWConnectionTest, AsynchronousRedirectIsFollowed)
{
    LoopbackHttpServer server;
    server.Route("/moved", LoopbackHttpServer::Redirect(302, "/target"));
    server.Route("/target", [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200, {}, "there"}; });
    Run(server.Url("/moved"), false);

    // The hop in between leaves no trace: there is no "response 302", and the length of 5 below
    // belongs to the target's body, "there".
    EXPECT_EQ(recorder.Events(), std::vector<std::string>({"response 200", "data", "finished"}));
    EXPECT_EQ(recorder.body, "there");
    EXPECT_EQ(recorder.expectedLength, 5u);
}

TEST_F(WWWConnectionTest, ErrorStatusIsReportedBeforeTheResponseAndItsBody)
{
    LoopbackHttpServer server;
    Run(server.Url("/missing"), true);
    // The error event does not end the transfer. The response, the page's body and the finish
    // still follow it.
    EXPECT_EQ(recorder.Events(), std::vector<std::string>({"error 404 not found", "response 404", "data", "finished"}));
    EXPECT_EQ(recorder.body, "no such page");
    ASSERT_TRUE(recorder.header.has_value());
    // Twelve is the length of "no such page", the body the server sends for an unknown path.
    EXPECT_NE(recorder.header->find("Content-Length: 12\n"), std::string::npos);
}

TEST_F(WWWConnectionTest, FileURLAnswers200WithoutHeaderText)
{
    std::string path = TestTempPattern("orvan-www");
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    const std::string content(300000, 'w');
    ASSERT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
    close(fd);
    Run(std::string("file://") + path, false);
    // The file is removed only after Run has returned, since the asynchronous connection reads it
    // until then.
    std::remove(path.c_str());

    EXPECT_EQ(recorder.Events(), std::vector<std::string>({"response 200", "data", "finished"}));
    EXPECT_FALSE(recorder.header.has_value());
    EXPECT_EQ(recorder.body, content);

    // Uses a recorder of its own, because the fixture's still holds the events of the first
    // transfer.
    TransportRecorder missing;
    void* connection = WWWConnectionCreate(&missing, "GET", nullptr, "file:///nonexistent/orvan/file");
    WWWConnectionStart(connection, nullptr, 0, true);
    // Only the code at the start is compared, which leaves the wording of the message open.
    EXPECT_EQ(missing.Events().front().rfind("error -1100", 0), 0u);
    EXPECT_EQ(missing.Events().back(), "finished");
    WWWConnectionDestroy(connection);
}

TEST_F(WWWConnectionTest, AbortBetweenResponseAndBodyStopsTheData)
{
    LoopbackHttpServer server;
    server.Route("/slow", [](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Response response{200, {}, std::string(5000, 'b')};
        // Holding the body back opens a gap between response and data, so the abort falls into it
        // every time and not by luck.
        response.holdBody = true;
        return response;
    });
    void* connection = WWWConnectionCreate(&recorder, "GET", nullptr, server.Url("/slow").c_str());
    WWWConnectionStart(connection, nullptr, 0, false);
    // Without this wait the abort could come before the response, and the event list would be
    // empty.
    recorder.WaitForResponse();
    WWWConnectionAbort(connection);
    EXPECT_TRUE(WWWConnectionIsDone(connection));
    // The body is let go only after the abort, and the queues are then drained, so data that
    // wrongly got through would be in the recorder before the checks.
    server.ReleaseHeldBodies();
    WaitForWWWConnectionQueues();
    WWWConnectionWait(connection);
    WWWConnectionDestroy(connection);
    EXPECT_EQ(recorder.Events(), std::vector<std::string>({"response 200"}));
    EXPECT_TRUE(recorder.body.empty());
}

TEST_F(WWWConnectionTest, WaitAfterAFailureReturnsAtOnce)
{
    int closedPort = 0;
    {
        // The server lives only long enough to learn a free port number. Once it is destroyed
        // nothing listens there, so the connection is refused.
        LoopbackHttpServer server;
        closedPort = server.Port();
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(closedPort) + "/";
    void* connection = WWWConnectionCreate(&recorder, "GET", nullptr, url.c_str());
    WWWConnectionStart(connection, nullptr, 0, false);
    WaitForWWWConnectionQueues();
    WWWConnectionWait(connection);
    // The second wait must return as well: the first one must not use up the finished state.
    WWWConnectionWait(connection);
    EXPECT_TRUE(WWWConnectionIsDone(connection));
    WWWConnectionDestroy(connection);
    // A failed connection reports "finished" after its error, with no response in between.
    EXPECT_EQ(recorder.Events(),
              std::vector<std::string>({"error " + std::to_string(NSURLErrorCannotConnectToHost) + " Could not connect to the server.",
                                        "finished"}));
}

TEST_F(WWWConnectionTest, CertificatesAreVerified)
{
    LoopbackHttpServer server(LoopbackHttpServer::Security::Tls);
    server.Route("/secure", [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response{200, {}, "sealed"}; });
    Run(server.Url("/secure"), true);
    ASSERT_FALSE(recorder.Events().empty());
    EXPECT_EQ(recorder.Events().front().rfind("error " + std::to_string(NSURLErrorServerCertificateHasUnknownRoot), 0), 0u)
        << recorder.Events().front();
    EXPECT_EQ(recorder.Events().back(), "finished");
    // The connection fails while the certificate is being checked, so the request itself never
    // reaches the server.
    EXPECT_EQ(server.RequestCount("/secure"), 0);

    TransportRecorder trusted;
    // The same server is asked again with its own certificate added. Success now shows that the
    // earlier failure was about the certificate and not about the server.
    NSURLConnection::setAdditionalTrustedCertificateFile(server.CertificateFile());
    void* connection = WWWConnectionCreate(&trusted, "GET", nullptr, server.Url("/secure").c_str());
    WWWConnectionStart(connection, nullptr, 0, true);
    // No wait is needed before destroying: a synchronous start returns when the transfer has
    // ended.
    WWWConnectionDestroy(connection);
    EXPECT_EQ(trusted.Events(), std::vector<std::string>({"response 200", "data", "finished"}));
    EXPECT_EQ(trusted.body, "sealed");
}

TEST_F(WWWConnectionTest, CredentialsComeOutOfTheURLAndAnswerOneChallenge)
{
    LoopbackHttpServer server;
    server.Route("/private", LoopbackHttpServer::BasicAuth("ann", "s3cret", "inside"));
    const std::string authority = "127.0.0.1:" + std::to_string(server.Port());

    Run("http://ann:s3cret@" + authority + "/private?q=1#part", true);
    EXPECT_EQ(recorder.Events(), std::vector<std::string>({"response 200", "data", "finished"}));
    EXPECT_EQ(recorder.body, "inside");
    std::vector<LoopbackHttpServer::Request> requests = server.Requests();
    // The first request goes out without credentials and is answered by a challenge; the second
    // carries them and gets the page. The target the server sees has lost the user info and the
    // fragment but kept the query.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/private?q=1");
    EXPECT_EQ(requests[0].Header("Authorization"), "");

    struct Case
    {
        const char* name;
        std::string userInfo;
        int requestsMade;
    };
    const Case cases[] = {
        {"wrong password: the second challenge is cancelled", "ann:wrong@", 2},
        {"empty password: the first challenge is cancelled", "ann:@", 1},
        {"no credentials", "", 1},
    };
    for (const Case& c : cases)
    {
        TransportRecorder refused;
        // The server's list keeps growing through the test, so each row counts only what it added.
        // The first row starts from the 2 requests above and ends at 4, and the next one goes from
        // 4 to 5.
        const std::size_t before = server.Requests().size();
        void* connection = WWWConnectionCreate(&refused, "GET", nullptr, ("http://" + c.userInfo + authority + "/private").c_str());
        WWWConnectionStart(connection, nullptr, 0, true);
        WWWConnectionDestroy(connection);
        // All three rows end in the same events, and the server's 401 is not reported as a
        // response. Only the number of requests shows which challenge was cancelled.
        EXPECT_EQ(refused.Events(), std::vector<std::string>({"error " + std::to_string(NSURLErrorUserCancelledAuthentication) + " cancelled",
                                                              "finished"}))
            << c.name;
        EXPECT_EQ(server.Requests().size() - before, std::size_t(c.requestsMade)) << c.name;
    }
}

TEST_F(WWWConnectionTest, BodyIsSentWithItsLengthAndProgress)
{
    LoopbackHttpServer server;
    server.Route("/upload", [](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Response{200, {}, request.method + " " + request.body};
    });
    Run(server.Url("/upload"), true, "payload", "POST");
    EXPECT_EQ(recorder.body, "POST payload");
    // "payload" is 7 bytes long, the same number the progress event below reports as sent.
    EXPECT_EQ(server.Requests().at(0).Header("Content-Length"), "7");
    const std::vector<std::string> events = recorder.Events();
    // Looked up anywhere in the list, so the test does not fix where progress comes among the
    // other events.
    EXPECT_NE(std::find(events.begin(), events.end(), "sent 7"), events.end());

    // No body: no length field either.
    Run(server.Url("/upload"), true, "", "GET");
    EXPECT_EQ(server.Requests().at(1).Header("Content-Length"), "");
}

TEST_F(WWWConnectionTest, PlainHttpWritesTheTransitionWarning)
{
    // The upper-case scheme shows that the check for plain http ignores case.
    for (const char* url : {"HTTP://127.0.0.1:1/x", "https://127.0.0.1:1/x"})
    {
        testing::internal::CaptureStderr();
        void* connection = WWWConnectionCreate(&recorder, "GET", nullptr, url);
        // The warning is written when the connection is created. It is never started, so nothing
        // is contacted at these addresses.
        const std::string log = testing::internal::GetCapturedStderr();
        WWWConnectionDestroy(connection);
        // Index 4 is the colon in "HTTP:" but the letter s in "https", so the warning is expected
        // for the first address only.
        EXPECT_EQ(log.find("You are using download over http.") != std::string::npos, url[4] == ':') << url;
    }
}

TEST_F(WWWConnectionTest, LengthsBeyond32BitsAreReportedUnknown)
{
    OrvanWWWConnectionDelegate delegate;
    // The delegate is called directly, without a connection. This pointer is what reaches the
    // callbacks as their transport, so it must be set first.
    delegate.udata = &recorder;
    NSMutableDictionary fields;
    fields.setObject(*NSString::stringWithUTF8String("5000000000"), *NSString::stringWithUTF8String("Content-Length"));
    delegate.handleResponse(NSHTTPURLResponse(NSString(), 200, fields));
    // 5000000000 is above 4294967295, the largest 32-bit value, and is reported as 0 instead of a
    // wrapped number. 4000000000 still fits, though it would be too large for a signed 32-bit
    // integer.
    EXPECT_EQ(recorder.expectedLength, 0u);
    fields.setObject(*NSString::stringWithUTF8String("4000000000"), *NSString::stringWithUTF8String("Content-Length"));
    delegate.handleResponse(NSHTTPURLResponse(NSString(), 200, fields));
    EXPECT_EQ(recorder.expectedLength, 4000000000u);
}

// A delegate class of the application's own that answers challenges itself.
class SigningDelegate : public OrvanWWWConnectionDelegate
{
    // Gives the same credential to every challenge without looking at earlier failures, so it
    // suits only a server that accepts it.
    bool handleAuthenticationChallenge(NSURLConnection&, NSURLAuthenticationChallenge& challenge) override
    {
        challenge.useCredential(NSURLCredential{*NSString::stringWithUTF8String("ann"), *NSString::stringWithUTF8String("s3cret")});
        return true;
    }
};

TEST_F(WWWConnectionTest, ConfiguredClassesAreCheckedAndSubclassesAnswerChallenges)
{
    {
        ScopedLogCapture capture;
        SetWWWConnectionDelegateClassName("NSObject");
        EXPECT_EQ(WWWConnectionCreate(&recorder, "GET", nullptr, "https://127.0.0.1:1/"), nullptr);
        EXPECT_TRUE(capture.Contains("You MUST subclass OrvanWWWConnectionDelegate"));
        // The delegate name is put right before the provider name is changed, so the second
        // refusal can only come from the provider check.
        SetWWWConnectionDelegateClassName("OrvanWWWConnectionDelegate");
        SetWWWRequestProviderClassName("NSObject");
        EXPECT_EQ(WWWConnectionCreate(&recorder, "GET", nullptr, "https://127.0.0.1:1/"), nullptr);
        EXPECT_TRUE(capture.Contains("You MUST implement OrvanWWWRequestProvider protocol"));
        SetWWWRequestProviderClassName("OrvanWWWRequestDefaultProvider");
    }

    LoopbackHttpServer server;
    server.Route("/private", LoopbackHttpServer::BasicAuth("ann", "s3cret", "signed"));
    // The name is registered before a connection is created with it, and the factory makes a new
    // delegate on each call.
    RegisterWWWConnectionDelegateClass("SigningDelegate", [] { return std::make_shared<SigningDelegate>(); });
    SetWWWConnectionDelegateClassName("SigningDelegate");
    // The address carries no credentials, which ended in a cancelled challenge in the test above.
    // The page can therefore only come from the subclass's answer.
    Run(server.Url("/private"), true);
    EXPECT_EQ(recorder.body, "signed");
}
} // namespace
