// The stream-write family of the field walk: the byte layout of script
// fields. Native byte order, no names or markers; 1- and 2-byte values,
// strings and arrays of 1- or 2-byte elements are padded to 4.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Utilities/UTF8.h"
#include "Runtime/Mono/ManagedArrayFields.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"

#include <string_view>
#include <vector>

namespace
{
// The context carries the transfer as an untyped pointer. The cast holds because
// TransferScriptingObject at the end hands a StreamWriteTransfer over together with this family;
// running these routines with another transfer type is undefined behavior.
StreamWriteTransfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<StreamWriteTransfer*>(context.transfer);
}

// Adds the field's offset to the instance of the context. The caller casts the result to the type
// its value kind implies, so a routine registered for the wrong kind reads foreign bytes.
void* ValueAddress(const void* payload, const ManagedFieldRunContext& context)
{
    return ManagedFieldAddress(context, GetManagedFieldPayload<ManagedFieldInfo>(payload).offset);
}

void WriteBytes(StreamWriteTransfer& transfer, const void* data, std::size_t size)
{
    transfer.GetCachedWriter().Write(data, size);
}

// A byte count and the bytes; the caller aligns.
void TransferString(StreamWriteTransfer& transfer, std::string_view text)
{
    transfer.GetCachedWriter().Write(std::int32_t(text.size()));
    // Empty text still stores its zero count. Skipping the write keeps a possibly null data
    // pointer out of it.
    if (!text.empty())
        WriteBytes(transfer, text.data(), text.size());
}

// Null and empty strings both store a zero count, so the stored bytes cannot tell them apart.
void WriteString(StreamWriteTransfer& transfer, ScriptingStringPtr string)
{
    const std::int32_t units = string != nullptr ? string->GetLength() : 0;
    // Four bytes for each UTF-16 unit is more than enough: a single unit takes at most three bytes
    // and a surrogate pair four. "abc" gets a 12-byte buffer and a length of 3, and is stored as 4
    // count bytes, 3 characters and 1 byte of padding.
    std::vector<char> utf8(std::size_t(units) * 4);
    const std::int32_t length = units > 0 ? ConvertUtf16ToUtf8(string->GetChars(), units, utf8.data()) : 0;
    TransferString(transfer, std::string_view(utf8.data(), std::size_t(length)));
    transfer.Align();
}

// Stored by columns (index 4 x column + row), written by rows.
void WriteMatrix(StreamWriteTransfer& transfer, const float* matrix)
{
    // The indexes go out as 0, 4, 8, 12, 1, 5 and so on, the order in which ManagedMatrixRecord
    // names its children e00, e01, e02. Copying the 64 bytes as one block would store the
    // transposed matrix.
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            transfer.GetCachedWriter().Write(matrix[column * 4 + row]);
    }
}

// The managed pointer itself means nothing in stored data, so the wrapper is turned into an
// instance ID and stored as a PPtr.
void WriteReference(StreamWriteTransfer& transfer, ScriptingObjectPtr reference)
{
    PPtr<Object> pointer(GetInstanceIDFromScriptingWrapper(reference));
    transfer.TransferPPtr(pointer);
}

template <std::size_t Size>
void WriteValue(const void* payload, ManagedFieldRunContext& context)
{
    StreamWriteTransfer& transfer = TransferOf(context);
    WriteBytes(transfer, ValueAddress(payload, context), Size);
    // The larger sizes in use (4, 8, 12, 16, 24) are multiples of 4 and keep the position aligned
    // by themselves. A 1-byte value takes 1 byte plus 3 of padding.
    if constexpr (Size < 4)
        transfer.Align();
}

void WriteStringValue(const void* payload, ManagedFieldRunContext& context)
{
    WriteString(TransferOf(context), *static_cast<ScriptingStringPtr*>(ValueAddress(payload, context)));
}

void WriteMatrixValue(const void* payload, ManagedFieldRunContext& context)
{
    WriteMatrix(TransferOf(context), static_cast<const float*>(ValueAddress(payload, context)));
}

void WriteReferenceValue(const void* payload, ManagedFieldRunContext& context)
{
    WriteReference(TransferOf(context), *static_cast<ScriptingObjectPtr*>(ValueAddress(payload, context)));
}

// The element routines take their count from here, so a null array or a negative count becomes 0
// and they never touch the elements of a null array.
std::int32_t WrittenCount(const ManagedArrayInfo& info)
{
    return info.array != nullptr && info.count > 0 ? info.count : 0;
}

// Elements of fixed size in one block; 1- and 2-byte elements packed and
// padded once after the last.
template <std::size_t Size>
void WriteElements(const void* payload, ManagedFieldRunContext& context)
{
    (void)payload;
    StreamWriteTransfer& transfer = TransferOf(context);
    const ManagedArrayInfo& info = *context.arrayInfo;
    const std::int32_t count = WrittenCount(info);
    transfer.GetCachedWriter().Write(count);
    // Element 0 exists only when the count is positive, so its address is not asked for otherwise.
    // Three 2-byte elements take 4 bytes of count, 6 of data and 2 of padding.
    if (count > 0)
        WriteBytes(transfer, ScriptingArrayElementAddress(info.array, 0, int(Size)), std::size_t(count) * Size);
    if constexpr (Size < 4)
        transfer.Align();
}

void WriteStringElements(const void* payload, ManagedFieldRunContext& context)
{
    (void)payload;
    StreamWriteTransfer& transfer = TransferOf(context);
    const ManagedArrayInfo& info = *context.arrayInfo;
    const std::int32_t count = WrittenCount(info);
    transfer.GetCachedWriter().Write(count);
    // No padding follows the loop, because WriteString aligns after each string.
    for (std::int32_t i = 0; i < count; ++i)
        WriteString(transfer, static_cast<ScriptingStringPtr>(ScriptingArrayGetReference(info.array, i)));
}

void WriteMatrixElements(const void* payload, ManagedFieldRunContext& context)
{
    (void)payload;
    StreamWriteTransfer& transfer = TransferOf(context);
    const ManagedArrayInfo& info = *context.arrayInfo;
    const std::int32_t count = WrittenCount(info);
    transfer.GetCachedWriter().Write(count);
    // 64 is the element size in bytes, 16 floats of 4 bytes.
    for (std::int32_t i = 0; i < count; ++i)
        WriteMatrix(transfer, static_cast<const float*>(ScriptingArrayElementAddress(info.array, i, 64)));
}

void WriteReferenceElements(const void* payload, ManagedFieldRunContext& context)
{
    (void)payload;
    StreamWriteTransfer& transfer = TransferOf(context);
    const ManagedArrayInfo& info = *context.arrayInfo;
    const std::int32_t count = WrittenCount(info);
    transfer.GetCachedWriter().Write(count);
    for (std::int32_t i = 0; i < count; ++i)
        WriteReference(transfer, ScriptingArrayGetReference(info.array, i));
}

// A null array, or a list without items, writes as an empty array; the
// field is left as it is.
void WriteArrayCommand(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedArrayCommandPayload>(payload);
    ManagedArrayInfo current;
    // Without an instance there is no field to read, and the array stays null.
    if (context.instance != nullptr)
    {
        ManagedArrayFieldAccessor accessor;
        accessor.Init(command.info, context);
        current = accessor.GetArray();
    }
    // Clears any count that came with a null array, so the element routine sees a consistent empty
    // one.
    if (current.array == nullptr)
        current = ManagedArrayInfo{nullptr, 0};
    // The copy keeps the caller's arrayInfo unchanged; the pointer to the local array info must
    // not outlive this call. The cursor is held by pointer, so moves made through the copy still
    // reach the caller's walk.
    ManagedFieldRunContext elementContext = context;
    elementContext.arrayInfo = &current;
    // The payload is passed on whole, since some element routines read more than the field info
    // from it: RunManagedClassArrayElements reads it as ManagedClassArrayCommandPayload.
    command.elementRoutine(payload, elementContext);
}

void RunManagedClassArrayElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedClassArrayCommandPayload>(payload);
    const ManagedFieldCommand* first = nullptr;
    const ManagedFieldCommand* end = nullptr;
    // Taken before the count is looked at, so an empty array claims its element commands too and
    // they are not run as fields of the enclosing object.
    TakeManagedClassArrayCommands(command, context, first, end);
    const ManagedArrayInfo& info = *context.arrayInfo;
    const std::int32_t count = WrittenCount(info);
    TransferOf(context).GetCachedWriter().Write(count);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Each element gets its own context, while the same command range is run again for each.
        ManagedFieldRunContext element =
            ManagedClassArrayIterator(info, command.array.info.valueClass, i, context);
        if (element.instance != nullptr)
            RunManagedFieldCommandRange(first, end, element);
    }
}

// Only callbacks marked as before run while writing; the others are passed over without a call.
void WriteCallback(const void* payload, ManagedFieldRunContext& context)
{
    const auto& callback = GetManagedFieldPayload<ManagedCallbackCommandPayload>(payload);
    if (callback.before != 0)
        InvokeManagedFieldCallback(callback, context);
}

ManagedFieldFamily MakeStreamWriteFamily()
{
    ManagedFieldFamily family;
    family.code = kManagedTransferStreamWrite;
    // Fills both entries of a kind together: the first routine serves a lone field, the second an
    // array of that kind. Kinds of equal width share the same copying routines.
    const auto set = [&family](ManagedValueKind kind, ManagedFieldRoutine value, ManagedFieldRoutine element) {
        family.valueRoutines[std::size_t(kind)] = value;
        family.elementRoutines[std::size_t(kind)] = element;
    };
    set(ManagedValueKind::Byte1, WriteValue<1>, WriteElements<1>);
    set(ManagedValueKind::Byte2, WriteValue<2>, WriteElements<2>);
    set(ManagedValueKind::Byte4, WriteValue<4>, WriteElements<4>);
    set(ManagedValueKind::Byte8, WriteValue<8>, WriteElements<8>);
    set(ManagedValueKind::Color32, WriteValue<4>, WriteElements<4>);
    set(ManagedValueKind::Words2, WriteValue<8>, WriteElements<8>);
    set(ManagedValueKind::Words3, WriteValue<12>, WriteElements<12>);
    set(ManagedValueKind::Words4, WriteValue<16>, WriteElements<16>);
    set(ManagedValueKind::Words6, WriteValue<24>, WriteElements<24>);
    set(ManagedValueKind::Matrix, WriteMatrixValue, WriteMatrixElements);
    set(ManagedValueKind::String, WriteStringValue, WriteStringElements);
    set(ManagedValueKind::Reference, WriteReferenceValue, WriteReferenceElements);
    family.arrayRoutine = WriteArrayCommand;
    family.nestedRoutine = RunManagedNestedCommand;
    family.classArrayElementRoutine = RunManagedClassArrayElements;
    family.callbackRoutine = WriteCallback;
    SetManagedEngineTypeRoutines(family);
    return family;
}
} // namespace

const ManagedFieldFamily& GetManagedStreamWriteFamily()
{
    // Built on the first call, with thread-safe initialization, and shared from then on, so the
    // returned reference stays valid.
    static const ManagedFieldFamily family = MakeStreamWriteFamily();
    return family;
}

template <>
void TransferScriptingObject(StreamWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    // The family and the transfer must match: this address is what TransferOf casts back.
    TransferManagedFields(GetManagedStreamWriteFamily(), &transfer, instance, klass, cache);
}
