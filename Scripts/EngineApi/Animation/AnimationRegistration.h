#pragma once
// Registers the animation script classes of "OrvanEngine.dll": Animation
// with its enumerator and states, AnimationCurve, AnimationEvent and the
// Animator with its records. After the core classes, whose Object and
// Behaviour they derive from. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineApiAnimationClasses(ScriptingImagePtr image);
