#pragma once
// The realtime GI module: it keeps the systems and probe sets registered
// with the GI kit equal to what the loaded scenes' GI mapping asks for,
// feeds the kit the frame's albedo, lights, sky and worker settings, runs
// one kit update per frame and turns its output into the GI atlas textures
// the lightmap settings hand to the render loops, and into the light
// probes' realtime coefficients.
//
// Main thread. The kit works on its own worker (and the EnlightenWorker
// threads) and receives every change as a command; whatever a command
// points at (albedo and environment buffers, the probe output, atlas
// pixels) is rewritten only while the kit is not busy, and resized or freed
// only after a flush or once the object that reads it has been removed.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/GI/Enlighten/Hash128SortedSet.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Player/ModuleInterfaces.h"

#include "Platform/GIKit/GIKit.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class AtlasedSystem;
class HLRTManager;
class HLRTThreadGroup;
class Texture2D;
struct GIAtlasTextures;
struct ProbeSetIndexRecord;

// A registered system or probe set: its data hash, then its kit GUID.
struct GIRegisteredObject
{
    Hash128 key;
    Hash128 guid;
};
// A registered light: its change hash, then its instance id.
struct GIRegisteredLight
{
    Hash128 key;
    std::uint32_t instanceID = 0;
};

// The walk of two sets by key: desired keys the current set lacks, and
// current elements whose key is not desired. Equal content hashes mean no
// change without a walk.
template <class Element>
struct GISetDifference
{
    std::vector<Element> added;
    std::vector<Element> removed;
    std::size_t Count() const { return added.size() + removed.size(); }
};
template <class Element, class Desired>
GISetDifference<Element> DiffGISets(const SortedHash128Set<Element>& current, const SortedHash128Set<Desired>& desired,
                                   Element (*fromDesired)(const Desired&))
{
    GISetDifference<Element> difference;
    if (current.GetContentHash() == desired.GetContentHash())
        return difference;
    const dynamic_array<Element>& have = current.Elements();
    const dynamic_array<Desired>& want = desired.Elements();
    std::size_t i = 0, j = 0;
    while (i < have.size() || j < want.size())
    {
        if (j == want.size() || (i < have.size() && SortedSetKey(have[i]) < SortedSetKey(want[j])))
            difference.removed.push_back(have[i++]);
        else if (i == have.size() || SortedSetKey(want[j]) < SortedSetKey(have[i]))
            difference.added.push_back(fromDesired(want[j++]));
        else
            ++i, ++j;
    }
    return difference;
}

class EnlightenRuntimeManager : public IEnlighten
{
public:
    EnlightenRuntimeManager();
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // The module interface.
    bool UpdateRendererEmission(Renderer* renderer, const float* color) override;
    bool QueueRendererAlbedoRefresh(int rendererInstanceID) override;
    void LoadGIDataForScene(int sceneHandle) override;
    void LoadGIDataFromFolder(const char* folder) override;
    void QueueAllAlbedoRefresh() override;

    // The frame's step (the player loop's GI hook).
    void Update();
    Hash128 GetDataHashForGuid(const Hash128& guid) const;
    const GIKit::LightFalloffTable& GetLightFalloffTable();

    // The thread count for the current lightmap settings' CPU share.
    static int CalculateWorkerThreadCount(int processorCount);
    void RecreateUpdateManager();

    // Atlas textures.
    void* AcquireAtlasOutput(const Hash128& guid, AtlasedSystem& system, int output);
    bool UploadAtlasTextures();
    void CollectUnusedAtlasTextures();
    void ReleaseAllAtlasTextures();
    void PublishDynamicGITextures();
    Texture2D* GetAtlasTextureOfSystem(const Hash128& dataHash, int slot) const;
    // GI debug views: null for an unknown type or missing data; the hash
    // moves whenever the picture may have.
    Texture2D* CreateGIDebugTexture(const Hash128& guid, int type);
    Hash128 GetGIDebugTextureHash(const Hash128& guid, int type) const;

    // State, for the debug views and tests.
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    GIDataStore& GetDataStore() { return m_DataStore; }
    const SortedHash128Set<GIRegisteredObject>& GetRegisteredSystems() const { return m_RegisteredSystems; }
    const SortedHash128Set<GIRegisteredObject>& GetRegisteredProbeSets() const { return m_RegisteredProbeSets; }
    const SortedHash128Set<GIRegisteredLight>& GetRegisteredLights() const { return m_Lights; }
    const std::map<Hash128, GIAtlasTextures*>& GetAtlasTextures() const { return m_AtlasTextures; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    const GIKit::UpdateManagerWorkerProperties& GetSentWorkerProperties() const { return m_SentProperties; }
    int GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    std::uint64_t GetUpdateCount() const { return m_UpdateCount; }
    std::uint32_t GetAlbedoGeneration() const { return m_AlbedoGeneration; }
    std::uint32_t GetOutputGeneration() const { return m_OutputGeneration; }
    // Replaces the processor count read at construction (tests).
    void SetProcessorCount(int count) { m_ProcessorCount = count; }

private:
    using ProbeSetMapping = dynamic_array<ProbeSetIndexRecord>;

    void FlushUpdateManager();
    void EnsureUpdateManager();
    void UpdateWorkerProperties(bool force);
    void SyncSystems(const Hash128SortedSet& desired, bool unload);
    void SyncProbeSets(const Hash128SortedSet& desired, bool unload, const ProbeSetMapping& mapping);
    void SyncWithDataStore(const ProbeSetMapping& mapping);
    void RemoveAllFromKit(bool unload);
    void ApplySystemChanges(const GISetDifference<GIRegisteredObject>& changes);
    void ApplyProbeSetChanges(const GISetDifference<GIRegisteredObject>& changes, const ProbeSetMapping& mapping);
    bool AddSystem(const Hash128& dataHash);
    void AddProbeSet(const Hash128& dataHash, const ProbeSetMapping& mapping);
    bool IssueAlbedoUpdate(const Hash128& guid);
    void UpdateLights();
    void UpdateEnvironment();
    void RemoveAllAndUnload();
    bool FillDebugBuffer(const Hash128& guid, int type, int width, int height, std::uint8_t* pixels);

    // Kept sorted, without duplicates.
    std::vector<Hash128> m_PendingAlbedoRefresh;
    std::vector<Hash128> m_PendingAlbedoUpdates;
    std::uint32_t m_AlbedoGeneration = 0;
    std::uint32_t m_OutputGeneration = 0;
    GIDataStore m_DataStore;
    std::int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    HLRTThreadGroup* m_ThreadGroup = nullptr;
    // As last sent; the state is 1 until first sent, then 2.
    struct WorkerProperties
    {
        std::int32_t state = 1;
        float indirectOutputScale = 1.0f;
        float bounceScale = 0.9f;
        float temporalCoherenceThreshold = 1.0f;
        float updateFraction = 0.0625f;
        float environmentScale = 1.0f;
        std::int32_t reserved = 0;
        std::uint8_t flags[4] = {0, 0, 1, 1};
        std::uint8_t enabled = 1;
    } m_WorkerProperties;
    GIKit::UpdateManagerWorkerProperties m_SentProperties;
    std::map<Hash128, Hash128> m_GuidToDataHash;
    std::map<Hash128, AtlasedSystem*> m_SystemObjects;
    std::map<Hash128, GIAtlasTextures*> m_AtlasTextures;
    SortedHash128Set<GIRegisteredLight> m_Lights;
    std::map<Hash128, GIKit::BaseProbeSet*> m_ProbeSetObjects;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput;
    SortedHash128Set<GIRegisteredObject> m_RegisteredSystems;
    SortedHash128Set<GIRegisteredObject> m_RegisteredProbeSets;
    Hash128 m_EnvironmentHash;
    std::int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    std::int32_t m_EnvironmentBufferSize = 0;
    Hash128 m_EnvironmentGuid;
    std::uint64_t m_UpdateCount = 0;
    std::int32_t m_ProcessorCount = 1;
    // The light module's table, once asked for.
    const GIKit::LightFalloffTable* m_LightFalloffTable = nullptr;
};

// The module's start-up (run with the engine's start-up table) and clean-up
// (run at player clean-up).
void InitializeEnlightenModule();
void CleanupEnlightenModule();
EnlightenRuntimeManager* GetEnlightenRuntimeManager();
bool IsEnlightenRuntimeManagerAvailable();
// Named by the player's start-up so that a static link keeps the module,
// and with it its start-up registration.
void RequireEnlightenModule();

// A GUID or hash as the kit's GUID and back: the same 16 bytes.
GIKit::Guid ToKitGuid(const Hash128& hash);
Hash128 FromKitGuid(const GIKit::Guid& guid);
