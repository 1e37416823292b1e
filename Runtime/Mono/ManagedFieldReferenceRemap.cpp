// The reference-remap family of the field walk: every object reference a
// script's fields hold, as an instance id, goes through the remap visitor's
// functor under the field's meta flags. Fields are re-set from the ids even
// when nothing is written back, so a reference to a destroyed object ends
// null; with write back the functor's answers replace them.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ManagedArrayFields.h"
#include "Runtime/Mono/ManagedEngineTypeFields.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/TransferScriptingObject.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

#include <vector>

namespace
{
ReferenceRemapTransfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<ReferenceRemapTransfer*>(context.transfer);
}

// The functor is asked in both modes, so a pass that only collects references still sees the id.
// If it answers 40 for 12, the id becomes 40 with write back and stays 12 without.
void RemapStoredID(ReferenceRemapTransfer& transfer, int& instanceID)
{
    const int mapped = transfer.RemapReference(instanceID);
    if (transfer.IsWritingBack())
        instanceID = mapped;
}

void RemapManagedReference(ReferenceRemapTransfer& transfer, int& instanceID, std::int32_t metaFlags)
{
    ScopedRemapMetaFlags scope(transfer, metaFlags);
    RemapStoredID(transfer, instanceID);
}

void RemapManagedReferenceVector(ReferenceRemapTransfer& transfer, std::vector<int>& instanceIDs,
                                 std::int32_t metaFlags)
{
    // One push covers the whole vector, so every element is visited under the same flags.
    ScopedRemapMetaFlags scope(transfer, metaFlags);
    for (int& instanceID : instanceIDs)
        RemapStoredID(transfer, instanceID);
}

void RemapReferenceValue(const void* payload, ManagedFieldRunContext& context)
{
    if (context.instance == nullptr)
        return;
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    ReferenceRemapTransfer& transfer = TransferOf(context);
    auto* slot = static_cast<ScriptingObjectPtr*>(ManagedFieldAddress(context, info.offset));
    // The field is read as an id and rebuilt from the id afterwards; the second step runs without
    // write back too, and also empties a field whose object is not of the expected class.
    int instanceID = GetInstanceIDFromScriptingWrapper(*slot);
    RemapManagedReference(transfer, instanceID, info.metaFlags);
    *slot = ManagedReferenceFromInstanceID(instanceID, transfer.GetFlags(), info);
}

// The count stays, so the same array is re-set element by element.
void RemapReferenceElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    ReferenceRemapTransfer& transfer = TransferOf(context);
    const ManagedArrayInfo& array = *context.arrayInfo;
    // A missing array has count -1, which must not reach the vector's size; it is treated as 0.
    const std::int32_t count = array.array != nullptr && array.count > 0 ? array.count : 0;
    std::vector<int> instanceIDs(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        instanceIDs[std::size_t(i)] = GetInstanceIDFromScriptingWrapper(ScriptingArrayGetReference(array.array, i));
    RemapManagedReferenceVector(transfer, instanceIDs, info.metaFlags);
    for (std::int32_t i = 0; i < count; ++i)
        ScriptingArraySetReference(array.array, i,
                                   ManagedReferenceFromInstanceID(instanceIDs[std::size_t(i)], transfer.GetFlags(), info));
}

// A missing array is visited as a new empty one, which reaches the field
// only when the answers are written back.
void RemapArrayCommand(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedArrayCommandPayload>(payload);
    ManagedArrayFieldAccessor accessor;
    accessor.Init(command.info, context);
    ManagedArrayInfo current;
    // Without an instance there is no field to read; current stays null with count -1 and is
    // replaced below.
    if (context.instance != nullptr)
        current = accessor.GetArray();
    if (current.array == nullptr)
    {
        const ScriptingClassPtr elementClass = command.info.valueClass;
        current.array = NewScriptingArray(elementClass, int(ScriptingClassArrayElementSize(elementClass)), 0);
        current.count = 0;
    }
    // The array info is a local, so it goes into a copy of the context and not into the caller's.
    // The copy still points to the same cursor, which a class-array element routine must advance
    // for the outer loop.
    ManagedFieldRunContext elementContext = context;
    elementContext.arrayInfo = &current;
    // The element routine gets the whole payload and reads the field info from its head, or the
    // class-array form with its command count.
    command.elementRoutine(payload, elementContext);
    if (TransferOf(context).IsWritingBack() && context.instance != nullptr)
        accessor.SetArray(current);
}

// The nested commands run under the field's meta flags.
void RemapManagedClassFields(const void* payload, ManagedFieldRunContext& context)
{
    const auto& nested = GetManagedFieldPayload<ManagedNestedCommandPayload>(payload);
    ScopedRemapMetaFlags scope(TransferOf(context), nested.info.metaFlags);
    RunManagedNestedCommand(payload, context);
}

void RemapClassArrayElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& command = GetManagedFieldPayload<ManagedClassArrayCommandPayload>(payload);
    const ManagedFieldCommand* first = nullptr;
    const ManagedFieldCommand* end = nullptr;
    // Taken before the count is looked at: for an empty array too, the cursor must pass the
    // element commands, or the outer loop would run them on the outer instance.
    TakeManagedClassArrayCommands(command, context, first, end);
    const ManagedArrayInfo& array = *context.arrayInfo;
    const std::int32_t count = array.array != nullptr && array.count > 0 ? array.count : 0;
    ScopedRemapMetaFlags scope(TransferOf(context), command.array.info.metaFlags);
    for (std::int32_t i = 0; i < count; ++i)
    {
        // A null class element comes back as a default object already placed in the array, so this
        // pass can fill gaps even without write back.
        ManagedFieldRunContext element =
            ManagedClassArrayIterator(array, command.array.info.valueClass, i, context);
        if (element.instance != nullptr)
            RunManagedFieldCommandRange(first, end, element);
    }
}

void RemapCallback(const void* payload, ManagedFieldRunContext& context)
{
    const auto& callback = GetManagedFieldPayload<ManagedCallbackCommandPayload>(payload);
    // The before callback runs in each pass, so the script can bring its fields up to date before
    // they are read; the after callback runs only when ids may have been replaced.
    if (callback.before != 0 || TransferOf(context).IsWritingBack())
        InvokeManagedFieldCallback(callback, context);
}

ManagedFieldFamily MakeReferenceRemapFamily()
{
    // No routines are set here for numbers and strings. The family code has 1 in its high byte, so
    // the builder leaves out values that touch no references.
    ManagedFieldFamily family;
    family.code = kManagedTransferReferenceRemap;
    family.valueRoutines[std::size_t(ManagedValueKind::Reference)] = RemapReferenceValue;
    family.elementRoutines[std::size_t(ManagedValueKind::Reference)] = RemapReferenceElements;
    family.arrayRoutine = RemapArrayCommand;
    family.nestedRoutine = RemapManagedClassFields;
    family.classArrayElementRoutine = RemapClassArrayElements;
    family.callbackRoutine = RemapCallback;
    SetManagedEngineTypeRoutines(family);
    return family;
}
} // namespace

// Zero flags push nothing, and m_Pushed records that, so the destructor pops exactly what was
// pushed and nested scopes unwind in order.
ScopedRemapMetaFlags::ScopedRemapMetaFlags(ReferenceRemapTransfer& transfer, std::int32_t metaFlags)
    : m_Transfer(transfer), m_Pushed(metaFlags != 0)
{
    if (m_Pushed)
        m_Transfer.PushMetaFlag(TransferMetaFlags(metaFlags));
}

ScopedRemapMetaFlags::~ScopedRemapMetaFlags()
{
    if (m_Pushed)
        m_Transfer.PopMetaFlag();
}

const ManagedFieldFamily& GetManagedReferenceRemapFamily()
{
    // Built on the first call; C++ makes the initialisation of a local static happen once even
    // when threads race.
    static const ManagedFieldFamily family = MakeReferenceRemapFamily();
    return family;
}

template <>
void TransferScriptingObject(ReferenceRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                             ScriptingMethodCache* cache)
{
    TransferManagedFields(GetManagedReferenceRemapFamily(), &transfer, instance, klass, cache);
}
