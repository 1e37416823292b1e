#pragma once
// Calling a managed static method without arguments from engine code, with
// the invocation boundary's exception handling: a managed exception thrown
// by the method is caught, logged as an exception entry ("<exception
// class>: <message>") and reported as false, so the caller carries on.
//
// Main thread (or any attached thread). A null method does nothing and
// answers false.

struct ScriptingMethod;

bool CallStaticScriptingMethod(ScriptingMethod* method);
