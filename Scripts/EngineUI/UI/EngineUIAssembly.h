#pragma once
// "OrvanEngine.UI.dll": the engine's canvas UI scripts, registered when the
// scripting manager first opens the assembly, after "OrvanEngine.dll".

#include "Platform/ManagedRuntime/Forward.h"

namespace OrvanEngine::UI
{
    // Forgets the class-wide state (the current event system, the ray
    // caster registry, the dispatcher's pools), as at start-up.
    void ResetEngineUIStatics();
}
