#pragma once
// The toolkit's utility class (class-wide, no state used here): the two
// operations the draw-call pool uses.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class LoomTools : public System::Object
{
    ORVAN_SCRIPTING_CLASS(LoomTools)
public:
    // Sets the object's own active flag; nothing for a missing object.
    static void SetActiveState(Scripting::Ref<OrvanEngine::GameObject> go, bool state);
    // At once in the editor, at the end of the frame otherwise; nothing for
    // a missing object.
    static void DestroyImmediateInEditor(Scripting::Ref<OrvanEngine::Object> obj);
};
