#pragma once
// Registration of the engine API's core classes into "OrvanEngine.dll":
// the engine object wrappers, the yield instructions with the coroutine
// step, the script log, and the attributes and interface the scripting
// bridge looks for.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineCoreClasses(ScriptingImagePtr image);
// The application, scenes, resources, asynchronous requests and the
// attribute helper; after the core classes, whose classes they derive from.
void RegisterEngineServiceClasses(ScriptingImagePtr image);
