#pragma once
// The toolkit's utility class (class-wide, no state used here): activating
// an object hierarchy and destroying objects at once in the editor.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class LoomTools : public System::Object
{
    ORVAN_SCRIPTING_CLASS(LoomTools)
public:
    // Sets the object's active flag; nothing for a missing object.
    static void SetActiveState(Scripting::Ref<OrvanEngine::GameObject> go, bool state);
    // At once while editing, at the engine's usual deferred time while
    // playing (a game object is deactivated first, so it stops drawing).
    static void DestroyImmediateInEditor(Scripting::Ref<OrvanEngine::Object> obj);
};
