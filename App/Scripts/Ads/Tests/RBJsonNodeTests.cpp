// The ad client's JSON node tree: parsing by top-level commas, the kinds a
// node turns into, typed reads, merging, printing with its depth limit, and
// the text map and form it converts to.

#include "App/Scripts/Ads/RBJsonNode.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Scripts/EngineApi/Core/WWW.h"

#include <cmath>

namespace
{
    using AdScripts::RBJsonNode;
    using Kind = RBJsonNode::Kind;
    using NodeRef = RBJsonNode::NodeRef;
    using Scripting::NewString;

    NodeRef Parse(const char* json, bool strict = false)
    {
        return RBJsonNode::Parse(NewString(json), strict);
    }

    std::string Compact(const NodeRef& node)
    {
        return AdTests::Utf8(node->ToText());
    }

    // The name list is read without a null test, so the node passed in must have one, as an object
    // does.
    std::string Names(const NodeRef& node)
    {
        std::string joined;
        for (std::int32_t i = 0; i < node->names->Count(); ++i)
            joined += (i > 0 ? "," : "") + AdTests::Utf8((*node->names)[i]);
        return joined;
    }

    class RBJsonNodeTest : public AdTests::AdClientTest
    {
    };
}

TEST_F(RBJsonNodeTest, ParsesByTopLevelCommasAndPrintsBack)
{
    // The commas inside the array and inside "x, y" must not split the outer object. If they did,
    // the names compared below would not come out as five.
    const NodeRef node = Parse(R"( {"a": 1, "b": [2, 3], "c": {"d": "x, y"}, "e": true, "f": null} )");
    ASSERT_EQ(node->kind, Kind::Object);
    EXPECT_EQ(Names(node), "a,b,c,e,f");
    EXPECT_EQ(node->Member(NewString("a"))->kind, Kind::Number);
    EXPECT_EQ(node->Member(NewString("b"))->Count(), 2);
    EXPECT_EQ(Compact(node), R"({"a":1,"b":[2,3],"c":{"d":"x, y"},"e":true,"f":null})");
    EXPECT_EQ(AdTests::Utf8(node->ToText(true)),
              "{\n\t\"a\":1,\n\t\"b\":[\n\t\t2,\n\t\t3\n\t],\n\t\"c\":{\n\t\t\"d\":\"x, y\"\n\t},\n\t\"e\":true,\n\t\"f\":null\n}");

    struct Case
    {
        const char* json;
        Kind kind;
        std::string printed;
    };
    // "1,000" is one number because the comma counts as a digit separator, while "[1 2]" has no
    // comma to split at and its single child "1 2" is no number, so it becomes null. 12345678
    // prints with seven significant digits, as a single-precision value does. A lone quote reads
    // as an empty string, and "\n" inside a string stays two characters and prints back unchanged.
    const std::vector<Case> cases = {
        {"TRUE", Kind::Bool, "true"},
        {" False ", Kind::Bool, "false"},
        {"NULL", Kind::Null, "null"},
        {"", Kind::Null, "null"},
        {"\"raw \\n text\"", Kind::String, "\"raw \\n text\""},
        {"\"", Kind::String, "\"\""},
        {"-2.5e2", Kind::Number, "-250"},
        {"1,000", Kind::Number, "1000"},
        {"0.1", Kind::Number, "0.1"},
        {"12345678", Kind::Number, "1.234568E+07"},
        {"-Infinity", Kind::Number, "-Infinity"},
        {"NaN", Kind::Number, "NaN"},
        {"[]", Kind::Array, "[]"},
        {"{}", Kind::Object, "{}"},
        {"[1 2]", Kind::Array, "[null]"},
    };
    for (const Case& c : cases)
    {
        const NodeRef parsed = Parse(c.json);
        EXPECT_EQ(parsed->kind, c.kind) << c.json;
        EXPECT_EQ(Compact(parsed), c.printed) << c.json;
    }
    EXPECT_TRUE(std::isinf(Parse("-Infinity")->AsFloat()) && Parse("-Infinity")->AsFloat() < 0);
    // The largest single-precision value is about 3.4e38, so 1e39 raises instead of turning into
    // infinity, although infinity written as a word is accepted.
    EXPECT_EQ(AdTests::Raised([] { Parse("1e39"); }), "OverflowException: Value was either too large or too small for a Single.");
}

TEST_F(RBJsonNodeTest, AnEscapedQuoteKeepsTheMembersAfterIt)
{
    // If the escaped quotes ended the string, the comma after "hi" would count as a top-level one
    // and cut the value in two, and "b" would no longer be the second name.
    const NodeRef node = Parse(R"({"a": "say \"hi\", then go", "b": 2})");
    ASSERT_EQ(node->kind, Kind::Object);
    EXPECT_EQ(Names(node), "a,b");
    // The stored text keeps its backslashes. Escapes are not decoded on reading, and the printer
    // writes the text back as it is stored, which makes the round trip exact.
    EXPECT_EQ(AdTests::Utf8(node->Member(NewString("a"))->text), R"(say \"hi\", then go)");
    EXPECT_EQ(node->Member(NewString("b"))->AsFloat(), 2.0f);
    EXPECT_EQ(Compact(node), R"({"a":"say \"hi\", then go","b":2})");
}

TEST_F(RBJsonNodeTest, MalformedTextStaysNullWithOneWarning)
{
    const NodeRef bare = Parse("word");
    EXPECT_EQ(bare->kind, Kind::Null);
    EXPECT_EQ(LinesWith("[RBJsonNode] Improper JSON: word").size(), 1u);
    const NodeRef strict = Parse("word", true);
    EXPECT_EQ(strict->kind, Kind::Null);
    EXPECT_EQ(LinesWith("[RBJsonNode] A strict parse wants an object or an array").size(), 1u);
    EXPECT_EQ(Parse("[1]", true)->Count(), 1);
    // Null text still gives a node of the null kind, so a caller can read its kind without testing
    // the result first.
    EXPECT_EQ(RBJsonNode::Parse(nullptr, true)->kind, Kind::Null);
}

TEST_F(RBJsonNodeTest, ChangingAMemberOrAChildTurnsTheNodesKind)
{
    const NodeRef array = Parse("[1, 2]");
    // Adding a named member turns the array into an object, and the children already there take
    // their indexes "0" and "1" as names.
    array->AddMember(NewString("x"), true);
    EXPECT_EQ(array->kind, Kind::Object);
    EXPECT_EQ(Names(array), "0,1,x");
    EXPECT_EQ(Compact(array), R"({"0":1,"1":2,"x":true})");

    // Duplicate names are all kept and a lookup finds the first. Replacing takes out that first
    // one and appends the new value at the end: a=1, b=2, a=3 becomes b=2, a=3, a=9. Deleting also
    // takes the first match, so the 9 is what remains.
    const NodeRef node = Parse(R"({"a": 1, "b": 2, "a": 3})");
    EXPECT_EQ(node->Member(NewString("a"))->AsFloat(), 1.0f);
    node->ReplaceMember(NewString("a"), std::int32_t(9));
    EXPECT_EQ(Compact(node), R"({"b":2,"a":3,"a":9})");
    node->ReplaceMember(NewString("new"), 0.5f);
    EXPECT_EQ(Compact(node), R"({"b":2,"a":3,"a":9,"new":0.5})");
    node->DeleteMember(NewString("a"));
    EXPECT_EQ(Compact(node), R"({"b":2,"a":9,"new":0.5})");
    // Adding an empty reference is ignored, so the count stays at three.
    node->AddMember(NewString("gone"), RBJsonNode::NodeRef());
    EXPECT_EQ(node->Count(), 3);

    const NodeRef number = RBJsonNode::NewNumber(4.0f);
    // Appending to a number turns it into an array that holds just the new child; the 4 is not
    // carried over.
    number->Append(NewString("t"));
    EXPECT_EQ(Compact(number), "[\"t\"]");
    const NodeRef object = Parse(R"({"k": 1})");
    // In the other direction an object loses its names but keeps its children in order, so {"k":1}
    // becomes [1,false].
    object->Append(false);
    EXPECT_EQ(object->kind, Kind::Array);
    EXPECT_EQ(Compact(object), "[1,false]");
    // Reading past the end gives null and writing past the end changes nothing, so index 7 below
    // neither grows the list nor raises.
    EXPECT_EQ(object->Item(5), nullptr);
    object->set_Item(1, RBJsonNode::MakeText(NewString("z")));
    object->set_Item(7, RBJsonNode::MakeNull());
    EXPECT_EQ(Compact(object), "[1,\"z\"]");

    const NodeRef taker = Parse("[0]");
    // The node takes the other's kind but keeps its own child, so the count is 2: the 0 it had and
    // the member "m".
    taker->TakeOver(Parse(R"({"m": 1})"));
    EXPECT_EQ(taker->kind, Kind::Object);
    EXPECT_EQ(taker->Count(), 2);
    taker->Reset();
    EXPECT_EQ(Compact(taker), "null");
    EXPECT_EQ(taker->Count(), 0);

    // Lists a node does not have are errors.
    EXPECT_EQ(AdTests::Raised([] { RBJsonNode::NewBool(true)->DeleteMember(NewString("a")); }).rfind("NullReferenceException", 0), 0u);
    EXPECT_EQ(AdTests::Raised([] { RBJsonNode::New()->Item(0); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(RBJsonNodeTest, TypedReadsTruncateAndReportWhatIsMissing)
{
    const NodeRef node = Parse(R"({"up": 2.9, "down": -2.9, "t": "x", "flag": true})");
    std::int32_t integer = 7;
    std::uint32_t unsignedValue = 7;
    // Reads cut toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would give -3.
    // Read as unsigned, the negative value gives 0. The outputs start at 7 so that a read which
    // wrote nothing would show.
    EXPECT_TRUE(node->TryRead(NewString("up"), integer));
    EXPECT_EQ(integer, 2);
    EXPECT_TRUE(node->TryRead(NewString("down"), integer));
    EXPECT_EQ(integer, -2);
    EXPECT_TRUE(node->TryRead(NewString("down"), unsignedValue));
    EXPECT_EQ(unsignedValue, 0u);
    Scripting::Bool flag = false;
    EXPECT_TRUE(node->TryRead(NewString("flag"), flag));
    EXPECT_TRUE(flag);
    // The member's kind plays no part: a number's flag is false.
    EXPECT_TRUE(node->TryRead(NewString("up"), flag));
    EXPECT_FALSE(flag);
    Scripting::StringRef text;
    EXPECT_TRUE(node->TryRead(NewString("t"), text));
    EXPECT_EQ(AdTests::Utf8(text), "x");

    std::vector<std::string> missing;
    const auto told = Scripting::NewClosureDelegate<RBJsonNode::MissingCallback>(
        [&missing](Scripting::StringRef name) { missing.push_back(AdTests::Utf8(name)); });
    float value = 3.0f;
    // With a callback the output keeps its old value and the callback gets the name. With a
    // fallback value, as in the next call, the output is overwritten, but the result is still
    // false.
    EXPECT_FALSE(node->TryRead(NewString("none"), value, told));
    EXPECT_EQ(value, 3.0f);
    EXPECT_FALSE(node->TryRead(NewString("none"), value, 8.5f));
    EXPECT_EQ(value, 8.5f);
    // An array's children have no names, so "0" is reported missing even though there is a child
    // at that index.
    EXPECT_FALSE(Parse("[1]")->TryRead(NewString("0"), integer, told));
    // A null callback for the found case is accepted here, as the member is absent. The list below
    // holds "none" once, because the call with a fallback had no callback to tell.
    node->VisitMember(NewString("absent"), nullptr, told);
    EXPECT_EQ(missing, (std::vector<std::string>{"none", "0", "absent"}));

    int found = 0;
    node->VisitMember(NewString("t"), Scripting::NewClosureDelegate<RBJsonNode::FoundCallback>([&found](NodeRef) { ++found; }),
                      told);
    EXPECT_EQ(found, 1);
}

TEST_F(RBJsonNodeTest, MergingAddsReplacesAndRefusesLongerArrays)
{
    const NodeRef left = Parse(R"({"a": 1, "o": {"x": 1}, "list": [1, {"k": 1}]})");
    // Members of the same name are merged by kind. The objects under "o" are joined, and the
    // arrays, equal in length, are merged child by child: 1 becomes 5, and the inner object gets
    // the new k and n. The number "a" is replaced, which moves it behind "list", and "new" is
    // added last.
    left->Merge(Parse(R"({"a": 2, "o": {"y": 2}, "list": [5, {"k": 2, "n": 3}], "new": "z"})"));
    EXPECT_EQ(Compact(left), R"({"o":{"x":1,"y":2},"list":[5,{"k":2,"n":3}],"a":2,"new":"z"})");

    const NodeRef shorter = Parse("[1, 2]");
    // The longer array is refused as a whole: not even the first two children are taken over.
    shorter->Merge(Parse("[3, 4, 5]"));
    EXPECT_EQ(Compact(shorter), "[1,2]");
    EXPECT_EQ(LinesWith("[RBJsonNode] An array cannot take a longer array's children").size(), 1u);
    // Children of other kinds stay.
    const NodeRef mixed = Parse("[1, \"a\"]");
    // Children are paired by index. 1 and "b" differ in kind, so the 1 stays, while "a" and "c"
    // are both strings and the second replaces the first.
    mixed->Merge(Parse("[\"b\", \"c\"]"));
    EXPECT_EQ(Compact(mixed), "[1,\"c\"]");
    const NodeRef empty = RBJsonNode::New();
    empty->Merge(Parse("[7]"));
    EXPECT_EQ(Compact(empty), "[7]");

    const NodeRef clone = left->Clone();
    // Replacing a member changes the clone's member list, so the source would lose its 2 if the
    // two shared that list.
    clone->ReplaceMember(NewString("a"), std::int32_t(0));
    EXPECT_EQ(left->Member(NewString("a"))->AsFloat(), 2.0f);
}

TEST_F(RBJsonNodeTest, PrintingPastTheDepthLimitCutsEachDeepPartOnce)
{
    const NodeRef root = RBJsonNode::MakeArray();
    NodeRef inner = root;
    // With the root this makes 1006 nested arrays. The printer opens the root and 1000 levels
    // below it, hence 1001 brackets, and logs the cut once.
    for (int i = 0; i < 1005; ++i)
    {
        const NodeRef next = RBJsonNode::MakeArray();
        inner->Append(next);
        inner = next;
    }
    const std::string printed = Compact(root);
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '['), 1001);
    EXPECT_EQ(LinesWith("[RBJsonNode] The tree is nested deeper than 1000 levels").size(), 1u);

    // Text nested that deep parses down to the limit and no further.
    log.Clear();
    const NodeRef parsed = Parse((std::string(5000, '[') + std::string(5000, ']')).c_str());
    EXPECT_EQ(parsed->kind, Kind::Array);
    EXPECT_EQ(LinesWith("[RBJsonNode] The tree is nested deeper than 1000 levels").size(), 1u);
}

TEST_F(RBJsonNodeTest, TextMapsAndFormsTakeTheScalarMembers)
{
    const NodeRef node = Parse(R"({"s": "q\"x", "n": 1.5, "b": true, "o": {}, "z": null})");
    const auto map = node->ToTextMap();
    ASSERT_NE(map, nullptr);
    // The string, the number and the bool are taken; the empty object and the null are left out,
    // with one log line for each of the two.
    EXPECT_EQ(map->Count(), 3);
    EXPECT_EQ(AdTests::Utf8(map->get_Item(NewString("s"))), "q\\\"x");
    EXPECT_EQ(AdTests::Utf8(map->get_Item(NewString("n"))), "1.5");
    // The map holds a bool as "True", while the form further down sends "true", so the two
    // conversions are not interchangeable.
    EXPECT_EQ(AdTests::Utf8(map->get_Item(NewString("b"))), "True");
    EXPECT_EQ(LinesWith("[RBJsonNode] The member ").size(), 2u);
    EXPECT_EQ(Parse("[1]")->ToTextMap(), nullptr);
    EXPECT_EQ(LinesWith("[RBJsonNode] Only an object makes a text map").size(), 1u);
    // A node may hold a name twice, but a dictionary may not, so the conversion raises at the
    // second "a" and no value is dropped silently.
    EXPECT_EQ(AdTests::Raised([] { Parse(R"({"a": 1, "a": 2})")->ToTextMap(); }),
              "ArgumentException: An item with the same key has already been added.");

    const auto form = RBJsonNode::ToForm(Parse(R"({"s": "a b", "n": 2})"));
    const auto data = form->get_data();
    // The data is a byte array with a length and is not taken to end in a zero, so the text is
    // built from pointer and length.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), std::size_t(data.Length())), "s=a+b&n=2");
    // An array has no names to send, so its indexes serve as the field names.
    const auto list = RBJsonNode::ToForm(Parse(R"(["x", true])"));
    const auto listData = list->get_data();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(listData.Data()), std::size_t(listData.Length())), "0=x&1=true");

    // A node built from a text map keeps its order.
    const auto texts = Scripting::NewDictionary<Scripting::StringRef, Scripting::StringRef>();
    texts->Add(NewString("k1"), NewString("v1"));
    texts->Add(NewString("k2"), NewString("v2"));
    const NodeRef built(static_cast<RBJsonNode*>(NewScriptingObject(RBJsonNode::s_ScriptingClass)));
    // The object is created first and then filled by an explicit call of its constructor, which
    // here is the one that takes a text map.
    built->Construct(texts);
    EXPECT_EQ(Compact(built), R"({"k1":"v1","k2":"v2"})");
}
