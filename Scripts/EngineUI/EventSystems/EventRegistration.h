#pragma once
// Registration of the event system's classes with the engine UI's assembly,
// and the reset of their class-wide state.

#include "Platform/ManagedRuntime/Forward.h"

namespace OrvanEngine::EventSystems
{
    void RegisterEventSystemsClasses(ScriptingImagePtr image);
    void ResetEventSystemsStatics();
}
