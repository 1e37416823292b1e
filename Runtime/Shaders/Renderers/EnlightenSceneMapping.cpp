/*
 * Maps renderers to the systems, atlases and terrain chunks of realtime global-illumination data,
 * with records that refer to each other by array index. Reading restores the arrays, IsValid
 * checks their indices and BuildRendererLookup derives the sorted table FindRendererInformation
 * searches. AssignToScene labels the whole mapping as one scene's. Append adds another mapping
 * behind it with its indices raised, and RemoveScene cuts one scene's block out and lowers the
 * indices behind it. Both rely on each scene's entries lying together, in the order of
 * m_SceneRanges.
 */
#include "Runtime/Shaders/Renderers/EnlightenSceneMapping.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialization/SerializeMathTraits.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>

// A linear search shared by the mapping's ranges and the lightmap ranges of LightmapSettings; with
// duplicate handles the earliest range wins.
int FindSceneRange(const dynamic_array<SceneRange>& ranges, std::int32_t sceneHandle)
{
    for (std::size_t i = 0; i < ranges.size(); ++i)
    {
        if (ranges[i].sceneHandle == sceneHandle)
            return int(i);
    }
    return -1;
}

// Saved forms --------------------------------------------------------------------------

template <class TransferFunction>
void EnlightenRendererInformation::Transfer(TransferFunction& transfer)
{
    // One body serves both writing and reading, so the order and names of the fields cannot differ
    // between the two.
    transfer.Transfer(renderer, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template <class TransferFunction>
void EnlightenSystemInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template <class TransferFunction>
void EnlightenSystemAtlasInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template <class TransferFunction>
void EnlightenTerrainChunksInformation::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template <class TransferFunction>
void EnlightenSceneMapping::Transfer(TransferFunction& transfer)
{
    // m_SceneRanges and m_RendererLookup are left out: ranges come from AssignToScene or Append,
    // the lookup from BuildRendererLookup. The check waits until all arrays are read, because
    // their indices point into one another.
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
    if constexpr (TransferFunction::kIsReading)
        CheckAfterRead();
}

// The template bodies live in this source file, so each visitor type that other sources use must
// be instantiated here; a visitor left off the list fails at link time.
#define ORVAN_INSTANTIATE_MAPPING_TRANSFER(Visitor)                        \
    template void EnlightenSceneMapping::Transfer(Visitor&);               \
    template void EnlightenRendererInformation::Transfer(Visitor&);        \
    template void EnlightenSystemInformation::Transfer(Visitor&);          \
    template void EnlightenSystemAtlasInformation::Transfer(Visitor&);     \
    template void EnlightenTerrainChunksInformation::Transfer(Visitor&);
ORVAN_INSTANTIATE_MAPPING_TRANSFER(StreamWriteTransfer)
ORVAN_INSTANTIATE_MAPPING_TRANSFER(StreamReadTransfer)
ORVAN_INSTANTIATE_MAPPING_TRANSFER(ReferenceRemapTransfer)
ORVAN_INSTANTIATE_MAPPING_TRANSFER(TypeTreeBuildTransfer)
ORVAN_INSTANTIATE_MAPPING_TRANSFER(StreamReadSwapTransfer)
ORVAN_INSTANTIATE_MAPPING_TRANSFER(TypeTreeReadTransfer)
#undef ORVAN_INSTANTIATE_MAPPING_TRANSFER

bool EnlightenSceneMapping::IsValid() const
{
    const std::uint64_t renderers = m_Renderers.size();
    const std::int64_t systems = std::int64_t(m_Systems.size());
    const std::int64_t atlases = std::int64_t(m_SystemAtlases.size());
    for (const EnlightenRendererInformation& renderer : m_Renderers)
    {
        if (renderer.systemId < 0 || renderer.systemId >= systems)
            return false;
    }
    for (const EnlightenSystemInformation& system : m_Systems)
    {
        // The sum is taken in 64 bits because it could wrap in 32: index 0xFFFFFFFF with size 1
        // would become 0 and pass. A system without renderers may have rendererIndex equal to the
        // array size.
        if (std::uint64_t(system.rendererIndex) + system.rendererSize > renderers)
            return false;
        if (system.atlasIndex < 0 || system.atlasIndex >= atlases)
            return false;
    }
    for (const EnlightenSystemAtlasInformation& atlas : m_SystemAtlases)
    {
        if (atlas.firstSystemId < 0 || atlas.firstSystemId >= systems)
            return false;
    }
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (chunks.firstSystemId < 0 || chunks.firstSystemId >= systems)
            return false;
    }
    return true;
}

void EnlightenSceneMapping::CheckAfterRead()
{
    // The queries index with these values unchecked: a damaged file must
    // not make them read outside the arrays.
    if (!IsValid())
    {
        ReportLogEntry("EnlightenSceneMapping: the stored indices point outside the mapping; the mapping is cleared",
                       0, __FILE__, __LINE__, kLogModeError, 0);
        Clear();
    }
    // Runs after a clear too, so the lookup matches the arrays whichever way the check went.
    BuildRendererLookup();
}

void EnlightenSceneMapping::Clear()
{
    m_Renderers.clear();
    m_Systems.clear();
    m_Probesets.clear();
    m_SceneRanges.clear();
    m_SystemAtlases.clear();
    m_TerrainChunks.clear();
    m_RendererLookup.clear();
}

// Queries ---------------------------------------------------------------------------------

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(std::int32_t rendererInstanceID) const
{
    // A binary search, so it depends on the order BuildRendererLookup leaves. lower_bound gives
    // the first id not below the key, hence the second test for equality. The returned pointer
    // goes into m_Renderers and must not be kept across Append, RemoveScene or Clear.
    auto found = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), rendererInstanceID,
                                  [](const std::pair<std::int32_t, std::int32_t>& entry, std::int32_t key) {
                                      return entry.first < key;
                                  });
    if (found == m_RendererLookup.end() || found->first != rendererInstanceID)
        return nullptr;
    return &m_Renderers[std::size_t(found->second)];
}

Hash128 EnlightenSceneMapping::GetInputSystemHash(std::int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* renderer = FindRendererInformation(rendererInstanceID);
    if (renderer == nullptr)
        return Hash128();
    // systemId is used without a bounds check: IsValid has vetted it after reading, and Append and
    // RemoveScene keep it in step with m_Systems.
    return m_Systems[std::size_t(renderer->systemId)].inputSystemHash;
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemRenderer(int systemIndex) const
{
    if (systemIndex < 0 || std::size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const std::size_t index = m_Systems[std::size_t(systemIndex)].rendererIndex;
    // The bound matters for a system without renderers at the end of the list, whose rendererIndex
    // may equal the array size.
    return index < m_Renderers.size() ? &m_Renderers[index] : nullptr;
}

int EnlightenSceneMapping::GetSystemRendererCount(int systemIndex) const
{
    if (systemIndex < 0 || std::size_t(systemIndex) >= m_Systems.size())
        return 0;
    return int(m_Systems[std::size_t(systemIndex)].rendererSize);
}

int EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    // The first match wins when several systems share a hash.
    for (std::size_t i = 0; i < m_Systems.size(); ++i)
    {
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int(i);
    }
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int index = FindSystemIndex(inputSystemHash);
    return index >= 0 ? &m_Systems[std::size_t(index)] : nullptr;
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(
    const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || std::size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[std::size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const Hash128& inputSystemHash) const
{
    // An unknown hash gives a null system, which the other overload turns into a null atlas.
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

void EnlightenSceneMapping::GetRadiositySystemHashes(std::vector<Hash128>& out) const
{
    // Position i in the result is system index i; earlier contents of out are overwritten.
    out.resize(m_Systems.size());
    for (std::size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::GetProbesetHashes(std::vector<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

int EnlightenSceneMapping::FindSceneRange(std::int32_t sceneHandle) const
{
    // The leading :: is needed, since the member hides the free function of the same name.
    return ::FindSceneRange(m_SceneRanges, sceneHandle);
}

std::int32_t EnlightenSceneMapping::FirstRendererOfSystem(int systemIndex) const
{
    const EnlightenRendererInformation* renderer = GetSystemRenderer(systemIndex);
    return renderer != nullptr ? renderer->renderer.GetInstanceID() : 0;
}

bool EnlightenSceneMapping::FindTerrainChunks(std::int32_t terrainInstanceID, int& firstSystem, int& chunksX,
                                              int& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // A terrain is recognised by the first renderer of its first chunk's system. The outputs
        // are written on a match only.
        if (FirstRendererOfSystem(chunks.firstSystemId) != terrainInstanceID)
            continue;
        firstSystem = chunks.firstSystemId;
        chunksX = chunks.numChunksInX;
        chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int& chunksX, int& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // A negative firstSystemId becomes a huge unsigned value, so the one comparison rejects
        // both ends. Only the hash of the terrain's first chunk matches here, not those of its
        // later chunks.
        const std::size_t first = std::size_t(chunks.firstSystemId);
        if (first >= m_Systems.size() || !(m_Systems[first].inputSystemHash == inputSystemHash))
            continue;
        chunksX = chunks.numChunksInX;
        chunksY = chunks.numChunksInY;
        return true;
    }
    return false;
}

bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(std::int32_t terrainInstanceID, const Hash128& inputSystemHash,
                                                       Vector4f& scaleOffset) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        if (FirstRendererOfSystem(chunks.firstSystemId) != terrainInstanceID)
            continue;
        const int x = chunks.numChunksInX;
        const int y = chunks.numChunksInY;
        if (x <= 0 || y <= 0)
            continue;
        const std::int64_t count = std::int64_t(x) * y;
        for (std::int64_t j = 0; j < count; ++j)
        {
            // A terrain's chunks are consecutive systems. IsValid vets only the first of them, so
            // the end of m_Systems is tested here.
            const std::int64_t system = std::int64_t(chunks.firstSystemId) + j;
            if (system >= std::int64_t(m_Systems.size()))
                break;
            if (!(m_Systems[std::size_t(system)].inputSystemHash == inputSystemHash))
                continue;
            // Chunks are numbered along x first. With 4 by 2 chunks, j = 5 is column 1 of row 1:
            // scale (0.25, 0.5), offset (0.25, 0.5).
            scaleOffset = Vector4f(1.0f / float(x), 1.0f / float(y), float(j % x) / float(x), float(j / x) / float(y));
            return true;
        }
    }
    return false;
}

Vector4f EnlightenSceneMapping::GetRendererScaleOffset(const BaseRenderer* renderer,
                                                       const EnlightenRendererInformation& entry) const
{
    const Vector4f& st = entry.dynamicLightmapSTInSystem;
    if (renderer == nullptr || renderer->GetStaticBatchMeshID() == 0)
        return st;
    // A combined mesh already carries the renderer's own dynamic tiling in
    // its lightmap coordinates: divide it out.
    const Vector4f& own = renderer->GetData().lightmapSTDynamic;
    // Solves for the transform that, applied after own, equals st. With st.x 0.5, st.z 0.25, own.x
    // 0.25 and own.z 0.5 it gives scale 2 and offset -0.75: coordinate 1 is stored as 0.75 and
    // maps to 0.75, as st alone would map it. own.x and own.y must not be zero.
    return Vector4f(st.x / own.x, st.y / own.y, st.z - st.x * own.z / own.x, st.w - st.y * own.w / own.y);
}

// Changes ---------------------------------------------------------------------------------

void EnlightenSceneMapping::BuildRendererLookup()
{
    m_RendererLookup.clear();
    m_RendererLookup.reserve(m_Renderers.size());
    for (std::size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back(std::make_pair(std::int32_t(m_Renderers[i].renderer.GetInstanceID()), std::int32_t(i)));
    // The stable sort keeps equal ids in array order, so unique retains the lowest index. Ids 7,
    // 3, 7 give (3,1), (7,0), (7,2) and then (3,1), (7,0): an earlier renderer wins over one
    // appended later.
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto last = std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; });
    m_RendererLookup.resize_uninitialized(std::size_t(last - m_RendererLookup.begin()));
}

void EnlightenSceneMapping::AssignToScene(std::int32_t sceneHandle)
{
    m_SceneRanges.clear();
    // A mapping without systems gets no range, so FindSceneRange reports -1 for its scene.
    if (!m_Systems.empty())
        m_SceneRanges.push_back(SceneRange{sceneHandle, 0, std::int32_t(m_Systems.size())});
}

void EnlightenSceneMapping::Append(std::int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // The sizes before anything is added are the offsets for the incoming indices: with 3 systems
    // present, an incoming systemId 1 becomes 4. The loops change copies, as other stays
    // untouched. other must not be this mapping, since the arrays grow while other's are walked.
    const std::uint32_t a = std::uint32_t(m_Renderers.size());
    const std::int32_t b = std::int32_t(m_Systems.size());
    const std::int32_t c = std::int32_t(m_SystemAtlases.size());
    m_SceneRanges.push_back(SceneRange{sceneHandle, b, std::int32_t(other.m_Systems.size())});
    for (EnlightenRendererInformation renderer : other.m_Renderers)
    {
        renderer.systemId += b;
        m_Renderers.push_back(renderer);
    }
    for (EnlightenSystemInformation system : other.m_Systems)
    {
        system.rendererIndex += a;
        system.atlasIndex += c;
        m_Systems.push_back(system);
    }
    for (EnlightenSystemAtlasInformation atlas : other.m_SystemAtlases)
    {
        atlas.firstSystemId += b;
        m_SystemAtlases.push_back(atlas);
    }
    for (EnlightenTerrainChunksInformation chunks : other.m_TerrainChunks)
    {
        chunks.firstSystemId += b;
        m_TerrainChunks.push_back(chunks);
    }
    BuildRendererLookup();
}

namespace
{
template <class T>
void EraseRange(dynamic_array<T>& array, std::size_t first, std::size_t last)
{
    // Clamping makes a reversed or out-of-range span erase less or nothing. Erasing 1 to 3 from
    // five elements moves the last two to positions 1 and 2 and leaves three.
    first = std::min(first, array.size());
    last = std::min(std::max(last, first), array.size());
    std::copy(array.begin() + last, array.end(), array.begin() + first);
    array.resize_uninitialized(array.size() - (last - first));
}
} // namespace

std::uint64_t EnlightenSceneMapping::RemoveScene(int rangeIndex)
{
    if (rangeIndex < 0 || std::size_t(rangeIndex) >= m_SceneRanges.size())
        return kNoIndexShift;
    const bool wasLast = std::size_t(rangeIndex) + 1 == m_SceneRanges.size();
    // Copied, because the entry itself is erased further down.
    const SceneRange range = m_SceneRanges[std::size_t(rangeIndex)];
    const std::int32_t f = range.first;
    const std::int32_t n = range.count;

    std::uint32_t r0 = 0;
    std::uint32_t r1 = 0;
    // Without systems the range owns no atlas.
    std::int32_t amin = 0;
    std::int32_t amax = -1;
    if (n > 0)
    {
        // Starting values that any real atlas index replaces. The renderer span needs only the
        // first and last system, as renderers are stored in system order; atlas indices need not
        // ascend, so every system is looked at.
        amin = std::int32_t(m_SystemAtlases.size());
        amax = 0;
        const EnlightenSystemInformation& firstSystem = m_Systems[std::size_t(f)];
        const EnlightenSystemInformation& lastSystem = m_Systems[std::size_t(f + n - 1)];
        r0 = firstSystem.rendererIndex;
        r1 = lastSystem.rendererIndex + lastSystem.rendererSize;
        for (std::int32_t s = f; s < f + n; ++s)
        {
            amin = std::min(amin, m_Systems[std::size_t(s)].atlasIndex);
            amax = std::max(amax, m_Systems[std::size_t(s)].atlasIndex);
        }
    }
    // Atlases 2 and 3 give a count of 2. Without systems it is 0, and the erasures and shifts
    // below change nothing but the range list.
    const std::int32_t atlasCount = amax + 1 - amin;

    EraseRange(m_Renderers, r0, r1);
    EraseRange(m_Systems, std::size_t(f), std::size_t(f + n));
    EraseRange(m_SceneRanges, std::size_t(rangeIndex), std::size_t(rangeIndex) + 1);
    EraseRange(m_SystemAtlases, std::size_t(amin), std::size_t(amax + 1));

    // After the erasure, r0 is where the first renderer behind the removed block now sits, so all
    // from there on move down. The loops below work the same way.
    for (std::size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (std::size_t i = std::size_t(f); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= r1 - r0;
        m_Systems[i].atlasIndex -= atlasCount;
    }
    for (std::size_t i = std::size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].first -= n;
    for (std::size_t i = std::size_t(amin); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_TerrainChunks.size(); ++i)
    {
        EnlightenTerrainChunksInformation chunks = m_TerrainChunks[i];
        // A chunk group goes with its first system. Survivors are packed in place; kept never
        // passes i, so no unread entry is overwritten.
        if (chunks.firstSystemId >= f && chunks.firstSystemId < f + n)
            continue;
        if (chunks.firstSystemId >= f + n)
            chunks.firstSystemId -= n;
        m_TerrainChunks[kept++] = chunks;
    }
    m_TerrainChunks.resize_uninitialized(kept);
    BuildRendererLookup();

    if (wasLast)
        return kNoIndexShift;
    // For removed atlases 2 and 3 this packs first 4 and change -2: a renderer using atlas 5 must
    // then use 3.
    return PackIndexShift(std::uint32_t(amax + 1), -atlasCount);
}
