/*
 * Brings the dialog object in line with the holder's show flag on each call, so one function
 * opens, keeps and closes it.
 */
#include "Runtime/Objects/UserAuthorizationDialog.h"

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"

namespace
{
// Hidden from hierarchy listings.
constexpr int kDialogHideFlags = 1;
} // namespace

Orvan::Component* ShowUserAuthorizationDialog(UserAuthorizationDialogHolder& holder)
{
    // An ID that no longer yields a GameObject counts as no dialog: with the show flag set, a new
    // one is created below and its ID replaces the stale one.
    Object* existing = DereferenceInstanceID(holder.m_DialogGameObject);
    GameObject* dialog = existing != nullptr && existing->IsDerivedFrom(GameObject::kClassID)
                             ? static_cast<GameObject*>(existing)
                             : nullptr;
    if (!holder.m_Show)
    {
        if (dialog != nullptr)
            DestroyObject(dialog, false);
        holder.m_DialogGameObject = 0;
        return nullptr;
    }
    if (dialog == nullptr)
    {
        dialog = &CreateGameObjectWithHideFlags("UserAuthorizationDialog", true, kDialogHideFlags,
                                                {"Transform", "UserAuthorizationDialog"});
        holder.m_DialogGameObject = dialog->GetInstanceID();
    }
    return dialog->QueryComponentByExactClassID(kMonoBehaviourClassID);
}
