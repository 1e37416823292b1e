#pragma once
// Which fields of a script class take part in serialization, the same for
// every transfer family, and the nesting limit that stops a class from
// containing itself by value without end: a class-kind or array field more
// than seven levels below the script class is dropped, and the first drop
// of the lists built together logs one warning with the chain of fields
// that led to it.
//
// Any thread; the warning names the script only on the main thread.

#include "Runtime/Mono/ManagedFieldCommands.h"

#include <string>

// Sets the context's meta flags; may log the depth warning and set the
// list's flag. declaringClass is the class whose fields are enumerated.
bool SelectSerializedField(ManagedFieldCommandList& list, ScriptingClassPtr declaringClass, int depth,
                           ManagedFieldContext& context, const CoreScriptingClasses& coreClasses);

// "Namespace::Class.field", or "Class.field" without a namespace.
std::string FormatFieldHierarchyName(const ManagedFieldContext& context);
