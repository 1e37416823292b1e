#pragma once
// TypeTree: the serialized layout of one class, every field a node with its
// type name, field name, byte size, version and flags, in depth-first order
// (a node is followed by its whole subtree, then by its next sibling; node 0
// is the root). Names are offsets: with kCommonStringBit set into the
// built-in common names, otherwise into the tree's own string buffer.
//
// A tree is filled by one thread (the type-tree build visitor, or the reader
// of a stored tree) and only read afterwards. Trees read from files are
// validated before use: levels well formed, every name inside a buffer,
// byte sizes -1 or above.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/CommonStringTable.h"

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t kCommonStringBit = 0x80000000u;


// Meta flags of a node that the tree itself gives meaning to.
constexpr std::uint32_t kAlignBytesFlag = 0x4000;            // the stream aligns to 4 after this field
constexpr std::uint32_t kAnyChildUsesAlignBytesFlag = 0x8000; // some descendant aligns

// The same 24-byte layout in memory and in the blob layout of files.
struct TypeTreeNode
{
    std::int16_t m_Version;
    std::uint8_t m_Level;
    std::uint8_t m_IsArray;
    std::uint32_t m_Type;
    std::uint32_t m_Name;
    std::int32_t m_ByteSize; // -1 when variable
    std::int32_t m_Index;    // -1 when unset
    std::uint32_t m_MetaFlag;
};
static_assert(sizeof(TypeTreeNode) == 24);

class TypeTree;

// A node of a tree: {tree, node index}; the end iterator has no tree.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, std::uint32_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    const TypeTree* GetTree() const { return m_Tree; }
    std::uint32_t GetIndex() const { return m_Index; }
    const TypeTreeNode& GetNode() const;
    const char* Type() const;
    const char* Name() const;
    // The recorded byte offset, -1 when none was set.
    std::int32_t GetByteOffset() const;

    // The first child, or end.
    TypeTreeIterator Children() const;
    // The next sibling, or end (also when a shallower node comes first).
    TypeTreeIterator Next() const;
    TypeTreeIterator Parent() const;
    // The last sibling; the iterator itself when it has none after it.
    TypeTreeIterator Last() const;

    bool operator==(const TypeTreeIterator& other) const
    {
        return m_Tree == other.m_Tree && (m_Tree == nullptr || m_Index == other.m_Index);
    }
    bool operator!=(const TypeTreeIterator& other) const { return !(*this == other); }

private:
    const TypeTree* m_Tree = nullptr;
    std::uint32_t m_Index = 0;
};

class TypeTree
{
public:
    // One root node with the defaults (version 1, level 0, sizes and index
    // -1, names at offset 0).
    explicit TypeTree(MemoryLabel label = kMemTypeTree);

    // Back to a new tree: the root only, no strings, no offsets.
    void Reset();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    // Appends a node one level below parent (callers add in depth-first
    // order).
    TypeTreeIterator AddChildNode(const TypeTreeIterator& parent);

    void SetType(const TypeTreeIterator& node, const char* text) { GetNode(node).m_Type = GetStringOffset(text); }
    void SetName(const TypeTreeIterator& node, const char* text) { GetNode(node).m_Name = GetStringOffset(text); }
    // The common name's offset with kCommonStringBit, else the offset of an
    // equal string of the local buffer, else the text appended to it.
    std::uint32_t GetStringOffset(const char* text);
    // The same for a text of the given length that need not be terminated.
    std::uint32_t GetStringOffset(const char* text, std::size_t length);
    // The text of an offset; "" for an offset outside both buffers.
    const char* GetString(std::uint32_t offset) const
    {
        if ((offset & kCommonStringBit) != 0)
        {
            const std::uint32_t common = offset & ~kCommonStringBit;
            return common < kCommonStringBufferSize ? kCommonStringBuffer + common : "";
        }
        return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
    }
    void SetByteOffset(const TypeTreeIterator& node, std::int32_t offset);

    TypeTreeNode& GetNode(const TypeTreeIterator& node) { return m_Nodes[node.GetIndex()]; }
    const TypeTreeNode& GetNode(const TypeTreeIterator& node) const { return m_Nodes[node.GetIndex()]; }
    std::size_t GetNodeCount() const { return m_Nodes.size(); }

    dynamic_array<TypeTreeNode>& Nodes() { return m_Nodes; }
    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    dynamic_array<char>& StringBuffer() { return m_StringBuffer; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<std::int32_t>& ByteOffsets() const { return m_ByteOffsets; }

private:
    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<std::int32_t> m_ByteOffsets;
};

// The iterator's hot operations, inline: the type-tree reader calls them
// for every field it looks up.

inline const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->GetNode(*this);
}

inline const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode().m_Type);
}

inline const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().m_Name);
}

inline TypeTreeIterator TypeTreeIterator::Children() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    if (m_Index + 1 < nodes.size() && nodes[m_Index + 1].m_Level == nodes[m_Index].m_Level + 1)
        return TypeTreeIterator(m_Tree, m_Index + 1);
    return TypeTreeIterator();
}

// Two subtrees are equal when their roots agree in byte size, version, field
// and type names and the 0x4000 meta flag, and their children, pairwise in
// order, are equal and as many. m_IsArray, m_Index and the other meta flags
// take no part.
bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b);

// The node reached from node by a dotted path of field names ("a.b.c"):
// each component is matched exactly against the children of the node
// before it; end when a component matches no child.
TypeTreeIterator FindNodeByPath(const TypeTreeIterator& node, const char* path);

// Reads one stored tree into a tree fresh from the constructor, advancing
// cursor; false on damaged data (the tree's contents are then undefined and
// the caller discards it). Format versions 10 and 12 on use the blob
// layout, the others the recursive one. swap: the file is big-endian.
[[nodiscard]] bool ReadTypeTree(TypeTree& tree, const std::uint8_t*& cursor, const std::uint8_t* end,
                                int formatVersion, bool swap);

// Appends a tree in the layout of the format version, as the file tools
// write it.
void WriteTypeTree(const TypeTree& tree, dynamic_array<std::uint8_t>& out, int formatVersion, bool swap);
