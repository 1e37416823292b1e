// Localisation: the CSV table and its columns, variants and fallbacks,
// merging, single-language tables, the stored language, notifications and
// the refused header that names a language twice.

#include "App/UIToolkit/Interaction/Localization.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/PlayerPrefs.h"

#include <cstring>
#include <map>

using namespace InteractionTests;
using OrvanEngine::PlayerPrefs;
using Scripting::StringRef;

namespace
{
    // The assets the text loader serves, by name.
    std::map<std::string, std::string>& Assets()
    {
        // Shared by all tests in the process and emptied by the fixture. The loader looks in it at
        // each call, so a test may add assets after the fixture is built.
        static std::map<std::string, std::string> assets;
        return assets;
    }

    Localization::Bytes BytesOf(const std::string& text)
    {
        Localization::Bytes bytes = Localization::Bytes::New(std::intptr_t(text.size()));
        // Empty text still gives an array, of length 0, which is a different input from the null
        // Bytes() that stands for a missing asset.
        if (!text.empty())
            std::memcpy(bytes.Data(), text.data(), text.size());
        return bytes;
    }

    StringRef Text(const char* utf8) { return Scripting::NewString(utf8); }
    // Keeps a null result apart from an empty string and from an unknown key, which comes back as
    // the key itself.
    std::string Str(const StringRef& s) { return s == nullptr ? "<none>" : Scripting::ToUTF8(s); }
    std::string Get(const char* key) { return Str(Localization::Get(Text(key))); }

    // At namespace scope because the callbacks that count capture nothing; the fixture sets it
    // back to 0.
    int s_Changes = 0;

    class LocalizationTest : public testing::Test
    {
    protected:
        LocalizationTest()
        {
            // The localisation state is static and outlives a test, so it is reset here and again
            // in the destructor.
            Localization::ResetStatics();
            Assets().clear();
            s_Changes = 0;
            Localization::textLoader = Scripting::NewClosureDelegate<Localization::TextLoader>([](StringRef name) {
                auto found = Assets().find(Scripting::ToUTF8(name));
                return found == Assets().end() ? Localization::Bytes() : BytesOf(found->second);
            });
            // The recorder sits on the root's own object, where a broadcast over the UI reaches
            // it.
            scene.root->get_gameObject()->AddComponent<NotificationRecorder>();
            scene.StepFrame();
            NotificationRecorder::Clear();
        }
        // The scene is a member, so it is destroyed after this body: the statics are reset while
        // it still exists.
        ~LocalizationTest() override { Localization::ResetStatics(); }

        // Tests call this after loading their table, so the count starts with the language change
        // and leaves out the load.
        static void CountChanges()
        {
            Localization::onLanguageChanged =
                Scripting::NewClosureDelegate<Localization::LanguageChanged>([] { ++s_Changes; });
        }
        static bool Load(const std::string& csv, bool merge = false) { return Localization::LoadCsv(BytesOf(csv), merge); }
        // Reads the preference, not the current language; the two differ after a fallback.
        static std::string Stored()
        {
            return Str(PlayerPrefs::GetString(Text(Localization::kLanguagePreference), Text("<none>")));
        }
        // Counts since the last clear, so the number grows over a test: an unchanged count means
        // that no further broadcast was sent.
        static std::size_t Broadcasts()
        {
            std::size_t count = 0;
            for (const std::string& line : NotificationRecorder::Lines())
                count += line.find("OnLanguageChanged") != std::string::npos;
            return count;
        }

        UiTestScene scene;
    };

    // Four keys, with "title Mobile" as a row of its own that serves as the variant of "title".
    // The row "short" ends before the cell for B.
    constexpr char kTable[] = "KEY,A,B\n"
                              "hello,Hello A,Hello B\n"
                              "title,Title A,Title B\n"
                              "title Mobile,Small A,Small B\n"
                              "short,Short A\n";
}

TEST_F(LocalizationTest, TheCurrentColumnVariantsAndFallbacks)
{
    // The preference is stored before the first lookup, and nothing loads the table by hand: the
    // first Get fetches the asset named "Localization" and picks column B.
    PlayerPrefs::SetString(Text(Localization::kLanguagePreference), Text("B"));
    Assets()["Localization"] = kTable;
    struct Case
    {
        const char* key;
        const char* expected;
    };
    constexpr Case kCases[] = {
        {"hello", "Hello B"},    // the third cell of the row
        {"title", "Small B"},    // the variant wins over the key's own text
        {"short", "<none>"},     // a row without the language's cell
        {"missing", "missing"},  // an unknown key gives itself
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Get(c.key), c.expected) << c.key;
    EXPECT_EQ(Str(Localization::get_language()), "B");
    EXPECT_TRUE(Localization::HasKey(Text("title")));
    EXPECT_FALSE(Localization::HasKey(Text("missing")));
    ASSERT_NE(Localization::get_languageNames(), nullptr);
    EXPECT_EQ(Localization::get_languageNames().Length(), 2);
}

TEST_F(LocalizationTest, TheFirstLanguageReadLoadsTheTable)
{
    // English stands second on purpose. Taking the first column would give "Hallo", so "Hello"
    // shows that the column was found by name.
    Assets()["Localization"] = "KEY,German,English\nhello,Hallo,Hello\n";
    EXPECT_EQ(Str(Localization::get_language()), "English") << "the stored default";
    ASSERT_NE(Localization::get_languageNames(), nullptr) << "the combined table was loaded";
    EXPECT_EQ(Localization::get_languageNames().Length(), 2);
    EXPECT_EQ(Get("hello"), "Hello");
}

TEST_F(LocalizationTest, AnUnknownLanguageFallsBackToTheFirstColumn)
{
    PlayerPrefs::SetString(Text(Localization::kLanguagePreference), Text("C"));
    ASSERT_TRUE(Load(kTable));
    // The capture starts after the load, so the warning it finds comes from the first lookup,
    // where the column is chosen.
    ScopedLogCapture log;
    EXPECT_EQ(Get("hello"), "Hello A");
    EXPECT_TRUE(log.Contains(Localization::kUnknownLanguageWarning));
    EXPECT_TRUE(log.Contains(": C"));
    EXPECT_EQ(Str(Localization::get_language()), "A");
    EXPECT_EQ(Stored(), "C") << "the fallback is not stored";
}

TEST_F(LocalizationTest, SelectingStoresNotifiesAndBroadcasts)
{
    ASSERT_TRUE(Load(kTable));
    CountChanges();
    Localization::set_language(Text("B"));
    EXPECT_EQ(Get("hello"), "Hello B");
    EXPECT_EQ(Stored(), "B");
    EXPECT_EQ(s_Changes, 1);
    EXPECT_EQ(Broadcasts(), 1u) << "the recorder under the root hears it";

    // With the preference gone, a second write would show. Otherwise "B" would be there whether it
    // had been stored again or not.
    PlayerPrefs::DeleteAll();
    Localization::set_language(Text("B"));
    EXPECT_EQ(Stored(), "<none>") << "writing the current language does nothing";
    EXPECT_EQ(s_Changes, 1);
    EXPECT_EQ(Broadcasts(), 1u);

    EXPECT_FALSE(Localization::SelectLanguage(Text("C")));
    EXPECT_EQ(s_Changes, 1);
}

TEST_F(LocalizationTest, RowsTakeTheirCellsInHeaderOrder)
{
    // Starts before the load, since the report about the repeated key is made while the rows are
    // read.
    ScopedLogCapture log;
    ASSERT_TRUE(Load("KEY,A,B\n"
                     "extra,x A,x B,x C,x D\n"
                     "lonely\n"
                     ",no key A,no key B\n"
                     "\"quoted, key\",\"a, b\",\"line\\nbreak\"\n"
                     "twice,first A,first B\n"
                     "twice,second A,second B\n"));
    Localization::set_language(Text("B"));
    EXPECT_EQ(Get("extra"), "x B") << "cells past the last language are ignored";
    EXPECT_FALSE(Localization::HasKey(Text("lonely"))) << "a one-cell row is skipped";
    EXPECT_FALSE(Localization::HasKey(Text(""))) << "a row without a key is skipped";
    // Quotes keep a comma inside its cell, and the backslash and n written in the CSV become a
    // real line break.
    EXPECT_EQ(Get("quoted, key"), "line\nbreak");
    EXPECT_EQ(Get("twice"), "second B") << "the later row wins";
    EXPECT_TRUE(log.Contains("'twice'"));
    // The three are "extra", "quoted, key" and "twice": a repeated key takes one entry, and the
    // skipped rows take none.
    EXPECT_EQ(Localization::get_dictionary()->get_Count(), 3);
}

TEST_F(LocalizationTest, MergingAddsColumnsAndKeys)
{
    ASSERT_TRUE(Load(kTable));
    // C is new and A is known, and they stand in another order than in the table. Cells are
    // matched by language name: "new" gives its first cell to C, which becomes the third column,
    // and its second to A.
    ASSERT_TRUE(Load("KEY,C,A\n"
                     "hello,Hello C\n"
                     "new,New C,New A\n",
                     true));
    const Localization::Texts names = Localization::get_languageNames();
    ASSERT_EQ(names.Length(), 3);
    EXPECT_EQ(Str(names[2]), "C");
    Localization::set_language(Text("C"));
    EXPECT_EQ(Get("hello"), "Hello C");
    // The merged table has no "title" row. C got its text when the column was added, copied from A
    // together with the variant row.
    EXPECT_EQ(Get("title"), "Small A") << "a new column starts as a copy of the first";
    EXPECT_EQ(Get("new"), "New C");
    Localization::set_language(Text("A"));
    EXPECT_EQ(Get("hello"), "Hello A") << "a row without the cell keeps the old text";
    EXPECT_EQ(Get("new"), "New A");
    Localization::set_language(Text("B"));
    // Only rows that existed when a column was added are filled by copying. A new row without a
    // cell for B gives no text there.
    EXPECT_EQ(Get("new"), "<none>");
}

TEST_F(LocalizationTest, ACallbackThatLoadsATableGetsItMergedSilently)
{
    ASSERT_TRUE(Load(kTable));
    // The callback loads without asking for a merge. It is detached while it runs, so the load
    // inside it does not call it again: the count stays at 1 and the calls do not nest without
    // end.
    Localization::onLanguageChanged = Scripting::NewClosureDelegate<Localization::LanguageChanged>([] {
        ++s_Changes;
        EXPECT_TRUE(Load("KEY,A\nlate,Late A\n"));
    });
    ASSERT_TRUE(Load("KEY,A\nother,Other A\n", true));
    EXPECT_EQ(s_Changes, 1);
    EXPECT_EQ(Get("late"), "Late A");
    EXPECT_EQ(Get("other"), "Other A");
    EXPECT_EQ(Get("hello"), "Hello A") << "the callback's load merged instead of replacing";
    EXPECT_NE(Localization::onLanguageChanged, nullptr) << "the callback is attached again";
}

TEST_F(LocalizationTest, RefusedTablesChangeNothing)
{
    ASSERT_TRUE(Load(kTable));
    struct Case
    {
        const char* name;
        const char* csv;
    };
    constexpr Case kCases[] = {
        {"a language named twice", "KEY,A,A\nhello,one,two\n"},
        {"a header without languages", "KEY\nhello\n"},
        {"no rows at all", "\n\n"},
        {"no bytes", ""},
    };
    for (const Case& c : kCases)
    {
        // Both ways of loading are tried. The replacing one must refuse the header before it drops
        // the old table, or the lookup below would fail.
        EXPECT_FALSE(Load(c.csv)) << c.name;
        EXPECT_FALSE(Load(c.csv, true)) << c.name;
        // No language was selected, and the stored default is not in the table, so texts come from
        // the first column, A.
        EXPECT_EQ(Get("hello"), "Hello A") << c.name;
        EXPECT_EQ(Localization::get_languageNames().Length(), 2) << c.name;
    }
    // A null array, unlike the empty one in the last case above.
    EXPECT_FALSE(Localization::LoadCsv(Localization::Bytes()));
}

TEST_F(LocalizationTest, SingleLanguageTablesLoadByName)
{
    // The asset's name is the language. Each line is "key = value", and the comment line gives no
    // key.
    Assets()["German"] = "// a comment\nhello = Hallo\nbye = Tschuess\n";
    // Localised texts fetch their texts again when told of a change.
    Localization::onLanguageChanged = Scripting::NewClosureDelegate<Localization::LanguageChanged>([] {
        ++s_Changes;
        // The new texts must be in place and marked as loaded before the callback runs. A lookup
        // that loaded again from here would notify again.
        EXPECT_EQ(Get("hello"), "Hallo");
    });
    Localization::set_language(Text("German"));
    EXPECT_EQ(s_Changes, 1);
    EXPECT_EQ(Broadcasts(), 1u);
    EXPECT_EQ(Stored(), "German");
    EXPECT_EQ(Get("hello"), "Hallo");
    EXPECT_EQ(Get("bye"), "Tschuess");
    EXPECT_EQ(s_Changes, 1) << "a set table counts as loaded: lookups do not load it again";
    EXPECT_EQ(Broadcasts(), 1u);
    Localization::SetText(Text("bye"), Text("Ciao"));
    EXPECT_EQ(Get("bye"), "Ciao");
    EXPECT_FALSE(Localization::LoadAndSelectLanguage(Text("Klingon"))) << "no asset of that name";
    EXPECT_EQ(Get("bye"), "Ciao") << "the single table stays";

    Localization::ResetStatics();
    EXPECT_FALSE(Localization::LoadAndSelectLanguage(Text("Klingon")));
    ScopedLogCapture log;
    // With a table loaded, an unknown key returns itself; with no table at all the result is null
    // and an error is logged.
    EXPECT_EQ(Get("hello"), "<none>") << "no texts at all";
    EXPECT_TRUE(log.Contains(Localization::kNoTextsError));
}

TEST_F(LocalizationTest, FormatTextFillsTheLocalisedPattern)
{
    ASSERT_TRUE(Load("KEY,A\nscore,{0} of {1}\n"));
    Scripting::ArrayRef<Ref<System::Object>> arguments = Scripting::ArrayRef<Ref<System::Object>>::New(2);
    // The strings are passed as plain objects, and the number in braces is the index in this
    // array: {0} takes "3" and {1} takes "5".
    arguments[0] = Ref<System::Object>(Text("3").Get());
    arguments[1] = Ref<System::Object>(Text("5").Get());
    EXPECT_EQ(Str(Localization::FormatText(Text("score"), arguments)), "3 of 5");
}

TEST_F(LocalizationTest, SelectingALanguageTheTableLacks)
{
    ASSERT_TRUE(Load(kTable));
    // SetText writes to the single-language table, so the count of the combined one stays at the
    // four keys of kTable.
    Localization::SetText(Text("own"), Text("Own"));
    // No column and no asset is called Z, yet the answer is true because the single-language table
    // holds a text. With no combined table loaded, as for "Klingon" above, the answer is false.
    EXPECT_TRUE(Localization::LoadAndSelectLanguage(Text("Z"))) << "a single-language table is there";
    EXPECT_EQ(Localization::get_dictionary()->get_Count(), 4) << "nothing emptied";

    // Now neither table can serve Z, so the same call fails, and it empties the combined table as
    // well.
    Localization::mSingleTable->Clear();
    EXPECT_FALSE(Localization::LoadAndSelectLanguage(Text("Z")));
    EXPECT_EQ(Localization::get_dictionary()->get_Count(), 0) << "both tables emptied";
}
