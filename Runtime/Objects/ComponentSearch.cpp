// The searches and descriptions of the component utilities (declared in
// ComponentUtility.h and, for the members, GameObject.h).

#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Mono/ScriptBehaviourSupport.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ComponentRequirement.h"
#include "Runtime/Objects/ComponentUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace
{
constexpr std::uint16_t kMainCameraTag = 5;

// The oldest active tagged game object that passes the test, or null.
template <class Predicate>
GameObject* FindInTaggedList(Predicate&& predicate)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectListsPtr();
    if (lists == nullptr)
        return nullptr;
    GameObjectListNode& head = lists->GetTaggedHead();
    for (GameObjectListNode* node = head.prev; node != nullptr && node != &head; node = node->prev)
    {
        if (node->owner != nullptr && predicate(*node->owner))
            return node->owner;
    }
    return nullptr;
}

void CollectComponentsInChildrenRecursive(const GameObject& gameObject, bool includeInactive, int classID,
                                          dynamic_array<Orvan::Component*>& out)
{
    // Children of an inactive game object are inactive too.
    if (!includeInactive && !gameObject.IsActiveInHierarchy())
        return;
    for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Orvan::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
            out.push_back(component);
    }
    const Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return;
    for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
            CollectComponentsInChildrenRecursive(*childObject, includeInactive, classID, out);
    }
}
} // namespace

// GameObject members -------------------------------------------------------------

Orvan::Component* GameObject::FindConflictingComponent(int classID) const
{
    const ClassIDList conflicting = GetConflictingComponents(classID);
    if (conflicting.empty())
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        for (int conflictingClassID : conflicting)
        {
            if (pair.component != nullptr && IsClassDerivedFrom(pair.classID, conflictingClassID))
                return pair.component;
        }
    }
    return nullptr;
}

Orvan::Component* GameObject::GetComponentInParents(int classID) const
{
    if (Orvan::Component* component = QueryComponentByExactClassID(classID))
        return component;
    const Transform* transform = QueryTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr;
         parent = parent->GetParent())
    {
        GameObject* parentObject = parent->GetGameObjectPtr();
        if (parentObject == nullptr)
            continue;
        if (Orvan::Component* component = parentObject->QueryComponentByExactClassID(classID))
            return component;
    }
    return nullptr;
}

Orvan::Component* GameObject::FindComponentByClassOrScript(int classID, const void* script) const
{
    if (classID != kMonoBehaviourClassID)
        return QueryComponentByClassID(classID);
    if (script == nullptr)
        return nullptr;
    // The script asset (MonoScript) as the scripting seam knows it.
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    ScriptingClassPtr scriptClass = scripts.GetScriptClass(*static_cast<Object*>(const_cast<void*>(script)));
    if (scriptClass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.component == nullptr || pair.classID != kMonoBehaviourClassID)
            continue;
        ScriptingClassPtr behaviourClass = scripts.GetBehaviourScriptClass(*pair.component);
        if (behaviourClass != nullptr && scripts.ScriptingClassIsSubclassOf(behaviourClass, scriptClass))
            return pair.component;
    }
    return nullptr;
}

void GameObject::CollectComponentsInChildren(bool includeInactive, int classID,
                                             dynamic_array<Orvan::Component*>& out) const
{
    CollectComponentsInChildrenRecursive(*this, includeInactive, classID, out);
}

// Searches ---------------------------------------------------------------------------

GameObject* FindGameObjectWithTag(int tag)
{
    if (tag == 0)
        return nullptr;
    return FindInTaggedList([tag](GameObject& gameObject) { return gameObject.GetTag() == tag; });
}

namespace
{
GameObject* FindChildByPath(GameObject& gameObject, std::string_view path)
{
    Transform* transform = gameObject.QueryTransform();
    while (transform != nullptr && !path.empty())
    {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        Transform* match = nullptr;
        for (std::size_t i = 0; i < transform->GetChildrenCount() && match == nullptr; ++i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childObject != nullptr && part == childObject->GetName())
                match = child;
        }
        transform = match;
    }
    return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
}
}  // namespace

GameObject* FindGameObjectByName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    std::string_view path(name);
    const bool rootOnly = !path.empty() && path.front() == '/';
    if (rootOnly)
        path.remove_prefix(1);
    if (path.empty())
        return nullptr;
    ActiveGameObjectLists* lists = GetActiveGameObjectListsPtr();
    if (lists == nullptr)
        return nullptr;
    const std::size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (GameObjectListNode* head : {&lists->GetTaggedHead(), &lists->GetUntaggedHead()})
    {
        for (GameObjectListNode* node = head->prev; node != nullptr && node != head; node = node->prev)
        {
            GameObject* candidate = node->owner;
            if (candidate == nullptr || first != candidate->GetName())
                continue;
            if (rootOnly)
            {
                const Transform* transform = candidate->QueryTransform();
                if (transform != nullptr && transform->GetParent() != nullptr)
                    continue;
            }
            if (rest.empty())
                return candidate;
            if (GameObject* found = FindChildByPath(*candidate, rest))
                return found;
        }
    }
    return nullptr;
}

int TagNameToID(const char* name)
{
    IScriptBehaviourSupport& scripts = GetScriptBehaviourSupport();
    if (name == nullptr)
    {
        scripts.RaiseNullReferenceException("Tag: tag name is null.");
        return -1;
    }
    const TagManager* tags = GetTagManager();
    const std::uint32_t tag = tags != nullptr ? tags->TagIDFromName(name) : ~std::uint32_t(0);
    if (tag == ~std::uint32_t(0))
    {
        scripts.RaiseNullReferenceException(Format("Tag: %s is not defined.", name).c_str());
        return -1;
    }
    return static_cast<int>(tag);
}

GameObject* FindMainCamera()
{
    return FindInTaggedList([](GameObject& gameObject) {
        if (gameObject.GetTag() != kMainCameraTag)
            return false;
        const Orvan::Component* camera = gameObject.QueryComponentByExactClassID(kCameraClassID);
        const Behaviour* behaviour = ObjectCast<Behaviour>(camera);
        return behaviour != nullptr && behaviour->GetEnabled();
    });
}

void SendMessageToAllGameObjects(const MessageIdentifier& message, MessageData& data)
{
    // Receivers may destroy or deactivate others: gather ids first and check
    // each again when its turn comes.
    dynamic_array<int> instanceIDs(kMemTempAlloc);
    FindInstanceIDsOfClassID(GameObject::kClassID, instanceIDs, ObjectOrder::ByInstanceID);
    for (int instanceID : instanceIDs)
    {
        GameObject* gameObject = ObjectCast<GameObject>(FindObjectInIDMap(instanceID));
        if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
            gameObject->SendMessageAny(message, data);
    }
}

// Descriptions -------------------------------------------------------------------------

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    if (object->GetClassID() == kMonoBehaviourClassID)
    {
        const std::string scriptName =
            GetScriptBehaviourSupport().GetScriptClassName(*static_cast<Orvan::Component*>(object));
        return Format("%s (%s)", object->GetName(), scriptName.c_str());
    }
    return Format("%s (OrvanEngine.%s)", object->GetName(), ClassIDToName(object->GetClassID()));
}

std::string GetHierarchyPath(Object* object)
{
    const Transform* transform = GetTransformOfObject(object);
    if (transform == nullptr)
        return std::string();
    std::vector<const Transform*> chain;
    for (; transform != nullptr; transform = transform->GetParent())
        chain.push_back(transform);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (!path.empty() || it != chain.rbegin())
            path += '/';
        path += (*it)->GetName();
    }
    return path;
}

std::string GetSceneHierarchyPathText(Object* object)
{
    const std::string path = GetHierarchyPath(object);
    if (path.empty())
        return std::string();
    return "Scene hierarchy path \"" + path + "\"";
}

Transform* GetTransformOfObject(Object* object)
{
    if (const Orvan::Component* component = ObjectCast<Orvan::Component>(object))
    {
        const GameObject* gameObject = component->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    }
    if (const GameObject* gameObject = ObjectCast<GameObject>(object))
        return gameObject->QueryTransform();
    return nullptr;
}
