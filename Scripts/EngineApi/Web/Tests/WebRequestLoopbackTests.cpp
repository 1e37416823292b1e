// Script web requests sent to a loopback server through the engine's
// transport: the method texts, the headers and a multipart body as the
// server reads them, and the buffer's fate when a sent request is disposed.
// A loaded scripting manager gives the send its operation to wait on.

#include "Classes/Orvan/WWWConnection.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Serialization/AsyncOperation.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Web/WebRequestApi.h"
#include "Tests/Support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using ScriptRequest = OrvanEngine::Networking::OrvanWebRequest;
using ScriptDownload = OrvanEngine::Networking::DownloadHandler;
using OrvanEngine::ByteArray;
using Scripting::Ref;

namespace
{
    Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }

    // The class name of what the call raised.
    std::string RaisedClass(const std::function<void()>& call)
    {
        // Here the shared helper's text carries more after a colon, so the part before it is kept.
        // Without a colon, find gives npos and substr returns the whole text.
        const std::string raised = Raised(call);
        return raised.substr(0, raised.find(':'));
    }

    // A form section filled by hand; an empty member means that its part of the header is left
    // out.
    struct Section final : OrvanEngine::Networking::IMultipartFormSection
    {
        std::string name, data, file, type;
        std::string sectionName() const override { return name; }
        std::string sectionData() const override { return data; }
        std::string fileName() const override { return file; }
        std::string contentType() const override { return type; }
    };
}

namespace
{
    // Requests sent to a loopback server through the engine's transport.
    class WebRequestLoopbackTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            {
                // The engine's optional classes this build leaves out.
                ScopedLogCapture quiet;
                // The inner block ends the log capture right after the base set-up, so messages
                // from the steps below and from the test itself are not captured.
                SceneScriptTest::SetUp();
            }
            // The job queue belongs to the process, not to the fixture. An earlier test may have
            // created it already, so it is made only when none exists.
            if (GetJobQueue() == nullptr)
                CreateJobQueue();
            InstallWWWConnections();
            // The answer is the method, a colon and the body, so its size can be predicted:
            // "POST:body" is 9 bytes. The byte counts in the tests rest on this.
            m_Server.Route("/echo", [](const LoopbackHttpServer::Request& request) {
                return LoopbackHttpServer::Response{200, {}, request.method + ":" + request.body};
            });
        }
        void TearDown() override
        {
            // Runs completions that are still queued while the scene and the runtime exist; the
            // loop ends when no job was left to run. The base TearDown has to come last.
            while (ExecuteMainThreadJob())
            {
            }
            WaitForWWWConnectionQueues();
            SceneScriptTest::TearDown();
        }

        // Sends and waits until the completion has run on this thread.
        static void SendAndFinish(const Ref<ScriptRequest>& request)
        {
            // Send returns a plain object, so the cast also checks that it really is an
            // AsyncOperation. A failed ASSERT leaves this helper but not the test that called it.
            const Ref<OrvanEngine::AsyncOperation> operation =
                OrvanEngine::CastStrict<OrvanEngine::AsyncOperation>(request->Send());
            ASSERT_NE(operation, nullptr);
            auto* native = static_cast<::AsyncOperation*>(GetCachedPtrFromScriptingObject(operation.Get()));
            ASSERT_NE(native, nullptr);
            // isDone alone is not enough, since the completion may still hold the native operation
            // at that point. The loop goes on until one reference is left, and runs main-thread
            // jobs itself because the completion is delivered through them.
            while (!request->get_isDone() || native->GetRefCount() > 1)
                if (!ExecuteMainThreadJob())
                    std::this_thread::yield();
            // The operation is released by hand once nothing else refers to it.
            operation->InternalDestroy();
        }

        // A request to /echo with the method text and a small body.
        Ref<ScriptRequest> Echo(const char* method)
        {
            const ByteArray body = ByteArray::New(4);
            // Copies the four letters without the literal's closing zero, so the upload is exactly
            // 4 bytes.
            for (std::int32_t i = 0; i < 4; ++i)
                body[i] = std::uint8_t("body"[i]);
            return ScriptRequest::New(Text(m_Server.Url("/echo").c_str()), Text(method),
                                      OrvanEngine::Networking::DownloadHandlerBuffer::New(),
                                      OrvanEngine::Networking::UploadHandlerRaw::New(body));
        }

        // gtest builds a new fixture for each test, so the recorded requests and their counts
        // start empty every time.
        LoopbackHttpServer m_Server;
    };

    // The sections of a multipart body split at the boundary its content
    // type names, as a server parses it: name -> (head, data).
    std::map<std::string, std::pair<std::string, std::string>> ParseMultipart(const std::string& contentType,
                                                                              const std::string& body)
    {
        std::map<std::string, std::pair<std::string, std::string>> sections;
        const std::string prefix = "multipart/form-data; boundary=";
        // rfind with position 0 matches at the start alone, which makes it a "starts with" test.
        if (contentType.rfind(prefix, 0) != 0)
            return sections;
        const std::string delimiter = "--" + contentType.substr(prefix.size());
        std::size_t at = body.find(delimiter);
        // The body must open with the delimiter; text ahead of it gives an empty result.
        if (at != 0)
            return sections;
        // At the top of each round, `at` stands on the first dash of a delimiter.
        while (true)
        {
            at += delimiter.size();
            // The closing delimiter is followed by "--" and a line break, and these must be the
            // last four bytes. Anything after them is not taken as the end.
            if (body.compare(at, 4, "--\r\n") == 0 && at + 4 == body.size())
                return sections;
            if (body.compare(at, 2, "\r\n") != 0)
                return {};
            // The line break belongs to the delimiter and not to the data. Searching for both
            // together also lets a section contain "\r\n--" without being split there.
            const std::size_t next = body.find("\r\n" + delimiter, at);
            if (next == std::string::npos)
                return {};
            // Steps over the line break after the delimiter. With a 40-character boundary the
            // delimiter is 42 bytes, so `at` is 42 in the first round; for `next` at 100 the part
            // starts at 44 and is 56 bytes long.
            const std::string part = body.substr(at + 2, next - at - 2);
            // The first blank line ends the head. Later ones stay in the data.
            const std::size_t split = part.find("\r\n\r\n");
            const std::string head = part.substr(0, split);
            // The text name=" also occurs inside filename=", so this relies on the serializer
            // writing the name first.
            const std::size_t name = head.find("name=\"");
            if (split == std::string::npos || name == std::string::npos)
                return {};
            // 6 is the length of name=" including the quote.
            const std::size_t nameEnd = head.find('"', name + 6);
            // Keyed by field name, so a second section of the same name would replace the first.
            sections[head.substr(name + 6, nameEnd - name - 6)] = {head, part.substr(split + 4)};
            // Skips the line break, which puts `at` back on the delimiter's first dash.
            at = next + 2;
        }
    }
}

TEST_F(WebRequestLoopbackTest, MethodTextsArriveAsTheServerReadsThem)
{
    struct Case
    {
        const char* set;
        std::int32_t code; // 4: a custom method text
        const char* sent;
    };
    const Case cases[] = {{"post", 1, "POST"}, {"patch", 4, "PATCH"}, {"Put", 2, "PUT"}};
    // get_method answers with text, so the native is called directly to see which code the wrapper
    // stored.
    InternalCallSite* const methodCode =
        FindEngineInternalCallSite("OrvanEngine.Networking.OrvanWebRequest", "InternalGetMethod");
    ASSERT_NE(methodCode, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        const Ref<ScriptRequest> request = Echo(c.set);
        EXPECT_EQ(methodCode->Call<std::int32_t>(static_cast<ScriptingObjectPtr>(request.Get())), c.code);
        SendAndFinish(request);
        EXPECT_EQ(request->get_responseCode(), 200);
        EXPECT_FALSE(request->get_isError());
        EXPECT_EQ(request->get_error(), nullptr);
        // Sending closes the request for changes; before it, the same property is true.
        EXPECT_FALSE(request->get_isModifiable());
        EXPECT_EQ(request->get_uploadedBytes(), 4u);
        // The echo adds ":body", 5 bytes, to the method text: 9 for POST, 10 for PATCH, 8 for PUT.
        EXPECT_EQ(request->get_downloadedBytes(), std::string(c.sent).size() + 5);
        EXPECT_EQ(request->get_uploadProgress(), 1.0f);
        EXPECT_EQ(request->get_downloadProgress(), 1.0f);
        request->Dispose();
        const std::vector<LoopbackHttpServer::Request> received = m_Server.Requests();
        ASSERT_FALSE(received.empty());
        // The cases are sent one after the other, so the last recorded request is the current one.
        EXPECT_EQ(received.back().method, c.sent);
        EXPECT_EQ(received.back().body, "body");
    }
}

TEST_F(WebRequestLoopbackTest, ASentGetDisposesItsBufferUnlessLent)
{
    for (const bool lent : {false, true})
    {
        SCOPED_TRACE(lent ? "lent" : "owned");
        const Ref<ScriptRequest> request = ScriptRequest::Get(Text(m_Server.Url("/echo").c_str()));
        const Ref<ScriptDownload> buffer = request->get_downloadHandler();
        ASSERT_NE(buffer, nullptr);
        request->set_ownsDownloadHandler(!lent);
        SendAndFinish(request);
        EXPECT_EQ(request->get_responseCode(), 200);
        request->Dispose();
        // The native pointer survives the request exactly when the handler was lent.
        EXPECT_EQ(buffer->m_Ptr.m_Value != 0, lent);
        // In the owned round this buffer is already destroyed. A second Dispose on a handler is
        // accepted, unlike one on a request.
        buffer->Dispose();
        EXPECT_EQ(buffer->m_Ptr.m_Value, 0);
    }
    // One request from each round; neither dispose caused or swallowed a send.
    EXPECT_EQ(m_Server.RequestCount("/echo"), 2);
    EXPECT_EQ(m_Server.Requests().back().method, "GET");
}

TEST_F(WebRequestLoopbackTest, RefusedHeadersNeverReachTheServer)
{
    const Ref<ScriptRequest> request = Echo("post");
    // The refused names are compared in lower case, so the spelling makes no difference.
    EXPECT_EQ(RaisedClass([&] { request->SetRequestHeader(Text("Content-LENGTH"), Text("1")); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { request->SetRequestHeader(Text("X-Tag"), Text("a\tb")); }), "ArgumentException");
    EXPECT_EQ(RaisedClass([&] { request->SetRequestHeader(Text("X Tag"), Text("v")); }), "ArgumentException");
    request->SetRequestHeader(Text("X-Tag"), Text("kept"));
    SendAndFinish(request);
    request->Dispose();
    const LoopbackHttpServer::Request received = m_Server.Requests().back();
    EXPECT_EQ(received.Header("X-Tag"), "kept");
    // The server's record gives an empty text for a header that did not arrive.
    EXPECT_EQ(received.Header("X Tag"), "");
    // The transport's own count of the 4-byte body, not the "1" refused above.
    EXPECT_EQ(received.Header("Content-Length"), "4");
}

TEST_F(WebRequestLoopbackTest, AMultipartPostArrivesAsItsFields)
{
    Section title;
    title.name = "title";
    title.data = "Night Drive";
    Section art;
    art.name = "art";
    art.file = "cover.png";
    art.type = "image/png";
    // The explicit length of 10 keeps the zero byte, which would otherwise end the string. The
    // line break and dashes imitate the start of a delimiter, so a split on those alone would
    // damage the data.
    art.data = std::string("\x89PNG\r\n--\0x", 10);
    // Post makes the boundary itself, so the test learns it from the Content-Type header, as a
    // server does.
    const Ref<ScriptRequest> request = ScriptRequest::Post(Text(m_Server.Url("/echo").c_str()),
                                                           ScriptRequest::FormSections{&title, &art});
    SendAndFinish(request);
    EXPECT_EQ(request->get_responseCode(), 200);
    request->Dispose();

    const LoopbackHttpServer::Request received = m_Server.Requests().back();
    EXPECT_EQ(received.method, "POST");
    const auto sections = ParseMultipart(received.Header("Content-Type"), received.body);
    // Must be an ASSERT: at() below throws for a missing section. The raw request is printed
    // because the boundary differs from run to run.
    ASSERT_EQ(sections.size(), 2u) << received.Header("Content-Type") << "\n" << received.body;
    EXPECT_EQ(sections.at("title").second, "Night Drive");
    EXPECT_EQ(sections.at("art").second, art.data);
    EXPECT_NE(sections.at("art").first.find("filename=\"cover.png\""), std::string::npos);
    EXPECT_NE(sections.at("art").first.find("Content-Type: image/png"), std::string::npos);
}
