/*
 * Maps object references through a functor while a transfer routine runs, with a stack of meta
 * flags telling the functor how each reference was reached. Two functors follow: one looks ids up
 * in a table, the other collects ids by starting a new transfer on each object it finds, with
 * itself as the functor.
 */
#include "Runtime/Serialization/ReferenceRemapTransfer.h"

#include "Runtime/Objects/Object.h"

#include <algorithm>

ReferenceRemapTransfer::ReferenceRemapTransfer(TransferInstructionFlags flags, WriteBack writeBack,
                                               GenerateIDFunctor* functor)
    : TransferBase(flags, kMemTempLabels), m_Functor(functor), m_MetaFlags(kMemTempAlloc),
      m_WriteBack(writeBack == WriteBack::On)
{
    m_MetaFlags.reserve(4);
    // The zero at the bottom lets back() be read before any flag is pushed.
    m_MetaFlags.push_back(0);
}

void ReferenceRemapTransfer::PushMetaFlag(TransferMetaFlags metaFlags)
{
    // Each entry holds the union of all enclosing flags, so one pop restores the outer level.
    const TransferMetaFlags top = m_MetaFlags.back();
    m_MetaFlags.push_back(top | metaFlags);
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    // The bottom entry stays: an unbalanced pop must not empty the stack.
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
}

int ReferenceRemapTransfer::RemapReference(int instanceID)
{
    return m_Functor != nullptr ? m_Functor->MapInstanceID(instanceID, m_MetaFlags.back()) : instanceID;
}

int RemapFunctorTempRemapTable::MapInstanceID(int instanceID, std::uint32_t metaFlags)
{
    (void)metaFlags;
    const Entry* end = m_Entries + m_Count;
    // Entries must be sorted ascending by sourceID. With 10->50 and 20->60, id 20 gives 60, while
    // 15 stops at entry 20 and returns unchanged.
    const Entry* found = std::lower_bound(m_Entries, end, instanceID,
                                          [](const Entry& entry, int id) { return entry.sourceID < id; });
    return found != end && found->sourceID == instanceID ? found->newID : instanceID;
}

int IDCollectorFunctor::MapInstanceID(int instanceID, std::uint32_t metaFlags)
{
    if ((metaFlags & kStrongReferenceMetaFlag) == 0)
        return instanceID;
    // Membership first, so an object that refers to itself is walked once.
    if (m_IDs.count(instanceID) != 0)
        return instanceID;
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr)
        return instanceID;
    // Recorded before the walk, so a cycle A->B->A ends at the membership test.
    m_IDs.insert(instanceID);
    // The nested transfer starts with flags 0: strength is not inherited from the referring
    // object.
    ReferenceRemapTransfer transfer(kNoTransferInstructionFlags, ReferenceRemapTransfer::WriteBack::Off, this);
    object->TransferRemap(transfer);
    return instanceID;
}
