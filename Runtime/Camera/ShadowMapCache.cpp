/*
 * Keeps pooled maps and their entries in step: maps go back first, then the entries are erased,
 * which ends the life of pointers from Find.
 */
#include "Runtime/Camera/ShadowMapCache.h"

#include "Runtime/Textures/RenderBufferManager.h"

void ShadowMapCache::Clear()
{
    RenderBufferManager* pool = GetRenderBufferManager();
    for (auto& entry : m_Entries)
    {
        // An entry without a map is simply dropped.
        if (entry.second.shadowMap != nullptr && pool != nullptr)
            pool->ReleaseTempBuffer(entry.second.shadowMap);
    }
    m_Entries.clear();
}

CachedShadowData* ShadowMapCache::Find(int lightInstanceID)
{
    const auto found = m_Entries.find(lightInstanceID);
    return found != m_Entries.end() ? &found->second : nullptr;
}

bool ShadowMapCache::Insert(const CachedShadowData& data, int lightInstanceID)
{
    return m_Entries.emplace(lightInstanceID, data).second;
}
