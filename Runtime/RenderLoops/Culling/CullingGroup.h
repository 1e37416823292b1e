#pragma once
// Culling groups: scripts hand the engine bounding spheres and learn, per
// camera, which of them the camera sees and in which distance band they lie.
// The manager keeps every registered group; camera culling runs the groups'
// jobs and then sends each group targeting that camera the changes since its
// last report.
//
// Thread contract: groups are created, changed, registered and destroyed on
// the main thread; the jobs write only the state bytes of their own runs of
// spheres. A finalizer thread that finds an undisposed group only queues it:
// the main thread destroys it when no culling job can still read it.

#include "Platform/ManagedRuntime/Forward.h"
#include "Runtime/Camera/SceneCullingParameters.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <cstdint>

struct BoundingSphere
{
    Vector3f position;
    float radius = 0.0f;
};
static_assert(sizeof(BoundingSphere) == 16);

// Bit 7 of a sphere's state: visible to the group's target camera; bits
// 0-6 hold its distance band.
constexpr std::uint8_t kCullingGroupVisibleBit = 0x80;
constexpr std::uint8_t kCullingGroupBandMask = 0x7F;

// The record scripts read, 8 bytes.
struct CullingGroupEvent
{
    std::int32_t index;
    std::uint8_t prevState;
    std::uint8_t thisState;
    std::uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8);

// One distance threshold repeated over four lanes.
struct alignas(16) CullingDistanceThreshold
{
    float value[4];
};

// Group modes of one culling.
enum : std::int32_t
{
    kCullingGroupClearVisibility = 0,
    kCullingGroupVisibility = 1,
    kCullingGroupDistanceBands = 2,
    kCullingGroupVisibilityAndBands = 3,
};

class CullingGroup
{
public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres stay the caller's; states and previous states are resized
    // to count with new entries 0.
    void SetBoundingSpheres(BoundingSphere* spheres, int count);
    // Ascending thresholds; an empty list means no distance bands.
    void SetDistanceThresholds(const float* thresholds, int count);
    // The transform's world position when its instance id resolves, else the
    // fixed reference point.
    Vector3f GetReferencePoint() const;

    ScriptingGCHandle m_ManagedHandle = 0;
    std::int32_t m_ManagerIndex = -1;
    std::int32_t m_TargetCamera = 0;
    BoundingSphere* m_Spheres = nullptr;
    std::int32_t m_SphereCount = 0;
    dynamic_array<std::uint8_t> m_States;
    dynamic_array<std::uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint;
    std::int32_t m_ReferenceTransform = 0;
    dynamic_array<CullingDistanceThreshold> m_Thresholds;
    bool m_VisibleBeyondLastBand = true;
    ScriptingGCHandle m_ScriptHandle = 0;
};

// Receives one pass of events of one group; the default calls the managed
// CullingGroup.SendEvents.
using CullingGroupEventSink = void(CullingGroup& group, const CullingGroupEvent* events, int count);

class CullingGroupManager
{
public:
    CullingGroupManager();
    ~CullingGroupManager();
    CullingGroupManager(const CullingGroupManager&) = delete;
    CullingGroupManager& operator=(const CullingGroupManager&) = delete;

    void Add(CullingGroup& group);
    void Remove(CullingGroup& group);
    int GetGroupCount() const { return int(m_Groups.size()); }
    CullingGroup* GetGroup(int index) const { return m_Groups[std::size_t(index)]; }

    // Runs the groups' jobs behind dependsOn, waits for them, then sends the
    // events of every group targeting the camera, in manager order.
    void CullAndSendEvents(const SceneCullingParameters& parameters, std::int32_t cameraInstanceID,
                           const SceneCullingState& sceneCullingState, const JobFence& dependsOn);
    // Null restores the managed call.
    void SetEventSink(CullingGroupEventSink* sink) { m_EventSink = sink; }

    // Any thread: the group is destroyed by the next DestroyQueuedGroups.
    void QueueDestruction(CullingGroup* group);
    // Main thread, outside culling: destroys the queued groups.
    void DestroyQueuedGroups();
    int GetQueuedDestructionCount();

private:
    void SendEvents(CullingGroup& group);

    dynamic_array<CullingGroup*> m_Groups;
    CullingGroupEventSink* m_EventSink = nullptr;
    Mutex m_QueueMutex;
    dynamic_array<CullingGroup*> m_QueuedDestruction;
};

// Null before engine start-up and after shutdown.
CullingGroupManager* GetCullingGroupManager();
void InitializeCullingGroupManager();
void CleanupCullingGroupManager();

// Schedules the jobs of every registered group into fence, behind
// dependsOn; nothing when there are no spheres.
void ScheduleCullingGroupJobs(JobFence& fence, const CullingGroupManager& manager,
                              const SceneCullingParameters& parameters, std::int32_t cameraInstanceID,
                              const SceneCullingState& sceneCullingState, const JobFence& dependsOn);
// The band of each sphere: how many thresholds t = |c - p|^2 - r^2 exceeds.
void ComputeSphereDistanceBands(const BoundingSphere* spheres, std::uint8_t* states, int count,
                                const Vector3f& referencePoint, const CullingDistanceThreshold* thresholds,
                                int thresholdCount);
void CullSpheresAgainstPlanes(const SceneCullingParameters& parameters, const BoundingSphere* spheres,
                              std::uint8_t* states, int count);

// Destroys the group behind a script object and clears its native pointer;
// a null pointer is skipped.
void CullingGroup_Dispose(ScriptingObjectPtr self);
// The same for a group the finalizer found undisposed: logs, then leaves the
// destruction to the main thread.
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self);
// Destroys and frees a group made under the "Culling" label.
void DestroyCullingGroup(CullingGroup* group);
