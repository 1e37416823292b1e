#pragma once
// Named messages to the scripts of a game object. Until script components
// answer messages, a receiver installed by the host (or a test) stands in;
// without one every message finds no receiver. Main thread.

#include "Platform/ManagedRuntime/Forward.h"

class GameObject;

// Calls the method on every script of the game object that has it, with the
// argument (null for none). False when no script has such a method.
bool ScriptingSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

using ScriptingMessageReceiver = bool (*)(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
void SetScriptingMessageReceiver(ScriptingMessageReceiver receiver);
