#pragma once
// Named messages to the scripts of a game object: every script behaviour
// that has a method of that name gets it, with the argument when the
// method takes one; a method returning an enumerator starts a coroutine.
// Receivers may destroy anything: the senders look objects up again by
// instance id after each call and never touch a destroyed one. Main thread.

#include "Platform/ManagedRuntime/Forward.h"

class GameObject;

// The scripts of this game object (active in the hierarchy only). True when
// any script received the message, also when a receiver destroyed the game
// object, which ends the sending.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// This game object, then its children's, depth first, each child looked up
// again before it is visited.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// This game object, then each ancestor's up to the root.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// The host's path for messages from outside scripts (native plug-ins): the
// installed receiver when there is one, SendScriptMessage otherwise.
bool ScriptingSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

using ScriptingMessageReceiver = bool (*)(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
void SetScriptingMessageReceiver(ScriptingMessageReceiver receiver);
