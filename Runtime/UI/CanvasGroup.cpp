/*
 * Multiplies the alphas of groups up a chain of transforms and tells the objects below a group
 * when its share may have changed. Loading, joining or leaving the manager, the notifying setters
 * and the hierarchy messages all lead to NotifyChanged, which only broadcasts. No product is
 * stored: a canvas renderer calls GetAlphaAlongParents when it syncs its alpha, so the walk reads
 * the group values of that moment.
 */
#include "Runtime/UI/CanvasGroup.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>

namespace UI
{
CanvasGroup::CanvasGroup(MemoryLabel label) : Behaviour(label) {}

template <class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha", 0x800);
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}

ORVAN_IMPLEMENT_SERIALIZE(CanvasGroup)

// Readers and writers of other units (tests, tools) call the routine
// directly: each is instantiated here, as a compiler that inlined the
// routine into the slots above emits none of its own.
template void CanvasGroup::Transfer(StreamWriteTransfer&);
template void CanvasGroup::Transfer(StreamReadTransfer&);
template void CanvasGroup::Transfer(StreamReadSwapTransfer&);
template void CanvasGroup::Transfer(TypeTreeReadTransfer&);

void CanvasGroup::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    const int bits = static_cast<int>(mode);
    // Silent only when both bits of 0x5 are set: a mode of 1 or 4 still notifies, 5 or 7 does not.
    if ((bits & 0x5) != 0x5)
        NotifyChanged();
}

void CanvasGroup::CheckConsistency()
{
    Super::CheckConsistency();
    // Transfer writes m_Alpha directly, past the clamp in SetAlpha, so the range is restored here:
    // 1.5 becomes 1.
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
}

void CanvasGroup::AddToManager()
{
    NotifyChanged();
}

void CanvasGroup::RemoveFromManager()
{
    NotifyChanged();
}

void CanvasGroup::SetAlpha(float alpha)
{
    // NaN would pass the clamp and poison every alpha below the group.
    if (std::isnan(alpha) || alpha == m_Alpha)
        return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
    NotifyChanged();
}

void CanvasGroup::SetIgnoreParentGroups(bool ignore)
{
    if (ignore == m_IgnoreParentGroups)
        return;
    m_IgnoreParentGroups = ignore;
    NotifyChanged();
}

void CanvasGroup::NotifyChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Transform* transform = gameObject->QueryTransform();
    if (transform == nullptr || !transform->HasHierarchy())
        return;
    MessageData data;
    transform->BroadcastMessage(kOnCanvasGroupChanged, data);
}

float CanvasGroup::GetAlphaAlongParents(const Transform* from, const Transform* stop, float factor)
{
    float product = 1.0f;
    for (const Transform* node = from; node != nullptr && node != stop; node = node->GetParent())
    {
        const GameObject* gameObject = node->GetGameObjectPtr();
        const CanvasGroup* group = gameObject != nullptr ? gameObject->QueryComponent<CanvasGroup>() : nullptr;
        // A disabled group is passed over entirely, so its ignore flag does not end the walk
        // either.
        if (group == nullptr || !group->GetEnabled())
            continue;
        product *= group->m_Alpha;
        // With alpha 0.5 here, 0.5 on a child already counted and factor 0.8, the answer is 0.25;
        // without the flag, and with no group above, it would be 0.2.
        if (group->m_IgnoreParentGroups)
            return product;
    }
    return product * factor;
}
} // namespace UI

namespace
{
void OnGroupHierarchyChanged(Object* receiver, int, MessageData&)
{
    static_cast<UI::CanvasGroup*>(receiver)->NotifyChanged();
}

void InitializeCanvasGroupClass()
{
    // A new parent can put other groups above this one, and new children may not have counted its
    // alpha yet.
    RegisterMessageHandler(UI::CanvasGroup::kClassID, kOnTransformParentChanged, &OnGroupHierarchyChanged, 0);
    RegisterMessageHandler(UI::CanvasGroup::kClassID, kOnTransformChildrenChanged, &OnGroupHierarchyChanged, 0);
}
} // namespace

void RegisterCanvasGroupClass()
{
    RegisterEngineClassCallbacks(UI::CanvasGroup::kClassID, &ObjectClass<UI::CanvasGroup>::RegisterRTTI,
                                 &InitializeCanvasGroupClass, nullptr, nullptr);
}
