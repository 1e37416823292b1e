#pragma once
// Registers the physics script classes of "OrvanEngine.dll": colliders,
// rigid bodies, the collision records and the query classes with their hit
// values. After the core classes, whose Component and Behaviour they
// derive from. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineApiPhysicsClasses(ScriptingImagePtr image);
