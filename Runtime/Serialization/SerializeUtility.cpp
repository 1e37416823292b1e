/*
 * Moves an object's state through memory by running its transfer routines against different
 * visitors: a stream writer, a stream reader, a type tree builder and an ID collector.
 * CopyObjectState ties them together: it checks that both objects have the same class and layout,
 * writes the source into a temporary buffer and reads that into the destination. The only state
 * kept between calls is the installed instance area provider, which BuildTypeTreeForObject
 * consults for script behaviours.
 */
#include "Runtime/Serialization/SerializeUtility.h"
#include "Runtime/Objects/ClassIDs.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/ReferenceRemapTransfer.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"

namespace
{
ScriptingInstanceAreaProvider s_InstanceAreaProvider = nullptr;

void ReportTypeMismatch()
{
    ReportLogEntry("Source and Destination Types do not match", 0, "", 0, kLogModeError, 0);
}
}

void SetScriptingInstanceAreaProvider(ScriptingInstanceAreaProvider provider)
{
    s_InstanceAreaProvider = provider;
}

void SerializeObjectToBuffer(Object& object, dynamic_array<std::uint8_t>& buffer, TransferInstructionFlags flags)
{
    buffer.clear();
    // An array that owns its storage gives it back, while one that views outside memory is
    // detached from it, so the writer does not start out on borrowed bytes.
    if (buffer.owns_data())
        buffer.shrink_to_fit();
    else
        buffer.assign_external(nullptr, nullptr);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer(flags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    object.TransferStreamedWrite(transfer);
    // The position is taken before FinishWrite and must equal the final array size; a shorter
    // array means bytes were lost on the way.
    const std::uint64_t length = transfer.GetCachedWriter().GetPosition();
    if (!transfer.GetCachedWriter().FinishWrite() || length != buffer.size())
        ReportLogEntry("Error while writing serialized data.", 0, "", 0, kLogModeError, 0);
}

void DeserializeObjectFromBuffer(Object& object, dynamic_array<std::uint8_t>& buffer, TransferInstructionFlags flags)
{
    MemoryCacheReader cache(buffer);
    StreamReadTransfer transfer(flags, object.GetMemoryLabel());
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    object.TransferStreamedRead(transfer);
    const std::uint64_t position = transfer.GetCachedReader().EndRead();
    // Only an overrun is reported. Reading 90 of 100 bytes passes silently, reading 104 is logged,
    // and by then the object has already been changed.
    if (std::uint32_t(position) > std::uint32_t(buffer.size()))
        ReportLogEntry("Error while reading serialized data.", 0, "", 0, kLogModeError, 0);
}

void CopyObjectState(Object& source, Object& destination)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    if (source.GetStampedClassID() != destination.GetStampedClassID())
    {
        ReportTypeMismatch();
        return;
    }
    // The stream carries no field names, so equal class IDs are not enough when the layout belongs
    // to the instance: differing trees would put bytes into the wrong fields.
    if (source.HasInstanceLayout())
    {
        TypeTree sourceTree(kMemTypeTree);
        TypeTree destinationTree(kMemTypeTree);
        BuildTypeTreeForObject(source, sourceTree, kPerformingObjectCopy);
        BuildTypeTreeForObject(destination, destinationTree, kPerformingObjectCopy);
        if (!IsTypeTreeEqual(sourceTree.Root(), destinationTree.Root()))
        {
            ReportTypeMismatch();
            return;
        }
    }
    SerializeObjectToBuffer(source, buffer, kPerformingObjectCopy);
    DeserializeObjectFromBuffer(destination, buffer, kPerformingObjectCopy);
    destination.CheckConsistency();
    destination.FinishLoad(AwakeFromLoadMode::Default);
}

void BuildTypeTreeForObject(Object& object, TypeTree& tree, TransferInstructionFlags flags)
{
    tree = TypeTree(kMemTypeTree);
    const RTTI* rtti = FindRTTIByClassID(object.GetClassID());
    TypeTreeBuildTransfer transfer(tree, flags, &object, rtti != nullptr ? rtti->size : 0);
    // Fields of a script behaviour can lie in a separate instance, so that memory is registered
    // before the transfer runs.
    if (object.GetClassID() == kMonoBehaviourClassID && s_InstanceAreaProvider != nullptr)
    {
        const void* base = nullptr;
        std::int32_t size = 0;
        if (s_InstanceAreaProvider(object, &base, &size))
            transfer.SetSecondArea(base, size);
    }
    object.TransferTypeTree(transfer);
}

void CollectReferencedObjects(Object& object, InstanceIDSet& ids)
{
    IDCollectorFunctor collector(ids);
    collector.MapInstanceID(object.GetInstanceID(), kStrongReferenceMetaFlag);
}
