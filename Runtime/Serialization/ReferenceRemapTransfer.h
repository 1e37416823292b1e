#pragma once
// ReferenceRemapTransfer: the visitor that runs a transfer routine only for
// its object references (third transfer slot of Object). Each reference is
// handed to a GenerateIDFunctor with the meta flags accumulated on the way
// to it; with write-back set, the id it returns replaces the reference.
// Cloning uses it to point clones at clones, the reference collector to
// walk everything reachable from an object.
//
// One transfer (or one cloning pass), on the calling thread; the functor is
// not owned.

#include "Runtime/Serialization/GenerateIDFunctor.h"
#include "Runtime/Serialization/SerializeTraits.h"

class ReferenceRemapTransfer : public TransferBase
{
public:
    static constexpr bool kIsReading = false;
    static constexpr bool kIsWriting = false;

    enum class WriteBack
    {
        Off,
        On,
    };

    ReferenceRemapTransfer(TransferInstructionFlags flags, WriteBack writeBack, GenerateIDFunctor* functor = nullptr);

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    // A field with meta flags adds them for everything below it.
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        if constexpr (!SerializeTraits<T>::kIsBasicType)
        {
            if (metaFlags != 0)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (metaFlags != 0)
                PopMetaFlag();
        }
        else
        {
            (void)data;
            (void)metaFlags;
        }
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
        (void)data;
    }

    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        using Element = typename ArrayAccess<Container>::Element;
        if constexpr (!SerializeTraits<Element>::kIsBasicType)
        {
            Element* elements = ArrayAccess<Container>::Data(data);
            for (std::size_t i = 0, n = data.size(); i < n; ++i)
                SerializeTraits<Element>::Transfer(elements[i], *this);
        }
        else
        {
            (void)data;
        }
    }

    // Keys cannot change inside a map: they are visited as copies.
    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        using Key = typename Map::key_type;
        using Value = typename Map::mapped_type;
        for (auto& entry : data)
        {
            if constexpr (!SerializeTraits<Key>::kIsBasicType)
            {
                Key key = entry.first;
                SerializeTraits<Key>::Transfer(key, *this);
            }
            if constexpr (!SerializeTraits<Value>::kIsBasicType)
                SerializeTraits<Value>::Transfer(entry.second, *this);
        }
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        const int newID = RemapReference(data.GetInstanceID());
        if (m_WriteBack)
            data.SetInstanceID(newID);
    }

    void TransferTypeless(std::uint32_t* byteCount, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)byteCount;
        (void)name;
        (void)metaFlags;
    }
    void TransferTypelessData(std::uint32_t byteCount, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)byteCount;
        (void)data;
        (void)metaFlags;
    }

    void PushMetaFlag(TransferMetaFlags metaFlags);
    void PopMetaFlag();
    TransferMetaFlags GetCurrentMetaFlags() const { return m_MetaFlags.back(); }
    bool IsWritingBack() const { return m_WriteBack; }

    // The functor's answer for one reference (the id itself without functor).
    int RemapReference(int instanceID);

private:
    GenerateIDFunctor* m_Functor;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    bool m_WriteBack;
};
