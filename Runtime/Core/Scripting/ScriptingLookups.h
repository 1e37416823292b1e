#pragma once
// Core's only view of the managed runtime: lookups of managed classes and
// methods by name, and the notifications around (re)loading the managed
// assemblies. The scripting bridge (Runtime/Mono) implements these; Core
// never includes its headers.
//
// Main thread while assemblies load; any attached thread afterwards.

struct ScriptingClass;
struct ScriptingMethodRecord;

// The class of that namespace and name in the base class library, then in
// the scripting manager's images; a '/' in name walks nested classes. Null when
// missing. assembly only names the expected assembly in messages.
ScriptingClass* FindScriptingClassByName(const char* assembly, const char* nameSpace, const char* name);
// As above; a miss logs "Unable to find type [assembly]namespace.name" as an
// error.
ScriptingClass* FindScriptingClassOrLog(const char* assembly, const char* nameSpace, const char* name);
// The class's method of that name with any parameter count, searched in
// the class, then its base classes. Null when the class or method is
// missing.
ScriptingMethodRecord* FindScriptingMethodByName(const char* assembly, const char* nameSpace, const char* className,
                                           const char* methodName);
// As above; a miss logs "Unable to find method method in
// [assembly]namespace.class" as an error.
ScriptingMethodRecord* FindScriptingMethodOrLog(const char* assembly, const char* nameSpace, const char* className,
                                          const char* methodName);

using ScriptingLookupCallback = void (*)();
// rebuild runs at the start of every load of the scripting manager's common
// classes; release is kept and never run. At most 64 of each: a further one
// logs the callback-array error. Registering the same pair twice has no
// further effect.
void RegisterScriptingClassLookups(ScriptingLookupCallback rebuild, ScriptingLookupCallback release);
