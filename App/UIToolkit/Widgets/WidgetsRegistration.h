#pragma once
// The toolkit's widget classes (the list container, geometry, draw calls,
// the panel's stored state, the helpers), registered into the app's script
// assembly with the rest of its classes.

#include "Platform/ManagedRuntime/Forward.h"

void RegisterToolkitWidgetClasses(ScriptingImagePtr image);
