#pragma once
// The command lists of one script class, built together the first time any
// transfer of the class asks for one and kept with the class's method
// cache. A cache is published with a compare-and-swap and never written
// again, so transfers on the main and the loading thread read it without a
// lock; two threads that race both build, and the loser frees its own.

#include "Runtime/Mono/ManagedFieldCommands.h"

class ScriptingMethodCache;

class ManagedFieldCommandCache
{
public:
    static constexpr int kEntryCapacity = 9;

    struct Entry
    {
        std::uint8_t family = 0;
        std::uint8_t referencesOnly = 0;
        ManagedFieldCommandList commands;
    };

    // The list of the first entry with both bytes of the code; null for none.
    const ManagedFieldCommandList* Find(ManagedTransferCode code) const;
    int GetEntryCount() const { return m_EntryCount; }

private:
    friend ManagedFieldCommandCache* BuildManagedFieldCommandCache(ScriptingClassPtr klass,
                                                                   std::uint8_t& depthWarningGiven);
    int m_EntryCount = 0;
    Entry m_Entries[kEntryCapacity];
};

// The cached list of the code for the method cache's class, building and
// publishing the cache on first use; null without a method cache or for a
// code that is never cached (the swapped read). depthWarningGiven passes
// the depth-warning flag in and out.
const ManagedFieldCommandList* GetManagedFieldCommands(ScriptingMethodCache* cache, ManagedTransferCode code,
                                                       std::uint8_t& depthWarningGiven);
// A new record with the lists of every family built so far, in the order
// stream read, stream write, type tree, reference remap, safe read.
ManagedFieldCommandCache* BuildManagedFieldCommandCache(ScriptingClassPtr klass, std::uint8_t& depthWarningGiven);
const ManagedFieldCommandList* FindManagedFieldCommands(const ManagedFieldCommandCache* cache, ManagedTransferCode code);
void DestroyManagedFieldCommandCache(ManagedFieldCommandCache* cache);
