#pragma once
// Base class library types the runtime itself provides beyond the object
// model: System.Type, the attribute base and the enumerator interface. One
// System.Type object exists per class (ScriptingClassGetSystemType).

#include "Platform/ManagedRuntime/ManagedObject.h"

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
}

// System.Collections.IEnumerator, an interface (no C++ type).
ScriptingClassPtr GetScriptingEnumeratorInterface();
// System.Collections.Generic.List`1, the generic definition.
ScriptingClassPtr GetScriptingListDefinition();
// System.Nullable`1, the generic definition (a value type).
ScriptingClassPtr GetScriptingNullableDefinition();
