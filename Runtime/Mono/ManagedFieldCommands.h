#pragma once
// The compiled form of a script class's field transfer: a list of commands,
// each a routine and a payload copied by value, built once per class and
// transfer family; and the description of one field while a list is built.
//
// Lists are built on any thread; a list is used by one thread at a time.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>

struct CoreScriptingClasses;
struct ManagedFieldRunContext;

// The transfer family in the low byte; 1 in the high byte when only the
// commands that touch object references remain.
using ManagedTransferCode = std::uint16_t;
constexpr ManagedTransferCode kManagedTransferStreamRead = 1;
constexpr ManagedTransferCode kManagedTransferStreamReadSwap = 2;
constexpr ManagedTransferCode kManagedTransferStreamWrite = 3;
constexpr ManagedTransferCode kManagedTransferTypeTreeRead = 5;
constexpr ManagedTransferCode kManagedTransferTypeTreeBuild = 6;
constexpr ManagedTransferCode kManagedTransferReferenceRemap = 0x107;

// Element-type codes of field types.
constexpr std::int32_t kManagedKindValueType = 0x11;
constexpr std::int32_t kManagedKindClass = 0x12;
constexpr std::int32_t kManagedKindArray = 0x1D;

// Meta flags every selected script field carries.
constexpr std::int32_t kManagedFieldMetaFlags = 0x800;

// One field while a list is built.
struct ManagedFieldContext
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    ScriptingTypePtr fieldType = nullptr;
    std::int32_t kind = 0;
    std::int32_t attributes = 0;
    const char* name = nullptr;
    ManagedTransferCode transferCode = 0;
    std::int32_t metaFlags = 0;
    // 0 for the fields of the script class itself.
    std::int32_t depth = 0;
    const CoreScriptingClasses* coreClasses = nullptr;
    // The field whose class declares this one; null at the top.
    const ManagedFieldContext* parent = nullptr;
};

// The head of the payload of a value or array command.
struct ManagedFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    const char* fieldName = nullptr;
    const char* typeName = nullptr;
    ScriptingClassPtr fieldClass = nullptr;
    std::int32_t kind = 0;
    // From the start of an object of the declaring class, its 16-byte
    // header included.
    std::uint32_t offset = 0;
    std::int32_t metaFlags = 0;
    // What the routine works on: the field's own, or an array's element.
    ScriptingClassPtr valueClass = nullptr;
    std::int32_t valueKind = 0;
};

// An array and its element count; count -1 means no array.
struct ManagedArrayInfo
{
    ScriptingArrayPtr array = nullptr;
    std::int32_t count = -1;
};

struct ManagedFieldCommand;

struct ManagedFieldCursor
{
    const ManagedFieldCommand* first = nullptr;
    const ManagedFieldCommand* next = nullptr;
    const ManagedFieldCommand* end = nullptr;
    std::int32_t left = 0;
};

struct ManagedFieldRunContext
{
    // 1 for a managed object; 0 for struct data inside another object or
    // an array, which has no object header.
    std::uint8_t instanceIsObject = 1;
    void* instance = nullptr;
    ScriptingClassPtr instanceClass = nullptr;
    ManagedFieldCursor* cursor = nullptr;
    void* transfer = nullptr;
    // Array element routines only.
    ManagedArrayInfo* arrayInfo = nullptr;
};

// Where a field's value lies in the context's instance.
inline void* ManagedFieldAddress(const ManagedFieldRunContext& context, std::uint32_t offset)
{
    const std::size_t header = context.instanceIsObject != 0 ? 0 : 16;
    return static_cast<char*>(context.instance) + offset - header;
}

using ManagedFieldRoutine = void (*)(const void* payload, ManagedFieldRunContext& context);

// The payload of an array command.
struct ManagedArrayCommandPayload
{
    ManagedFieldInfo info;
    ManagedFieldRoutine elementRoutine = nullptr;
};

constexpr std::size_t kManagedFieldPayloadSize = 96;

struct ManagedFieldCommand
{
    ManagedFieldRoutine routine;
    alignas(std::max_align_t) unsigned char payload[kManagedFieldPayloadSize];
};

struct ManagedFieldCommandList
{
    dynamic_array<ManagedFieldCommand> commands{kMemDynamicArray};
    // Set once the depth-limit warning was given for the lists built
    // together with this one.
    std::uint8_t depthWarningGiven = 0;
};

// Appends one zeroed command slot (the array doubles, from 1).
ManagedFieldCommand& AddManagedFieldCommand(ManagedFieldCommandList& list);

// The object a class-typed field of the context's instance holds; when the
// field is null a new one made with its parameterless constructor (an
// exception is logged), written into the field when store is set. Null
// without an instance.
ScriptingObjectPtr GetManagedFieldObject(const ManagedFieldInfo& field, const ManagedFieldRunContext& context,
                                         bool store);
