/*
 * Runs realtime global illumination in the player by keeping the GI kit's systems, probe sets,
 * lights and environment in step with the loaded scenes. Loading turns the scene mapping into sets
 * of wanted hashes, fills the data store, and diffs those sets against what is registered, so that
 * differences alone reach the kit. Each frame the update hook sends pending albedo, environment
 * and light changes, starts a kit update, then uploads finished output. Commands to the kit are
 * queued and may hold pointers to memory owned here or by the data store, so the queue must be
 * flushed before such memory is freed or resized.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadUtility.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/StringUtility.h"
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"
#include "Runtime/GI/Enlighten/GIAtlasTextures.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GIKitCommands.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/OrvanGPUTexture.h"
#include "Runtime/GI/Enlighten/OrvanGPUTextureUpdater.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/Renderers/LightmapSettings.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Null before InitializeEnlightenModule and after CleanupEnlightenModule; callers outside must
// expect null.
EnlightenRuntimeManager* s_Manager = nullptr;

constexpr int kOutputFormat = 5;
// Shared by the update manager's output formats and the solution space of each system, while
// kOutputFormat goes to the output textures.
constexpr int kSolutionSpaceFormat = 6;
// Second-order spherical harmonics have 1 + 3 + 5 = 9 coefficients per colour channel.
constexpr int kCoefficientCount = 9;
constexpr int kRealtimeLightmappingMask = 4;
constexpr std::uint32_t kLogError = 1;
constexpr std::uint32_t kLogWarning = 512;

void LogError(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogError, 0);
}
void LogWarning(const std::string& message)
{
    ReportLogEntry(message.c_str(), 0, __FILE__, __LINE__, kLogWarning, 0);
}
std::string Hex(const Hash128& hash)
{
    return BytesToHexString(hash.bytes);
}

LightmapSettings* Settings()
{
    return GetLightmapSettingsOrNull();
}
// Returns a reference that is valid even without lightmap settings: the shared empty mapping is
// allocated once and not freed, so it also outlives static destruction.
const EnlightenSceneMapping& Mapping()
{
    static EnlightenSceneMapping* s_Empty = new EnlightenSceneMapping();
    LightmapSettings* settings = Settings();
    return settings != nullptr ? settings->GetEnlightenSceneMapping() : *s_Empty;
}
bool RealtimeLightmapsEnabled()
{
    LightmapSettings* settings = Settings();
    return settings != nullptr && settings->GetGISettings().m_EnableRealtimeLightmaps;
}

// Keeps the list ascending and free of duplicates, so a system queued several times in a frame is
// handled once. Adding B to {A, C} finds C, which differs, and inserts before it; adding C again
// finds C itself and changes nothing.
void InsertSorted(std::vector<Hash128>& list, const Hash128& guid)
{
    auto at = std::lower_bound(list.begin(), list.end(), guid);
    if (at == list.end() || *at != guid)
        list.insert(at, guid);
}

// Lifts a wanted data hash into the element type of the registered sets. The guid is left empty
// because it is known only once the core data has been read, so code that handles added elements
// must use the key alone.
GIRegisteredObject FromDataHash(const Hash128& hash)
{
    return GIRegisteredObject{hash, Hash128()};
}
GIRegisteredLight SameLight(const GIRegisteredLight& light)
{
    return light;
}

// The source must have at least 16 readable bytes; copying with memcpy puts no alignment demand on
// it.
Hash128 FirstBytesAsHash(const void* bytes)
{
    Hash128 hash;
    std::memcpy(hash.bytes, bytes, 16);
    return hash;
}

// Constructs an object in GI-labelled memory. It must be destroyed with DeleteGI, since plain
// delete would hand the block to the wrong allocator.
template <class T>
T* NewGI()
{
    void* memory = LabelledNew(sizeof(T), kMemGI, 16, __FILE__, __LINE__);
    return new (memory) T();
}
// Runs the destructor before giving the block back under the label it was allocated with. Null is
// accepted.
template <class T>
void DeleteGI(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledFree(object, kMemGI);
}

void UpdateHook()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

// The variable exists for its initialiser alone, which registers the module's start function
// during static initialisation.
[[maybe_unused]] int s_EnlightenModuleRegistered =
    RegisterInitCleanupStatic(0, [](void*) { InitializeEnlightenModule(); }, nullptr, 0, nullptr);
}  // namespace

// Copies the 16 bytes unchanged, so FromKitGuid gives back the same hash.
GIKit::Guid ToKitGuid(const Hash128& hash)
{
    GIKit::Guid guid;
    std::memcpy(guid.words, hash.bytes, 16);
    return guid;
}

Hash128 FromKitGuid(const GIKit::Guid& guid)
{
    return FirstBytesAsHash(guid.words);
}

// Module ---------------------------------------------------------------------------

void InitializeEnlightenModule()
{
    // A repeated call leaves the running manager alone.
    if (s_Manager != nullptr)
        return;
    // The allocator and message handler go in before the manager is made and come out after it is
    // destroyed, because its destructor still releases kit objects.
    InstallGIKitAllocator();
    InstallGIKitMessageHandler();
    s_Manager = NewGI<EnlightenRuntimeManager>();
    SetIEnlighten(s_Manager);
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // Cleanup does not unregister itself, so without this test a second start after a cleanup
    // would register it twice.
    if (!callbacks.playerCleanup.IsRegistered(&CleanupEnlightenModule))
        callbacks.playerCleanup.Register(&CleanupEnlightenModule);
    GetPlayerLoopHooks().GIUpdate = &UpdateHook;
}

void CleanupEnlightenModule()
{
    if (s_Manager == nullptr)
        return;
    // The hook and the interface pointer are cleared only while they still point here, so that a
    // replacement installed by someone else survives.
    if (GetPlayerLoopHooks().GIUpdate == &UpdateHook)
        GetPlayerLoopHooks().GIUpdate = nullptr;
    if (GetIEnlighten() == s_Manager)
        SetIEnlighten(nullptr);
    DeleteGI(s_Manager);
    s_Manager = nullptr;
    GIKit::SetMessageHandler(nullptr);
    RemoveGIKitAllocator();
}

EnlightenRuntimeManager* GetEnlightenRuntimeManager()
{
    return s_Manager;
}

bool IsEnlightenRuntimeManagerAvailable()
{
    return s_Manager != nullptr;
}

// Empty on purpose of its callers' needs: a reference to it makes a linker take this object file
// from a static library, and the static registration above comes with it.
void RequireEnlightenModule() {}

// Life -----------------------------------------------------------------------------

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_ProbeOutput(kMemDynamicArray),
      m_RegisteredSystems(kMemDefault),
      m_RegisteredProbeSets(kMemDefault),
      m_ProcessorCount(GetProcessorCount())
{
    // Fills the upper eight bytes of the one guid under which the environment is sent. The same
    // guid is attached to each system and probe set as it is added, so it must stay constant for
    // the manager's life.
    const std::uint64_t high = 8;
    std::memcpy(m_EnvironmentGuid.bytes + 8, &high, 8);
}

// Tears down from the users to the used: light probes let go of the output, systems and probe sets
// leave the kit, the manager stops, and after that the thread group, atlas records and environment
// buffer are released.
EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light probes were given a pointer to m_ProbeOutput when GI data was loaded, and that
    // array dies with this object.
    if (LightProbes* probes = GetLightProbes())
        SetRealtimeProbeCoefficients(*probes, nullptr);
    RemoveAllAndUnload();
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Flush();
        m_UpdateManager->ShutdownWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // The manager was created with this thread group, so the group is released after it.
    if (m_ThreadGroup != nullptr)
        m_ThreadGroup->Release();
    m_ThreadGroup = nullptr;
    // Records still counted when everything was released are given back
    // now that the kit has destroyed every system.
    CollectUnusedAtlasTextures();
    for (auto& [hash, record] : m_AtlasTextures)
        DeleteGI(record);
    m_AtlasTextures.clear();
    // Queued environment commands refer to this buffer, so it can go only after the manager has
    // been flushed and released.
    if (m_EnvironmentBuffer != nullptr)
        LabelledFree(m_EnvironmentBuffer, kMemGI);
    ReleaseGILightFalloffTable();
    m_LightFalloffTable = nullptr;
}

// Fetched on first use and remembered; the destructor gives the table back.
const GIKit::LightFalloffTable& EnlightenRuntimeManager::GetLightFalloffTable()
{
    if (m_LightFalloffTable == nullptr)
        m_LightFalloffTable = &GetGILightFalloffTable();
    return *m_LightFalloffTable;
}

// A guid that is not registered yields a default hash, not an error.
Hash128 EnlightenRuntimeManager::GetDataHashForGuid(const Hash128& guid) const
{
    auto found = m_GuidToDataHash.find(guid);
    return found != m_GuidToDataHash.end() ? found->second : Hash128();
}

// Update manager -------------------------------------------------------------------

int EnlightenRuntimeManager::CalculateWorkerThreadCount(int processorCount)
{
    LightmapSettings* settings = Settings();
    // Without settings the usage falls back to 25. Update calls this again each frame, and a
    // result different from the current count makes it rebuild the manager.
    const int usage = settings != nullptr ? settings->GetRuntimeCPUUsage() : 25;
    return CalculateGIWorkerThreadCount(processorCount, usage);
}

void EnlightenRuntimeManager::FlushUpdateManager()
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->Flush();
}

// Creates the manager on first need. Creation can fail, so callers still have to test
// m_UpdateManager.
void EnlightenRuntimeManager::EnsureUpdateManager()
{
    if (m_UpdateManager == nullptr)
        RecreateUpdateManager();
}

// Replaces the manager and thread group, then registers again everything the data store has
// selected. Used for the first creation as well as for a changed worker count.
void EnlightenRuntimeManager::RecreateUpdateManager()
{
    // False keeps the loaded data in the store, so the sync at the end can add the same systems
    // again without reading files.
    RemoveAllFromKit(false);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Flush();
        m_UpdateManager->ShutdownWorker();
        m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    if (m_ThreadGroup != nullptr)
        m_ThreadGroup->Release();
    m_ThreadGroup = nullptr;
    // The new manager knows no lights and no environment. Forgetting what was sent to the old one
    // makes the next UpdateLights and UpdateEnvironment send them afresh.
    m_Lights.Clear();
    m_EnvironmentHash = Hash128();

    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);
    m_ThreadGroup = CreateHLRTThreadGroup(m_WorkerThreadCount);
    GIKit::UpdateManagerProperties properties;
    properties.gpuTextureAllocator = nullptr;
    properties.m_IrradianceOutputFormat = kSolutionSpaceFormat;
    properties.m_CubemapOutputFormat = kSolutionSpaceFormat;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_SolveType = 1;
    properties.m_StatsProfile = nullptr;
    properties.threadGroup = m_ThreadGroup;
    properties.m_Limiter = nullptr;
    properties.m_ThreadCreationCommand = nullptr;
    properties.m_WorkerThreadAffinity = ~std::uint64_t(0);
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.queueCommands = true;
    m_UpdateManager = CreateHLRTManager(properties);
    // Leaving here also stops a recursion: SyncWithDataStore calls EnsureUpdateManager, which
    // would call this function again while the manager is null.
    if (m_UpdateManager == nullptr)
        return;
    // Forced, because the remembered values may match the settings although this manager has not
    // received them.
    UpdateWorkerProperties(true);

    ProbeSetMapping mapping(kMemTempAlloc);
    if (LightProbes* probes = GetLightProbes())
        mapping = probes->GetData().probeSetIndex;
    SyncWithDataStore(mapping);
}

void EnlightenRuntimeManager::UpdateWorkerProperties(bool force)
{
    float bounce = 1.0f, indirect = 1.0f, coherence = 1.0f;
    if (LightmapSettings* settings = Settings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounce = gi.m_BounceScale;
        indirect = gi.m_IndirectOutputScale;
        coherence = gi.m_TemporalCoherenceThreshold;
    }
    // A reference, so the assignments below update the values that the next call compares with.
    WorkerProperties& sent = m_WorkerProperties;
    if (!force && bounce == sent.bounceScale && indirect == sent.indirectOutputScale &&
        coherence == sent.temporalCoherenceThreshold && sent.state == 2)
        return;
    sent.updateFraction = 0.2f;
    sent.bounceScale = bounce;
    sent.indirectOutputScale = indirect;
    sent.temporalCoherenceThreshold = coherence;
    sent.state = 2;
    // The values are remembered even without a manager; the forced call in RecreateUpdateManager
    // sends them once there is one.
    if (m_UpdateManager == nullptr)
        return;
    m_SentProperties.bounceScale = bounce;
    m_SentProperties.indirectOutputScale = indirect;
    m_UpdateManager->SetWorkerProperties(m_SentProperties);
    m_UpdateManager->EnqueueSetUpdateCounters(-1);
}

// Loading --------------------------------------------------------------------------

void EnlightenRuntimeManager::LoadGIDataForScene(int sceneHandle)
{
    // An unknown handle, or no scene manager, leaves the current GI data as it is.
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    Scene* scene = scenes != nullptr ? scenes->FindSceneByHandle(sceneHandle) : nullptr;
    if (scene == nullptr)
        return;
    std::string path = scene->GetPath().c_str();
    // The slot holds whatever the global managers' file put there: an object
    // of another class has no list of scenes, and the scene's own path stands.
    if (scene->GetBuildIndex() != -1)
        if (auto* build = dynamic_cast<BuildSettings*>(GetBuildSettingsRaw()))
            path = build->GetScenePath(scene->GetBuildIndex());
    // A scene at Levels/Cave.unity has its data in the folder Levels/GI/Cave.
    const std::string folder = PathJoin(PathJoin(PathParent(path), "GI"), PathRemoveExtension(PathLastComponent(path)));
    LoadGIDataFromFolder(folder.c_str());
}

// Makes the scene mapping's systems and probe sets the loaded and registered ones. Missing data is
// read first, then the probe output is fitted, then the kit is synchronised, and only then does
// the store drop what is no longer wanted. A null folder counts as an empty path.
void EnlightenRuntimeManager::LoadGIDataFromFolder(const char* folderText)
{
    const std::string folder = folderText != nullptr ? folderText : "";
    // Commands still queued may read the data and probe output that are changed below.
    FlushUpdateManager();

    const EnlightenSceneMapping& mapping = Mapping();
    Hash128SortedSet desiredSystems(kMemTempAlloc), desiredProbeSets(kMemTempAlloc);
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        desiredSystems.Add(system.radiositySystemHash);
    for (const Hash128& probeSet : mapping.m_Probesets)
        desiredProbeSets.Add(probeSet);

    LightProbes* probes = GetLightProbes();
    if (probes != nullptr)
        RebuildProbeSetIndex(*probes);

    // Data is found by hash, so a system already in the store is not read again.
    for (const Hash128& hash : desiredSystems.Elements())
    {
        if (m_DataStore.FindRadiosityData(hash) != nullptr)
            continue;
        // The &= operator does not short-circuit: all four parts are attempted even after one
        // fails. A failure is logged and loading goes on with the next system; AddSystem later
        // refuses one without its core.
        bool loaded = m_DataStore.LoadSystemInputWorkspace(folder, hash);
        loaded &= m_DataStore.LoadSystemVisibility(folder, hash);
        loaded &= m_DataStore.LoadSystemCore(folder, hash);
        loaded &= m_DataStore.LoadSystemMaterialData(folder, hash);
        if (!loaded)
            LogError("Failed loading Enlighten system data for hash: 0x" + Hex(hash));
    }
    for (const Hash128& hash : desiredProbeSets.Elements())
        if (m_DataStore.FindProbeSetData(hash) == nullptr)
            m_DataStore.LoadProbeSet(folder, hash);

    const std::size_t probeCount = probes != nullptr ? std::size_t(probes->GetData().GetCount()) : 0;
    // The output is rebuilt when the number of probes changes, or when the wanted probe sets
    // differ from the selected ones even though the number is the same.
    if (probeCount != m_ProbeOutput.size() ||
        desiredProbeSets.GetContentHash() != m_DataStore.GetSelectedProbeSets().GetContentHash())
    {
        // Registered probe sets write into the old output: they leave the
        // kit and come back with the new one below.
        if (!m_RegisteredProbeSets.IsEmpty())
            SyncProbeSets(Hash128SortedSet(kMemTempAlloc), false, ProbeSetMapping(kMemTempAlloc));
        // Removing the probe sets only queued commands; until these have run, the kit may write
        // into the array about to be resized.
        FlushUpdateManager();
        m_ProbeOutput.resize_initialized(probeCount, SphericalHarmonicsL2());
        // Resizing initialises new elements only, so the ones that were kept are reset here.
        for (SphericalHarmonicsL2& sh : m_ProbeOutput)
            sh = SphericalHarmonicsL2();
    }
    ProbeSetMapping probeMapping(kMemTempAlloc);
    if (probes != nullptr)
        probeMapping = probes->GetData().probeSetIndex;

    // A scene without GI data, while nothing is registered, needs no kit
    // and no worker threads.
    const bool anything = !desiredSystems.IsEmpty() || !desiredProbeSets.IsEmpty() || !m_RegisteredSystems.IsEmpty() ||
                          !m_RegisteredProbeSets.IsEmpty();
    if (anything)
    {
        EnsureUpdateManager();
        SyncSystems(desiredSystems, true);
        SyncProbeSets(desiredProbeSets, true, probeMapping);
    }
    // Pruning waits until the syncs above have taken unwanted systems and probe sets out of the
    // kit, which could otherwise still be reading their data.
    m_DataStore.CommitNewlyLoaded();
    m_DataStore.KeepOnlySystems(desiredSystems);
    m_DataStore.KeepOnlyProbeSets(desiredProbeSets);
    if (anything)
        SyncWithDataStore(probeMapping);

    if (probes != nullptr)
        SetRealtimeProbeCoefficients(*probes, &m_ProbeOutput);
    if (RealtimeLightmapsEnabled())
    {
        QueueAllAlbedoRefresh();
        // A value no computed hash is expected to equal, so the next UpdateEnvironment sends its
        // state. A default hash would not do: it also means no realtime environment, and the
        // removal of the previous scene's environment would be skipped.
        std::memset(m_EnvironmentHash.bytes, 0xFF, 16);
    }
    PublishDynamicGITextures();
}

// Synchronising --------------------------------------------------------------------

void EnlightenRuntimeManager::SyncSystems(const Hash128SortedSet& desired, bool unload)
{
    const GISetDifference<GIRegisteredObject> changes = DiffGISets(m_RegisteredSystems, desired, &FromDataHash);
    if (changes.Count() == 0)
        return;
    ApplySystemChanges(changes);
    if (!unload)
        return;
    // The data may go only after the queued removals have run, hence the flush before unloading.
    // Once the first flush has emptied the queue, later rounds have little to wait for.
    for (const GIRegisteredObject& removed : changes.removed)
    {
        FlushUpdateManager();
        m_DataStore.UnloadSystem(removed.key);
    }
}

// Works as SyncSystems does, for probe sets. The mapping matters only for additions, so callers
// that just remove pass an empty one.
void EnlightenRuntimeManager::SyncProbeSets(const Hash128SortedSet& desired, bool unload, const ProbeSetMapping& mapping)
{
    const GISetDifference<GIRegisteredObject> changes = DiffGISets(m_RegisteredProbeSets, desired, &FromDataHash);
    if (changes.Count() == 0)
        return;
    ApplyProbeSetChanges(changes, mapping);
    if (!unload)
        return;
    for (const GIRegisteredObject& removed : changes.removed)
    {
        FlushUpdateManager();
        m_DataStore.UnloadProbeSet(removed.key);
    }
}

// Brings the kit to the store's own selection, which lets a new manager be filled without
// consulting the scene mapping.
void EnlightenRuntimeManager::SyncWithDataStore(const ProbeSetMapping& mapping)
{
    EnsureUpdateManager();
    SyncSystems(m_DataStore.GetSelectedSystems(), true);
    SyncProbeSets(m_DataStore.GetSelectedProbeSets(), true, mapping);
}

// Comparing with empty sets turns each registered element into a removal. The flag decides whether
// its data leaves the store too.
void EnlightenRuntimeManager::RemoveAllFromKit(bool unload)
{
    const Hash128SortedSet none(kMemTempAlloc);
    const ProbeSetMapping noMapping(kMemTempAlloc);
    SyncSystems(none, unload);
    SyncProbeSets(none, unload, noMapping);
}

// Removes before adding. Without a manager the removals still update the maps and the registered
// set, so the records do not go stale.
void EnlightenRuntimeManager::ApplySystemChanges(const GISetDifference<GIRegisteredObject>& changes)
{
    for (const GIRegisteredObject& removed : changes.removed)
    {
        auto found = m_SystemObjects.find(removed.guid);
        if (m_UpdateManager != nullptr)
        {
            if (found != m_SystemObjects.end())
            {
                GIKit::SystemSolutionSpace* spaces[1] = {found->second->GetSolutionSpace()};
                m_UpdateManager->EnqueueReleaseSolutionSpaces(spaces, 1);
                // The command reads the array when it runs.
                m_UpdateManager->Flush();
            }
            m_UpdateManager->EnqueueRemoveSystem(ToKitGuid(removed.guid), false);
        }
        m_GuidToDataHash.erase(removed.guid);
        // The map holds plain pointers, and erasing one destroys nothing: a system that was added
        // belongs to the kit.
        if (found != m_SystemObjects.end())
            m_SystemObjects.erase(found);
        m_RegisteredSystems.Remove(removed.key);
    }
    bool added = false;
    for (const GIRegisteredObject& element : changes.added)
        added |= AddSystem(element.key);
    if ((!changes.removed.empty() || added) && m_UpdateManager != nullptr)
        m_UpdateManager->EnqueueSetUpdateCounters(-1);
}

// Builds a system from stored data and hands it to the kit. It returns true only after the system
// is in the registered set and both maps; a system that failed stays out of them, so a later sync
// finds it missing and tries again.
bool EnlightenRuntimeManager::AddSystem(const Hash128& dataHash)
{
    RadiosityData* data = m_DataStore.FindRadiosityData(dataHash);
    if (data == nullptr || data->systemCore == nullptr)
    {
        LogWarning("Error adding Enlighten system data: " + Hex(dataHash) + ". RadiosityData is missing.");
        return false;
    }
    if (m_UpdateManager == nullptr)
        return false;
    const GIKit::RadSystemCore& core = *data->systemCore;
    // Two identities are in play: the data hash names the data in the store, while this guid, the
    // first 16 bytes of the core's header, names the system in the kit and in the atlas mapping.
    const Hash128 guid = FirstBytesAsHash(core.header);
    // The cast relies on the manager from CreateHLRTManager allocating AtlasedSystem objects.
    auto* system = static_cast<AtlasedSystem*>(m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibility, 1));
    if (system == nullptr)
    {
        LogError("Error adding Enlighten system " + Hex(dataHash) + ": Failed to allocate system.");
        return false;
    }
    system->SetGuid(ToKitGuid(guid));
    // The baked colours light the system until its renderers give albedo.
    system->SetMaterialData(data->materialData);

    // The system gets its outputs and solution space before the kit takes
    // it: once added, the kit's worker may solve it at any time.
    int atlasSize = 0;
    if (const EnlightenSystemAtlasInformation* atlas = Mapping().GetSystemAtlas(guid))
        atlasSize = atlas->atlasSize;
    // The row length is that of the atlas, not of the system's own output, because the output is
    // written into a part of the atlas. An atlas 512 pixels wide at 4 bytes each has rows of 2048
    // bytes; a system without an atlas gets size 0.
    const int pitch = GetRowBytesFromWidthAndFormat(atlasSize, TextureFormat::RGBA32);
    GIKit::IGpuTexture* textures[2] = {};
    for (int output = 0; output < 2; ++output)
    {
        void* pixels = AcquireAtlasOutput(guid, *system, output);
        textures[output] = CreateOrvanGPUTexture(CreateOrvanGPUTextureUpdater(GIKit::kTextureKindOutput, pitch, pixels,
                                                                              int(core.outputWidth), int(core.outputHeight),
                                                                              GetActiveColorSpace(), kOutputFormat, output));
    }
    GIKit::SystemSolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(&core, textures, kSolutionSpaceFormat);
    if (space == nullptr)
    {
        LogError("Error adding Enlighten system " + Hex(dataHash) + ": Failed to allocate system solution space.");
        // No solution space took over the textures, so they are released here.
        for (GIKit::IGpuTexture* texture : textures)
            if (texture != nullptr)
                texture->Release();
        // Never handed to the kit: destroyed here, which gives its atlas
        // uses back.
        GIKit::Delete(system);
        return false;
    }
    system->SetSolutionSpace(space);
    if (!m_UpdateManager->EnqueueAddSystem(system))
    {
        m_UpdateManager->EnqueueRemoveSystem(ToKitGuid(guid), false);
        LogError("Error adding Enlighten system " + Hex(dataHash) + ": Failed to add system to manager.");
        return false;
    }
    // The system is addressed by guid, so this command has to be queued after the one that adds
    // it.
    EnqueueSetSystemEnvironment(*m_UpdateManager, ToKitGuid(guid), ToKitGuid(m_EnvironmentGuid));
    m_RegisteredSystems.Add(GIRegisteredObject{dataHash, guid});
    m_SystemObjects[guid] = system;
    m_GuidToDataHash[guid] = dataHash;
    return true;
}

void EnlightenRuntimeManager::ApplyProbeSetChanges(const GISetDifference<GIRegisteredObject>& changes,
                                                   const ProbeSetMapping& mapping)
{
    for (const GIRegisteredObject& removed : changes.removed)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->EnqueueRemoveProbeSet(ToKitGuid(removed.guid), false);
        m_GuidToDataHash.erase(removed.guid);
        m_ProbeSetObjects.erase(removed.guid);
        m_RegisteredProbeSets.Remove(removed.key);
    }
    // AddProbeSet returns nothing, so a changed size tells whether at least one addition
    // succeeded.
    const std::size_t before = m_RegisteredProbeSets.Size();
    for (const GIRegisteredObject& element : changes.added)
        AddProbeSet(element.key, mapping);
    const bool added = m_RegisteredProbeSets.Size() != before;
    if ((!changes.removed.empty() || added) && m_UpdateManager != nullptr)
        m_UpdateManager->EnqueueSetUpdateCounters(-1);
}

// Registers a probe set whose results the kit writes directly into m_ProbeOutput. Missing data is
// logged, while a set absent from the mapping is skipped silently.
void EnlightenRuntimeManager::AddProbeSet(const Hash128& dataHash, const ProbeSetMapping& mapping)
{
    ProbeSetData* data = m_DataStore.FindProbeSetData(dataHash);
    if (data == nullptr || data->probeSetCore == nullptr)
    {
        LogWarning("Error adding Enlighten probeset " + Hex(dataHash) + ": Data not available.");
        return;
    }
    // Index in the light probes' order at which this set's probes begin; negative when the mapping
    // does not have the set.
    const std::int32_t first = FindProbeSetFirstProbe(mapping, dataHash);
    if (first < 0 || m_UpdateManager == nullptr)
        return;
    // With first 96 and 32 probes the set fills elements 96 to 127, so the output needs at least
    // 128 elements.
    const GIKit::RadProbeSetCore& core = *data->probeSetCore;
    // The probes must lie within the output the light probes were given.
    if (std::size_t(first) + core.probeCount > m_ProbeOutput.size())
        return;
    // Positions are optional and null is passed without them. The cast needs the stored position
    // type to be laid out as three consecutive floats.
    const auto* positions =
        data->positions != nullptr && !data->positions->GetPositions().empty()
            ? reinterpret_cast<const GIKit::Float3*>(data->positions->GetPositions().data())
            : nullptr;
    // The kit keeps writing through this pointer, so m_ProbeOutput must not be resized while a
    // probe set is registered.
    GIKit::BaseProbeSet* probeSet = m_UpdateManager->AllocateProbeSet(&core, 0, positions, kCoefficientCount,
                                                                     m_ProbeOutput[std::size_t(first)].m_Coefficients);
    if (probeSet == nullptr)
    {
        LogError("Error adding Enlighten probe set: Failed to allocate probe set " + Hex(dataHash) + ".");
        return;
    }
    const Hash128 guid = FirstBytesAsHash(core.header);
    probeSet->SetGuid(ToKitGuid(guid));
    if (!m_UpdateManager->EnqueueAddProbeSet(probeSet))
    {
        // The queue refused the probe set, so it is still owned here.
        GIKit::Delete(probeSet);
        LogError("Error adding Enlighten probe set: Failed to add probe set " + Hex(dataHash) + " to update manager.");
        return;
    }
    EnqueueSetProbeSetEnvironment(*m_UpdateManager, ToKitGuid(guid), ToKitGuid(m_EnvironmentGuid));
    m_ProbeSetObjects[guid] = probeSet;
    m_GuidToDataHash[guid] = dataHash;
    m_RegisteredProbeSets.Add(GIRegisteredObject{dataHash, guid});
}

// The frame ------------------------------------------------------------------------

void EnlightenRuntimeManager::Update()
{
    const bool realtime = RealtimeLightmapsEnabled();
    if (!realtime || m_UpdateManager == nullptr)
        return;
    // Rebuilding can leave no manager, which is why the pointer is tested again below.
    if (CalculateWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount)
        RecreateUpdateManager();
    // While the kit is busy the frame is skipped, and the pending lists wait for a later one.
    if (m_UpdateManager == nullptr || m_UpdateManager->IsBusy())
        return;

    // Settings cannot be null here: realtime is true only when they exist.
    const bool baked = Settings()->GetGISettings().m_EnableBakedLightmaps;
    // The refresh list names systems whose albedo must be rendered from their renderers; the
    // update list names those whose material data is ready to send. A system moves from the first
    // to the second when rendering succeeds, and is dropped otherwise.
    for (const Hash128& guid : m_PendingAlbedoRefresh)
        if (RenderSystemAlbedoAndEmission(guid, realtime, baked))
            InsertSorted(m_PendingAlbedoUpdates, guid);
    m_PendingAlbedoRefresh.clear();

    UpdateEnvironment();
    UpdateLights();
    UpdateWorkerProperties(false);

    for (const Hash128& guid : m_PendingAlbedoUpdates)
        if (!IssueAlbedoUpdate(guid))
            LogError("Failed to issue albedo update.");
    // Rises once per frame that had updates pending, however many there were.
    if (!m_PendingAlbedoUpdates.empty())
        ++m_AlbedoGeneration;
    m_PendingAlbedoUpdates.clear();

    // The changes queued above come before this call so that this update can take them in.
    m_UpdateManager->Update();
    ++m_UpdateCount;

    const bool dirty = UploadAtlasTextures();
    bool newProbeOutput = false;
    // The flag is taken from each set, without stopping at the first one that is true; otherwise
    // old flags would trigger the callback again in later frames.
    for (auto& [guid, probeSet] : m_ProbeSetObjects)
        newProbeOutput |= probeSet->TakeNewOutputFlag();
    if (dirty)
        ++m_OutputGeneration;
    CollectUnusedAtlasTextures();
    // Listeners are called once, after the other work of the frame, however many sets have new
    // output.
    if (newProbeOutput)
        GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

// Albedo ---------------------------------------------------------------------------

bool EnlightenRuntimeManager::UpdateRendererEmission(Renderer* renderer, const float* color)
{
    const EnlightenSceneMapping& mapping = Mapping();
    const EnlightenRendererInformation* info =
        mapping.FindRendererInformation(renderer != nullptr ? renderer->GetInstanceID() : 0);
    // The system id is used as an index into m_Systems, so negative and too large values are
    // turned away first.
    if (info == nullptr || color == nullptr || info->systemId < 0 || std::size_t(info->systemId) >= mapping.m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping.m_Systems[std::size_t(info->systemId)];
    RadiosityData* data = m_DataStore.FindRadiosityData(system.radiositySystemHash);
    if (data == nullptr || !SetRendererEmissiveColor(*data, info->instanceHash, color))
        return false;
    // The colour is already in the material data, so the system skips the refresh list and needs
    // no rendering. Data is looked up by radiositySystemHash, but the queue holds the guid from
    // inputSystemHash.
    InsertSorted(m_PendingAlbedoUpdates, system.inputSystemHash);
    return true;
}

// A default hash means the renderer has no system; false tells the caller that nothing was queued.
bool EnlightenRuntimeManager::QueueRendererAlbedoRefresh(int rendererInstanceID)
{
    const Hash128 guid = Mapping().GetInputSystemHash(rendererInstanceID);
    if (guid == Hash128())
        return false;
    InsertSorted(m_PendingAlbedoRefresh, guid);
    return true;
}

void EnlightenRuntimeManager::QueueAllAlbedoRefresh()
{
    for (const auto& [guid, system] : m_SystemObjects)
        InsertSorted(m_PendingAlbedoRefresh, guid);
}

// Recomputes the albedo and emission buffers from the material data and queues them for the kit.
// False means that the system is not registered or lacks one of the parts needed.
bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Hash128& guid)
{
    RadiosityData* data = m_DataStore.FindRadiosityData(GetDataHashForGuid(guid));
    if (data == nullptr || m_UpdateManager == nullptr)
        return false;
    GIKit::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    GIKit::EmissiveBuffer* emission = data->GetEmissiveBuffer();
    GIKit::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedo == nullptr || emission == nullptr || workspace == nullptr || data->materialData == nullptr)
        return false;
    GIKit::UpdateAlbedoBuffer(*data->materialData, *workspace, *albedo);
    GIKit::UpdateEmissiveBuffer(*data->materialData, *workspace, *emission);
    // The command carries pointers to buffers owned by the store's data, which SyncSystems unloads
    // only after a flush.
    EnqueueSetAlbedoData(*m_UpdateManager, ToKitGuid(guid), albedo, emission);
    return true;
}

// Lights and sky -------------------------------------------------------------------

void EnlightenRuntimeManager::UpdateLights()
{
    dynamic_array<Light*> lights(kMemTempAlloc);
    CollectGILights(lights, RealtimeLightmapsEnabled() ? kRealtimeLightmappingMask : 0);
    SortedHash128Set<GIRegisteredLight> desired(kMemTempAlloc);
    desired.Reserve(lights.size());
    // The key is a hash of the light, so a change in what is hashed appears as the removal of the
    // old key and the addition of a new one. The instance ID is stored unsigned and cast back
    // later: -10 becomes 4294967286 and then -10 again.
    for (Light* light : lights)
        desired.Add(GIRegisteredLight{ComputeGILightHash(*light), std::uint32_t(light->GetInstanceID())});
    const GISetDifference<GIRegisteredLight> changes = DiffGISets(m_Lights, desired, &SameLight);
    if (changes.Count() == 0)
        return;
    for (const GIRegisteredLight& removed : changes.removed)
    {
        m_UpdateManager->EnqueueRemoveLight(ToKitGuid(removed.key));
        m_Lights.Remove(removed.key);
    }
    for (const GIRegisteredLight& added : changes.added)
    {
        m_Lights.Add(added);
        if (const Light* light = FindLightByInstanceID(std::int32_t(added.instanceID)))
            SendGILightUpdate(added.key, *light, m_UpdateManager);
    }
}

// Sends the environment only when its hash differs from the last one handled. A default hash
// stands for no realtime environment. The caller must have made sure that the manager exists.
void EnlightenRuntimeManager::UpdateEnvironment()
{
    Hash128 hash;
    if (LightmapSettings* settings = Settings())
    {
        const GISettings& gi = settings->GetGISettings();
        // With baked lightmaps on, only mode 0 makes the environment realtime; with them off, any
        // mode does.
        if (gi.m_EnableRealtimeLightmaps && (gi.m_EnvironmentLightingMode == 0 || !gi.m_EnableBakedLightmaps))
            hash = ComputeEnvironmentHash();
    }
    if (hash == m_EnvironmentHash)
        return;
    const GIKit::Guid environment = ToKitGuid(m_EnvironmentGuid);
    if (hash != Hash128())
    {
        // Size in bytes: a resolution of 16 gives 16 * 16 * 96 = 24576, or 6144 floats.
        const std::int32_t size = m_EnvironmentResolution * m_EnvironmentResolution * 96;
        if (size != m_EnvironmentBufferSize)
        {
            // The kit may still read the old cube.
            FlushUpdateManager();
            if (m_EnvironmentBuffer != nullptr)
                LabelledFree(m_EnvironmentBuffer, kMemGI);
            m_EnvironmentBuffer = static_cast<float*>(LabelledNew(std::size_t(size), kMemGI, 16, __FILE__, __LINE__));
            // A failed allocation records size 0, so the next attempt allocates again.
            m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? size : 0;
        }
        // If the capture fails the environment is removed, so the kit does not go on using an
        // outdated one.
        if (m_EnvironmentBuffer != nullptr && CaptureGIEnvironment(m_EnvironmentResolution, m_EnvironmentBuffer))
            m_UpdateManager->EnqueueUpdateEnvironment(environment, m_EnvironmentResolution, m_EnvironmentBuffer);
        else
            m_UpdateManager->EnqueueRemoveEnvironment(environment);
    }
    else
        m_UpdateManager->EnqueueRemoveEnvironment(environment);
    m_UpdateManager->EnqueueMarkAllChanged();
    m_EnvironmentHash = hash;
}

// Empties the kit and the store but keeps the manager, which the destructor stops afterwards.
void EnlightenRuntimeManager::RemoveAllAndUnload()
{
    RemoveAllFromKit(true);
    if (m_UpdateManager != nullptr)
    {
        // The queued removals must have run before the atlas textures are released below, since
        // systems write their output into them.
        m_UpdateManager->Update();
        m_UpdateManager->Flush();
    }
    m_PendingAlbedoRefresh.clear();
    m_PendingAlbedoUpdates.clear();
    ReleaseAllAtlasTextures();
    m_Lights.Clear();
    m_EnvironmentHash = Hash128();
}
