#pragma once
// ModuleCallbacks: the registry through which the optional modules are
// started and stopped. Each module enters three plain functions when the
// engine's registration list runs: one into registerModule (never invoked),
// one into initializeModule (invoked once by the engine initialisation
// without graphics, in registration order; it creates the module's
// interface and player-loop hooks) and one into cleanupModule (invoked once
// by the engine clean-up; it destroys them again).
//
// One object per process, made by the first Get under the Manager label and
// freed by the init/cleanup table at process shutdown. Main thread only;
// the arrays have no lock.

#include "Runtime/Core/Utilities/CallbackArray.h"

struct ModuleCallbacks
{
    // The registry, made on first use.
    static ModuleCallbacks& Get();

    // Once per process: runs the static initialisers still pending, then
    // preInitialize with the registry. Later calls do nothing.
    void RunPreInitialize();

    CallbackArray<> registerModule;
    CallbackArray<> initializeModule;
    CallbackArray<> cleanupModule;
    CallbackArray<ModuleCallbacks*> preInitialize;
    bool preInitializeDone = false;
};
