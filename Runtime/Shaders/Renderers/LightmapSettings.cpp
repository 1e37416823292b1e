/*
 * Holds the active list of baked lightmaps and keeps renderers' lightmap indices right as scenes
 * come and go. An additive load shifts the new renderers' indices and appends the loaded lists to
 * the active manager; an unload removes the scene's share and shifts the renderers behind it. The
 * texture ids live in a reference-counted record that is copied before a write if anyone else
 * holds it. They are derived from the lightmap list, so a change to the list must be followed by
 * RebuildLightmapTextureIDs.
 */
#include "Runtime/Shaders/Renderers/LightmapSettings.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/Format.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Scene.h"
#include "Runtime/Player/ModuleInterfaces.h"
#include "Runtime/Serialization/AwakeFromLoadQueue.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Renderers/Renderer.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// Stays null until SetLightProbeCountsFunction is called; until then every probe set counts as
// empty.
LightProbeCountsFunction s_LightProbeCounts = nullptr;

// The referenced light-probe set's class as references name it; the class
// itself lives with the cameras and is registered only where probe data is
// brought in.
struct LightProbesReference
{
    static constexpr int kClassID = 258;
    static constexpr const char* kClassName = "LightProbes";
};

// A scene's manager table begins at kFirstManagerTableSlot, so the global manager number is
// rebased to index it.
constexpr int kLightmapSettingsSceneSlot = ManagerContext::kLightmapSettings - Scene::kFirstManagerTableSlot;
constexpr std::uint16_t kFirstReservedLightmapIndex = 0xFFFE;

// Gives null when the scene manager, the scene or its settings object is absent.
LightmapSettings* SceneLightmapSettings(int sceneHandle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    Scene* scene = scenes != nullptr ? scenes->FindSceneByHandle(sceneHandle) : nullptr;
    return scene != nullptr ? ObjectCast<LightmapSettings>(scene->GetManager(kLightmapSettingsSceneSlot)) : nullptr;
}

// Adds change to a 16-bit index at or past first that is not reserved,
// wrapping at 16 bits.
std::uint16_t ShiftIndex(std::uint16_t index, std::uint32_t first, std::int32_t change)
{
    // With first 4 and change -2, index 5 becomes 3 and index 3 stays. Reserved values mark
    // something other than a list position, so shifting them would turn them into ordinary
    // indices.
    if (index >= kFirstReservedLightmapIndex || index < first)
        return index;
    return std::uint16_t(std::int32_t(index) + change);
}
} // namespace

LightmapSettings::LightmapSettings(MemoryLabel label)
    : LevelGameManager(label), m_Lightmaps(label), m_LightmapRanges(label)
{
    m_SharedData = NewThreadSharedObject<SharedLightmapSettingsData>(kMemDefault);
}

LightmapSettings::~LightmapSettings()
{
    // Drops only this object's reference; a holder that used AcquireSharedData keeps the record
    // alive.
    if (m_SharedData != nullptr)
        m_SharedData->Release(kMemDefault);
}

void LightmapSettings::FinishLoad(AwakeFromLoadMode mode)
{
    Super::FinishLoad(mode);
    // Loading fills m_Lightmaps but not the texture ids derived from it.
    RebuildLightmapTextureIDs();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    // Beyond the base class only these two members are reset; the lightmap lists and the shared
    // record stay as they are.
    m_RuntimeCPUUsage = 25;
    m_GISettings = GISettings();
}

// Shared record ----------------------------------------------------------------------

SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = NewThreadSharedObject<SharedLightmapSettingsData>(kMemDefault);
    return *m_SharedData;
}

const SharedLightmapSettingsData& LightmapSettings::GetSharedDataConst() const
{
    // The cast lets a const caller trigger the creation of a missing record.
    return const_cast<LightmapSettings*>(this)->GetSharedData();
}

SharedLightmapSettingsData* LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    // The caller owns this reference and must release it. While it is held, the next change here
    // goes to a fresh copy, so the holder goes on seeing the values it acquired.
    data.AddRef();
    return &data;
}

void LightmapSettings::UnshareSharedData()
{
    // A count of 1 means this object is the sole holder and may write in place. Every method that
    // changes the record calls this first; otherwise the change would show up under other holders.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // The copy is made before the release, which may destroy the original.
    SharedLightmapSettingsData* copy = NewThreadSharedObject<SharedLightmapSettingsData>(kMemDefault, *m_SharedData);
    m_SharedData->Release(kMemDefault);
    m_SharedData = copy;
}

void LightmapSettings::SetLightmapsMode(int mode)
{
    UnshareSharedData();
    GetSharedData().m_LightmapsMode = mode;
}

std::uint32_t GetTextureIDOrBlack(const Texture* texture)
{
    // The black texture stands in for a missing one, so every slot has a usable id.
    return texture != nullptr ? std::uint32_t(texture->GetTextureID()) : std::uint32_t(GetBlackTextureID());
}

void LightmapSettings::RebuildLightmapTextureIDs()
{
    UnshareSharedData();
    SharedLightmapSettingsData& data = GetSharedData();
    data.lightmapTextureIDs.clear();
    // Entry i of the ids belongs to lightmap i, so both arrays must have the same length.
    data.lightmapTextureIDs.resize_initialized(m_Lightmaps.size(), SharedLightmapSettingsData::TexturePair());
    for (std::size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        // References are resolved anew at each rebuild; a texture that cannot be found ends up as
        // black.
        const Texture* lightmap = ObjectCast<Texture>(DereferenceInstanceID(m_Lightmaps[i].m_Lightmap.GetInstanceID()));
        const Texture* indirect =
            ObjectCast<Texture>(DereferenceInstanceID(m_Lightmaps[i].m_IndirectLightmap.GetInstanceID()));
        data.lightmapTextureIDs[i] = {GetTextureIDOrBlack(lightmap), GetTextureIDOrBlack(indirect)};
    }
}

void LightmapSettings::SetRealtimeLightmapTextureIDs(const SharedLightmapSettingsData::TextureTriple* triples,
                                                     int count)
{
    UnshareSharedData();
    SharedLightmapSettingsData& data = GetSharedData();
    // triples must not point into this record's own array, which is emptied before the copy. With
    // a count of zero or less the list stays empty and triples is not read.
    data.realtimeTextureIDs.clear();
    if (count > 0)
        data.realtimeTextureIDs.assign(triples, triples + count);
}

// Lightmap list ----------------------------------------------------------------------

void LightmapSettings::AppendLightmaps(std::int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    const int count = int(lightmaps.size());
    if (count <= 0)
        return;
    const int current = int(m_Lightmaps.size());
    // 0xFFFE and 0xFFFF are reserved lightmap indices.
    if (count + current >= kMaxLightmaps + 1)
    {
        ReportLogEntry(Format("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", count,
                              kMaxLightmaps)
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    for (const LightmapData& lightmap : lightmaps)
        m_Lightmaps.push_back(lightmap);
    // current is still the size before the additions, which is the position of the batch's first
    // lightmap. New ranges go to the end, keeping the ranges in list order.
    m_LightmapRanges.push_back(SceneRange{sceneHandle, current, count});
    RebuildLightmapTextureIDs();
}

std::uint64_t LightmapSettings::RemoveSceneLightmaps(std::int32_t sceneHandle)
{
    const int rangeIndex = FindSceneRange(m_LightmapRanges, sceneHandle);
    if (rangeIndex < 0)
        return kNoIndexShift;
    // Taken by value, since the entry is overwritten below while its numbers are still needed.
    const SceneRange range = m_LightmapRanges[std::size_t(rangeIndex)];
    const bool wasLast = std::size_t(rangeIndex) + 1 == m_LightmapRanges.size();
    // Start and end are clamped to the list, so a range reaching past it removes only what is
    // there.
    const std::size_t first = std::min(std::size_t(std::max(range.first, 0)), m_Lightmaps.size());
    const std::size_t last = std::min(first + std::size_t(std::max(range.count, 0)), m_Lightmaps.size());
    std::copy(m_Lightmaps.begin() + last, m_Lightmaps.end(), m_Lightmaps.begin() + first);
    m_Lightmaps.resize_uninitialized(m_Lightmaps.size() - (last - first));
    std::copy(m_LightmapRanges.begin() + rangeIndex + 1, m_LightmapRanges.end(), m_LightmapRanges.begin() + rangeIndex);
    m_LightmapRanges.pop_back();
    // Later ranges start earlier by the removed count. With ranges (0, 2) and (2, 3), removing the
    // first leaves (0, 3).
    for (std::size_t i = std::size_t(rangeIndex); i < m_LightmapRanges.size(); ++i)
        m_LightmapRanges[i].first -= range.count;
    RebuildLightmapTextureIDs();
    // Nothing followed the last range, so no renderer needs a new index.
    if (wasLast)
        return kNoIndexShift;
    // In the example above this packs first 2 and change -2: a renderer using lightmap 3 must then
    // use 1.
    return PackIndexShift(std::uint32_t(range.first + range.count), -range.count);
}

// Light probes ---------------------------------------------------------------------------

Object* LightmapSettings::GetLightProbes() const
{
    // Only the instance id is stored, so the probe set is looked up on each call and may be null.
    return DereferenceInstanceID(m_LightProbes);
}

namespace
{
struct LightProbeCounts
{
    int positions = 0;
    int tetrahedra = 0;
};

LightProbeCounts CountLightProbes(Object* probes)
{
    LightProbeCounts counts;
    // On failure a fresh result is returned rather than counts, which the function may have partly
    // filled.
    if (probes == nullptr || s_LightProbeCounts == nullptr ||
        !s_LightProbeCounts(*probes, counts.positions, counts.tetrahedra))
        return LightProbeCounts();
    return counts;
}
} // namespace

bool LightmapSettings::HasLightProbes() const
{
    return CountLightProbes(GetLightProbes()).positions > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    return CountLightProbes(GetLightProbes()).tetrahedra > 0;
}

void SetLightProbeCountsFunction(LightProbeCountsFunction function)
{
    // Passing null makes the probe queries report false again.
    s_LightProbeCounts = function;
}

// Scene callbacks ------------------------------------------------------------------------

void LightmapSettings::AdoptLoadedScene(std::int32_t sceneHandle)
{
    // A non-additive load makes this manager's contents wholly the new scene's. The ranges are not
    // saved, so they can only be set now that the handle is known.
    m_EnlightenSceneMapping.AssignToScene(sceneHandle);
    if (!m_Lightmaps.empty())
    {
        m_LightmapRanges.clear();
        m_LightmapRanges.push_back(SceneRange{sceneHandle, 0, std::int32_t(m_Lightmaps.size())});
    }
}

LightmapSettings* FindLoadedLightmapSettings(AwakeFromLoadQueue& loadedObjects)
{
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
    {
        for (const AwakeFromLoadQueue::Item& item : loadedObjects.GetBucketItems(bucket))
        {
            // The first match in bucket order is taken; any further settings object in the queue
            // is ignored.
            if (LightmapSettings* settings = ObjectCast<LightmapSettings>(item.object))
                return settings;
        }
    }
    return nullptr;
}

void LightmapSettings::MergeAdditiveScene(std::int32_t sceneHandle, AwakeFromLoadQueue& loadedObjects)
{
    LightmapSettings* loaded = FindLoadedLightmapSettings(loadedObjects);
    LightmapSettings* active = GetLightmapSettingsOrNull();
    // The last test also protects the appends below, which must not read from the lists they
    // extend.
    if (loaded == nullptr || active == nullptr || loaded == active)
        return;
    if (!loaded->m_Lightmaps.empty() || !loaded->m_EnlightenSceneMapping.m_Systems.empty())
    {
        // A difference in mode is only reported: the merge goes on and the active manager keeps
        // its mode.
        if (loaded->GetLightmapsMode() != active->GetLightmapsMode())
        {
            ReportLogEntry(Format("The loaded level has a different lightmaps mode than the current one. Current: %d. "
                                  "Loaded: %d. Will use: %d.",
                                  active->GetLightmapsMode(), loaded->GetLightmapsMode(), active->GetLightmapsMode())
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeWarning, active->GetInstanceID());
        }
        // The sizes must be read before the appends, when they still tell where the loaded entries
        // will start. With 3 lightmaps active, a loaded renderer's index 1 becomes 4.
        const std::uint32_t lightmapOffset = std::uint32_t(active->m_Lightmaps.size());
        const std::uint32_t atlasOffset = std::uint32_t(active->m_EnlightenSceneMapping.m_SystemAtlases.size());
        if (lightmapOffset != 0 || atlasOffset != 0)
        {
            // Only renderers from this load are shifted; those already present refer to entries
            // that do not move.
            for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
            {
                for (const AwakeFromLoadQueue::Item& item : loadedObjects.GetBucketItems(bucket))
                {
                    Renderer* renderer = ObjectCast<Renderer>(item.object);
                    if (renderer == nullptr)
                        continue;
                    BaseRendererData& data = renderer->GetData();
                    data.lightmapIndex = ShiftIndex(data.lightmapIndex, 0, std::int32_t(lightmapOffset));
                    data.lightmapIndexDynamic = ShiftIndex(data.lightmapIndexDynamic, 0, std::int32_t(atlasOffset));
                }
            }
        }
        active->AppendLightmaps(sceneHandle, loaded->m_Lightmaps);
        EnlightenSceneMapping& mapping = loaded->m_EnlightenSceneMapping;
        if (!mapping.m_Systems.empty())
        {
            // Append does not read the ranges of the mapping it takes from, so this only labels
            // the loaded manager's own copy.
            if (mapping.m_SceneRanges.empty())
                mapping.AssignToScene(sceneHandle);
            active->m_EnlightenSceneMapping.Append(sceneHandle, mapping);
        }
    }
    // Probe sets are replaced, not combined: the latest loaded scene that has one wins, and one
    // without leaves the current set in place.
    if (loaded->GetLightProbes() != nullptr)
        active->m_LightProbes = loaded->m_LightProbes;
}

void LightmapSettings::OnSceneLoaded(int sceneHandle, AwakeFromLoadQueue& loadedObjects, int loadMode)
{
    // Modes 1 and 5 load additively.
    if (loadMode == 1 || loadMode == 5)
        MergeAdditiveScene(sceneHandle, loadedObjects);
    else if (LightmapSettings* settings = GetLightmapSettingsOrNull())
        settings->AdoptLoadedScene(sceneHandle);
    // Comes after the merge, so the mapping already includes the new scene.
    if (IEnlighten* gi = GetIEnlighten())
        gi->LoadGIDataForScene(sceneHandle);
}

void LightmapSettings::OnSceneUnloaded(int sceneHandle)
{
    LightmapSettings* active = GetLightmapSettingsOrNull();
    if (active == nullptr)
        return;
    std::uint64_t shiftGI = kNoIndexShift;
    const int range = active->m_EnlightenSceneMapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        shiftGI = active->m_EnlightenSceneMapping.RemoveScene(range);
        if (IEnlighten* gi = GetIEnlighten())
            gi->LoadGIDataFromFolder("");
    }
    const std::uint64_t shiftLM = active->RemoveSceneLightmaps(sceneHandle);
    // Both changes are 0 when the scene had no share or its share was last, which spares the
    // search through all renderers.
    if (IndexShiftChange(shiftGI) == 0 && IndexShiftChange(shiftLM) == 0)
        return;
    dynamic_array<Object*> renderers(kMemTempAlloc);
    FindObjectsOfClassID(Renderer::kClassID, renderers, ObjectOrder::MapOrder);
    for (Object* object : renderers)
    {
        if (object->IsPersistent())
            continue;
        BaseRendererData& data = static_cast<Renderer*>(object)->GetData();
        // lightmapIndex counts in the lightmap list and lightmapIndexDynamic in the system
        // atlases, so each takes its own shift. If just one list changed, the other shift leaves
        // its index alone.
        data.lightmapIndex = ShiftIndex(data.lightmapIndex, IndexShiftFirst(shiftLM), IndexShiftChange(shiftLM));
        data.lightmapIndexDynamic =
            ShiftIndex(data.lightmapIndexDynamic, IndexShiftFirst(shiftGI), IndexShiftChange(shiftGI));
    }
}

void LightmapSettings::CopyMergedStateFrom(const LightmapSettings& source)
{
    // The ranges must travel with the lists they describe, or a later unload would cut out the
    // wrong entries. Probes, mode and GI settings are not copied here.
    m_Lightmaps = source.m_Lightmaps;
    m_LightmapRanges = source.m_LightmapRanges;
    m_EnlightenSceneMapping = source.m_EnlightenSceneMapping;
}

void LightmapSettings::OnActiveSceneChanged(int previousSceneHandle, int newSceneHandle)
{
    // A handle of 0 on either side leaves nothing to hand over.
    if (previousSceneHandle == 0 || newSceneHandle == 0)
        return;
    LightmapSettings* source = SceneLightmapSettings(previousSceneHandle);
    LightmapSettings* destination = SceneLightmapSettings(newSceneHandle);
    if (source == nullptr || destination == nullptr)
        return;
    destination->m_LightProbes = source->m_LightProbes;
    // The merged lists belong to whichever manager is active, so they move on with the switch.
    if (source != destination)
        destination->CopyMergedStateFrom(*source);
    // Taken before the destination changes its record, which may be the
    // same one.
    const dynamic_array<SharedLightmapSettingsData::TextureTriple> triples(source->GetSharedData().realtimeTextureIDs,
                                                                          kMemTempAlloc);
    // Baked ids can be derived again from the copied list. Realtime ids have no such list here and
    // are handed over as they are.
    destination->RebuildLightmapTextureIDs();
    destination->SetRealtimeLightmapTextureIDs(triples.data(), int(triples.size()));
}

void LightmapSettings::RegisterSceneCallbacks(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // UnregisterSceneCallbacks must remove exactly these three handlers, so a new one has to be
    // added in both places.
    callbacks.sceneLoadedAfterWake.Register(&OnSceneLoaded);
    callbacks.sceneUnloading.Register(&OnSceneUnloaded);
    callbacks.activeSceneChange.Register(&OnActiveSceneChanged);
}

void LightmapSettings::UnregisterSceneCallbacks(void*)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneLoadedAfterWake.Unregister(&OnSceneLoaded);
    callbacks.sceneUnloading.Unregister(&OnSceneUnloaded);
    callbacks.activeSceneChange.Unregister(&OnActiveSceneChanged);
}

// Queries ------------------------------------------------------------------------------

LightmapSettings& GetLightmapSettings()
{
    // Needs an existing manager; where there may be none, call GetLightmapSettingsOrNull and test
    // the result.
    return *GetLightmapSettingsOrNull();
}

LightmapSettings* GetLightmapSettingsOrNull()
{
    return static_cast<LightmapSettings*>(GetGlobalManager(ManagerContext::kLightmapSettings));
}

Vector4f GetLightmapDecodeValues(const LightmapSettings& settings)
{
    const dynamic_array<LightmapData>& lightmaps = settings.GetLightmaps();
    if (!lightmaps.empty())
    {
        // The first lightmap speaks for the whole list. If the list is empty or that texture is
        // missing, the values for usage mode 0 and colour space 0 are used.
        if (const Texture* texture =
                ObjectCast<Texture>(DereferenceInstanceID(lightmaps[0].m_Lightmap.GetInstanceID())))
        {
            const int colorSpace = GetActiveColorSpace() == 1 ? texture->GetStoredColorSpace() : 0;
            return GetTextureDecodeValues(texture->GetUsageMode(), colorSpace);
        }
    }
    return GetTextureDecodeValues(0, 0);
}

Vector4f GetRealtimeLightmapDecodeValues(const LightmapSettings&)
{
    // The settings are not consulted: only the second component varies, with the active colour
    // space.
    return Vector4f(5.0f, GetActiveColorSpace() == 1 ? 1.0f : 0.45454547f, 0.0f, 0.0f);
}

// Writes the weights of p0, p1 and p2, which sum to 1 up to rounding; a point outside the triangle
// gets a negative one. For corners (0,0,0), (1,0,0), (0,1,0) and the point (0.25, 0.5, 0) the
// result is 0.25, 0.25, 0.5.
void ComputeTriangleBarycentric(const Vector3f& p0, const Vector3f& p1, const Vector3f& p2, const Vector3f& p,
                                float weights[3])
{
    const Vector3f e1(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z);
    const Vector3f e2(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
    const Vector3f n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    const float ax = std::fabs(n.x);
    const float ay = std::fabs(n.y);
    const float az = std::fabs(n.z);
    // Project onto the plane of the two axes the normal leans on least.
    int a;
    int b;
    float d;
    if (ax >= ay && ax >= az)
    {
        a = 1;
        b = 2;
        d = n.x;
    }
    else if (ay >= az)
    {
        a = 0;
        b = 2;
        // d is twice the signed area of the projected triangle. Taking x before z reverses the
        // orientation, hence the minus sign; without it both weights would change sign.
        d = -n.y;
    }
    else
    {
        a = 0;
        b = 1;
        d = n.z;
    }
    // For a triangle without area d is 0, and the products below become infinite or NaN. The
    // finiteness test further down depends on that, so no separate test for zero is made.
    const float inverse = 1.0f / d;
    const float u = ((p[a] - p1[a]) * (p1[b] - p2[b]) - (p[b] - p1[b]) * (p1[a] - p2[a])) * inverse;
    const float v = ((p[a] - p2[a]) * (p2[b] - p0[b]) - (p[b] - p2[b]) * (p2[a] - p0[a])) * inverse;
    const float w = 1.0f - u - v;
    // A degenerate triangle has no plane: all weight on the first corner.
    if (!std::isfinite(u) || !std::isfinite(v) || !std::isfinite(w))
    {
        weights[0] = 1.0f;
        weights[1] = 0.0f;
        weights[2] = 0.0f;
        return;
    }
    weights[0] = u;
    weights[1] = v;
    weights[2] = w;
}

// Saved form ---------------------------------------------------------------------------

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(7);
    // Reading writes into the record, so it must not be shared by then.
    if constexpr (TransferFunction::kIsReading)
        UnshareSharedData();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    // The member is a bare instance id; this temporary gives it the typed reference that the saved
    // form uses.
    PPtr<LightProbesReference> lightProbes(m_LightProbes);
    transfer.Transfer(lightProbes, "m_LightProbes");
    // Remapping changes the id inside the temporary, so it has to be copied back there as well as
    // on reading.
    if constexpr (TransferFunction::kIsReading || std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        m_LightProbes = lightProbes.GetInstanceID();
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    // The mode lives in the shared record but is passed through a local, so that passes which do
    // not read leave the record alone.
    std::int32_t lightmapsMode = GetSharedData().m_LightmapsMode;
    transfer.Transfer(lightmapsMode, "m_LightmapsMode");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // Stored managers of version 3 and older knew one mode only.
        if (transfer.IsVersionOrOlder(3))
            lightmapsMode = 1;
        GetSharedData().m_LightmapsMode = lightmapsMode;
    }
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");

    // Must follow the transfer of m_GISettings, which would otherwise overwrite the two switches.
    // This branch is not limited to reading, so it unshares the record itself.
    if (transfer.IsVersionOrOlder(1) || GetSharedData().lightingSetupMode == 2)
    {
        UnshareSharedData();
        GetSharedData().lightingSetupMode = 1;
        m_GISettings.m_EnableBakedLightmaps = true;
        m_GISettings.m_EnableRealtimeLightmaps = false;
    }
}

ORVAN_IMPLEMENT_SERIALIZE(LightmapSettings)

void RegisterLightmapSettingsClass()
{
    // The lambdas supply the unused pointer argument: one attaches the scene handlers and the
    // other detaches them.
    RegisterEngineClassCallbacks(
        LightmapSettings::kClassID, &ObjectClass<LightmapSettings>::RegisterRTTI,
        [] { LightmapSettings::RegisterSceneCallbacks(nullptr); }, nullptr,
        [] { LightmapSettings::UnregisterSceneCallbacks(nullptr); });
}
