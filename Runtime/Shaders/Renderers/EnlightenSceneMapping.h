#pragma once
// The records the lightmap settings manager serializes beside its lightmap
// list: one baked lightmap (LightmapData), the scene ranges that say which
// part of a merged list each loaded scene contributed, and the map between
// a scene's renderers and the systems, probe sets, atlases and terrain
// chunks of its realtime global-illumination data (EnlightenSceneMapping).
//
// Additive loads append a scene's mapping to the active one; unloading a
// scene cuts its share out again and renumbers what follows. A mapping
// read from a file is checked after every read: one whose indices point
// outside its arrays is cleared with an error, so no query reads out of
// range.
//
// Main thread; queries are read-only.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Math/Vector4f.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <utility>
#include <vector>

class BaseRenderer;
class Object;
class Texture2D;

struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// What one loaded scene contributed: count entries from first. Not
// serialized.
struct SceneRange
{
    std::int32_t sceneHandle = 0;
    std::int32_t first = 0;
    std::int32_t count = 0;
};

// A packed shift of indices: the low 32 bits hold the first index that
// moves, the high 32 bits the signed change. No 16-bit index reaches the
// no-shift value's first index.
constexpr std::uint64_t kNoIndexShift = 0xFFFFFFFFull;
constexpr std::uint64_t PackIndexShift(std::uint32_t firstMoving, std::int32_t change)
{
    return std::uint64_t(firstMoving) | (std::uint64_t(std::uint32_t(change)) << 32);
}
constexpr std::uint32_t IndexShiftFirst(std::uint64_t shift)
{
    return std::uint32_t(shift);
}
constexpr std::int32_t IndexShiftChange(std::uint64_t shift)
{
    return std::int32_t(std::uint32_t(shift >> 32));
}

// The first range of the scene, or -1.
int FindSceneRange(const dynamic_array<SceneRange>& ranges, std::int32_t sceneHandle);

struct EnlightenRendererInformation
{
    PPtr<Object> renderer;
    // Scale x, scale y, offset x, offset y inside the system's atlas.
    Vector4f dynamicLightmapSTInSystem{0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t systemId = 0;
    Hash128 instanceHash;

    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemInformation
{
    std::uint32_t rendererIndex = 0;
    std::uint32_t rendererSize = 0;
    std::int32_t atlasIndex = 0;
    std::int32_t atlasOffsetX = 0;
    std::int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;

    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenSystemAtlasInformation
{
    std::int32_t atlasSize = 0;
    Hash128 atlasHash;
    std::int32_t firstSystemId = 0;

    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct EnlightenTerrainChunksInformation
{
    std::int32_t firstSystemId = 0;
    std::int32_t numChunksInX = 0;
    std::int32_t numChunksInY = 0;

    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping() = default;

    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    // Every read kind checks the indices and rebuilds the renderer lookup.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Queries.
    const EnlightenRendererInformation* FindRendererInformation(std::int32_t rendererInstanceID) const;
    // The zero hash for a renderer the mapping does not hold.
    Hash128 GetInputSystemHash(std::int32_t rendererInstanceID) const;
    const EnlightenRendererInformation* GetSystemRenderer(int systemIndex) const;
    int GetSystemRendererCount(int systemIndex) const;
    int FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation* system) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const Hash128& inputSystemHash) const;
    void GetRadiositySystemHashes(std::vector<Hash128>& out) const;
    void GetProbesetHashes(std::vector<Hash128>& out) const;
    int FindSceneRange(std::int32_t sceneHandle) const;
    bool FindTerrainChunks(std::int32_t terrainInstanceID, int& firstSystem, int& chunksX, int& chunksY) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int& chunksX, int& chunksY) const;
    bool GetTerrainChunkScaleOffset(std::int32_t terrainInstanceID, const Hash128& inputSystemHash,
                                    Vector4f& scaleOffset) const;
    // renderer may be null.
    Vector4f GetRendererScaleOffset(const BaseRenderer* renderer, const EnlightenRendererInformation& entry) const;

    // Changes.
    void BuildRendererLookup();
    void AssignToScene(std::int32_t sceneHandle);
    void Append(std::int32_t sceneHandle, const EnlightenSceneMapping& other);
    // Packed shift of the atlas indices that followed the removed block.
    std::uint64_t RemoveScene(int rangeIndex);
    void Clear();
    // False when an index points outside its array.
    bool IsValid() const;

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<SceneRange> m_SceneRanges;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    // Ascending by instance id, one pair per id.
    dynamic_array<std::pair<std::int32_t, std::int32_t>> m_RendererLookup;

private:
    // The first renderer of the system's first renderer slot, or 0.
    std::int32_t FirstRendererOfSystem(int systemIndex) const;
    void CheckAfterRead();
};
