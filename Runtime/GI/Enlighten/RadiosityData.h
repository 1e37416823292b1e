#pragma once
// The loaded GI data of one system (RadiosityData: six chunk objects and
// five buffers derived from them once) and of one light-probe set, and the
// store that keeps them by data hash for the loaded scene.
//
// Main thread. The kit reads the stored objects from its threads while the
// runtime manager has them in the update manager; entries are unloaded only
// after they were removed from the kit and its queue flushed.

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/GI/Enlighten/Hash128SortedSet.h"

#include <cstdint>
#include <map>
#include <string>

class ProbeSetPositions;
struct GIDataGrid;

class RadiosityData
{
public:
    GIKit::InputWorkspace* inputWorkspace = nullptr;
    void* visibility = nullptr;
    GIKit::RadSystemCore* systemCore = nullptr;
    GIKit::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    GIKit::RGBXTexture* rgbxTexture = nullptr;
    GIDataGrid* texelIds = nullptr;
    std::uint8_t* albedoTextureData = nullptr;
    std::uint8_t* emissiveTextureData = nullptr;
    GIKit::DynamicMaterialWorkspace* materialWorkspace = nullptr;
    GIKit::AlbedoBuffer* albedoBuffer = nullptr;
    GIKit::EmissiveBuffer* emissiveBuffer = nullptr;

    // Each creates all five derived buffers when it finds its own missing;
    // null when they cannot be made.
    std::uint8_t* GetAlbedoTextureData();
    std::uint8_t* GetEmissiveTextureData();
    GIKit::AlbedoBuffer* GetAlbedoBuffer();
    GIKit::EmissiveBuffer* GetEmissiveBuffer();
    GIKit::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    std::uint8_t* GetAlbedoTextureDataRaw() const { return albedoTextureData; }
    std::uint8_t* GetEmissiveTextureDataRaw() const { return emissiveTextureData; }
    // The albedo texture size of the system; false without a core.
    bool GetTextureSize(int& width, int& height) const;

    // Chunk objects 0 to 5, then derived buffers 8, 9, 10, 6, 7.
    void Release();

private:
    bool CreateDerivedBuffers();
};

struct ProbeSetData
{
    GIKit::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;
    void Release();
};

class GIDataStore
{
public:
    GIDataStore() = default;
    ~GIDataStore();
    GIDataStore(const GIDataStore&) = delete;
    GIDataStore& operator=(const GIDataStore&) = delete;

    RadiosityData* FindRadiosityData(const Hash128& hash);
    ProbeSetData* FindProbeSetData(const Hash128& hash);

    bool LoadSystemInputWorkspace(const std::string& folder, const Hash128& hash);
    bool LoadSystemVisibility(const std::string& folder, const Hash128& hash);
    bool LoadSystemMaterialData(const std::string& folder, const Hash128& hash);
    // rsc, then rgb, then ecm; a failed rgb or ecm unloads the whole system.
    bool LoadSystemCore(const std::string& folder, const Hash128& hash);
    bool LoadProbeSet(const std::string& folder, const Hash128& hash);

    void UnloadSystem(const Hash128& hash);
    void UnloadProbeSet(const Hash128& hash);
    void CommitNewlyLoaded();
    void KeepOnlySystems(const Hash128SortedSet& wanted);
    void KeepOnlyProbeSets(const Hash128SortedSet& wanted);
    // Entries leave only through the unloads.
    void Clear() {}

    const Hash128SortedSet& GetSelectedSystems() const { return m_SelectedSystems; }
    const Hash128SortedSet& GetNewlyLoadedSystems() const { return m_NewSystems; }
    const Hash128SortedSet& GetSelectedProbeSets() const { return m_SelectedProbeSets; }
    const Hash128SortedSet& GetNewlyLoadedProbeSets() const { return m_NewProbeSets; }
    std::size_t GetSystemCount() const { return m_Systems.size(); }

private:
    template <class Object, class Loader>
    bool LoadInto(const std::string& folder, const Hash128& hash, Object* RadiosityData::*field, Loader loader);

    Hash128SortedSet m_SelectedSystems{kMemDefault};
    Hash128SortedSet m_NewSystems{kMemDefault};
    std::map<Hash128, RadiosityData> m_Systems;
    Hash128SortedSet m_SelectedProbeSets{kMemDefault};
    Hash128SortedSet m_NewProbeSets{kMemDefault};
    std::map<Hash128, ProbeSetData> m_ProbeSets;
};
