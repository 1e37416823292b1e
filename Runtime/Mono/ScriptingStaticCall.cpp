#include "Runtime/Mono/ScriptingStaticCall.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

#include <string>

// FIXME: go through the scripting invocation and its exception log once the
// bridge provides them; this is the least form of both.

bool CallStaticScriptingMethod(ScriptingMethod* method)
{
    if (method == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(method, nullptr, nullptr, &exception);
    if (exception == nullptr)
        return true;

    ScriptingClassPtr klass = GetScriptingObjectClass(exception);
    std::string text;
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        text = std::string(nameSpace) + ".";
    text += ScriptingClassGetName(klass) != nullptr ? ScriptingClassGetName(klass) : "";
    const std::string message = ScriptingStringToUTF8(exception->GetMessage().Get());
    if (!message.empty())
        text += ": " + message;
    ReportLogEntry(text.c_str(), 0, "", 0, kLogModeException, 0);
    return false;
}
