#pragma once
// Registration of the engine API's core classes into "OrvanEngine.dll":
// the engine object wrappers, the yield instructions with the coroutine
// step, and the script log.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineCoreClasses(ScriptingImagePtr image);
