/*
 * Follows a class's transfer calls through a stored type tree, keeping one frame per open field
 * and one index record per open array. BeginTransfer finds the field among the stored children of
 * the top frame and pushes a frame with its byte position; basic reads then take their bytes from
 * the top frame, and EndTransfer pops it. Positions are not stored anywhere: SkipStoredNode
 * derives them by adding up the siblings in front of a field. A Begin call that finds its field
 * must be paired with its End call, since later lookups search whatever frame is on top.
 */
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialization/TypeConversions.h"

#include <cstring>
#include <limits>

namespace
{
constexpr std::uint32_t kAnyAlignFlags = kAlignBytesFlag | kAnyChildUsesAlignBytesFlag;

// Alignment inside or behind a node makes its length depend on where it starts, so such a node
// can't be located by multiplying an index, even when its byte size is known.
bool HasFixedSize(const TypeTreeNode& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlag & kAnyAlignFlags) == 0;
}

// Field and type names are short: compared in place, without a library
// call per field. Most names that differ do so in their first byte.
inline bool SameName(const char* a, const char* b)
{
    if (a == b)
        return true;
    // The terminator takes part in the comparison: "x" against "xy" stops at '\0' versus 'y' and
    // is unequal, so neither string is read past its end.
    while (*a == *b)
    {
        if (*a == '\0')
            return true;
        ++a;
        ++b;
    }
    return false;
}

// The element node of a stored array: the child after "size".
TypeTreeIterator ArrayElementNode(const TypeTreeIterator& arrayNode)
{
    // An array node without children, or with only a size, gives a null iterator, which callers
    // must test before they use the node.
    const TypeTreeIterator size = arrayNode.Children();
    return size.IsNull() ? TypeTreeIterator() : size.Next();
}
}

TypeTreeReadTransfer::TypeTreeReadTransfer()
    : TransferBase(kNoTransferInstructionFlags, kMemSerialization), m_Frames(kMemTempAlloc),
      m_ArrayPositions(kMemTempAlloc)
{
    m_Frames.reserve(64);
    m_ArrayPositions.reserve(64);
}

CachedReader& TypeTreeReadTransfer::BeginReading(const TypeTreeIterator& storedRoot, std::int64_t dataStart,
                                                 std::int64_t dataSize, TransferInstructionFlags flags,
                                                 MemoryLabel label)
{
    // Reads nothing yet. Clearing both stacks makes the next BeginTransfer take the root path.
    m_StoredRoot = storedRoot;
    m_DataStart = dataStart < 0 ? 0 : dataStart;
    m_DataEnd = m_DataStart + (dataSize < 0 ? 0 : dataSize);
    // Four past the end leaves room for alignment: rounding a position at the end up to a multiple
    // of 4 adds at most 3, so it stays below this mark. With start 100 and size 20, the end is 120
    // and the mark 124.
    m_PastEnd = m_DataEnd + 4;
    m_Flags = flags;
    m_MemoryLabel = label;
    m_Frames.clear();
    m_ArrayPositions.clear();
    return m_Cache;
}

// The search cursor starts at the first child, which begins where its parent does. A null
// searchName means that no child has matched yet, so the first lookup does not step over one. The
// version is 1 until SetVersion changes it.
void TypeTreeReadTransfer::PushFrame(const TypeTreeIterator& node, const char* typeName, std::int64_t position)
{
    Frame& frame = m_Frames.push_back();
    frame.storedNode = node;
    frame.expectedType = typeName;
    frame.position = position;
    frame.expectedVersion = 1;
    frame.searchNode = node.Children();
    frame.searchPosition = position;
    frame.searchName = nullptr;
}

TypeTreeIterator TypeTreeReadTransfer::GetCurrentStoredNode() const
{
    return m_Frames.empty() ? TypeTreeIterator() : m_Frames.back().storedNode;
}

std::uint64_t TypeTreeReadTransfer::CurrentPosition() const
{
    return m_Frames.empty() ? std::uint64_t(m_DataStart) : std::uint64_t(m_Frames.back().position);
}

// Returns the position behind the node. A known size is added at once, a plain node is the sum of
// its children, and an array is its 4-byte count plus its elements.
std::int64_t TypeTreeReadTransfer::SkipStoredNode(const TypeTreeIterator& node, std::int64_t position)
{
    const TypeTreeNode& fields = node.GetNode();
    // Only alignment inside the node rules out the shortcut. The node's own alignment comes at its
    // end and is applied by the last step below.
    if (fields.m_ByteSize != -1 && (fields.m_MetaFlag & kAnyChildUsesAlignBytesFlag) == 0)
    {
        position = Clamp(position + fields.m_ByteSize);
    }
    else if (fields.m_IsArray == 0)
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            position = SkipStoredNode(child, position);
    }
    else
    {
        // The length of an array is known only from the data, so skipping one has to read its
        // count. A zero or negative count skips just these four bytes.
        std::uint32_t bits = m_Cache.ReadAt32(std::uint64_t(position));
        if (IsSwapped())
            bits = SwapEndianBytes32(bits);
        const std::int32_t count = std::int32_t(bits);
        position = Clamp(position + 4);
        const TypeTreeIterator element = ArrayElementNode(node);
        if (count > 0)
        {
            if (element.IsNull() || position > m_DataEnd || std::int64_t(count) > m_DataEnd - position)
            {
                // No element could take less than a byte: the count is damaged.
                m_Cache.CheckRange(std::uint64_t(position), std::uint64_t(count));
                // Moving to the mark also ends the loops of enclosing arrays, which stop there, so
                // one damaged count can't start a long walk.
                position = m_PastEnd;
            }
            else if (HasFixedSize(element.GetNode()))
            {
                // Widened before multiplying, so the product can't overflow 32 bits. Five elements
                // of 12 bytes at position 40 end at 100.
                position = Clamp(position + std::int64_t(element.GetNode().m_ByteSize) * count);
            }
            else
            {
                for (std::int32_t i = 0; i < count; ++i)
                {
                    const std::int64_t before = position;
                    position = SkipStoredNode(element, position);
                    // An element without bytes has none at any position:
                    // the rest take none either.
                    if (position == before || position >= m_PastEnd)
                        break;
                }
            }
        }
    }
    if ((fields.m_MetaFlag & kAlignBytesFlag) != 0)
        position = Clamp((position + 3) & ~std::int64_t(3));
    return position;
}

// Gives the position of the element whose turn it is and moves the index on, so repeated lookups
// of the same name step through the array. The caller must have an array open.
std::int64_t TypeTreeReadTransfer::ElementPosition(const TypeTreeIterator& elementNode, std::int64_t firstPosition)
{
    ArrayPosition& array = m_ArrayPositions.back();
    const std::int32_t index = array.elementIndex;
    std::int64_t position;
    if (HasFixedSize(elementNode.GetNode()))
    {
        position = Clamp(firstPosition + std::int64_t(elementNode.GetNode().m_ByteSize) * index);
    }
    else
    {
        std::int32_t skipped;
        // A new array has the largest possible cachedIndex, so its first lookup starts at the
        // first element; so does an index set back. Otherwise the walk resumes from the last
        // element found: going from index 6 to 7 skips one element instead of seven.
        if (index < array.cachedIndex)
        {
            position = firstPosition;
            skipped = 0;
        }
        else
        {
            position = array.cachedPosition;
            skipped = array.cachedIndex;
        }
        for (; skipped < index && position < m_PastEnd; ++skipped)
            position = SkipStoredNode(elementNode, position);
        // When the walk stopped early at the mark, the cached position is the mark itself, so
        // later elements stay there too.
        array.cachedIndex = index;
        array.cachedPosition = position;
    }
    ++array.elementIndex;
    return position;
}

// Opens a field for reading. Every result except kFieldNotStored leaves a frame pushed, including
// kFieldNeedsConversion without a conversion, and the caller must end it.
int TypeTreeReadTransfer::BeginTransfer(const char* name, const char* typeName, ConversionFunction* conversion,
                                        bool allowTypeConversion)
{
    if (conversion != nullptr)
        *conversion = nullptr;

    if (m_Frames.empty())
    {
        // A different root name is only logged; reading goes on with the stored root. Its type
        // name is not compared.
        if (std::strcmp(name, m_StoredRoot.Name()) != 0)
            ReportLogEntry("name != m_OldBaseType.Name ()", 0, "", 0, kLogModeError, 0);
        PushFrame(m_StoredRoot, typeName, m_DataStart);
        return kFieldStored;
    }

    Frame& current = m_Frames.back();
    TypeTreeIterator match;
    std::int64_t position = 0;

    // Fast lookup: from the last match on, so fields read in stored order
    // cost one step each. The last match itself is compared only when the
    // caller passes the same name pointer again (an array's elements); a
    // new pointer is mostly the next field. Whatever this misses, the full
    // lookup below finds.
    {
        std::int64_t p = current.searchPosition;
        TypeTreeIterator child = current.searchNode;
        // Steps over the last match: if it was a 4-byte field at 100, the search goes on with the
        // next child at 104.
        if (current.searchName != nullptr && name != current.searchName && !child.IsNull())
        {
            p = SkipStoredNode(child, p);
            child = child.Next();
        }
        for (; !child.IsNull(); child = child.Next())
        {
            if (SameName(child.Name(), name))
            {
                match = child;
                position = p;
                break;
            }
            p = SkipStoredNode(child, p);
        }
    }
    // Full lookup from the first child, with the renames of the class.
    if (match.IsNull())
    {
        // Also reached by fields read out of stored order. The first child carrying either the
        // name or one of its renames wins.
        const FieldRenameSet* renames = FindFieldRenames(current.expectedType, name);
        std::int64_t p = current.position;
        for (TypeTreeIterator child = current.storedNode.Children(); !child.IsNull(); child = child.Next())
        {
            const char* storedName = child.Name();
            if (SameName(storedName, name) || (renames != nullptr && renames->count(storedName) != 0))
            {
                match = child;
                position = p;
                break;
            }
            p = SkipStoredNode(child, p);
        }
        // No frame is pushed and the search cursor stays where it was, so a missing field doesn't
        // slow the lookup of the next one.
        if (match.IsNull())
            return kFieldNotStored;
    }

    // Saved before the element adjustment below: for an array this must remain the position of the
    // first element, from which ElementPosition counts.
    current.searchNode = match;
    current.searchPosition = position;
    current.searchName = name;

    // Elements of an array: the one with the current element index.
    if (current.storedNode.GetNode().m_IsArray != 0 && match != current.storedNode.Children() &&
        !m_ArrayPositions.empty())
        position = ElementPosition(match, position);

    const char* storedType = match.Type();
    // The push may move the frames in memory, so the reference current must not be used after it.
    PushFrame(match, typeName, position);

    if (!allowTypeConversion && !SameName(storedType, typeName))
    {
        // Stays null when the table has no entry for the pair; the caller then just ends the field
        // and the member keeps its value.
        if (conversion != nullptr)
            *conversion = FindConversion(storedType, typeName);
        return kFieldNeedsConversion;
    }
    return HasFixedSize(match.GetNode()) ? kFieldStoredFixedSize : kFieldStored;
}

void TypeTreeReadTransfer::EndTransfer()
{
    if (!m_Frames.empty())
        m_Frames.pop_back();
}

// On true, the array's frame and its index record stay open until EndArrayTransfer, even when
// count is 0. On false, nothing is left open.
bool TypeTreeReadTransfer::BeginArrayTransfer(const char* name, const char* typeName, std::int32_t& count)
{
    if (BeginTransfer(name, typeName, nullptr, true) == kFieldNotStored)
        return false;
    const std::int64_t arrayPosition = m_Frames.back().position;
    std::int32_t storedCount = count;
    // As the first child, "size" is left out of element indexing, so reading it does not advance
    // the index of an enclosing array.
    const bool sizeStored = BeginTransfer("size", "int", nullptr, true) != kFieldNotStored;
    if (sizeStored)
    {
        // Reads at the top frame's position, so it must come before EndTransfer closes "size".
        TransferBasicData(storedCount);
        EndTransfer();
        count = storedCount;
    }
    // The count must fit in the object's bytes behind it, taking each element
    // at its stored size (at least one byte).
    const TypeTreeIterator firstChild = m_Frames.back().storedNode.Children();
    const TypeTreeIterator element = sizeStored && !firstChild.IsNull() ? firstChild.Next() : firstChild;
    std::int64_t minimumSize = 1;
    if (!element.IsNull() && HasFixedSize(element.GetNode()) && element.GetNode().m_ByteSize > 1)
        minimumSize = element.GetNode().m_ByteSize;
    const std::int64_t elementsStart = arrayPosition + (sizeStored ? 4 : 0);
    const std::int64_t available = m_DataEnd > elementsStart ? m_DataEnd - elementsStart : 0;
    // Ten elements of 8 bytes need 80 bytes; with 60 left the count becomes 0. Checking here keeps
    // a container from being resized to a damaged count.
    if (count < 0 || std::int64_t(count) * minimumSize > available)
    {
        m_Cache.CheckRange(std::uint64_t(elementsStart),
                           count < 0 ? ~std::uint64_t(0) : std::uint64_t(count) * std::uint64_t(minimumSize));
        count = 0;
    }
    ArrayPosition& array = m_ArrayPositions.push_back();
    array.elementIndex = 0;
    array.cachedPosition = -1;
    // Makes the first ElementPosition call start from the first element, so the cachedPosition of
    // -1 is never used as a position.
    array.cachedIndex = std::numeric_limits<std::int32_t>::max();
    return true;
}

void TypeTreeReadTransfer::EndArrayTransfer()
{
    if (!m_ArrayPositions.empty())
        m_ArrayPositions.pop_back();
    EndTransfer();
}

void TypeTreeReadTransfer::SetVersion(int version)
{
    if (!m_Frames.empty())
        m_Frames.back().expectedVersion = version;
}

// The stored version must equal the one given to SetVersion, or 1 without such a call. With no
// field open, this and the two checks below are false.
bool TypeTreeReadTransfer::IsCurrentVersion() const
{
    return !m_Frames.empty() && m_Frames.back().storedNode.GetNode().m_Version == m_Frames.back().expectedVersion;
}

bool TypeTreeReadTransfer::IsVersion(int version) const
{
    return !m_Frames.empty() && m_Frames.back().storedNode.GetNode().m_Version == version;
}

bool TypeTreeReadTransfer::IsVersionOrOlder(int version) const
{
    return !m_Frames.empty() && m_Frames.back().storedNode.GetNode().m_Version <= version;
}

void TypeTreeReadTransfer::SetCurrentTypeName(const char* typeName)
{
    if (!m_Frames.empty())
        m_Frames.back().expectedType = typeName;
}

void TypeTreeReadTransfer::TransferTypeless(std::uint32_t* byteCount, const char* name, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    // Stays 0 when the field is missing, which gives a byte count of 0.
    std::int32_t count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count))
        EndArrayTransfer();
    *byteCount = std::uint32_t(count);
}

void TypeTreeReadTransfer::TransferTypelessData(std::uint32_t byteCount, void* data, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    // Continues from the cursor rather than from a frame, so no other read may come between
    // TransferTypeless and this call. The bytes are not swapped.
    if (byteCount != 0 && data != nullptr)
        m_Cache.Read(data, byteCount);
}

int TypeTreeReadTransfer::ReadPPtrFields(int instanceID)
{
    // With file references, the two fields form a pair that must be resolved. Otherwise "m_FileID"
    // holds the instance id itself, "m_PathID" is read and dropped, and a missing "m_FileID"
    // returns the id passed in.
    if (NeedsFileReferences())
    {
        FileReference reference;
        Transfer(reference.fileIndex, "m_FileID");
        Transfer(reference.localID, "m_PathID");
        return ResolveFileReference(reference);
    }
    std::int64_t pathID = 0;
    Transfer(instanceID, "m_FileID");
    Transfer(pathID, "m_PathID");
    return instanceID;
}

void TransferVector2(TypeTreeReadTransfer& transfer, Vector2f& destination, const char* name,
                     TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    // Type conversion is allowed, so a differing type name can't give kFieldNeedsConversion and
    // this one test covers every result.
    if (transfer.BeginTransfer(name, "Vector2f", nullptr, true) == kFieldNotStored)
        return;
    transfer.Transfer(destination.x, "x");
    transfer.Transfer(destination.y, "y");
    transfer.EndTransfer();
}

// Opens no frame of its own: the caller must have entered the quaternion's field, or "x" would be
// taken for the root.
void TransferQuaternionSafeRead(Quaternionf& quaternion, TypeTreeReadTransfer& transfer)
{
    transfer.Transfer(quaternion.x, "x");
    transfer.Transfer(quaternion.y, "y");
    transfer.Transfer(quaternion.z, "z");
    transfer.Transfer(quaternion.w, "w");
}
