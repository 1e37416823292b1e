/*
 * Keeps a component's membership in the update managers in step with its enabled flag and its game
 * object's active state. FinishLoad and SetEnabled pass the current active state to
 * UpdateManagerState, which joins or leaves only when the added flag differs from what is wanted.
 * Deactivate leaves without changing the enabled flag, so a later FinishLoad can join again. Joins
 * and leaves are reported to ComponentStructure before the virtual call.
 */
#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialization/TransferFunctions.h"

namespace
{
constexpr TransferMetaFlags kEnabledMetaFlags = 0x101;
} // namespace

Behaviour::Behaviour(MemoryLabel label) : Orvan::Component(label)
{
}

Behaviour::~Behaviour() = default;

bool Behaviour::IsGameObjectActive() const
{
    return m_GameObject != nullptr && m_GameObject->IsActiveInHierarchy();
}

void Behaviour::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    UpdateManagerState(IsGameObjectActive());
}

void Behaviour::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    // Makes a repeated call harmless: RemoveFromManager runs once per join.
    if (m_IsAddedToManager == 0)
        return;
    m_IsAddedToManager = 0;
    ComponentStructure::NoteActivationChange();
    RemoveFromManager();
}

void Behaviour::SetEnabled(bool enabled)
{
    const std::uint8_t value = enabled ? 1 : 0;
    if (m_Enabled == value)
        return;
    __atomic_store_n(&m_Enabled, value, __ATOMIC_RELAXED);
    UpdateManagerState(IsGameObjectActive());
}

// On an active object, added 0 with enabled 1 joins, while added 1 with enabled 0 falls through to
// the leave path at the end. An inactive object takes that path whenever it is still added,
// whatever the enabled flag says.
void Behaviour::UpdateManagerState(bool active)
{
    if (active)
    {
        if (m_IsAddedToManager == m_Enabled)
            return;
        if (m_Enabled != 0)
        {
            m_IsAddedToManager = 1;
            ComponentStructure::NoteActivationChange();
            AddToManager();
            return;
        }
    }
    else if (m_IsAddedToManager == 0)
    {
        return;
    }
    m_IsAddedToManager = 0;
    ComponentStructure::NoteActivationChange();
    RemoveFromManager();
}

template <class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledMetaFlags);
    // The flag is a single byte, so padding follows it before a subclass's fields.
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(Behaviour)
template void Behaviour::Transfer(StreamWriteTransfer&);
template void Behaviour::Transfer(StreamReadTransfer&);
template void Behaviour::Transfer(ReferenceRemapTransfer&);
template void Behaviour::Transfer(TypeTreeBuildTransfer&);
template void Behaviour::Transfer(StreamReadSwapTransfer&);
template void Behaviour::Transfer(TypeTreeReadTransfer&);

void RegisterBehaviourClass()
{
    RegisterEngineClassCallbacks(Behaviour::kClassID, &ObjectClass<Behaviour>::RegisterRTTI, &CreateBehaviourManagers,
                                 nullptr, &DestroyBehaviourManagers);
}
