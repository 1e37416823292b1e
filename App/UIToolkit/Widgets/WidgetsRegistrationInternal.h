#pragma once
// The parts of the widgets folder's class registration that live in files
// of their own; called from RegisterToolkitWidgetClasses in order.

#include "Platform/ManagedRuntime/ScriptingClass.h"

void RegisterToolkitImageWidgets(ScriptingImagePtr image);
void RegisterToolkitLayouts(ScriptingImagePtr image);
void RegisterToolkitScreenHelpers(ScriptingImagePtr image);
