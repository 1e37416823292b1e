#pragma once
// Private to Runtime/Objects: the id map's life and the fields of Object that
// only the registry writes.

#include "Runtime/Objects/Object.h"

// The id map is created with the registry maps and destroyed with them.
void CreateInstanceIDMap();
void DestroyInstanceIDMap();

class ObjectRegistryAccess
{
public:
    static void SetInstanceID(Object& object, int instanceID) { object.m_InstanceID = instanceID; }
    static void SetClassIDBits(Object& object, int classID)
    {
        object.m_HeaderBits = (object.m_HeaderBits & ~Object::kClassIDMask) |
                              ((static_cast<std::uint32_t>(classID) << Object::kClassIDShift) & Object::kClassIDMask);
    }
};
