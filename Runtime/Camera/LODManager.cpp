/*
 * Picks the levels each LOD group shows to a camera and how far a fade between them has come.
 * ComputeCameraLODResults asks the managers for results; a manager looks up the camera's stored
 * masks and fades, and EvaluateGroups turns each group's distance into a view size that
 * SelectLODLevel compares with the switch sizes. Animated fades continue from the previous mask
 * and fade, so that state has to last from frame to frame. ComputeLODFade turns a group's state
 * into one renderer's value. Bit n of a mask stands for level n; while two levels show, fade is
 * the weight of the finer one.
 */
#include "Runtime/Camera/LODManager.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Pools/VersionedHandlePool.h"
#include "Runtime/Core/Threads/TimeSinceStartup.h"
#include "Runtime/Core/Utilities/InitCleanup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

namespace
{
// A second culling of the same camera within this many seconds (a shadow
// pass of the same frame) reuses the first one's selection.
constexpr double kReuseSeconds = 0.001;

VersionedHandlePool* s_ManagerIDs = nullptr;
LODManager* s_GlobalManager = nullptr;

[[maybe_unused]] int s_Registered =
    RegisterInitCleanupStatic(0, [](void*) { InitializeLODManager(); }, [](void*) { CleanupLODManager(); }, 0, nullptr);

// Made on first use, because the LODManager constructor takes its ID from this pool.
VersionedHandlePool& GetManagerIDPool()
{
    if (s_ManagerIDs == nullptr)
    {
        void* memory = LabelledNew(sizeof(VersionedHandlePool), kMemRenderer, 16, __FILE__, __LINE__);
        s_ManagerIDs = new (memory) VersionedHandlePool(kMemRenderer);
    }
    return *s_ManagerIDs;
}

bool IsAnimatedFade(std::uint32_t setting)
{
    return setting == kLODFadeAnimated || setting == kLODFadeAnimatedBothWays;
}

// An animated cross-fade towards or away from level bit m; false when the
// stored state is not one it moves.
bool AnimatedStep(std::uint32_t pattern, std::uint32_t m, float fadeStep, std::uint8_t& mask, float& fade)
{
    // Without a positive step no fade can advance, so the caller jumps straight to the wanted
    // level, even in mid-fade.
    if (fadeStep <= 0.0f)
        return false;
    const std::uint32_t stored = mask;
    const std::uint32_t finer = m >> 1;
    const std::uint32_t coarser = (m << 1) & 0xFFu;
    // Only this setting animates the way to a coarser level: the finer level's weight falls from 1
    // to 0. With the other one the caller switches at once.
    if (pattern == kLODFadeAnimatedBothWays)
    {
        if (stored == finer)
        {
            mask = std::uint8_t(m | finer);
            fade = 1.0f;
            return true;
        }
        if (stored == (m | finer))
        {
            fade -= fadeStep;
            if (fade <= 0.0f)
            {
                mask = std::uint8_t(m);
                fade = 0.0f;
            }
            return true;
        }
    }
    // Towards a finer level the weight rises instead. With m 1, a stored mask of 2 and a step of
    // 0.25, the calls give mask 3 with fade 0, 0.25, 0.5 and 0.75, then mask 1 with fade 0.
    if (stored == coarser)
    {
        mask = std::uint8_t(m | coarser);
        fade = 0.0f;
        return true;
    }
    if (stored == (m | coarser))
    {
        fade += fadeStep;
        if (fade >= 1.0f)
        {
            mask = std::uint8_t(m);
            fade = 0.0f;
        }
        return true;
    }
    return false;
}

// The group is past its last level (or every level is below the start).
void SelectBeyondLastLevel(const LODGroupRecord& group, int levelCount, float fadeStep, std::uint8_t& mask,
                           float& fade)
{
    // The count is tested first because the index would be -1 for a group without levels.
    if (levelCount == 0 || !IsAnimatedFade(group.fadeSettings[levelCount - 1]))
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    // With eight levels the culled state has no bit of its own in the
    // eight-bit mask: "last and culled" would read as the last level alone
    // and the fade would start again every frame. Such a group is culled at
    // once instead.
    if (levelCount >= 8)
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    // The culled state gets the bit after the last level, so that AnimatedStep sees it as the
    // coarser neighbour and can fade the group back in. With three levels, last is 4 and culled is
    // 8: the mask goes from 4 to 12 while fading, then to 8.
    const std::uint32_t culled = 1u << levelCount;
    const std::uint32_t last = culled >> 1;
    const std::uint8_t culledMask = std::uint8_t(culled);
    const std::uint8_t both = std::uint8_t(last | culled);
    if (fadeStep <= 0.0f)
    {
        mask = culledMask;
        fade = 0.0f;
    }
    else if (mask == std::uint8_t(last))
    {
        mask = both;
        fade = 1.0f;
    }
    else if (mask == both)
    {
        fade -= fadeStep;
        if (fade <= 0.0f)
        {
            mask = culledMask;
            fade = 0.0f;
        }
    }
    else
    {
        // Reached when the group is already culled, or was not showing just its last level, as
        // with a camera's first evaluation: there is nothing to fade out from.
        mask = culledMask;
        fade = 0.0f;
    }
}

int BitCount(std::uint32_t value)
{
    return std::popcount(value);
}
} // namespace

std::uint32_t GetLODStartBit(int startLevel)
{
    // The clamp keeps the shift inside the eight-bit mask: level 3 gives 8, a negative level 1,
    // and 7 or more 128.
    return startLevel <= 7 ? (1u << std::max(startLevel, 0)) : 128u;
}

void SelectLODLevel(const LODGroupRecord& group, int startLevel, std::uint32_t startBit, float viewSize,
                    float fadeStep, std::uint8_t& mask, float& fade)
{
    // A forced mask overrides distance, start level and any fade in progress.
    if (group.forcedMask != 0)
    {
        mask = std::uint8_t(group.forcedMask);
        fade = 0.0f;
        return;
    }
    // Records are data: never read past the eight levels they can hold.
    const int levelCount = int(std::min<std::uint32_t>(group.levelCount, kMaximumLODLevels));
    if (startLevel >= levelCount || viewSize >= group.cullSize)
    {
        SelectBeyondLastLevel(group, levelCount, fadeStep, mask, fade);
        return;
    }
    int level = startLevel;
    std::uint32_t m = startBit;
    // Switch sizes are upper limits, so the first one above viewSize wins; with sizes 10, 20 and
    // 40, a view size of 15 stops at level 1. The negated test also moves on when viewSize is NaN,
    // so such a group ends with mask 0.
    while (level < levelCount && !(group.switchSizes[level] > viewSize))
    {
        ++level;
        m = (m << 1) & 0xFFu;
    }
    if (level == levelCount)
    {
        mask = 0;
        fade = 0.0f;
        return;
    }
    const std::uint32_t setting = group.fadeSettings[level];
    // One stored word serves two purposes: it is either a mode constant or the bits of a float
    // giving the width of the fade zone, so the modes are compared as integers before the width is
    // looked at.
    const float width = std::bit_cast<float>(setting);
    if (setting == kLODFadeContinuous)
    {
        // Here fade is the position within the single shown level, not a blend weight: between
        // limits 10 and 20, a view size of 15 gives 0.5.
        const float lower = level == 0 ? group.fadeBase : group.switchSizes[level - 1];
        mask = std::uint8_t(m);
        fade = (viewSize - lower) / (group.switchSizes[level] - lower);
    }
    else if (IsAnimatedFade(setting))
    {
        if (!AnimatedStep(setting, m, fadeStep, mask, fade))
        {
            mask = std::uint8_t(m);
            fade = 0.0f;
        }
    }
    else if (width > 0.0f)
    {
        // The zone lies just before the switch. With a switch size of 20 and a width of 4, a view
        // size of 17 leaves a distance of 3 and a fade of 0.75, which reaches 0 at the switch.
        const float distance = group.switchSizes[level] - viewSize;
        if (distance < width)
        {
            mask = std::uint8_t(m | (m << 1));
            fade = distance / width;
        }
        else
        {
            mask = std::uint8_t(m);
            fade = 0.0f;
        }
    }
    else
    {
        mask = std::uint8_t(m);
        fade = 0.0f;
    }
}

LODManager::LODManager() : m_Groups(kMemRenderer), m_CameraData(kMemRenderer)
{
    // IDs are pool indices less one, so that they can index the arrays built by
    // GetCameraLODManagers; the destructor adds the one back.
    m_ManagerID = GetManagerIDPool().AllocateIndex() - 1;
    // Record 0 is a placeholder: EvaluateGroups starts at 1, and index 0 keeps mask 0 and fade 0.
    m_Groups.push_back(LODGroupRecord{});
}

LODManager::~LODManager()
{
    while (!m_CameraData.empty())
        FreeCameraData(m_CameraData.size() - 1);
    if (s_ManagerIDs != nullptr)
        s_ManagerIDs->FreeIndex(m_ManagerID + 1);
}

CameraLODData* LODManager::FindOrCreateCameraData(const Camera& camera)
{
    // Cameras are told apart by address alone, so RemoveCameraData has to run before another
    // camera can take the same address and inherit this state.
    for (CameraLODData* data : m_CameraData)
    {
        if (data->camera == &camera)
            return data;
    }
    void* memory = LabelledNew(sizeof(CameraLODData), m_CameraData.get_memory_label(), 16, __FILE__, __LINE__);
    auto* data = new (memory) CameraLODData(m_CameraData.get_memory_label());
    data->camera = &camera;
    // Never evaluated: the first culling evaluates whatever the clock says.
    data->lastEvaluation = -std::numeric_limits<double>::infinity();
    m_CameraData.push_back(data);
    return data;
}

void LODManager::FreeCameraData(std::size_t index)
{
    CameraLODData* data = m_CameraData[index];
    // The last entry fills the gap, so indices do not stay stable across a removal. Freeing the
    // last entry itself works too, since data already holds the pointer.
    m_CameraData[index] = m_CameraData.back();
    m_CameraData.pop_back();
    data->~CameraLODData();
    LabelledDelete(data, m_CameraData.get_memory_label());
}

LODCameraResults LODManager::ComputeCameraLODs(const CameraLODParameters& parameters, const Camera& camera,
                                               float deltaTime)
{
    CameraLODData& data = *FindOrCreateCameraData(camera);
    // Records added after the camera's data was made get state of their own.
    if (data.levelMasks.size() != m_Groups.size())
    {
        data.levelMasks.resize_initialized(m_Groups.size(), 0);
        data.fades.resize_initialized(m_Groups.size(), 0.0f);
    }
    // The pointers lead into the camera's own arrays, so they are taken after the resize, which
    // may move them, and hold until the next resize or the removal of this data.
    const LODCameraResults results{data.levelMasks.data(), data.fades.data(), std::int32_t(m_Groups.size())};
    const double now = GetTimeSinceStartup();
    if (now - data.lastEvaluation <= kReuseSeconds)
        return results;
    data.lastEvaluation = now;
    EvaluateGroups(parameters, deltaTime, data);
    return results;
}

void LODManager::EvaluateGroups(const CameraLODParameters& parameters, float deltaTime, CameraLODData& data) const
{
    const float halfHeight = parameters.orthographic
                                 ? parameters.orthographicSize
                                 : std::tan(parameters.fieldOfView / 360.0f * 2.0f * 3.14159265358979f * 0.5f);
    // The view's height one unit away, divided by the bias. A 60 degree field of view with bias 1
    // gives about 1.155, so a group 10 units away has a view size of 11.55; bias 2 halves that and
    // keeps finer levels for longer. An orthographic view has the same size at every distance.
    const float viewScale = 2.0f * halfHeight / m_LODBias;
    // Capped before the cast, as a larger unsigned value would turn negative and index before the
    // first level.
    const int startLevel = int(std::min<std::uint32_t>(m_MaximumLODLevel, 0x7FFFFFFFu));
    const std::uint32_t startBit = GetLODStartBit(startLevel);
    const float fadeStep = deltaTime / m_CrossFadeDuration;
    data.fades[0] = 0.0f;
    for (std::size_t g = 1; g < m_Groups.size(); ++g)
    {
        const LODGroupRecord& group = m_Groups[g];
        const float viewSize = parameters.orthographic
                                   ? viewScale
                                   : viewScale * Magnitude(group.referencePoint - parameters.position);
        SelectLODLevel(group, startLevel, startBit, viewSize, fadeStep, data.levelMasks[g], data.fades[g]);
    }
}

void LODManager::ExpireCameraData()
{
    const double now = GetTimeSinceStartup();
    for (std::size_t i = 0; i < m_CameraData.size();)
    {
        // The last entry moves into a freed slot, so the slot is looked at again.
        if (now - m_CameraData[i]->lastEvaluation > double(m_CrossFadeDuration))
            FreeCameraData(i);
        else
            ++i;
    }
}

void LODManager::RemoveCameraData(const Camera& camera)
{
    for (std::size_t i = 0; i < m_CameraData.size(); ++i)
    {
        if (m_CameraData[i]->camera == &camera)
        {
            FreeCameraData(i);
            return;
        }
    }
}

void InitializeLODManager()
{
    if (s_GlobalManager != nullptr)
        return;
    (void)GetManagerIDPool();
    void* memory = LabelledNew(sizeof(LODManager), kMemRenderer, 16, __FILE__, __LINE__);
    s_GlobalManager = new (memory) LODManager();
}

void CleanupLODManager()
{
    if (s_GlobalManager != nullptr)
    {
        // The manager goes before the pool, because its destructor gives its ID back to the pool.
        s_GlobalManager->~LODManager();
        LabelledDelete(s_GlobalManager, kMemRenderer);
        s_GlobalManager = nullptr;
    }
    if (s_ManagerIDs != nullptr)
    {
        s_ManagerIDs->~VersionedHandlePool();
        LabelledDelete(s_ManagerIDs, kMemRenderer);
        s_ManagerIDs = nullptr;
    }
}

// Creates the manager if there is none yet, so callers do not depend on the registered start-up
// having run.
LODManager& GetLODManager()
{
    InitializeLODManager();
    return *s_GlobalManager;
}

void GetCameraLODManagers(const Camera& camera, dynamic_array<LODManager*>& out, bool skipModules)
{
    // The optional module that would fill the other slots for the camera
    // (GetIOptionalModuleA) never registers in this system.
    (void)camera;
    (void)skipModules;
    LODManager& global = GetLODManager();
    const std::uint32_t slots = GetManagerIDPool().GetSlotCount();
    // One slot per possible manager ID, which is one less than its pool index. Slots without a
    // manager stay null, and callers have to skip them.
    out.resize_initialized(slots > 1 ? slots - 1 : 1, nullptr);
    std::fill(out.begin(), out.end(), nullptr);
    out[global.GetManagerID()] = &global;
}

void ComputeCameraLODResults(const Camera& camera, const CameraLODParameters& parameters, float deltaTime,
                             dynamic_array<LODCameraResults>& out)
{
    dynamic_array<LODManager*> managers(kMemTempAlloc);
    GetCameraLODManagers(camera, managers, false);
    out.resize_initialized(managers.size(), LODCameraResults{});
    for (std::size_t i = 0; i < managers.size(); ++i)
    {
        out[i] = LODCameraResults{};
        if (managers[i] == nullptr)
            continue;
        out[i] = managers[i]->ComputeCameraLODs(parameters, camera, deltaTime);
        // Evaluating first renews this camera's time stamp; the sweep frees the arrays of stale
        // cameras, and out[i] points into this camera's.
        managers[i]->ExpireCameraData();
    }
}

void RemoveCameraLODData(const Camera& camera)
{
    dynamic_array<LODManager*> managers(kMemTempAlloc);
    GetCameraLODManagers(camera, managers, true);
    for (LODManager* manager : managers)
    {
        if (manager != nullptr)
            manager->RemoveCameraData(camera);
    }
}

// Expects results to be the array filled by ComputeCameraLODResults, whose positions are manager
// IDs, and entry.lodManagerIndex to lie within it.
float ComputeLODFade(const LODCameraResults* results, const RendererSceneEntry& entry)
{
    if (entry.lodMask == 0 || results == nullptr)
        return 0.0f;
    const LODCameraResults& manager = results[entry.lodManagerIndex];
    if (entry.lodGroupIndex >= manager.groupCount)
        return 0.0f;
    const std::uint32_t shown = manager.levelMasks[entry.lodGroupIndex];
    const float fade = manager.fades[entry.lodGroupIndex];
    const int shownCount = BitCount(shown);
    // With one level shown, the position within it is returned negated, which keeps it apart from
    // the positive cross-fade values below.
    if (shownCount == 1)
        return fade >= 0.0f ? -fade : 0.0f;
    // A renderer that belongs to both shown levels is drawn whole rather than faded against
    // itself. An empty mask also ends here.
    if ((entry.lodMask & shown) == shown || shownCount > 2)
        return 0.0f;
    // Isolates the lowest set bit, which is the finer level. With shown 6 and fade 0.25, a
    // renderer of level 1 gets 0.25 and one of level 2 gets 0.75, so the two weights add up to 1.
    const std::uint32_t finer = shown & (~shown + 1u);
    float value = (entry.lodMask & finer) != 0 ? fade : 1.0f - fade;
    // Kept off 0, 0.5 and 1, which the shaders read as "no cross-fade".
    if (value <= 0.5f)
        value = std::clamp(value, 0.0001f, 0.4999f);
    else
        value = std::clamp(value, 0.5001f, 0.9999f);
    return value;
}

LODMembership GetRendererLODMembership(const LODGroupRenderers& group, std::int32_t rendererInstanceID)
{
    LODMembership membership;
    membership.groupIndex = group.groupIndex;
    for (int level = 0; level < kMaximumLODLevels; ++level)
    {
        const std::int32_t* ids = group.levelRenderers[level];
        const int count = group.levelRendererCounts[level];
        // The search does not stop at the first match, since a renderer may be listed in several
        // levels: levels 0 and 2 add the bits 1 and 4.
        if (ids != nullptr && std::find(ids, ids + count, rendererInstanceID) != ids + count)
            membership.levelMask |= 1u << level;
    }
    return membership;
}
