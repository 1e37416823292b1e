// The script web request over the engine's own request natives: the method
// mapping, the header checks, handler ownership on dispose and the bodies of
// the form posts. Nothing is sent.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingAssemblies.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Web/WebRequest.h"
#include "Scripts/EngineApi/Web/WebRequestApi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace OrvanEngine;
using ScriptRequest = OrvanEngine::Networking::OrvanWebRequest;
using ScriptDownload = OrvanEngine::Networking::DownloadHandler;
using OrvanEngine::Networking::IMultipartFormSection;
using Scripting::Ref;

namespace
{
    // One scripting runtime serves the whole run: gtest calls SetUp before the first test and
    // TearDown after the last, so the tests below share the loaded assembly and the web module.
    class WebEnvironment : public testing::Environment
    {
    public:
        void SetUp() override
        {
            // The steps go from the natives to the runtime, then the assembly, then the web
            // module. A failed ASSERT returns from SetUp at once, so the web module is not
            // initialised on top of a runtime or assembly that did not load.
            InstallEngineInternalCallRegistration();
            static const char* const kArguments[] = {"EngineApiWebTests"};
            ASSERT_TRUE(InitializeScriptingRuntime("Data/Managed", "Data/Managed", 1, kArguments));
            ASSERT_NE(LoadScriptingAssembly("OrvanEngine.dll"), nullptr);
            WebRequestModule::Initialize();
        }
        void TearDown() override
        {
            // Reverse of SetUp: the web module goes down while the scripting runtime still exists.
            WebRequestModule::Shutdown();
            CleanupScriptingRuntime();
        }
    };

    // The initialiser runs before main, which registers the environment ahead of the test run.
    // gtest takes ownership of the pointer and deletes it, so nothing here may free it.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new WebEnvironment);

    // The raised class and message; "<nothing raised>" when the call passed.
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            // The result is the class name alone, which is why the expectations compare with texts
            // such as "ArgumentException". Other C++ exception types are not caught and fail the
            // test through gtest.
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    Ref<System::String> Text(const char* text) { return Scripting::NewString(text); }
    std::string Utf8(const Ref<System::String>& text) { return Scripting::ToUTF8(text); }
    std::string BytesText(const ByteArray& bytes)
    {
        // The length is passed explicitly, so a zero byte in a body does not cut the text short.
        return std::string(reinterpret_cast<const char*>(bytes.Data()), std::size_t(bytes.Length()));
    }

    // A form section filled by hand. Members left unset are empty strings, which
    // SerializeFormSections takes as "leave this part of the header out".
    struct Section final : IMultipartFormSection
    {
        std::string name, data, file, type;
        std::string sectionName() const override { return name; }
        std::string sectionData() const override { return data; }
        std::string fileName() const override { return file; }
        std::string contentType() const override { return type; }
    };
}

TEST(WebRequestApiTest, MethodNamesMapToCodesAndOtherNamesStayCustom)
{
    const Ref<ScriptRequest> request = ScriptRequest::New(Text("http://127.0.0.1/"));
    request->set_method(Text("post"));
    EXPECT_EQ(Utf8(request->get_method()), "POST");
    // PATCH has no numeric code in the wrapper, so it travels as a custom method text, upper-cased
    // first. The getter has to find it on that second path.
    request->set_method(Text("patch"));
    EXPECT_EQ(Utf8(request->get_method()), "PATCH");
    request->set_method(Text("Head"));
    EXPECT_EQ(Utf8(request->get_method()), "HEAD");
    EXPECT_EQ(Raised([&] { request->set_method(Text("")); }), "ArgumentException");
    EXPECT_EQ(Raised([&] { request->set_method(nullptr); }), "ArgumentException");
    // DELETE is also without a code of its own and comes back through the custom text.
    EXPECT_EQ(Utf8(ScriptRequest::Delete(Text("http://127.0.0.1/x"))->get_method()), "DELETE");
    request->Dispose();
}

TEST(WebRequestApiTest, HeaderChecksRunInOrder)
{
    const Ref<ScriptRequest> request = ScriptRequest::New(Text("http://127.0.0.1/"));
    struct Case
    {
        const char* name;
        const char* value;
        const char* raised;
    };
    // The rows follow the checks: empty name, null value, refused names in any letter case,
    // refused prefixes, illegal characters. "X Tag" fails on the space (32, below the limit of 33)
    // and "a\tb" on the tab (9, below 32).
    const Case cases[] = {
        {"", "v", "ArgumentException"},
        {"X-Tag", nullptr, "ArgumentException"},
        {"User-Agent", "me", "ArgumentException"},
        {"HOST", "elsewhere", "ArgumentException"},
        {"Proxy-Authorization", "x", "ArgumentException"},
        {"Sec-Fetch", "x", "ArgumentException"},
        {"X Tag", "v", "ArgumentException"},
        {"X-Tag", "a\tb", "ArgumentException"},
        {"X-Tag", "kept", "<nothing raised>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] {
                      // A null row value must stay a null reference; turned into an empty string
                      // it would pass the null check and the row would test something else.
                      request->SetRequestHeader(Text(c.name), c.value != nullptr ? Text(c.value) : nullptr);
                  }),
                  c.raised)
            << c.name;
    // Two earlier rows tried the same name and were refused, so "kept" comes from the last row
    // alone.
    EXPECT_EQ(Utf8(request->GetRequestHeader(Text("X-Tag"))), "kept");
    EXPECT_FALSE(request->GetResponseHeaders().has_value()) << "no response yet";
    request->Dispose();
}

TEST(WebRequestApiTest, DisposeDestroysOnlyTheHandlersTheRequestOwns)
{
    const Ref<ScriptRequest> owned = ScriptRequest::Get(Text("http://127.0.0.1/a"));
    // Taken before the dispose, because a destroyed request can no longer be asked for its
    // handler.
    const Ref<ScriptDownload> ownedBuffer = owned->get_downloadHandler();
    ASSERT_NE(ownedBuffer, nullptr);
    owned->Dispose();
    // m_Ptr holds the native pointer; zero shows that the native half was destroyed and the
    // wrapper cleared.
    EXPECT_EQ(ownedBuffer->m_Ptr.m_Value, 0);
    EXPECT_EQ(owned->m_Ptr.m_Value, 0);
    // The request still owns its download handler, so the second Dispose starts by asking the
    // cleared request for it, and that call raises.
    EXPECT_EQ(Raised([&] { owned->Dispose(); }), "NullReferenceException") << "a destroyed request raises";

    const Ref<ScriptRequest> lent = ScriptRequest::Get(Text("http://127.0.0.1/b"));
    const Ref<ScriptDownload> kept = lent->get_downloadHandler();
    // With the flag off, Dispose skips the handler. It outlives the request, and the test has to
    // dispose it itself.
    lent->set_ownsDownloadHandler(false);
    lent->Dispose();
    EXPECT_NE(kept->m_Ptr.m_Value, 0);
    kept->Dispose();
    EXPECT_EQ(kept->m_Ptr.m_Value, 0);

    // Put has no length check of its own; the refusal of a zero-length body comes from a native
    // call beneath it.
    EXPECT_EQ(Raised([] { ScriptRequest::Put(Text("http://127.0.0.1/c"), ByteArray::New(0)); }),
              "ArgumentException");
}

TEST(WebRequestApiTest, UrlsWithoutSchemeAreCompleted)
{
    EXPECT_EQ(ScriptRequest::CompleteUrl("//host/x"), "http://host/x");
    EXPECT_EQ(ScriptRequest::CompleteUrl("/x"), "http://localhost/x");
    EXPECT_EQ(ScriptRequest::CompleteUrl("example.org:8080/x"), "http://example.org:8080/x");
    EXPECT_EQ(ScriptRequest::CompleteUrl("https://example.org/"), "https://example.org/");
    // Null is refused in set_url before any completion, with a different class than set_method
    // uses for null.
    EXPECT_EQ(Raised([] { ScriptRequest::New(nullptr); }), "NullReferenceException");
}

TEST(WebRequestApiTest, FormBodies)
{
    const ByteArray boundary = ScriptRequest::GenerateBoundary();
    // An ASSERT rather than an EXPECT, since the loop below indexes 40 elements.
    ASSERT_EQ(boundary.Length(), 40);
    for (std::int32_t i = 0; i < 40; ++i)
        EXPECT_TRUE(std::isalnum(boundary[i])) << int(boundary[i]);

    EXPECT_EQ(ScriptRequest::SerializeSimpleForm({}).Length(), 0);
    // The space becomes %20 and not "+", "&" (0x26) becomes %26, and "é" is escaped as its two
    // UTF-8 bytes C3 A9. This needs the source file itself to be read as UTF-8.
    EXPECT_EQ(BytesText(ScriptRequest::SerializeSimpleForm({{"a b", "1&2"}, {"c", "é"}})),
              "a%20b=1%262&c=%C3%A9");

    // No file name and no type: the section is written as "form-data" without a Content-Type line.
    Section field;
    field.name = "title";
    field.data = "Song";
    Section file;
    file.name = "art";
    file.file = "cover.png";
    file.type = "image/png";
    file.data = "PNG";
    // The list holds plain pointers to the two locals, so both must live until the call returns.
    const std::string body = BytesText(ScriptRequest::SerializeFormSections({&field, &file}, boundary));
    const std::string b = BytesText(boundary);
    // Each part ends in a line break of its own before the next boundary, and the last boundary
    // carries two extra dashes.
    EXPECT_EQ(body, "--" + b + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nSong\r\n" + "--" + b +
                        "\r\nContent-Disposition: file; name=\"art\"; filename=\"cover.png\"\r\n"
                        "Content-Type: image/png\r\n\r\nPNG\r\n--" +
                        b + "--\r\n");
}

TEST(WebRequestApiTest, ErrorDescriptionsFollowTheTransportTable)
{
    struct Case
    {
        std::int32_t code;
        const char* text;
    };
    // 27 is the last code looked up in the table; 28 and -1 lie outside it and fall back to the
    // unknown text, as 2 does.
    const Case cases[] = {
        {0, "No Error"},      {1, "Unknown Error"},  {2, "Unknown Error"}, {7, "Cannot resolve destination host"},
        {27, "Login failed"}, {28, "Unknown Error"}, {-1, "Unknown Error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(ScriptRequest::GetErrorDescription(c.code)), c.text) << c.code;
}

TEST(WebRequestApiTest, SettingsBeforeSendingAndHandlerKinds)
{
    const Ref<ScriptRequest> request = ScriptRequest::New(Text("http://127.0.0.1/"));
    EXPECT_TRUE(request->get_isModifiable());
    // Before sending, progress reads -1, which keeps "not started" apart from a real 0.
    EXPECT_EQ(request->get_uploadProgress(), -1.0f);
    EXPECT_EQ(request->get_downloadProgress(), -1.0f);
    EXPECT_EQ(request->get_downloadedBytes(), 0u);
    request->set_redirectLimit(128);
    EXPECT_EQ(request->get_redirectLimit(), 128);
    // 128 is the largest limit accepted. The wrapper passes the value on unchecked, so the refusal
    // comes from the native setter.
    EXPECT_EQ(Raised([&] { request->set_redirectLimit(129); }), "ArgumentException");
    request->set_chunkedTransfer(false);
    EXPECT_FALSE(request->get_chunkedTransfer());
    request->set_useHttpContinue(false);
    EXPECT_FALSE(request->get_useHttpContinue());
    request->Dispose();

    const Ref<System::String> bundle = Text("http://127.0.0.1/songs.bundle");
    // The three bundle rows pick three overloads: url alone, version 3 with a checksum, and a full
    // hash with a checksum of 0.
    const struct
    {
        Ref<ScriptRequest> request;
        const char* handlerClass;
    } made[] = {
        {ScriptRequest::GetTexture(Text("http://127.0.0.1/art.png")), "DownloadHandlerTexture"},
        {ScriptRequest::GetAudioClip(Text("http://127.0.0.1/song.wav"), 20), "DownloadHandlerAudioClip"},
        {ScriptRequest::GetAssetBundle(bundle), "DownloadHandlerAssetBundle"},
        {ScriptRequest::GetAssetBundle(bundle, 3u, 0x1234u), "DownloadHandlerAssetBundle"},
        {ScriptRequest::GetAssetBundle(bundle, Hash128{1, 2, 3, 4}, 0u), "DownloadHandlerAssetBundle"},
    };
    for (const auto& m : made)
    {
        SCOPED_TRACE(m.handlerClass);
        EXPECT_EQ(Utf8(m.request->get_method()), "GET");
        EXPECT_EQ(m.request->get_uploadHandler(), nullptr);
        const Ref<ScriptDownload> handler = m.request->get_downloadHandler();
        ASSERT_NE(handler, nullptr);
        // The request hands its handler back as the base type, so the class of the script object
        // is what tells the kinds apart.
        EXPECT_EQ(std::string(ScriptingClassGetName(GetScriptingObjectClass(handler.Get()))), m.handlerClass);
        m.request->Dispose();
        EXPECT_EQ(handler->m_Ptr.m_Value, 0);
    }
}
