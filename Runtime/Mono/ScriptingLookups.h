#pragma once
// Managed classes and methods found by name, for the tables native code
// keeps (the core managed class table, the modules' tables, the scripting
// manager's common classes, invocations built by name).
//
// Classes are searched in the base class library, then in each image of the
// scripting manager's list in list order; the assembly name argument only
// names the expected assembly in messages. A class nested in another is
// written as a path: "Outer/Inner", to any depth. Lookups never raise: a
// miss gives null, and the logging forms log it once as an error.
//
// Start-up and table filling only: per-frame code keeps the results. Main
// thread while assemblies load; any attached thread afterwards (the image
// list does not change while scripts run).

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Core/Scripting/ScriptingLookups.h"

// Method filter bits; 0 filters nothing.
constexpr int kScriptingMethodInstanceOnly = 1 << 0;
constexpr int kScriptingMethodStaticOnly = 1 << 1;
constexpr int kScriptingMethodNoParameters = 1 << 2;
// Only the class itself, not its base classes.
constexpr int kScriptingMethodThisClassOnly = 1 << 3;

// A top-level class by exact namespace and name (no nested paths).
ScriptingClassPtr FindScriptingClassInAssemblies(const char* assemblyName, const char* nameSpace, const char* name);
// FindScriptingClassByName, FindScriptingClassOrLog, FindScriptingMethodByName
// and FindScriptingMethodOrLog are declared by Core (ScriptingLookups.h).
ScriptingMethodPtr FindScriptingMethodInAssemblies(const char* assemblyName, const char* nameSpace,
                                                   const char* className, const char* methodName);

// The first method declared with that name whose parameter count is
// parameterCount (-1 accepts any) and which passes the filter, in the class
// and then in its base classes (unless kScriptingMethodThisClassOnly).
ScriptingMethodPtr ScriptingFindMethodFiltered(ScriptingClassPtr klass, const char* name, int parameterCount,
                                               int flags);
ScriptingMethodPtr ScriptingFindMethod(ScriptingClassPtr klass, const char* name, int parameterCount);
ScriptingMethodPtr ScriptingFindMethodAnyParams(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr ScriptingFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
// The most derived method of that name, searched in klass and then its
// bases one at a time, stopping before stopClass.
ScriptingMethodPtr FindMethodInClassHierarchy(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
// Going up from klass, the first class that is not a generic definition;
// stopClass when the walk reaches it.
ScriptingClassPtr SkipGenericClasses(ScriptingClassPtr klass, ScriptingClassPtr stopClass);
