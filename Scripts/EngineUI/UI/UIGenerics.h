#pragma once
// The engine UI's assembly ("OrvanEngine.UI.dll") and its constructed
// generic classes. Like the base library's lists, each constructed class is
// registered on first use as an instance of its definition ("IndexedSet`1",
// ...), which the assembly registers up front.

#include "Platform/ManagedRuntime/ScriptingRegistration.h"

#include <string>

namespace OrvanEngine::UI
{
    // The assembly's image (made when first asked).
    ScriptingImagePtr EngineUIImage();
    // The generic definition of that name with count parameters, registered
    // when it is missing.
    ScriptingClassPtr EngineUIGenericDefinition(const char* nameSpace, const char* name, int count);

    // A constructed class of the definition name`N over Args; fields adds
    // the members.
    template <class C, class... Args, class F>
    ScriptingClassPtr RegisterConstructedClass(const char* nameSpace, const char* name, ScriptingClassPtr parent,
                                               F&& fields)
    {
        const ScriptingClassPtr definition = EngineUIGenericDefinition(nameSpace, name, int(sizeof...(Args)));
        const std::string generic = std::string(name) + "`" + std::to_string(sizeof...(Args));
        Scripting::ClassBuilder<C> builder(EngineUIImage(), nameSpace, generic.c_str(),
                                           parent != nullptr ? parent : GetScriptingCorlibClasses().m_Object);
        builder.GenericInstanceOf(definition, {Scripting::ClassOf<Args>::Get()...});
        fields(builder);
        return builder.Register();
    }
}
