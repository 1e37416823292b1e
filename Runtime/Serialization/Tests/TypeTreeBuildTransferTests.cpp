/*
 * Runs Transfer functions against TypeTreeBuildTransfer, which records a layout as a tree of nodes
 * instead of moving data, and checks the nodes. Build gives the builder the object's address and
 * size so that fields can get byte offsets, and Describe flattens the finished tree into text that
 * a test compares with a literal list. Offsets, indices and the written blob are compared
 * separately, because the text leaves them out. Changing a sample struct's Transfer function
 * changes the nodes, so the expected lists have to follow.
 */
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"

#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Core/Files/StreamedResource.h"
#include "Runtime/Serialization/Tests/ByteBuilder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
struct Flags
{
    static const char* GetTypeString() { return "Flags"; }
    bool enabled = false;
    bool isStatic = false;
    int index = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(isStatic, "m_IsStatic");
        // Belongs to the field before it: in the tree it shows up as flag 4000 on m_IsStatic, and
        // the root gets 8000, while m_Enabled and m_Index stay at 0.
        transfer.Align();
        transfer.Transfer(index, "m_Index");
    }
};

int g_OutsideMember = 0;

struct Members
{
    static const char* GetTypeString() { return "Members"; }
    int first = 0;
    std::string text;
    PPtr<Object> target;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(text, "m_Text");
        // The flag passed here appears as 40 on the reference node, and its two children carry it
        // too, as 41.
        transfer.Transfer(target, "m_Target", kStrongReferenceMetaFlag);
        // A member outside the object gets no offset.
        transfer.Transfer(g_OutsideMember, "m_Outside");
    }
};

struct Debuggable
{
    static const char* GetTypeString() { return "Debuggable"; }
    int a = 0, b = 0, c = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b", kDebugPropertyMetaFlag);
        transfer.Transfer(c, "c");
    }
};

struct Shapes
{
    static const char* GetTypeString() { return "Shapes"; }
    std::vector<int> numbers;
    std::map<int, float> table;
    ColorRGBAf color;
    AABB box;
    Rectf rect;
    StreamingInfo info;
    std::vector<std::uint8_t> blob;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(numbers, "numbers");
        transfer.Transfer(table, "table");
        transfer.Transfer(color, "color");
        transfer.Transfer(box, "box");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(info, "info");
        // A typeless block is declared in two steps, its count and then its bytes. The layout does
        // not depend on the content, so a count of 0 and a null pointer are enough and the blob
        // vector is not passed at all.
        std::uint32_t count = 0;
        transfer.TransferTypeless(&count, "blob");
        transfer.TransferTypelessData(count, nullptr);
    }
};

template <class T>
TypeTree Build(T& data, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    TypeTree tree;
    // The address and size mark out the object: a field whose address lies inside can get its
    // distance from the start as offset, one outside gets -1.
    TypeTreeBuildTransfer transfer(tree, flags, &data, std::int32_t(sizeof(T)));
    transfer.Transfer(data, "Base");
    return tree;
}

// Every node as "level type name size flags index array" for compact
// comparison.
std::vector<std::string> Describe(const TypeTree& tree)
{
    std::vector<std::string> lines;
    // A parent comes directly before its children, so going through the nodes by index gives the
    // tree from top to bottom, and the level tells the nesting.
    for (std::uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeIterator node(&tree, i);
        const TypeTreeNode& n = node.GetNode();
        char line[256];
        // Flags are printed in hexadecimal without a prefix, and the version follows after a "v".
        // The index is not printed; tests compare it on the nodes themselves.
        std::snprintf(line, sizeof(line), "%d %s %s %d %x v%d%s", n.m_Level, node.Type(), node.Name(), n.m_ByteSize,
                      n.m_MetaFlag, n.m_Version, n.m_IsArray ? " array" : "");
        lines.push_back(line);
    }
    return lines;
}
} // namespace

TEST(TypeTreeBuildTransfer, ShortFieldsAndAlignmentGiveTheStoredFlagsAndBlob)
{
    Flags flags;
    const TypeTree tree = Build(flags);
    EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                  "0 Flags Base 6 8000 v1", // 1 + 1 + 4: the alignment is not counted
                                  "1 bool m_Enabled 1 0 v1",
                                  "1 bool m_IsStatic 1 4000 v1",
                                  "1 int m_Index 4 0 v1",
                              }));
    // The blob bytes, worked out by hand from the layout: common names are
    // offsets into the built-in list with bit 31 set, "Flags" is local.
    ByteBuilder expected;
    // Four nodes, then 6 bytes of local strings: the five letters of "Flags" and a zero. The
    // common names take no room there, and both bool fields share offset 0x4C.
    expected.U32(4).U32(6);
    expected.Node(1, 0, 0, 0x00000000, 0x80000037, 6, 0, 0x8000); // "Flags" "Base"
    expected.Node(1, 1, 0, 0x8000004C, 0x8000015D, 1, 1, 0);      // "bool" "m_Enabled"
    expected.Node(1, 1, 0, 0x8000004C, 0x80000195, 1, 2, 0x4000); // "bool" "m_IsStatic"
    expected.Node(1, 1, 0, 0x800000DE, 0x80000183, 4, 3, 0);      // "int" "m_Index"
    expected.CString("Flags");
    dynamic_array<std::uint8_t> blob(kMemTempAlloc);
    WriteTypeTree(tree, blob, 17, false);
    EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.end()), expected.Get());
}

TEST(TypeTreeBuildTransfer, StringsReferencesAndOffsets)
{
    Members members;
    const TypeTree tree = Build(members);
    // The string makes the root's size -1, as its length is not fixed. The reference is 12 bytes
    // in the data, 4 for m_FileID and 8 for m_PathID. m_Outside still gets a node, because having
    // no offset concerns its place in memory and not the stored layout.
    EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                  "0 Members Base -1 8000 v1",
                                  "1 int first 4 0 v1",
                                  "1 string m_Text -1 8000 v1",
                                  "2 Array Array -1 4001 v1 array",
                                  "3 int size 4 1 v1",
                                  "3 char data 1 1 v1",
                                  "1 PPtr<Object> m_Target 12 40 v1",
                                  "2 int m_FileID 4 41 v1",
                                  "2 SInt64 m_PathID 8 41 v1",
                                  "1 int m_Outside 4 0 v1",
                              }));
    const TypeTreeIterator first = tree.Root().Children();
    EXPECT_EQ(first.GetByteOffset(), int(offsetof(Members, first)));
    EXPECT_EQ(first.Next().GetByteOffset(), int(offsetof(Members, text)));
    // The array element is declared on a temporary: no offset.
    EXPECT_EQ(TypeTreeIterator(&tree, 5).GetByteOffset(), -1);
    // Node 7 is m_FileID, expected at the offset of target itself. Node 8, m_PathID, has no
    // offset, and neither has node 9, the variable outside the object.
    EXPECT_EQ(TypeTreeIterator(&tree, 7).GetByteOffset(), int(offsetof(Members, target)));
    EXPECT_EQ(TypeTreeIterator(&tree, 8).GetByteOffset(), -1);
    EXPECT_EQ(TypeTreeIterator(&tree, 9).GetByteOffset(), -1);
    // Indices run in declaration order.
    for (std::uint32_t i = 0; i < tree.GetNodeCount(); ++i)
        EXPECT_EQ(tree.Nodes()[i].m_Index, int(i));
}

TEST(TypeTreeBuildTransfer, SecondAreaOffsetsCarryBit31)
{
    int inSecondArea[4] = {};
    Members members;
    TypeTree tree;
    TypeTreeBuildTransfer transfer(tree, kNoTransferInstructionFlags, &members, sizeof(Members));
    transfer.SetSecondArea(inSecondArea, sizeof(inSecondArea));
    // No class lists this field in a Transfer function, so the root is opened and closed by hand;
    // what is transferred in between becomes its child.
    transfer.BeginTransfer("Base", "Script", &members, 0);
    transfer.Transfer(inSecondArea[2], "m_Field");
    transfer.EndTransfer();
    // Element 2 starts 2 * 4 = 8 bytes into the area, and bit 31 marks the offset as belonging
    // there. As a signed int the offset is negative, hence the cast. -1 has bit 31 set too and
    // still means no offset.
    EXPECT_EQ(std::uint32_t(tree.Root().Children().GetByteOffset()), 0x80000008u);
}

TEST(TypeTreeBuildTransfer, DebugFieldsGetNoIndexWhenAsked)
{
    Debuggable data;
    const TypeTree skipped = Build(data, kSkipDebugPropertyIndices);
    // The root has 0 and a has 1; b gets -1 and does not use up a number, so c follows with 2.
    // Without the flag, below, c is 3.
    const std::vector<int> expectedSkipped = {0, 1, -1, 2};
    const TypeTree counted = Build(data);
    const std::vector<int> expectedCounted = {0, 1, 2, 3};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(skipped.Nodes()[i].m_Index, expectedSkipped[i]) << i;
        EXPECT_EQ(counted.Nodes()[i].m_Index, expectedCounted[i]) << i;
    }
}

TEST(TypeTreeBuildTransfer, ContainersRecordsAndTypelessData)
{
    Shapes shapes;
    const TypeTree tree = Build(shapes);
    // The pair is 4 + 4 = 8 bytes, but the map around it has no fixed size. An int array has flags
    // 0, while a string's has 4001. Records of fixed fields add up, so AABB is 2 * 12 = 24. Rectf
    // has version 2 without passing it on to its fields. A typeless block is itself the array
    // node, with size and data directly below it.
    EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                  "0 Shapes Base -1 8000 v1",
                                  "1 vector numbers -1 0 v1",
                                  "2 Array Array -1 0 v1 array",
                                  "3 int size 4 0 v1",
                                  "3 int data 4 0 v1",
                                  "1 map table -1 0 v1",
                                  "2 Array Array -1 0 v1 array",
                                  "3 int size 4 0 v1",
                                  "3 pair data 8 0 v1",
                                  "4 int first 4 0 v1",
                                  "4 float second 4 0 v1",
                                  "1 ColorRGBA color 16 200000 v1",
                                  "2 float r 4 200001 v1",
                                  "2 float g 4 200001 v1",
                                  "2 float b 4 200001 v1",
                                  "2 float a 4 200001 v1",
                                  "1 AABB box 24 0 v1",
                                  "2 Vector3f m_Center 12 200000 v1",
                                  "3 float x 4 200000 v1",
                                  "3 float y 4 200000 v1",
                                  "3 float z 4 200000 v1",
                                  "2 Vector3f m_Extent 12 200000 v1",
                                  "3 float x 4 200000 v1",
                                  "3 float y 4 200000 v1",
                                  "3 float z 4 200000 v1",
                                  "1 Rectf rect 16 0 v2",
                                  "2 float x 4 0 v1",
                                  "2 float y 4 0 v1",
                                  "2 float width 4 0 v1",
                                  "2 float height 4 0 v1",
                                  "1 StreamingInfo info -1 8000 v1",
                                  "2 unsigned int offset 4 0 v1",
                                  "2 unsigned int size 4 0 v1",
                                  "2 string path -1 8000 v1",
                                  "3 Array Array -1 4001 v1 array",
                                  "4 int size 4 1 v1",
                                  "4 char data 1 1 v1",
                                  "1 TypelessData blob -1 4000 v1 array",
                                  "2 int size 4 0 v1",
                                  "2 UInt8 data 1 0 v1",
                              }));
}

TEST(TypeTreeBuildTransfer, StreamedResourceListsItsSourceAndTwoUInt64s)
{
    StreamedResource resource;
    const TypeTree tree = Build(resource);
    // Offset and size are 64-bit here, unlike the 32-bit pair in StreamingInfo, and the string
    // comes first instead of last.
    EXPECT_EQ(Describe(tree), (std::vector<std::string>{
                                  "0 StreamedResource Base -1 8000 v1",
                                  "1 string m_Source -1 8000 v1",
                                  "2 Array Array -1 4001 v1 array",
                                  "3 int size 4 1 v1",
                                  "3 char data 1 1 v1",
                                  "1 UInt64 m_Offset 8 0 v1",
                                  "1 UInt64 m_Size 8 0 v1",
                              }));
}
