// The text asset reader: lines with their control-byte skipping, key-value
// dictionaries, CSV rows with quoted fields over lines, whole files, and the
// reader over an engine text asset.

#include "App/UIToolkit/Text/TextAssetReader.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Objects/Object.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
    using Scripting::Ref;
    using Scripting::StringRef;

    // The runtime starts once, before the first test, and stops after the last. If the ASSERT in
    // SetUp fails, gtest runs none of the tests, which could not create managed strings or arrays
    // anyway.
    class ReaderEnvironment : public testing::Environment
    {
    public:
        void SetUp() override { ASSERT_TRUE(UiTestScene::StartRuntime("UIToolkitTextTests")); }
        void TearDown() override { UiTestScene::StopRuntime(); }
    };

    // Registered while statics are initialised, before main runs the tests. gtest takes ownership
    // of the environment and deletes it, so nothing here may.
    testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ReaderEnvironment);

    class TextAssetReaderTest : public testing::Test
    {
    protected:
        // The reader keeps its CSV row in a static; the reset stops a test from seeing a row that
        // an earlier one left there.
        void SetUp() override { TextAssetReader::ResetStatics(); }

        // Builds a reader over exactly the bytes of the text, with no terminator added, so a test
        // controls what the last byte is. Going through std::uint8_t keeps bytes such as 0xC3 as
        // they are where char is signed.
        static Ref<TextAssetReader> Over(const std::string& text)
        {
            auto bytes = Scripting::ArrayRef<std::uint8_t>::New(std::intptr_t(text.size()));
            for (std::size_t i = 0; i < text.size(); ++i)
                bytes[std::intptr_t(i)] = std::uint8_t(text[i]);
            return TextAssetReader::New(bytes);
        }

        // Every line until none, "<none>" marking the end.
        static std::vector<std::string> Lines(const Ref<TextAssetReader>& reader, bool skipEmpty)
        {
            std::vector<std::string> lines;
            for (int guard = 0; guard < 100; ++guard)
            {
                StringRef line = reader->ReadLine(skipEmpty);
                if (line == nullptr)
                {
                    lines.push_back("<none>");
                    break;
                }
                lines.push_back(Scripting::ToUTF8(line));
            }
            return lines;
        }

        // Every row, fields joined with "|", until none.
        static std::vector<std::string> Rows(const Ref<TextAssetReader>& reader)
        {
            std::vector<std::string> rows;
            for (int guard = 0; guard < 100; ++guard)
            {
                // Each call hands back the same shared list with new contents, so the fields are
                // copied into a string before the next call.
                Ref<TextAssetReader::Fields> fields = reader->ReadCSV();
                if (fields == nullptr)
                {
                    rows.push_back("<none>");
                    break;
                }
                std::string row;
                // The separator goes between fields, so an empty field stays visible: a, nothing,
                // b becomes "a||b", while a dropped one would give "a|b".
                for (std::int32_t i = 0; i < fields->size; ++i)
                    row += (i > 0 ? "|" : "") + Scripting::ToUTF8(fields->buffer[i]);
                rows.push_back(row);
            }
            return rows;
        }
    };

    TEST_F(TextAssetReaderTest, Lines)
    {
        struct Case
        {
            const char* name;
            std::string text;
            bool skipEmpty;
            std::vector<std::string> lines;
        };
        // Control bytes at the start of a line are dropped, but a space is text and stays. Mind
        // the \x01 escape when editing: it takes in every hex digit that follows, and ends here
        // only because y is not one.
        const Case cases[] = {
            {"CRLF skipping empty", "a\r\nb\r\n", true, {"a", "b", "<none>"}},
            // Without skipping, the line feed of each pair ends an empty line.
            {"CRLF keeping empty", "a\r\nb", false, {"a", "", "b", "<none>"}},
            {"tab skipped, space kept", "\t\t  x\n\x01y", true, {"  x", "y", "<none>"}},
            {"no final break", "one\ntwo", true, {"one", "two", "<none>"}},
            {"empty buffer", "", true, {"<none>"}},
            {"only breaks", "\n\r\n\n", true, {"<none>"}},
            {"UTF-8", "caf\xC3\xA9\n", true, {"caf\xC3\xA9", "<none>"}},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Lines(Over(c.text), c.skipEmpty), c.lines) << c.name;

        // The last line leaves the position one past the end: nothing left.
        Ref<TextAssetReader> reader = Over("abc");
        EXPECT_TRUE(reader->get_canRead());
        EXPECT_EQ(Scripting::ToUTF8(reader->ReadLine()), "abc");
        // The end of the buffer counts as the break of the last line, and the position moves past
        // it as past a real one: 3 bytes, position 4.
        EXPECT_EQ(reader->mOffset, 4);
        EXPECT_FALSE(reader->get_canRead());
        EXPECT_EQ(reader->ReadLine().Get(), nullptr);
        // The failed read puts the position back to the buffer's length.
        EXPECT_EQ(reader->mOffset, 3);
    }

    TEST_F(TextAssetReaderTest, Dictionary)
    {
        // Five of these lines make entries. The rest fall away: the first by its slashes, although
        // it has a separator, others for lack of a key, a value or an equals sign. The backslash
        // and n in Multi are two characters in the data.
        Ref<TextAssetReader> reader = Over("// a comment = ignored\n"
                                           "Title = Hello\n"
                                           "Multi = one\\ntwo\n"
                                           "Twice = first\n"
                                           "Twice = second\n"
                                           "NoValue =\n"
                                           "= NoKey\n"
                                           "No separator\n"
                                           "Equation = a=b\n"
                                           "Doubled == c\n");
        Ref<System::Collections::Hashtable> dictionary = reader->ReadDictionary();
        // A missing key gives null, shown as "<absent>" so that it differs from a stored empty
        // string. The cast to String is unchecked and relies on the reader storing strings only.
        auto value = [&](const char* key) {
            Ref<System::Object> found = dictionary->get_Item(Ref<System::Object>(Scripting::NewString(key)));
            return found == nullptr ? std::string("<absent>")
                                    : Scripting::ToUTF8(StringRef(static_cast<System::String*>(found.Get())));
        };
        // The count also covers what no lookup below asks for, such as an entry stored under an
        // empty key.
        EXPECT_EQ(dictionary->get_Count(), 5);
        EXPECT_EQ(value("Title"), "Hello");
        // The two-character escape has become a real line break in the value.
        EXPECT_EQ(value("Multi"), "one\ntwo");
        // A repeated key is no error: the later line overwrites the earlier.
        EXPECT_EQ(value("Twice"), "second");
        // Only the first equals sign separates; those inside the value stay.
        EXPECT_EQ(value("Equation"), "a=b");
        // Two equals signs in a row act as one separator, so the value is not left with one in
        // front.
        EXPECT_EQ(value("Doubled"), "c");
        EXPECT_EQ(value("NoValue"), "<absent>");
        EXPECT_EQ(value("// a comment"), "<absent>");
        EXPECT_FALSE(reader->get_canRead());
    }

    TEST_F(TextAssetReaderTest, CsvRows)
    {
        struct Case
        {
            const char* name;
            std::string text;
            std::vector<std::string> rows;
        };
        // A field ends at a comma or the end of the line unless it is quoted. Inside quotes,
        // commas and breaks are text, and a doubled quote stands for one: "say ""hi""" gives say
        // "hi". A quote still open when the data ends loses the whole row, so even the finished
        // field a is not returned.
        const Case cases[] = {
            {"plain", "KEY,English,French\nyes,Yes,Oui\n", {"KEY|English|French", "yes|Yes|Oui", "<none>"}},
            {"trailing comma gives no empty field", "a,b,\n", {"a|b", "<none>"}},
            {"two commas give an empty field", "a,,b\n", {"a||b", "<none>"}},
            {"quoted with a comma", "k,\"x, y\",z\n", {"k|x, y|z", "<none>"}},
            {"doubled quotes", "k,\"say \"\"hi\"\"\"\n", {"k|say \"hi\"", "<none>"}},
            {"quoted field over two lines", "k,\"first\nsecond\",end\nnext\n", {"k|first\nsecond|end", "next", "<none>"}},
            // The line feed of a CR LF pair inside a quoted field is an empty
            // line of its own.
            {"quoted over CR LF", "k,\"a\r\nb\"\n", {"k|a\n\nb", "<none>"}},
            {"escaped line break", "k,one\\ntwo\n", {"k|one\ntwo", "<none>"}},
            {"last character an opening quote", "a,b,\"", {"a|b", "<none>"}},
            {"quote never closed", "a,\"open\nmore", {"<none>"}},
            {"leading tab skipped", "\tk,v\n", {"k|v", "<none>"}},
        };
        for (const Case& c : cases)
            EXPECT_EQ(Rows(Over(c.text)), c.rows) << c.name;
    }

    TEST_F(TextAssetReaderTest, AnExhaustedReaderGivesNoneAndAnEmptyRow)
    {
        Ref<TextAssetReader> reader = Over("a,b\n");
        Ref<TextAssetReader::Fields> fields = reader->ReadCSV();
        ASSERT_NE(fields, nullptr);
        EXPECT_EQ(fields->size, 2);
        EXPECT_EQ(reader->ReadCSV().Get(), nullptr);
        // The call that found nothing still cleared the shared list, so a caller holding an
        // earlier row sees it go empty. Fields needed later must be copied before the next
        // ReadCSV.
        EXPECT_EQ(fields->size, 0) << "the shared row was emptied";
        // The row is the static list itself, shared between readers as well as between calls.
        EXPECT_EQ(TextAssetReader::mTemp.Get(), fields.Get());
        EXPECT_EQ(reader->ReadLine().Get(), nullptr);

        // A reader over a null array acts as one already at its end: no lines or rows, and a
        // dictionary that is empty, not null.
        Ref<TextAssetReader> none = TextAssetReader::New(Scripting::ArrayRef<std::uint8_t>());
        EXPECT_FALSE(none->get_canRead());
        EXPECT_EQ(none->ReadCSV().Get(), nullptr);
        EXPECT_EQ(none->ReadDictionary()->get_Count(), 0);
    }

    TEST_F(TextAssetReaderTest, OpenReadsTheWholeFile)
    {
        // The process id in the name keeps test runs going on at the same time out of each other's
        // folder.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("orvan-reader-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        // Large enough that the kernel hands it over in several reads on
        // some file systems.
        std::string text;
        // Comes to 2,288,890 bytes, each line with its own number, so a lost or repeated part
        // would change the length or the last line.
        for (int i = 0; i < 200000; ++i)
            text += "line " + std::to_string(i) + "\n";
        {
            // Binary mode writes each break as one byte, so the file size equals text.size(). The
            // enclosing block closes the stream, and so flushes it, before the reader opens the
            // file.
            std::ofstream out(folder / "big.txt", std::ios::binary);
            out << text;
        }
        Ref<TextAssetReader> reader = TextAssetReader::Open(Scripting::NewString((folder / "big.txt").string()));
        EXPECT_EQ(reader->mBuffer.Length(), std::int32_t(text.size()));
        std::string last;
        // The length alone would not show wrong contents; reading to the end also checks that the
        // last bytes arrived.
        for (StringRef line = reader->ReadLine(); line != nullptr; line = reader->ReadLine())
            last = Scripting::ToUTF8(line);
        EXPECT_EQ(last, "line 199999");

        bool raised = false;
        // A missing file must raise a scripting exception, not give an empty reader. Any other
        // exception type passes this handler and fails the test.
        try
        {
            TextAssetReader::Open(Scripting::NewString((folder / "missing.txt").string()));
        }
        catch (const ThrownScriptingException&)
        {
            raised = true;
        }
        EXPECT_TRUE(raised);
        // The checks above are EXPECTs, which do not leave the test, so the folder is removed even
        // when one of them fails.
        std::filesystem::remove_all(folder);
    }

    TEST_F(TextAssetReaderTest, ReadsTheBytesOfAnEngineTextAsset)
    {
        UiTestScene scene({.createHierarchy = false});
        auto* asset = static_cast<TextAsset*>(Produce(TextAsset::kClassID, 0, kMemTextAsset, ObjectCreationMode::Default));
        const std::string text = "Greeting = Hello\n";
        // The text goes into the native object first; the managed wrapper made next refers to this
        // same asset by its instance id.
        ASSERT_TRUE(asset->SetScriptText(text.data(), text.size()));
        // The lookup returns a general managed object, so the cast goes through System::Object
        // before narrowing to the text asset class.
        Ref<OrvanEngine::TextAsset> wrapper(static_cast<OrvanEngine::TextAsset*>(
            static_cast<System::Object*>(InstanceIDToScriptingObject(asset->GetInstanceID()))));
        // This overload takes the wrapper and gets the bytes from the asset itself.
        Ref<TextAssetReader> reader = TextAssetReader::New(wrapper);
        EXPECT_EQ(Scripting::ToUTF8(reader->ReadLine()), "Greeting = Hello");
    }
}
