#pragma once
// Public types of the scripting bridge, for headers that only name them.

// A managed class of the script runtime; opaque to the engine, null for none.
struct ScriptingClass;
using ScriptingClassPtr = ScriptingClass*;

class IScriptBehaviourSupport;
struct ScriptingMethod;
class InvocationArguments;
class ScriptingInvocationNoArgs;
class ScriptingInvocation;
struct ScriptingExceptionRecord;
struct CommonScriptingClasses;
class ScriptingMethodCache;
class ScriptingManager;
class MonoManager;
