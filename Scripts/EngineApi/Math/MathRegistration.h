#pragma once
// Registers the math value types of "OrvanEngine.dll" into its image: their
// fields in layout order, their static members, and the formatters through
// which FormatHelper writes a boxed one. Main thread, during start-up.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterEngineApiMathClasses(ScriptingImagePtr image);
