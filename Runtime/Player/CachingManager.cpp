#include "Runtime/Player/CachingManager.h"

void CachingManager::ReleaseEntryInUse(const std::string& entryPath)
{
    if (m_ReleaseEntryHook != nullptr)
        m_ReleaseEntryHook(entryPath);
}

CachingManager& GetCachingManager()
{
    // Stateless but for the hook: a function-local object needs no start-up order.
    static CachingManager s_Manager;
    return s_Manager;
}
