#pragma once
// Public types of the scripting bridge, for headers that only name them.

// A managed class of the script runtime; opaque to the engine, null for none.
struct ScriptingClass;
using ScriptingClassPtr = ScriptingClass*;

class IScriptBehaviourSupport;
