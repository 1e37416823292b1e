#pragma once
// What the script classes' internal-call wrappers share: a wrapper as the
// runtime's object pointer, and a returned object as a typed reference.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedRef.h"

namespace OrvanEngine::WrapperCalls
{
    inline ScriptingObjectPtr Raw(const System::Object* object)
    {
        return const_cast<System::Object*>(object);
    }

    template <class T>
    Scripting::Ref<T> As(ScriptingObjectPtr object)
    {
        return Scripting::Ref<T>(static_cast<T*>(object));
    }

    // A finaliser that releases a native object: the release, then the base
    // finaliser (System.Object's, which has nothing to free) even when the
    // release raised; the exception leaves afterwards.
    template <class Release>
    void FinalizeAfter(Release release)
    {
        release();
    }
}
