// The ad client's JSON codec: reading, writing and laying out, over the
// cases where its lenient reader and its writer's forms matter.

#include "App/Scripts/Ads/RBJson.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Platform/ManagedRuntime/ManagedCoroutine.h"
#include "Platform/ManagedRuntime/ManagedNullable.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace
{
    using AdScripts::RBJson;
    using Scripting::Ref;
    using Scripting::StringRef;
    using ObjectRef = Ref<System::Object>;

    // A decoded value as one line: n:<number>, "text" (units above 0x7e as
    // \uXXXX), [..], {key=value ..} in enumeration order.
    std::string Describe(const ObjectRef& value)
    {
        // Null comes first because the class lookup below needs an object to look at.
        if (value == nullptr)
            return "null";
        const ScriptingCorlibClasses& corlib = GetScriptingCorlibClasses();
        const ScriptingClassPtr klass = GetScriptingObjectClass(value.Get());
        if (klass == corlib.m_Boolean)
            return Scripting::Unbox<Scripting::Bool>(value) ? "true" : "false";
        if (klass == corlib.m_Double)
        {
            char buffer[64];
            // Seventeen significant digits are enough to tell any two doubles apart, so a value
            // that is slightly off cannot look like the expected one.
            std::snprintf(buffer, sizeof buffer, "n:%.17g", Scripting::Unbox<double>(value));
            return buffer;
        }
        if (klass == corlib.m_String)
        {
            const auto* text = static_cast<const System::String*>(value.Get());
            std::string out = "\"";
            for (std::int32_t i = 0; i < text->GetLength(); ++i)
            {
                // The loop goes by UTF-16 units and not by characters, so a surrogate pair shows
                // as two escapes. Quotes and backslashes are printed as they are: the result is
                // meant for comparing, not for parsing.
                const char16_t c = text->GetChars()[i];
                if (c >= 0x20 && c < 0x7f)
                    out.push_back(char(c));
                else
                {
                    // The longest output is a backslash, the letter u and four hex digits, which
                    // is seven bytes with the closing zero.
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
                    out += buffer;
                }
            }
            return out + "\"";
        }
        if (const auto list = RBJson::AsArray(value))
        {
            std::string out = "[";
            for (std::int32_t i = 0; i < list->Count(); ++i)
                out += (i > 0 ? " " : "") + Describe((*list)[i]);
            return out + "]";
        }
        if (const auto map = RBJson::AsObject(value))
        {
            std::string out = "{";
            bool first = true;
            map->ForEach([&](const StringRef& key, const ObjectRef& member) {
                out += (first ? "" : " ") + Scripting::ToUTF8(key) + "=" + Describe(member);
                first = false;
            });
            return out + "}";
        }
        // Values of other classes, such as a boxed integer, end up here. The reader's tables do
        // not expect them, but the writer test describes such values in its failure messages.
        return "?";
    }

    // The text is handed over in UTF-16 units, without a detour through UTF-8.
    StringRef Units(const std::u16string& text)
    {
        return Scripting::NewString(std::u16string_view(text));
    }

    class RBJsonTest : public AdTests::AdClientTest
    {
    };
}

TEST_F(RBJsonTest, ReadsLenientlyAndReportsFailuresOnlyThroughTheFlag)
{
    struct Case
    {
        std::u16string text;
        std::string value;
        bool success;
    };
    const std::vector<Case> cases = {
        {u"", "null", false},
        {u" \t\r\n", "null", false},
        {u"  true ", "true", true},
        {u"True", "null", false},
        {u"nul", "null", false},
        {u"null", "null", true},
        {u"{\"a\":1,\"a\":2}", "{a=n:2}", true},
        {u"{\"a\":1", "null", false},
        {u"{1:2}", "null", false},
        {u"{,\"a\":1,,\"b\":2,,}", "{a=n:1 b=n:2}", true},
        {u"{\"a\":1 \"b\":2}", "{a=n:1 b=n:2}", true},
        {u"[1 2]", "[n:1 n:2]", true},
        {u"[,1,]", "[n:1]", true},
        {u"[1, x]", "null", false},
        {u"12abc", "n:12", true},
        {u"{} x", "{}", true},
        {u"-.5", "n:-0.5", true},
        {u"1e5", "n:100000", true},
        {u"5-", "n:-5", true},
        {u"--5", "n:0", false},
        {u"1.2.3", "n:0", false},
        {u"-", "n:0", false},
        {u"1e400", "n:0", false},
        {u"\"\\u0041\"", "\"A\"", true},
        {u"\"\\uD83D\\uDE00\"", "\"\\uD83D\\uDE00\"", true},
        {u"\"\\u00G1\"", "\"\"", false},
        {u"\"\\u41", "null", false},
        {u"\"\\u 41 \"", "\"A\"", true},
        {u"\"a\\qb\"", "\"ab\"", true},
        {u"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\"\\/\\u0008\\u000C\\u000A\\u000D\\u0009\"", true},
        {u"\"open", "null", false},
        {u"\"\\u0001\"", "\"\\u0001\"", true},
        {u"[\"\\u0041\", {\"k\": [true, false, null]}]", "[\"A\" {k=[true false null]}]", true},
    };
    for (const Case& c : cases)
    {
        Scripting::Bool success = false;
        const ObjectRef value = RBJson::Deserialize(Units(c.text), success);
        EXPECT_EQ(Describe(value), c.value) << Scripting::ToUTF8(Units(c.text));
        EXPECT_EQ(bool(success), c.success) << Scripting::ToUTF8(Units(c.text));
    }
    // The flag starts false so that the check below proves it was set. Null text counts as a
    // success with a null value, while empty text in the table above is a failure.
    Scripting::Bool success = false;
    EXPECT_EQ(RBJson::Deserialize(nullptr, success), nullptr);
    EXPECT_TRUE(success);
}

TEST_F(RBJsonTest, NestingPastTheLimitFailsInsteadOfExhaustingTheStack)
{
    // The brackets are never closed, so the reader would go down one level for each of the 100000
    // if nothing stopped it.
    const std::u16string deep(100000, u'[');
    Scripting::Bool success = true;
    EXPECT_EQ(RBJson::Deserialize(Units(deep), success), nullptr);
    EXPECT_FALSE(success);

    // Exactly kMaxDepth levels are still accepted, so the limit itself counts as allowed.
    std::u16string fits(RBJson::kMaxDepth, u'[');
    fits += std::u16string(RBJson::kMaxDepth, u']');
    EXPECT_NE(RBJson::Deserialize(Units(fits), success), nullptr);
    EXPECT_TRUE(success);
    // A list that holds itself cannot be written.
    const Ref<AdScripts::JsonArray> loop = RBJson::NewArray();
    // The list now holds a reference to itself, so walking it never reaches an end by itself. The
    // writer has to give up and answer null.
    loop->Add(loop);
    EXPECT_EQ(RBJson::Serialize(loop), nullptr);
}

TEST_F(RBJsonTest, WritesCompactTextInTheGeneralNumberForm)
{
    using Scripting::Box;
    const auto text = [](const char* utf8) { return ObjectRef(Scripting::NewString(utf8)); };
    const Ref<AdScripts::JsonArray> mixed = RBJson::NewArray();
    mixed->Add(RBJson::BoxNumber(1));
    mixed->Add(text("a"));
    mixed->Add(RBJson::BoxBool(true));
    const Ref<AdScripts::JsonObject> single = RBJson::NewObject();
    single->Add(Scripting::NewString("a"), RBJson::BoxNumber(0.1));
    const Ref<AdScripts::JsonArray> unsupported = RBJson::NewArray();
    unsupported->Add(ObjectRef(RBJson::NewObject()));
    // An object of the codec's own class has no JSON form. It stands behind a valid element, so
    // the case shows that one bad element makes the whole result null and no partial text is
    // returned.
    unsupported->Add(ObjectRef(static_cast<System::Object*>(NewScriptingObject(RBJson::s_ScriptingClass))));

    struct Case
    {
        ObjectRef value;
        const char* json;
    };
    // Numbers are written with up to 15 significant digits, so 0.1 + 0.2 comes out as 0.3. The
    // plain form holds down to 0.0001, and 0.00001 becomes 1E-05. The largest 64-bit unsigned
    // value gets the same rounding and loses its last digits. In strings a slash and letters
    // beyond ASCII stay as they are, while control characters are escaped.
    const std::vector<Case> cases = {
        {nullptr, "null"},
        {mixed, "[1, \"a\", true]"},
        {single, "{\"a\":0.1}"},
        {ObjectRef(RBJson::NewObject()), "{}"},
        {ObjectRef(RBJson::NewArray()), "[]"},
        {text("\t\xC3\xA9\x01\"\\/"), "\"\\t\xC3\xA9\\u0001\\\"\\\\/\""},
        {RBJson::BoxNumber(1e20), "1E+20"},
        {RBJson::BoxNumber(0.00001), "1E-05"},
        {RBJson::BoxNumber(0.0001), "0.0001"},
        {RBJson::BoxNumber(123456789012345678.0), "1.23456789012346E+17"},
        {RBJson::BoxNumber(0.1 + 0.2), "0.3"},
        {RBJson::BoxNumber(-2.5), "-2.5"},
        {RBJson::BoxNumber(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {RBJson::BoxNumber(-std::numeric_limits<double>::infinity()), "-Infinity"},
        {Box(std::int32_t(-7)), "-7"},
        {Box(std::uint64_t(18446744073709551615ull)), "1.84467440737096E+19"},
        {Box(std::uint8_t(200)), "200"},
        {Box(1.5f), "1.5"},
        {unsupported, nullptr},
        {Box(char16_t(u'x')), nullptr},
    };
    for (const Case& c : cases)
    {
        const StringRef json = RBJson::Serialize(c.value);
        if (c.json == nullptr)
            EXPECT_EQ(json, nullptr) << Describe(c.value);
        else
            EXPECT_EQ(AdTests::Utf8(json), c.json) << Describe(c.value);
    }

    // What is written reads back, the escaped control character included.
    Scripting::Bool success = false;
    const ObjectRef back = RBJson::Deserialize(RBJson::Serialize(mixed), success);
    EXPECT_TRUE(success);
    EXPECT_EQ(Describe(back), "[n:1 \"a\" true]");
    EXPECT_EQ(Describe(RBJson::Deserialize(RBJson::Serialize(text("\x01")), success)), "\"\\u0001\"");
    // The writer puts out NaN as a bare word, which the reader does not accept, so this value does
    // not survive the round trip and the flag turns false.
    EXPECT_EQ(Describe(RBJson::Deserialize(RBJson::Serialize(RBJson::BoxNumber(std::nan(""))), success)), "null");
    EXPECT_FALSE(success);
}

TEST_F(RBJsonTest, LaysOutBracketsAndSeparatorsOutsideStrings)
{
    struct Case
    {
        const char* json;
        const char* laidOut;
    };
    // A comma gives a line break, two spaces for each open level and one space more, so in "[1,2]"
    // the 2 has three spaces before it. White space after a comma or colon in the source is not
    // carried over, while the space before a colon is kept. Empty brackets stay on one line, and a
    // bracket behind an escaped quote still counts as part of its string.
    const std::vector<Case> cases = {
        {"{}", "{}"},
        {"[]", "[]"},
        {"{\"a\":[1, 2]}", "{\n  \"a\": [\n    1,\n     2\n  ]\n}"},
        {"{\"a\":\"x, y: [z]\"}", "{\n  \"a\": \"x, y: [z]\"\n}"},
        {"{\"a\":\"q\\\"{\", \"b\":1}", "{\n  \"a\": \"q\\\"{\",\n   \"b\": 1\n}"},
        {"[1,2]", "[\n  1,\n   2\n]"},
        {"{\"a\" :  1,\n\"b\":2}", "{\n  \"a\" : 1,\n   \"b\": 2\n}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdTests::Utf8(RBJson::PrettyPrint(Scripting::NewString(c.json))), c.laidOut) << c.json;

    EXPECT_EQ(AdTests::Raised([] { RBJson::PrettyPrint(nullptr); }).rfind("ArgumentNullException", 0), 0u);
    // The closing bracket has no opening one, so the level would fall below zero; the call raises
    // instead of returning text.
    EXPECT_EQ(AdTests::Raised([] { RBJson::PrettyPrint(Scripting::NewString("1]")); })
                  .rfind("ArgumentException", 0),
              0u);
}
