#pragma once
// TypeTreeBuildTransfer: the visitor that describes a class (fourth
// transfer slot of Object). Every field the routine declares becomes a node
// of a TypeTree with its type and field names, byte size (-1 when
// variable), version, meta flags, a running index and, for members that lie
// inside the object (or inside its second data area, the managed instance of
// a script behaviour), the member's byte offset.
//
// Children inherit their parent's meta flags except
// kAnyChildUsesAlignBytesFlag; Align marks the last child of the current
// node with kAlignBytesFlag and the node with kAnyChildUsesAlignBytesFlag.
//
// One run fills one tree (not owned), on the calling thread. Reports nothing.

#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TypeTree.h"

class TypeTreeBuildTransfer : public TransferBase
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;

    // objectBase and objectSize bound the members that get byte offsets.
    TypeTreeBuildTransfer(TypeTree& tree, TransferInstructionFlags flags, const void* objectBase = nullptr,
                          std::int32_t objectSize = 0);

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }

    // The managed instance of a script behaviour: members inside it get
    // offsets with bit 31 set.
    void SetSecondArea(const void* base, std::int32_t size)
    {
        m_SecondAreaBase = static_cast<const std::uint8_t*>(base);
        m_SecondAreaSize = size;
    }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        BeginTransfer(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        EndTransfer();
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        (void)data;
        SetCurrentByteSize(sizeof(T));
    }

    // "Array" with "size" and one "data" element, declared on a temporary
    // element (so it has no byte offset).
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)data;
        using Element = typename ArrayAccess<Container>::Element;
        BeginArrayTransfer("Array", "Array", nullptr, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
    {
        (void)data;
        BeginArrayTransfer("Array", "Array", nullptr, metaFlags);
        std::pair<typename Map::key_type, typename Map::mapped_type> element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    // "m_FileID" (int, at the reference's address) and "m_PathID" (SInt64),
    // both flagged hidden: 12 bytes.
    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        TransferPPtrFields(&data);
    }

    void TransferTypeless(std::uint32_t* byteCount, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferMetaFlags);
    void TransferTypelessData(std::uint32_t byteCount, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

    // The node operations the routines above are made of.
    void BeginTransfer(const char* name, const char* typeName, const void* address, TransferMetaFlags metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, const void* sizeAddress,
                            TransferMetaFlags metaFlags);
    void EndArrayTransfer();

    void SetVersion(int version);
    void AddMetaFlag(TransferMetaFlags metaFlags);
    void Align();

    const TypeTreeIterator& GetCurrentNode() const { return m_Current; }

private:
    void SetCurrentByteSize(std::int32_t size) { m_Tree.GetNode(m_Current).m_ByteSize = size; }
    void TransferPPtrFields(const void* address);

    TypeTree& m_Tree;
    TypeTreeIterator m_Current;
    const std::uint8_t* m_ObjectBase;
    std::int32_t m_ObjectSize;
    const std::uint8_t* m_SecondAreaBase = nullptr;
    std::int32_t m_SecondAreaSize = 0;
    std::int32_t m_NextIndex = 0;
    std::int32_t m_ByteCounter = 0;
    bool m_TypelessPending = false;
};
