/*
 * Answers a transform's questions about its game object and passes messages and activation
 * refreshes on to it. The methods that need the GameObject fetch its pointer on each call and use
 * a fixed fallback when it is null, so nothing is cached per transform. The one piece of shared
 * state is s_Bridge: GetTransformGameObjectBridge returns the installed bridge or, while that
 * pointer is null, the base object.
 */
#include "Runtime/Objects/TransformGameObjectBridge.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"

namespace
{
TransformGameObjectBridge* s_Bridge = nullptr;

TransformGameObjectBridge& GetBaseBridge()
{
    // Built on the first call, so a caller that runs during static initialisation still gets a
    // constructed bridge.
    static TransformGameObjectBridge s_BaseBridge;
    return s_BaseBridge;
}

void CollectListTransforms(GameObjectListNode& head, dynamic_array<Transform*>& out)
{
    ActiveGameObjectLists::ForEachOldestFirst(head, [&out](GameObject& gameObject) {
        if (Transform* transform = gameObject.QueryTransform())
            out.push_back(transform);
    });
}
} // namespace

void TransformGameObjectBridge::SendMessage(Transform& transform, const MessageIdentifier& message, MessageData& data)
{
    // HandlesTransformChanged splits on the same null test, so the interest it reports matches the
    // place where the message is delivered.
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        gameObject->SendMessageAny(message, data);
    else
        GetMessageHandlerTable().HandleMessage(&transform, message, data);
}

bool TransformGameObjectBridge::HandlesTransformChanged(Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return GetMessageHandlerTable().HasMessage(transform.GetStampedClassID(), kOnTransformChanged.messageIndex);
    return gameObject->WillHandleMessage(kOnTransformChanged);
}

bool TransformGameObjectBridge::HasGameObject(const Transform&)
{
    return true;
}

bool TransformGameObjectBridge::IsBeingDestroyed(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsDestroying();
}

bool TransformGameObjectBridge::IsActivating(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActivating();
}

void TransformGameObjectBridge::RefreshActivation(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObjectPtr())
        gameObject->RefreshActivation();
}

bool TransformGameObjectBridge::IsActiveInHierarchy(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    // Null counts as active here, whereas the destroying and activating queries answer false for
    // it.
    return gameObject == nullptr || gameObject->IsActiveInHierarchy();
}

const char* TransformGameObjectBridge::GetName(const Transform& transform)
{
    const GameObject* gameObject = transform.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetName() : "";
}

void TransformGameObjectBridge::CollectActiveGameObjectTransforms(dynamic_array<Transform*>& out)
{
    // Without the lists nothing is appended; out is not cleared either way, so entries already in
    // it stay.
    ActiveGameObjectLists* lists = GetActiveGameObjectListsPtr();
    if (lists == nullptr)
        return;
    CollectListTransforms(lists->GetTaggedHead(), out);
    CollectListTransforms(lists->GetUntaggedHead(), out);
}

TransformGameObjectBridge& GetTransformGameObjectBridge()
{
    return s_Bridge != nullptr ? *s_Bridge : GetBaseBridge();
}

bool IsBaseTransformGameObjectBridgeInUse()
{
    // Looks at the pointer only: an installed bridge that overrides nothing still answers false.
    return s_Bridge == nullptr;
}

void SetTransformGameObjectBridge(TransformGameObjectBridge* bridge)
{
    s_Bridge = bridge;
}
