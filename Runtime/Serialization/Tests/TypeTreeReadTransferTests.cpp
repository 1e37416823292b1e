/*
 * Reads bytes stored in one layout into a class that may have another, and checks what arrives in
 * the members. The stored tree describes the data; the target's Transfer function asks for fields
 * by name, and the reader finds them in that tree, converts them where needed, or leaves the
 * member as it was. SafeRead takes a stored object and a target, whereas SafeReadBytes takes a
 * tree and bytes that a test can shape or damage itself. Conversions and renames are global
 * tables, which the fixture fills before a test and empties after it.
 */
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"
#include "Runtime/Serialization/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{
// A class as an older release wrote it ...
struct SettingsV1
{
    // Same name as in SettingsV2: both stand for one class at two times, and the rename of
    // m_OldName is registered under "Settings".
    static const char* GetTypeString() { return "Settings"; }
    int m_Count = 3;
    bool m_Loop = true;
    std::int8_t m_Level = -1;
    std::uint64_t m_Big = 0x100000001ull;
    // Variable in length and unknown to SettingsV2, so the reader has to walk over its strings to
    // find where m_Title begins.
    std::vector<std::string> m_Removed = {"gone", "long gone"};
    std::string m_Title = "song";
    double m_Ratio = 0.25;
    std::int64_t m_Wide = 5;
    int m_OldName = 77;
    std::vector<std::string> m_Names = {"a", "bb", "ccc"};
    PPtr<Object> m_Target{12};
    std::vector<std::uint8_t> m_Levels = {1, 200};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Levels, "m_Levels");
        // The two elements of m_Levels take one byte each, so padding follows them. SettingsV2 has
        // no Align calls; when reading, the padding is known from the stored tree.
        transfer.Align();
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Align();
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Removed, "m_Removed");
        transfer.Transfer(m_Title, "m_Title");
        transfer.Transfer(m_Ratio, "m_Ratio");
        transfer.Transfer(m_Wide, "m_Wide");
        transfer.Transfer(m_OldName, "m_OldName");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Target, "m_Target");
    }
};

// ... and as it is today: fields reordered, converted, renamed, added and
// removed.
struct SettingsV2
{
    static const char* GetTypeString() { return "Settings"; }
    PPtr<Object> m_Target;
    std::vector<std::string> m_Names;
    int m_NewName = 0;
    int m_Wide = -9;       // SInt64 has no conversion to int: keeps its value
    float m_Ratio = 0;     // double -> float
    std::string m_Title;
    int m_Big = 0;         // UInt64 -> int keeps the low bits
    unsigned int m_Level = 0; // SInt8 -> unsigned int sign-extends
    float m_Count = 0;     // int -> float
    bool m_Loop = false;
    int m_Added = 42;      // not stored: keeps its value
    std::vector<int> m_Levels; // UInt8 elements -> int, one by one

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Levels, "m_Levels");
        transfer.Transfer(m_Target, "m_Target");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_NewName, "m_NewName");
        transfer.Transfer(m_Wide, "m_Wide");
        transfer.Transfer(m_Ratio, "m_Ratio");
        transfer.Transfer(m_Title, "m_Title");
        transfer.Transfer(m_Big, "m_Big");
        transfer.Transfer(m_Level, "m_Level");
        transfer.Transfer(m_Count, "m_Count");
        transfer.Transfer(m_Loop, "m_Loop");
        transfer.Transfer(m_Added, "m_Added");
    }
};

class TypeTreeReadTransferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterBuiltinConversions();
        RegisterFieldRename("Settings", "m_OldName", "m_NewName");
    }
    // Also removes what a test registered itself, such as the rename for "MyScript", so the next
    // test starts from empty tables.
    void TearDown() override
    {
        ClearConversions();
        ClearFieldRenames();
    }
};

// A layout with a plain value, arrays of fixed and of variable elements, a colour and a nested
// record. Some tests write its bytes by hand in this order, so a field added or moved here has to
// be added or moved there.
struct Record
{
    static const char* GetTypeString() { return "Record"; }
    int a = 0;
    std::vector<int> values;
    std::vector<std::string> texts;
    ColorRGBA32 color;
    StreamingInfo info;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(a, "a");
        transfer.Transfer(values, "values");
        transfer.Transfer(texts, "texts");
        transfer.Transfer(color, "color");
        transfer.Transfer(info, "info");
    }
};

// Reports what the version queries answer for the stored root.
struct Versioned
{
    static const char* GetTypeString() { return "Versioned"; }
    // The same struct plays both sides: the stored object sets 2 and so gives the tree version 2,
    // while the reading one keeps 3.
    int expected = 3;
    // oneOrOlder starts as true, isTwo and twoOrOlder as false, the opposite of what the test
    // expects, so leaving them untouched would fail.
    bool current = false, isTwo = false, twoOrOlder = false, oneOrOlder = true;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(expected);
        current = transfer.IsCurrentVersion();
        isTwo = transfer.IsVersion(2);
        twoOrOlder = transfer.IsVersionOrOlder(2);
        oneOrOlder = transfer.IsVersionOrOlder(1);
    }
};

// Reads one array of a hand-made stored tree.
struct OnlyValues
{
    static const char* GetTypeString() { return "Record"; }
    // Two elements are present before the read, because an array stored without a count takes its
    // length from here.
    std::vector<int> values = {0, 0};
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values, "values");
    }
};

// A stored layout with a variable field that today's class no longer has.
struct SkipStored
{
    static const char* GetTypeString() { return "S"; }
    std::vector<std::string> skipped;
    int kept = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(skipped, "skipped");
        transfer.Transfer(kept, "kept");
    }
};

struct SkipTarget
{
    static const char* GetTypeString() { return "S"; }
    // Starts at 3, so a value reset to 0 can be told from one left alone.
    int kept = 3;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(kept, "kept");
    }
};

struct Blob
{
    static const char* GetTypeString() { return "Blob"; }
    int before = 0;
    std::vector<std::uint8_t> data;
    int after = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(before, "before");
        std::uint32_t count = std::uint32_t(data.size());
        transfer.TransferTypeless(&count, "data");
        // Has to come between the two calls: the count is known by now, and data() below must
        // point to room for that many bytes. The branch is compiled in for reading transfers
        // alone, so writing or building a tree leaves the vector as it is.
        if constexpr (TransferFunction::kIsReading)
            data.resize(count);
        transfer.TransferTypelessData(count, data.data());
        transfer.Transfer(after, "after");
    }
};

struct Holder
{
    static const char* GetTypeString() { return "Holder"; }
    PPtr<Object> target;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(target, "target");
    }
};

// A script's field under its old name, and the script reading it today.
struct RenamedStored
{
    static const char* GetTypeString() { return "MonoBehaviour"; }
    float oldSpeed = 2.5f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(oldSpeed, "oldSpeed");
    }
};

struct Script
{
    static const char* GetTypeString() { return "MonoBehaviour"; }
    float speed = 0;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored type name is "MonoBehaviour", which does not tell one script from another.
        // Setting the name before the field is read makes the rename lookup use "MyScript".
        transfer.SetCurrentTypeName("MyScript");
        transfer.Transfer(speed, "speed");
    }
};
} // namespace

TEST_F(TypeTreeReadTransferTest, ReadsAnotherLayoutFieldByField)
{
    SettingsV1 stored;
    SettingsV2 target;
    // m_Big is 0x100000001, whose low 32 bits are 1. m_Level is the byte 0xFF, sign-extended to
    // 0xFFFFFFFF, or 4294967295. The element 200 of m_Levels is unsigned and stays 200. m_Wide and
    // m_Added end with their starting values, one for lack of a conversion and the other for lack
    // of a stored field.
    const ReadResult result = SafeRead(stored, target);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(target.m_Target.GetInstanceID(), 12);
    EXPECT_EQ(target.m_Names, stored.m_Names);
    EXPECT_EQ(target.m_NewName, 77);
    EXPECT_EQ(target.m_Wide, -9);
    EXPECT_EQ(target.m_Ratio, 0.25f);
    EXPECT_EQ(target.m_Title, "song");
    EXPECT_EQ(target.m_Big, 1);
    EXPECT_EQ(target.m_Level, 4294967295u);
    EXPECT_EQ(target.m_Count, 3.0f);
    EXPECT_TRUE(target.m_Loop);
    EXPECT_EQ(target.m_Added, 42);
    EXPECT_EQ(target.m_Levels, (std::vector<int>{1, 200}));
}

TEST_F(TypeTreeReadTransferTest, SameLayoutReadsLikeTheStreamReader)
{
    Record stored;
    stored.a = -4;
    stored.values = {1, 2, 3};
    stored.texts = {"x", "", "yz"};
    stored.color = ColorRGBA32(1, 2, 3, 4);
    stored.info.offset = 7;
    stored.info.size = 9;
    stored.info.path = "res";
    TypeTree tree;
    BuildTree(stored, tree);
    // The object's bytes start after 12 bytes of something else.
    Bytes bytes(12, 0xEE);
    const Bytes own = WriteToBytes(stored);
    bytes.insert(bytes.end(), own.begin(), own.end());
    Record back;
    back.values = {9};
    // The last argument is where the object begins. Read from 0, a would be 0xEEEEEEEE and not -4.
    const ReadResult result = SafeReadBytes(tree, bytes, back, kNoTransferInstructionFlags, 12);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(back.a, -4);
    EXPECT_EQ(back.values, stored.values);
    EXPECT_EQ(back.texts, stored.texts);
    EXPECT_EQ(back.color.GetUInt32(), stored.color.GetUInt32());
    EXPECT_EQ(back.info.offset, 7u);
    EXPECT_EQ(back.info.size, 9u);
    EXPECT_STREQ(back.info.path.c_str(), "res");
}

TEST_F(TypeTreeReadTransferTest, BigEndianDataIsSwappedValueByValue)
{
    // Record's tree; bytes written by hand in big-endian order.
    Record shape;
    TypeTree tree;
    BuildTree(shape, tree);
    // The builder writes numbers high byte first, so -4 is FF FF FF FC, and kSwapEndianess below
    // makes the reader turn it round.
    ByteBuilder b(true);
    b.I32(-4);                                    // a
    b.I32(2).I32(10).I32(11);                     // values
    b.I32(2).String("hi").String("abcde");        // texts: each string aligned
    // Written byte by byte because the reader does not treat the colour as one 32-bit number;
    // swapping it as such would put 4 in r.
    b.U8(1).U8(2).U8(3).U8(4);                    // color: bytes r, g, b, a
    b.U32(5).U32(6).String("p");                  // info
    Record back;
    const ReadResult result = SafeReadBytes(tree, b.Get(), back, kSwapEndianess);
    EXPECT_FALSE(result.outOfBounds);
    EXPECT_EQ(back.a, -4);
    EXPECT_EQ(back.values, (std::vector<int>{10, 11}));
    EXPECT_EQ(back.texts, (std::vector<std::string>{"hi", "abcde"}));
    // The colour bytes keep their stored order.
    EXPECT_EQ(back.color.r, 1);
    EXPECT_EQ(back.color.a, 4);
    EXPECT_EQ(back.info.offset, 5u);
    EXPECT_EQ(back.info.size, 6u);
    EXPECT_STREQ(back.info.path.c_str(), "p");
}

TEST_F(TypeTreeReadTransferTest, VersionsAreThoseOfTheStoredNodes)
{
    Versioned stored;
    stored.expected = 2;
    TypeTree tree;
    BuildTree(stored, tree);
    Versioned target;
    // No bytes are needed, as Versioned transfers no fields; the answers come from the tree.
    SafeReadBytes(tree, Bytes{}, target);
    // The tree says 2 and the class says 3: not current, equal to 2, not newer than 2, but newer
    // than 1.
    EXPECT_FALSE(target.current);
    EXPECT_TRUE(target.isTwo);
    EXPECT_TRUE(target.twoOrOlder);
    EXPECT_FALSE(target.oneOrOlder);
}

TEST_F(TypeTreeReadTransferTest, ArrayWithoutSizeKeepsTheContainersSize)
{
    // Base { vector values { Array (no "size") { int data } } }
    TypeTree tree;
    tree.SetType(tree.Root(), "Record");
    tree.SetName(tree.Root(), "Base");
    const TypeTreeIterator values = tree.AddChildNode(tree.Root());
    tree.SetType(values, "vector");
    tree.SetName(values, "values");
    const TypeTreeIterator array = tree.AddChildNode(values);
    tree.SetType(array, "Array");
    tree.SetName(array, "Array");
    tree.GetNode(array).m_IsArray = 1;
    const TypeTreeIterator data = tree.AddChildNode(array);
    tree.SetType(data, "int");
    tree.SetName(data, "data");
    tree.GetNode(data).m_ByteSize = 4;
    OnlyValues target;
    // Without a count in front, the data starts with the first element: 8 bytes for the two ints
    // already in the vector.
    SafeReadBytes(tree, ByteBuilder().I32(5).I32(6).Get(), target);
    EXPECT_EQ(target.values, (std::vector<int>{5, 6}));
}

TEST_F(TypeTreeReadTransferTest, FirstFieldNamedOtherwiseIsReportedAndRead)
{
    Record stored;
    stored.a = 5;
    TypeTree tree;
    BuildTree(stored, tree);
    ScopedLogCapture log;
    Record back;
    // The tree's root is named "Base", so reading under the name "Root" logs one message. The
    // mismatch does not stop the read, and a still gets 5.
    SafeReadBytes(tree, WriteToBytes(stored), back, kNoTransferInstructionFlags, 0, "Root");
    EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"name != m_OldBaseType.Name ()"});
    EXPECT_EQ(back.a, 5);
}

TEST_F(TypeTreeReadTransferTest, DamagedCountsGiveEmptyContainers)
{
    Record shape;
    TypeTree tree;
    BuildTree(shape, tree);
    const struct
    {
        const char* name;
        std::int32_t valuesCount;
        std::int32_t textsCount;
    } kCases[] = {{"values count past the data", 0x7FFFFFFF, 0}, {"negative values count", -1, 0},
                  {"texts count past the data", 0, 1000}, {"negative texts count", 0, -5}};
    for (const auto& c : kCases)
    {
        ByteBuilder b;
        // In Record's order: a, the two counts, four bytes of colour, offset, size and the path's
        // length, 28 bytes in all. A count of 0x7FFFFFFF ints, or of 1000 strings with at least 4
        // bytes of length each, goes far beyond that.
        b.I32(1).I32(c.valuesCount).I32(c.textsCount).U32(0).U32(0).U32(0).I32(0);
        ScopedLogCapture log;
        Record back;
        // Filled beforehand, so that an empty result shows the container was cleared.
        back.values = {1};
        back.texts = {"t"};
        const ReadResult result = SafeReadBytes(tree, b.Get(), back);
        EXPECT_TRUE(back.values.empty() || c.valuesCount == 0) << c.name;
        EXPECT_TRUE(back.texts.empty()) << c.name;
        EXPECT_TRUE(result.outOfBounds) << c.name;
        EXPECT_TRUE(log.Contains("is corrupted!")) << c.name;
    }
}

TEST_F(TypeTreeReadTransferTest, SkippingOverDamagedVariableArraysStaysInBounds)
{
    // The stored layout has a field the class skips; its element count is
    // huge. Skipping must neither loop over it nor read outside.
    SkipStored shape;
    TypeTree tree;
    BuildTree(shape, tree);
    SkipTarget target;
    ScopedLogCapture log;
    // The bytes are the element count, then 1 and 7 where strings should be. The array runs past
    // these 12 bytes, so kept has nothing left to read and ends as 0, neither its initial 3 nor
    // the 7 from the data.
    const ReadResult result = SafeReadBytes(tree, ByteBuilder().I32(0x7FFFFFF0).I32(1).I32(7).Get(), target);
    EXPECT_TRUE(result.outOfBounds);
    EXPECT_EQ(target.kept, 0);
}

TEST_F(TypeTreeReadTransferTest, TypelessDataIsReadBehindItsCount)
{
    Blob stored;
    stored.before = 1;
    // Five bytes are not a multiple of four, so for after to come out as 2 the reader must also
    // step over the padding behind the block.
    stored.data = {9, 8, 7, 6, 5};
    stored.after = 2;
    Blob back;
    EXPECT_FALSE(SafeRead(stored, back).outOfBounds);
    EXPECT_EQ(back.before, 1);
    EXPECT_EQ(back.data, stored.data);
    EXPECT_EQ(back.after, 2);
}

TEST_F(TypeTreeReadTransferTest, ReferencesResolveThroughTheFileResolver)
{
    // Ties instance ID 88 to FileReference{2, 3}. It is not handed to SafeRead, so it has to stay
    // in scope during the call.
    FixedFileReferenceResolver resolver(88, FileReference{2, 3});
    Holder stored;
    stored.target.SetInstanceID(88);
    Holder back;
    SafeRead(stored, back, kReadWriteFromSerializedFile);
    EXPECT_EQ(back.target.GetInstanceID(), 88);
}

TEST_F(TypeTreeReadTransferTest, ScriptClassNameChoosesTheRenames)
{
    // The scripting bridge names the script class on the root frame before
    // reading its fields.
    RegisterFieldRename("MyScript", "oldSpeed", "speed");
    RenamedStored stored;
    Script script;
    // Script asks for speed, which is not in the stored tree. The old names for "MyScript" and
    // "speed" include oldSpeed, so its 2.5 is read; the rename is not registered under
    // "MonoBehaviour".
    SafeRead(stored, script);
    EXPECT_EQ(script.speed, 2.5f);
}
