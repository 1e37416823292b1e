/*
 * Makes and ends the reference-counted record: Create returns it holding one reference, and the
 * last Release gives up engine handle, binary and record, in that order.
 */
#include "Runtime/Substance/SubstanceLinkedData.h"

#include "Platform/SubstanceKit/SubstanceKitEngine.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <new>

SubstanceLinkedData* SubstanceLinkedData::Create(const void* linkedData, std::size_t size, bool ownedByPackage)
{
    void* memory = LabelledAlloc(sizeof(SubstanceLinkedData), 16, kMemSubstance, kAllocReturnNullOnFailure,
                                 __FILE__, __LINE__);
    // The binary is not freed on this path, so it stays with the caller.
    if (memory == nullptr)
        return nullptr;
    auto* record = new (memory) SubstanceLinkedData();
    record->m_LinkedData = linkedData;
    record->m_LinkedSize = size;
    record->m_OwnedByPackage = ownedByPackage;
    return record;
}

void SubstanceLinkedData::Release()
{
    // fetch_sub returns the count before the subtraction: 1 means this was the last holder, 2
    // leaves one.
    if (m_References.fetch_sub(1) != 1)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->ForgetLinkedData(this);
    else
        SubstanceKit::ReleaseEngineHandle(m_EngineHandle);
    if (!m_OwnedByPackage && m_LinkedData != nullptr)
        LabelledFree(const_cast<void*>(m_LinkedData), kMemSubstance);
    this->~SubstanceLinkedData();
    LabelledFree(this, kMemSubstance);
}
