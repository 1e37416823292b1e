/*
 * Holds the GI data of radiosity systems and probe sets in two maps keyed by hash, from loading
 * the chunks through building work buffers on first request to freeing both together. Loads fill a
 * map entry; a complete system core or probe set also enters a set of new hashes, which
 * CommitNewlyLoaded moves into the selected set. The KeepOnly methods then unload selected hashes
 * that are no longer wanted. Pointers from the Find methods hold until that entry is unloaded or
 * the store is destroyed.
 */
#include "Runtime/GI/Enlighten/RadiosityData.h"

#include "Platform/GIKit/GIKitMemory.h"
#include "Runtime/Core/Containers/GIDataGrid.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"

#include <cstring>
#include <vector>

bool RadiosityData::GetTextureSize(int& width, int& height) const
{
    if (systemCore == nullptr)
        return false;
    GIKit::GetTextureSize(*systemCore, GIKit::kTextureKindAlbedo, width, height);
    // Zero passes as a size; CreateDerivedBuffers still allocates its 16-byte minimum for it.
    return width >= 0 && height >= 0;
}

// Needs the core, the material data and the input workspace. The three kit buffers are made where
// missing, while both texel arrays are made anew on each run. After a failure the pieces that were
// made stay, and a getter whose own piece is still missing tries again on its next call.
bool RadiosityData::CreateDerivedBuffers()
{
    int width = 0, height = 0;
    if (systemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr || !GetTextureSize(width, height))
        return false;
    if (materialWorkspace == nullptr)
        materialWorkspace = GIKit::CreateDynamicMaterialWorkspace(
            *materialData, GIKit::Allocate(GIKit::CalcDynamicMaterialWorkspaceSize(*materialData), 16));
    if (albedoBuffer == nullptr)
        albedoBuffer = GIKit::CreateAlbedoBuffer(*systemCore, GIKit::Allocate(GIKit::CalcAlbedoBufferSize(*systemCore), 16));
    if (emissiveBuffer == nullptr)
        emissiveBuffer = GIKit::CreateEmissiveBuffer(*systemCore, GIKit::Allocate(GIKit::CalcEmissiveBufferSize(*systemCore), 16));
    GIKit::Free(albedoTextureData);
    GIKit::Free(emissiveTextureData);
    // Four bytes per texel, at least 16: a 2x1 system needs 8 and gets 16, a 64x32 one gets 8192.
    const std::size_t bytes = std::max<std::size_t>(std::size_t(width) * std::size_t(height) * 4, 16);
    albedoTextureData = static_cast<std::uint8_t*>(GIKit::Allocate(bytes, 16));
    emissiveTextureData = static_cast<std::uint8_t*>(GIKit::Allocate(bytes, 16));
    if (albedoTextureData != nullptr)
        std::memset(albedoTextureData, 0, bytes);
    if (emissiveTextureData != nullptr)
        std::memset(emissiveTextureData, 0, bytes);
    return materialWorkspace != nullptr && albedoBuffer != nullptr && emissiveBuffer != nullptr && albedoTextureData != nullptr &&
           emissiveTextureData != nullptr;
}

std::uint8_t* RadiosityData::GetAlbedoTextureData()
{
    if (albedoTextureData == nullptr && !CreateDerivedBuffers())
        return nullptr;
    return albedoTextureData;
}

std::uint8_t* RadiosityData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr && !CreateDerivedBuffers())
        return nullptr;
    return emissiveTextureData;
}

GIKit::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    if (albedoBuffer == nullptr && !CreateDerivedBuffers())
        return nullptr;
    return albedoBuffer;
}

GIKit::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    if (emissiveBuffer == nullptr && !CreateDerivedBuffers())
        return nullptr;
    return emissiveBuffer;
}

GIKit::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    if (materialWorkspace == nullptr && !CreateDerivedBuffers())
        return nullptr;
    return materialWorkspace;
}

// Also runs on partly loaded entries, since the chunks of a system arrive through separate load
// calls. The reset at the end leaves no pointer to freed data behind.
void RadiosityData::Release()
{
    ReleaseGIKitObject(inputWorkspace);
    GIKit::Free(visibility);
    ReleaseGIKitObject(systemCore);
    ReleaseGIKitObject(materialData);
    if (rgbxTexture != nullptr)
        rgbxTexture->Release();
    GIDataGrid::Destroy(texelIds);
    // The derived buffers live in kit memory at their own addresses.
    GIKit::Free(materialWorkspace);
    GIKit::Free(albedoBuffer);
    GIKit::Free(emissiveBuffer);
    GIKit::Free(albedoTextureData);
    GIKit::Free(emissiveTextureData);
    *this = RadiosityData();
}

void ProbeSetData::Release()
{
    ReleaseGIKitObject(probeSetCore);
    ProbeSetPositions::Destroy(positions);
    *this = ProbeSetData();
}

// The entries hold raw pointers and have no destructor that frees them, so they are released
// before the maps go.
GIDataStore::~GIDataStore()
{
    for (auto& [hash, data] : m_Systems)
        data.Release();
    for (auto& [hash, data] : m_ProbeSets)
        data.Release();
}

RadiosityData* GIDataStore::FindRadiosityData(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    return it != m_Systems.end() ? &it->second : nullptr;
}

ProbeSetData* GIDataStore::FindProbeSetData(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    return it != m_ProbeSets.end() ? &it->second : nullptr;
}

// Loads into a local first and touches the map on success alone, because m_Systems[hash] inserts a
// blank entry for a new hash. The member pointer selects which field of the entry receives the
// object.
template <class Object, class Loader>
bool GIDataStore::LoadInto(const std::string& folder, const Hash128& hash, Object* RadiosityData::*field, Loader loader)
{
    Object* object = nullptr;
    if (!loader(object, folder, hash))
        return false;
    m_Systems[hash].*field = object;
    return true;
}

bool GIDataStore::LoadSystemInputWorkspace(const std::string& folder, const Hash128& hash)
{
    return LoadInto(folder, hash, &RadiosityData::inputWorkspace,
                    [](auto*& o, const std::string& f, const Hash128& h) { return LoadInputWorkspaceChunk(o, f, h); });
}

bool GIDataStore::LoadSystemVisibility(const std::string& folder, const Hash128& hash)
{
    return LoadInto(folder, hash, &RadiosityData::visibility, LoadVisibilityChunk);
}

bool GIDataStore::LoadSystemMaterialData(const std::string& folder, const Hash128& hash)
{
    return LoadInto(folder, hash, &RadiosityData::materialData, LoadMaterialDataChunk);
}

// The one system load that marks the hash as new; the other three fill their fields without making
// the system selectable. A failed core leaves earlier chunks in place, whereas a later failure
// drops them with the entry.
bool GIDataStore::LoadSystemCore(const std::string& folder, const Hash128& hash)
{
    if (!LoadInto(folder, hash, &RadiosityData::systemCore,
                  [](auto*& o, const std::string& f, const Hash128& h) { return LoadSystemCoreChunk(o, f, h); }))
        return false;
    if (!LoadInto(folder, hash, &RadiosityData::rgbxTexture, LoadRGBXTextureChunk) ||
        !LoadInto(folder, hash, &RadiosityData::texelIds, LoadTexelIdMapChunk))
    {
        UnloadSystem(hash);
        return false;
    }
    m_NewSystems.Add(hash);
    return true;
}

bool GIDataStore::LoadProbeSet(const std::string& folder, const Hash128& hash)
{
    GIKit::RadProbeSetCore* core = nullptr;
    if (!LoadProbeSetCoreChunk(core, folder, hash))
        return false;
    // Stored before the positions are tried, so that the unload on failure finds the core and
    // frees it.
    m_ProbeSets[hash].probeSetCore = core;
    ProbeSetPositions* positions = nullptr;
    if (!LoadProbeSetPositionsChunk(positions, folder, hash))
    {
        UnloadProbeSet(hash);
        return false;
    }
    m_ProbeSets[hash].positions = positions;
    m_NewProbeSets.Add(hash);
    return true;
}

void GIDataStore::UnloadSystem(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    if (it != m_Systems.end())
    {
        it->second.Release();
        m_Systems.erase(it);
    }
    // The hash leaves both sets even when the map had no entry, so that neither set names data the
    // store does not hold.
    m_SelectedSystems.Remove(hash);
    m_NewSystems.Remove(hash);
}

void GIDataStore::UnloadProbeSet(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    if (it != m_ProbeSets.end())
    {
        it->second.Release();
        m_ProbeSets.erase(it);
    }
    m_SelectedProbeSets.Remove(hash);
    m_NewProbeSets.Remove(hash);
}

// Until this runs, new hashes are out of reach of the KeepOnly methods, which compare selected
// hashes only.
void GIDataStore::CommitNewlyLoaded()
{
    m_SelectedSystems.AddAll(m_NewSystems);
    m_NewSystems.Clear();
    m_SelectedProbeSets.AddAll(m_NewProbeSets);
    m_NewProbeSets.Clear();
}

namespace
{
// Returns copies, because the callers unload while walking the result and every unload removes
// from the selected set.
std::vector<Hash128> SelectedButNotWanted(const Hash128SortedSet& selected, const Hash128SortedSet& wanted)
{
    std::vector<Hash128> removals;
    const dynamic_array<Hash128>& have = selected.Elements();
    const dynamic_array<Hash128>& want = wanted.Elements();
    // One pass over two ascending lists, so j never moves back. With have 1, 3, 5 and want 3, 4: 1
    // is listed, 3 matches, and 5 pushes j past the end and is listed.
    std::size_t j = 0;
    for (const Hash128& hash : have)
    {
        while (j < want.size() && want[j] < hash)
            ++j;
        if (j >= want.size() || want[j] != hash)
            removals.push_back(hash);
    }
    return removals;
}
}  // namespace

void GIDataStore::KeepOnlySystems(const Hash128SortedSet& wanted)
{
    // Equal content hashes stand for equal sets and save the walk. A wanted hash that is not
    // selected is ignored here; nothing is loaded.
    if (m_SelectedSystems.GetContentHash() == wanted.GetContentHash())
        return;
    for (const Hash128& hash : SelectedButNotWanted(m_SelectedSystems, wanted))
        UnloadSystem(hash);
}

void GIDataStore::KeepOnlyProbeSets(const Hash128SortedSet& wanted)
{
    if (m_SelectedProbeSets.GetContentHash() == wanted.GetContentHash())
        return;
    for (const Hash128& hash : SelectedButNotWanted(m_SelectedProbeSets, wanted))
        UnloadProbeSet(hash);
}
