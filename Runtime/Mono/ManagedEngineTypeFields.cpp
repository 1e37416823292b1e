#include "Runtime/Mono/ManagedEngineTypeFields.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Objects/AnimationCurve.h"
#include "Runtime/Objects/Gradient.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <type_traits>
#include <vector>

// Offsets and the style's font read as every other record of theirs; the
// readers name them so a style's walk and a field's read share them.
void RectOffset::TransferSafeRead(TypeTreeReadTransfer& transfer) { Transfer(transfer); }
void RectOffset::TransferStreamedSwapRead(StreamReadSwapTransfer& transfer) { Transfer(transfer); }
void GUIStyle::TransferSafeRead(TypeTreeReadTransfer& transfer) { Transfer(transfer); }
void GUIStyle::TransferStreamedSwapRead(StreamReadSwapTransfer& transfer) { Transfer(transfer); }

bool TransferRectOffsetSafeRead(TypeTreeReadTransfer& transfer, RectOffset& offsets, const char* name)
{
    if (transfer.BeginTransfer(name, "RectOffset", nullptr, true) == kFieldNotStored)
        return false;
    offsets.TransferSafeRead(transfer);
    transfer.EndTransfer();
    return true;
}

// The stored reference's class is not compared: a font is whatever the
// style's data names.
void TransferFontPPtrSafeRead(PPtr<Object>& reference, TypeTreeReadTransfer& transfer)
{
    transfer.TransferWithTypeString(reference, "m_Font", "PPtr<Font>");
}

void TransferFontPPtrStreamedSwapRead(PPtr<Object>& reference, StreamReadSwapTransfer& transfer)
{
    transfer.TransferWithTypeString(reference, "m_Font", "PPtr<Font>");
}

namespace
{
// The record a missing value starts from: a curve without keys clamps
// before and after them.
template <class Record>
Record DefaultRecord()
{
    return Record();
}

template <>
AnimationCurve DefaultRecord<AnimationCurve>()
{
    AnimationCurve curve;
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
    return curve;
}

void EnsureWrapper(ScriptingClassPtr wrapperClass, ScriptingObjectPtr& slot)
{
    if (slot != nullptr || wrapperClass == nullptr)
        return;
    slot = NewScriptingObject(wrapperClass);
    ConstructScriptingObjectOrLog(slot);
}

template <class Transfer>
Transfer& TransferOf(const ManagedFieldRunContext& context)
{
    return *static_cast<Transfer*>(context.transfer);
}

ScriptingObjectPtr* FieldSlot(const ManagedFieldInfo& info, const ManagedFieldRunContext& context)
{
    return context.instance != nullptr ? static_cast<ScriptingObjectPtr*>(ManagedFieldAddress(context, info.offset))
                                       : nullptr;
}

// The field receives the record through its wrapper, a new one when null.
template <class Record>
void StoreRecord(const ManagedFieldInfo& info, const ManagedFieldRunContext& context, const Record& record)
{
    ScriptingObjectPtr* field = FieldSlot(info, context);
    if (field == nullptr)
        return;
    ScriptingObjectPtr slot = *field;
    CopyNativeRecordToManaged(info.valueClass, record, slot);
    *field = slot;
    if constexpr (std::is_same_v<Record, GUIStyle>)
        CallGUIStyleAfterDeserialize(slot);
}

// Null elements give default records and stay null.
template <class Record>
std::vector<Record> ManagedArrayToRecords(ScriptingClassPtr wrapperClass, const ManagedArrayInfo& array)
{
    const std::int32_t count = array.array != nullptr && array.count > 0 ? array.count : 0;
    std::vector<Record> records;
    records.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        records.push_back(DefaultRecord<Record>());
        ScriptingObjectPtr element = ScriptingArrayGetReference(array.array, i);
        if (element != nullptr)
            CopyManagedRecordToNative(wrapperClass, element, records.back());
    }
    return records;
}

// A new array when the count differs; null elements receive new wrappers.
template <class Record>
void RecordsToManagedArray(ScriptingClassPtr wrapperClass, const std::vector<Record>& records, ManagedArrayInfo& array)
{
    ResizeManagedArrayInfo(array, wrapperClass, std::int32_t(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i)
    {
        ScriptingObjectPtr element = ScriptingArrayGetReference(array.array, int(i));
        CopyNativeRecordToManaged(wrapperClass, records[i], element);
        ScriptingArraySetReference(array.array, int(i), element);
    }
    // Styles hear of it once every one of them is in place.
    if constexpr (std::is_same_v<Record, GUIStyle>)
    {
        for (std::size_t i = 0; i < records.size(); ++i)
            CallGUIStyleAfterDeserialize(ScriptingArrayGetReference(array.array, int(i)));
    }
}

// A null field is written as a default record through a wrapper that is
// not stored: the field stays null.
template <class Record>
void WriteRecordValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    const ScriptingObjectPtr* field = FieldSlot(info, context);
    ScriptingObjectPtr slot = field != nullptr ? *field : nullptr;
    Record record = DefaultRecord<Record>();
    CopyManagedRecordToNative(info.valueClass, slot, record);
    SerializeTraits<Record>::Transfer(record, TransferOf<StreamWriteTransfer>(context));
}

template <class Record>
void WriteRecordElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    std::vector<Record> records = ManagedArrayToRecords<Record>(info.valueClass, *context.arrayInfo);
    TransferOf<StreamWriteTransfer>(context).TransferSTLStyleArray(records, kNoTransferMetaFlags);
}

template <class Transfer, class Record>
void ReadRecordValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    Record record = DefaultRecord<Record>();
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer> &&
                  (std::is_same_v<Record, RectOffset> || std::is_same_v<Record, GUIStyle>))
        record.TransferStreamedSwapRead(TransferOf<Transfer>(context));
    else
        SerializeTraits<Record>::Transfer(record, TransferOf<Transfer>(context));
    StoreRecord(info, context, record);
}

// A count, bounded by the reader, and exactly that many records; the
// vector is filled from empty so it keeps no spare room.
template <class Record>
void TransferVectorStreamedRead(StreamReadTransfer& transfer, std::vector<Record>& records)
{
    transfer.TransferSTLStyleArray(records, kNoTransferMetaFlags);
}

template <class Record>
void TransferVectorStreamedSwapRead(StreamReadSwapTransfer& transfer, std::vector<Record>& records)
{
    transfer.TransferSTLStyleArray(records, kNoTransferMetaFlags);
}

template <class Transfer, class Record>
void ReadRecordElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    std::vector<Record> records;
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        TransferVectorStreamedSwapRead(TransferOf<Transfer>(context), records);
    else
        TransferVectorStreamedRead(TransferOf<Transfer>(context), records);
    RecordsToManagedArray(info.valueClass, records, *context.arrayInfo);
}

// Looked up by name alone; children the stored record lacks keep the
// default record's values, not the field's.
template <class Record>
void SafeReadRecordValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeReadTransfer& transfer = TransferOf<TypeTreeReadTransfer>(context);
    Record record = DefaultRecord<Record>();
    if constexpr (std::is_same_v<Record, RectOffset>)
    {
        if (!TransferRectOffsetSafeRead(transfer, record, info.fieldName))
            return;
    }
    else
    {
        if (transfer.BeginTransfer(info.fieldName, SerializeTraits<Record>::GetTypeString(), nullptr, true) ==
            kFieldNotStored)
            return;
        if constexpr (std::is_same_v<Record, GUIStyle>)
            record.TransferSafeRead(transfer);
        else
            SerializeTraits<Record>::Transfer(record, transfer);
        transfer.EndTransfer();
    }
    StoreRecord(info, context, record);
}

template <class Record>
void SafeReadRecordElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeReadTransfer& transfer = TransferOf<TypeTreeReadTransfer>(context);
    if (transfer.BeginTransfer(info.fieldName, "vector", nullptr, true) == kFieldNotStored)
        return;
    std::vector<Record> records;
    transfer.TransferSTLStyleArray(records, kNoTransferMetaFlags);
    transfer.EndTransfer();
    RecordsToManagedArray(info.valueClass, records, *context.arrayInfo);
}

template <class Record>
void DescribeRecordValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeBuildTransfer& transfer = TransferOf<TypeTreeBuildTransfer>(context);
    transfer.BeginTransfer(info.fieldName, SerializeTraits<Record>::GetTypeString(), FieldSlot(info, context),
                           TransferMetaFlags(info.metaFlags));
    Record record = DefaultRecord<Record>();
    SerializeTraits<Record>::Transfer(record, transfer);
    transfer.EndTransfer();
}

template <class Record>
void DescribeRecordElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    TypeTreeBuildTransfer& transfer = TransferOf<TypeTreeBuildTransfer>(context);
    transfer.BeginTransfer(info.fieldName, "vector", FieldSlot(info, context), TransferMetaFlags(info.metaFlags));
    std::vector<Record> records;
    transfer.TransferSTLStyleArray(records, kNoTransferMetaFlags);
    transfer.EndTransfer();
}

// The style's nine references (eight state backgrounds, then the font) go
// through the remap functor under one push of the field's meta flags.
void RemapGUIStyleReferences(GUIStyle& style, ReferenceRemapTransfer& transfer)
{
    style.Transfer(transfer);
}

void RemapGUIStyleValue(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    ScriptingObjectPtr* field = FieldSlot(info, context);
    if (field == nullptr)
        return;
    ReferenceRemapTransfer& transfer = TransferOf<ReferenceRemapTransfer>(context);
    ScriptingObjectPtr slot = *field;
    GUIStyle style;
    CopyManagedGUIStyleToNative(info.valueClass, slot, style);
    {
        ScopedRemapMetaFlags scope(transfer, info.metaFlags);
        RemapGUIStyleReferences(style, transfer);
    }
    StoreRecord(info, context, style);
}

void RemapGUIStyleElements(const void* payload, ManagedFieldRunContext& context)
{
    const auto& info = GetManagedFieldPayload<ManagedFieldInfo>(payload);
    ReferenceRemapTransfer& transfer = TransferOf<ReferenceRemapTransfer>(context);
    std::vector<GUIStyle> styles = ManagedArrayToRecords<GUIStyle>(info.valueClass, *context.arrayInfo);
    {
        ScopedRemapMetaFlags scope(transfer, info.metaFlags);
        for (GUIStyle& style : styles)
            RemapGUIStyleReferences(style, transfer);
    }
    RecordsToManagedArray(info.valueClass, styles, *context.arrayInfo);
}

template <class Record>
void SetRoutines(ManagedFieldFamily& family, ManagedValueKind kind)
{
    ManagedFieldRoutine value = nullptr;
    ManagedFieldRoutine elements = nullptr;
    switch (family.code)
    {
    case kManagedTransferStreamWrite:
        value = WriteRecordValue<Record>;
        elements = WriteRecordElements<Record>;
        break;
    case kManagedTransferStreamRead:
        value = ReadRecordValue<StreamReadTransfer, Record>;
        elements = ReadRecordElements<StreamReadTransfer, Record>;
        break;
    case kManagedTransferStreamReadSwap:
        value = ReadRecordValue<StreamReadSwapTransfer, Record>;
        elements = ReadRecordElements<StreamReadSwapTransfer, Record>;
        break;
    case kManagedTransferTypeTreeRead:
        value = SafeReadRecordValue<Record>;
        elements = SafeReadRecordElements<Record>;
        break;
    case kManagedTransferTypeTreeBuild:
        value = DescribeRecordValue<Record>;
        elements = DescribeRecordElements<Record>;
        break;
    case kManagedTransferReferenceRemap:
        if constexpr (std::is_same_v<Record, GUIStyle>)
        {
            value = RemapGUIStyleValue;
            elements = RemapGUIStyleElements;
        }
        break;
    default:
        break;
    }
    family.valueRoutines[std::size_t(kind)] = value;
    family.elementRoutines[std::size_t(kind)] = elements;
}
} // namespace

template <class Record>
void CopyManagedRecordToNative(ScriptingClassPtr wrapperClass, ScriptingObjectPtr& slot, Record& record)
{
    EnsureWrapper(wrapperClass, slot);
    if (slot == nullptr)
        return;
    if (const auto* companion = static_cast<const Record*>(GetCachedPtrFromScriptingObject(slot)))
        record = *companion;
}

// A wrapper whose constructor made no companion gets one, owned by the
// wrapper as its own would be.
template <class Record>
void CopyNativeRecordToManaged(ScriptingClassPtr wrapperClass, const Record& record, ScriptingObjectPtr& slot)
{
    EnsureWrapper(wrapperClass, slot);
    if (slot == nullptr)
        return;
    if (auto* companion = static_cast<Record*>(GetCachedPtrFromScriptingObject(slot)))
        *companion = record;
    else
        SetCachedPtrOnScriptingObject(slot, new Record(record));
}

template void CopyManagedRecordToNative(ScriptingClassPtr, ScriptingObjectPtr&, AnimationCurve&);
template void CopyManagedRecordToNative(ScriptingClassPtr, ScriptingObjectPtr&, Gradient&);
template void CopyManagedRecordToNative(ScriptingClassPtr, ScriptingObjectPtr&, RectOffset&);
template void CopyNativeRecordToManaged(ScriptingClassPtr, const AnimationCurve&, ScriptingObjectPtr&);
template void CopyNativeRecordToManaged(ScriptingClassPtr, const Gradient&, ScriptingObjectPtr&);
template void CopyNativeRecordToManaged(ScriptingClassPtr, const RectOffset&, ScriptingObjectPtr&);
template void CopyManagedRecordToNative(ScriptingClassPtr, ScriptingObjectPtr&, GUIStyle&);
template void CopyNativeRecordToManaged(ScriptingClassPtr, const GUIStyle&, ScriptingObjectPtr&);

void CallGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    const ScriptingMethodPtr method =
        FindMethodInClassHierarchy("InternalOnAfterDeserialize", GetScriptingObjectClass(style), nullptr);
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(style, ScriptingMethod(method));
    invocation.InvokeDefault();
}

void SetManagedEngineTypeRoutines(ManagedFieldFamily& family)
{
    SetRoutines<AnimationCurve>(family, ManagedValueKind::Curve);
    SetRoutines<Gradient>(family, ManagedValueKind::Gradient);
    SetRoutines<RectOffset>(family, ManagedValueKind::RectOffset);
    SetRoutines<GUIStyle>(family, ManagedValueKind::GUIStyle);
}
