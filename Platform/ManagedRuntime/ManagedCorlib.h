#pragma once
// Base class library types the runtime itself provides beyond the object
// model: System.Type, the attribute base with ObsoleteAttribute, the
// reflective call's exception wrapper and the enumerator interface. One
// System.Type object exists per class (ScriptingClassGetSystemType).

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

namespace System
{
    // The runtime's type object: refers to its class record.
    class Type final : public Object
    {
        ORVAN_SCRIPTING_CLASS(Type)
    public:
        // The ScriptingClassPtr, stored as a pointer-size integer: class
        // records live in native memory.
        Scripting::NativeInt m_Class;
    };

    class Attribute : public Object
    {
        ORVAN_SCRIPTING_CLASS(Attribute)
    };

    // Marks a member that still works but should no longer be used; the
    // message names what to use instead.
    class ObsoleteAttribute final : public Attribute
    {
        ORVAN_SCRIPTING_CLASS(ObsoleteAttribute)
    public:
        void Construct(const char* message);
        Scripting::Ref<String> get_Message() const { return m_Message; }

        Scripting::Ref<String> m_Message;
    };

    namespace Reflection
    {
        // What a reflective call raises around the callee's exception (the
        // inner exception).
        class TargetInvocationException final : public Exception
        {
            ORVAN_SCRIPTING_CLASS(TargetInvocationException)
        };
    }
}

// System.Collections.IEnumerator, an interface (no C++ type).
ScriptingClassPtr GetScriptingEnumeratorInterface();
// System.Collections.Generic.List`1, the generic definition.
ScriptingClassPtr GetScriptingListDefinition();
// System.Nullable`1, the generic definition (a value type).
ScriptingClassPtr GetScriptingNullableDefinition();
