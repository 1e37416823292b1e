#pragma once
// GameObject (class id 1, registered under "GameObject" with base
// EditorExtension): the node of a scene. It has a name, a layer, a tag, its
// own active flag and an ordered list of components; after any repair the
// Transform (or RectTransform) is entry 0.
//
// The game object lists its components but does not own their memory:
// components are separate objects created and destroyed through the class
// registry (see ComponentUtility.h for adding and destroying them).
//
// Activation: a game object is active in the hierarchy when its own flag is
// set, it is not a stored asset (persistent objects, prefabs, never are) and
// its parent's game object is active in the hierarchy. The answer is
// memoised in one byte, invalidated only by activation passes. An activation
// pass queues every newly active component of the subtree (children before
// parents) and wakes them afterwards with FinishLoad mode 8; a deactivation
// pass calls Orvan::Component::Deactivate deepest first.
//
// Main thread only, no locks. Every reported problem is an error log entry
// with the game object's instance id; none stops the caller.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Forward.h"
#include "Runtime/Objects/ListElement.h"
#include "Runtime/Objects/SharedString.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class AwakeFromLoadQueue;
class Transform;

// One entry of a component list: the class id cached when the entry was made
// (queries test it without touching the component) and the component (null
// only transiently while loading).
struct ComponentPair
{
    int classID = 0;
    Orvan::Component* component = nullptr;

    static ComponentPair FromComponent(Orvan::Component& component);
};

// Link of a game object in one of the two active lists.
using GameObjectListNode = ListElement<GameObject>;

// The two process-wide lists of game objects that are active in the
// hierarchy: tagged (tag != 0) and untagged. Objects are linked at the front;
// walks go from the back, the oldest link first. Created by the game object
// class's start-up, freed at its shutdown. Main thread only.
class ActiveGameObjectLists
{
public:
    ActiveGameObjectLists();
    ActiveGameObjectLists(const ActiveGameObjectLists&) = delete;
    ActiveGameObjectLists& operator=(const ActiveGameObjectLists&) = delete;
    // Unlinks whatever is still linked (the objects themselves live on).
    ~ActiveGameObjectLists();

    GameObjectListNode& GetTaggedHead() { return m_Tagged; }
    GameObjectListNode& GetUntaggedHead() { return m_Untagged; }

    // Calls function(GameObject&) for every object of the list, oldest link
    // first. The function must not unlink the object after the current one;
    // callers that change activation collect first (CollectOldestFirst).
    template <class Function>
    static void ForEachOldestFirst(GameObjectListNode& head, Function&& function)
    {
        for (GameObjectListNode* node = head.prev; node != &head;)
        {
            GameObjectListNode* previous = node->prev;
            function(*node->owner);
            node = previous;
        }
    }
    // Appends the list's game objects, oldest link first.
    static void CollectOldestFirst(const GameObjectListNode& head, dynamic_array<GameObject*>& out);

private:
    GameObjectListNode m_Tagged;
    GameObjectListNode m_Untagged;
};

// Null before the game object class started and after it shut down.
ActiveGameObjectLists* GetActiveGameObjectListsPtr();
// Asserts that the lists exist.
ActiveGameObjectLists& GetActiveGameObjectLists();
void CreateActiveGameObjectLists();
// Frees the active lists and the message handler table.
void ShutdownGameObjectClass();

// Optional hooks; null unless something installs them (nothing in the
// engine does). The changed hook runs at the end of GameObject::FinishLoad
// and GameObject::SetName; the destroy hook when destruction of a game
// object begins (called by the destruction code).
using GameObjectHookFunction = void (*)(GameObject& gameObject);
void SetGameObjectChangedHook(GameObjectHookFunction hook);
GameObjectHookFunction GetGameObjectChangedHook();
void SetGameObjectDestroyHook(GameObjectHookFunction hook);
GameObjectHookFunction GetGameObjectDestroyHook();

class GameObject : public EditorExtension
{
    ORVAN_OBJECT_CLASS(GameObject, EditorExtension, 1, "GameObject", false)
    // Class version 4: "m_Component" (left out with transfer flag 0x40),
    // "m_Layer", "m_Name", "m_Tag", "m_IsActive". The type-tree read of
    // version 3 and older sets m_IsActive for a persistent game object.
    ORVAN_DECLARE_SERIALIZE(GameObject)

public:
    using Container = dynamic_array<ComponentPair>;
    static constexpr int kClassVersion = 4;
    static constexpr std::uint32_t kLayerCount = 32;

    // Object operations ------------------------------------------------------

    // Supported messages, the active-list link, then the changed hook.
    void FinishLoad(AwakeFromLoadMode mode) override;
    // Leaves the active lists and detaches every component that still names
    // it: objects deleted one by one (shutdown, scene unloading) go in id
    // order, and a component that outlives its game object must find none
    // rather than freed memory.
    void CleanupBeforeDestroy() override;
    // The load-time repairs: duplicate, unavailable and broken entries, the
    // cached class ids, back links, then EnsureSingleTransform.
    void CheckConsistency() override;
    // Layer and tag 0.
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    // Stores the flags and passes them to every component.
    void SetHideFlags(int flags) override;

    // Queries (linear scans over the cached class ids; no allocation) -------

    Orvan::Component* QueryComponentByExactClassID(int classID) const;
    // The first component whose class derives from classID.
    Orvan::Component* QueryComponentByClassID(int classID) const;
    template <class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentByClassID(T::kClassID));
    }
    template <class T>
    T* QueryComponentExact() const
    {
        return static_cast<T*>(QueryComponentByExactClassID(T::kClassID));
    }
    // The first Transform or RectTransform, or null.
    Transform* QueryTransform() const;
    // Transform (4) or RectTransform (224).
    static bool IsTransformClassID(int classID) { return classID == 4 || classID == 224; }
    // Index in the list, or -1.
    int GetComponentIndex(const Orvan::Component* component) const;
    int CountDerivedComponents(int classID) const;

    std::size_t GetComponentCount() const { return m_Component.size(); }
    // Index must be below GetComponentCount.
    Orvan::Component& GetComponentAtIndex(std::size_t index) const { return *m_Component[index].component; }
    Orvan::Component* GetComponentPtrAtIndex(std::size_t index) const { return m_Component[index].component; }
    int GetComponentClassIDAtIndex(std::size_t index) const { return m_Component[index].classID; }
    // The raw list, for cloning (resize, then set each entry) and loading.
    Container& GetComponentContainerInternal() { return m_Component; }
    const Container& GetComponentContainerInternal() const { return m_Component; }
    void ResizeComponentsInternal(std::size_t count) { m_Component.resize_initialized(count, ComponentPair()); }
    void SetComponentAtIndexInternal(std::size_t index, const ComponentPair& pair) { m_Component[index] = pair; }

    // Declared here, defined with the component utilities
    // (ComponentUtility.cpp).
    // The first component whose class derives from a class that conflicts
    // with classID (component requirement cache), or null.
    Orvan::Component* FindConflictingComponent(int classID) const;
    // The first component of exactly classID on the object or, walking up
    // the transform parents, an ancestor.
    Orvan::Component* GetComponentInParents(int classID) const;
    // For a class other than 114 the first component derived from it; for
    // 114 the first script behaviour whose script class is (or derives
    // from) the script's; null without a script.
    Orvan::Component* FindComponentByClassOrScript(int classID, const void* script) const;
    // Appends, in hierarchy order, every component derived from classID of
    // the object and its descendants (inactive ones only with
    // includeInactive).
    void CollectComponentsInChildren(bool includeInactive, int classID,
                                     dynamic_array<Orvan::Component*>& out) const;

    // Mutators of the component list ----------------------------------------

    // Appends {class id, component}, attaches it, passes the hide flags,
    // updates the supported messages, then FinishLoad with mode 8 when the
    // game object is active in the hierarchy, else 0.
    void AddComponentInternal(Orvan::Component& component);
    // Appends and attaches only (hidden helper objects at start-up).
    void AppendComponentRaw(Orvan::Component& component);
    // Erases the entry, detaches the component, sends "OnDidRemoveComponent"
    // with it, then updates the supported messages. Index must be valid.
    void RemoveComponentAtIndex(std::size_t index);
    // Erases every entry of a component being deleted, telling nobody (the
    // component's own clean-up calls it).
    void ForgetDeletedComponent(const Orvan::Component& component);

    // Activation ---------------------------------------------------------------

    bool IsActive() const { return m_IsActive; }
    // Inline: every update call of a script behaviour asks it.
    bool IsActiveInHierarchy() const
    {
        return m_ActiveCache != kActiveCacheUnknown ? m_ActiveCache != 0 : ComputeActiveInHierarchy();
    }
    void SetActive(bool active);
    // Refused (logged) while destruction has begun.
    void Activate();
    void Deactivate(DeactivateMode mode);
    // One activation pass over the subtree, then the queued components' wake
    // with FinishLoad mode 8.
    void ActivateHierarchy(DeactivateMode mode);
    // After a parent change: re-runs the pass when the cache is computed.
    void RefreshActivation();
    bool IsDestroying() const { return m_IsDestroying; }
    bool IsActivating() const { return m_IsActivating; }
    // Sets the own flag without a pass (loading, cloning, tests).
    void SetActiveFlagInternal(bool active) { m_IsActive = active; }

    // Properties ---------------------------------------------------------------

    // 32 and above are refused (logged); otherwise stored and
    // "OnLayersChanged" is sent.
    void SetLayer(std::uint32_t layer);
    std::uint32_t GetLayer() const { return m_Layer; }
    // Stored, relinked in the active lists, then "OnLayersChanged".
    void SetTag(std::uint16_t tag);
    std::uint16_t GetTag() const { return m_Tag; }
    const SharedString& GetSharedName() const { return m_Name; }

    // Messages -----------------------------------------------------------------

    // Delivers the message to every component whose class handles it, in
    // list order (entries added meanwhile are reached).
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    // True when some component, in list order, has a handler for the message
    // that would act on it (a script only when its class has the method).
    bool WillHandleMessage(const MessageIdentifier& message) const;
    void UpdateSupportedMessages();
    std::uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    // Sets destroying and tells every component; from then on activation is
    // refused and the message mask stays 0.
    void WillDestroyGameObject();

    // Cloning, repairs and reachability ----------------------------------------

    // Layer, tag, own active flag and (shared) name of the source; the
    // active cache is reset.
    void CopyPropertiesForClone(const GameObject& source);
    // Leaves exactly one transform, as entry 0 (see the .cpp for the merge
    // rules). True exactly when one transform was found.
    bool EnsureSingleTransform(bool preferNew, bool force);
    // Marks every component as reachable for the collection of
    // unreferenced assets.
    void CollectReachable(UnusedAssetCollector& collector) const;

    GameObjectListNode& GetActiveListNode() { return m_ActiveListNode; }

protected:
    explicit GameObject(MemoryLabel label);
    ~GameObject() override;

private:
    // Answers and stores the active-in-hierarchy result.
    bool ComputeActiveInHierarchy() const;
    void ActivateHierarchyRecursive(DeactivateMode mode, AwakeFromLoadQueue& queue);
    void UpdateActiveListLink();
    void RemoveDuplicateComponents();
    void RemoveUnavailableComponents();
    void RepairBackLinks();

    Container m_Component;
    std::uint32_t m_Layer = 0;
    std::uint16_t m_Tag = 0;
    bool m_IsActive = false;
    // 255 = not computed, else the active-in-hierarchy result.
    mutable std::uint8_t m_ActiveCache = kActiveCacheUnknown;
    bool m_IsDestroying = false;
    bool m_IsActivating = false;
    std::uint32_t m_SupportedMessages = 0;
    SharedString m_Name;
    GameObjectListNode m_ActiveListNode;
    // The instance ids of the entries as the last read stored them (an entry
    // whose component cannot be found reads as null); CheckConsistency
    // needs them to tell unavailable components from broken ones, then
    // frees them.
    dynamic_array<int> m_LoadedComponentIDs;

    static constexpr std::uint8_t kActiveCacheUnknown = 255;
};

// Merges the transform from into to: to takes from's place under from's
// parent (or its scene), adopts from's children and rebuilds its tree's
// hierarchy; with copy it also takes from's local position, rotation and
// scale (and a RectTransform from's position as anchored position). from is
// left detached for its caller to remove and destroy.
void MergeTransformInto(Transform& from, Transform& to, bool copy);

// The scene bookkeeping of MergeTransformInto, installed by the scene
// manager (null members are skipped; nothing is installed by default).
struct MergeTransformSceneHooks
{
    // Called first: when from belongs to a scene and to does not belong to
    // that same scene, to leaves its scene root list (if any) and joins
    // from's scene.
    void (*adoptScene)(Transform& from, Transform& to) = nullptr;
    // Called when to has just taken from's place under a parent: to leaves
    // any scene root list.
    void (*leaveRootList)(Transform& to) = nullptr;
};
void SetMergeTransformSceneHooks(const MergeTransformSceneHooks& hooks);

// Registers GameObject (class id 1) with its factory and its class start-up
// and shutdown.
void RegisterGameObjectClass();
