#pragma once
// UI::CanvasGroup (class id 225, registered under "CanvasGroup" with base
// Behaviour): fades and gates everything below its game object. Its alpha
// multiplies the alpha of every canvas renderer and nested canvas below it;
// ignore-parent-groups ends the alpha walk at this group. Interactable and
// blocks-raycasts are only stored here, for the UI scripts.
//
// Whenever a group changes it tells its subtree ("OnCanvasGroupChanged"),
// and the canvas renderers there refresh their inherited alpha.
//
// Main thread only. Created and destroyed through the class registry.
// SetAlpha clamps to 0..1 and ignores NaN.

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Serialization/TransferMacros.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    ORVAN_OBJECT_CLASS(CanvasGroup, Behaviour, 225, "CanvasGroup", false)
    // The behaviour part, "m_Alpha" (meta 0x800), "m_Interactable",
    // "m_BlocksRaycasts", "m_IgnoreParentGroups", aligned.
    ORVAN_DECLARE_SERIALIZE(CanvasGroup)

public:
    void FinishLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetAlpha(float alpha);
    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetInteractable(bool interactable) { m_Interactable = interactable; }
    void SetBlocksRaycasts(bool blocks) { m_BlocksRaycasts = blocks; }
    void SetIgnoreParentGroups(bool ignore);

    // Broadcasts "OnCanvasGroupChanged" over the subtree when the game
    // object is active in the hierarchy.
    void NotifyChanged();

    // The product of the alphas of the enabled groups from `from` (itself
    // included) up to, not including, `stop` (the top when null), times
    // factor; a group that ignores parent groups ends the walk and its
    // product is answered without the factor.
    static float GetAlphaAlongParents(const Transform* from, const Transform* stop, float factor);

protected:
    explicit CanvasGroup(MemoryLabel label);
    ~CanvasGroup() override = default;

private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};
} // namespace UI

void RegisterCanvasGroupClass();
