#pragma once
// What a Transform needs of its game object, in one place: message delivery,
// the interest in "OnTransformChanged", the destruction and activation state,
// the name, and the list of active game objects for absolute path lookups.
//
// The base implementation asks the transform's GameObject. A transform
// without one stands alone: messages go to the transform itself through the
// message handler table, it handles "OnTransformChanged" when its own class
// does, it is never being destroyed or activated, is active and has an
// empty name. Tests install recording bridges with
// SetTransformGameObjectBridge.
//
// Main thread only, like every transform.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Objects/Forward.h"

class Transform;

class TransformGameObjectBridge
{
public:
    TransformGameObjectBridge() = default;
    TransformGameObjectBridge(const TransformGameObjectBridge&) = delete;
    TransformGameObjectBridge& operator=(const TransformGameObjectBridge&) = delete;
    virtual ~TransformGameObjectBridge() = default;

    // Delivers the message to every component of the transform's game
    // object that handles it.
    virtual void SendMessage(Transform& transform, const MessageIdentifier& message, MessageData& data);
    // True when some component of the game object handles
    // "OnTransformChanged".
    virtual bool HandlesTransformChanged(Transform& transform);
    virtual bool HasGameObject(const Transform& transform);
    virtual bool IsBeingDestroyed(const Transform& transform);
    // True while the game object is in the middle of an activation pass.
    virtual bool IsActivating(const Transform& transform);
    // The activation refresh after the transform changed its parent.
    virtual void RefreshActivation(Transform& transform);
    virtual bool IsActiveInHierarchy(const Transform& transform);
    // The game object's name; never null.
    virtual const char* GetName(const Transform& transform);
    // The transforms of the active game objects: the tagged list, then the
    // untagged list, each from its oldest entry.
    virtual void CollectActiveGameObjectTransforms(dynamic_array<Transform*>& out);
};

// The bridge in use; never null.
TransformGameObjectBridge& GetTransformGameObjectBridge();
// True while no bridge is installed: a sender of one message to many
// transforms may then deliver it to their game objects itself, as the base
// SendMessage does, and find the message's handlers once.
bool IsBaseTransformGameObjectBridgeInUse();
// Installs a bridge (kept by pointer, owned by the caller); null restores
// the base implementation.
void SetTransformGameObjectBridge(TransformGameObjectBridge* bridge);
