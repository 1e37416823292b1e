// The ad client's web service against the loopback server: reachability by
// the device's interfaces, the blocking GET and its failure handlers, the
// download's file replacement and cancel, and form posts through the
// engine's download object on the shell's transport.

#include "App/Scripts/Ads/RBWebClient.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Classes/Orvan/WWWConnection.h"
#include "Platform/Device/Reachability.h"
#include "Platform/Foundation/NSURLConnection.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
    using AdScripts::RBWebClient;
    using Scripting::NewString;
    using Server = LoopbackHttpServer;

    // The load and the step in fetch_add are one operation, so two readers can never be given the
    // same time. Nothing sets the value back, so it goes on rising for as long as the program
    // runs.
    std::atomic<double> s_Seconds{0.0};
    // Each look at the clock is a minute later: a silent load times out at
    // its next progress check.
    double LeapingClock()
    {
        // fetch_add returns the value before the step, so successive looks see 0, 60, 120 seconds
        // and so on.
        return s_Seconds.fetch_add(60.0);
    }

    Server::Handler Answer(Server::Response response)
    {
        // The response is captured by copy, so the caller's local may change or go out of scope
        // afterwards, and each request is answered with a fresh copy of the same answer.
        return [response](const Server::Request&) { return response; };
    }

    std::string ReadFile(const std::string& path)
    {
        // Binary mode keeps every byte as it is, which the size and content comparisons rely on. A
        // file that cannot be opened reads as empty text, so the cancel test asks for the file's
        // existence separately.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    class AdWebClientTest : public AdTests::AdClientTest
    {
    protected:
        AdWebClientTest()
        {
            // The base class has been constructed by now, so the runtime is up before the
            // connection classes are installed and a delegate is made.
            InstallWWWConnections();
            // The count is static because the handler is a plain static function. It would carry
            // over from the test before, so it starts again at zero here.
            failures = 0;
            RBWebClient::add_ConnectionFailed(Counter());
        }
        ~AdWebClientTest() override
        {
            // Held answers are let go before the wait, so that no connection queue is waited for
            // while the server still keeps back its body. The server itself is a member and is
            // destroyed after this body has run.
            server.ReleaseHeldBodies();
            WaitForWWWConnectionQueues();
            // The clock, the certificate file and the faked interface flags are set through static
            // or free functions and would outlast the test. They are put back here even when an
            // assertion ended the test early.
            NSURLConnection::setTimeoutClock(nullptr);
            NSURLConnection::setAdditionalTrustedCertificateFile("");
            ReachabilitySetFake(std::nullopt);
        }

        static AdScripts::ActionRef Counter()
        {
            return Scripting::NewStaticDelegate<AdScripts::RBAdAction, &AdWebClientTest::CountFailure>();
        }
        static void CountFailure() { ++failures; }
        // The path lies in the test's own folder and is joined without creating anything, so a
        // name with subfolders that do not exist can be used to make opening the file fail.
        std::string Target(const char* name) const { return (m_Data / name).string(); }

        inline static int failures = 0;
        Server server;
    };
}

TEST_F(AdWebClientTest, ReachabilityFollowsTheDevicesInterfaces)
{
    struct Case
    {
        std::optional<std::uint32_t> flags;
        bool reachable;
    };
    // The reachable bit is needed, the WWAN bit beside it changes nothing, and the
    // connection-required bit takes reachability away again. No flags at all count as unreachable,
    // just as zero flags do.
    for (const Case& c : {Case{std::nullopt, false}, Case{0u, false}, Case{kReachabilityReachable, true},
                          Case{kReachabilityReachable | kReachabilityIsWWAN, true},
                          Case{kReachabilityReachable | kReachabilityConnectionRequired, false}})
    {
        ReachabilitySetFake(c.flags);
        // The 99 stands in the failure message for the case without flags, since that case has no
        // number to print.
        EXPECT_EQ(RBWebClient::IsInternetReachable(), c.reachable) << (c.flags ? *c.flags : 99u);
    }
}

TEST_F(AdWebClientTest, AGetSendsItsHeadersAndAppendsTheQueryAsItIs)
{
    // The route echoes the request target and two headers as the body, so one comparison of the
    // answer checks what was really sent.
    server.Route("/q", [](const Server::Request& request) {
        return Server::Response{200, {}, request.target + " " + request.Header("User-Agent") + " " + request.Header("Content-Type")};
    });
    // With an empty query the target stays "/q", without a question mark added.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::HttpGet(NewString(server.Url("/q")), NewString(""))),
              "/q OrvanAdClient/1.0 application/x-www-form-urlencoded");
    // The address brings its own question mark and the query is joined to it unchanged: "%20"
    // arrives as "%20" and not encoded a second time as "%2520". The part compared is 12
    // characters long, which leaves out the echoed headers.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::HttpGet(NewString(server.Url("/q?")), NewString("a=1&b=%20"))).substr(0, 12),
              "/q?a=1&b=%20");
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(AdWebClientTest, AFailedGetAnswersNothingAndTellsEachHandlerOnce)
{
    Server::Response silent;
    silent.silent = true;
    server.Route("/silent", Answer(silent));
    RBWebClient::SetGetTimeoutForTesting(1000);
    int second = 0;
    // The closure holds a reference to the local count, so it has to be removed before the local
    // goes; that happens further down in this test.
    const auto another = Scripting::NewClosureDelegate<AdScripts::RBAdAction>([&second] { ++second; });
    RBWebClient::add_ConnectionFailed(another);
    // The leaping clock is in place for this one request. Left on, it would also make the later
    // requests, which do get answers, time out at a progress check.
    NSURLConnection::setTimeoutClock(&LeapingClock);
    EXPECT_EQ(AdTests::Utf8(RBWebClient::HttpGet(NewString(server.Url("/silent")), NewString(""))), "");
    NSURLConnection::setTimeoutClock(nullptr);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(second, 1);
    server.ReleaseHeldBodies();

    // An error status is a failure too; a removed handler hears nothing.
    RBWebClient::remove_ConnectionFailed(another);
    // No route was set for this path, so the server answers with an error status. The fixture's
    // own handler takes the count from 1 to 2 while the removed one stays at 1.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::HttpGet(NewString(server.Url("/missing")), NewString(""))), "");
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(second, 1);

    // A certificate nobody trusts fails the GET; trusting its authority
    // makes the same request work.
    Server tls(Server::Security::Tls);
    tls.Route("/hello", Answer(Server::Response{200, {}, "secure"}));
    // The failure comes from the TLS connection and not from a status, yet the caller sees the
    // same thing: an empty answer and one more call of the handler.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::HttpGet(NewString(tls.Url("/hello")), NewString(""))), "");
    EXPECT_EQ(failures, 3);
    NSURLConnection::setAdditionalTrustedCertificateFile(tls.CertificateFile());
    EXPECT_EQ(AdTests::Utf8(RBWebClient::HttpGet(NewString(tls.Url("/hello")), NewString(""))), "secure");
    EXPECT_EQ(failures, 3);

    // An address that does not parse is the caller's error: nothing is sent.
    EXPECT_EQ(AdTests::Raised([] { RBWebClient::HttpGet(NewString("no address"), NewString("")); }),
              "ArgumentException: Invalid URI: The format of the URI could not be determined.");
    // This address parses, but its scheme is not one the client can request, so the exception is a
    // different one. Neither exception calls the failure handlers, which is why the count is still
    // 3 afterwards.
    EXPECT_EQ(AdTests::Raised([] { RBWebClient::HttpGet(NewString("ftp://127.0.0.1/x"), NewString("")); }),
              "NotSupportedException: The URI prefix is not recognized.");
    EXPECT_EQ(failures, 3);
}

TEST_F(AdWebClientTest, ADownloadReplacesTheFileOnlyWhenTheBodyIsWhole)
{
    Server::Response big;
    // Three full chunks and 17 bytes make the last read a short one, so a loop that wrote whole
    // chunks or dropped the tail would give the wrong size or content.
    big.generatedLength = 3 * RBWebClient::kChunkBytes + 17;
    server.Route("/big", Answer(big));
    server.Route("/empty", Answer(Server::Response{200, {}, ""}));
    Server::Response cut;
    cut.body = std::string(100000, 'c');
    // The body has 100000 bytes but the connection ends after 5000, so the client has already
    // received data when it finds out that the body is incomplete.
    cut.cutOffAfter = 5000;
    server.Route("/cut", Answer(cut));
    const std::string target = Target("file.bin");
    // The stream is a temporary and closes at the end of this statement, so the old text is on
    // disk before the download starts.
    std::ofstream(target, std::ios::binary) << "old contents";

    EXPECT_EQ(AdTests::Utf8(RBWebClient::Download(NewString(server.Url("/big")), NewString(""), NewString(target))),
              "Downloaded to " + target);
    const std::string body = ReadFile(target);
    ASSERT_EQ(body.size(), std::size_t(big.generatedLength));
    bool same = true;
    // The comparison is gathered into one flag, so a wrong body gives one failure and not one for
    // each of its bytes.
    for (std::size_t i = 0; i < body.size(); ++i)
        same = same && body[i] == Server::GeneratedBodyByte(i);
    EXPECT_TRUE(same);

    // A body cut short, or an error status, raises and keeps the old file.
    std::ofstream(target, std::ios::binary | std::ios::trunc) << "old contents";
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with the exception's name. The rest of the message is left open.
    EXPECT_EQ(AdTests::Raised([&] { RBWebClient::Download(NewString(server.Url("/cut")), NewString(""), NewString(target)); })
                  .rfind("WebException: ", 0),
              0u);
    EXPECT_EQ(ReadFile(target), "old contents");
    EXPECT_EQ(AdTests::Raised([&] { RBWebClient::Download(NewString(server.Url("/none")), NewString(""), NewString(target)); }),
              "WebException: The remote server returned an error: (404) not found.");
    EXPECT_EQ(ReadFile(target), "old contents");
    // The body is collected under the target's name with ".download" added. After the failed
    // downloads that file must be gone as well, while the target keeps its old text.
    EXPECT_FALSE(std::filesystem::exists(target + ".download"));
    // A file that cannot be made is the caller's error too.
    EXPECT_EQ(AdTests::Raised([&] {
                  RBWebClient::Download(NewString(server.Url("/empty")), NewString(""), NewString(Target("no/such/dir/x")));
              }).rfind("DirectoryNotFoundException", 0),
              0u);

    // An empty body makes an empty file.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::Download(NewString(server.Url("/empty")), NewString(""), NewString(target))),
              "Downloaded to " + target);
    EXPECT_EQ(ReadFile(target), "");
    // A download reports trouble by raising, so none of the failures above reached the connection
    // handlers.
    EXPECT_EQ(failures, 0);
}

TEST_F(AdWebClientTest, ACancelStopsTheNextChunkOnce)
{
    Server::Response big;
    big.generatedLength = 2 * RBWebClient::kChunkBytes;
    server.Route("/big", Answer(big));
    server.Route("/empty", Answer(Server::Response{200, {}, ""}));
    const std::string target = Target("cancelled.bin");

    // The request is made before any download runs and is remembered: the next download sees it at
    // its first chunk, answers with empty text and leaves neither the target nor its partial file.
    RBWebClient::CancelDownload();
    EXPECT_EQ(AdTests::Utf8(RBWebClient::Download(NewString(server.Url("/big")), NewString(""), NewString(target))), "");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_FALSE(std::filesystem::exists(target + ".download"));
    // The flag went with that download.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::Download(NewString(server.Url("/big")), NewString(""), NewString(target))),
              "Downloaded to " + target);
    EXPECT_EQ(ReadFile(target).size(), std::size_t(big.generatedLength));

    // An empty body has no chunk to see the cancel at: the file is made and
    // the answer is still empty.
    const std::string empty = Target("empty.bin");
    RBWebClient::CancelDownload();
    EXPECT_EQ(AdTests::Utf8(RBWebClient::Download(NewString(server.Url("/empty")), NewString(""), NewString(empty))), "");
    EXPECT_TRUE(std::filesystem::exists(empty));
}

TEST_F(AdWebClientTest, FormPostsGoThroughTheEnginesDownload)
{
    server.Route("/post", [](const Server::Request& request) {
        return Server::Response{200, {}, request.method + "[" + request.body + "]"};
    });
    const auto fields = Scripting::NewDictionary<Scripting::StringRef, Scripting::StringRef>();
    // Without fields the request goes out as a GET with no body. The same call becomes a POST once
    // the dictionary holds something.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::PostForm(NewString(server.Url("/post")), fields)), "GET[]");
    fields->Add(NewString("name"), NewString("a b"));
    fields->Add(NewString("kind"), NewString("\xC3\xA9"));
    // A space becomes a plus sign, and the accented letter's two UTF-8 bytes C3 and A9 become
    // %c3%a9 in lower-case hex. The fields keep the order in which they were added.
    EXPECT_EQ(AdTests::Utf8(RBWebClient::PostForm(NewString(server.Url("/post")), fields)), "POST[name=a+b&kind=%c3%a9]");
    EXPECT_EQ(AdTests::Utf8(RBWebClient::get_LastResponse()), "POST[name=a+b&kind=%c3%a9]");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Header("Content-Type"), "application/x-www-form-urlencoded");

    // The coroutine form stores the answer once the engine resumes it.
    const auto host = UiTestScene::NewObject("Web")->AddComponent<RBWebClient>();
    // The blocking posts stored their answer here too, so it is cleared; otherwise the loop below
    // would stop at once on the old text.
    RBWebClient::LastResponse = nullptr;
    fields->Clear();
    fields->Add(NewString("step"), NewString("2"));
    host->StartCoroutine(RBWebClient::PostFormRoutine(NewString(server.Url("/post")), fields));
    // Waiting for the queues first lets the transfer finish, and the frame step then resumes the
    // coroutine. Three frames are the limit, so an answer that never comes fails the check below
    // instead of hanging.
    for (int frame = 0; frame < 3 && RBWebClient::LastResponse == nullptr; ++frame)
    {
        WaitForWWWConnectionQueues();
        scene.StepFrame();
    }
    EXPECT_EQ(AdTests::Utf8(RBWebClient::LastResponse), "POST[step=2]");

    // One component: a second one takes its object away.
    const auto second = UiTestScene::NewObject("Web2");
    second->AddComponent<RBWebClient>();
    scene.StepFrame();
    // The managed reference is still not null; it is the engine's conversion to bool that tells a
    // destroyed object from a living one. The frame step before it gives the removal time to take
    // effect.
    EXPECT_FALSE(OrvanEngine::Object::op_Implicit(second));
    EXPECT_EQ(RBWebClient::instance, host);
}
