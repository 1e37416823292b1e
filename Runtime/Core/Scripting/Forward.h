#pragma once
// Public types of Core's view of the managed runtime, for headers that only
// name them. The runtime's own records stay opaque here.

struct CoreScriptingClasses;
struct ScriptingClass;
struct ScriptingMethodRecord;
