#include "Runtime/Mono/InternalCallBindings.h"
#include "Runtime/Mono/InternalCallConventions.h"

#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/CurrentThread.h"
#include "Runtime/Mono/ComponentSearch.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Mono/ScriptingSendMessage.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"

#include <cstdio>
#include <string>

namespace
{
    GameObject& Receiver(ScriptingObjectPtr self)
    {
        return *ResolveScriptingReceiver<GameObject>(self);
    }

    // The first component is always the transform.
    ScriptingObjectPtr TransformWrapper(GameObject& gameObject)
    {
        if (gameObject.GetComponentCount() == 0)
            return nullptr;
        return gameObject.GetComponentAtIndex(0).GetCachedScriptingObject();
    }

    std::uint32_t StringToTag(ScriptingStringPtr name)
    {
        if (name == nullptr)
            RaiseNullReferenceException("%s", "Tag: tag name is null.");
        const std::string text = ScriptingStringToUTF8(name);
        const TagManager* tags = GetTagManager();
        const std::uint32_t tag = tags != nullptr ? tags->TagIDFromName(text.c_str()) : kUndefinedTag;
        if (tag == kUndefinedTag)
            RaiseOrvanException("Tag: %s is not defined.", text.c_str());
        return tag;
    }

    ScriptingObjectPtr Search(GameObject& gameObject, ScriptingObjectPtr type, bool recursive, bool single,
                              bool includeInactive, std::int32_t direction, bool asArrayType,
                              ScriptingObjectPtr list)
    {
        ComponentSearchRequest request;
        request.gameObject = &gameObject;
        request.searchType = type;
        request.resultList = list;
        request.recursive = recursive;
        request.singleResult = single;
        request.includeInactive = includeInactive;
        request.direction = direction;
        request.useSearchTypeAsArrayType = asArrayType;
        return FindComponentsOfManagedType(request);
    }

    // The result goes one pointer-width before the given address.
    void StoreFastPathResult(std::intptr_t address, ScriptingObjectPtr result)
    {
        *(reinterpret_cast<ScriptingObjectPtr*>(address) - 1) = result;
    }

    using Sender = bool (*)(GameObject&, const char*, ScriptingObjectPtr);

    void Send(GameObject* gameObject, Sender sender, ScriptingStringPtr name, ScriptingObjectPtr value)
    {
        if (gameObject == nullptr)
            return;
        const std::string methodName = ScriptingStringToUTF8(name);
        sender(*gameObject, methodName.c_str(), value);
    }
}

// ---- Behaviour ----

std::int32_t Behaviour_get_enabled(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<Behaviour>(self)->GetEnabled() ? 1 : 0;
}

std::int32_t Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    return ResolveScriptingReceiver<Behaviour>(self)->IsAddedToManager() ? 1 : 0;
}

void Behaviour_set_enabled(ScriptingObjectPtr self, std::int32_t value)
{
    ResolveScriptingReceiver<Behaviour>(self)->SetEnabled(value != 0);
}

// ---- Component ----

std::int32_t Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject* gameObject = ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr();
    const std::uint32_t tag = StringToTag(name);
    return gameObject != nullptr && gameObject->GetTag() == tag ? 1 : 0;
}

void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                                std::int32_t options)
{
    (void)options;
    Send(ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr(), &BroadcastScriptMessage, name, value);
}

void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, std::intptr_t address)
{
    Object* object = static_cast<Object*>(GetCachedPtrFromScriptingObject(self));
    auto* component = object != nullptr ? ObjectCast<Orvan::Component>(object) : nullptr;
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr)
    {
        StoreFastPathResult(address, nullptr);
        RaiseNullReferenceException("%s", "");
    }
    StoreFastPathResult(address, FindComponentOfManagedTypeFast(*gameObject, type));
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr list)
{
    GameObject* gameObject = ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr();
    if (gameObject != nullptr)
        Search(*gameObject, type, false, false, true, 0, false, list);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                           std::int32_t options)
{
    (void)options;
    Send(ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr(), &SendScriptMessage, name, value);
}

void Component_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                                  std::int32_t options)
{
    (void)options;
    Send(ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr(), &SendScriptMessageUpwards, name,
         value);
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject* gameObject = ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    const std::string text = ScriptingStringToUTF8(name);
    return GetComponentByClassName(*gameObject, text.c_str());
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    GameObject* gameObject = ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetCachedScriptingObject() : nullptr;
}

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    GameObject* gameObject = ResolveScriptingReceiver<Orvan::Component>(self)->GetGameObjectPtr();
    if (gameObject == nullptr)
        RaiseOrvanException("%s", "The component is not attached to any game object!");
    return TransformWrapper(*gameObject);
}

// ---- GameObject ----

ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                    std::int32_t asArrayType, std::int32_t recursive,
                                                    std::int32_t includeInactive, std::int32_t reverse,
                                                    ScriptingObjectPtr list)
{
    return Search(Receiver(self), type, recursive != 0, false, includeInactive != 0, reverse != 0 ? 1 : 0,
                  asArrayType != 0, list);
}

std::int32_t GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return Receiver(self).IsActiveInHierarchy() ? 1 : 0;
}

std::int32_t GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return Receiver(self).IsActive() ? 1 : 0;
}

std::int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return static_cast<std::int32_t>(Receiver(self).GetLayer());
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    const GameObject& gameObject = Receiver(self);
    const TagManager* tags = GetTagManager();
    const char* name = tags != nullptr ? tags->TagNameFromID(gameObject.GetTag()) : "";
    if (name == nullptr || name[0] == '\0')
        RaiseOrvanException("%s", "GameObject has undefined tag!");
    return NewScriptingString(name);
}

void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, std::intptr_t address)
{
    auto* gameObject = static_cast<GameObject*>(GetCachedPtrFromScriptingObject(self));
    if (gameObject == nullptr)
    {
        StoreFastPathResult(address, nullptr);
        RaiseNullReferenceException("%s", "");
    }
    StoreFastPathResult(address, FindComponentOfManagedTypeFast(*gameObject, type));
}

void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const std::string text = name != nullptr ? ScriptingStringToUTF8(name) : "New Game Object";
    GameObject& gameObject = CreateGameObject(text.c_str(), {"Transform"});
    ConnectScriptingWrapperToObject(self, &gameObject);
}

void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr value,
                            std::int32_t options)
{
    (void)options;
    Send(&Receiver(self), &SendScriptMessage, name, value);
}

void GameObject_SetActive(ScriptingObjectPtr self, std::int32_t value)
{
    Receiver(self).SetActive(value != 0);
}

void GameObject_set_layer(ScriptingObjectPtr self, std::int32_t value)
{
    Receiver(self).SetLayer(static_cast<std::uint32_t>(value));
}

void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    GameObject& gameObject = Receiver(self);
    gameObject.SetTag(static_cast<std::uint16_t>(StringToTag(name)));
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    GameObject* found = FindGameObjectWithTag(static_cast<int>(StringToTag(tag)));
    return found != nullptr ? found->GetCachedScriptingObject() : nullptr;
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return Search(Receiver(self), type, false, true, true, 0, true, nullptr);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     std::int32_t includeInactive)
{
    return Search(Receiver(self), type, true, true, includeInactive != 0, 0, true, nullptr);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return Search(Receiver(self), type, true, true, false, 1, true, nullptr);
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return TransformWrapper(Receiver(self));
}

// ---- Object ----

ScriptingStringPtr Object_ToString(ScriptingObjectPtr self)
{
    Object* object = self != nullptr ? static_cast<Object*>(GetCachedPtrFromScriptingObject(self)) : nullptr;
    if (object == nullptr)
        return NewScriptingString("null");
    std::string type;
    if (MonoBehaviour* behaviour = ObjectCast<MonoBehaviour>(object))
        type = behaviour->GetScriptClassName();
    else
        type = std::string("OrvanEngine.") + GetObjectClassName(object);
    return NewScriptingString((std::string(object->GetName()) + " (" + type + ")").c_str());
}

ScriptingStringPtr Object_get_name(ScriptingObjectPtr self)
{
    return NewScriptingString(ResolveScriptingReceiver<Object>(self)->GetName());
}

void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Object* object = ResolveScriptingReceiver<Object>(self);
    const std::string text = name != nullptr ? ScriptingStringToUTF8(name) : "";
    object->SetName(text.c_str());
}

// ---- DebugLogHandler ----

namespace
{
    int ContextInstanceID(ScriptingObjectPtr context)
    {
        Object* object = context != nullptr ? static_cast<Object*>(GetCachedPtrFromScriptingObject(context)) : nullptr;
        return object != nullptr && CurrentThread::IsMainThread() ? object->GetInstanceID() : 0;
    }
}

void DebugLogHandler_Internal_Log(std::int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    static constexpr std::uint32_t kModes[] = {0x4100, 0x204000, 0x4200, 0x4400, 0x24000};
    const std::uint32_t mode = logType >= 0 && logType < 5 ? kModes[logType] : 0x204000;
    const std::string text = ScriptingStringToUTF8(message);
    ReportLogEntry(text.c_str(), 0, "artifacts/generated/common/runtime/OrvanEngineDebugBindings.gen", 42, mode,
                   ContextInstanceID(context));
}

void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(reinterpret_cast<ScriptingExceptionPtr>(exception), ContextInstanceID(context));
}
