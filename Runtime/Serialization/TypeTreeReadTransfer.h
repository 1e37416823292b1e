#pragma once
// TypeTreeReadTransfer: the safe reader (sixth transfer slot of Object). It
// reads data written with another layout of a class: the class's ordinary
// routine runs, and for each field it declares the reader looks the field
// up by name among the stored children of the current stored node, works
// out where its bytes lie from the stored type tree, and reads them there.
// Fields the data lacks keep their values; fields stored under another
// basic type go through the conversion table; fields stored under an older
// name are found through the rename table; stored fields the class no
// longer declares are skipped.
//
// Outside data is bounded: positions are 64-bit, element counts that do not
// fit in the object's bytes log the cursor's corruption message and give
// empty containers, and reads outside the object's range yield zeros.
//
// Made per object read, on the reading thread: construct, BeginReading,
// bind the returned cursor with BeginRead, run Object::TransferSafeRead,
// EndRead.

#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/FileReferenceResolver.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndian.h"
#include "Runtime/Serialization/TypeTree.h"

#include <cstdint>
#include <type_traits>

class TypeTreeReadTransfer;

// Reads the current frame's stored value in the stored type's width and
// stores it converted into the member at data; true when it did.
using ConversionFunction = bool (*)(void* data, TypeTreeReadTransfer& transfer);

// Results of BeginTransfer.
constexpr int kFieldNotStored = 0;
constexpr int kFieldStored = 1;
// Stored with a fixed size and no alignment inside: elements of its type
// can be located by index.
constexpr int kFieldStoredFixedSize = 2;
// Stored under another type name: convert (or skip when no conversion).
constexpr int kFieldNeedsConversion = -1;

class TypeTreeReadTransfer : public TransferBase
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;

    TypeTreeReadTransfer();
    TypeTreeReadTransfer(const TypeTreeReadTransfer&) = delete;
    TypeTreeReadTransfer& operator=(const TypeTreeReadTransfer&) = delete;

    // Binds the stored tree and the object's byte range; the caller binds
    // the returned cursor with BeginRead(cache, dataStart, dataSize).
    CachedReader& BeginReading(const TypeTreeIterator& storedRoot, std::int64_t dataStart, std::int64_t dataSize,
                               TransferInstructionFlags flags, MemoryLabel label);
    CachedReader& GetCachedReader() { return m_Cache; }

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsSwapped() const { return (m_Flags & kSwapEndianess) != 0; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)metaFlags;
        ConversionFunction conversion = nullptr;
        const int match = BeginTransfer(name, typeName, &conversion, SerializeTraits<T>::kAllowTypeConversion);
        if (match == kFieldNotStored)
            return;
        if (match > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (conversion != nullptr)
            conversion(&data, *this);
        EndTransfer();
    }

    // A basic value at the current field's position.
    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored byte other than 0 or 1 would make a bool that is
            // neither true nor false to the code reading it.
            std::uint8_t byte = 0;
            m_Cache.ReadAt(CurrentPosition(), byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.ReadAt(CurrentPosition(), data);
            if (IsSwapped())
                SwapEndianBytes(data);
        }
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags);
    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags);

    // "m_FileID" and "m_PathID" as fields; with kReadWriteFromSerializedFile
    // the pair is resolved to an instance id.
    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        data.SetInstanceID(ReadPPtrFields(data.GetInstanceID()));
    }

    // The stored byte count (0 when the field is missing or damaged); the
    // cursor then stands right behind it for TransferTypelessData.
    void TransferTypeless(std::uint32_t* byteCount, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(std::uint32_t byteCount, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // Entering and leaving fields; see the kField* results.
    int BeginTransfer(const char* name, const char* typeName, ConversionFunction* conversion,
                      bool allowTypeConversion);
    void EndTransfer();
    // False when the array is not stored; otherwise count becomes the stored
    // "size" (when stored; callers pass the container's size) or 0 when that
    // count cannot fit in the object's bytes.
    bool BeginArrayTransfer(const char* name, const char* typeName, std::int32_t& count);
    void EndArrayTransfer();

    void SetVersion(int version);
    bool IsCurrentVersion() const;
    bool IsVersion(int version) const;
    bool IsVersionOrOlder(int version) const;
    // The scripting bridge names the script class before reading its
    // fields; renames are looked up under that name. The text must outlive
    // the frame.
    void SetCurrentTypeName(const char* typeName);

    // The stored node of the current field and its data position (for
    // conversion functions and the scripting bridge).
    TypeTreeIterator GetCurrentStoredNode() const;
    std::uint64_t CurrentPosition() const;
    // The current field's stored value, read in type T's width.
    template <class T>
    T ReadCurrentValue()
    {
        T value;
        TransferBasicData(value);
        return value;
    }

    // Bytes that the stored node takes at position (64-bit: positions from
    // damaged data may run past the object, never wrap).
    std::int64_t SkipStoredNode(const TypeTreeIterator& node, std::int64_t position);

    std::size_t GetFrameDepth() const { return m_Frames.size(); }

private:
    struct Frame
    {
        TypeTreeIterator storedNode;
        const char* expectedType;
        std::int64_t position;
        std::int32_t expectedVersion;
        TypeTreeIterator searchNode;
        std::int64_t searchPosition;
        // The name searchNode was found under, as the caller passed it.
        const char* searchName;
    };
    struct ArrayPosition
    {
        std::int32_t elementIndex;
        std::int64_t cachedPosition;
        std::int32_t cachedIndex;
    };

    void PushFrame(const TypeTreeIterator& node, const char* typeName, std::int64_t position);
    std::int64_t ElementPosition(const TypeTreeIterator& elementNode, std::int64_t firstPosition);
    std::int64_t Clamp(std::int64_t position) const { return position > m_PastEnd ? m_PastEnd : position; }
    int ReadPPtrFields(int instanceID);

    CachedReader m_Cache;
    std::int64_t m_DataStart = 0;
    std::int64_t m_DataEnd = 0;
    // Positions from damaged data stop here, past the object's range.
    std::int64_t m_PastEnd = 0;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<Frame> m_Frames;
    dynamic_array<ArrayPosition> m_ArrayPositions;
};

// The two engine value records whose safe reads the scripting bridge names:
// a Vector2 looked up under its name alone (the stored type name is not
// compared) and a quaternion's children in the current stored level.
// Children the data lacks leave the destination's values.
struct Vector2f;
struct Quaternionf;
void TransferVector2(TypeTreeReadTransfer& transfer, Vector2f& destination, const char* name,
                     TransferMetaFlags metaFlags);
void TransferQuaternionSafeRead(Quaternionf& quaternion, TypeTreeReadTransfer& transfer);

// --- Containers ------------------------------------------------------------------

template <class Container>
void TypeTreeReadTransfer::TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    using Access = ArrayAccess<Container>;
    using Element = typename Access::Element;
    std::int32_t count = static_cast<std::int32_t>(data.size());
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    Access::Resize(data, std::size_t(count), m_MemoryLabel);
    if (count > 0)
    {
        Element* elements = Access::Data(data);
        ConversionFunction conversion = nullptr;
        const int match = BeginTransfer("data", SerializeTraits<Element>::GetTypeString(), &conversion,
                                        SerializeTraits<Element>::kAllowTypeConversion);
        if constexpr (SerializeTraits<Element>::kIsBasicType)
        {
            // Basic elements stored in their own width lie back to back: one
            // bulk read (then reversed one by one for big-endian data).
            if (match == kFieldStoredFixedSize && m_Frames.back().storedNode.GetNode().m_ByteSize == sizeof(Element))
            {
                m_Cache.ReadAt(CurrentPosition(), elements, std::uint64_t(count) * sizeof(Element));
                if (IsSwapped())
                {
                    for (std::int32_t i = 0; i < count; ++i)
                        SwapEndianBytes(elements[i]);
                }
                EndTransfer();
                EndArrayTransfer();
                return;
            }
        }
        if (match == kFieldStoredFixedSize)
        {
            // Fixed-size elements are located by multiplication.
            Frame& frame = m_Frames.back();
            const std::int64_t first = frame.position;
            const std::int64_t size = frame.storedNode.GetNode().m_ByteSize;
            const TypeTreeIterator firstChild = frame.storedNode.Children();
            for (std::int32_t i = 0; i < count; ++i)
            {
                Frame& element = m_Frames.back();
                element.position = Clamp(first + size * i);
                element.searchNode = firstChild;
                element.searchPosition = element.position;
                m_ArrayPositions.back().elementIndex = i + 1;
                SerializeTraits<Element>::Transfer(elements[i], *this);
            }
            EndTransfer();
        }
        else
        {
            if (match != kFieldNotStored)
                EndTransfer();
            m_ArrayPositions.back().elementIndex = 0;
            for (std::int32_t i = 0; i < count; ++i)
                TransferWithTypeString(elements[i], "data", SerializeTraits<Element>::GetTypeString());
        }
    }
    EndArrayTransfer();
}

template <class Map>
void TypeTreeReadTransfer::TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
{
    (void)metaFlags;
    using Entry = std::pair<typename Map::key_type, typename Map::mapped_type>;
    std::int32_t count = static_cast<std::int32_t>(data.size());
    if (!BeginArrayTransfer("Array", "Array", count))
        return;
    data.clear();
    for (std::int32_t i = 0; i < count; ++i)
    {
        Entry entry{};
        TransferWithTypeString(entry, "data", SerializeTraits<Entry>::GetTypeString());
        data.emplace(std::move(entry));
    }
    EndArrayTransfer();
}
