/*
 * Delivers a named call to the MonoBehaviour components of one game object, of its whole subtree
 * or of its chain of parents. The broadcast and the upward walk both go through SendScriptMessage
 * for each object and join the answers with a logical or. They carry instance ids across the calls
 * instead of pointers, because a called script can destroy objects. A single receiver pointer can
 * replace the delivery, but only for calls that enter through ScriptingSendMessage; the other
 * three senders do not look at it.
 */
#include "Runtime/Mono/ScriptingSendMessage.h"

#include "Runtime/Mono/LazyMethodCache.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <vector>

namespace
{
// Null means that no receiver is installed.
ScriptingMessageReceiver g_Receiver = nullptr;

GameObject* FindGameObject(int instanceID)
{
    return ObjectCast<GameObject>(FindObjectInIDMap(instanceID));
}

// The game object of the transform's parent, or null at the root.
int ParentGameObjectID(GameObject& gameObject)
{
    // A missing transform, parent or parent game object all give 0, the value that ends the loop
    // in SendScriptMessageUpwards.
    Transform* transform = gameObject.QueryTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    GameObject* parentObject = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    return parentObject != nullptr ? parentObject->GetInstanceID() : 0;
}
} // namespace

bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // An inactive object gets nothing itself, yet BroadcastScriptMessage still goes on to its
    // children, and each of them is tested here in turn.
    if (!gameObject.IsActiveInHierarchy() || gameObject.GetComponentCount() == 0)
        return false;
    const int instanceID = gameObject.GetInstanceID();
    bool received = false;
    // The count is read again on each pass, so the index stays in range when a called script
    // removes components.
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
        if (behaviour.GetInstance() == nullptr)
            continue;
        const ScriptingMethod method = GetMethodCachedByName(behaviour.GetClass(), methodName);
        if (method.IsEmpty())
            continue;
        behaviour.CallMethodOrStartCoroutine(method, argument);
        // Once the id no longer resolves, gameObject and behaviour must not be used again. The
        // call just made counts as received, hence true.
        if (FindGameObject(instanceID) == nullptr)
            return true;
        received = true;
    }
    return received;
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    const int instanceID = gameObject.GetInstanceID();
    bool received = SendScriptMessage(gameObject, methodName, argument);
    GameObject* self = FindGameObject(instanceID);
    Transform* transform = self != nullptr ? self->QueryTransform() : nullptr;
    if (transform == nullptr)
        return received;
    // The ids are gathered before the first child gets the message, so scripts that move or
    // destroy children do not disturb the iteration. A child moved elsewhere in the meantime is
    // still visited.
    std::vector<int> children;
    children.reserve(transform->GetChildrenCount());
    for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform->GetChild(i)->GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    }
    for (const int childID : children)
    {
        // The call stands on the left of the or, so it runs even when received is already true.
        if (GameObject* child = ObjectCast<GameObject>(DereferenceInstanceID(childID)))
            received = BroadcastScriptMessage(*child, methodName, argument) || received;
    }
    return received;
}

bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    bool received = false;
    int instanceID = gameObject.GetInstanceID();
    while (instanceID != 0)
    {
        GameObject* current = FindGameObject(instanceID);
        if (current == nullptr)
            break;
        received = SendScriptMessage(*current, methodName, argument) || received;
        // The parent is read after the messages ran; a destroyed object
        // ends the walk.
        current = FindGameObject(instanceID);
        instanceID = current != nullptr ? ParentGameObjectID(*current) : 0;
    }
    return received;
}

bool ScriptingSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    return g_Receiver != nullptr ? g_Receiver(gameObject, methodName, argument)
                                 : SendScriptMessage(gameObject, methodName, argument);
}

void SetScriptingMessageReceiver(ScriptingMessageReceiver receiver)
{
    g_Receiver = receiver;
}
