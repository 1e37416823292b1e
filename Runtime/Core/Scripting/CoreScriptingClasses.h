#pragma once
// Handles on the engine's own managed classes and methods that native code
// uses: value types it marshals, base classes it checks against, attributes
// it looks for and script-side entry points it invokes. Looked up by name in
// "OrvanEngine.dll" once per load of the managed assemblies.
//
// Built and released on the main thread; read from any thread while the
// assemblies are loaded. A slot is null when its entry is missing (optional
// entries silently, required ones after an error naming them).

#include "Runtime/Core/Scripting/CoreScriptingClassList.h"

struct ScriptingClass;
struct ScriptingMethodRecord;

struct CoreScriptingClasses
{
#define ORVAN_CORE_CLASS_SLOT(member, nameSpace, name, requirement) ScriptingClass* member;
#define ORVAN_CORE_METHOD_SLOT(member, nameSpace, className, methodName, requirement) ScriptingMethodRecord* member;
    ORVAN_CORE_SCRIPTING_CLASS_ENTRIES(ORVAN_CORE_CLASS_SLOT, ORVAN_CORE_METHOD_SLOT)
#undef ORVAN_CORE_CLASS_SLOT
#undef ORVAN_CORE_METHOD_SLOT
};

// The table; the first call builds it and registers the rebuild and release
// functions with the runtime. Null never: a table of null slots at worst.
const CoreScriptingClasses& GetCoreScriptingClasses();
// Makes a new table with every slot null the current one (the previous one
// is released), then looks every entry up in list order.
void BuildCoreScriptingClasses();
// Frees the table; the next GetCoreScriptingClasses builds it again.
void ReleaseCoreScriptingClasses();
