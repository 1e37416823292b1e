/*
 * Keeps conversion functions and field renames in two maps keyed by pairs of C strings, and
 * supplies the built-in numeric conversions. Registering creates the tables when they are missing,
 * so it works before the init callbacks have run; lookups never create them and return null while
 * there is no table. A conversion reads the current stored value through the transfer visitor and
 * copies the result to the given address. Nothing here takes a lock, so registering and clearing
 * must not overlap with lookups on other threads.
 */
#include "Runtime/Serialization/TypeConversions.h"

#include "Runtime/Core/Utilities/InitCleanup.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace
{
using NamePair = std::pair<const char*, const char*>;

// Compares texts, so equal names at different addresses form one key. The second name decides only
// when the first ones are equal. The keys are bare pointers, so a registered text must outlive its
// entry.
struct NamePairLess
{
    bool operator()(const NamePair& a, const NamePair& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        if (first != 0)
            return first < 0;
        return std::strcmp(a.second, b.second) < 0;
    }
};

using ConversionTable = LabelledMap<NamePair, ConversionFunction, kMemSerialization, NamePairLess>;
using RenameTable = LabelledMap<NamePair, FieldRenameSet, kMemSerialization, NamePairLess>;

// The storage lives from the init entry to the cleanup entry; a registration
// before start-up creates it early rather than losing the entry.
ConversionTable* s_Conversions = nullptr;
// Both pointers are null before any dynamic initialiser runs, so a registration from another
// file's static initialiser can already test them.
RenameTable* s_Renames = nullptr;

template <class T>
T* CreateTable()
{
    void* memory = LabelledAlloc(sizeof(T), alignof(T), kMemSerialization, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) T();
}

// Reverses CreateTable: the destructor runs first, then the memory is freed under the same label.
// Taking the pointer by reference lets it reset the global, so later lookups see no table instead
// of freed memory.
template <class T>
void DestroyTable(T*& table)
{
    if (table == nullptr)
        return;
    table->~T();
    LabelledFree(table, kMemSerialization);
    table = nullptr;
}

void CreateTables(void*)
{
    if (s_Conversions == nullptr)
        s_Conversions = CreateTable<ConversionTable>();
    if (s_Renames == nullptr)
        s_Renames = CreateTable<RenameTable>();
}

void DestroyTables(void*)
{
    DestroyTable(s_Conversions);
    DestroyTable(s_Renames);
}

// The variable exists for its initialiser, which registers both callbacks during static
// initialisation.
int s_TablesRegistered = RegisterInitCleanupStatic(0, &CreateTables, &DestroyTables, 0, nullptr);

// --- Conversion functions -----------------------------------------------------------

// The stored value in the stored type's width, widened to 64 bits: signed
// types sign-extend, unsigned ones (and bool) zero-extend.
template <class Stored>
std::uint64_t ReadWidened(TypeTreeReadTransfer& transfer)
{
    // Read as a byte, because a stored value other than 0 or 1 would not be a valid bool.
    if constexpr (std::is_same_v<Stored, bool>)
        return transfer.ReadCurrentValue<std::uint8_t>();
    else if constexpr (std::is_signed_v<Stored>)
        return std::uint64_t(std::int64_t(transfer.ReadCurrentValue<Stored>()));
    else
        return std::uint64_t(transfer.ReadCurrentValue<Stored>());
}

// For example, SInt8 -1 widens to 64 set bits and becomes 65535 as UInt16, while int 70000 becomes
// 70000 - 65536 = 4464.
template <class Stored, class Expected>
bool ConvertInteger(void* data, TypeTreeReadTransfer& transfer)
{
    const std::uint64_t value = ReadWidened<Stored>(transfer);
    // bool needs its own branch: int 256 must become 1, although its low byte is 0.
    if constexpr (std::is_same_v<Expected, bool>)
    {
        // bool -> bool keeps the stored byte as it is.
        const std::uint8_t byte = std::is_same_v<Stored, bool> ? std::uint8_t(value) : std::uint8_t(value != 0);
        std::memcpy(data, &byte, 1);
    }
    else
    {
        // Narrowing keeps the low-order bits.
        const Expected converted = static_cast<Expected>(value);
        std::memcpy(data, &converted, sizeof(converted));
    }
    return true;
}

bool ConvertFloatToDouble(void* data, TypeTreeReadTransfer& transfer)
{
    const double value = transfer.ReadCurrentValue<float>();
    std::memcpy(data, &value, sizeof(value));
    return true;
}

bool ConvertDoubleToFloat(void* data, TypeTreeReadTransfer& transfer)
{
    const float value = static_cast<float>(transfer.ReadCurrentValue<double>());
    std::memcpy(data, &value, sizeof(value));
    return true;
}

// Above 2^24 not every int has an exact float: 16777217 becomes 16777216. Converting double to
// float rounds in the same way.
bool ConvertIntToFloat(void* data, TypeTreeReadTransfer& transfer)
{
    const float value = static_cast<float>(transfer.ReadCurrentValue<std::int32_t>());
    std::memcpy(data, &value, sizeof(value));
    return true;
}

// The stored type's value converted into each of the integer types.
template <class Stored>
void RegisterIntegerConversionsFrom(const char* storedName)
{
    // The name is only the lookup key, while Stored decides how many bytes are read, so the caller
    // must pass a matching pair.
    RegisterConversion(storedName, "UInt64", &ConvertInteger<Stored, std::uint64_t>);
    RegisterConversion(storedName, "SInt64", &ConvertInteger<Stored, std::int64_t>);
    RegisterConversion(storedName, "int", &ConvertInteger<Stored, std::int32_t>);
    RegisterConversion(storedName, "unsigned int", &ConvertInteger<Stored, std::uint32_t>);
    RegisterConversion(storedName, "UInt16", &ConvertInteger<Stored, std::uint16_t>);
    RegisterConversion(storedName, "SInt16", &ConvertInteger<Stored, std::int16_t>);
    RegisterConversion(storedName, "UInt8", &ConvertInteger<Stored, std::uint8_t>);
    RegisterConversion(storedName, "SInt8", &ConvertInteger<Stored, std::int8_t>);
    RegisterConversion(storedName, "bool", &ConvertInteger<Stored, bool>);
}
}

void RegisterConversion(const char* storedType, const char* expectedType, ConversionFunction function)
{
    CreateTables(nullptr);
    (*s_Conversions)[NamePair(storedType, expectedType)] = function;
}

// Direction counts and names must match exactly: the built-ins hold {"int", "float"} but not
// {"float", "int"}.
ConversionFunction FindConversion(const char* storedType, const char* expectedType)
{
    if (s_Conversions == nullptr)
        return nullptr;
    const auto found = s_Conversions->find(NamePair(storedType, expectedType));
    return found != s_Conversions->end() ? found->second : nullptr;
}

std::size_t GetConversionCount()
{
    return s_Conversions != nullptr ? s_Conversions->size() : 0;
}

void RegisterBuiltinConversions()
{
    RegisterConversion("float", "double", &ConvertFloatToDouble);
    RegisterConversion("double", "float", &ConvertDoubleToFloat);
    RegisterConversion("int", "float", &ConvertIntToFloat);

    // Eight stored types times nine targets make 72 entries, 75 with the three above.
    RegisterIntegerConversionsFrom<std::uint64_t>("UInt64");
    RegisterIntegerConversionsFrom<std::int32_t>("int");
    RegisterIntegerConversionsFrom<std::uint32_t>("unsigned int");
    RegisterIntegerConversionsFrom<std::uint16_t>("UInt16");
    RegisterIntegerConversionsFrom<std::int16_t>("SInt16");
    RegisterIntegerConversionsFrom<std::uint8_t>("UInt8");
    RegisterIntegerConversionsFrom<std::int8_t>("SInt8");
    RegisterIntegerConversionsFrom<bool>("bool");
}

void ClearConversions()
{
    if (s_Conversions != nullptr)
        s_Conversions->clear();
}

// The key holds the current name, so a lookup leads from the routine's field to its older names.
// Repeated calls collect several old names in one set.
void RegisterFieldRename(const char* classTypeName, const char* oldName, const char* newName)
{
    CreateTables(nullptr);
    (*s_Renames)[NamePair(classTypeName, newName)].insert(oldName);
}

const FieldRenameSet* FindFieldRenames(const char* classTypeName, const char* fieldName)
{
    // The comparison uses strcmp, which must not get null. Only the class name is checked, so
    // fieldName must not be null.
    if (s_Renames == nullptr || classTypeName == nullptr)
        return nullptr;
    const auto found = s_Renames->find(NamePair(classTypeName, fieldName));
    return found != s_Renames->end() ? &found->second : nullptr;
}

// Sets handed out by FindFieldRenames live inside the table, so pointers to them are invalid after
// this.
void ClearFieldRenames()
{
    if (s_Renames != nullptr)
        s_Renames->clear();
}
