/*
 * Checks the type tree code from four sides: the table of common strings, building and walking
 * trees in memory, reading trees from hand-made bytes, and writing them back. Tests on bytes go
 * through Read, which wraps ReadTypeTree and can report how far the cursor moved. Most expected
 * offsets and sizes are written out as numbers, so a change of the string list or of a byte layout
 * shows up here as a failure. The last test starts from the same FlagsBlob bytes that an earlier
 * one checks field by field.
 */
#include "Runtime/Serialization/TypeTree.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Serialization/CommonStringTable.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Offsets of common names, worked out by hand: the sum of (length + 1) of
// all names before them in the list.
constexpr std::uint32_t kBase = 0x80000037;      // 55
// The top bit marks an offset into the common buffer; without it the offset counts into the tree's
// own string buffer. So 0x8000004C is byte 0x4C = 76 of the common buffer, while a plain 0 in a
// node means the first local string.
constexpr std::uint32_t kBool = 0x8000004C;      // 76
constexpr std::uint32_t kInt = 0x800000DE;       // 222
constexpr std::uint32_t kEnabled = 0x8000015D;   // 349 "m_Enabled"
constexpr std::uint32_t kIndex = 0x80000183;     // 387 "m_Index"
constexpr std::uint32_t kIsStatic = 0x80000195;  // 405 "m_IsStatic"
constexpr std::uint32_t kSInt32 = 0x80000327;    // 807
constexpr std::uint32_t kEmpty = 0x80000412;     // 1042, the final empty string

// Runs ReadTypeTree over the whole vector. The call advances the cursor, so its distance from the
// start is the number of bytes used; it is reported after a failed read as well as after a good
// one.
bool Read(TypeTree& tree, const std::vector<std::uint8_t>& bytes, int version, bool swap,
          std::size_t* consumed = nullptr)
{
    const std::uint8_t* cursor = bytes.data();
    const bool ok = ReadTypeTree(tree, cursor, bytes.data() + bytes.size(), version, swap);
    if (consumed != nullptr)
        *consumed = std::size_t(cursor - bytes.data());
    return ok;
}

// The blob of a small class: Base (Flags) { bool m_Enabled; bool m_IsStatic;
// align; int m_Index; } with "Flags" the only local string.
ByteBuilder FlagsBlob(bool bigEndian)
{
    ByteBuilder b(bigEndian);
    // The header takes 8 bytes and each node 24, so the blob has 8 + 4 * 24 + 6 = 110 bytes. The 6
    // is "Flags" with its terminator and must follow any change of that string.
    b.U32(4).U32(6);                                  // node count, string buffer size
    // The second argument is the level, the fourth and fifth are the type and name offsets, then
    // come byte size, index and meta flag. Type 0 is local offset 0, the string "Flags".
    b.Node(1, 0, 0, 0, kBase, 6, 0, 0x8000);          // root: 1 + 1 + 4 bytes, a child aligns
    b.Node(1, 1, 0, kBool, kEnabled, 1, 1, 0);
    b.Node(1, 1, 0, kBool, kIsStatic, 1, 2, 0x4000);  // align after it
    b.Node(1, 1, 0, kInt, kIndex, 4, 3, 0);
    b.CString("Flags");
    return b;
}
} // namespace

// Blob layouts store these offsets as plain numbers. A string inserted, removed or renamed in the
// list would move the ones behind it, and existing data would then resolve to other names.
TEST(CommonStrings, OffsetsAreTheFormatsCheckpoints)
{
    const struct
    {
        const char* name;
        std::uint32_t offset;
    } kCases[] = {
        {"AABB", 0},           {"Array", 49},        {"int", 222},
        {"m_Name", 427},       {"PPtr<Object>", 633}, {"SInt32", 807},
        {"string", 840},       {"UInt32", 914},      {"unsigned int", 934},
        {"m_ScriptingClassIdentifier", 1015},         {"", 1042},
    };
    for (const auto& c : kCases)
    {
        // The result carries the common bit, so "AABB" at offset 0 comes back as 0x80000000 and
        // cannot be mistaken for local offset 0.
        EXPECT_EQ(GetCommonStringOffset(c.name), c.offset | kCommonStringBit) << c.name;
        EXPECT_STREQ(kCommonStringBuffer + c.offset, c.name);
    }
    // The last name starts at 1015 and has 26 characters, so byte 1041 is its terminator; byte
    // 1042 is the empty string's own.
    EXPECT_EQ(kCommonStringBuffer[1041], 0);
    EXPECT_EQ(kCommonStringBuffer[1042], 0);
    // Matching is case-sensitive: "int" is common, "Int" is not. A miss gives all bits set.
    EXPECT_EQ(GetCommonStringOffset("Int"), 0xFFFFFFFFu);
}

TEST(CommonStrings, TableFindsEveryNameByContent)
{
    // The table is fetched only after the init callbacks have run, and the ASSERT ends the test
    // before a null table could be used.
    RunInitCallbacks();
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Lookup(nullptr), nullptr);
    EXPECT_EQ(table->Lookup("not common"), nullptr);
    EXPECT_EQ(CommonStringHash("int"), 28756u);
    // Every string of the buffer, found from a copy; a pointer into the
    // buffer comes back unchanged.
    for (const char* p = kCommonStringBuffer; p < kCommonStringBuffer + kCommonStringBufferSize;
         p += std::strlen(p) + 1)
    {
        // The copy lies at another address, so only a comparison of contents can find it.
        const std::string copy(p);
        EXPECT_EQ(table->Lookup(copy.c_str()), p) << copy;
        EXPECT_EQ(table->Lookup(p), p);
    }
    // The table also started the optional modules (the GI manager, with its
    // hook on every loaded scene): the player's quit list stops them, so
    // later tests meet none.
    GlobalCallbacks::Get().playerCleanup.Invoke();
}

TEST(TypeTree, NamesInternIntoCommonOrLocalStrings)
{
    TypeTree tree;
    EXPECT_EQ(tree.GetStringOffset("int"), kInt);
    EXPECT_EQ(tree.GetStringOffset("SInt32"), kSInt32);
    EXPECT_EQ(tree.GetStringOffset(""), kEmpty);
    // "MyField" takes 7 + 1 bytes at offset 0, and asking again returns the same 0 without storing
    // it twice. "Other" follows at 8 and takes 6 bytes, which gives the 14 below; the common names
    // before it add nothing.
    EXPECT_EQ(tree.GetStringOffset("MyField"), 0u);
    EXPECT_EQ(tree.GetStringOffset("MyField"), 0u);
    EXPECT_EQ(tree.GetStringOffset("Other"), 8u);
    EXPECT_EQ(tree.StringBuffer().size(), 14u);
    EXPECT_STREQ(tree.GetString(8), "Other");
    EXPECT_STREQ(tree.GetString(kInt), "int");
    // Offset 100 lies beyond the 14 local bytes and reads as an empty string.
    EXPECT_STREQ(tree.GetString(100), "");
}

TEST(TypeTree, IteratorsWalkTheDepthFirstOrder)
{
    // root { a { a1, a2 { deep } }, b, c { c1 } }
    TypeTree tree;
    // Every node is added after the complete subtree of the sibling before it, so the calls follow
    // depth-first order. Iterators taken early are used again after later additions and must
    // therefore survive the growth of the tree.
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator a = tree.AddChildNode(root);
    const TypeTreeIterator a1 = tree.AddChildNode(a);
    const TypeTreeIterator a2 = tree.AddChildNode(a);
    const TypeTreeIterator deep = tree.AddChildNode(a2);
    const TypeTreeIterator b = tree.AddChildNode(root);
    const TypeTreeIterator c = tree.AddChildNode(root);
    const TypeTreeIterator c1 = tree.AddChildNode(c);
    const struct
    {
        TypeTreeIterator node;
        const char* name;
    } kNames[] = {{a, "a"}, {a1, "a1"}, {a2, "a2"}, {deep, "deep"}, {b, "b"}, {c, "c"}, {c1, "c1"}};
    // Names matter only to the path lookups at the end of the test.
    for (const auto& n : kNames)
        tree.SetName(n.node, n.name);

    EXPECT_EQ(root.Children(), a);
    EXPECT_EQ(a.Next(), b);
    EXPECT_EQ(b.Next(), c);
    EXPECT_TRUE(c.Next().IsNull());
    // The last child of a ends its siblings even though deeper nodes of a
    // later subtree follow.
    EXPECT_TRUE(a2.Next().IsNull());
    // The node after deep is b, two levels higher. A following node that is shallower must not be
    // taken for a sibling.
    EXPECT_TRUE(deep.Next().IsNull());
    EXPECT_EQ(a1.Last(), a2);
    EXPECT_EQ(root.Children().Last(), c);
    EXPECT_EQ(c1.Last(), c1);
    EXPECT_EQ(deep.Parent(), a2);
    EXPECT_EQ(c1.Parent(), c);
    EXPECT_EQ(b.Parent(), root);
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_TRUE(b.Children().IsNull());
    // A path starts at the children of the given node and names one level per part, so leaving out
    // a2 or repeating a finds nothing.
    EXPECT_EQ(FindNodeByPath(root, "a.a2.deep"), deep);
    EXPECT_EQ(FindNodeByPath(root, "c"), c);
    EXPECT_TRUE(FindNodeByPath(root, "a.deep").IsNull());
    EXPECT_TRUE(FindNodeByPath(root, "a.a").IsNull());
}

TEST(TypeTree, ByteOffsetsGrowOnlyAsFarAsSet)
{
    TypeTree tree;
    const TypeTreeIterator root = tree.Root();
    const TypeTreeIterator a = tree.AddChildNode(root);
    const TypeTreeIterator b = tree.AddChildNode(root);
    // a is the second node, so storing its offset needs two entries. The root before it is filled
    // with -1, and b, past the end of the array, reads as -1 without having an entry.
    tree.SetByteOffset(a, 16);
    EXPECT_EQ(tree.ByteOffsets().size(), 2u);
    EXPECT_EQ(root.GetByteOffset(), -1);
    EXPECT_EQ(a.GetByteOffset(), 16);
    EXPECT_EQ(b.GetByteOffset(), -1);
}

TEST(TypeTree, EqualityIgnoresArrayFlagIndexAndMostMetaFlags)
{
    // Two trees root { int x; float y } with one difference each.
    enum class Change
    {
        None,
        IsArray,
        Index,
        OtherMetaFlag,
        AlignFlag,
        ByteSize,
        Version,
        Name,
        Type,
        ExtraChild,
    };
    const struct
    {
        const char* name;
        Change change;
        bool equal;
    } kCases[] = {
        {"identical", Change::None, true},
        {"array flag", Change::IsArray, true},
        {"index", Change::Index, true},
        {"meta flag 0x8000", Change::OtherMetaFlag, true},
        {"meta flag 0x4000", Change::AlignFlag, false},
        {"byte size", Change::ByteSize, false},
        {"version", Change::Version, false},
        {"field name", Change::Name, false},
        {"type name", Change::Type, false},
        {"child count", Change::ExtraChild, false},
    };
    auto build = [](TypeTree& tree, Change change) {
        tree.SetType(tree.Root(), "Thing");
        tree.SetName(tree.Root(), "Base");
        const TypeTreeIterator x = tree.AddChildNode(tree.Root());
        tree.SetType(x, "int");
        // As local strings, "x" and "z" would both sit at offset 6, right behind "Thing" and its
        // terminator. Equality therefore has to compare the texts; comparing offsets of two
        // different trees would miss this change.
        tree.SetName(x, change == Change::Name ? "z" : "x");
        tree.GetNode(x).m_ByteSize = change == Change::ByteSize ? 8 : 4;
        tree.GetNode(x).m_Index = change == Change::Index ? 9 : 1;
        tree.GetNode(x).m_IsArray = change == Change::IsArray ? 1 : 0;
        tree.GetNode(x).m_Version = change == Change::Version ? 2 : 1;
        // 0x8001 differs from 0 in two bits that equality skips, while 0x4000 alone must make the
        // trees unequal.
        tree.GetNode(x).m_MetaFlag = change == Change::OtherMetaFlag ? 0x8001 : change == Change::AlignFlag ? 0x4000 : 0;
        const TypeTreeIterator y = tree.AddChildNode(tree.Root());
        tree.SetType(y, change == Change::Type ? "double" : "float");
        tree.SetName(y, "y");
        if (change == Change::ExtraChild)
            tree.SetName(tree.AddChildNode(tree.Root()), "extra");
    };
    TypeTree reference;
    build(reference, Change::None);
    for (const auto& c : kCases)
    {
        TypeTree other;
        build(other, c.change);
        EXPECT_EQ(IsTypeTreeEqual(reference.Root(), other.Root()), c.equal) << c.name;
        // With the arguments exchanged, the extra child is in the first tree instead of the
        // second; a walk that stops at the end of the shorter list would miss it in one direction.
        EXPECT_EQ(IsTypeTreeEqual(other.Root(), reference.Root()), c.equal) << c.name;
    }
}

TEST(TypeTree, BlobLayoutReadsNodesAndStrings)
{
    for (bool bigEndian : {false, true})
    {
        const ByteBuilder blob = FlagsBlob(bigEndian);
        TypeTree tree;
        std::size_t consumed = 0;
        // Swapping is requested exactly when the blob is big-endian, which fits a little-endian
        // host.
        ASSERT_TRUE(Read(tree, blob.Get(), 17, bigEndian, &consumed)) << bigEndian;
        // The cursor must end right behind the string buffer, because a caller continues reading
        // from there.
        EXPECT_EQ(consumed, blob.Size());
        ASSERT_EQ(tree.GetNodeCount(), 4u);
        const TypeTreeIterator root = tree.Root();
        EXPECT_STREQ(root.Type(), "Flags");
        EXPECT_STREQ(root.Name(), "Base");
        EXPECT_EQ(root.GetNode().m_ByteSize, 6);
        EXPECT_EQ(root.GetNode().m_MetaFlag, 0x8000u);
        // The second child differs from its neighbours in name, index and meta flag, so a reader
        // that slips by a field or a node is noticed.
        const TypeTreeIterator isStatic = root.Children().Next();
        EXPECT_STREQ(isStatic.Name(), "m_IsStatic");
        EXPECT_EQ(isStatic.GetNode().m_MetaFlag, 0x4000u);
        EXPECT_EQ(isStatic.GetNode().m_Index, 2);
        EXPECT_STREQ(isStatic.Next().Type(), "int");
        EXPECT_EQ(isStatic.Next().GetNode().m_Version, 1);
    }
}

TEST(TypeTree, BlobLayoutNeedsAllItsBytes)
{
    // Two nodes and ten string bytes take 8 + 48 + 10 = 66 bytes.
    ByteBuilder b;
    b.U32(2).U32(10);
    // Local offset 0 is "Name", the root's type. "abcd" follows its terminator at offset 5 and
    // names the child.
    b.Node(1, 0, 0, 0, kBase, -1, 0, 0);
    b.Node(1, 1, 0, kInt, 5, 4, 1, 0);
    b.CString("Name").CString("abcd");
    ASSERT_EQ(b.Size(), 66u);
    TypeTree tree;
    EXPECT_TRUE(Read(tree, b.Get(), 10, false));
    // Without the last byte only 9 of the 10 announced string bytes are present.
    std::vector<std::uint8_t> short65(b.Get().begin(), b.Get().end() - 1);
    TypeTree shortTree;
    EXPECT_FALSE(Read(shortTree, short65, 10, false));
    // A huge node count fails on the size, without allocating for it.
    ByteBuilder huge;
    // Only 12 bytes exist, against more than four billion announced nodes of 24 bytes each.
    huge.U32(0xFFFFFFFF).U32(0xFFFFFFFF).U32(0);
    TypeTree hugeTree;
    EXPECT_FALSE(Read(hugeTree, huge.Get(), 17, false));
}

TEST(TypeTree, DamagedBlobTreesAreRefused)
{
    // Every refused row departs from the well-formed one in a single column, so a failure points
    // at one check.
    const struct
    {
        const char* name;
        std::uint8_t level1;
        // The limits are tested at the first bad value: local offset 3 in a buffer of 3 bytes, and
        // common offset 0x413 = 1043, one past the final empty string at 1042.
        std::uint32_t name1;
        // The root below uses -1 and is accepted, so -2 is the first size to be refused.
        std::int32_t size1;
        const char* strings; // without the terminator of the last one
        std::uint32_t nodes;
    } kCases[] = {
        {"well formed", 1, 0, 4, "ab", 2},
        {"no root", 1, 0, 4, "ab", 0},
        {"level jumps by two", 2, 0, 4, "ab", 2},
        {"second root", 0, 0, 4, "ab", 2},
        {"local offset past buffer", 1, 3, 4, "ab", 2},
        {"common offset past buffer", 1, 0x80000413, 4, "ab", 2},
        {"byte size below -1", 1, 0, -2, "ab", 2},
        {"string without terminator", 1, 0, 4, nullptr, 2},
    };
    for (const auto& c : kCases)
    {
        ByteBuilder b;
        // "ab" takes 3 bytes with its terminator and 2 without. The announced size is thus right
        // in both forms, and the refusal has to come from the missing zero.
        const std::uint32_t stringSize = c.strings != nullptr ? 3 : 2;
        b.U32(c.nodes).U32(stringSize);
        // With a count of 0 no nodes are written, so the strings directly follow the header and
        // the sizes still agree; only the root is lacking.
        if (c.nodes > 0)
        {
            b.Node(1, 0, 0, kInt, kBase, -1, 0, 0);
            b.Node(1, c.level1, 0, kInt, c.name1, c.size1, 1, 0);
        }
        if (c.strings != nullptr)
            b.CString(c.strings);
        else
            b.U8('a').U8('b');
        TypeTree tree;
        // The row's name decides the expected result, so renaming "well formed" would reverse what
        // that row expects.
        EXPECT_EQ(Read(tree, b.Get(), 15, false), std::strcmp(c.name, "well formed") == 0) << c.name;
    }
}

TEST(TypeTree, RecursiveLayoutsByFormatVersion)
{
    // root "Thing" "Base" with one child "SInt32" "m_Index", in the three
    // field orders of the recursive layout.
    const struct
    {
        int version;
        bool bigEndian;
        // Version 2 has an additional word after the byte size, version 3 stores neither index nor
        // meta flag, and the other rows share one order. What version 3 leaves out must come back
        // as the defaults, index -1 and meta flag 0.
        std::int32_t expectedIndex;
        std::uint32_t expectedMeta;
    } kCases[] = {{2, false, 7, 0x4000}, {3, false, -1, 0}, {5, false, 7, 0x4000}, {9, true, 7, 0x4000},
                  {11, false, 7, 0x4000}};
    for (const auto& c : kCases)
    {
        ByteBuilder b(c.bigEndian);
        auto fields = [&](std::int32_t byteSize, std::int32_t index, std::uint32_t isArray, std::uint32_t version,
                          std::uint32_t meta, std::uint32_t children) {
            b.I32(byteSize);
            if (c.version == 2)
                b.U32(0xDEAD).I32(index).U32(isArray).U32(version).U32(meta);
            else if (c.version == 3)
                b.U32(isArray).U32(version);
            else
                b.I32(index).U32(isArray).U32(version).U32(meta);
            b.U32(children);
        };
        b.CString("Thing").CString("Base");
        fields(4, 0, 0, 3, 0, 1);
        b.CString("SInt32").CString("m_Index");
        // 0x101 and 0x10002 are wider than what the node keeps. The high bits must be dropped,
        // leaving 1 and 2, and must not make the read fail.
        fields(4, 7, 0x101, 0x10002, 0x4000, 0);
        TypeTree tree;
        std::size_t consumed = 0;
        ASSERT_TRUE(Read(tree, b.Get(), c.version, c.bigEndian, &consumed)) << c.version;
        EXPECT_EQ(consumed, b.Size());
        ASSERT_EQ(tree.GetNodeCount(), 2u);
        EXPECT_STREQ(tree.Root().Type(), "Thing");
        EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
        const TypeTreeIterator child = tree.Root().Children();
        // Old sized integer names become the common "int".
        EXPECT_EQ(child.GetNode().m_Type, kInt) << c.version;
        EXPECT_STREQ(child.Name(), "m_Index");
        EXPECT_EQ(child.GetNode().m_Index, c.expectedIndex) << c.version;
        EXPECT_EQ(child.GetNode().m_MetaFlag, c.expectedMeta) << c.version;
        EXPECT_EQ(child.GetNode().m_IsArray, 1) << c.version; // the low byte
        EXPECT_EQ(child.GetNode().m_Version, 2) << c.version; // the low 16 bits
        // This layout stores no level; it follows from how deeply the node is nested.
        EXPECT_EQ(child.GetNode().m_Level, 1);
    }
}

TEST(TypeTree, BlobKeepsSizedIntegerNames)
{
    ByteBuilder b;
    // A string buffer of 0 bytes is accepted, since both names of the node are common strings.
    b.U32(1).U32(0);
    b.Node(1, 0, 0, kSInt32, kBase, 4, 0, 0);
    TypeTree tree;
    ASSERT_TRUE(Read(tree, b.Get(), 10, false));
    EXPECT_STREQ(tree.Root().Type(), "SInt32");
}

TEST(TypeTree, RecursiveLayoutLimitsChildrenAndDepth)
{
    // A chain of nested nodes with the given child count at the last one.
    auto chain = [](int depth, std::uint32_t lastChildren) {
        ByteBuilder b;
        // Writes depth + 1 nodes, the root included: depth 49 makes 50 nodes and is accepted,
        // depth 50 makes 51 and is refused.
        for (int i = 0; i <= depth; ++i)
        {
            b.CString("T").CString("n");
            b.I32(-1).I32(i).U32(0).U32(1).U32(0).U32(i < depth ? 1 : lastChildren);
        }
        // Children of the last node, if any are asked for and accepted.
        for (std::uint32_t i = 0; i < lastChildren && lastChildren <= 5000; ++i)
            b.CString("int").CString("v").I32(4).I32(0).U32(0).U32(1).U32(0).U32(0);
        return b;
    };
    const struct
    {
        const char* name;
        int depth;
        // 5000 is the largest accepted count. 0xFFFFFFFF is -1 when taken as signed, and must not
        // pass a limit check by being smaller than 5000.
        std::uint32_t children;
        bool ok;
    } kCases[] = {
        {"5000 children", 0, 5000, true},      {"5001 children", 0, 5001, false},
        {"children -1", 0, 0xFFFFFFFF, false}, {"depth 49", 49, 0, true},
        {"depth 50", 50, 0, false},
    };
    for (const auto& c : kCases)
    {
        // Each row gets its own capture, so the message of a refused row cannot count for the next
        // one. Accepted rows must not log it at all.
        ScopedLogCapture log;
        const ByteBuilder b = chain(c.depth, c.children);
        TypeTree tree;
        EXPECT_EQ(Read(tree, b.Get(), 9, false), c.ok) << c.name;
        EXPECT_EQ(log.Contains("Fatal error while reading file. Header is invalid!"), !c.ok) << c.name;
    }
}

TEST(TypeTree, RecursiveLayoutStopsAtTheEndOfTheData)
{
    ByteBuilder b;
    // The root is complete and announces one child, but the child breaks off after its byte size,
    // the first of its six numbers.
    b.CString("Thing").CString("Base").I32(4).I32(0).U32(0).U32(1).U32(0).U32(1);
    b.CString("int").CString("x").I32(4);
    TypeTree tree;
    EXPECT_FALSE(Read(tree, b.Get(), 8, false));
    // A name running into the end of the data is cut there.
    std::vector<std::uint8_t> unterminated = {'a', 'b'};
    TypeTree cut;
    // "ab" is taken as the type name, and nothing is left for the rest of the node, so the read
    // must fail.
    EXPECT_FALSE(Read(cut, unterminated, 8, false));
}

TEST(TypeTree, WrittenLayoutsMatchTheReadOnes)
{
    // The blob writer reproduces the hand-made bytes, and every layout reads
    // back into an equal tree.
    TypeTree flags;
    ASSERT_TRUE(Read(flags, FlagsBlob(false).Get(), 17, false));
    for (bool bigEndian : {false, true})
    {
        dynamic_array<std::uint8_t> out(kMemTempAlloc);
        WriteTypeTree(flags, out, 17, bigEndian);
        // Comparing bytes also covers what IsTypeTreeEqual skips, such as the index and the 0x8000
        // flag.
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), FlagsBlob(bigEndian).Get());
    }
    // Version 11 uses the recursive layout although 10 and 17 are blobs, so one threshold cannot
    // separate the two. Version 3 would lose the 0x4000 of m_IsStatic, which equality compares.
    // Version 8 is the one written and read swapped.
    for (int version : {2, 8, 10, 11, 17}) // 3 stores no meta flags
    {
        dynamic_array<std::uint8_t> out(kMemTempAlloc);
        WriteTypeTree(flags, out, version, version == 8);
        TypeTree back;
        ASSERT_TRUE(Read(back, std::vector<std::uint8_t>(out.begin(), out.end()), version, version == 8)) << version;
        EXPECT_TRUE(IsTypeTreeEqual(flags.Root(), back.Root())) << version;
    }
}
