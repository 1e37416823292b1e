#pragma once
// The animation module object: the engine's IAnimation, through which other
// subsystems register their animation bindings. Published at engine core
// start-up, before the classes' own start-ups register their bindings, and
// withdrawn at shutdown. Main thread only.

#include "Runtime/Player/ModuleInterfaces.h"

class RotavexAnimation final : public IAnimation
{
public:
    // Forwards to the binding registry; dropped (with the registry's
    // error) when it is out of range.
    void RegisterBinding(int classID, int customType, IAnimationBinding* binding) override;
};

// Creates the binding registry and the module object and publishes it;
// again while it exists does nothing.
void CreateRotavexAnimation();
// Publishes null and frees both.
void DestroyRotavexAnimation();
