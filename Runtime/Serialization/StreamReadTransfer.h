#pragma once
// The two stream-reading visitors: StreamReadTransfer reads fields in native
// byte order (second transfer slot of Object); StreamReadSwapTransfer reads
// big-endian data and reverses every multi-byte value (fifth slot). Both
// share one implementation, specialised at compile time, so the native
// reader's code has no test for swapping.
//
// Outside data is bounded: an element count, string length or typeless
// byte count that does not fit in the bytes left logs the cursor's
// corruption message and gives an empty container (nothing is allocated
// from it); after any out-of-range read every later value reads as zero.
//
// One transfer, one thread; the cursor's cache belongs to the caller.

#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/FileReferenceResolver.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndian.h"

#include <cstdint>
#include <type_traits>

template <class Derived, bool kSwap>
class StreamReadTransferImpl : public TransferBase
{
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;

    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsSwapped() const { return kSwap; }
    CachedReader& GetCachedReader() { return m_Cache; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, Self());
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
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored byte other than 0 or 1 would make a bool that is
            // neither true nor false to the code reading it.
            std::uint8_t byte = 0;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
    }

    void ReadDirect(void* destination, std::uint64_t size) { m_Cache.Read(destination, size); }

    // The count, then exactly that many elements; basic elements of native
    // data in one bulk read.
    template <class Container>
    void TransferSTLStyleArray(Container& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        using Access = ArrayAccess<Container>;
        using Element = typename Access::Element;
        std::int32_t count;
        TransferBasicData(count);
        if (!CheckCount(count, MinimumStoredSize<Element>::kValue))
        {
            Access::Resize(data, 0, m_MemoryLabel);
            return;
        }
        Access::Resize(data, std::size_t(count), m_MemoryLabel);
        if (count == 0)
            return;
        Element* elements = Access::Data(data);
        if constexpr (!kSwap && SerializeTraits<Element>::kIsBasicType)
        {
            ReadDirect(elements, std::uint64_t(count) * sizeof(Element));
        }
        else
        {
            for (std::int32_t i = 0; i < count; ++i)
                SerializeTraits<Element>::Transfer(elements[i], Self());
        }
    }

    template <class Map>
    void TransferSTLStyleMap(Map& data, TransferMetaFlags metaFlags)
    {
        (void)metaFlags;
        using Key = typename Map::key_type;
        using Value = typename Map::mapped_type;
        std::int32_t count;
        TransferBasicData(count);
        data.clear();
        if (!CheckCount(count, MinimumStoredSize<std::pair<Key, Value>>::kValue))
            return;
        for (std::int32_t i = 0; i < count; ++i)
        {
            std::pair<Key, Value> entry{};
            SerializeTraits<Key>::Transfer(entry.first, Self());
            SerializeTraits<Value>::Transfer(entry.second, Self());
            data.emplace(std::move(entry));
        }
    }

    template <class T>
    void TransferPPtr(PPtr<T>& data)
    {
        FileReference reference;
        TransferBasicData(reference.fileIndex);
        TransferBasicData(reference.localID);
        data.SetInstanceID(NeedsFileReferences() ? ResolveFileReference(reference) : reference.fileIndex);
    }

    // The byte count; 0 when it does not fit in the bytes left.
    void TransferTypeless(std::uint32_t* byteCount, const char* name,
                          TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        TransferBasicData(*byteCount);
        if (!m_Cache.CheckAvailable(*byteCount))
            *byteCount = 0;
    }
    // The bytes (never swapped; skipped without a buffer), then the alignment.
    void TransferTypelessData(std::uint32_t byteCount, void* data, TransferMetaFlags metaFlags = kNoTransferMetaFlags)
    {
        (void)metaFlags;
        if (byteCount == 0)
            return;
        if (data != nullptr)
            m_Cache.Read(data, byteCount);
        else
            m_Cache.Skip(byteCount);
        m_Cache.Align();
    }

    void Align() { m_Cache.Align(); }

protected:
    StreamReadTransferImpl(TransferInstructionFlags flags, MemoryLabel label) : TransferBase(flags, label) {}

private:
    Derived& Self() { return static_cast<Derived&>(*this); }

    // A count from the data is usable when it is not negative and that many
    // elements of the smallest size fit in the bytes left.
    bool CheckCount(std::int32_t count, std::uint64_t minimumElementSize)
    {
        const std::uint64_t needed = count < 0 ? ~std::uint64_t(0) : std::uint64_t(count) * minimumElementSize;
        return m_Cache.CheckAvailable(needed);
    }

    CachedReader m_Cache;
};

class StreamReadTransfer final : public StreamReadTransferImpl<StreamReadTransfer, false>
{
public:
    // label: the memory label of the object being read, given to containers
    // that have no buffer yet.
    explicit StreamReadTransfer(TransferInstructionFlags flags = kNoTransferInstructionFlags,
                                MemoryLabel label = kMemSerialization)
        : StreamReadTransferImpl(flags, label)
    {
    }
};

class StreamReadSwapTransfer final : public StreamReadTransferImpl<StreamReadSwapTransfer, true>
{
public:
    explicit StreamReadSwapTransfer(TransferInstructionFlags flags = kNoTransferInstructionFlags,
                                    MemoryLabel label = kMemSerialization)
        : StreamReadTransferImpl(flags, label)
    {
    }
};
