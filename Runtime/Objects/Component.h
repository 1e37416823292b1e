#pragma once
// Orvan::Component (class id 2, registered under "Component" with base
// EditorExtension, not abstract): anything attached to exactly one game
// object. Transform, Behaviour, renderers, colliders, audio sources and
// scripts derive from it.
//
// The game object lists its components and sets m_GameObject when it
// attaches one (GameObject::AddComponentInternal, AppendComponentRaw) and
// clears it when it detaches one (GameObject::RemoveComponentAtIndex). The
// game object does not own the component's memory: components are separate
// objects created and destroyed through the class registry.
//
// Main thread only, no locks. A detached component (null m_GameObject)
// answers its class name as its name, ignores SetName and sends nothing.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Forward.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>

class GameObject;

// Transfer flag: the links between a game object and its components
// ("m_Component", "m_GameObject") are left out, so that collecting an
// object's references does not walk into its whole game object.
constexpr std::uint32_t kSkipComponentLinksTransferFlag = 0x40;
// Meta flags of those links in type trees.
constexpr std::uint32_t kComponentLinkMetaFlags = 0x10041;

// Why Orvan::Component::Deactivate is called. The numbers are passed
// through unchanged to every component of the deactivated objects.
enum class DeactivateMode : int
{
    GameObjectDeactivated = 0, // the game object (or an ancestor) became inactive
    ComponentDestroyed = 1,    // this component is being destroyed
    GameObjectDestroyed = 2,   // the whole game object is being destroyed
};

namespace Orvan
{
class Component : public EditorExtension
{
    ORVAN_OBJECT_CLASS(Component, EditorExtension, 2, "Component", false)
    // "m_GameObject" as a reference (meta 0x10041), left out of transfers
    // that carry flag 0x40.
    ORVAN_DECLARE_SERIALIZE(Component)

public:
    // Object operations.
    // Adds the component to a game object that names it in m_GameObject but
    // does not list it (logged as an error).
    void CheckConsistency() override;
    // The game object's name; the class name when detached.
    const char* GetName() const override;
    // Renames the game object; nothing when detached.
    void SetName(const char* name) override;
    // Leaves the game object's list: a component deleted on its own, not by
    // its game object's destruction, must not stay listed there.
    void CleanupBeforeDestroy() override;

    // Appended virtual operations, in this slot order.
    // The bits of messages the component wants its game object to track
    // (the game object ORs them together); 0 here.
    virtual int GetSupportedMessages() { return 0; }
    // The game object's combined mask changed.
    virtual void SupportedMessagesDidChange(int mask) { (void)mask; }
    // The game object's destruction has begun (before any deactivation of
    // this component by destruction).
    virtual void WillDestroyComponent() {}
    // The component stops being active with its game object, or is being
    // destroyed (see DeactivateMode).
    virtual void Deactivate(DeactivateMode mode) { (void)mode; }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    // Asserts attachment in debug builds; callers check GetGameObjectPtr
    // when the component may be detached.
    GameObject& GetGameObject() const;
    // True when attached to a game object that is active in the hierarchy.
    bool IsActive() const;
    // Written by the game object's list operations and by repairs only.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }

    // Forwards to the game object (GameObject::SendMessageAny); a detached
    // component sends nothing.
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    // Marks the object this component keeps alive for the collection of
    // unreferenced assets: its game object (none when detached).
    void CollectReachable(UnusedAssetCollector& collector) const;

protected:
    explicit Component(MemoryLabel label);
    ~Component() override;

    GameObject* m_GameObject = nullptr;
};
} // namespace Orvan

// The object of a reference that a read transfer met: the one in memory or,
// while a file is being loaded, the one preallocated for a later read (a
// read never loads another object: the persistent manager refuses nested
// loads). Null for 0, for an unknown id and for an object whose class does
// not derive from classID. Reads of the component links use it; so do
// other classes' reads of object references.
Object* ResolveReferenceForRead(int instanceID, int classID);

// Registers Component (class id 2) with its factory.
void RegisterComponentClass();
