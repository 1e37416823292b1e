#pragma once
// The three operations of the script runtime through which an engine object
// keeps its managed wrapper: a pinned GC handle keeps the wrapper alive while
// the object lives, and unbinding clears the wrapper's pointer to the object
// so that scripts see the object as destroyed.
//
// The scripting bridge installs its implementation when the script runtime
// starts and removes it when the runtime stops. Until then no wrapper can
// exist: binding one is refused with an error.
//
// Threads: installed on the main thread; the operations run under the object
// mutex.

#include "Runtime/Objects/Forward.h"

#include <cstdint>

enum class GCHandleKind : int
{
    Strong = 0,
    Pinned = 1,
};

class IScriptingObjectBinding
{
public:
    // A handle of the script runtime that keeps the managed object alive.
    virtual std::uint32_t NewGCHandle(ScriptingObjectPtr object, GCHandleKind kind) = 0;
    virtual void FreeGCHandle(std::uint32_t handle) = 0;
    // Stores the native-object pointer field of a managed wrapper.
    virtual void SetWrapperNativePointer(ScriptingObjectPtr wrapper, Object* object) = 0;
    // Makes the object's wrapper and binds it (or finds the one another
    // thread bound first); null when the object can have none.
    virtual ScriptingObjectPtr CreateScriptingWrapper(Object& object) = 0;

protected:
    ~IScriptingObjectBinding() = default;
};

// Null removes the binding.
void SetScriptingObjectBinding(IScriptingObjectBinding* binding);
IScriptingObjectBinding* GetScriptingObjectBinding();
