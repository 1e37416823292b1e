#pragma once
// Component queries by managed type: the search type may be an engine
// class (matched by native class id), a script class (matched on script
// behaviours by script class) or an interface (matched on every component
// whose managed class implements it). Main thread.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>

class GameObject;

struct ComponentSearchRequest
{
    GameObject* gameObject = nullptr;
    // A System.Type.
    ScriptingObjectPtr searchType = nullptr;
    // A managed List to fill, or null for a new array.
    ScriptingObjectPtr resultList = nullptr;
    bool recursive = false;
    bool singleResult = false;
    bool includeInactive = false;
    // 0 children (downwards), 1 parents (upwards).
    std::int32_t direction = 0;
    // The element class of a result array: the search class, else Component.
    bool useSearchTypeAsArrayType = false;
};

enum ComponentSearchKind : int
{
    kSearchEngineClass = 0,
    kSearchScriptClass = 2,
    kSearchInterface = 3,
};

// A null search type raises System.ArgumentException. Returns the first
// match's wrapper (single result), a new array of the matches' wrappers (no
// list), or null after filling the list (surplus slots nulled).
ScriptingObjectPtr FindComponentsOfManagedType(const ComponentSearchRequest& request);
// The first component of the type on the game object itself: by class id
// when the type stands for an engine class, else the full search.
ScriptingObjectPtr FindComponentOfManagedTypeFast(GameObject& gameObject, ScriptingObjectPtr systemType);
