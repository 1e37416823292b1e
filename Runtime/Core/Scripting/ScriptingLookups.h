#pragma once
// Core's only view of the managed runtime: lookups of managed classes and
// methods by name, and the notifications around (re)loading the managed
// assemblies. The runtime implements these; Core never includes its headers.
//
// Main thread while assemblies load; any attached thread afterwards.

struct ScriptingClass;
struct ScriptingMethod;

// The class of that namespace and name in the loaded assemblies (the base
// class library first); a '/' in name walks nested classes. Null when
// missing. assembly only names the expected assembly in messages.
ScriptingClass* FindScriptingClassByName(const char* assembly, const char* nameSpace, const char* name);
// As above; a miss logs "Unable to find type [assembly]namespace.name" as an
// error.
ScriptingClass* FindScriptingClassOrLog(const char* assembly, const char* nameSpace, const char* name);
// The class's method of that name with any parameter count, searched in
// the class, then its base classes. Null when the class or method is
// missing.
ScriptingMethod* FindScriptingMethodByName(const char* assembly, const char* nameSpace, const char* className,
                                           const char* methodName);
// As above; a miss logs "Unable to find method method in
// [assembly]namespace.class" as an error.
ScriptingMethod* FindScriptingMethodOrLog(const char* assembly, const char* nameSpace, const char* className,
                                          const char* methodName);

using ScriptingLookupCallback = void (*)();
// rebuild runs after every (re)load of the managed assemblies, release
// before they unload. Registering the same pair twice has no further effect.
void RegisterScriptingClassLookups(ScriptingLookupCallback rebuild, ScriptingLookupCallback release);
