#pragma once
// What every internal call does with its managed arguments: receivers,
// companions of handle classes, other object arguments.

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"

#include <cstddef>

class Object;

// The engine object behind a receiver; a null or destroyed one raises
// System.NullReferenceException with an empty message.
template <class T>
T* ResolveScriptingReceiver(ScriptingObjectPtr wrapper)
{
    void* address = GetCachedPtrFromScriptingObject(wrapper);
    if (address == nullptr)
        RaiseNullReferenceExceptionForObject();
    return static_cast<T*>(address);
}

// An object argument other than the receiver: null when the wrapper is null
// or its object is gone; the engine call decides what null means.
template <class T>
T* ResolveScriptingArgument(ScriptingObjectPtr wrapper)
{
    return static_cast<T*>(GetCachedPtrFromScriptingObject(wrapper));
}

// The native companion of a handle class; a missing one raises
// System.NullReferenceException with the class group's message ("GetRef",
// "CHECK_PTR", "WWW class has already been disposed.").
template <class T>
T* ResolveScriptingCompanion(ScriptingObjectPtr wrapper, const char* missingMessage)
{
    void* address = GetCachedPtrFromScriptingObject(wrapper);
    if (address == nullptr)
        RaiseNullReferenceException("%s", missingMessage);
    return static_cast<T*>(address);
}

inline constexpr const char* kCompanionMissingGetRef = "GetRef";

// The wrapper of an engine object a call returns, made on first use; null
// for null.
ScriptingObjectPtr ScriptingWrapperOf(Object* object);

// A System.Byte array holding a copy of the bytes.
ScriptingArrayPtr NewScriptingByteArray(const void* bytes, std::size_t length);

// An engine object a script makes with "new": produced under the label with
// a new instance id, reset, bound to the script's wrapper (an object that
// already has a wrapper keeps it) and finished as a created object. Null for
// a class that cannot be produced.
Object* CreateEngineObjectForScript(int classID, MemoryLabel label, ScriptingObjectPtr wrapper);
