#pragma once
// Delivering one message to the components of a game object once the
// message's delivery row is found: GameObject::SendMessageAny finds it for
// each send, a sender of one message to many game objects (a transform
// change reaching a moved subtree) finds it once.

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"

inline void DeliverToComponents(GameObject& gameObject, const MessageHandler::DeliveryRow& delivery, int messageIndex,
                                MessageData& data)
{
    const GameObject::Container& components = gameObject.GetComponentContainerInternal();
    // The count is read again after each delivery: entries added meanwhile
    // are reached, removed ones end the walk early.
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        const ComponentPair pair = components[i];
        if (pair.component == nullptr)
            continue;
        // The listed class decides whether the component gets the message,
        // its stamped class which handler runs (as HandleMessage picks it);
        // the two are normally the same.
        MessageHandlerFunction handler = delivery.Find(pair.classID);
        if (handler == nullptr)
            continue;
        const int classID = pair.component->GetStampedClassID();
        if (classID != pair.classID)
            handler = delivery.Find(classID);
        if (handler != nullptr)
            handler(pair.component, messageIndex, data);
    }
}
