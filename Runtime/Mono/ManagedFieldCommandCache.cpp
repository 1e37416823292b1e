#include "Runtime/Mono/ManagedFieldCommandCache.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Mono/ManagedFieldSerialization.h"
#include "Runtime/Mono/ScriptingMethodCache.h"

#include <new>

const ManagedFieldCommandList* ManagedFieldCommandCache::Find(ManagedTransferCode code) const
{
    const std::uint8_t family = std::uint8_t(code & 0xFF);
    const std::uint8_t referencesOnly = std::uint8_t(code >> 8);
    for (int i = 0; i < m_EntryCount; ++i)
    {
        if (m_Entries[i].family == family && m_Entries[i].referencesOnly == referencesOnly)
            return &m_Entries[i].commands;
    }
    return nullptr;
}

ManagedFieldCommandCache* BuildManagedFieldCommandCache(ScriptingClassPtr klass, std::uint8_t& depthWarningGiven)
{
    static constexpr ManagedTransferCode kCachedCodes[] = {kManagedTransferStreamRead, kManagedTransferStreamWrite,
                                                           kManagedTransferTypeTreeBuild,
                                                           kManagedTransferReferenceRemap, kManagedTransferTypeTreeRead};
    void* memory = LabelledNew(sizeof(ManagedFieldCommandCache), kMemMono, 16, "", 0);
    auto* cache = new (memory) ManagedFieldCommandCache();
    for (ManagedTransferCode code : kCachedCodes)
    {
        const ManagedFieldFamily* family = FindManagedFieldFamily(code);
        if (family == nullptr)
            continue;
        ManagedFieldCommandList temporary;
        temporary.depthWarningGiven = depthWarningGiven;
        ManagedFieldBuildArguments arguments;
        arguments.klass = klass;
        arguments.startClass = klass;
        arguments.coreClasses = &GetCoreScriptingClasses();
        arguments.code = code;
        BuildManagedFieldCommands(*family, arguments, temporary, false, nullptr);
        ManagedFieldCommandCache::Entry& entry = cache->m_Entries[cache->m_EntryCount++];
        entry.family = std::uint8_t(code & 0xFF);
        entry.referencesOnly = std::uint8_t(code >> 8);
        entry.commands.commands.assign(temporary.commands.begin(), temporary.commands.end());
        depthWarningGiven |= temporary.depthWarningGiven;
    }
    return cache;
}

const ManagedFieldCommandList* FindManagedFieldCommands(const ManagedFieldCommandCache* cache, ManagedTransferCode code)
{
    return cache != nullptr ? cache->Find(code) : nullptr;
}

void DestroyManagedFieldCommandCache(ManagedFieldCommandCache* cache)
{
    if (cache == nullptr)
        return;
    cache->~ManagedFieldCommandCache();
    LabelledDelete(cache, kMemMono);
}

const ManagedFieldCommandList* GetManagedFieldCommands(ScriptingMethodCache* cache, ManagedTransferCode code,
                                                       std::uint8_t& depthWarningGiven)
{
    if (cache == nullptr)
        return nullptr;
    ManagedFieldCommandCache* published = cache->GetFieldCommandCache();
    while (published == nullptr)
    {
        ManagedFieldCommandCache* built = BuildManagedFieldCommandCache(cache->GetClass(), depthWarningGiven);
        if (cache->PublishFieldCommandCache(built))
            published = built;
        else
        {
            DestroyManagedFieldCommandCache(built);
            published = cache->GetFieldCommandCache();
        }
    }
    return FindManagedFieldCommands(published, code);
}
