// The safe-read family of the field walk: fills script fields from data
// that a stored type tree describes, field by field and by name, so data
// written for an older form of the script class still reads. A field the
// data lacks keeps its value; a number stored under another type converts
// where a conversion exists for the pair; engine value types and nested
// classes match child by child; either byte order reads.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedArrayFields.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/ManagedFieldValueTypes.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// One element of an array of references, whatever class the stored
// reference names.
struct ReferenceRecord
{
    PPtr<Object> reference;
};
} // namespace

template <>
struct SerializeTraits<ReferenceRecord> : SerializeRecordTraits<ReferenceRecord>
{
    static constexpr bool kAllowTypeConversion = true;
    static const char* GetTypeString() { return "PPtr<$>"; }
    static void Transfer(ReferenceRecord& data, TypeTreeReadTransfer& transfer) { transfer.TransferPPtr(data.reference); }
};

namespace
{
const char* const kElementName = "data";

TypeTreeReadTransfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<TypeTreeReadTransfer*>(context.transfer);
}

// Numbers are looked up with their type compared (and converted from
// another); records by name alone, their children then compared one by
// one. Only a stored value changes the field.
template <class T>
void SafeReadNative(TypeTreeReadTransfer& transfer, T& value, const char* name, const char* typeName)
{
    if constexpr (SerializeTraits<T>::kIsBasicType)
    {
        transfer.TransferWithTypeString(value, name, typeName);
    }
    else if constexpr (std::is_same_v<T, Vector2f>)
    {
        TransferVector2(transfer, value, name, kNoTransferMetaFlags);
    }
    else
    {
        ConversionFunction conversion = nullptr;
        const int found = transfer.BeginTransfer(name, typeName, &conversion, true);
        if (found == kFieldNotStored)
            return;
        if constexpr (std::is_same_v<T, Quaternionf>)
        {
            if (found > 0)
                TransferQuaternionSafeRead(value, transfer);
        }
        else if (found > 0)
        {
            SerializeTraits<T>::Transfer(value, transfer);
        }
        transfer.EndTransfer();
    }
}

void SafeReadValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    if (context.instance == nullptr)
        return;
    void* address = ManagedFieldAddress(context, info.offset);
    TypeTreeReadTransfer& transfer = TransferOf(context);
    VisitManagedNativeValue(info, [&](auto type, const char* typeName) {
        using T = typename decltype(type)::Type;
        SafeReadNative(transfer, *static_cast<T*>(address), info.fieldName, typeName);
    });
}

// A string stored under another type without a conversion reads as "".
void SafeReadStringValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    if (context.instance == nullptr)
        return;
    TypeTreeReadTransfer& transfer = TransferOf(context);
    ConversionFunction conversion = nullptr;
    const int found = transfer.BeginTransfer(info.fieldName, "string", &conversion, false);
    if (found == kFieldNotStored)
        return;
    std::string text;
    if (found > 0)
        SerializeTraits<std::string>::Transfer(text, transfer);
    else if (conversion != nullptr)
        conversion(&text, transfer);
    transfer.EndTransfer();
    *static_cast<ScriptingStringPtr*>(ManagedFieldAddress(context, info.offset)) =
        NewScriptingStringWithLength(text.data(), text.size());
}

// The reference stored under the name, whatever class it names; false when
// the data lacks it.
bool TransferManagedPPtrSafeRead(TypeTreeReadTransfer& transfer, PPtr<Object>& reference, const char* name)
{
    if (transfer.BeginTransfer(name, "PPtr<$>", nullptr, true) == kFieldNotStored)
        return false;
    transfer.TransferPPtr(reference);
    transfer.EndTransfer();
    return true;
}

void SafeReadReferenceValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    if (context.instance == nullptr)
        return;
    TypeTreeReadTransfer& transfer = TransferOf(context);
    PPtr<Object> reference;
    if (!TransferManagedPPtrSafeRead(transfer, reference, info.fieldName))
        return;
    *static_cast<ScriptingObjectPtr*>(ManagedFieldAddress(context, info.offset)) =
        ManagedReferenceFromInstanceID(reference.GetInstanceID(), transfer.GetFlags(), info);
}

// The stored "vector" into a native vector; false when the field is not
// stored. A field that is stored without an array reads as empty.
template <class T>
bool TransferVectorSafeRead(TypeTreeReadTransfer& transfer, const char* name, std::vector<T>& values)
{
    const int found = transfer.BeginTransfer(name, "vector", nullptr, true);
    if (found == kFieldNotStored)
        return false;
    transfer.TransferSTLStyleArray(values, kNoTransferMetaFlags);
    transfer.EndTransfer();
    return true;
}

void SafeReadElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeReadTransfer& transfer = TransferOf(context);
    VisitManagedNativeValue(info, [&](auto type, const char*) {
        using T = typename decltype(type)::Type;
        std::vector<T> values;
        if (!TransferVectorSafeRead(transfer, info.fieldName, values))
            return;
        ResizeManagedArrayInfo(*context.arrayInfo, info.valueClass, std::int32_t(values.size()));
        if (!values.empty())
            std::memcpy(ScriptingArrayElementAddress(context.arrayInfo->array, 0, int(sizeof(T))), values.data(),
                        values.size() * sizeof(T));
    });
}

void SafeReadStringElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    std::vector<std::string> values;
    if (!TransferVectorSafeRead(TransferOf(context), info.fieldName, values))
        return;
    ResizeManagedArrayInfo(*context.arrayInfo, info.valueClass, std::int32_t(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        ScriptingArraySetReference(context.arrayInfo->array, int(i),
                                   NewScriptingStringWithLength(values[i].data(), values[i].size()));
}

void SafeReadReferenceElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeReadTransfer& transfer = TransferOf(context);
    std::vector<ReferenceRecord> values;
    if (!TransferVectorSafeRead(transfer, info.fieldName, values))
        return;
    ResizeManagedArrayInfo(*context.arrayInfo, info.valueClass, std::int32_t(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        ScriptingArraySetReference(
            context.arrayInfo->array, int(i),
            ManagedReferenceFromInstanceID(values[i].reference.GetInstanceID(), transfer.GetFlags(), info));
}

// Runs the commands on the target when the data holds it under the name.
void TransferManagedClassSafeRead(TypeTreeReadTransfer& transfer, ManagedFieldRunContext& target,
                                  const ManagedFieldCommand* first, const ManagedFieldCommand* end, const char* name,
                                  const char* typeName)
{
    if (transfer.BeginTransfer(name, typeName, nullptr, true) == kFieldNotStored)
        return;
    if (target.instance != nullptr)
        RunManagedFieldCommandRange(first, end, target);
    transfer.EndTransfer();
}

// A null class field receives its default object whether or not the data
// holds the field.
void SafeReadNested(const void* payload, ManagedFieldRunContext& context)
{
    const auto& nested = GetManagedFieldPayload<ManagedNestedCommandPayload>(payload);
    const ManagedFieldCommand* first = context.cursor->next;
    const ManagedFieldCommand* end = first + nested.commandCount;
    context.cursor->next = end;
    ManagedFieldRunContext target = GetNestedManagedFieldTarget(nested.info, context);
    TransferManagedClassSafeRead(TransferOf(context), target, first, end, nested.info.fieldName,
                                 nested.info.typeName);
}

// The stored count (bounded by the transfer) sets the array's length; each
// element is found by its index and read by name like a nested class.
void TransferManagedClassArraySafeRead(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedClassArrayCommandPayload>(payload);
    const ManagedFieldInfo& info = command.array.info;
    const ManagedFieldCommand* first = nullptr;
    const ManagedFieldCommand* end = nullptr;
    TakeManagedClassArrayCommands(command, context, first, end);
    TypeTreeReadTransfer& transfer = TransferOf(context);
    if (transfer.BeginTransfer(info.fieldName, command.className, nullptr, true) == kFieldNotStored)
        return;
    ManagedArrayInfo& array = *context.arrayInfo;
    std::int32_t count = array.array != nullptr && array.count > 0 ? array.count : 0;
    if (transfer.BeginArrayTransfer("Array", "Array", count))
    {
        ResizeManagedArrayInfo(array, info.valueClass, count);
        for (std::int32_t i = 0; i < count; ++i)
        {
            ManagedFieldRunContext element = ManagedClassArrayIterator(array, info.valueClass, i, context);
            TransferManagedClassSafeRead(transfer, element, first, end, kElementName, command.className);
        }
        transfer.EndArrayTransfer();
    }
    transfer.EndTransfer();
}

ManagedFieldFamily MakeSafeReadFamily()
{
    ManagedFieldFamily family;
    family.code = kManagedTransferTypeTreeRead;
    for (std::size_t kind = std::size_t(ManagedValueKind::None) + 1; kind < std::size_t(ManagedValueKind::Count);
         ++kind)
    {
        family.valueRoutines[kind] = SafeReadValue;
        family.elementRoutines[kind] = SafeReadElements;
    }
    family.valueRoutines[std::size_t(ManagedValueKind::String)] = SafeReadStringValue;
    family.elementRoutines[std::size_t(ManagedValueKind::String)] = SafeReadStringElements;
    family.valueRoutines[std::size_t(ManagedValueKind::Reference)] = SafeReadReferenceValue;
    family.elementRoutines[std::size_t(ManagedValueKind::Reference)] = SafeReadReferenceElements;
    family.arrayRoutine = RunManagedArrayCommand;
    family.nestedRoutine = SafeReadNested;
    family.classArrayElementRoutine = TransferManagedClassArraySafeRead;
    family.callbackRoutine = RunManagedAfterDeserializeCallback;
    SetManagedEngineTypeRoutines(family);
    return family;
}
} // namespace

const ManagedFieldFamily& GetManagedSafeReadFamily()
{
    static const ManagedFieldFamily family = MakeSafeReadFamily();
    return family;
}

template <>
void TransferScriptingObject(TypeTreeReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    TransferManagedFields(GetManagedSafeReadFamily(), &transfer, instance, klass, cache);
}
