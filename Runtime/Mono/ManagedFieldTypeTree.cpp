// The type-tree family of the field walk: describes, node by node, what the
// stream writer stores for each script field, so that stored data can be
// matched field by field later. Nothing is read or written; only null
// nested class fields receive default objects, as in every family.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"

#include <string>

namespace
{
constexpr TransferMetaFlags kLayerMaskBitsFlags = 0x400001;

TypeTreeBuildTransfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<TypeTreeBuildTransfer*>(context.transfer);
}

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
// nodes are the same whatever the field holds.
template <class Record>
void DescribeRecord(TypeTreeBuildTransfer& transfer, const char* name, const void* address,
                    TransferMetaFlags metaFlags, TransferMetaFlags addedFlags)
{
    transfer.BeginTransfer(name, SerializeTraits<Record>::GetTypeString(), address, metaFlags);
    transfer.AddMetaFlag(addedFlags);
    Record record{};
    SerializeTraits<Record>::Transfer(record, transfer);
    transfer.EndTransfer();
}

void DescribeMatrix(TypeTreeBuildTransfer& transfer, const char* name, const void* address,
                    TransferMetaFlags metaFlags)
{
    static const char* const kElementNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                  "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
    transfer.BeginTransfer(name, "Matrix4x4f", address, metaFlags);
    for (const char* element : kElementNames)
        DescribeBasic<float>(transfer, element, "float", nullptr, kNoTransferMetaFlags);
    transfer.EndTransfer();
}

bool IsSmallValue(std::int32_t size)
{
    return size == 1 || size == 2;
}

// The node of one value named name. Returns the value's byte size for
// 1- and 2-byte values (which the caller aligns), else 0.
std::int32_t DescribeValue(TypeTreeBuildTransfer& transfer, const ManagedFieldInfo& info, const char* name,
                           const void* address, TransferMetaFlags metaFlags)
{
    std::int32_t kind = info.valueKind;
    const ScriptingClassPtr klass = info.valueClass;
    if (kind == kManagedKindValueType && klass != nullptr && ScriptingClassIsEnum(klass))
        kind = ScriptingTypeGetKind(ScriptingClassGetEnumBaseType(klass));
    switch (kind)
    {
    case 2:
    case 5:
        DescribeBasic<std::uint8_t>(transfer, name, "UInt8", address, metaFlags);
        return 1;
    case 4:
        DescribeBasic<std::int8_t>(transfer, name, "SInt8", address, metaFlags);
        return 1;
    case 6:
        DescribeBasic<std::int16_t>(transfer, name, "SInt16", address, metaFlags);
        return 2;
    case 3:
    case 7:
        DescribeBasic<std::uint16_t>(transfer, name, "UInt16", address, metaFlags);
        return 2;
    case 8:
        DescribeBasic<std::int32_t>(transfer, name, "int", address, metaFlags);
        return 0;
    case 9:
        DescribeBasic<std::uint32_t>(transfer, name, "unsigned int", address, metaFlags);
        return 0;
    case 10:
        DescribeBasic<std::int64_t>(transfer, name, "SInt64", address, metaFlags);
        return 0;
    case 11:
        DescribeBasic<std::uint64_t>(transfer, name, "UInt64", address, metaFlags);
        return 0;
    case 12:
        DescribeBasic<float>(transfer, name, "float", address, metaFlags);
        return 0;
    case 13:
        DescribeBasic<double>(transfer, name, "double", address, metaFlags);
        return 0;
    case 14:
    {
        std::string text;
        transfer.TransferWithTypeString(text, name, "string", metaFlags);
        return 0;
    }
    default:
        break;
    }
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (klass == nullptr)
        return 0;
    if (klass == core.m_Vector3)
        DescribeRecord<Vector3f>(transfer, name, address, metaFlags, kCompactRecordMetaFlag);
    else if (klass == core.m_Vector2)
        DescribeRecord<Vector2f>(transfer, name, address, metaFlags, kCompactRecordMetaFlag);
    else if (klass == core.m_Vector4)
        DescribeRecord<Vector4f>(transfer, name, address, metaFlags, kCompactRecordMetaFlag);
    else if (klass == core.m_Quaternion)
        DescribeRecord<Quaternionf>(transfer, name, address, metaFlags, kCompactRecordMetaFlag);
    else if (klass == core.m_Rect)
        DescribeRecord<Rectf>(transfer, name, address, metaFlags, kNoTransferMetaFlags);
    else if (klass == core.m_Bounds)
        DescribeRecord<AABB>(transfer, name, address, metaFlags, kNoTransferMetaFlags);
    else if (klass == core.m_Color)
        DescribeRecord<ColorRGBAf>(transfer, name, address, metaFlags, kNoTransferMetaFlags);
    else if (klass == core.m_Matrix4x4)
        DescribeMatrix(transfer, name, address, metaFlags);
    else if (klass == core.m_Color32)
    {
        transfer.BeginTransfer(name, "ColorRGBA", address, metaFlags);
        transfer.SetVersion(2);
        DescribeBasic<std::uint32_t>(transfer, "rgba", "unsigned int", nullptr, kHiddenMetaFlag);
        transfer.EndTransfer();
    }
    else if (klass == core.m_LayerMask)
    {
        transfer.BeginTransfer(name, "BitField", address, metaFlags);
        transfer.SetVersion(2);
        DescribeBasic<std::uint32_t>(transfer, "m_Bits", "unsigned int", nullptr, kLayerMaskBitsFlags);
        transfer.EndTransfer();
    }
    else
    {
        // Object references; the class name has no length limit.
        const std::string typeName = std::string("PPtr<$") + ScriptingClassGetName(klass) + ">";
        transfer.BeginTransfer(name, typeName.c_str(), address, metaFlags);
        PPtr<Object> reference;
        transfer.TransferPPtr(reference);
        transfer.EndTransfer();
    }
    return 0;
}

void DescribeValueField(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    if (IsSmallValue(DescribeValue(transfer, info, info.fieldName, FieldAddress(info, context), info.metaFlags)))
        transfer.Align();
}

// "vector" holding "Array" holding one "data" element, described once
// whatever the array's length.
void DescribeArrayField(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    transfer.BeginTransfer(info.fieldName, "vector", FieldAddress(info, context), info.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
    const std::int32_t elementSize = DescribeValue(transfer, info, "data", nullptr, kNoTransferMetaFlags);
    transfer.EndArrayTransfer();
    // Arrays of single bytes are padded inside the array too.
    if (elementSize == 1 && info.valueKind != 4)
        transfer.Align();
    transfer.EndTransfer();
    if (IsSmallValue(elementSize))
        transfer.Align();
}

void DescribeNestedField(const void* payload, ManagedFieldRunContext& context)
{
    const auto& nested = GetManagedFieldPayload<ManagedNestedCommandPayload>(payload);
    const ManagedFieldCommand* first = context.cursor->next;
    const ManagedFieldCommand* end = first + nested.commandCount;
    context.cursor->next = end;
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    transfer.BeginTransfer(nested.info.fieldName, nested.info.typeName, FieldAddress(nested.info, context),
                           nested.info.metaFlags);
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
    TakeManagedClassArrayCommands(command, context, first, end);
    TypeTreeBuildTransfer& transfer = TransferOf(context);
    transfer.BeginTransfer(info.fieldName, command.className, FieldAddress(info, context), info.metaFlags);
    transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
    transfer.BeginTransfer("data", "Generic Mono", nullptr, kNoTransferMetaFlags);
    ManagedFieldRunContext element = context;
    element.instanceIsObject = 0;
    element.instance = nullptr;
    element.instanceClass = info.valueClass;
    element.arrayInfo = nullptr;
    RunManagedFieldCommandRange(first, end, element);
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    transfer.EndTransfer();
}

// Arrays are described, never fetched or stored.
void DescribeArrayCommand(const void* payload, ManagedFieldRunContext& context)
{
    GetManagedFieldPayload<ManagedArrayCommandPayload>(payload).elementRoutine(payload, context);
}

void SkipCallback(const void* payload, ManagedFieldRunContext& context)
{
    (void)payload;
    (void)context;
}

ManagedFieldFamily MakeTypeTreeBuildFamily()
{
    ManagedFieldFamily family;
    family.code = kManagedTransferTypeTreeBuild;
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
    static const ManagedFieldFamily family = MakeTypeTreeBuildFamily();
    return family;
}

template <>
void TransferScriptingObject(TypeTreeBuildTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    TransferManagedFields(GetManagedTypeTreeBuildFamily(), &transfer, instance, klass, cache);
}
