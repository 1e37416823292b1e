#pragma once
// The script side's pattern for values exchanged with an internal call: a
// getter passes the receiver and the address of a zeroed local, which the
// call fills; a setter passes the address of its argument's copy.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Mono/InternalCalls.h"

namespace OrvanEngine
{
    template <class Value>
    Value ReadThroughLocal(InternalCallSite& site, System::Object* self)
    {
        Value value{};
        site.Call<void>(static_cast<ScriptingObjectPtr>(self), &value);
        return value;
    }

    template <class Value>
    void WriteThroughLocal(InternalCallSite& site, System::Object* self, Value value)
    {
        site.Call<void>(static_cast<ScriptingObjectPtr>(self), &value);
    }
}
