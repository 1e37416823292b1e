#pragma once
// Registers the rendering script classes of "OrvanEngine.dll": shaders,
// materials, lights, renderers, meshes, textures, sprites and the screen.
// After the core classes, whose Object, Component and Behaviour they derive
// from. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineApiRenderingClasses(ScriptingImagePtr image);
