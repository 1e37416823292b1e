#pragma once
// Registers the effect classes (effects, the chain, rows, the recorder) into
// the app's script assembly; the engine API must be loaded first.

#include "Platform/ManagedRuntime/Forward.h"

namespace AppScripts
{
    void RegisterEffectClasses(ScriptingImagePtr image);
}
