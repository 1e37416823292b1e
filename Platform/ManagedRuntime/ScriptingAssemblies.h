#pragma once
// Managed assemblies as registration units: one table (ScriptingAssemblyList.h)
// names every assembly and the function that registers its classes into
// its image. Loading runs that function once; there are no self-registering
// statics.
//
// Loading runs on the main thread.

#include "Platform/ManagedRuntime/Forward.h"

using ScriptingAssemblyRegistration = void (*)(ScriptingImagePtr image);

// The image of the assembly named name, or of name + ".dll"; registered on
// first request. Null for a name the table does not have.
ScriptingImagePtr LoadScriptingAssembly(const char* name);
// Loads every assembly of the table, in table order.
void LoadAllScriptingAssemblies();
// The images loaded so far, in table order (the base library first).
int GetLoadedScriptingAssemblyCount();
ScriptingImagePtr GetLoadedScriptingAssembly(int index);

// A class by namespace and name in the base library, then in the other
// images in the order they were loaded; a '/' in name walks nested classes. Null when
// missing.
ScriptingClassPtr FindScriptingClassInLoadedAssemblies(const char* nameSpace, const char* name);
