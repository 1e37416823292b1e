#include "Runtime/Mono/ScriptingSendMessage.h"

namespace
{
ScriptingMessageReceiver g_Receiver = nullptr;
}

bool ScriptingSendMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    return g_Receiver != nullptr && g_Receiver(gameObject, methodName, argument);
}

void SetScriptingMessageReceiver(ScriptingMessageReceiver receiver)
{
    g_Receiver = receiver;
}
