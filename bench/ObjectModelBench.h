#pragma once
// The object model a bench's scene stands on, made before its runs and taken
// down after them.

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"

namespace BenchObjectModel
{
inline void Start()
{
    CreateObjectRegistry();
    CreateEventManager();
    StartObjectModelClasses();
    FinishObjectModelClasses();
}

inline void DestroyRemainingObjects()
{
    dynamic_array<Object*> remaining(kMemTempAlloc);
    FindObjectsOfClassID(Object::kClassID, remaining, ObjectOrder::ByInstanceID);
    for (Object* object : remaining)
        DestroyObjectHighLevel(object);
}

// After the scene's objects are gone (and whatever module they needed).
inline void End()
{
    CallClassCleanups();
    DestroyMessageHandlerTable();
    DestroyEventManager();
    DestroyObjectRegistry();
}

inline void Stop()
{
    DestroyRemainingObjects();
    End();
}
} // namespace BenchObjectModel
