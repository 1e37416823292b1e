#include "Scripts/EngineApi/Core/ComponentGenerics.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <string>

namespace OrvanEngine
{
    Scripting::Ref<System::String> FullNameOfClass(ScriptingClassPtr klass)
    {
        const std::string nameSpace = ScriptingClassGetNamespace(klass);
        const std::string name = ScriptingClassGetName(klass);
        return NewScriptingString((nameSpace.empty() ? name : nameSpace + "." + name).c_str());
    }
}

namespace OrvanEngine::EventSystems
{
    void RaiseInvalidEventData(const System::Object* data, ScriptingClassPtr expected)
    {
        const char* given =
            data != nullptr ? ScriptingClassGetName(GetScriptingObjectClass(const_cast<System::Object*>(data))) : "null";
        RaiseArgumentException("Invalid type: %s passed to event expecting %s", given, ScriptingClassGetName(expected));
    }

    void RaiseNullEventList()
    {
        ScriptingExceptionPtr exception =
            NewScriptingException(System::ArgumentException::s_ScriptingClass, "The list of handlers to fill is null.");
        static_cast<System::ArgumentException*>(exception)->m_ParamName = Scripting::NewString("results");
        ThrowScriptingException(exception);
    }
}
