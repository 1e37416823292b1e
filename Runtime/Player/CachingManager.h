#pragma once
// CachingManager: the asset cache's side that loaded bundles talk to. Only
// the hand-back of an entry folder that a bundle was using exists so far:
// until the cache itself is built, the hand-back goes to a hook (tests
// record it) and changes nothing on disk.
//
// Main thread.

#include <string>

class CachingManager
{
public:
    using ReleaseEntryHook = void (*)(const std::string& entryPath);

    // The entry folder is no longer in use by a bundle.
    void ReleaseEntryInUse(const std::string& entryPath);
    // Null removes the hook.
    void SetReleaseEntryHook(ReleaseEntryHook hook) { m_ReleaseEntryHook = hook; }

private:
    ReleaseEntryHook m_ReleaseEntryHook = nullptr;
};

CachingManager& GetCachingManager();
