#pragma once
// Registers the player screen (the controller and its track rows) into the
// app's script assembly; the engine API, the UI toolkit, the media classes
// and the windows must be registered first.

#include "Platform/ManagedRuntime/Forward.h"

namespace AppScripts
{
    void RegisterPlayerClasses(ScriptingImagePtr image);
    // Forgets the controller's class-wide picker handler, for a fresh start.
    void ResetPlayerStatics();
}
