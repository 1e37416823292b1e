#pragma once
// Registers the music-library classes (the binding, the track and playlist
// records, the plug-in manager base and the event receiver) into the app's
// script assembly; the engine API must be loaded first.

#include "Platform/ManagedRuntime/Forward.h"

namespace AppScripts
{
    void RegisterMediaClasses(ScriptingImagePtr image);
}
