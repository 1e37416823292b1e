/*
 * Keeps a scene node's component list and the state derived from it in step: the message mask, the
 * cached active answer and the link in one of two process-wide lists. Activation changes run as a
 * pass down the transform children that recomputes each cache, stops components or queues them,
 * and wakes the queued ones last. Adding or removing a component attaches or detaches it and
 * rebuilds the mask. Transfer carries the same list to and from serialized data as references, and
 * FinishLoad then rebuilds the mask and the list link.
 */
#include "Runtime/Objects/GameObject.h"

#include "Runtime/Core/Logging/Assert.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentDelivery.h"
#include "Runtime/Objects/ComponentStructureVersion.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/UnusedAssetCollector.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

namespace
{
// Null outside the class's start-up and shutdown. UpdateActiveListLink tests it, so game objects
// can still be finished without the lists; they are then simply not linked.
ActiveGameObjectLists* s_ActiveLists = nullptr;
GameObjectHookFunction s_ChangedHook = nullptr;
GameObjectHookFunction s_DestroyHook = nullptr;

void LogGameObjectError(const char* message, int instanceID)
{
    ReportLogEntry(message, 0, "", 0, kLogModeError, instanceID);
}

// Null both for a root transform and for a parent transform that has no game object;
// ComputeActiveInHierarchy treats the two alike, as having no parent.
GameObject* GetParentGameObject(const Transform& transform)
{
    const Transform* parent = transform.GetParent();
    return parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
}

void InitializeGameObjectClass()
{
    CreateActiveGameObjectLists();
}
} // namespace

// ComponentPair and the active lists ----------------------------------------

ComponentPair ComponentPair::FromComponent(Orvan::Component& component)
{
    // The class id is copied out of the component here, so later queries can compare ids without
    // following the pointer.
    return ComponentPair{component.GetClassID(), &component};
}

ActiveGameObjectLists::ActiveGameObjectLists()
{
    // An empty list is a head linked to itself. The destructor and the list walks stop when they
    // come back to the head, so both heads need this before first use.
    m_Tagged.MakeEmptyHead();
    m_Untagged.MakeEmptyHead();
}

ActiveGameObjectLists::~ActiveGameObjectLists()
{
    for (GameObjectListNode* head : {&m_Tagged, &m_Untagged})
    {
        // Unlinking the first node makes head->next the following one, so the loop drains the list
        // and ends when the head points to itself again. No node is left pointing at a head whose
        // memory is about to go.
        while (head->next != head)
            head->next->Unlink();
    }
}

void ActiveGameObjectLists::CollectOldestFirst(const GameObjectListNode& head, dynamic_array<GameObject*>& out)
{
    // Nodes are inserted right after the head, so the oldest is at head.prev. After linking A, B,
    // C the chain from the head reads C, B, A, and following prev gives A, B, C.
    for (const GameObjectListNode* node = head.prev; node != &head; node = node->prev)
        out.push_back(node->owner);
}

ActiveGameObjectLists* GetActiveGameObjectListsPtr()
{
    return s_ActiveLists;
}

ActiveGameObjectLists& GetActiveGameObjectLists()
{
    ASSERT(s_ActiveLists != nullptr, "the game object class has not started");
    return *s_ActiveLists;
}

void CreateActiveGameObjectLists()
{
    if (s_ActiveLists != nullptr)
        return;
    void* memory = LabelledNew(sizeof(ActiveGameObjectLists), kMemBaseObject, alignof(ActiveGameObjectLists), "", 0);
    // If the allocation fails the pointer stays null and the class runs without active lists.
    s_ActiveLists = memory != nullptr ? new (memory) ActiveGameObjectLists() : nullptr;
}

void ShutdownGameObjectClass()
{
    if (s_ActiveLists != nullptr)
    {
        // The lists were built by placement new, so the destructor is called by hand before the
        // block goes back under the label it was allocated with. Clearing the pointer lets a
        // second shutdown skip this part and a later start-up build new lists.
        s_ActiveLists->~ActiveGameObjectLists();
        LabelledDelete(s_ActiveLists, kMemBaseObject);
        s_ActiveLists = nullptr;
    }
    DestroyMessageHandlerTable();
}

void SetGameObjectChangedHook(GameObjectHookFunction hook)
{
    s_ChangedHook = hook;
}

GameObjectHookFunction GetGameObjectChangedHook()
{
    return s_ChangedHook;
}

void SetGameObjectDestroyHook(GameObjectHookFunction hook)
{
    s_DestroyHook = hook;
}

GameObjectHookFunction GetGameObjectDestroyHook()
{
    return s_DestroyHook;
}

void RegisterGameObjectClass()
{
    RegisterEngineClassCallbacks(GameObject::kClassID, &ObjectClass<GameObject>::RegisterRTTI,
                                 &InitializeGameObjectClass, nullptr, &ShutdownGameObjectClass);
}

std::atomic<std::uint64_t> ComponentStructure::g_Version{0};
std::atomic<std::uint64_t> ComponentStructure::g_ActivationVersion{0};

// GameObject -------------------------------------------------------------------

GameObject::GameObject(MemoryLabel label)
    : EditorExtension(label), m_Component(label), m_ActiveListNode(this), m_LoadedComponentIDs(label)
{
}

GameObject::~GameObject() = default;

void GameObject::FinishLoad(AwakeFromLoadMode mode)
{
    EditorExtension::FinishLoad(mode);
    // The mask comes first and the list link second; the link asks IsActiveInHierarchy, which
    // computes and stores the active answer if it is still unknown. The hook runs last and sees
    // both results.
    UpdateSupportedMessages();
    UpdateActiveListLink();
    if (s_ChangedHook != nullptr)
        s_ChangedHook(*this);
}

void GameObject::CleanupBeforeDestroy()
{
    // Unlinked here, on the main thread: the destructor may run on the
    // batch deleter's thread while the lists are in use.
    m_ActiveListNode.Unlink();
    ComponentStructure::NoteChange();
    for (const ComponentPair& pair : m_Component)
    {
        // Only back links that still name this object are cleared; a component that already
        // belongs to another game object keeps its owner.
        if (pair.component != nullptr && pair.component->GetGameObjectPtr() == this)
            pair.component->SetGameObjectInternal(nullptr);
    }
    m_Component.clear();
    EditorExtension::CleanupBeforeDestroy();
}

void GameObject::Reset()
{
    EditorExtension::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name, GetMemoryLabel());
    if (s_ChangedHook != nullptr)
        s_ChangedHook(*this);
}

void GameObject::SetHideFlags(int flags)
{
    EditorExtension::SetHideFlags(flags);
    // The size is read again on each turn and entries are reached by index, so no iterator is held
    // across the call into the component.
    for (std::size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Orvan::Component* component = m_Component[i].component)
            component->SetHideFlags(flags);
    }
}

// Queries ----------------------------------------------------------------------

Orvan::Component* GameObject::QueryComponentByExactClassID(int classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.classID == classID)
            return pair.component;
    }
    return nullptr;
}

Orvan::Component* GameObject::QueryComponentByClassID(int classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        // List order decides between several matches. The test uses the cached id alone, so an
        // entry whose component is null can also match and gives null.
        if (IsClassDerivedFrom(pair.classID, classID))
            return pair.component;
    }
    return nullptr;
}

Transform* GameObject::QueryTransform() const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (GameObject::IsTransformClassID(pair.classID))
            return static_cast<Transform*>(pair.component);
    }
    return nullptr;
}

int GameObject::GetComponentIndex(const Orvan::Component* component) const
{
    for (std::size_t i = 0; i < m_Component.size(); ++i)
    {
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    }
    return -1;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
    {
        if (IsClassDerivedFrom(pair.classID, classID))
            ++count;
    }
    return count;
}

// The component list -----------------------------------------------------------

void GameObject::AddComponentInternal(Orvan::Component& component)
{
    // The entry and the back link must exist before FinishLoad, so that the component can find its
    // game object and its siblings when it wakes. The mask is rebuilt before that too, so messages
    // supported by the new component are already counted.
    m_Component.push_back(ComponentPair::FromComponent(component));
    component.SetGameObjectInternal(this);
    component.SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    component.FinishLoad(IsActiveInHierarchy() ? AwakeFromLoadMode::Activated : AwakeFromLoadMode::Default);
}

void GameObject::AppendComponentRaw(Orvan::Component& component)
{
    m_Component.push_back(ComponentPair::FromComponent(component));
    component.SetGameObjectInternal(this);
    ComponentStructure::NoteChange();
}

void GameObject::RemoveComponentAtIndex(std::size_t index)
{
    ASSERT(index < m_Component.size(), "component index out of range");
    if (index >= m_Component.size())
        return;
    // The pointer is saved before the erase, which shifts later entries down. By the time the
    // message goes out the component is off the list and detached, so only the remaining
    // components are told, and the mask rebuilt afterwards no longer includes it.
    Orvan::Component* component = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->SetGameObjectInternal(nullptr);
    MessageData data = MessageData::FromPointer(Orvan::Component::kClassID, component);
    SendMessageAny(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

void GameObject::ForgetDeletedComponent(const Orvan::Component& component)
{
    // The shift-and-erase drops every entry with this address in one sweep and keeps the others in
    // order. Only the address is compared, so the component being deleted is not called.
    m_Component.erase(std::remove_if(m_Component.begin(), m_Component.end(),
                                     [&component](const ComponentPair& pair) { return pair.component == &component; }),
                      m_Component.end());
    ComponentStructure::NoteChange();
}

// Activation -------------------------------------------------------------------

bool GameObject::ComputeActiveInHierarchy() const
{
    // Stored assets (prefabs) are never active, whatever their flag says.
    bool result = m_IsActive && !IsPersistent();
    // The object's own answer is stored before the parent is asked. It is already final when there
    // is no parent or when the answer is false; otherwise the parent's answer replaces it. With
    // its own flag set under an inactive parent, the cache goes to 1 and then to 0.
    m_ActiveCache = result ? 1 : 0;
    const Transform* transform = QueryTransform();
    GameObject* parent = transform != nullptr ? GetParentGameObject(*transform) : nullptr;
    if (parent == nullptr || !result)
        return result;
    result = parent->IsActiveInHierarchy();
    m_ActiveCache = result ? 1 : 0;
    return result;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(DeactivateMode::GameObjectDeactivated);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    if (m_IsDestroying)
    {
        LogGameObjectError("GameObjects can not be made active when they are being destroyed.", GetInstanceID());
        return;
    }
    // Under an inactive parent this still records the flag, but the pass finds the answer
    // unchanged at false and wakes nothing. The object becomes active later, when a pass over the
    // parent reaches it.
    m_IsActive = true;
    ActivateHierarchy(DeactivateMode::GameObjectDeactivated);
}

void GameObject::Deactivate(DeactivateMode mode)
{
    // Asked before the flag is cleared, which also fills the cache, so the pass has an old answer
    // to compare with. An object that was already inactive needs no pass, since clearing its flag
    // cannot change the answer for it or its descendants.
    const bool wasActive = IsActiveInHierarchy();
    m_IsActive = false;
    if (wasActive)
        ActivateHierarchy(mode);
}

void GameObject::ActivateHierarchy(DeactivateMode mode)
{
    // Every newly active component of the subtree is queued before any of
    // them wakes, so an awake step sees the whole hierarchy active.
    AwakeFromLoadQueue queue(kMemTempAlloc);
    ActivateHierarchyRecursive(mode, queue);
    // Runs after the recursion has returned and every m_IsActivating flag it set is down again, so
    // an awake step may start another pass on these objects.
    queue.AwakeFromLoad(AwakeFromLoadMode::Activated);
}

void GameObject::RefreshActivation()
{
    // An unknown cache needs no pass here, because the next query computes the answer from the new
    // parent.
    if (m_ActiveCache != kActiveCacheUnknown)
        ActivateHierarchy(DeactivateMode::GameObjectDeactivated);
}

void GameObject::ActivateHierarchyRecursive(DeactivateMode mode, AwakeFromLoadQueue& queue)
{
    // Guards against re-entry: a component stopped by this pass may try to switch the same object
    // again. The nested request is logged and dropped, and the outer pass goes on.
    if (m_IsActivating)
    {
        LogGameObjectError("GameObject is already being activated or deactivated.", GetInstanceID());
        return;
    }
    m_IsActivating = true;

    bool changed = true;
    bool active;
    if (m_ActiveCache == kActiveCacheUnknown)
    {
        // With no earlier answer to compare with, the object counts as changed and its components
        // are stopped or queued whatever the result.
        active = ComputeActiveInHierarchy();
    }
    else
    {
        const bool wasActive = m_ActiveCache != 0;
        // The cache is reset so that the answer is really recomputed. This object's cache must be
        // fresh before the children are visited, because each child asks its parent. When a parent
        // goes inactive, its cache turns from 1 to 0, an active child then reads that 0, and its
        // own change from 1 to 0 is noticed in turn.
        m_ActiveCache = kActiveCacheUnknown;
        active = ComputeActiveInHierarchy();
        changed = wasActive != active;
    }

    // Children first: on deactivation the deepest objects stop first, on
    // activation their components are queued before their parents'.
    if (Transform* transform = QueryTransform())
    {
        for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
                childObject->ActivateHierarchyRecursive(mode, queue);
        }
    }

    if (changed)
    {
        // The count is read again each time: a deactivated component may
        // remove components.
        for (std::size_t i = 0; i < m_Component.size(); ++i)
        {
            Orvan::Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (active)
            {
                // The back link is set again before queueing, so the component names this object
                // when it wakes.
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(mode);
            }
        }
        // Children finish their turn before the parent, so in a subtree that becomes active they
        // are linked first, and an oldest-first walk meets them before the parent.
        if (active)
            UpdateActiveListLink();
        else
            m_ActiveListNode.Unlink();
    }
    m_IsActivating = false;
}

void GameObject::UpdateActiveListLink()
{
    // Unlinking first makes the call repeatable and lets a tag change move the object between
    // lists. Even without such a change, an active object is relinked at the front and so counts
    // as the newest.
    m_ActiveListNode.Unlink();
    if (s_ActiveLists == nullptr || !IsActiveInHierarchy())
        return;
    m_ActiveListNode.InsertAfter(m_Tag != 0 ? s_ActiveLists->GetTaggedHead() : s_ActiveLists->GetUntaggedHead());
}

// Properties -------------------------------------------------------------------

void GameObject::SetLayer(std::uint32_t layer)
{
    // Layer 31 is accepted; 32 is logged and the old layer stays. The type is unsigned, so a
    // negative number passed in arrives as a huge value and is refused as well.
    if (layer >= kLayerCount)
    {
        LogGameObjectError("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                           GetInstanceID());
        return;
    }
    m_Layer = layer;
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

void GameObject::SetTag(std::uint16_t tag)
{
    m_Tag = tag;
    // The list is chosen by whether the tag is zero, so going from 0 to 5 moves an active object
    // from the untagged to the tagged list. This happens before the message, so receivers find the
    // object in its new list.
    UpdateActiveListLink();
    MessageData data;
    SendMessageAny(kOnLayersChanged, data);
}

// Messages ---------------------------------------------------------------------

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    const int messageIndex = message.messageIndex;
    DeliverToComponents(*this, GetMessageHandlerTable().GetDeliveryRow(messageIndex), messageIndex, data);
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandler& table = GetMessageHandlerTable();
    for (const ComponentPair& pair : m_Component)
    {
        // The class table is tested first and the component itself second, because a class can
        // have a handler that this particular component would not act on.
        if (pair.component != nullptr && table.HasMessage(pair.classID, message.messageIndex) &&
            table.HasMessageCallback(pair.component, pair.classID, message.messageIndex))
            return true;
    }
    return false;
}

void GameObject::UpdateSupportedMessages()
{
    // Every edit of the list and every script change ends here.
    ComponentStructure::NoteChange();
    const std::uint32_t oldMask = m_SupportedMessages;
    // Cleared before the destroying test, so an object being destroyed ends with mask 0 and its
    // components are not notified.
    m_SupportedMessages = 0;
    if (m_IsDestroying)
        return;
    std::uint32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
    {
        // The mask is the union of the components' bits: 0x1 and 0x4 give 0x5. If another
        // component supporting 0x4 is added, the mask stays 0x5 and nobody is notified.
        if (pair.component != nullptr)
            mask |= static_cast<std::uint32_t>(pair.component->GetSupportedMessages());
    }
    m_SupportedMessages = mask;
    if (mask == oldMask)
        return;
    for (std::size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Orvan::Component* component = m_Component[i].component)
            component->SupportedMessagesDidChange(static_cast<int>(mask));
    }
}

void GameObject::WillDestroyGameObject()
{
    // Set before the components are told, so a component that tries to reactivate the object from
    // its callback is already refused.
    m_IsDestroying = true;
    for (std::size_t i = 0; i < m_Component.size(); ++i)
    {
        if (Orvan::Component* component = m_Component[i].component)
            component->WillDestroyComponent();
    }
}

// Cloning and reachability -----------------------------------------------------

void GameObject::CopyPropertiesForClone(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_Name = source.m_Name;
    // The clone has its own place in the hierarchy, so the source's cached answer cannot be taken
    // over. Components, list link and message mask are not touched here.
    m_ActiveCache = kActiveCacheUnknown;
}

void GameObject::CollectReachable(UnusedAssetCollector& collector) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component != nullptr)
            UnusedAssetCollector::MarkInstanceID(pair.component->GetInstanceID(), collector);
    }
}

// Transfer ---------------------------------------------------------------------

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kClassVersion);
    constexpr bool kReads = TransferFunction::kIsReading;
    // Readers always rebuild the list from the data. The reference-remapping visitor is not a
    // reader but may change references, so it says itself whether they are to be stored back; for
    // other visitors the list stays as it is.
    bool writeBack = kReads;
    if constexpr (std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        writeBack = transfer.IsWritingBack();

    if ((transfer.GetFlags() & kSkipComponentLinksTransferFlag) == 0)
    {
        // Pointers in memory, {class id, reference} pairs in the data. The
        // temporary starts as the current list, so a safe read of data that
        // lacks the field keeps it.
        using StoredPair = std::pair<int, PPtr<Orvan::Component>>;
        dynamic_array<StoredPair> stored(kMemTempAlloc);
        stored.reserve(m_Component.size());
        for (const ComponentPair& pair : m_Component)
            stored.push_back(StoredPair(pair.classID, PPtr<Orvan::Component>(pair.component)));
        transfer.Transfer(stored, "m_Component", kComponentLinkMetaFlags);
        if (writeBack)
        {
            m_Component.resize_initialized(stored.size(), ComponentPair());
            // This array gets the same length as the component list, so index i means the same
            // entry in both. It can stay uninitialized because the loop below fills every slot.
            if constexpr (kReads)
                m_LoadedComponentIDs.resize_uninitialized(stored.size());
            for (std::size_t i = 0; i < stored.size(); ++i)
            {
                Orvan::Component* component;
                if constexpr (kReads)
                    component = static_cast<Orvan::Component*>(
                        ResolveReferenceForRead(stored[i].second.GetInstanceID(), Orvan::Component::kClassID));
                else
                    component = stored[i].second.Dereference();
                // The entry caches the class of the component it found: a
                // damaged stored class id must not hide a transform from
                // QueryTransform, or destroying the game object would free
                // the hierarchy under children it never reached.
                int classID = stored[i].first;
                if constexpr (kReads)
                {
                    if (component != nullptr)
                        classID = component->GetClassID();
                }
                m_Component[i] = ComponentPair{classID, component};
                if constexpr (kReads)
                    m_LoadedComponentIDs[i] = stored[i].second.GetInstanceID();
            }
        }
    }

    transfer.Transfer(m_Layer, "m_Layer");
    if constexpr (kReads)
    {
        std::string name;
        transfer.Transfer(name, "m_Name");
        // Assigning from c_str cuts the name at the first zero byte, should the data contain one.
        m_Name.Assign(name.c_str(), kMemString);
    }
    else
    {
        std::string name = m_Name.c_str();
        transfer.Transfer(name, "m_Name");
    }
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    if constexpr (std::is_same_v<TransferFunction, TypeTreeReadTransfer>)
    {
        // Data of version 3 and older kept stored game objects inactive
        // without meaning it.
        if (transfer.IsVersionOrOlder(3) && IsPersistent())
            m_IsActive = true;
    }
}

ORVAN_IMPLEMENT_SERIALIZE(GameObject)
template void GameObject::Transfer(StreamWriteTransfer&);
// The template body is in this source file, so a visitor used from other source files needs an
// instantiation here to link.
template void GameObject::Transfer(StreamReadTransfer&);
template void GameObject::Transfer(ReferenceRemapTransfer&);
template void GameObject::Transfer(TypeTreeBuildTransfer&);
template void GameObject::Transfer(StreamReadSwapTransfer&);
template void GameObject::Transfer(TypeTreeReadTransfer&);
