#pragma once
// StreamWriteTransfer: the visitor that appends every field's bytes to a
// stream in native byte order (the first of the six transfer slots of
// Object). Nothing is aligned unless a routine calls Align.
//
// One transfer, one thread; the cursor's cache belongs to the caller.

#include "Runtime/Serialization/CachedWriter.h"
#include "Runtime/Serialization/FileReferenceResolver.h"
#include "Runtime/Serialization/SerializeTraits.h"

class StreamWriteTransfer : public TransferBase
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = true;

    explicit StreamWriteTransfer(TransferInstructionFlags flags = kNoTransferInstructionFlags)
        : TransferBase(flags, kMemTempLabels)
    {
    }

    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    CachedWriter& GetCachedWriter() { return m_Cache; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName,
                                TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)typeName;
        Transfer(data, name, metaFlags);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        m_Cache.Write(data);
    }

    // The element count as a signed 32-bit value, then the elements.
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        using Element = typename ArrayAccess<Container>::Element;
        const std::int32_t count = static_cast<std::int32_t>(data.size());
        m_Cache.Write(count);
        Element* elements = ArrayAccess<Container>::Data(data);
        for (std::int32_t i = 0; i < count; ++i)
            SerializeTraits<Element>::Transfer(elements[i], *this);
    }

    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        const std::int32_t count = static_cast<std::int32_t>(data.size());
        m_Cache.Write(count);
        for (auto& entry : data)
        {
            auto key = entry.first;
            SerializeTraits<decltype(key)>::Transfer(key, *this);
            SerializeTraits<typename Map::mapped_type>::Transfer(entry.second, *this);
        }
    }

    // {file index, local id} through the resolver with
    // kReadWriteFromSerializedFile, else {instance id, 0}: 4 + 8 bytes.
    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        WritePPtr(data.GetInstanceID());
    }

    void TransferTypeless(std::uint32_t* byteCount, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        m_Cache.Write(*byteCount);
    }
    // The bytes, then the alignment.
    void TransferTypelessData(std::uint32_t byteCount, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)metaFlags;
        m_Cache.Write(data, byteCount);
        m_Cache.Align();
    }

    void Align() { m_Cache.Align(); }

private:
    void WritePPtr(int instanceID)
    {
        FileReference reference;
        if (NeedsFileReferences())
            reference = MakeFileReference(instanceID);
        else
            reference.fileIndex = instanceID;
        m_Cache.Write(reference.fileIndex);
        m_Cache.Write(reference.localID);
    }

    CachedWriter m_Cache;
};
