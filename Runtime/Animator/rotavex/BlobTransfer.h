#pragma once
// How the runtime blobs (a clip's curve data, a controller's constant)
// take part in the six transfers: the
// allocator their arrays come from rides on the visitor (its user data),
// arrays inside the records are a count and an offset ("vector" when
// stored), fixed arrays are "staticvector"s that always store their
// capacity, and an offset to one record is an "OffsetPtr" node whose
// "data" is the record.
//
// Readers bound what outside data can ask for: a count must fit in the
// bytes left, a "staticvector" keeps at most its capacity and skips the
// surplus elements.
//
// Include only from transfer code (it pulls in the visitors' traits).

#include "Runtime/Animator/rotavex/Math.h"
#include "Runtime/Animator/rotavex/Memory.h"
#include "Runtime/Animator/rotavex/Skeleton.h"
#include "Runtime/Animator/rotavex/ValueArray.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Serialization/Forward.h"
#include "Runtime/Serialization/OffsetPtr.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

namespace rotavex
{
// Null when the caller gave none.
inline memory::Allocator* GetTransferAllocator(const TransferBase& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}

// Memory for a record or array of a blob. Counts are bounded by the data
// before they get here, so a failure is the heap's: it ends the process as
// containers do, after the memory manager's report; a visitor without an
// allocator is a fault of its caller and ends it too.
inline void* AllocateBlob(memory::Allocator* allocator, std::size_t size, std::size_t alignment)
{
    void* memory = allocator != nullptr ? allocator->Allocate(size, alignment) : nullptr;
    if (memory == nullptr)
        ContainerAllocationFailed();
    return memory;
}

// The bytes a reading visitor has left, which bound what a stored size may
// ask to reserve.
template <class TransferFunction>
std::uint64_t GetBytesLeft(TransferFunction& transfer)
{
    const auto& reader = transfer.GetCachedReader();
    return reader.GetRangeEnd() > reader.GetPosition() ? reader.GetRangeEnd() - reader.GetPosition() : 0;
}

// Gives the visitor an allocator for the records transferred in the scope.
class TransferAllocatorScope
{
public:
    TransferAllocatorScope(TransferBase& transfer, memory::Allocator& allocator)
        : m_Transfer(transfer), m_Previous(transfer.GetUserData())
    {
        transfer.SetUserData(static_cast<memory::Allocator*>(&allocator));
    }
    ~TransferAllocatorScope() { m_Transfer.SetUserData(m_Previous); }
    TransferAllocatorScope(const TransferAllocatorScope&) = delete;
    TransferAllocatorScope& operator=(const TransferAllocatorScope&) = delete;

private:
    TransferBase& m_Transfer;
    void* m_Previous;
};

// A count and an offset seen as a container; resizing makes a fresh array
// of default elements in the allocator (an earlier one stays where it is).
template <class T>
struct BlobVector
{
    std::uint32_t& count;
    OffsetPtr<T>& data;
    memory::Allocator* allocator;

    std::size_t size() const { return count; }
};

// A fixed array seen as a container of its capacity.
template <class T>
struct StaticVector
{
    T* data;
    std::uint32_t capacity;

    std::size_t size() const { return capacity; }
};

// One record behind an offset, made (zeroed, then default-constructed)
// when the offset is null; the type-tree build declares a default record
// and makes nothing.
template <class T>
struct OffsetPtrField
{
    OffsetPtr<T>& pointer;
    std::size_t alignment;

    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A slot of an array of slots: stored as an "OffsetPtr" whose "data" is
// the record, which readers and writers make when the slot is empty.
template <class T>
struct OffsetPtrTraits
{
    template <class TransferFunction>
    static void Transfer(OffsetPtr<T>& pointer, TransferFunction& transfer)
    {
        OffsetPtrField<T> field{pointer, alignof(T)};
        field.Transfer(transfer);
    }
};

// A vector of 3 floats kept in a slot of 4 ("float3").
struct Float3
{
    math::float4 value;
};
inline Float3& AsFloat3(math::float4& v)
{
    static_assert(sizeof(Float3) == sizeof(math::float4));
    return reinterpret_cast<Float3&>(v);
}
} // namespace rotavex

namespace rotavex
{
template <class T>
template <class TransferFunction>
void OffsetPtrField<T>::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuildTransfer>)
    {
        T record{};
        transfer.Transfer(record, "data");
    }
    else if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
    {
        if (!pointer.IsNull())
            transfer.Transfer(*pointer, "data");
    }
    else
    {
        if (pointer.IsNull())
        {
            void* memory = AllocateBlob(GetTransferAllocator(transfer), sizeof(T), alignment);
            std::memset(memory, 0, sizeof(T));
            pointer.Set(new (memory) T());
        }
        transfer.Transfer(*pointer, "data");
    }
}

// A counted array of the record as a "vector".
template <class T, class TransferFunction>
void TransferArray(TransferFunction& transfer, std::uint32_t& count, OffsetPtr<T>& data, const char* name)
{
    BlobVector<T> array{count, data, GetTransferAllocator(transfer)};
    transfer.Transfer(array, name);
}

// Writers store a missing record as an empty one without making it in the
// constant they are given.
template <class T, class TransferFunction>
void TransferRecord(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name)
{
    if constexpr (TransferFunction::kIsWriting)
    {
        if (pointer.IsNull())
        {
            // An offset points only within its own block.
            struct
            {
                OffsetPtr<T> pointer;
                T record{};
            } standIn;
            standIn.pointer.Set(&standIn.record);
            OffsetPtrField<T> field{standIn.pointer, alignof(T)};
            transfer.Transfer(field, name);
            return;
        }
    }
    OffsetPtrField<T> field{pointer, alignof(T)};
    transfer.Transfer(field, name);
}

template <class TransferFunction>
constexpr bool kIsStreamRead = std::is_same_v<TransferFunction, StreamReadTransfer> ||
                               std::is_same_v<TransferFunction, StreamReadSwapTransfer>;
template <class TransferFunction>
constexpr bool kIsSafeRead = std::is_same_v<TransferFunction, TypeTreeReadTransfer>;

// A fixed array: readers keep at most its capacity and skip the surplus;
// StoredSize is the bytes one element takes in a stream.
template <std::uint64_t StoredSize, class TransferFunction, class T>
void TransferStaticVector(TransferFunction& transfer, T* elements, std::uint32_t capacity, const char* name)
{
    if constexpr (kIsStreamRead<TransferFunction>)
    {
        (void)name;
        std::int32_t count = 0;
        transfer.TransferBasicData(count);
        const std::uint32_t stored = count < 0 ? 0u : std::uint32_t(count);
        if (!transfer.GetCachedReader().CheckAvailable(std::uint64_t(stored) * StoredSize))
            return;
        const std::uint32_t kept = stored < capacity ? stored : capacity;
        for (std::uint32_t i = 0; i < kept; ++i)
            SerializeTraits<T>::Transfer(elements[i], transfer);
        if (stored > kept)
            transfer.GetCachedReader().Skip(std::uint64_t(stored - kept) * StoredSize);
    }
    else if constexpr (kIsSafeRead<TransferFunction>)
    {
        ConversionFunction conversion = nullptr;
        const int match = transfer.BeginTransfer(name, "staticvector", &conversion, false);
        if (match == kFieldNotStored)
            return;
        std::int32_t count = std::int32_t(capacity);
        if (match > 0 && transfer.BeginArrayTransfer("Array", "Array", count))
        {
            const std::uint32_t kept = count < 0 ? 0u : std::min<std::uint32_t>(std::uint32_t(count), capacity);
            for (std::uint32_t i = 0; i < kept; ++i)
                transfer.TransferWithTypeString(elements[i], "data", SerializeTraits<T>::GetTypeString());
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else
    {
        StaticVector<T> view{elements, capacity};
        transfer.Transfer(view, name);
    }
}
} // namespace rotavex

// The least bytes one stored element of Type takes, which bounds the
// counts a reader accepts.
#define ORVAN_MINIMUM_STORED_SIZE(Type, Bytes)         \
    template <>                                        \
    struct MinimumStoredSize<Type>                     \
    {                                                  \
        static constexpr std::uint64_t kValue = Bytes; \
    };

template <class T>
struct ArrayAccess<rotavex::BlobVector<T>>
{
    using Element = T;
    static T* Data(rotavex::BlobVector<T>& c) { return c.data.Get(); }
    static void Resize(rotavex::BlobVector<T>& c, std::size_t n, MemoryLabel)
    {
        c.count = 0;
        c.data.Set(nullptr);
        if (n == 0)
            return;
        T* elements = static_cast<T*>(rotavex::AllocateBlob(c.allocator, n * sizeof(T), alignof(T)));
        for (std::size_t i = 0; i < n; ++i)
            new (elements + i) T();
        c.data.Set(elements);
        c.count = static_cast<std::uint32_t>(n);
    }
};

template <class T>
struct ArrayAccess<rotavex::StaticVector<T>>
{
    using Element = T;
    static T* Data(rotavex::StaticVector<T>& c) { return c.data; }
    // Readers of fixed arrays go through TransferStaticVector.
    static void Resize(rotavex::StaticVector<T>&, std::size_t, MemoryLabel) {}
};

template <class T>
struct SerializeTraits<rotavex::BlobVector<T>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::BlobVector<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

template <class T>
struct SerializeTraits<rotavex::StaticVector<T>>
{
    static const char* GetTypeString() { return "staticvector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::StaticVector<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

template <class T>
struct SerializeTraits<OffsetPtr<T>>
{
    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer)
    {
        rotavex::OffsetPtrTraits<T>::Transfer(data, transfer);
    }
};
template <class T>
struct MinimumStoredSize<OffsetPtr<T>>
{
    static constexpr std::uint64_t kValue = 4;
};

template <>
struct SerializeTraits<rotavex::Float3>
{
    static const char* GetTypeString() { return "float3"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::Float3& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.value.x, "x");
        transfer.Transfer(data.value.y, "y");
        transfer.Transfer(data.value.z, "z");
    }
};

template <>
struct SerializeTraits<rotavex::math::float4>
{
    static const char* GetTypeString() { return "float4"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::math::float4& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.x, "x");
        transfer.Transfer(data.y, "y");
        transfer.Transfer(data.z, "z");
        transfer.Transfer(data.w, "w");
    }
};

template <class T>
struct MinimumStoredSize<rotavex::BlobVector<T>>
{
    static constexpr std::uint64_t kValue = 4;
};

// Records of the runtime shared by the blobs.
template <>
struct MinimumStoredSize<rotavex::ValueConstant>
{
    static constexpr std::uint64_t kValue = 16;
};

template <>
struct SerializeTraits<rotavex::xform>
{
    static const char* GetTypeString() { return "xform"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::xform& data, TransferFunction& transfer)
    {
        transfer.Transfer(rotavex::AsFloat3(data.t), "t");
        transfer.Transfer(data.q, "q");
        transfer.Transfer(rotavex::AsFloat3(data.s), "s");
    }
};

template <>
struct SerializeTraits<rotavex::ValueConstant>
{
    static const char* GetTypeString() { return "ValueConstant"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::ValueConstant& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.m_ID, "m_ID");
        transfer.Transfer(data.m_TypeID, "m_TypeID");
        transfer.Transfer(data.m_Type, "m_Type");
        transfer.Transfer(data.m_Index, "m_Index");
    }
};

template <>
struct SerializeTraits<rotavex::ValueArrayConstant>
{
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(rotavex::ValueArrayConstant& data, TransferFunction& transfer)
    {
        rotavex::BlobVector<rotavex::ValueConstant> values{data.m_Count, data.m_ValueArray,
                                                           rotavex::GetTransferAllocator(transfer)};
        transfer.Transfer(values, "m_ValueArray");
    }
};

