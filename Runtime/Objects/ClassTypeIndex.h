#pragma once
// The type-index table behind the constant-time derivation test.
//
// Every registered class owns the contiguous range [typeIndex, typeIndex +
// descendantCount) of a pre-order walk of the class tree, so "X derives from
// Y" is one unsigned subtraction and one comparison. The table is built once
// by InitializeClassRegistry and read without a lock from any thread until
// shutdown; before that (and after) every id reads as unregistered.

#include <cstdint>

struct TypeIndexRange
{
    std::uint32_t typeIndex;
    std::uint32_t descendantCount;
};

// Class ids 0 to 326 have a slot.
constexpr int kClassIDBound = 327;
// The range of an id with no registered class: derived from nothing, and
// nothing derives from it.
constexpr TypeIndexRange kUnregisteredTypeIndexRange = {0x80000000u, 0u};

// Always kClassIDBound entries.
extern const TypeIndexRange* g_ClassTypeIndexRanges;

// A class counts as derived from itself; an unregistered id on either side
// gives false, as does any id outside the table.
inline bool IsClassDerivedFrom(int derivedClassID, int baseClassID)
{
    if (static_cast<std::uint32_t>(derivedClassID) >= static_cast<std::uint32_t>(kClassIDBound) ||
        static_cast<std::uint32_t>(baseClassID) >= static_cast<std::uint32_t>(kClassIDBound))
        return false;
    const TypeIndexRange& derived = g_ClassTypeIndexRanges[derivedClassID];
    const TypeIndexRange& base = g_ClassTypeIndexRanges[baseClassID];
    return derived.typeIndex - base.typeIndex < base.descendantCount;
}
