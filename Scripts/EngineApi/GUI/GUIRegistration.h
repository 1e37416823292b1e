#pragma once
// Registers the engine API's GUI script classes of "OrvanEngine.dll": the
// input event, the slider handler with its state and the text editor. After
// the core classes. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineApiGUIClasses(ScriptingImagePtr image);
