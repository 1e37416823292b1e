#pragma once
// Helpers for transfer tests: running a record through a visitor into or
// out of plain bytes, and a file reference resolver with a fixed table.

#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReadTransfer.h"
#include "Runtime/Serialization/StreamWriteTransfer.h"
#include "Runtime/Serialization/TypeTreeBuildTransfer.h"
#include "Runtime/Serialization/TypeTreeReadTransfer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The stream-write transfer of data as the root field.
template <class T>
Bytes WriteToBytes(T& data, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer(flags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    transfer.Transfer(data, "Base");
    (void)transfer.GetCachedWriter().FinishWrite();
    return Bytes(buffer.begin(), buffer.end());
}

// The stream-read transfer (native or swapping) of data from bytes; returns
// the position after the read and whether the reader went out of bounds.
struct ReadResult
{
    std::uint64_t position;
    bool outOfBounds;
};
template <class Transfer, class T>
ReadResult ReadFromBytes(const Bytes& bytes, T& data, TransferInstructionFlags flags = kNoTransferInstructionFlags,
                         MemoryLabel label = kMemSerialization)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    Transfer transfer(flags, label);
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    transfer.Transfer(data, "Base");
    const std::uint64_t position = transfer.GetCachedReader().EndRead();
    return ReadResult{position, transfer.GetCachedReader().IsOutOfBounds()};
}

// The type tree of data as the root field.
template <class T>
void BuildTree(T& data, TypeTree& tree)
{
    TypeTreeBuildTransfer transfer(tree, kNoTransferInstructionFlags);
    transfer.Transfer(data, "Base");
}

// The type-tree read of data from bytes described by tree; the object's
// bytes start at dataStart (bytes before it belong to something else).
template <class T>
ReadResult SafeReadBytes(const TypeTree& tree, const Bytes& bytes, T& data,
                         TransferInstructionFlags flags = kNoTransferInstructionFlags, std::size_t dataStart = 0,
                         const char* rootName = "Base")
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    TypeTreeReadTransfer transfer;
    CachedReader& reader =
        transfer.BeginReading(tree.Root(), std::int64_t(dataStart), std::int64_t(bytes.size() - dataStart), flags,
                              kMemSerialization);
    reader.BeginRead(&cache, dataStart, bytes.size() - dataStart);
    transfer.Transfer(data, rootName);
    EXPECT_EQ(transfer.GetFrameDepth(), 0u);
    const std::uint64_t position = reader.EndRead();
    return ReadResult{position, reader.IsOutOfBounds()};
}

// Writes stored under its own layout and reads it into target.
template <class Stored, class Target>
ReadResult SafeRead(Stored& stored, Target& target, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    TypeTree tree;
    BuildTree(stored, tree);
    return SafeReadBytes(tree, WriteToBytes(stored, flags), target, flags);
}

// The same through an engine object's own transfer slots (no root field:
// the object names its own "Base").
template <class Object>
Bytes WriteObjectToBytes(Object& object, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    MemoryCacheWriter cache(buffer);
    StreamWriteTransfer transfer(flags);
    transfer.GetCachedWriter().BeginWrite(&cache);
    object.TransferStreamedWrite(transfer);
    (void)transfer.GetCachedWriter().FinishWrite();
    return Bytes(buffer.begin(), buffer.end());
}
template <class Transfer, class Object>
ReadResult ReadObjectFromBytes(const Bytes& bytes, Object& object,
                               TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    Transfer transfer(flags, kMemSerialization);
    transfer.GetCachedReader().BeginRead(&cache, 0, buffer.size());
    if constexpr (std::is_same_v<Transfer, StreamReadSwapTransfer>)
        object.TransferStreamedSwapRead(transfer);
    else
        object.TransferStreamedRead(transfer);
    const std::uint64_t position = transfer.GetCachedReader().EndRead();
    return ReadResult{position, transfer.GetCachedReader().IsOutOfBounds()};
}
template <class Object>
void BuildObjectTypeTree(Object& object, TypeTree& tree, TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    TypeTreeBuildTransfer transfer(tree, flags);
    object.TransferTypeTree(transfer);
}
template <class Object>
ReadResult SafeReadObjectBytes(const TypeTree& tree, const Bytes& bytes, Object& object,
                               TransferInstructionFlags flags = kNoTransferInstructionFlags)
{
    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    buffer.assign(bytes.begin(), bytes.end());
    MemoryCacheReader cache(buffer);
    TypeTreeReadTransfer transfer;
    CachedReader& reader = transfer.BeginReading(tree.Root(), 0, std::int64_t(bytes.size()), flags, kMemSerialization);
    reader.BeginRead(&cache, 0, bytes.size());
    object.TransferSafeRead(transfer);
    EXPECT_EQ(transfer.GetFrameDepth(), 0u);
    const std::uint64_t position = reader.EndRead();
    return ReadResult{position, reader.IsOutOfBounds()};
}

// Maps one instance id to one file reference and back.
class FixedFileReferenceResolver : public IFileReferenceResolver
{
public:
    FixedFileReferenceResolver(int instanceID, FileReference reference) : m_InstanceID(instanceID), m_Reference(reference)
    {
        SetFileReferenceResolver(this);
    }
    ~FixedFileReferenceResolver() { SetFileReferenceResolver(nullptr); }

    int FileRefToInstanceID(const FileReference& reference) override
    {
        return reference.fileIndex == m_Reference.fileIndex && reference.localID == m_Reference.localID ? m_InstanceID
                                                                                                          : 0;
    }
    FileReference InstanceIDToFileRef(int instanceID) override
    {
        return instanceID == m_InstanceID ? m_Reference : FileReference{};
    }

private:
    int m_InstanceID;
    FileReference m_Reference;
};
