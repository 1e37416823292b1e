/*
 * Finds components by managed type on a game object, below it or above it. A search type is first
 * classified into a Matcher, which decides how one component is compared; Search then walks the
 * objects and collects matches in visiting order. The result leaves as one wrapper, a new managed
 * array or the contents of a caller's managed List. The fast variant skips all this when the type
 * maps to a registered engine class and otherwise issues a single-result request.
 */
#include "Runtime/Mono/ComponentSearch.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ClassTypeIndex.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <vector>

namespace
{
// The classified search type. The defaults describe an interface search, and classID is meaningful
// only for kSearchEngineClass.
struct Matcher
{
    ComponentSearchKind kind = kSearchInterface;
    ScriptingClassPtr klass = nullptr;
    int classID = -1;

    bool Matches(GameObject& gameObject, std::size_t index) const
    {
        const int componentID = gameObject.GetComponentClassIDAtIndex(index);
        switch (kind)
        {
        // Compares native class ids along the inheritance chain, so a search for a base class also
        // finds components of classes derived from it.
        case kSearchEngineClass:
            return IsClassDerivedFrom(componentID, classID);
        case kSearchScriptClass:
            // The class id test must come first: the static_cast is valid only for a component
            // that really is a MonoBehaviour.
            return componentID == MonoBehaviour::kClassID &&
                   ScriptingClassHasParent(
                       static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index)).GetClass(), klass);
        default: {
            // A script behaviour knows its own class, while an engine component's class is looked
            // up from its class id. That lookup can yield null, which counts as no match.
            const ScriptingClassPtr managed =
                componentID == MonoBehaviour::kClassID
                    ? static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index)).GetClass()
                    : GetScriptingManager().ClassIDToScriptingClass(componentID);
            return managed != nullptr && ScriptingClassIsSubclassOf(managed, klass);
        }
        }
    }
};

// A negative id stands for "no engine class" and is refused before the registry is asked.
bool IsRegisteredClassID(int classID)
{
    return classID >= 0 && FindRTTIByClassID(classID) != nullptr;
}

// The engine class test comes first, so a type with a registered class id is matched natively. Of
// the rest, a type that is not an interface becomes a script class search, and an interface keeps
// the Matcher's default kind.
Matcher ClassifyComponentSearchType(ScriptingClassPtr klass)
{
    Matcher matcher;
    matcher.klass = klass;
    const int classID = GetScriptingManager().ScriptingClassToClassID(klass);
    if (IsRegisteredClassID(classID))
    {
        matcher.kind = kSearchEngineClass;
        matcher.classID = classID;
    }
    else if (!ScriptingClassIsInterface(klass))
        matcher.kind = kSearchScriptClass;
    return matcher;
}

// One walk over the objects. It keeps references to the request and the matcher, so both must
// outlive it.
class Search
{
public:
    Search(const ComponentSearchRequest& request, const Matcher& matcher) : m_Request(request), m_Matcher(matcher) {}

    // False once a single-result search has its match.
    bool Visit(GameObject& gameObject)
    {
        for (std::size_t i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!m_Matcher.Matches(gameObject, i))
                continue;
            // Memory is reserved at the first match, so a search that finds nothing allocates
            // nothing.
            if (m_Matches.empty())
                m_Matches.reserve(10);
            m_Matches.push_back(&gameObject.GetComponentAtIndex(i));
            if (m_Request.singleResult)
                return false;
        }
        return true;
    }

    // Walks depth first: with children A and B, and A1 below A, the order is A, A1, B. A false
    // result passes up through all levels and ends the walk.
    bool VisitChildren(GameObject& gameObject)
    {
        Transform* transform = gameObject.QueryTransform();
        if (transform == nullptr)
            return true;
        for (std::size_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            GameObject* child = transform->GetChild(i)->GetGameObjectPtr();
            // An inactive child is skipped together with everything below it, even objects that
            // are themselves set active.
            if (child == nullptr || (!child->IsActive() && !m_Request.includeInactive))
                continue;
            if (!Visit(*child) || !VisitChildren(*child))
                return false;
        }
        return true;
    }

    void Run()
    {
        GameObject& start = *m_Request.gameObject;
        // Here and in the downward search the start object is visited whatever its active state;
        // only the upward search tests it.
        if (!m_Request.recursive)
        {
            Visit(start);
            return;
        }
        if (m_Request.direction == 1)
        {
            for (GameObject* current = &start; current != nullptr;)
            {
                // An inactive object is passed over but the climb goes on, so an active ancestor
                // further up can still match.
                if ((m_Request.includeInactive || current->IsActiveInHierarchy()) && !Visit(*current))
                    return;
                Transform* transform = current->QueryTransform();
                Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
                current = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
            }
            return;
        }
        if (Visit(start))
            VisitChildren(start);
    }

    std::vector<Orvan::Component*> m_Matches;

private:
    const ComponentSearchRequest& m_Request;
    const Matcher& m_Matcher;
};

ScriptingObjectPtr WrapperOf(Orvan::Component* component)
{
    return component->GetCachedScriptingObject();
}

// Replaces the list's contents by writing its private fields directly; nothing is appended to what
// was there.
void FillList(ScriptingObjectPtr list, const std::vector<Orvan::Component*>& matches, ScriptingClassPtr elementClass)
{
    const ScriptingClassPtr listClass = GetScriptingObjectClass(list);
    const ScriptingFieldPtr itemsField = GetScriptingListItemsField(listClass);
    const ScriptingFieldPtr sizeField = ScriptingClassGetFieldFromName(listClass, "_size");
    const ScriptingFieldPtr versionField = ScriptingClassGetFieldFromName(listClass, "_version");
    // All three fields are needed. If one is not found, the list is left untouched.
    if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr)
        return;
    char* base = reinterpret_cast<char*>(list);
    // Points at the list's own field, so assigning through it swaps the list's backing array.
    auto* items = reinterpret_cast<ScriptingArrayPtr*>(base + ScriptingFieldGetOffset(itemsField));
    const auto count = static_cast<std::int32_t>(matches.size());
    // An array that is long enough is reused. With 8 slots and 3 matches, slots 0 to 2 are set, 3
    // to 7 are nulled and the size becomes 3; with 4 slots and 6 matches, a new array of 6 is
    // made.
    if (*items == nullptr || GetScriptingArrayLength(*items) < count)
    {
        const ScriptingClassPtr itemClass = *items != nullptr
                                                ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(itemsField))
                                                : elementClass;
        *items = NewScriptingArray(itemClass, sizeof(void*), count);
    }
    const std::int32_t length = GetScriptingArrayLength(*items);
    for (std::int32_t i = 0; i < length; ++i)
        ScriptingArraySetReference(*items, i, i < count ? WrapperOf(matches[i]) : nullptr);
    *reinterpret_cast<std::int32_t*>(base + ScriptingFieldGetOffset(sizeField)) = count;
    // The managed List compares this counter during enumeration, so a running foreach notices the
    // change.
    ++*reinterpret_cast<std::int32_t*>(base + ScriptingFieldGetOffset(versionField));
}
} // namespace

ScriptingObjectPtr FindComponentsOfManagedType(const ComponentSearchRequest& request)
{
    if (request.searchType == nullptr)
        RaiseArgumentException("%s", "Type cannot be null.");
    const ScriptingClassPtr klass = ScriptingClassFromTypeOf(request.searchType);
    // A missing game object gives null with no exception, and a result list, if passed, keeps its
    // old contents.
    if (klass == nullptr || request.gameObject == nullptr)
        return nullptr;
    const Matcher matcher = ClassifyComponentSearchType(klass);
    Search search(request, matcher);
    search.Run();
    // Answered before the list is looked at, so a single-result request never fills one.
    if (request.singleResult)
        return search.m_Matches.empty() ? nullptr : WrapperOf(search.m_Matches.front());
    const ScriptingClassPtr elementClass =
        request.useSearchTypeAsArrayType ? klass : GetCoreScriptingClasses().m_Component;
    if (request.resultList != nullptr)
    {
        FillList(request.resultList, search.m_Matches, elementClass);
        return nullptr;
    }
    const auto count = static_cast<std::intptr_t>(search.m_Matches.size());
    const ScriptingArrayPtr array = NewScriptingArray(elementClass, sizeof(void*), count);
    for (std::intptr_t i = 0; i < count; ++i)
        ScriptingArraySetReference(array, i, WrapperOf(search.m_Matches[std::size_t(i)]));
    return reinterpret_cast<ScriptingObjectPtr>(array);
}

ScriptingObjectPtr FindComponentOfManagedTypeFast(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    // A null type leaves the id at -1 and falls through to the full search, which raises the
    // exception for it.
    const ScriptingClassPtr klass = systemType != nullptr ? ScriptingClassFromTypeOf(systemType) : nullptr;
    const int classID = klass != nullptr ? GetScriptingManager().ScriptingClassToClassID(klass) : -1;
    if (IsRegisteredClassID(classID))
    {
        Orvan::Component* component = gameObject.QueryComponentByClassID(classID);
        return component != nullptr ? WrapperOf(component) : nullptr;
    }
    // recursive stays false, so only this object is tested.
    ComponentSearchRequest request;
    request.gameObject = &gameObject;
    request.searchType = systemType;
    request.singleResult = true;
    request.includeInactive = true;
    request.useSearchTypeAsArrayType = true;
    return FindComponentsOfManagedType(request);
}
