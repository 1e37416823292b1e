#pragma once
// What every transfer visitor shares: the transfer flags of the whole
// transfer, a user pointer and the memory label under which a reading
// visitor allocates containers that had no buffer; and the flag values.
//
// A visitor serves one transfer of one object (or one object graph), on the
// thread that runs it.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdint>

// Options of one transfer.
using TransferInstructionFlags = std::uint32_t;
constexpr TransferInstructionFlags kNoTransferInstructionFlags = 0;
// Object references go to and from files as {file index, local id}, mapped
// through the file reference resolver; otherwise the file index field holds
// the instance id itself and the local id is 0.
constexpr TransferInstructionFlags kReadWriteFromSerializedFile = 0x1;
// Type-tree build: fields flagged kDebugPropertyMetaFlag get no index.
constexpr TransferInstructionFlags kSkipDebugPropertyIndices = 0x20;
// Type-tree read: the stored data is big-endian.
constexpr TransferInstructionFlags kSwapEndianess = 0x200;
// Set by copying an object's state and by cloning for the whole transfer.
constexpr TransferInstructionFlags kPerformingObjectCopy = 0x4000;

// Options of one field, recorded in type trees as m_MetaFlag.
using TransferMetaFlags = std::uint32_t;
constexpr TransferMetaFlags kNoTransferMetaFlags = 0;
// Given to the parts of object references, string arrays and colour
// components.
constexpr TransferMetaFlags kHiddenMetaFlag = 0x1;
// References whose accumulated flags hold it are followed by the reference
// collector.
constexpr TransferMetaFlags kStrongReferenceMetaFlag = 0x40;
constexpr TransferMetaFlags kDebugPropertyMetaFlag = 0x1000;
// 0x4000 kAlignBytesFlag and 0x8000 kAnyChildUsesAlignBytesFlag: TypeTree.h.
// A compact value record (a vector inside a box, a colour).
constexpr TransferMetaFlags kCompactRecordMetaFlag = 0x200000;

class TransferBase
{
public:
    TransferInstructionFlags GetFlags() const { return m_Flags; }
    void SetFlags(TransferInstructionFlags flags) { m_Flags = flags; }
    bool NeedsFileReferences() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool IsPerformingObjectCopy() const { return (m_Flags & kPerformingObjectCopy) != 0; }

    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    MemoryLabel GetMemoryLabel() const { return m_MemoryLabel; }

    // The defaults of visitors that do not look at versions or meta flags;
    // the type-tree visitors hide them with their own.
    void SetVersion(int version) { (void)version; }
    bool IsCurrentVersion() const { return true; }
    bool IsVersion(int version) const
    {
        (void)version;
        return false;
    }
    bool IsVersionOrOlder(int version) const
    {
        (void)version;
        return false;
    }
    void SetCurrentTypeName(const char* typeName) { (void)typeName; }
    void AddMetaFlag(TransferMetaFlags flags) { (void)flags; }
    void Align() {}

protected:
    TransferBase(TransferInstructionFlags flags, MemoryLabel label) : m_Flags(flags), m_MemoryLabel(label) {}

    TransferInstructionFlags m_Flags;
    void* m_UserData = nullptr;
    MemoryLabel m_MemoryLabel;
};
