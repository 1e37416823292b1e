// The script side of downloads: text decoding by the response's charset,
// response header parsing, URL-encoded forms, and the disposed and
// not-finished rules, over a download whose state the test sets.

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Files/Tests/StandInDownload.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"
#include "Scripts/EngineApi/Core/Tests/SceneScriptTest.h"
#include "Scripts/EngineApi/Core/WWW.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{
    using OrvanEngine::HeaderDictionary;
    using OrvanEngine::WWWForm;
    using Scripting::NewString;
    using Scripting::Ref;
    using ScriptWWW = OrvanEngine::WWW;

    // The download MakeStandIn made last. It is a plain pointer without ownership: the object goes
    // to the caller of MakeStandIn, and the next construction overwrites this.
    StandInDownload* s_Last = nullptr;
    // A copy of the posted bytes, so the form test can still compare them after it has disposed of
    // the download.
    std::vector<std::uint8_t> s_Posted;

    // Has the signature SetWWWPlatformConstructor takes. It keeps the post body and ignores the
    // address, the headers and the remaining arguments.
    WWW* MakeStandIn(const char*, const void* postData, int postLength, const WWWHeaders&, bool, std::uint64_t,
                     std::uint64_t, std::uint32_t)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(postData);
        // A zero or negative length gives an empty range, so a request without a body also clears
        // what an earlier one posted.
        s_Posted.assign(bytes, bytes + (postLength > 0 ? postLength : 0));
        s_Last = new StandInDownload;
        return s_Last;
    }

    class DownloadApiTest : public SceneScriptTest
    {
    protected:
        void SetUp() override
        {
            SceneScriptTest::SetUp();
            // From here on, a script download constructed in a test gets its native side from
            // MakeStandIn, which is what sets s_Last.
            SetWWWPlatformConstructor(&MakeStandIn);
        }
        void TearDown() override
        {
            SetWWWPlatformConstructor(nullptr);
            SceneScriptTest::TearDown();
        }

        // A finished download with these headers and body.
        static Ref<ScriptWWW> Finished(const std::string& headers, const std::string& body)
        {
            // Must come first: constructing the script object runs MakeStandIn, and the lines
            // below write through the s_Last it leaves.
            Ref<ScriptWWW> download = ScriptWWW::New(NewString("http://example.test/a"));
            s_Last->m_Headers = headers;
            // Copied by range rather than as a C string, so bytes above 0x7F and NULs reach the
            // decoder unchanged.
            s_Last->m_Data.assign(body.begin(), body.end());
            s_Last->m_Complete = true;
            return download;
        }
    };

    TEST_F(DownloadApiTest, TextFollowsTheCharsetOfTheContentType)
    {
        struct Case
        {
            const char* what;
            const char* headers;
            std::string body;
            const char* text;
            bool logged;
        };
        // In Latin-1 the byte E4 is U+00E4, which UTF-8 writes as C3 A4. A lone FF is not valid
        // UTF-8 and becomes U+FFFD, written EF BF BD. The header and parameter names vary in case
        // because neither may matter. A charset that is named but refused costs one log message; a
        // missing one costs none.
        const Case cases[] = {
            {"Latin-1 in double quotes", "Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n", "a\xE4", "a\xC3\xA4",
             false},
            {"UTF-8, then another parameter", "content-type: text/html; CHARSET=utf-8; format=flowed\r\n",
             "a\xC3\xA4", "a\xC3\xA4", false},
            {"unknown charset: UTF-8", "Content-Type: text/plain; charset=no-such-set\r\n", "a\xC3\xA4", "a\xC3\xA4",
             true},
            {"no charset: UTF-8 with replacement", "Content-Type: text/plain\r\n", "a\xFF", "a\xEF\xBF\xBD", false},
            {"a path is no charset", "Content-Type: text/plain; charset=../../x//TRANSLIT\r\n", "a", "a", true},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.what);
            // Opened anew for each case, so the count below covers this download alone.
            ScopedLogCapture capture;
            const Ref<ScriptWWW> download = Finished(test.headers, test.body);
            EXPECT_EQ(Scripting::ToUTF8(download->get_text()), test.text);
            const std::vector<std::string> messages = capture.GetMessages();
            EXPECT_EQ(messages.size(), test.logged ? 1u : 0u);
            download->Dispose();
        }
    }

    // A charset name is taken whole: one with a NUL inside is refused, not
    // opened as the part before it. Sets whose converters reach past U+10FFFF
    // (UCS-4, UTF-8 under another of its names) still decode to UTF-8.
    TEST_F(DownloadApiTest, CharsetNamesAreTakenWholeAndDecodedTextIsUTF8)
    {
        // Starts as UTF-8 so that the WebName check below can show that the refused lookups left
        // no other encoding behind.
        OrvanEngine::TextEncoding encoding = OrvanEngine::TextEncoding::UTF8();
        EXPECT_FALSE(OrvanEngine::TextEncoding::TryGetEncoding(std::string_view("UTF-8\0latin", 11), encoding));
        EXPECT_FALSE(OrvanEngine::TextEncoding::TryGetEncoding(std::string_view("ISO-8859-1\0", 11), encoding));
        EXPECT_EQ(encoding.WebName(), "utf-8");

        struct Case
        {
            const char* name;
            std::string bytes;
            const char* text;
        };
        // UCS-4 takes four bytes a character: 00000041 is A, 7FFFFFFF lies past U+10FFFF and
        // becomes U+FFFD, 00000042 is B. In the second case F8 BE BE BE BE is a five-byte form
        // that works out to 0xFBEFBE, also past the limit, so the whole sequence gives one U+FFFD.
        // The literals are split before B and b because a hex escape would take those letters as
        // further digits.
        const Case cases[] = {
            {"UCS-4", std::string("\0\0\0A\x7F\xFF\xFF\xFF\0\0\0B", 12), "A\xEF\xBF\xBD" "B"},
            {"OSF05010001", "a\xF8\xBE\xBE\xBE\xBE" "b\xC3\xA4", "a\xEF\xBF\xBD" "b\xC3\xA4"},
        };
        for (const Case& test : cases)
        {
            SCOPED_TRACE(test.name);
            // Asserted because after a failed lookup the variable could still hold the encoding of
            // the case before.
            ASSERT_TRUE(OrvanEngine::TextEncoding::TryGetEncoding(test.name, encoding));
            EXPECT_EQ(encoding.GetString(reinterpret_cast<const std::uint8_t*>(test.bytes.data()), test.bytes.size()),
                      test.text);
        }
    }

    TEST_F(DownloadApiTest, HeaderBlocksParseIntoOneEntryPerName)
    {
        // The first line is stored under "status". The two X-Tag lines differ in case and are
        // joined to "one, two". The line without a colon is dropped, and a lone CR ends a line as
        // CRLF does. The last line looks like a status line but is not first, so it replaces
        // nothing.
        const HeaderDictionary headers = ScriptWWW::ParseHTTPHeaderString(std::string_view(
            "HTTP/1.1 200 OK\r\nX-Tag: one\r\nx-tag: two\nno separator here\rContent-Length: 3\r\nHTTP/1.1 later"));
        ASSERT_NE(headers.Find("status"), nullptr);
        EXPECT_EQ(*headers.Find("STATUS"), "HTTP/1.1 200 OK");
        ASSERT_NE(headers.Find("X-TAG"), nullptr);
        EXPECT_EQ(*headers.Find("x-Tag"), "one, two");
        EXPECT_EQ(*headers.Find("content-length"), "3");
        // The three entries are the status, X-Tag and Content-Length.
        EXPECT_EQ(headers.Count(), 3u);
        // rfind with position 0 matches at the start alone, so a result of 0 means the text begins
        // with the class name; the message is left open.
        EXPECT_EQ(Raised([] { ScriptWWW::ParseHTTPHeaderString(Ref<System::String>(nullptr)); }).rfind("ArgumentException", 0),
                  0u);
    }

    TEST_F(DownloadApiTest, ResultsWaitForTheEndAndDisposalEndsEverything)
    {
        const Ref<ScriptWWW> download = ScriptWWW::New(NewString("http://example.test/b"));
        EXPECT_FALSE(download->get_isDone());
        EXPECT_EQ(Raised([&] { download->get_text(); }), "OrvanException: WWW is not finished downloading yet");
        EXPECT_EQ(Raised([&] { download->get_responseHeaders(); }),
                  "OrvanException: WWW is not finished downloading yet");
        // Without an audio module there is no clip.
        EXPECT_EQ(download->GetAudioClip(false, true, 0), nullptr);
        // Disposing twice must raise nothing. After it even get_isDone raises, although it was
        // allowed while the download was still running.
        download->Dispose();
        download->Dispose();
        EXPECT_EQ(Raised([&] { download->get_isDone(); }),
                  "NullReferenceException: WWW class has already been disposed.");
    }

    TEST_F(DownloadApiTest, FormsPostURLEncodedFieldsAndDrawTheirBoundary)
    {
        OrvanEngine::Random::set_seed(7);
        // One draw more than the boundary has characters. The form is made from the same seed, so
        // the next draw equals draws[40] when the constructor has moved the generator on by
        // exactly 40 draws.
        std::int32_t draws[41];
        for (std::int32_t& draw : draws)
            draw = OrvanEngine::Random::Range(0, 1000);
        OrvanEngine::Random::set_seed(7);
        const Ref<WWWForm> form = WWWForm::New();
        EXPECT_EQ(OrvanEngine::Random::Range(0, 1000), draws[40]);
        for (std::int32_t i = 0; i < 40; ++i)
            EXPECT_TRUE(std::isalnum(form->boundary[i])) << i;

        // A space becomes +, and the two UTF-8 bytes of the accented letter become %c3%a4 in
        // lower-case hex. In the value &, =, + and % are escaped, so the bare & and = in the
        // expected text can only be separators.
        form->AddField(NewString("a \xC3\xA4"), NewString("x&y=z+%"));
        form->AddField(NewString("n"), NewString("\xE2\x82\xAC"));
        const std::string expected = "a+%c3%a4=x%26y%3dz%2b%25&n=%e2%82%ac";
        const OrvanEngine::ByteArray data = form->get_data();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), std::size_t(data.Length())), expected);
        EXPECT_EQ(Scripting::ToUTF8((*form->types)[0]), "text/plain; charset=utf-8");

        // MakeStandIn copied the body during construction, so it can be compared although the
        // download is already disposed.
        ScriptWWW::New(NewString("http://example.test/form"), form)->Dispose();
        EXPECT_EQ(std::string(s_Posted.begin(), s_Posted.end()), expected);
        EXPECT_EQ(Raised([] { ScriptWWW::New(NewString("http://example.test/"), nullptr); }).rfind(
                      "NullReferenceException", 0),
                  0u);
    }

    TEST_F(DownloadApiTest, FlattenedHeadersAndLatin1Fields)
    {
        // No dictionary gives a null array, not an empty one.
        EXPECT_EQ(ScriptWWW::FlattenedHeadersFrom(nullptr), nullptr);
        HeaderDictionary headers;
        headers.Set("A", "1");
        headers.Set("B", "2");
        // Names and values alternate, so two entries give four strings, in the order they were
        // set.
        const auto flat = ScriptWWW::FlattenedHeadersFrom(&headers);
        ASSERT_EQ(flat.Length(), 4);
        EXPECT_EQ(Scripting::ToUTF8(flat[0]) + Scripting::ToUTF8(flat[1]) + Scripting::ToUTF8(flat[2]) +
                      Scripting::ToUTF8(flat[3]),
                  "A1B2");

        OrvanEngine::TextEncoding latin1 = OrvanEngine::TextEncoding::UTF8();
        ASSERT_TRUE(OrvanEngine::TextEncoding::TryGetEncoding("iso-8859-1", latin1));
        // In Latin-1 the accented letter is the single byte E4, hence %e4 where UTF-8 would give
        // two escapes. The euro sign has no Latin-1 byte and becomes a question mark, which is
        // then escaped as %3f.
        EXPECT_EQ(Scripting::ToUTF8(OrvanEngine::WWWTranscoder::URLEncode(NewString("\xC3\xA4 \xE2\x82\xAC"), latin1)),
                  "%e4+%3f");
    }
}
