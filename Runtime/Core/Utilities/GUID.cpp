#include "Runtime/Core/Utilities/GUID.h"

#include <cstdio>
#include <cstring>
#include <uuid/uuid.h>

void GUID::Init()
{
    uuid_t uuid;
    uuid_generate(uuid);
    static_assert(sizeof(uuid) == sizeof(data));
    std::memcpy(data, uuid, sizeof(data));
}

std::string GUIDToString(const GUID& guid)
{
    char buffer[33];
    std::snprintf(buffer, sizeof(buffer), "%08x%08x%08x%08x", guid.data[0], guid.data[1], guid.data[2], guid.data[3]);
    return std::string(buffer, 32);
}
