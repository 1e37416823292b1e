#pragma once
// A count that moves whenever the answer of a component search could change:
// a game object's component list or a behaviour's script changes, an object
// is destroyed or lets its script wrapper go, or a transform changes parent.
// Caches of component lookups (the engine UI's dispatch, layout and input)
// keep the value they were filled at and refill when it differs, instead of
// being told of each change.

#include <atomic>
#include <cstdint>

namespace ComponentStructure
{
    extern std::atomic<std::uint64_t> g_Version;

    inline std::uint64_t GetVersion()
    {
        return g_Version.load(std::memory_order_relaxed);
    }

    inline void NoteChange()
    {
        g_Version.fetch_add(1, std::memory_order_relaxed);
    }

    // A second count, moving whenever a behaviour turns active and enabled
    // or stops being so (joins or leaves its manager), for caches of who of
    // the components found would receive a call.
    extern std::atomic<std::uint64_t> g_ActivationVersion;

    inline std::uint64_t GetActivationVersion()
    {
        return g_ActivationVersion.load(std::memory_order_relaxed);
    }

    inline void NoteActivationChange()
    {
        g_ActivationVersion.fetch_add(1, std::memory_order_relaxed);
    }
}
