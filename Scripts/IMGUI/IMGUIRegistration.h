#pragma once
// Registers the immediate-mode GUI's script classes of "OrvanEngine.dll"
// that exist so far: content, style, the shared GUI state and the state
// cache. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterIMGUIScriptClasses(ScriptingImagePtr image);
