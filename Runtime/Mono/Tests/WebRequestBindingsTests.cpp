/*
 * Drives the script calls of web requests against a loopback HTTP server, from creation through
 * sending to destruction. The calls are looked up by managed class and method name and invoked on
 * wrapper objects whose cached pointer holds the native side. NewRequest makes a request,
 * SendAndFinish sends it and runs main-thread jobs until the completion has let go of the
 * operation, and the tests then read results and error texts. A test has to destroy its requests,
 * since TearDown expects a live count of 0.
 */
#include "Runtime/Web/WebRequestBindings.h"

#include "Classes/Orvan/WWWConnection.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Utilities/Version.h"
#include "Runtime/Mono/InternalCallConventions.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/Tests/MonoTestSupport.h"
#include "Runtime/Web/WebErrors.h"
#include "Runtime/Web/WebRequest.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using MonoTests::Raised;
using Server = LoopbackHttpServer;

constexpr const char* kRequestClass = "OrvanEngine.Networking.OrvanWebRequest";

// Looking the call up by name tests its registration too: a call that is not registered under this
// class and method fails with both names in the message.
InternalCallSite& Site(const char* className, const char* method)
{
    InternalCallSite* found = FindEngineInternalCallSite(className, method);
    EXPECT_NE(found, nullptr) << className << "::" << method;
    return *found;
}

InternalCallSite& RequestCall(const char* method)
{
    return Site(kRequestClass, method);
}

// A null string becomes "<null>", so a missing value can be told from an empty one in a
// comparison.
std::string Text(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptingStringToUTF8(text) : "<null>";
}

ScriptingStringPtr String(const std::string& text)
{
    return NewScriptingString(text.c_str());
}

// A handler that has its content already (as from the asset cache).
class CachedDownload : public DownloadHandlerBuffer
{
public:
    // This result ends the request before any connection is made, and the request still counts as
    // finished without an error.
    std::int32_t Prepare() override { return kWebErrorNoTransfer; }
};

class WebRequestBindingsTest : public MonoManagerTest
{
protected:
    void SetUp() override
    {
        MonoManagerTest::SetUp();
        // The queue may be there already, for instance from an earlier test, so it is created just
        // when missing.
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        InstallWWWConnections();
        WebRequestModule::Initialize();
        // The answer is method, colon and body, so its text and length show what reached the
        // server.
        m_Server.Route("/echo", [](const Server::Request& request) {
            return Server::Response{200, {{"X-Answer", "yes"}}, request.method + ":" + request.body};
        });
    }
    void TearDown() override
    {
        // The order matters: shutdown comes first, then the main-thread jobs still queued are run,
        // then the connection queues are awaited. Counting live requests sooner could include some
        // that a pending job still holds.
        WebRequestModule::Shutdown();
        while (ExecuteMainThreadJob())
        {
        }
        WaitForWWWConnectionQueues();
        EXPECT_EQ(WebRequestModule::GetLiveRequestCount(), 0u);
        MonoManagerTest::TearDown();
    }

    static ScriptingObjectPtr NewWrapper() { return NewScriptingObject(MonoTests::GetEngineObjectClass()); }

    // The caller owns the request and has to call InternalDestroy on its wrapper, or the count in
    // TearDown is not 0.
    static ScriptingObjectPtr NewRequest(const std::string& url)
    {
        ScriptingObjectPtr request = NewWrapper();
        RequestCall("InternalCreate").Call<void>(request);
        RequestCall("InternalSetUrl").Call<void>(request, String(url));
        return request;
    }

    // Sends and waits until the completion has run; the operation's wrapper
    // is destroyed.
    static void SendAndFinish(ScriptingObjectPtr request)
    {
        ScriptingObjectPtr operation = RequestCall("InternalBegin").Call<ScriptingObjectPtr>(request);
        // A failed ASSERT leaves this helper alone; the calling test goes on with its next
        // statement.
        ASSERT_NE(operation, nullptr);
        auto* native = static_cast<AsyncOperation*>(GetCachedPtrFromScriptingObject(operation));
        // Being done is not enough, because the completion may still hold a reference to the
        // operation. The loop goes on until the count falls to 1, the wrapper's own share. This
        // thread has to run the main-thread jobs itself, since nobody else would, and it yields
        // when none is waiting.
        while (RequestCall("get_isDone").Call<std::int32_t>(request) == 0 || native->GetRefCount() > 1)
            if (!ExecuteMainThreadJob())
                std::this_thread::yield();
        // Gives up the wrapper's reference, the last one after the loop above.
        Site("OrvanEngine.AsyncOperation", "InternalDestroy").Call<void>(operation);
    }

    // As a member of the fixture the server outlives TearDown, so requests that are being shut
    // down still have their peer.
    Server m_Server;
};

TEST_F(WebRequestBindingsTest, ASentRequestRefusesEveryChange)
{
    ScriptingObjectPtr request = NewRequest(m_Server.Url("/echo"));
    ScriptingObjectPtr upload = NewWrapper();
    Site("OrvanEngine.Networking.UploadHandler", "InternalCreateRaw")
        .Call<void>(upload, NewScriptingByteArray("body", 4));
    ScriptingObjectPtr download = NewWrapper();
    Site("OrvanEngine.Networking.DownloadHandler", "InternalCreateBuffer").Call<void>(download);
    RequestCall("set_uploadHandler").Call<void>(request, upload);
    RequestCall("set_downloadHandler").Call<void>(request, download);
    EXPECT_EQ(RequestCall("get_uploadHandler").Call<ScriptingObjectPtr>(request), upload);
    // Before sending, the response code and the progress read -1. A request that finished without
    // a response reads 0 instead, as the later tests show.
    EXPECT_EQ(RequestCall("get_responseCode").Call<std::int64_t>(request), -1);
    EXPECT_EQ(RequestCall("get_uploadProgress").Call<float>(request), -1.0f);
    RequestCall("InternalSetMethod").Call<void>(request, std::int32_t(1));
    SendAndFinish(request);
    EXPECT_EQ(RequestCall("get_responseCode").Call<std::int64_t>(request), 200);
    // The answer consists of a four-letter method name, a colon and the four bytes "body": 4 + 1 +
    // 4 = 9. The upload counts the 4 bytes of the body alone, without headers.
    EXPECT_EQ(RequestCall("get_downloadedBytes").Call<std::uint64_t>(request), 9u);
    EXPECT_EQ(RequestCall("get_uploadedBytes").Call<std::uint64_t>(request), 4u);
    EXPECT_EQ(RequestCall("get_downloadProgress").Call<float>(request), 1.0f);
    // The server sent "X-Answer"; asking for "x-answer" finds it, so letter case does not matter.
    EXPECT_EQ(Text(RequestCall("GetResponseHeader").Call<ScriptingStringPtr>(request, String("x-answer"))), "yes");

    const std::string sent = "OrvanWebRequest has already been sent";
    // The request has already finished at this point, so the table shows that the refusal lasts
    // beyond the transfer. Each message has its own ending after the shared start.
    const struct
    {
        const char* call;
        std::function<void()> invoke;
        std::string raised;
    } cases[] = {
        {"InternalBegin", [&] { RequestCall("InternalBegin").Call<ScriptingObjectPtr>(request); },
         sent + "; cannot begin sending the request again"},
        {"InternalSetMethod", [&] { RequestCall("InternalSetMethod").Call<void>(request, std::int32_t(0)); },
         sent + " and its request method can no longer be altered"},
        {"InternalSetCustomMethod",
         [&] { RequestCall("InternalSetCustomMethod").Call<void>(request, String("PATCH")); },
         sent + " and its request method can no longer be altered"},
        {"set_useHttpContinue", [&] { RequestCall("set_useHttpContinue").Call<void>(request, std::int32_t(0)); },
         sent + " and its 100-Continue setting cannot be altered"},
        {"InternalSetUrl", [&] { RequestCall("InternalSetUrl").Call<void>(request, String("http://x/")); },
         sent + " and its URL cannot be altered"},
        {"set_redirectLimit", [&] { RequestCall("set_redirectLimit").Call<void>(request, std::int32_t(1)); },
         sent + " and its redirect limit cannot be altered"},
        {"set_chunkedTransfer", [&] { RequestCall("set_chunkedTransfer").Call<void>(request, std::int32_t(0)); },
         sent + " and its chunked transfer encoding setting cannot be altered"},
        {"InternalSetRequestHeader",
         [&] { RequestCall("InternalSetRequestHeader").Call<void>(request, String("X-A"), String("1")); },
         sent + " and its request headers cannot be altered"},
        {"set_uploadHandler", [&] { RequestCall("set_uploadHandler").Call<void>(request, ScriptingObjectPtr()); },
         sent + "; cannot modify the upload handler"},
        {"set_downloadHandler", [&] { RequestCall("set_downloadHandler").Call<void>(request, ScriptingObjectPtr()); },
         sent + "; cannot modify the download handler"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Raised(c.invoke), "InvalidOperationException: " + c.raised) << c.call;
    // The refused changes left no trace: neither method 0 nor "PATCH" replaced the method that was
    // set before sending.
    EXPECT_EQ(RequestCall("InternalGetMethod").Call<std::int32_t>(request), 1);

    // The script's handler wrapper went: the request still holds the handler.
    Site("OrvanEngine.Networking.UploadHandler", "InternalDestroy").Call<void>(upload);
    // Destroying a second time does nothing, since the first call emptied the wrapper. Requests
    // follow the same rule below.
    Site("OrvanEngine.Networking.UploadHandler", "InternalDestroy").Call<void>(upload);
    EXPECT_EQ(Raised([&] { RequestCall("get_uploadHandler").Call<ScriptingObjectPtr>(request); }),
              "NullReferenceException: UploadHandler has already been destroyed");
    // The message names the class whose method was called, here UploadHandlerRaw, although the
    // wrapper is the same one.
    EXPECT_EQ(Raised([&] {
                  Site("OrvanEngine.Networking.UploadHandlerRaw", "InternalSetContentType")
                      .Call<void>(upload, String("text/plain"));
              }),
              "NullReferenceException: UploadHandlerRaw has already been destroyed");
    Site("OrvanEngine.Networking.DownloadHandler", "InternalDestroy").Call<void>(download);

    RequestCall("InternalDestroy").Call<void>(request);
    RequestCall("InternalDestroy").Call<void>(request);
    // One return type serves getters of different types because none of them returns: each raises
    // while resolving the request.
    for (const char* getter : {"get_isDone", "get_responseCode", "InternalGetUrl", "get_redirectLimit"})
        EXPECT_EQ(Raised([&] { RequestCall(getter).Call<ScriptingObjectPtr>(request); }),
                  "NullReferenceException: OrvanWebRequest has already been destroyed")
            << getter;
}

TEST_F(WebRequestBindingsTest, SettingsAndTheirChecks)
{
    ScriptingObjectPtr request = NewRequest(m_Server.Url("/echo"));
    // The rows build on each other. 128 is the highest limit taken; 129 raises and leaves the 128
    // of the row before; -5 raises nothing and reads back as -1.
    const struct
    {
        std::int32_t limit;
        std::string raised;
        std::int32_t readBack;
    } limits[] = {
        {128, "<nothing raised>", 128},
        {129, "ArgumentException: Cannot set a redirect limit higher than 128 redirects", 128},
        {-5, "<nothing raised>", -1},
    };
    for (const auto& c : limits)
    {
        EXPECT_EQ(Raised([&] { RequestCall("set_redirectLimit").Call<void>(request, c.limit); }), c.raised);
        EXPECT_EQ(RequestCall("get_redirectLimit").Call<std::int32_t>(request), c.readBack);
    }
    // The name is written in lower case, so the test for reserved headers ignores case as well.
    EXPECT_EQ(Raised([&] {
                  RequestCall("InternalSetRequestHeader").Call<void>(request, String("x-orvan-version"), String("0"));
              }),
              "InvalidOperationException: Cannot override system-specified headers");
    // A line break inside a value would end the header line early and let the rest pass as a
    // further header.
    EXPECT_EQ(Raised([&] {
                  RequestCall("InternalSetRequestHeader").Call<void>(request, String("X-A"), String("a\nb"));
              }),
              "InvalidOperationException: Header value contains invalid characters");
    // The refused value was not stored, and the version header that the engine adds itself is not
    // listed among the request's own headers.
    EXPECT_EQ(Text(RequestCall("GetRequestHeader").Call<ScriptingStringPtr>(request, String("x-orvan-version"))),
              "<null>");
    EXPECT_EQ(RequestCall("get_chunkedTransfer").Call<std::int32_t>(request), 1);
    RequestCall("set_useHttpContinue").Call<void>(request, std::int32_t(0));
    EXPECT_EQ(RequestCall("get_useHttpContinue").Call<std::int32_t>(request), 0);

    ScriptingObjectPtr empty = NewWrapper();
    // An empty payload raises before a native handler is attached, so the wrapper's address stays
    // null and there is nothing to destroy.
    EXPECT_EQ(Raised([&] {
                  Site("OrvanEngine.Networking.UploadHandler", "InternalCreateRaw")
                      .Call<void>(empty, NewScriptingByteArray(nullptr, 0));
              }),
              "ArgumentException: Cannot create a data handler without payload data");
    EXPECT_EQ(GetCachedPtrFromScriptingObject(empty), nullptr);
    RequestCall("InternalDestroy").Call<void>(request);
}

TEST_F(WebRequestBindingsTest, WhatAFinishedRequestReports)
{
    // A custom method goes out as it is; the engine's version header with it.
    ScriptingObjectPtr patch = NewRequest(m_Server.Url("/echo"));
    RequestCall("InternalSetCustomMethod").Call<void>(patch, String("PATCH"));
    // Setting a custom method changes the numeric method as well: it reads 4 from then on, and the
    // text is found through the custom getter.
    EXPECT_EQ(RequestCall("InternalGetMethod").Call<std::int32_t>(patch), 4);
    EXPECT_EQ(Text(RequestCall("InternalGetCustomMethod").Call<ScriptingStringPtr>(patch)), "PATCH");
    SendAndFinish(patch);
    EXPECT_EQ(m_Server.Requests().back().method, "PATCH");
    EXPECT_EQ(m_Server.Requests().back().Header("X-Orvan-Version"), kOrvanVersionString);
    EXPECT_EQ(RequestCall("get_isError").Call<std::int32_t>(patch), 0);
    EXPECT_EQ(Text(RequestCall("get_error").Call<ScriptingStringPtr>(patch)), "<null>");
    ScriptingArrayPtr keys = RequestCall("InternalGetResponseHeaderKeys").Call<ScriptingArrayPtr>(patch);
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < GetScriptingArrayLength(keys); ++i)
        names.push_back(Text(static_cast<ScriptingStringPtr>(ScriptingArrayGetReference(keys, i))));
    // "Status" is listed among the keys although the route set just "X-Answer".
    EXPECT_NE(std::find(names.begin(), names.end(), "Status"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "X-Answer"), names.end());
    RequestCall("InternalDestroy").Call<void>(patch);

    // A method that would rewrite the request line fails before connecting.
    const std::size_t before = m_Server.Requests().size();
    ScriptingObjectPtr forged = NewRequest(m_Server.Url("/echo"));
    // The carriage return and line feed would end the request line. The request finishes with an
    // error of its own, and the server's request count stays the same.
    RequestCall("InternalSetCustomMethod").Call<void>(forged, String("GET / HTTP/1.1\r\n"));
    SendAndFinish(forged);
    EXPECT_EQ(RequestCall("get_isError").Call<std::int32_t>(forged), 1);
    EXPECT_EQ(RequestCall("InternalGetError").Call<std::int32_t>(forged), kWebErrorInvalidMethod);
    EXPECT_EQ(Text(RequestCall("get_error").Call<ScriptingStringPtr>(forged)), "Invalid HTTP Method");
    EXPECT_EQ(RequestCall("get_responseCode").Call<std::int64_t>(forged), 0);
    // Without a response the result is a null array, not an empty one.
    EXPECT_EQ(RequestCall("InternalGetResponseHeaderKeys").Call<ScriptingArrayPtr>(forged), nullptr);
    RequestCall("InternalDestroy").Call<void>(forged);
    EXPECT_EQ(m_Server.Requests().size(), before);

    // Served from the cache: done, no response, response code 0.
    ScriptingObjectPtr cachedWrapper = NewWrapper();
    CachedDownload* cached = new CachedDownload;
    // No internal call creates this test class, so its address goes into the wrapper by hand.
    // InternalDestroy on the wrapper releases it like any other handler.
    SetCachedPtrOnScriptingObject(cachedWrapper, cached);
    ScriptingObjectPtr fromCache = NewRequest(m_Server.Url("/never"));
    RequestCall("set_downloadHandler").Call<void>(fromCache, cachedWrapper);
    SendAndFinish(fromCache);
    EXPECT_EQ(RequestCall("get_isError").Call<std::int32_t>(fromCache), 0);
    EXPECT_EQ(RequestCall("get_responseCode").Call<std::int64_t>(fromCache), 0);
    RequestCall("InternalDestroy").Call<void>(fromCache);
    Site("OrvanEngine.Networking.DownloadHandler", "InternalDestroy").Call<void>(cachedWrapper);
    // "/never" has no route either; the count of 0 shows that the request was not sent at all.
    EXPECT_EQ(m_Server.RequestCount("/never"), 0);
}
} // namespace
