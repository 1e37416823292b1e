// The repairs of loaded game objects and the merging of duplicate
// transforms.

#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformStorage.h"

#include <algorithm>
#include <string>

namespace
{
// Class id of the component class whose unavailable entries are dropped
// silently (and forgotten by their file).
constexpr int kSilentlyDroppedClassID = 17;
// Hide flags given to a component that another game object claims.
constexpr int kForeignComponentHideFlags = 61;

// SetMergeTransformSceneHooks fills this and MergeTransformInto reads it, testing each pointer
// before the call, so a null hook is skipped.
MergeTransformSceneHooks s_SceneHooks;

void LogRepair(const std::string& message, int instanceID)
{
    ReportLogEntry(message.c_str(), 0, "", 0, kLogModeError, instanceID);
}

bool EraseFirst(dynamic_array<Transform*>& list, const Transform* value)
{
    Transform** it = std::find(list.begin(), list.end(), value);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}
} // namespace

void SetMergeTransformSceneHooks(const MergeTransformSceneHooks& hooks)
{
    s_SceneHooks = hooks;
}

// CheckConsistency ---------------------------------------------------------------

void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    // The ids as stored when the list came from a read, else the ids of the
    // components in memory; they stay parallel to m_Component below.
    if (m_LoadedComponentIDs.size() != m_Component.size())
    {
        m_LoadedComponentIDs.resize_uninitialized(m_Component.size());
        for (std::size_t i = 0; i < m_Component.size(); ++i)
            m_LoadedComponentIDs[i] = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
    }
    // The order matters: these two calls look up ids by index and erase from both lists together.
    // RepairBackLinks erases from m_Component alone, so it has to come after them, and the ids are
    // dropped once it is done.
    RemoveDuplicateComponents();
    RemoveUnavailableComponents();
    // EnsureSingleTransform relies on pair.classID when it casts to Transform, so the id is taken
    // from the component itself. Empty entries keep the stored id, which RepairBackLinks needs for
    // its message.
    for (ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            pair.classID = pair.component->GetClassID();
    }
    RepairBackLinks();
    m_LoadedComponentIDs.clear();
    m_LoadedComponentIDs.shrink_to_fit();

    // Counted before the call below, since a merge shortens the list. That call also returns false
    // when it finds no transform, and the count keeps this case from being reported as a
    // duplicate.
    int transformCount = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (GameObject::IsTransformClassID(pair.classID) && pair.component != nullptr)
            ++transformCount;
    }
    if (!EnsureSingleTransform(false, false) && transformCount > 1)
    {
        LogRepair(IsPersistent() ? "Prefab has multiple Transform components! Removing them automatically would not be safe."
                                 : "GameObject has multiple Transform components! Merged into single one.",
                  GetInstanceID());
    }
}

// Keeps the first entry of each id; j stays put after an erase because the next entry has moved
// into its place. Ids 5, 7, 5, 5 end as 5, 7. Several empty entries with id 0 shrink to one, which
// RepairBackLinks removes later.
void GameObject::RemoveDuplicateComponents()
{
    for (std::size_t i = 0; i < m_Component.size(); ++i)
    {
        for (std::size_t j = i + 1; j < m_Component.size();)
        {
            if (m_LoadedComponentIDs[j] != m_LoadedComponentIDs[i])
            {
                ++j;
                continue;
            }
            LogRepair(Format("Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                             GetObjectClassName(this), GetName(), ClassIDToName(m_Component[j].classID)),
                      GetInstanceID());
            m_Component.erase(m_Component.begin() + j);
            m_LoadedComponentIDs.erase(m_LoadedComponentIDs.begin() + j);
        }
    }
}

// An entry goes only if it has no component, its id is not 0 and that id is neither loaded nor
// available. Empty entries spared here are removed by RepairBackLinks.
void GameObject::RemoveUnavailableComponents()
{
    for (std::size_t i = 0; i < m_Component.size();)
    {
        const int componentID = m_LoadedComponentIDs[i];
        if (m_Component[i].component != nullptr || componentID == 0 || IsObjectLoadedOrAvailable(componentID))
        {
            ++i;
            continue;
        }
        const int classID = m_Component[i].classID;
        if (classID == kSilentlyDroppedClassID)
        {
            if (IPersistentObjectSource* source = GetPersistentObjectSource())
                source->MakeObjectUnpersistent(componentID, UnpersistMode::Detach);
        }
        else
        {
            LogRepair(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                             ClassIDToName(classID)),
                      GetInstanceID());
        }
        m_Component.erase(m_Component.begin() + i);
        m_LoadedComponentIDs.erase(m_LoadedComponentIDs.begin() + i);
    }
}

// Afterwards every entry left in the list has a component that points back to this game object.
void GameObject::RepairBackLinks()
{
    for (std::size_t i = 0; i < m_Component.size();)
    {
        Orvan::Component* component = m_Component[i].component;
        if (component == nullptr)
        {
            LogRepair(Format("Failed to load component (%s)! Removing it!", ClassIDToName(m_Component[i].classID)),
                      GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        if (owner != nullptr && owner != this)
        {
            // Another game object claims the component: it stays theirs.
            component->SetHideFlags(kForeignComponentHideFlags);
            LogRepair(Format("Failed to load component (%s)! Removing it!", GetObjectClassName(component)),
                      GetInstanceID());
            // Only the list entry goes; the component is not destroyed, as its owner still uses
            // it.
            m_Component.erase(m_Component.begin() + i);
            continue;
        }
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            LogRepair(Format("Component (%s) has a broken GameObject reference. Fixing!", GetObjectClassName(component)),
                      GetInstanceID());
        }
        ++i;
    }
}

// EnsureSingleTransform ------------------------------------------------------------

bool GameObject::EnsureSingleTransform(bool preferNew, bool force)
{
    // Walks the list once, folding each further transform into the one kept so far. When two kinds
    // first meet, a kept RectTransform stays unless preferNew is set; in every other mix the later
    // kind wins.
    int found = 0;
    Transform* kept = nullptr;
    std::size_t keptIndex = 0;
    bool mergedKinds = false;
    for (std::size_t i = 0; i < m_Component.size();)
    {
        // A copy, because the merges below erase from the list that a reference would point into.
        const ComponentPair pair = m_Component[i];
        if (pair.component == nullptr || !GameObject::IsTransformClassID(pair.classID))
        {
            ++i;
            continue;
        }
        ++found;
        Transform* transform = static_cast<Transform*>(pair.component);
        if (kept == nullptr)
        {
            kept = transform;
            keptIndex = i++;
            continue;
        }
        // Without force, a persistent object stops the walk at its second transform, before
        // anything has been changed.
        if (IsPersistent() && !force)
            return false;
        const int keptClassID = m_Component[keptIndex].classID;
        if (pair.classID == keptClassID || mergedKinds)
        {
            // The kept transform takes over the links but not the pose. The entry leaves the list
            // before its transform is destroyed, so the list never points to a destroyed one.
            MergeTransformInto(*transform, *kept, false);
            RemoveComponentAtIndex(i);
            DestroyObjectHighLevel(transform);
            continue;
        }
        if (keptClassID == UI::RectTransform::kClassID && !preferNew)
        {
            MergeTransformInto(*transform, *kept, true);
            RemoveComponentAtIndex(i);
            DestroyObjectHighLevel(transform);
        }
        else
        {
            // The new kind wins: it takes over the kept one's links and pose.
            Transform* replaced = kept;
            MergeTransformInto(*replaced, *transform, true);
            RemoveComponentAtIndex(keptIndex);
            DestroyObjectHighLevel(replaced);
            kept = transform;
            // keptIndex lies before i, so the removal moved the new transform down by one and the
            // next entry to i. With the kept one at 1 and i at 3, the new one is now at 2 and the
            // walk goes on at 3.
            keptIndex = i - 1;
        }
        mergedKinds = true;
    }

    if (kept == nullptr)
    {
        LogRepair("Transform component could not be found on game object. Adding one!", GetInstanceID());
        // AddComponent runs this repair again, with force, for the new one.
        (void)AddComponent(*this, Transform::kClassID, nullptr, nullptr);
        return false;
    }
    // The transform goes to the front and the others keep their order: A, B, T becomes T, A, B.
    if (keptIndex != 0)
    {
        const ComponentPair pair = m_Component[keptIndex];
        m_Component.erase(m_Component.begin() + keptIndex);
        m_Component.insert(m_Component.begin(), pair);
    }
    // After a merge this is false, although a single transform is left.
    return found == 1;
}

// MergeTransformInto ---------------------------------------------------------------

void MergeTransformInto(Transform& from, Transform& to, bool copy)
{
    const Vector3f position = from.GetLocalPosition();
    const Quaternionf rotation = from.GetLocalRotation();
    const Vector3f scale = from.GetLocalScale();

    // Both trees go back to plain links; to's tree is built once at the end.
    DissolveTransformHierarchy(from);
    DissolveTransformHierarchy(to);

    // A transform merged into its own parent must not end up as its own
    // child: it leaves from first and then takes from's place.
    if (to.GetParent() == &from)
    {
        EraseFirst(from.GetChildrenInternal(), &to);
        to.SetParentInternal(nullptr);
    }

    if (s_SceneHooks.adoptScene != nullptr)
        s_SceneHooks.adoptScene(from, to);

    if (Transform* parent = from.GetParent())
    {
        dynamic_array<Transform*>& siblings = parent->GetChildrenInternal();
        // Taking from's slot keeps the sibling order: A, from, B becomes A, to, B. If to has a
        // parent already, or is itself the parent of from, it stays where it is and from is only
        // unlinked; otherwise it could end up under two parents or under itself.
        if (to.GetParent() == nullptr && parent != &to)
        {
            Transform** place = std::find(siblings.begin(), siblings.end(), &from);
            if (place != siblings.end())
                *place = &to;
            else
                siblings.push_back(&to);
            to.SetParentInternal(parent);
            if (s_SceneHooks.leaveRootList != nullptr)
                s_SceneHooks.leaveRootList(to);
        }
        else
        {
            EraseFirst(siblings, &from);
        }
        from.SetParentInternal(nullptr);
    }

    dynamic_array<Transform*>& toChildren = to.GetChildrenInternal();
    for (Transform* child : from.GetChildrenInternal())
    {
        // Skipping to itself keeps it from becoming its own child. A child in both lists is not
        // added twice: X, Y merged into Z, X gives Z, X, Y.
        if (child == nullptr || child == &to)
            continue;
        if (std::find(toChildren.begin(), toChildren.end(), child) == toChildren.end())
            toChildren.push_back(child);
        child->SetParentInternal(&to);
    }
    // The children belong to the other transform now. EnsureSingleTransform destroys from next, so
    // it must not list them any more.
    from.GetChildrenInternal().clear();
    from.GetChildrenInternal().shrink_to_fit();

    BuildTransformHierarchy(to);

    if (!copy)
        return;
    to.SetLocalPosition(position);
    to.SetLocalRotation(rotation);
    to.SetLocalScale(scale);
    // A RectTransform also takes x and y as its anchored position: local position (3, 4, 5) gives
    // (3, 4).
    if (to.GetClassID() == UI::RectTransform::kClassID)
        static_cast<UI::RectTransform&>(to).SetAnchoredPositionWithoutUpdate(Vector2f(position.x, position.y));
}
