// The stream-read family of the field walk: reads the writer's layout back
// into the managed object. Counts from the data are bounded by the bytes
// left: a count whose elements cannot fit is damaged data, logged, and the
// array is left empty without allocating for it.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedArrayFields.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/StreamReadTransfer.h"

#include <string>

namespace
{
StreamReadTransfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<StreamReadTransfer*>(context.transfer);
}

void* ValueAddress(const void* payload, const ManagedFieldRunContext& context)
{
    return ManagedFieldAddress(context, GetManagedFieldPayload<ManagedFieldInfo>(payload).offset);
}

// A count that fits the bytes left at minimumSize bytes per element; -1
// (logged) for damaged data.
std::int32_t ReadCount(StreamReadTransfer& transfer, std::uint64_t minimumSize)
{
    std::int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    const std::uint64_t needed = count < 0 ? ~std::uint64_t(0) : std::uint64_t(count) * minimumSize;
    if (!transfer.GetCachedReader().CheckAvailable(needed))
        return -1;
    return count;
}

ScriptingStringPtr ReadString(StreamReadTransfer& transfer)
{
    const std::int32_t length = ReadCount(transfer, 1);
    std::string utf8(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        transfer.ReadDirect(utf8.data(), std::uint64_t(length));
    transfer.Align();
    return NewScriptingStringWithLength(utf8.data(), utf8.size());
}

void ReadMatrix(StreamReadTransfer& transfer, float* matrix)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            transfer.GetCachedReader().Read(matrix[column * 4 + row]);
    }
}

// The wrapper of the stored object; an object of a class that is not the
// field's would put a wrong type behind a typed reference: null instead.
ScriptingObjectPtr ReadReference(StreamReadTransfer& transfer, const ManagedFieldInfo& info)
{
    PPtr<Object> pointer;
    transfer.TransferPPtr(pointer);
    const ScriptingObjectPtr object = TransferInstanceIDToScriptingObject(pointer.GetInstanceID(), transfer.GetFlags());
    if (object != nullptr && info.valueClass != nullptr &&
        !ScriptingClassHasParent(GetScriptingObjectClass(object), info.valueClass))
    {
        const std::string message = std::string("The object stored for field '") +
                                    (info.fieldName != nullptr ? info.fieldName : "") + "' is not a " +
                                    ScriptingClassGetName(info.valueClass) + "; the field is left empty.";
        ReportLogEntry(message.c_str(), 0, "", 0, kLogModeWarning, pointer.GetInstanceID());
        return nullptr;
    }
    return object;
}

template <std::size_t Size>
void ReadValue(const void* payload, ManagedFieldRunContext& context)
{
    StreamReadTransfer& transfer = TransferOf(context);
    transfer.ReadDirect(ValueAddress(payload, context), Size);
    if constexpr (Size < 4)
        transfer.Align();
}

void ReadStringValue(const void* payload, ManagedFieldRunContext& context)
{
    *static_cast<ScriptingStringPtr*>(ValueAddress(payload, context)) = ReadString(TransferOf(context));
}

void ReadMatrixValue(const void* payload, ManagedFieldRunContext& context)
{
    ReadMatrix(TransferOf(context), static_cast<float*>(ValueAddress(payload, context)));
}

void ReadReferenceValue(const void* payload, ManagedFieldRunContext& context)
{
    *static_cast<ScriptingObjectPtr*>(ValueAddress(payload, context)) =
        ReadReference(TransferOf(context), GetManagedFieldPayload<ManagedFieldInfo>(payload));
}

// The stored count, with the current array replaced when its count differs;
// -1 for damaged data, the array then left empty.
std::int32_t ReadElementCount(const void* payload, ManagedFieldRunContext& context, std::uint64_t minimumSize)
{
    const auto& command = GetManagedFieldPayload<ManagedArrayCommandPayload>(payload);
    const std::int32_t count = ReadCount(TransferOf(context), minimumSize);
    ResizeManagedArrayInfo(*context.arrayInfo, command.info.valueClass, count < 0 ? 0 : count);
    return count;
}

template <std::size_t Size>
void ReadElements(const void* payload, ManagedFieldRunContext& context)
{
    StreamReadTransfer& transfer = TransferOf(context);
    const std::int32_t count = ReadElementCount(payload, context, Size);
    if (count > 0)
        transfer.ReadDirect(ScriptingArrayElementAddress(context.arrayInfo->array, 0, int(Size)),
                            std::uint64_t(count) * Size);
    if constexpr (Size < 4)
        transfer.Align();
}

void ReadStringElements(const void* payload, ManagedFieldRunContext& context)
{
    StreamReadTransfer& transfer = TransferOf(context);
    const std::int32_t count = ReadElementCount(payload, context, 4);
    for (std::int32_t i = 0; i < count; ++i)
        ScriptingArraySetReference(context.arrayInfo->array, i, ReadString(transfer));
}

void ReadMatrixElements(const void* payload, ManagedFieldRunContext& context)
{
    StreamReadTransfer& transfer = TransferOf(context);
    const std::int32_t count = ReadElementCount(payload, context, 64);
    for (std::int32_t i = 0; i < count; ++i)
        ReadMatrix(transfer, static_cast<float*>(ScriptingArrayElementAddress(context.arrayInfo->array, i, 64)));
}

void ReadReferenceElements(const void* payload, ManagedFieldRunContext& context)
{
    StreamReadTransfer& transfer = TransferOf(context);
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    const std::int32_t count = ReadElementCount(payload, context, 12);
    for (std::int32_t i = 0; i < count; ++i)
        ScriptingArraySetReference(context.arrayInfo->array, i, ReadReference(transfer, info));
}

// Every stored element takes at least a byte, so the count is bounded too.
void TransferManagedClassArrayStreamedRead(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedClassArrayCommandPayload>(payload);
    const ManagedFieldCommand* first = nullptr;
    const ManagedFieldCommand* end = nullptr;
    TakeManagedClassArrayCommands(command, context, first, end);
    const std::int32_t count = ReadElementCount(payload, context, 1);
    for (std::int32_t i = 0; i < count; ++i)
    {
        ManagedFieldRunContext element =
            GetManagedClassArrayElementTarget(*context.arrayInfo, command.array.info.valueClass, i, context);
        if (element.instance != nullptr)
            RunManagedFieldCommandRange(first, end, element);
    }
}

void ReadCallback(const void* payload, ManagedFieldRunContext& context)
{
    const auto& callback = GetManagedFieldPayload<ManagedCallbackCommandPayload>(payload);
    if (callback.after != 0)
        InvokeManagedFieldCallback(callback, context);
}

ManagedFieldFamily MakeStreamReadFamily()
{
    ManagedFieldFamily family;
    family.code = kManagedTransferStreamRead;
    const auto set = [&family](ManagedValueKind kind, ManagedFieldRoutine value, ManagedFieldRoutine element) {
        family.valueRoutines[std::size_t(kind)] = value;
        family.elementRoutines[std::size_t(kind)] = element;
    };
    set(ManagedValueKind::Byte1, ReadValue<1>, ReadElements<1>);
    set(ManagedValueKind::Byte2, ReadValue<2>, ReadElements<2>);
    set(ManagedValueKind::Byte4, ReadValue<4>, ReadElements<4>);
    set(ManagedValueKind::Byte8, ReadValue<8>, ReadElements<8>);
    set(ManagedValueKind::Words2, ReadValue<8>, ReadElements<8>);
    set(ManagedValueKind::Words3, ReadValue<12>, ReadElements<12>);
    set(ManagedValueKind::Words4, ReadValue<16>, ReadElements<16>);
    set(ManagedValueKind::Words6, ReadValue<24>, ReadElements<24>);
    set(ManagedValueKind::Matrix, ReadMatrixValue, ReadMatrixElements);
    set(ManagedValueKind::String, ReadStringValue, ReadStringElements);
    set(ManagedValueKind::Reference, ReadReferenceValue, ReadReferenceElements);
    family.arrayRoutine = RunManagedArrayCommand;
    family.nestedRoutine = RunManagedNestedCommand;
    family.classArrayElementRoutine = TransferManagedClassArrayStreamedRead;
    family.callbackRoutine = ReadCallback;
    return family;
}
} // namespace

const ManagedFieldFamily& GetManagedStreamReadFamily()
{
    static const ManagedFieldFamily family = MakeStreamReadFamily();
    return family;
}

template <>
void TransferScriptingObject(StreamReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    TransferManagedFields(GetManagedStreamReadFamily(), &transfer, instance, klass, cache);
}
