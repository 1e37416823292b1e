#pragma once
// The two tables the safe reader consults when a stored field does not
// match the routine: conversions between basic types, keyed by {stored type
// name, expected type name}, and field renames, keyed by {class type name,
// current field name} with the set of older names.
//
// Both are keyed by the given text pointers (registrations pass static
// texts) and ordered by byte-wise comparison. The persistent manager
// registers the built-in conversions when it is created and clears them when
// it is destroyed; classes register renames at start-up. The tables are
// filled on the main thread before loading starts and only read while
// objects load (any thread).

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <cstring>

struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
using FieldRenameSet = LabelledSet<const char*, kMemSerialization, CStringLess>;

// Inserts or overwrites the entry.
void RegisterConversion(const char* storedType, const char* expectedType, ConversionFunction function);
// The function, or null.
ConversionFunction FindConversion(const char* storedType, const char* expectedType);
// The 75 built-in conversions: float <-> double, int -> float, and every
// pair of the integer types (and bool) the table lists.
void RegisterBuiltinConversions();
void ClearConversions();
std::size_t GetConversionCount();

// oldName is an earlier name of the class's field newName.
void RegisterFieldRename(const char* classTypeName, const char* oldName, const char* newName);
// The older names of a field, or null.
const FieldRenameSet* FindFieldRenames(const char* classTypeName, const char* fieldName);
void ClearFieldRenames();
