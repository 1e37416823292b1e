#pragma once
// A camera's shadow maps, kept per light while the camera renders the same
// scene more than once in a frame (the two eyes of the stereo path): the
// shadow pass looks a light up, reuses its map and matrices when present and
// stores a copy after computing a new one. The cache owns the maps of its
// entries and gives them back to the temporary pool when cleared; the camera
// clears it after every render.
//
// Main thread.

#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/Math/Matrix4x4f.h"

#include <cstdint>

class RenderTexture;

// One light's shadows as the shadow pass produces them.
struct CachedShadowData
{
    RenderTexture* shadowMap = nullptr;  // from the temporary pool
    Matrix4x4f worldToShadow[4];         // one per cascade
    float splitDistances[5] = {};
    float splitSphereCentersAndSquaredRadii[4][4] = {};
    std::int32_t cascadeCount = 0;
};

class ShadowMapCache
{
public:
    ShadowMapCache() = default;
    ShadowMapCache(const ShadowMapCache&) = delete;
    ShadowMapCache& operator=(const ShadowMapCache&) = delete;
    // Gives back what is still cached.
    ~ShadowMapCache() { Clear(); }

    // Gives every cached map back to the temporary pool, then forgets them.
    void Clear();
    // The light's entry, or null.
    CachedShadowData* Find(int lightInstanceID);
    // Stores a copy for the light; a light already cached keeps its first
    // entry, and false tells the caller that its map was not taken.
    [[nodiscard]] bool Insert(const CachedShadowData& data, int lightInstanceID);
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    LabelledMap<std::int32_t, CachedShadowData, kMemShadow> m_Entries;
};
