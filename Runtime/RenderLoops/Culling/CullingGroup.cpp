/*
 * Tests the bounding spheres of registered culling groups against a camera and reports the changes
 * to script. All groups' spheres are shared out over a few jobs, which write one state byte per
 * sphere holding its distance band and a visible bit. After the jobs have finished, the main
 * thread compares these bytes with the previous ones and sends the differences as events. Groups
 * sit in the manager's unordered array and remember their index there. A group abandoned to the
 * finalizer is queued and destroyed on the main thread when no culling job runs.
 */
#include "Runtime/RenderLoops/Culling/CullingGroup.h"

#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Scripting/CoreScriptingClasses.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/RenderLoops/Culling/OcclusionCulling.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/RenderLoops/Culling/TransformLookup.h"

#include <xmmintrin.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// Size of the fixed job table in the header. The job count used for scheduling indexes that table
// and so must not exceed it.
constexpr int kMaxCullingGroupJobs = 16;

// What the jobs need of one group, gathered before they start. The pointers lead into the group's
// own arrays, so the group must be neither resized nor destroyed until the jobs are done.
struct CullingGroupJobRecord
{
    const BoundingSphere* spheres;
    std::int32_t firstSubRange;
    std::int32_t subRangeCount;
    Vector3f referencePoint;
    const CullingDistanceThreshold* thresholds;
    std::int32_t mode;
    std::int64_t bandCount;
    bool hideBeyondLastBand;
    std::uint8_t* states;
};

// A run of neighbouring spheres of one group; start counts from that group's first sphere.
struct CullingGroupSubRange
{
    std::int64_t start;
    std::int64_t count;
};

// A job's runs lie next to each other in subRanges, so the first index and a count describe them
// all.
struct CullingGroupJobEntry
{
    std::int64_t firstSubRange;
    std::int64_t subRangeCount;
};

// Shared by all jobs of one culling, which only read it, and freed by the cleanup callback. It
// points to the caller's parameters and occlusion flag instead of copying them, so both must live
// until the jobs end.
struct alignas(16) CullingGroupJobHeader
{
    const SceneCullingParameters* parameters = nullptr;
    void* occlusionData = nullptr;
    const bool* useOcclusionCulling = nullptr;
    CullingGroupJobRecord* records = nullptr;
    // Runs parallel to subRanges: owners[k] is the index of the group that run k belongs to.
    dynamic_array<std::int32_t> owners{kMemTempJobAlloc};
    dynamic_array<CullingGroupSubRange> subRanges{kMemTempJobAlloc};
    CullingGroupJobEntry jobs[kMaxCullingGroupJobs] = {};
};

CullingGroupManager* s_Manager = nullptr;
// Static initialisation registers the callbacks that create the manager and tear it down.
int s_ManagerRegistered = RegisterInitCleanupStatic(
    0, [](void*) { InitializeCullingGroupManager(); }, [](void*) { CleanupCullingGroupManager(); }, 0, nullptr);

void CullSpheresAgainstOcclusionOrPlanes(const CullingGroupJobHeader& header, const BoundingSphere* spheres,
                                         std::uint8_t* states, int count)
{
    OcclusionCullingModule* module = GetOcclusionCullingModule();
    // The flag is read through the pointer when the job runs, while occlusionData was taken at
    // scheduling time and only if the flag was set then.
    if (module != nullptr && header.useOcclusionCulling != nullptr && *header.useOcclusionCulling)
        module->CullSpheres(header.occlusionData, spheres, states, count);
    else
        CullSpheresAgainstPlanes(*header.parameters, spheres, states, count);
}

// Runs of different jobs never overlap, so jobs may write into the same group's state array
// without a lock.
void CullingGroupJob(void* userData, unsigned jobIndex)
{
    const CullingGroupJobHeader& header = *static_cast<const CullingGroupJobHeader*>(userData);
    const CullingGroupJobEntry& entry = header.jobs[jobIndex];
    for (std::int64_t k = entry.firstSubRange; k < entry.firstSubRange + entry.subRangeCount; ++k)
    {
        const CullingGroupJobRecord& record = header.records[header.owners[std::size_t(k)]];
        const CullingGroupSubRange& range = header.subRanges[std::size_t(k)];
        const BoundingSphere* spheres = record.spheres + range.start;
        std::uint8_t* states = record.states + range.start;
        const int count = int(range.count);
        switch (record.mode)
        {
        // Drops the visible bit and leaves the other bits of the state as they are.
        case kCullingGroupClearVisibility:
            for (int i = 0; i < count; ++i)
                states[i] &= std::uint8_t(~kCullingGroupVisibleBit);
            break;
        case kCullingGroupVisibility:
            CullSpheresAgainstOcclusionOrPlanes(header, spheres, states, count);
            break;
        case kCullingGroupDistanceBands:
            // Writes the whole byte, so the visible bit ends up clear without further work.
            ComputeSphereDistanceBands(spheres, states, count, record.referencePoint, record.thresholds,
                                       int(record.bandCount));
            break;
        default:
            // The bands must come first, since computing them overwrites the whole byte and would
            // erase a visible bit set before.
            ComputeSphereDistanceBands(spheres, states, count, record.referencePoint, record.thresholds,
                                       int(record.bandCount));
            CullSpheresAgainstOcclusionOrPlanes(header, spheres, states, count);
            break;
        }
        // A band equal to the threshold count lies past the last threshold. With two thresholds
        // the bands are 0, 1 and 2, and spheres in band 2 lose their visible bit here, whatever
        // the culling found.
        if (record.hideBeyondLastBand)
            for (int i = 0; i < count; ++i)
                if ((states[i] & kCullingGroupBandMask) >= record.bandCount)
                    states[i] &= std::uint8_t(~kCullingGroupVisibleBit);
    }
}

// Runs after the last job, or directly when there was nothing to schedule. The records are raw
// memory and freed by hand; the destructor takes care of the two arrays.
void CullingGroupJobCleanup(void* userData)
{
    CullingGroupJobHeader* header = static_cast<CullingGroupJobHeader*>(userData);
    LabelledFree(header->records, kMemTempJobAlloc);
    header->~CullingGroupJobHeader();
    LabelledFree(header, kMemTempJobAlloc);
}

// The script receives a bare pointer to the events, which are valid only during the call because
// the caller reuses and then frees their storage.
void InvokeSendEvents(CullingGroup& group, const CullingGroupEvent* events, int count)
{
    ScriptingInvocation invocation(GetCoreScriptingClasses().m_CullingGroupSendEvents);
    invocation.m_Arguments.AddObject(GetGCHandleTarget(group.m_ManagedHandle));
    invocation.m_Arguments.AddPointer(const_cast<CullingGroupEvent*>(events));
    invocation.m_Arguments.AddInt(count);
    invocation.InvokeDefault();
}

// Detaches the native group from its script object. Whoever comes second, a repeated Dispose or a
// finalizer after it, finds null and does nothing.
CullingGroup* TakeScriptGroup(ScriptingObjectPtr self)
{
    CullingGroup* group = static_cast<CullingGroup*>(GetCachedPtrFromScriptingObject(self));
    if (group != nullptr)
        SetCachedPtrOnScriptingObject(self, nullptr);
    return group;
}
}

// --- CullingGroup ------------------------------------------------------------

CullingGroup::CullingGroup()
    : m_States(kMemCulling)
    , m_PreviousStates(kMemCulling)
    , m_Thresholds(kMemCulling)
{
}

CullingGroup::~CullingGroup()
{
    // The manager keeps plain pointers, so the group has to unlink itself before its memory goes.
    // During shutdown the manager may already be gone.
    if (m_ManagerIndex != -1 && s_Manager != nullptr)
        s_Manager->Remove(*this);
    if (m_ScriptHandle != 0)
        FreeGCHandle(m_ScriptHandle);
    if (m_ManagedHandle != 0)
        FreeGCHandle(m_ManagedHandle);
}

void CullingGroup::SetBoundingSpheres(BoundingSphere* spheres, int count)
{
    // The spheres are borrowed, not copied: the array has to stay valid while the group is culled.
    m_Spheres = spheres;
    m_SphereCount = std::max(count, 0);
    // Both state arrays keep the length of the sphere array, because the jobs and SendEvents index
    // them by sphere. A negative count is treated as none.
    m_States.resize_initialized(std::size_t(m_SphereCount), 0);
    m_PreviousStates.resize_initialized(std::size_t(m_SphereCount), 0);
}

void CullingGroup::SetDistanceThresholds(const float* thresholds, int count)
{
    m_Thresholds.resize_uninitialized(std::size_t(std::max(count, 0)));
    // Each threshold is stored four times so the vector loop can load it as it is; the scalar loop
    // reads the first copy. The values are later compared with squared distance minus squared
    // radius.
    for (int i = 0; i < count; ++i)
        std::fill_n(m_Thresholds[std::size_t(i)].value, 4, thresholds[i]);
}

// A transform that is set and still found wins over the stored point. Scheduling calls this before
// the jobs start, so the jobs never look up a transform.
Vector3f CullingGroup::GetReferencePoint() const
{
    Vector3f position;
    if (m_ReferenceTransform != 0 && FindTransformPosition(m_ReferenceTransform, position))
        return position;
    return m_ReferencePoint;
}

// --- Tests of one run of spheres ---------------------------------------------

void CullSpheresAgainstPlanes(const SceneCullingParameters& parameters, const BoundingSphere* spheres,
                              std::uint8_t* states, int count)
{
    for (int i = 0; i < count; ++i)
    {
        Sphere sphere;
        sphere.center = spheres[i].position;
        sphere.radius = spheres[i].radius;
        // Changes the visible bit alone, which lets a band computed earlier survive in the same
        // byte.
        if (IntersectSpherePackedPlanes(sphere, parameters.preparedPlanes, parameters.preparedPlaneCount))
            states[i] |= kCullingGroupVisibleBit;
        else
            states[i] &= std::uint8_t(~kCullingGroupVisibleBit);
    }
}

// A sphere's band is the number of thresholds that its squared distance less its squared radius
// exceeds. At distance 5 with radius 3 that is 25 - 9 = 16, so thresholds 9 and 25 give band 1.
// The whole state byte is replaced.
void ComputeSphereDistanceBands(const BoundingSphere* spheres, std::uint8_t* states, int count,
                                const Vector3f& referencePoint, const CullingDistanceThreshold* thresholds,
                                int thresholdCount)
{
    // Relies on a sphere being four packed floats: x, y, z and radius.
    const float* raw = reinterpret_cast<const float*>(spheres);
    const __m128 px = _mm_set1_ps(referencePoint.x);
    const __m128 py = _mm_set1_ps(referencePoint.y);
    const __m128 pz = _mm_set1_ps(referencePoint.z);
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        __m128 x = _mm_loadu_ps(raw + i * 4);
        __m128 y = _mm_loadu_ps(raw + i * 4 + 4);
        __m128 z = _mm_loadu_ps(raw + i * 4 + 8);
        __m128 r = _mm_loadu_ps(raw + i * 4 + 12);
        // Turns four spheres stored one after another into one register each of x, y, z and
        // radius.
        _MM_TRANSPOSE4_PS(x, y, z, r);
        const __m128 dx = _mm_sub_ps(x, px);
        const __m128 dy = _mm_sub_ps(y, py);
        const __m128 dz = _mm_sub_ps(z, pz);
        const __m128 t = _mm_sub_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)), _mm_mul_ps(r, r));
        __m128i bands = _mm_setzero_si128();
        // A true comparison sets all bits of its lane, which is -1 as an integer, so subtracting
        // it adds one to that lane's band. The aligned load needs thresholds on 16-byte
        // boundaries.
        for (int k = 0; k < thresholdCount; ++k)
            bands = _mm_sub_epi32(bands, _mm_castps_si128(_mm_cmpgt_ps(t, _mm_load_ps(thresholds[k].value))));
        alignas(16) std::int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), bands);
        for (int lane = 0; lane < 4; ++lane)
            states[i + lane] = std::uint8_t(lanes[lane]);
    }
    // Handles the last one to three spheres. Formula and strict comparison must match the vector
    // loop, or a sphere's band would depend on its place in the array.
    for (; i < count; ++i)
    {
        const Vector3f d = spheres[i].position - referencePoint;
        const float t = d.x * d.x + d.y * d.y + d.z * d.z - spheres[i].radius * spheres[i].radius;
        int band = 0;
        for (int k = 0; k < thresholdCount; ++k)
            band += t > thresholds[k].value[0] ? 1 : 0;
        states[i] = std::uint8_t(band);
    }
}

// --- Scheduling -------------------------------------------------------------

void ScheduleCullingGroupJobs(JobFence& fence, const CullingGroupManager& manager,
                              const SceneCullingParameters& parameters, std::int32_t cameraInstanceID,
                              const SceneCullingState& sceneCullingState, const JobFence& dependsOn)
{
    // Without groups the fence is left as it came in and nothing is allocated.
    const int groupCount = manager.GetGroupCount();
    if (groupCount == 0)
        return;
    void* memory = LabelledAlloc(sizeof(CullingGroupJobHeader), 16, kMemTempJobAlloc, kAllocateOptionNone,
                                 __FILE__, __LINE__);
    CullingGroupJobHeader* header = new (memory) CullingGroupJobHeader();
    header->parameters = &parameters;
    header->useOcclusionCulling = &sceneCullingState.useOcclusionCulling;
    if (sceneCullingState.useOcclusionCulling)
        header->occlusionData = sceneCullingState.occlusionVisibility;
    // One record per group in the manager's order, so that a group's index serves as the owner
    // number of its runs.
    header->records = static_cast<CullingGroupJobRecord*>(
        LabelledAlloc(sizeof(CullingGroupJobRecord) * std::size_t(groupCount), 16, kMemTempJobAlloc,
                      kAllocateOptionNone, __FILE__, __LINE__));

    std::int64_t sphereSum = 0;
    for (int g = 0; g < groupCount; ++g)
    {
        const CullingGroup& group = *manager.GetGroup(g);
        CullingGroupJobRecord& record = header->records[g];
        record = CullingGroupJobRecord();
        record.spheres = group.m_Spheres;
        // The manager arrives as const, yet the jobs write their results into the groups' state
        // arrays.
        record.states = const_cast<std::uint8_t*>(group.m_States.data());
        const bool hasBands = !group.m_Thresholds.empty();
        record.mode = hasBands ? kCullingGroupVisibilityAndBands : kCullingGroupVisibility;
        // For a group aimed at another camera the visibility test is taken out: one with bands
        // still gets them computed, one without is left with mode 0.
        if (group.m_TargetCamera != cameraInstanceID)
            record.mode &= ~kCullingGroupVisibility;
        if (hasBands)
        {
            record.referencePoint = group.GetReferencePoint();
            record.thresholds = group.m_Thresholds.data();
            record.bandCount = std::int64_t(group.m_Thresholds.size());
            // Set only along with bands. With a band count of 0, every band would count as beyond
            // the last and all spheres would be hidden.
            record.hideBeyondLastBand = !group.m_VisibleBeyondLastBand;
        }
        sphereSum += group.m_SphereCount;
    }
    // No job will run and call the cleanup, so the header is freed here.
    if (sphereSum == 0)
    {
        CullingGroupJobCleanup(header);
        return;
    }

    const int jobCount = CalculateJobCountWithMinIndicesPerJob(int(sphereSum), kCullingJobMinItems);
    // Rounded up so that the jobs together cover the sum: 10 spheres on 3 jobs give 4 per job,
    // shared out as 4, 4 and 2.
    const std::int64_t perJob = std::int64_t(std::ceil(float(sphereSum) / float(jobCount)));
    int job = 0;
    std::int64_t filled = 0;
    for (int g = 0; g < groupCount; ++g)
    {
        const CullingGroup& group = *manager.GetGroup(g);
        CullingGroupJobRecord& record = header->records[g];
        record.firstSubRange = std::int32_t(header->subRanges.size());
        std::int64_t start = 0;
        std::int64_t remaining = group.m_SphereCount;
        while (remaining > 0)
        {
            // Takes what still fits into the current job. With 4 per job and 3 jobs, groups of 6
            // and 4 spheres are cut into 4 | 2 + 2 | 2. The last job takes whatever remains, so a
            // rounding error in perJob cannot leave a sphere without a job.
            const std::int64_t take = job == jobCount - 1 ? remaining : std::min(remaining, perJob - filled);
            CullingGroupJobEntry& entry = header->jobs[job];
            // The first run given to a job fixes where its runs begin.
            if (entry.subRangeCount == 0)
                entry.firstSubRange = std::int64_t(header->subRanges.size());
            ++entry.subRangeCount;
            header->subRanges.push_back(CullingGroupSubRange{start, take});
            header->owners.push_back(g);
            start += take;
            remaining -= take;
            filled += take;
            // Never moves past the last job, which may therefore exceed perJob.
            if (filled >= perJob && job < jobCount - 1)
            {
                ++job;
                filled = 0;
            }
        }
        record.subRangeCount = std::int32_t(header->subRanges.size()) - record.firstSubRange;
    }
    // From here on the header belongs to the jobs, and the cleanup callback frees it after they
    // finish.
    ScheduleJobForEachDepends(fence, &CullingGroupJob, header, jobCount, &CullingGroupJobCleanup, dependsOn);
}

// --- Manager -----------------------------------------------------------------

CullingGroupManager::CullingGroupManager()
    : m_Groups(kMemDynamicArray)
    , m_QueuedDestruction(kMemCulling)
{
}

CullingGroupManager::~CullingGroupManager()
{
    DestroyQueuedGroups();
    // Groups may outlive the manager. Resetting the index makes their destructors skip the
    // removal.
    for (CullingGroup* group : m_Groups)
        group->m_ManagerIndex = -1;
}

void CullingGroupManager::Add(CullingGroup& group)
{
    // A group already registered is ignored, since a second entry would leave it with one index
    // for two places.
    if (group.m_ManagerIndex != -1)
        return;
    group.m_ManagerIndex = std::int32_t(m_Groups.size());
    m_Groups.push_back(&group);
}

// Fills the gap with the last group, so removal takes constant time but changes the order:
// removing A from A, B, C leaves C, B with C at index 0. A group that is not at its recorded place
// is ignored.
void CullingGroupManager::Remove(CullingGroup& group)
{
    const std::int32_t index = group.m_ManagerIndex;
    if (index < 0 || std::size_t(index) >= m_Groups.size() || m_Groups[std::size_t(index)] != &group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[std::size_t(index)] = last;
    // Set before the removed group's index is cleared. When the group is itself the last one, both
    // writes hit the same field and -1 has to win.
    last->m_ManagerIndex = index;
    m_Groups.pop_back();
    group.m_ManagerIndex = -1;
}

void CullingGroupManager::CullAndSendEvents(const SceneCullingParameters& parameters, std::int32_t cameraInstanceID,
                                            const SceneCullingState& sceneCullingState, const JobFence& dependsOn)
{
    // No job of this manager runs here: a group the finalizer gave up on can
    // go now.
    DestroyQueuedGroups();
    JobFence fence;
    ScheduleCullingGroupJobs(fence, *this, parameters, cameraInstanceID, sceneCullingState, dependsOn);
    // Waiting here keeps the caller's parameters and the groups' arrays valid for the jobs and
    // makes the states complete before they are compared.
    SyncFence(fence);
    // Groups of other cameras had their states rewritten too, but their previous bytes stay, so
    // changes are measured between cullings by a group's own camera.
    for (CullingGroup* group : m_Groups)
        if (group->m_TargetCamera == cameraInstanceID)
            SendEvents(*group);
}

void CullingGroupManager::SendEvents(CullingGroup& group)
{
    CullingGroupEventSink* sink = m_EventSink != nullptr ? m_EventSink : &InvokeSendEvents;
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    const int count = group.m_SphereCount;
    std::uint8_t* states = group.m_States.data();
    std::uint8_t* previous = group.m_PreviousStates.data();
    // The first pass sends changed spheres that are visible now, the second the changed ones that
    // are not. A sphere reported in the first is not repeated, because its previous byte was
    // brought up to date.
    for (int pass = 0; pass < 2; ++pass)
    {
        events.clear();
        for (int i = 0; i < count; ++i)
        {
            if (states[i] == previous[i] || (pass == 0 && (states[i] & kCullingGroupVisibleBit) == 0))
                continue;
            events.push_back(CullingGroupEvent{i, previous[i], states[i], {0, 0}});
            previous[i] = states[i];
        }
        // Called in both passes, even with no events, so a sink must accept a count of 0.
        sink(group, events.data(), int(events.size()));
    }
}

// Callable from the finalizer, hence the lock. The group stays registered and intact until the
// main thread destroys it.
void CullingGroupManager::QueueDestruction(CullingGroup* group)
{
    Mutex::AutoLock lock(m_QueueMutex);
    m_QueuedDestruction.push_back(group);
}

void CullingGroupManager::DestroyQueuedGroups()
{
    dynamic_array<CullingGroup*> queued(kMemCulling);
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Takes the whole queue under the lock and destroys outside it, so a thread queuing
        // another group waits only for the swap.
        queued.swap(m_QueuedDestruction);
    }
    for (CullingGroup* group : queued)
        DestroyCullingGroup(group);
}

int CullingGroupManager::GetQueuedDestructionCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return int(m_QueuedDestruction.size());
}

CullingGroupManager* GetCullingGroupManager()
{
    return s_Manager;
}

void InitializeCullingGroupManager()
{
    // A repeated call keeps the existing manager and its groups.
    if (s_Manager == nullptr)
        s_Manager = new (LabelledNew(sizeof(CullingGroupManager), kMemCulling, 16, __FILE__, __LINE__))
            CullingGroupManager();
}

void CleanupCullingGroupManager()
{
    if (s_Manager == nullptr)
        return;
    CullingGroupManager* manager = s_Manager;
    // Has to run while s_Manager is still set: the queued groups unlink themselves through it.
    // Otherwise the manager's destructor would write to groups already freed.
    manager->DestroyQueuedGroups();
    s_Manager = nullptr;
    manager->~CullingGroupManager();
    LabelledDelete(manager, kMemCulling);
}

// --- Script side ---------------------------------------------------------------

void DestroyCullingGroup(CullingGroup* group)
{
    if (group == nullptr)
        return;
    // Destructor and free are separate steps, so the group must have been allocated under
    // kMemCulling.
    group->~CullingGroup();
    LabelledDelete(group, kMemCulling);
}

void CullingGroup_Dispose(ScriptingObjectPtr self)
{
    DestroyCullingGroup(TakeScriptGroup(self));
}

void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    // Logged before the group is looked up, so the message appears even if there turns out to be
    // nothing to destroy.
    ReportLogEntry("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This "
                   "will likely result in a crash.",
                   0, __FILE__, __LINE__, kLogModeError, 0);
    CullingGroup* group = TakeScriptGroup(self);
    if (group == nullptr)
        return;
    // Jobs and the manager may be using the group: only the main thread,
    // between cullings, may destroy it.
    if (s_Manager != nullptr)
        s_Manager->QueueDestruction(group);
    else
        DestroyCullingGroup(group);
}
