/*
 * Builds the dotted type name that InstantiateByTypeName hands to Resources::Load as the resource
 * path.
 */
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
        // An empty namespace adds no dot: "A.B" and "C" give "A.B.C", a bare "C" stays "C".
        return NewScriptingString((nameSpace.empty() ? name : nameSpace + "." + name).c_str());
    }
}
