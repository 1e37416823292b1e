#pragma once
// Registers the text script classes of "OrvanEngine.dll": Font, the text
// generator, its settings and records. After the core and rendering
// classes. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineApiTextClasses(ScriptingImagePtr image);
