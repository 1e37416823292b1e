#pragma once
// UnusedAssetCollector: the record of one collection of unreferenced assets.
// It tracks the candidate objects by instance id; the reachability hooks
// (GlobalCallbacks::unusedAssetCollection and the objects' own hooks) mark
// the ones that are still reachable.
//
// Lives on the collecting code's stack for one collection; main thread only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstddef>

class UnusedAssetCollector
{
public:
    UnusedAssetCollector() : m_Entries(kMemDynamicArray) {}

    // Adds a candidate; skipped ones are never marked.
    void Track(int instanceID, bool skip = false) { m_Entries.push_back(Entry{instanceID, skip, false}); }
    bool IsMarked(int instanceID) const
    {
        const Entry* entry = Find(instanceID);
        return entry != nullptr && entry->marked;
    }

    // Marks the object of the id as reachable; ignored for id 0, for ids the
    // collector does not track and for entries carrying the skip flag.
    static void MarkInstanceID(int instanceID, UnusedAssetCollector& collector)
    {
        if (instanceID == 0)
            return;
        Entry* entry = collector.Find(instanceID);
        if (entry != nullptr && !entry->skip)
            entry->marked = true;
    }

private:
    struct Entry
    {
        int instanceID;
        bool skip;
        bool marked;
    };

    Entry* Find(int instanceID)
    {
        auto it = std::find_if(m_Entries.begin(), m_Entries.end(),
                               [instanceID](const Entry& e) { return e.instanceID == instanceID; });
        return it != m_Entries.end() ? &*it : nullptr;
    }
    const Entry* Find(int instanceID) const { return const_cast<UnusedAssetCollector*>(this)->Find(instanceID); }

    dynamic_array<Entry> m_Entries;
};
