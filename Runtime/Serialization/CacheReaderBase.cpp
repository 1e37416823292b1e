/*
 * Provides the fallback for stores without contiguous memory, so a derived cache need not override
 * it.
 */
#include "Runtime/Serialization/CacheReaderBase.h"

#include "Runtime/Core/Logging/LogAssert.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    ReportLogEntry("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, "", 0,
                   kLogModeError, 0);
    return nullptr;
}
