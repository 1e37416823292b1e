#pragma once
// "OrvanEngine.dll", the script-facing engine API: the function that
// registers its classes into the assembly's image, named by the runtime's
// assembly table. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineApiAssembly(ScriptingImagePtr image);
