#pragma once
// Every managed assembly of the player and the function that registers its
// classes, in load order. The base class library's own classes are
// registered when the runtime starts; an assembly whose classes are not
// registered yet names no function.
//
// ORVAN_SCRIPTING_ASSEMBLY(file name, registration function or nullptr)

#include "Platform/ManagedRuntime/Forward.h"

// The registration functions, each defined by its assembly's folder: the
// engine API (Scripts/EngineApi), the engine's canvas UI (Scripts/EngineUI),
// the app's scripts (App/Scripts) and the demo scripts (Data/Scripts).
void RegisterEngineApiAssembly(ScriptingImagePtr image);
void RegisterEngineUIAssembly(ScriptingImagePtr image);
void RegisterAssemblyCSharp(ScriptingImagePtr image);
void RegisterOrvanDemoAssembly(ScriptingImagePtr image);

#define ORVAN_SCRIPTING_ASSEMBLY_LIST(ASSEMBLY)              \
    ASSEMBLY("mscorlib.dll", nullptr)                        \
    ASSEMBLY("OrvanEngine.dll", &RegisterEngineApiAssembly)  \
    ASSEMBLY("OrvanEngine.UI.dll", &RegisterEngineUIAssembly) \
    ASSEMBLY("Assembly-CSharp.dll", &RegisterAssemblyCSharp) \
    ASSEMBLY("OrvanDemo.dll", &RegisterOrvanDemoAssembly)
