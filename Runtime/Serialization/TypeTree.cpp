/*
 * Works on a flat, depth-first node array in which m_Level alone encodes parents, children and
 * siblings. Iterator steps scan that array by level, the tree's own methods append nodes and
 * intern names, and the free functions at the end build comparison and path lookup from those
 * steps. An iterator holds a tree pointer and an index, so it stays usable when the array grows,
 * while a TypeTreeNode reference may not outlive the next AddChildNode.
 */
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeNames.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialization/CommonStringTable.h"

#include <cstring>

namespace
{
// Version 1, byte size and index -1. The type and name offsets are 0 without kCommonStringBit, so
// they point into the local buffer and read as "" while that buffer is empty.
constexpr TypeTreeNode kDefaultNode = {1, 0, 0, 0, 0, -1, -1, 0};
}

// --- TypeTreeIterator -------------------------------------------------------

std::int32_t TypeTreeIterator::GetByteOffset() const
{
    // The offset array grows only as far as the highest node given an offset, so it can be shorter
    // than the node array.
    const dynamic_array<std::int32_t>& offsets = m_Tree->ByteOffsets();
    return m_Index < offsets.size() ? offsets[m_Index] : -1;
}

TypeTreeIterator TypeTreeIterator::Next() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const std::uint8_t level = nodes[m_Index].m_Level;
    // Deeper nodes belong to this node's subtree and are skipped. With levels 0,1,2,1, Next of
    // node 1 passes node 2 and returns node 3, while Next of node 2 meets the shallower node 3 and
    // gives end.
    for (std::size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level == level)
            return TypeTreeIterator(m_Tree, std::uint32_t(i));
        if (nodes[i].m_Level < level)
            break;
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const std::uint8_t level = nodes[m_Index].m_Level;
    if (level == 0)
        return TypeTreeIterator();
    // In depth-first order the nearest earlier node one level up is the parent. The test runs
    // before the decrement, so the body sees m_Index - 1 down to 0 and the unsigned index never
    // wraps inside it.
    for (std::uint32_t i = m_Index; i-- > 0;)
    {
        if (nodes[i].m_Level == level - 1)
            return TypeTreeIterator(m_Tree, i);
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

// --- TypeTree ----------------------------------------------------------------

TypeTree::TypeTree(MemoryLabel label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    m_Nodes.push_back(kDefaultNode);
}

void TypeTree::Reset()
{
    m_Nodes.clear();
    m_Nodes.push_back(kDefaultNode);
    m_StringBuffer.clear();
    m_ByteOffsets.clear();
}

TypeTreeIterator TypeTree::AddChildNode(const TypeTreeIterator& parent)
{
    TypeTreeNode node = kDefaultNode;
    // The node goes to the end of the array whatever the parent is. Once A and then B are added
    // under the root, a child added to A would sit behind B and count as B's.
    node.m_Level = std::uint8_t(GetNode(parent).m_Level + 1);
    m_Nodes.push_back(node);
    return TypeTreeIterator(this, std::uint32_t(m_Nodes.size() - 1));
}

std::uint32_t TypeTree::GetStringOffset(const char* text)
{
    // Common names are tried first, so a common text never enters the local buffer through here. A
    // match 5 bytes into the common buffer gives 0x80000005.
    if (const char* common = FindCommonString(text))
        return std::uint32_t(common - kCommonStringBuffer) | kCommonStringBit;

    const std::size_t length = std::strlen(text);
    const std::size_t size = m_StringBuffer.size();
    std::size_t start = 0;
    // Walks the strings packed one after another. In "ab\0cd\0" the candidates start at 0 and 3,
    // so "cd" returns 3 and a new text is appended at 6. strnlen keeps the scan inside the buffer
    // when the last string has no terminator.
    while (start < size)
    {
        const char* candidate = m_StringBuffer.data() + start;
        const std::size_t candidateLength = strnlen(candidate, size - start);
        if (candidateLength == length && std::memcmp(candidate, text, length) == 0)
            return std::uint32_t(start);
        start += candidateLength + 1;
    }
    m_StringBuffer.resize_uninitialized(size + length + 1);
    std::memcpy(m_StringBuffer.data() + size, text, length + 1);
    return std::uint32_t(size);
}

std::uint32_t TypeTree::GetStringOffset(const char* text, std::size_t length)
{
    // Texts from files may end without a terminator: intern a terminated copy.
    char small[128];
    // Strictly less leaves room for the terminator: 127 characters fill the array exactly, and 128
    // take the heap path.
    if (length < sizeof(small))
    {
        std::memcpy(small, text, length);
        small[length] = 0;
        return GetStringOffset(small);
    }
    dynamic_array<char> terminated(kMemTempAlloc);
    terminated.resize_uninitialized(length + 1, false);
    std::memcpy(terminated.data(), text, length);
    terminated[length] = 0;
    return GetStringOffset(terminated.data());
}

void TypeTree::SetByteOffset(const TypeTreeIterator& node, std::int32_t offset)
{
    // Nodes skipped over get -1, the same answer GetByteOffset gives past the end. Setting node 3
    // first yields -1, -1, -1, offset.
    if (m_ByteOffsets.size() <= node.GetIndex())
        m_ByteOffsets.resize_initialized(node.GetIndex() + 1, -1);
    m_ByteOffsets[node.GetIndex()] = offset;
}

// --- Comparison ----------------------------------------------------------------

bool IsTypeTreeNameEqual(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Relies on the common buffer holding each text once, so that different pointers mean
    // different texts.
    if (IsCommonString(a) && IsCommonString(b))
        return a == b;
    return std::strcmp(a, b) == 0;
}

bool IsTypeTreeEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version)
        return false;
    if (!IsTypeTreeNameEqual(a.Name(), b.Name()) || !IsTypeTreeNameEqual(a.Type(), b.Type()))
        return false;
    if ((na.m_MetaFlag & kAlignBytesFlag) != (nb.m_MetaFlag & kAlignBytesFlag))
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsTypeTreeEqual(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // Both must run out together; a leftover child on either side makes the subtrees differ.
    return ca.IsNull() && cb.IsNull();
}

TypeTreeIterator FindNodeByPath(const TypeTreeIterator& node, const char* path)
{
    TypeTreeIterator current = node;
    const char* component = path;
    while (!current.IsNull())
    {
        const char* dot = std::strchr(component, '.');
        const std::size_t length = dot != nullptr ? std::size_t(dot - component) : std::strlen(component);
        TypeTreeIterator child = current.Children();
        while (!child.IsNull())
        {
            const char* name = child.Name();
            // The prefix match alone would accept "position" for the component "pos"; the
            // terminator check rejects it. That read stays inside name, because the match has
            // already covered length characters.
            if (std::strncmp(name, component, length) == 0 && name[length] == 0)
                break;
            child = child.Next();
        }
        // After the last component the child is the answer, found or end. Before it, a missing
        // child ends the search early.
        if (child.IsNull() || dot == nullptr)
            return child;
        current = child;
        component = dot + 1;
    }
    return TypeTreeIterator();
}
