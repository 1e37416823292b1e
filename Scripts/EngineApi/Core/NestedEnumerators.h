#pragma once
// Registration of the private nested enumerator classes that script classes
// hand out from GetEnumerator: an IEnumerator over their outer class's items
// with MoveNext, Current and Reset. Main thread, during start-up.

#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace OrvanEngine
{
    // E has MoveNext, get_Current and Reset; addFields registers its fields
    // on the builder it is given.
    template <class E, class AddFields>
    ScriptingClassPtr RegisterNestedEnumerator(ScriptingImagePtr image, const char* nameSpace, ScriptingClassPtr outer,
                                               AddFields addFields)
    {
        constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;
        Scripting::ClassBuilder<E> builder(image, nameSpace, "Enumerator", GetScriptingCorlibClasses().m_Object);
        builder.DeclaringType(outer).Interface(GetScriptingEnumeratorInterface());
        builder.Flags(0x3 /* nested private */ | kTypeAttributeSealed);
        addFields(builder);
        builder.template Method<&E::MoveNext>("MoveNext", kVirtual);
        builder.template Method<&E::get_Current>("get_Current", kVirtual);
        builder.template Method<&E::Reset>("Reset", kVirtual);
        builder.Property("Current", "get_Current");
        return builder.Register();
    }
}
