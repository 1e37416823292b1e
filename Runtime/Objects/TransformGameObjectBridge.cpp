#include "Runtime/Objects/TransformGameObjectBridge.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"

namespace
{
TransformGameObjectBridge* s_Bridge = nullptr;

TransformGameObjectBridge& GetBaseBridge()
{
    static TransformGameObjectBridge s_BaseBridge;
    return s_BaseBridge;
}
} // namespace

void TransformGameObjectBridge::SendMessage(Transform& transform, const MessageIdentifier& message, MessageData& data)
{
    GetMessageHandlerTable().HandleMessage(&transform, message, data);
}

bool TransformGameObjectBridge::HandlesTransformChanged(Transform& transform)
{
    return GetMessageHandlerTable().HasMessage(transform.GetStampedClassID(), kOnTransformChanged.messageIndex);
}

bool TransformGameObjectBridge::HasGameObject(const Transform&)
{
    return true;
}

bool TransformGameObjectBridge::IsBeingDestroyed(const Transform&)
{
    return false;
}

bool TransformGameObjectBridge::IsActivating(const Transform&)
{
    return false;
}

void TransformGameObjectBridge::RefreshActivation(Transform&)
{
}

bool TransformGameObjectBridge::IsActiveInHierarchy(const Transform&)
{
    return true;
}

const char* TransformGameObjectBridge::GetName(const Transform&)
{
    return "";
}

void TransformGameObjectBridge::CollectActiveGameObjectTransforms(dynamic_array<Transform*>&)
{
}

TransformGameObjectBridge& GetTransformGameObjectBridge()
{
    return s_Bridge != nullptr ? *s_Bridge : GetBaseBridge();
}

void SetTransformGameObjectBridge(TransformGameObjectBridge* bridge)
{
    s_Bridge = bridge;
}
