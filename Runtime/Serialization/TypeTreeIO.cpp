// The two stored layouts of type trees: the blob (format versions 10 and 12
// on) and the recursive one (older versions and 11).

#include "Runtime/Serialization/TypeTree.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialization/CommonStringTable.h"
#include "Runtime/Serialization/SwapEndian.h"

#include <cstring>

namespace
{
// Applies to each node of the recursive layout; the blob reader does not use it.
constexpr std::uint32_t kMaxChildCount = 5000;
// The root has depth 0 and a node at depth 50 is refused even without children, so at most 50
// levels are accepted. This also keeps m_Level well within its 8 bits.
constexpr int kMaxDepth = 50;

// Reader and writer both ask here, which keeps their choice of layout in step.
bool UsesBlobLayout(int formatVersion)
{
    return formatVersion == 10 || formatVersion >= 12;
}

// Bounded reads of the file's integers.
class ByteSource
{
public:
    // The cursor is held by reference, so each successful read moves the caller's own position.
    ByteSource(const std::uint8_t*& cursor, const std::uint8_t* end, bool swap)
        : m_Cursor(cursor), m_End(end), m_Swap(swap)
    {
    }

    bool Read32(std::uint32_t& value)
    {
        // Compares the bytes left instead of moving the pointer first. On failure neither the
        // cursor nor value changes.
        if (m_End - m_Cursor < 4)
            return false;
        // The strings before an integer have any length, so it may be unaligned and is copied
        // bytewise.
        std::memcpy(&value, m_Cursor, 4);
        if (m_Swap)
            value = SwapEndianBytes32(value);
        m_Cursor += 4;
        return true;
    }

    // A string ends at its NUL or at the end of the data.
    void ReadString(const char*& text, std::size_t& length)
    {
        text = reinterpret_cast<const char*>(m_Cursor);
        // "int" with its NUL gives length 3 and advances 4; "int" cut off by the end of the data
        // gives 3 and advances 3. With nothing left the length is 0 and the cursor stays.
        const void* nul = std::memchr(m_Cursor, 0, std::size_t(m_End - m_Cursor));
        length = nul != nullptr ? std::size_t(static_cast<const std::uint8_t*>(nul) - m_Cursor)
                                : std::size_t(m_End - m_Cursor);
        m_Cursor += nul != nullptr ? length + 1 : length;
    }

private:
    const std::uint8_t*& m_Cursor;
    const std::uint8_t* m_End;
    bool m_Swap;
};

// A tree from a file is used only when every name lies inside a buffer,
// the levels describe a tree and byte sizes are -1 or above.
bool IsTypeTreeWellFormed(const TypeTree& tree)
{
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    // A blob may declare zero nodes; it is turned down here, since Root() assumes that node 0
    // exists.
    if (nodes.empty() || nodes[0].m_Level != 0)
        return false;
    const dynamic_array<char>& strings = tree.StringBuffer();
    // Offsets at or before the last NUL name a terminated string.
    std::size_t terminatedEnd = strings.size();
    // For the bytes "ab\0cd" this stops at 3: offsets 0 to 2 are accepted, while 3 would name text
    // that runs off the buffer. Without any NUL it reaches 0 and no local offset passes.
    while (terminatedEnd > 0 && strings[terminatedEnd - 1] != 0)
        --terminatedEnd;
    auto validOffset = [&](std::uint32_t offset) {
        if ((offset & kCommonStringBit) != 0)
            return (offset & ~kCommonStringBit) < kCommonStringBufferSize;
        return offset < terminatedEnd;
    };
    for (std::size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        // A level may rise by one, stay, or drop to any value above 0. Levels 0,1,2,1 pass; 0,2
        // fails because node 1 would have no parent, and a second 0 would be another root.
        // Children, Next and Parent depend on this.
        if (i > 0 && (node.m_Level == 0 || node.m_Level > nodes[i - 1].m_Level + 1))
            return false;
        if (!validOffset(node.m_Type) || !validOffset(node.m_Name) || node.m_ByteSize < -1)
            return false;
    }
    return true;
}

bool ReadTypeTreeBlob(TypeTree& tree, const std::uint8_t*& cursor, const std::uint8_t* end, bool swap)
{
    ByteSource source(cursor, end, swap);
    // Kept so that a failed header or size check can put the cursor back where it was.
    const std::uint8_t* start = cursor;
    std::uint32_t nodeCount = 0;
    std::uint32_t stringSize = 0;
    if (!source.Read32(nodeCount) || !source.Read32(stringSize))
    {
        cursor = start;
        return false;
    }
    // Computed in 64 bits, so a large nodeCount cannot wrap the sum. Two nodes and 10 string bytes
    // need 8 + 48 + 10 = 66. The check comes before the resizes, which limits both arrays to what
    // the data really holds.
    const std::uint64_t needed = 8 + std::uint64_t(nodeCount) * sizeof(TypeTreeNode) + stringSize;
    if (std::uint64_t(end - start) < needed)
    {
        cursor = start;
        return false;
    }
    dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    // Replaces the root made by the constructor, as the blob brings its own node 0.
    nodes.resize_uninitialized(nodeCount, false);
    // An empty array may have no storage, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (nodeCount != 0)
        std::memcpy(nodes.data(), cursor, std::size_t(nodeCount) * sizeof(TypeTreeNode));
    cursor += std::size_t(nodeCount) * sizeof(TypeTreeNode);
    dynamic_array<char>& strings = tree.StringBuffer();
    strings.resize_uninitialized(stringSize, false);
    if (stringSize != 0)
        std::memcpy(strings.data(), cursor, stringSize);
    cursor += stringSize;
    if (swap)
    {
        // m_Level and m_IsArray are single bytes and have no byte order. The fields swapped here
        // must stay the same as those in WriteTypeTree.
        for (TypeTreeNode& node : nodes)
        {
            node.m_Version = std::int16_t(SwapEndianBytes16(std::uint16_t(node.m_Version)));
            node.m_Type = SwapEndianBytes32(node.m_Type);
            node.m_Name = SwapEndianBytes32(node.m_Name);
            node.m_ByteSize = std::int32_t(SwapEndianBytes32(std::uint32_t(node.m_ByteSize)));
            node.m_Index = std::int32_t(SwapEndianBytes32(std::uint32_t(node.m_Index)));
            node.m_MetaFlag = SwapEndianBytes32(node.m_MetaFlag);
        }
    }
    // Only the sizes have been checked so far; levels, name offsets and byte sizes are judged
    // afterwards by IsTypeTreeWellFormed.
    return true;
}

void ReportInvalidHeader()
{
    ReportLogEntry("Fatal error while reading file. Header is invalid!", 0, "", 0, kLogModeError, 0);
}

// The depth travels with the call, so readers on different threads share
// nothing.
bool ReadTypeTreeNodeRecursive(TypeTree& tree, const TypeTreeIterator& node, ByteSource& source,
                               int formatVersion, int depth)
{
    const char* text;
    std::size_t length;
    source.ReadString(text, length);
    // GetStringOffset tries the common names first, so the aliases below can be recognised by
    // comparing offsets instead of text. The tree keeps the new name, and writing it out again
    // gives "int", not "SInt32".
    tree.GetNode(node).m_Type = tree.GetStringOffset(text, length);
    // Old files name 32-bit integers by their sized names.
    if (tree.GetNode(node).m_Type == GetCommonStringOffset("SInt32"))
        tree.GetNode(node).m_Type = GetCommonStringOffset("int");
    else if (tree.GetNode(node).m_Type == GetCommonStringOffset("UInt32"))
        tree.GetNode(node).m_Type = GetCommonStringOffset("unsigned int");
    source.ReadString(text, length);
    tree.GetNode(node).m_Name = tree.GetStringOffset(text, length);

    // These defaults remain for whatever a format does not store: format 3 has neither index nor
    // meta flags, so its nodes get -1 and 0. Format 2 stores seven integers, format 3 four and the
    // others six. The && chains read them in file order and stop at the first one missing.
    std::uint32_t byteSize = 0, index = std::uint32_t(-1), isArray = 0, version = 1, metaFlag = 0, childCount = 0;
    std::uint32_t ignored = 0;
    bool ok;
    if (formatVersion == 2)
        ok = source.Read32(byteSize) && source.Read32(ignored) && source.Read32(index) && source.Read32(isArray) &&
             source.Read32(version) && source.Read32(metaFlag) && source.Read32(childCount);
    else if (formatVersion == 3)
        ok = source.Read32(byteSize) && source.Read32(isArray) && source.Read32(version) && source.Read32(childCount);
    else
        ok = source.Read32(byteSize) && source.Read32(index) && source.Read32(isArray) && source.Read32(version) &&
             source.Read32(metaFlag) && source.Read32(childCount);
    if (!ok)
        return false;
    // Used only up to the loop below, where AddChildNode may move the nodes. The node iterator
    // remains good because it holds an index.
    TypeTreeNode& fields = tree.GetNode(node);
    fields.m_ByteSize = std::int32_t(byteSize);
    fields.m_Index = std::int32_t(index);
    fields.m_IsArray = std::uint8_t(isArray);
    fields.m_Version = std::int16_t(version);
    fields.m_MetaFlag = metaFlag;

    // Tested before any child is added. Within the limit, a count larger than the data still ends
    // soon, since every child needs at least 16 bytes of integers and the first short read fails.
    if (childCount > kMaxChildCount || depth >= kMaxDepth)
    {
        ReportInvalidHeader();
        return false;
    }
    for (std::uint32_t i = 0; i < childCount; ++i)
    {
        // Each child is read with its whole subtree before the next one is appended, which gives
        // the depth-first order the tree needs.
        const TypeTreeIterator child = tree.AddChildNode(node);
        if (!ReadTypeTreeNodeRecursive(tree, child, source, formatVersion, depth + 1))
            return false;
    }
    return true;
}

// --- Writing ---------------------------------------------------------------------

class ByteSink
{
public:
    ByteSink(dynamic_array<std::uint8_t>& out, bool swap) : m_Out(out), m_Swap(swap) {}

    void Write32(std::uint32_t value)
    {
        // value is a copy, so swapping it does not affect the caller.
        if (m_Swap)
            value = SwapEndianBytes32(value);
        Write(&value, 4);
    }
    void Write(const void* data, std::size_t size)
    {
        // The old size is the write position and must be taken before the resize.
        const std::size_t at = m_Out.size();
        m_Out.resize_uninitialized(at + size);
        if (size != 0)
            std::memcpy(m_Out.data() + at, data, size);
    }
    // The extra byte is the NUL that ReadString looks for.
    void WriteString(const char* text) { Write(text, std::strlen(text) + 1); }

private:
    dynamic_array<std::uint8_t>& m_Out;
    bool m_Swap;
};

void WriteTypeTreeNodeRecursive(const TypeTreeIterator& node, ByteSink& sink, int formatVersion)
{
    const TypeTreeNode& fields = node.GetNode();
    sink.WriteString(node.Type());
    sink.WriteString(node.Name());
    // The count is stored ahead of the children, so the siblings are walked twice. Next skips
    // subtrees, so only direct children are counted.
    std::uint32_t childCount = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++childCount;
    // Sign-extended: -1 is written as 0xFFFFFFFF, and the reader's cast to 16 bits turns it back
    // into -1.
    const std::uint32_t version = std::uint32_t(std::int32_t(fields.m_Version));
    sink.Write32(std::uint32_t(fields.m_ByteSize));
    if (formatVersion == 2)
    {
        // Fills the position that the reader takes into ignored, keeping the integers after it in
        // place.
        sink.Write32(0);
        sink.Write32(std::uint32_t(fields.m_Index));
        sink.Write32(fields.m_IsArray);
        sink.Write32(version);
        sink.Write32(fields.m_MetaFlag);
    }
    else if (formatVersion == 3)
    {
        // Index and meta flags have no place in this format and are lost; reading the tree back
        // gives -1 and 0.
        sink.Write32(fields.m_IsArray);
        sink.Write32(version);
    }
    else
    {
        sink.Write32(std::uint32_t(fields.m_Index));
        sink.Write32(fields.m_IsArray);
        sink.Write32(version);
        sink.Write32(fields.m_MetaFlag);
    }
    // The last integer before the children, as in every branch of the reader.
    sink.Write32(childCount);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        WriteTypeTreeNodeRecursive(child, sink, formatVersion);
}
}

bool ReadTypeTree(TypeTree& tree, const std::uint8_t*& cursor, const std::uint8_t* end, int formatVersion, bool swap)
{
    bool ok;
    if (UsesBlobLayout(formatVersion))
    {
        ok = ReadTypeTreeBlob(tree, cursor, end, swap);
    }
    else
    {
        // Fills the existing root and appends below it, which is why the tree has to be fresh. On
        // failure the cursor stays where reading stopped, unlike the blob path, which restores it.
        ByteSource source(cursor, end, swap);
        ok = ReadTypeTreeNodeRecursive(tree, tree.Root(), source, formatVersion, 0);
    }
    // Runs for both layouts, but only after a complete read. The recursive reader builds proper
    // levels itself, yet its byte sizes come straight from the file and still need the check.
    return ok && IsTypeTreeWellFormed(tree);
}

void WriteTypeTree(const TypeTree& tree, dynamic_array<std::uint8_t>& out, int formatVersion, bool swap)
{
    ByteSink sink(out, swap);
    if (!UsesBlobLayout(formatVersion))
    {
        // Names are written inline with each node here, so the string buffer is not stored
        // separately.
        WriteTypeTreeNodeRecursive(tree.Root(), sink, formatVersion);
        return;
    }
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    // Both counts come first, then the nodes, then the strings: the order ReadTypeTreeBlob
    // expects.
    sink.Write32(std::uint32_t(nodes.size()));
    sink.Write32(std::uint32_t(tree.StringBuffer().size()));
    // Taken by value, so the swaps below change a copy and the tree stays as it was.
    for (TypeTreeNode node : nodes)
    {
        if (swap)
        {
            node.m_Version = std::int16_t(SwapEndianBytes16(std::uint16_t(node.m_Version)));
            node.m_Type = SwapEndianBytes32(node.m_Type);
            node.m_Name = SwapEndianBytes32(node.m_Name);
            node.m_ByteSize = std::int32_t(SwapEndianBytes32(std::uint32_t(node.m_ByteSize)));
            node.m_Index = std::int32_t(SwapEndianBytes32(std::uint32_t(node.m_Index)));
            node.m_MetaFlag = SwapEndianBytes32(node.m_MetaFlag);
        }
        sink.Write(&node, sizeof(node));
    }
    // Written unchanged, so local name offsets in the nodes stay valid. Offsets with
    // kCommonStringBit refer to the built-in buffer, whose text is not stored, so a reader needs
    // the same common names at the same positions.
    sink.Write(tree.StringBuffer().data(), tree.StringBuffer().size());
}
