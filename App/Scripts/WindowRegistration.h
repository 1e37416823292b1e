#pragma once
// Registers the back-key stack, the app windows, the file browser and the
// small UI components into the app's script assembly; the engine API and the
// UI toolkit must be registered first.

#include "Platform/ManagedRuntime/Forward.h"

namespace AppScripts
{
    void RegisterWindowClasses(ScriptingImagePtr image);
    // Forgets the class-wide state of those classes (the back-key stack, the
    // windows' do-nothing handlers), for a fresh start.
    void ResetWindowStatics();
}
