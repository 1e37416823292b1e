// The type-tree family of the field walk: describes, node by node, what the
// stream writer stores for each script field, so that stored data can be
// matched field by field later. Nothing is read or written; only null
// nested class fields receive default objects, as in every family.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/ManagedFieldValueTypes.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"

#include <string>
#include <type_traits>

namespace
{
// Valid only while this family runs with a TypeTreeBuildTransfer, as TransferScriptingObject below
// arranges.
TypeTreeBuildTransfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<TypeTreeBuildTransfer*>(context.transfer);
}

// Elements of class arrays are described without an instance. Their fields must get a null address
// here, not an offset added to nothing.
void* FieldAddress(const ManagedFieldInfo& info, const ManagedFieldRunContext& context)
{
    return context.instance != nullptr ? ManagedFieldAddress(context, info.offset) : nullptr;
}

template <class T>
void DescribeBasic(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, const void* address,
                   TransferMetaFlags metaFlags)
{
    transfer.BeginTransfer(name, typeName, address, metaFlags);
    T value{};
    transfer.TransferBasicData(value);
    transfer.EndTransfer();
}

// An engine record through its own transfer, on a stand-in value: the
// nodes are the same whatever the field holds. Vectors and rotations are
// compact records.
template <class Record>
void DescribeRecord(TypeTreeBuildTransfer& transfer, const char* name, const char* typeName, const void* address,
                    TransferMetaFlags metaFlags)
{
    transfer.BeginTransfer(name, typeName, address, metaFlags);
    // Only these four types are flagged here; rectangles, bounds, colors and matrices go without.
    if constexpr (std::is_same_v<Record, Vector2f> || std::is_same_v<Record, Vector3f> ||
                  std::is_same_v<Record, Vector4f> || std::is_same_v<Record, Quaternionf>)
        transfer.AddMetaFlag(kCompactRecordMetaFlag);
    Record record{};
    SerializeTraits<Record>::Transfer(record, transfer);
    transfer.EndTransfer();
}

// The node of one value named name. Returns the value's byte size for
// 1- and 2-byte values (which the caller aligns), else 0.
std::int32_t DescribeValue(TypeTreeBuildTransfer& transfer, const ManagedFieldInfo& info, const char* name,
                           const void* address, TransferMetaFlags metaFlags)
{
    std::int32_t smallSize = 0;
    // The visitor hands over an empty tag that carries the native type, which picks the branch at
    // compile time. Enums arrive as their base type, so an enum over a byte is described as UInt8
    // and returns 1. An int16_t returns 2, an int32_t 0.
    const bool described = VisitManagedNativeValue(info, [&](auto type, const char* typeName) {
        using T = typename decltype(type)::Type;
        if constexpr (SerializeTraits<T>::kIsBasicType)
        {
            DescribeBasic<T>(transfer, name, typeName, address, metaFlags);
            smallSize = sizeof(T) < 4 ? std::int32_t(sizeof(T)) : 0;
        }
        else
        {
            DescribeRecord<T>(transfer, name, typeName, address, metaFlags);
        }
    });
    if (described)
        return smallSize;
    // The visitor reports false for strings and references alike, so strings are told apart by
    // kind before the class is looked at.
    if (info.valueKind == 14)
    {
        std::string text;
        transfer.TransferWithTypeString(text, name, "string", metaFlags);
        return 0;
    }
    // The stored type name is built from the class, so without one no node is added.
    if (info.valueClass == nullptr)
        return 0;
    // Object references; the class name has no length limit.
    const std::string typeName = std::string("PPtr<$") + ScriptingClassGetName(info.valueClass) + ">";
    // A class named Texture2D gives the type name "PPtr<$Texture2D>".
    transfer.BeginTransfer(name, typeName.c_str(), address, metaFlags);
    PPtr<Object> reference;
    transfer.TransferPPtr(reference);
    transfer.EndTransfer();
    return 0;
}

void DescribeValueField(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    // The padding matches what WriteValue stores after a 1- or 2-byte value.
    if (DescribeValue(transfer, info, info.fieldName, FieldAddress(info, context), info.metaFlags) != 0)
        transfer.Align();
}

// "vector" holding "Array" holding one "data" element, described once
// whatever the array's length.
void DescribeArrayField(const void* payload, ManagedFieldRunContext& context)
{
    // DescribeArrayCommand reads this same payload as ManagedArrayCommandPayload, so the field
    // info has to stand at its start.
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    transfer.BeginTransfer(info.fieldName, "vector", FieldAddress(info, context), info.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
    // The element node has no address, as it stands for all elements. The field's own flags stay
    // on the outer node.
    const std::int32_t elementSize = DescribeValue(transfer, info, "data", nullptr, kNoTransferMetaFlags);
    transfer.EndArrayTransfer();
    // Arrays of single bytes are padded inside the array too.
    if (elementSize == 1 && info.valueKind != 4)
        transfer.Align();
    transfer.EndTransfer();
    // A uint8_t array is thus aligned both inside and outside, an int8_t or int16_t array only
    // here, and an int32_t array not at all.
    if (elementSize != 0)
        transfer.Align();
}

void DescribeNestedField(const void* payload, ManagedFieldRunContext& context)
{
    const auto& nested = GetManagedFieldPayload<ManagedNestedCommandPayload>(payload);
    // The commands of the nested class follow its own command in the list. The cursor is moved
    // past them before they run, so the outer walk does not describe them again as its own fields.
    // With next at 5 and a commandCount of 3, the range is 5 to 7 and the outer walk goes on at 8.
    const ManagedFieldCommand* first = context.cursor->next;
    const ManagedFieldCommand* end = first + nested.commandCount;
    context.cursor->next = end;
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    transfer.BeginTransfer(nested.info.fieldName, nested.info.typeName, FieldAddress(nested.info, context),
                           nested.info.metaFlags);
    // The nested fields run in a context of their own, since their offsets count from the nested
    // object.
    ManagedFieldRunContext target = GetNestedManagedFieldTarget(nested.info, context);
    RunManagedFieldCommandRange(first, end, target);
    transfer.EndTransfer();
}

void DescribeClassArrayField(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedClassArrayCommandPayload>(payload);
    const ManagedFieldInfo& info = command.array.info;
    const ManagedFieldCommand* first = nullptr;
    const ManagedFieldCommand* end = nullptr;
    // Claims the element's commands from the walk; they are run once below, however many elements
    // the array has.
    TakeManagedClassArrayCommands(command, context, first, end);
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    transfer.BeginTransfer(info.fieldName, command.className, FieldAddress(info, context), info.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
    transfer.BeginTransfer("data", "Generic Mono", nullptr, kNoTransferMetaFlags);
    // Works on a copy, so the caller's instance and array stay as they are. With a null instance
    // the element's fields are described from their commands alone, and an array of any length, or
    // a null one, gives the same nodes.
    ManagedFieldRunContext element = context;
    element.instanceIsObject = 0;
    element.instance = nullptr;
    element.instanceClass = info.valueClass;
    element.arrayInfo = nullptr;
    RunManagedFieldCommandRange(first, end, element);
    // The three nodes close in reverse order: the element, the array, then the field.
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// Arrays are described, never fetched or stored.
void DescribeArrayCommand(const void* payload, ManagedFieldRunContext& context)
{
    // The same payload goes on to the element routine, DescribeArrayField or
    // DescribeClassArrayField, which reads it as its own type.
    GetManagedFieldPayload<ManagedArrayCommandPayload>(payload).elementRoutine(payload, context);
}

// Fills the callback entry of the family with a routine that does nothing, so describing a class
// runs no script callbacks.
void SkipCallback(const void* payload, ManagedFieldRunContext& context)
{
    (void)payload;
    (void)context;
}

ManagedFieldFamily MakeTypeTreeBuildFamily()
{
    ManagedFieldFamily family;
    family.code = kManagedTransferTypeTreeBuild;
    // Each kind between None and Count gets the same two routines, because DescribeValue tells the
    // kinds apart itself. A new kind is therefore registered here by itself but still has to be
    // handled there.
    for (std::size_t kind = std::size_t(ManagedValueKind::None) + 1; kind < std::size_t(ManagedValueKind::Count);
         ++kind)
    {
        family.valueRoutines[kind] = DescribeValueField;
        family.elementRoutines[kind] = DescribeArrayField;
    }
    family.arrayRoutine = DescribeArrayCommand;
    family.nestedRoutine = DescribeNestedField;
    family.classArrayElementRoutine = DescribeClassArrayField;
    family.callbackRoutine = SkipCallback;
    SetManagedEngineTypeRoutines(family);
    return family;
}
} // namespace

const ManagedFieldFamily& GetManagedTypeTreeBuildFamily()
{
    // Built once on first use and then shared by later calls.
    static const ManagedFieldFamily family = MakeTypeTreeBuildFamily();
    return family;
}

template <>
void TransferScriptingObject(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    // Passes the transfer on as the untyped pointer that TransferOf casts back, so family and
    // transfer type must stay paired.
    TransferManagedFields(GetManagedTypeTreeBuildFamily(), &transfer, instance, klass, cache);
}
