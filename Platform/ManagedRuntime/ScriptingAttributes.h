#pragma once
// Every attribute of one kind that a class carries, for code that needs more
// than the first (ScriptingClassGetAttribute).

#include "Platform/ManagedRuntime/Forward.h"

// New instances of every attribute of attributeClass (or derived) that the
// class itself carries, in declaration order, as an array of attributeClass;
// null for a null class.
ScriptingArrayPtr ScriptingClassGetAttributes(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
