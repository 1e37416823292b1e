#pragma once
// The procedural-material system as loading sees it: a set of work counters
// (IsProcessing is true while any is positive) and a main-thread step that
// posts queued work and integrates finished textures. Each load operation
// raises the pending-load counter when it starts performing; a load's
// integration does not finish while the system is processing.
//
// No procedural materials exist yet, so GetSubstanceSystem answers null
// unless a test installs a system. Threads: the counter from any thread,
// Update on the main thread.

#include <atomic>

class SubstanceSystem
{
public:
    SubstanceSystem() = default;
    virtual ~SubstanceSystem() = default;
    SubstanceSystem(const SubstanceSystem&) = delete;
    SubstanceSystem& operator=(const SubstanceSystem&) = delete;

    bool IsProcessing() const { return m_PendingLoads.load() > 0 || m_QueuedWork.load() > 0; }
    // One main-thread step. flag: the preload step's shut-down bit. With no
    // materials to generate, a pending load has nothing left to wait for,
    // so the pending loads are finished here.
    virtual void Update(bool flag);
    // After the textures reloaded (master texture limit, device reset): the
    // generated textures unload and regenerate with the same two flags. No
    // materials, nothing to do.
    virtual void ReloadAllTextures(bool unload, bool reload)
    {
        (void)unload;
        (void)reload;
    }

    void IncrementPendingLoads() { m_PendingLoads.fetch_add(1); }
    int GetPendingLoads() const { return m_PendingLoads.load(); }

protected:
    std::atomic<int> m_PendingLoads{0};
    std::atomic<int> m_QueuedWork{0};
};

// Null until a procedural-material system exists.
SubstanceSystem* GetSubstanceSystem();
// Installs a system (tests); null removes it. Must outlive its use.
void SetSubstanceSystem(SubstanceSystem* system);
