#pragma once
// SerializeTraits<T>: how a type takes part in transfer routines: its type
// name in type trees, whether it is a basic value, whether the type-tree
// reader may enter a stored field of another type name as this type, and
// its transfer, written once for every visitor.
//
// A record transfers its fields through a member template
//   template <class TransferFunction> void Transfer(TransferFunction& transfer);
// and names itself with a static GetTypeString() (or kClassName, as engine
// classes do); it may set `static constexpr bool kAllowTypeConversion`.
// Basic values, containers, pairs, strings and object references are
// specialised here; value records of the math library in
// SerializeMathTraits.h.
//
// Alignment is never implicit, with one exception kept by every visitor:
// a string aligns after its characters.

#include "Runtime/Core/Containers/LabelledString.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferBase.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

template <class T>
struct SerializeTraits
{
    static const char* GetTypeString()
    {
        if constexpr (requires { T::GetTypeString(); })
            return T::GetTypeString();
        else
            return T::kClassName;
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = [] {
        if constexpr (requires { T::kAllowTypeConversion; })
            return bool(T::kAllowTypeConversion);
        else
            return false;
    }();
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Basic values ----------------------------------------------------------------

#define ORVAN_SERIALIZE_BASIC_TYPE(Type, Name)                  \
    template <>                                                 \
    struct SerializeTraits<Type>                                \
    {                                                           \
        static const char* GetTypeString() { return Name; }     \
        static constexpr bool kIsBasicType = true;              \
        static constexpr bool kAllowTypeConversion = false;     \
        template <class TransferFunction>                       \
        static void Transfer(Type& data, TransferFunction& transfer) \
        {                                                       \
            transfer.TransferBasicData(data);                   \
        }                                                       \
    };

ORVAN_SERIALIZE_BASIC_TYPE(bool, "bool")
ORVAN_SERIALIZE_BASIC_TYPE(char, "char")
ORVAN_SERIALIZE_BASIC_TYPE(signed char, "SInt8")
ORVAN_SERIALIZE_BASIC_TYPE(unsigned char, "UInt8")
ORVAN_SERIALIZE_BASIC_TYPE(short, "SInt16")
ORVAN_SERIALIZE_BASIC_TYPE(unsigned short, "UInt16")
ORVAN_SERIALIZE_BASIC_TYPE(int, "int")
ORVAN_SERIALIZE_BASIC_TYPE(unsigned int, "unsigned int")
ORVAN_SERIALIZE_BASIC_TYPE(long, "SInt64")
ORVAN_SERIALIZE_BASIC_TYPE(unsigned long, "UInt64")
ORVAN_SERIALIZE_BASIC_TYPE(long long, "SInt64")
ORVAN_SERIALIZE_BASIC_TYPE(unsigned long long, "UInt64")
ORVAN_SERIALIZE_BASIC_TYPE(float, "float")
ORVAN_SERIALIZE_BASIC_TYPE(double, "double")

static_assert(sizeof(long) == 8, "long is transferred as SInt64");

// Arrays ----------------------------------------------------------------------

// Uniform access to the contiguous containers that transfer as arrays.
template <class Container>
struct ArrayAccess;

template <class T, class Allocator>
struct ArrayAccess<std::vector<T, Allocator>>
{
    using Element = T;
    static T* Data(std::vector<T, Allocator>& c) { return c.data(); }
    static void Resize(std::vector<T, Allocator>& c, std::size_t n, MemoryLabel) { c.resize(n); }
};

template <class T>
struct ArrayAccess<dynamic_array<T>>
{
    using Element = T;
    static T* Data(dynamic_array<T>& c) { return c.data(); }
    // An array without a buffer takes the reader's label; the size becomes
    // exactly n.
    static void Resize(dynamic_array<T>& c, std::size_t n, MemoryLabel label)
    {
        if (c.capacity() == 0 && c.owns_data())
            c.set_memory_label(label);
        c.resize_initialized(n, T(), false);
    }
};

template <class Allocator>
struct ArrayAccess<std::basic_string<char, std::char_traits<char>, Allocator>>
{
    using Element = char;
    static char* Data(std::basic_string<char, std::char_traits<char>, Allocator>& c) { return c.data(); }
    static void Resize(std::basic_string<char, std::char_traits<char>, Allocator>& c, std::size_t n, MemoryLabel)
    {
        c.resize(n);
    }
};

template <>
struct ArrayAccess<LabelledString>
{
    using Element = char;
    static char* Data(LabelledString& c) { return c.mutable_data(); }
    static void Resize(LabelledString& c, std::size_t n, MemoryLabel) { c.resize(n); }
};

template <class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>>
{
    static_assert(!std::is_same_v<T, bool>, "vector<bool> has no contiguous elements");
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

template <class T>
struct SerializeTraits<dynamic_array<T>>
{
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(dynamic_array<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kNoTransferMetaFlags);
    }
};

// Strings: an "Array" of "char" (flagged hidden), then the alignment.
template <class String>
struct SerializeStringTraits
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(String& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHiddenMetaFlag);
        transfer.Align();
    }
};

template <class Allocator>
struct SerializeTraits<std::basic_string<char, std::char_traits<char>, Allocator>>
    : SerializeStringTraits<std::basic_string<char, std::char_traits<char>, Allocator>>
{
};

template <>
struct SerializeTraits<LabelledString> : SerializeStringTraits<LabelledString>
{
};

// Pairs and maps -------------------------------------------------------------

template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// A map transfers as an array of pairs.
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(std::map<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, kNoTransferMetaFlags);
    }
};

// A multimap transfers like a map; equal keys keep their stored order.
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(std::multimap<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data, kNoTransferMetaFlags);
    }
};

// Identifiers ---------------------------------------------------------------------

// "GUID": the four words as "unsigned int" fields "data[0]" to "data[3]".
template <>
struct SerializeTraits<GUID>
{
    static const char* GetTypeString() { return "GUID"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = false;
    template <class TransferFunction>
    static void Transfer(GUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

// Object references -------------------------------------------------------------

// "PPtr<" + the referenced class's name + ">", built at compile time.
template <class T>
struct PPtrTypeName
{
    static constexpr std::size_t kNameLength = std::char_traits<char>::length(T::kClassName);
    static constexpr std::array<char, kNameLength + 7> kValue = [] {
        std::array<char, kNameLength + 7> text{};
        const char prefix[] = "PPtr<";
        for (std::size_t i = 0; i < 5; ++i)
            text[i] = prefix[i];
        for (std::size_t i = 0; i < kNameLength; ++i)
            text[5 + i] = T::kClassName[i];
        text[5 + kNameLength] = '>';
        text[6 + kNameLength] = 0;
        return text;
    }();
};

template <class T>
struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString() { return PPtrTypeName<T>::kValue.data(); }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTypeConversion = true;
    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// The smallest number of stored bytes one element takes, for bounding the
// element counts of outside data: a basic value's size, a count for
// containers, 12 for a reference, the sum for a pair, else 1.
template <class T>
struct MinimumStoredSize
{
    static constexpr std::uint64_t kValue = SerializeTraits<T>::kIsBasicType ? sizeof(T) : 1;
};
template <class First, class Second>
struct MinimumStoredSize<std::pair<First, Second>>
{
    static constexpr std::uint64_t kValue = MinimumStoredSize<First>::kValue + MinimumStoredSize<Second>::kValue;
};
template <class T>
struct MinimumStoredSize<PPtr<T>>
{
    static constexpr std::uint64_t kValue = 12;
};
template <class T, class Allocator>
struct MinimumStoredSize<std::vector<T, Allocator>>
{
    static constexpr std::uint64_t kValue = 4;
};
template <class T>
struct MinimumStoredSize<dynamic_array<T>>
{
    static constexpr std::uint64_t kValue = 4;
};
template <class Allocator>
struct MinimumStoredSize<std::basic_string<char, std::char_traits<char>, Allocator>>
{
    static constexpr std::uint64_t kValue = 4;
};
template <>
struct MinimumStoredSize<LabelledString>
{
    static constexpr std::uint64_t kValue = 4;
};
template <class Key, class Value, class Compare, class Allocator>
struct MinimumStoredSize<std::map<Key, Value, Compare, Allocator>>
{
    static constexpr std::uint64_t kValue = 4;
};
template <class Key, class Value, class Compare, class Allocator>
struct MinimumStoredSize<std::multimap<Key, Value, Compare, Allocator>>
{
    static constexpr std::uint64_t kValue = 4;
};
