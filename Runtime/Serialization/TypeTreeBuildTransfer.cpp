/*
 * Turns nested begin and end calls into a depth-first type tree. m_Current is the open node:
 * BeginTransfer opens a child below it, and EndTransfer returns to the parent, so the tree serves
 * as its own stack. Meta flags pass down when a node opens, byte sizes are summed upward when it
 * closes. Begin and end calls must pair up, and a leaf's size has to be set between them.
 */
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"

TypeTreeBuildTransfer::TypeTreeBuildTransfer(TypeTree& tree, TransferInstructionFlags flags, const void* objectBase,
                                             std::int32_t objectSize)
    : TransferBase(flags, kMemTempLabels), m_Tree(tree), m_ObjectBase(static_cast<const std::uint8_t*>(objectBase)),
      m_ObjectSize(objectSize)
{
}

void TypeTreeBuildTransfer::BeginTransfer(const char* name, const char* typeName, const void* address,
                                          TransferMetaFlags metaFlags)
{
    TypeTreeIterator node;
    if (m_Current.IsNull())
    {
        // The first field takes over the root the tree already has, so no node is added for it.
        node = m_Tree.Root();
        m_Tree.GetNode(node).m_MetaFlag = metaFlags;
    }
    else
    {
        // Copied by value before AddChildNode, which may move the node array.
        const std::uint32_t inherited = m_Tree.GetNode(m_Current).m_MetaFlag;
        node = m_Tree.AddChildNode(m_Current);
        m_Tree.GetNode(node).m_MetaFlag = (inherited | metaFlags) & ~kAnyChildUsesAlignBytesFlag;
    }
    m_Tree.SetType(node, typeName);
    m_Tree.SetName(node, name);
    TypeTreeNode& fields = m_Tree.GetNode(node);
    // Replaces the default -1, which EndTransfer would treat as variable and keep whatever the
    // children add.
    fields.m_ByteSize = 0;
    // A skipped debug property does not advance m_NextIndex, so the fields after it are numbered
    // as if it were absent.
    if ((fields.m_MetaFlag & kDebugPropertyMetaFlag) != 0 && (m_Flags & kSkipDebugPropertyIndices) != 0)
        fields.m_Index = -1;
    else
        fields.m_Index = m_NextIndex++;

    if (address != nullptr && m_ObjectBase != nullptr)
    {
        // Compared as integers: the member may lie in another object.
        const std::intptr_t member = reinterpret_cast<std::intptr_t>(address);
        const std::intptr_t offset = member - reinterpret_cast<std::intptr_t>(m_ObjectBase);
        // With a 64-byte object, a member 16 bytes in records 16, and an address at offset 64 is
        // already outside.
        if (offset >= 0 && offset < m_ObjectSize)
        {
            m_Tree.SetByteOffset(node, std::int32_t(offset));
        }
        else if (m_SecondAreaBase != nullptr)
        {
            const std::intptr_t second = member - reinterpret_cast<std::intptr_t>(m_SecondAreaBase);
            // Offset 16 in the second area is stored as 0x80000010. As second stays below a 32-bit
            // signed size, the result cannot become -1, the mark for no offset.
            if (second >= 0 && second < m_SecondAreaSize)
                m_Tree.SetByteOffset(node, std::int32_t(std::uint32_t(second) | 0x80000000u));
        }
    }
    m_Current = node;
}

void TypeTreeBuildTransfer::EndTransfer()
{
    const TypeTreeIterator closed = m_Current;
    m_Current = closed.Parent();
    if (m_Current.IsNull())
        return;
    TypeTreeNode& parent = m_Tree.GetNode(m_Current);
    const TypeTreeNode& child = m_Tree.GetNode(closed);
    // Variable size is sticky: children of 4 and 8 bytes give 12, but a single -1 makes the parent
    // -1 for good. Alignment padding is not counted.
    if (parent.m_ByteSize == -1 || child.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    // Moves up one level per close, so the flag reaches the root once every ancestor has closed.
    if ((child.m_MetaFlag & kAnyChildUsesAlignBytesFlag) != 0)
        parent.m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                                               TransferMetaFlags metaFlags)
{
    // The array node is still open on return; the caller declares the element next and then calls
    // EndArrayTransfer.
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree.GetNode(m_Current).m_IsArray = 1;
    BeginTransfer("size", "int", sizeAddress, kNoTransferMetaFlags);
    SetCurrentByteSize(4);
    EndTransfer();
}

void TypeTreeBuildTransfer::EndArrayTransfer()
{
    // Overwrites the sum of the size field and one element. EndTransfer then passes the -1 on to
    // the parent.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void TypeTreeBuildTransfer::SetVersion(int version)
{
    m_Tree.GetNode(m_Current).m_Version = std::int16_t(version);
}

void TypeTreeBuildTransfer::AddMetaFlag(TransferMetaFlags metaFlags)
{
    m_Tree.GetNode(m_Current).m_MetaFlag |= metaFlags;
}

void TypeTreeBuildTransfer::Align()
{
    m_ByteCounter = (m_ByteCounter + 3) & ~3;
    if (m_Current.IsNull())
        return;
    const TypeTreeIterator firstChild = m_Current.Children();
    if (firstChild.IsNull())
        return;
    // Marks the last direct child, not the last node of the subtree.
    m_Tree.GetNode(firstChild.Last()).m_MetaFlag |= kAlignBytesFlag;
    m_Tree.GetNode(m_Current).m_MetaFlag |= kAnyChildUsesAlignBytesFlag;
}

void TypeTreeBuildTransfer::TransferTypeless(std::uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", byteCount, metaFlags);
    std::uint8_t element = 0;
    BeginTransfer("data", "UInt8", &element, metaFlags);
    SetCurrentByteSize(1);
    EndTransfer();
    m_TypelessPending = true;
    EndArrayTransfer();
    // The array is closed by now, so Align acts on its parent and marks the array node as the last
    // child.
    Align();
}

void TypeTreeBuildTransfer::TransferTypelessData(std::uint32_t byteCount, void* data, TransferMetaFlags metaFlags)
{
    (void)byteCount;
    (void)data;
    (void)metaFlags;
    m_TypelessPending = false;
}

void TypeTreeBuildTransfer::TransferPPtrFields(const void* address)
{
    BeginTransfer("m_FileID", "int", address, kHiddenMetaFlag);
    SetCurrentByteSize(4);
    EndTransfer();
    // A local stands in for the member, so this node gets no byte offset, while m_FileID carries
    // the address of the reference itself.
    std::int64_t pathID = 0;
    BeginTransfer("m_PathID", "SInt64", &pathID, kHiddenMetaFlag);
    SetCurrentByteSize(8);
    EndTransfer();
}
