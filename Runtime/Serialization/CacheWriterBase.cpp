/*
 * Provides the fallback for stores without contiguous memory, so a derived cache need not override
 * it.
 */
#include "Runtime/Serialization/CacheWriterBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    ReportLogEntry("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, "", 0,
                   kLogModeError, 0);
    return nullptr;
}
