/*
 * Carries data and objects between the engine and scripts: bytes become a managed array, an engine
 * object yields its wrapper, and an object made by a script gets its native half.
 */
#include "Runtime/Mono/InternalCallConventions.h"

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

ScriptingArrayPtr NewScriptingByteArray(const void* bytes, std::size_t length)
{
    ScriptingClassPtr byteClass = ScriptingClassFromName(GetCorlibImage(), "System", "Byte");
    ScriptingArrayPtr array = NewScriptingArray(byteClass, 1, static_cast<std::intptr_t>(length));
    // With a zero length nothing is copied, so bytes may then be null; a null array goes back to
    // the caller as it is.
    if (array != nullptr && length != 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes, length);
    return array;
}

ScriptingObjectPtr ScriptingWrapperOf(Object* object)
{
    return object != nullptr ? object->GetCachedScriptingObject() : nullptr;
}

Object* CreateEngineObjectForScript(int classID, MemoryLabel label, ScriptingObjectPtr wrapper)
{
    Object* object = Produce(classID, 0, label, ObjectCreationMode::Default);
    // Leaving here means the script's wrapper has not been touched.
    if (object == nullptr)
        return nullptr;
    object->Reset();
    ConnectScriptingWrapperToObject(wrapper, object);
    object->FinishLoad(AwakeFromLoadMode::Created);
    return object;
}
