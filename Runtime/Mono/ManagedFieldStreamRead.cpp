// The stream-read families of the field walk: read the writer's layout back
// into the managed object, in native byte order or in the other one (every
// value of more than one byte reversed). Counts from the data are bounded by the bytes
// left: a count whose elements cannot fit is damaged data, logged, and the
// array is left empty without allocating for it.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ManagedArrayFields.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/StreamReadTransfer.h"

#include <algorithm>
#include <string>
#include <type_traits>

namespace
{
// The context holds the transfer as a void pointer and nothing checks the cast at run time. It
// holds because both TransferScriptingObject functions below pass a transfer together with the
// family built for that same type; a routine of one family run with the other's transfer would use
// the wrong class.
template <class Transfer>
Transfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<Transfer*>(context.transfer);
}

// Value payloads are read as a ManagedFieldInfo, whose offset locates the field in the context's
// instance. The result is a bare address: the caller's cast and size must match the field's type.
void* ValueAddress(const void* payload, const ManagedFieldRunContext& context)
{
    return ManagedFieldAddress(context, GetManagedFieldPayload<ManagedFieldInfo>(payload).offset);
}

// Data of the other byte order has every word of wordSize bytes of the
// size bytes read reversed.
template <class Transfer>
void SwapReadWords(void* destination, std::uint64_t size, std::size_t wordSize)
{
    // Decided while compiling, so the native-order family does no work here and shares all the
    // routines that call this.
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
    {
        // One-byte words have nothing to reverse, and a word size of 0 would keep the loop below
        // from advancing.
        if (wordSize < 2)
            return;
        auto* bytes = static_cast<std::uint8_t*>(destination);
        // Reverses in place, one word at a time: 12 bytes with 4-byte words are handled at 0, 4
        // and 8, so 01 02 03 04 becomes 04 03 02 01 in each word and the words keep their order. A
        // tail shorter than a word would stay as read, so size must be a multiple of wordSize.
        for (std::uint64_t at = 0; at + wordSize <= size; at += wordSize)
            std::reverse(bytes + at, bytes + at + wordSize);
    }
}

// For sizes known only at run time, such as a whole array's. The bytes are read in one block and
// then fixed in place, so destination must have room for size bytes beforehand.
template <class Transfer>
void ReadWords(Transfer& transfer, void* destination, std::uint64_t size, std::size_t wordSize)
{
    transfer.ReadDirect(destination, size);
    SwapReadWords<Transfer>(destination, size, wordSize);
}

// One value of a size known while compiling, read as a native value of that
// size is: without the general copy's call.
template <class Transfer, std::size_t Size, std::size_t Word>
void ReadFixedWords(Transfer& transfer, void* destination)
{
    // Size is what the stream advances by, Word only how the bytes are reversed afterwards; the
    // two differ for structs made of several words.
    transfer.GetCachedReader().template ReadBytes<Size>(destination);
    SwapReadWords<Transfer>(destination, Size, Word);
}

// A count that fits the bytes left at minimumSize bytes per element; -1
// (logged) for damaged data.
template <class Transfer>
std::int32_t ReadCount(Transfer& transfer, std::uint64_t minimumSize)
{
    std::int32_t count = 0;
    transfer.TransferBasicData(count);
    // A negative count becomes the largest 64-bit number, which no stream can hold, so one check
    // rejects both negative and oversized counts. The product is taken in 64 bits: a 31-bit count
    // times the largest minimum used here, 64, stays below 2^37 and cannot wrap. A count of 1000
    // at 12 bytes each needs 12000 bytes left.
    const std::uint64_t needed = count < 0 ? ~std::uint64_t(0) : std::uint64_t(count) * minimumSize;
    if (!transfer.GetCachedReader().CheckAvailable(needed))
        return -1;
    return count;
}

// A byte count and that many bytes (none for a damaged count); the caller
// aligns.
template <class Transfer>
void TransferString(Transfer& transfer, std::string& text)
{
    const std::int32_t length = ReadCount(transfer, 1);
    // The text gets its full size before the read, which writes straight into its buffer. A
    // damaged or zero length leaves it empty.
    text.assign(std::size_t(length > 0 ? length : 0), '\0');
    if (length > 0)
        transfer.ReadDirect(text.data(), std::uint64_t(length));
}

template <class Transfer>
ScriptingStringPtr ReadString(Transfer& transfer)
{
    std::string utf8;
    TransferString(transfer, utf8);
    // The padding after the bytes belongs to the string, so it is skipped here even when the text
    // is empty; the next value starts behind it. Callers reading several strings need no alignment
    // of their own.
    transfer.Align();
    return NewScriptingStringWithLength(utf8.data(), utf8.size());
}

template <class Transfer>
void ReadMatrix(Transfer& transfer, float* matrix)
{
    // The stream runs along rows while memory runs along columns, so values cannot be read as one
    // block. The seventh value, row 1 and column 2, lands at index 2 * 4 + 1 = 9. Each float goes
    // through the transfer by itself, so no separate reversal follows.
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            transfer.TransferBasicData(matrix[column * 4 + row]);
    }
}

template <class Transfer>
ScriptingObjectPtr ReadReference(Transfer& transfer, const ManagedFieldInfo& info)
{
    // Only the instance ID outlives this temporary pointer. The field's info goes along because
    // the object found must match the field's class; otherwise the result is null.
    PPtr<Object> pointer;
    transfer.TransferPPtr(pointer);
    return ManagedReferenceFromInstanceID(pointer.GetInstanceID(), transfer.GetFlags(), info);
}

template <class Transfer, std::size_t Size, std::size_t Word>
void ReadValue(const void* payload, ManagedFieldRunContext& context)
{
    Transfer& transfer = TransferOf<Transfer>(context);
    ReadFixedWords<Transfer, Size, Word>(transfer, ValueAddress(payload, context));
    // Values of 1 and 2 bytes are followed by padding. The larger sizes used are multiples of four
    // and need none.
    if constexpr (Size < 4)
        transfer.Align();
}

template <class Transfer>
void ReadStringValue(const void* payload, ManagedFieldRunContext& context)
{
    *static_cast<ScriptingStringPtr*>(ValueAddress(payload, context)) = ReadString(TransferOf<Transfer>(context));
}

template <class Transfer>
void ReadMatrixValue(const void* payload, ManagedFieldRunContext& context)
{
    ReadMatrix(TransferOf<Transfer>(context), static_cast<float*>(ValueAddress(payload, context)));
}

template <class Transfer>
void ReadReferenceValue(const void* payload, ManagedFieldRunContext& context)
{
    *static_cast<ScriptingObjectPtr*>(ValueAddress(payload, context)) =
        ReadReference(TransferOf<Transfer>(context), GetManagedFieldPayload<ManagedFieldInfo>(payload));
}

// The stored count, with the current array replaced when its count differs;
// -1 for damaged data, the array then left empty.
template <class Transfer>
std::int32_t ReadElementCount(const void* payload, ManagedFieldRunContext& context, std::uint64_t minimumSize)
{
    // Class-array commands come through here too: their payload begins with a
    // ManagedArrayCommandPayload, so both kinds can be read as one. That member must stay first.
    const auto& command = GetManagedFieldPayload<ManagedArrayCommandPayload>(payload);
    const std::int32_t count = ReadCount(TransferOf<Transfer>(context), minimumSize);
    // May put a new array into arrayInfo, so callers must take element addresses only after this
    // call. A damaged count resizes to 0, while -1 is still returned; callers' loops and tests
    // treat it like an empty array.
    ResizeManagedArrayInfo(*context.arrayInfo, command.info.valueClass, count < 0 ? 0 : count);
    return count;
}

template <class Transfer, std::size_t Size, std::size_t Word>
void ReadElements(const void* payload, ManagedFieldRunContext& context)
{
    Transfer& transfer = TransferOf<Transfer>(context);
    const std::int32_t count = ReadElementCount<Transfer>(payload, context, Size);
    // All elements are read as one block into the array's storage: five elements of 12 bytes take
    // 60 bytes, reversed as fifteen 4-byte words in the other byte order. With nothing to read,
    // the address of element 0 is not asked for.
    if (count > 0)
        ReadWords(transfer, ScriptingArrayElementAddress(context.arrayInfo->array, 0, int(Size)),
                  std::uint64_t(count) * Size, Word);
    // Small elements are packed and padded once after the last one, not one by one as single
    // values are. This also runs for an empty or damaged array.
    if constexpr (Size < 4)
        transfer.Align();
}

template <class Transfer>
void ReadStringElements(const void* payload, ManagedFieldRunContext& context)
{
    Transfer& transfer = TransferOf<Transfer>(context);
    // Each string takes at least its 4-byte length, even when empty, which bounds the count before
    // the array is allocated.
    const std::int32_t count = ReadElementCount<Transfer>(payload, context, 4);
    for (std::int32_t i = 0; i < count; ++i)
        ScriptingArraySetReference(context.arrayInfo->array, i, ReadString(transfer));
}

template <class Transfer>
void ReadMatrixElements(const void* payload, ManagedFieldRunContext& context)
{
    Transfer& transfer = TransferOf<Transfer>(context);
    // Sixteen floats of 4 bytes make 64, which is both the stored size of an element and its
    // stride in the array.
    const std::int32_t count = ReadElementCount<Transfer>(payload, context, 64);
    for (std::int32_t i = 0; i < count; ++i)
        ReadMatrix(transfer, static_cast<float*>(ScriptingArrayElementAddress(context.arrayInfo->array, i, 64)));
}

template <class Transfer>
void ReadReferenceElements(const void* payload, ManagedFieldRunContext& context)
{
    Transfer& transfer = TransferOf<Transfer>(context);
    // The array payload is read as the field info it starts with; ReadReference needs it for the
    // class check on each element. At 12 bytes per reference, a count of 3 needs 36 bytes left.
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    const std::int32_t count = ReadElementCount<Transfer>(payload, context, 12);
    for (std::int32_t i = 0; i < count; ++i)
        ScriptingArraySetReference(context.arrayInfo->array, i, ReadReference(transfer, info));
}

// Every stored element takes at least a byte, so the count is bounded too.
template <class Transfer>
void TransferManagedClassArrayRead(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedClassArrayCommandPayload>(payload);
    const ManagedFieldCommand* first = nullptr;
    const ManagedFieldCommand* end = nullptr;
    // Must happen whatever the count turns out to be. The element commands follow this one in the
    // same flat list, so with an empty or damaged array the outer run would otherwise go on to
    // execute them on the containing object.
    TakeManagedClassArrayCommands(command, context, first, end);
    const std::int32_t count = ReadElementCount<Transfer>(payload, context, 1);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Every element gets a context of its own, and the same range of commands is run again on
        // each. The context is made inside the loop because a null element is first replaced by a
        // new object. An element left without an instance is passed over.
        ManagedFieldRunContext element =
            ManagedClassArrayIterator(*context.arrayInfo, command.array.info.valueClass, i, context);
        if (element.instance != nullptr)
            RunManagedFieldCommandRange(first, end, element);
    }
}

void TransferManagedClassArrayStreamedRead(const void* payload, ManagedFieldRunContext& context)
{
    TransferManagedClassArrayRead<StreamReadTransfer>(payload, context);
}

void TransferManagedClassArrayStreamedSwapRead(const void* payload, ManagedFieldRunContext& context)
{
    TransferManagedClassArrayRead<StreamReadSwapTransfer>(payload, context);
}

// Values of more than one byte are reversed as a whole, engine value
// types float by float; a Color32's bytes keep their stored order.
template <class Transfer>
ManagedFieldFamily MakeStreamReadFamily(ManagedTransferCode code)
{
    // Starts with all routines null, so a kind that is given none stays recognisable as left out.
    ManagedFieldFamily family;
    family.code = code;
    // Sets both routines of a kind together, so a single value and an array's elements agree on
    // size and word. Size and word are separate arguments below: Byte8 and Words2 both read 8
    // bytes, but the first is reversed as one word and the second as two of 4.
    const auto set = [&family](ManagedValueKind kind, ManagedFieldRoutine value, ManagedFieldRoutine element) {
        family.valueRoutines[std::size_t(kind)] = value;
        family.elementRoutines[std::size_t(kind)] = element;
    };
    set(ManagedValueKind::Byte1, ReadValue<Transfer, 1, 1>, ReadElements<Transfer, 1, 1>);
    set(ManagedValueKind::Byte2, ReadValue<Transfer, 2, 2>, ReadElements<Transfer, 2, 2>);
    set(ManagedValueKind::Byte4, ReadValue<Transfer, 4, 4>, ReadElements<Transfer, 4, 4>);
    set(ManagedValueKind::Byte8, ReadValue<Transfer, 8, 8>, ReadElements<Transfer, 8, 8>);
    set(ManagedValueKind::Color32, ReadValue<Transfer, 4, 1>, ReadElements<Transfer, 4, 1>);
    set(ManagedValueKind::Words2, ReadValue<Transfer, 8, 4>, ReadElements<Transfer, 8, 4>);
    set(ManagedValueKind::Words3, ReadValue<Transfer, 12, 4>, ReadElements<Transfer, 12, 4>);
    set(ManagedValueKind::Words4, ReadValue<Transfer, 16, 4>, ReadElements<Transfer, 16, 4>);
    set(ManagedValueKind::Words6, ReadValue<Transfer, 24, 4>, ReadElements<Transfer, 24, 4>);
    set(ManagedValueKind::Matrix, ReadMatrixValue<Transfer>, ReadMatrixElements<Transfer>);
    set(ManagedValueKind::String, ReadStringValue<Transfer>, ReadStringElements<Transfer>);
    set(ManagedValueKind::Reference, ReadReferenceValue<Transfer>, ReadReferenceElements<Transfer>);
    // Makes the arrayInfo that the element routines above dereference without a check; they can
    // only run through it.
    family.arrayRoutine = RunManagedArrayCommand;
    family.nestedRoutine = RunManagedNestedCommand;
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        family.classArrayElementRoutine = TransferManagedClassArrayStreamedSwapRead;
    else
        family.classArrayElementRoutine = TransferManagedClassArrayStreamedRead;
    family.callbackRoutine = RunManagedAfterDeserializeCallback;
    // Fills in the wrapper kinds, Curve to GUIStyle, which got no routine above.
    SetManagedEngineTypeRoutines(family);
    return family;
}
} // namespace

const ManagedFieldFamily& GetManagedStreamReadFamily()
{
    // Built by the first call and kept until the program ends. Initialisation of a local static is
    // guarded by the language, which matters since command lists may be built on several threads;
    // afterwards the family is only read.
    static const ManagedFieldFamily family = MakeStreamReadFamily<StreamReadTransfer>(kManagedTransferStreamRead);
    return family;
}

const ManagedFieldFamily& GetManagedStreamReadSwapFamily()
{
    static const ManagedFieldFamily family =
        MakeStreamReadFamily<StreamReadSwapTransfer>(kManagedTransferStreamReadSwap);
    return family;
}

// The point where the transfer's type is given up for a void pointer; the family named here must
// be the one made for StreamReadTransfer.
template <>
void TransferScriptingObject(StreamReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    TransferManagedFields(GetManagedStreamReadFamily(), &transfer, instance, klass, cache);
}

// The same pairing for the other byte order. Choosing the native family here would compile just as
// well, but its routines would cast to the wrong transfer type and leave the values unreversed.
template <>
void TransferScriptingObject(StreamReadSwapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    TransferManagedFields(GetManagedStreamReadSwapFamily(), &transfer, instance, klass, cache);
}
