#pragma once
// The per-atlas texture record the runtime manager keeps and each system
// of the atlas writes into. The use count changes only by atomic adds; the
// dirty flags are set from the update manager's publishing step and read
// and cleared by the runtime manager, both on the main thread.

#include <atomic>
#include <cstdint>

struct GIAtlasTextures
{
    std::int32_t texture[3] = {};
    bool dirty[3] = {};
    std::atomic<std::int32_t> useCount{1};
    std::int32_t pinCount = 0;

    // Destroys the textures unless a system still uses the record (logged).
    static void ReleaseTextures(GIAtlasTextures& record);
};
