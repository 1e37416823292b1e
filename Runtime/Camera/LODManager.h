#pragma once
// Level-of-detail selection: per camera and per group record, which of up to
// eight detail levels are shown (a level mask, bit i = level i) and how far a
// cross-fade between two of them has gone. Culling drops the renderers of
// hidden levels; node extraction turns a renderer's membership into its fade.
//
// The manager holds precomputed group records; record 0 is the empty record
// ("no group") and is never evaluated. Nothing in this system adds groups,
// so outside tests only record 0 exists and every renderer is outside any
// group (mask 0, fade 0). Per-camera results are reused for a second culling
// within 0.001 s and dropped once a camera has not culled for the
// cross-fade duration, both on the engine clock (GetTimeSinceStartup).
//
// The global manager (id 0) is created at engine initialisation or on first
// access and destroyed at shutdown. Main thread only; culling and extraction
// jobs read the published arrays while the main thread waits.

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Camera;
struct LODCameraResults;
struct RendererSceneEntry;

constexpr int kMaximumLODLevels = 8;

// Fade settings besides a positive band width (a float's bit pattern).
constexpr std::uint32_t kLODFadeContinuous = 0x80000000u;     // -0.0
constexpr std::uint32_t kLODFadeAnimated = 0x80000001u;
constexpr std::uint32_t kLODFadeAnimatedBothWays = 0x80000003u;  // also fades in from the finer level

struct LODGroupRecord
{
    Vector3f referencePoint;
    // Lower bound of level 0's range in the continuous fade mode.
    float fadeBase;
    // The group is culled at this view size and above.
    float cullSize;
    // At most kMaximumLODLevels are read.
    std::uint32_t levelCount;
    // Level i is used while the view size is below switchSizes[i].
    float switchSizes[kMaximumLODLevels];
    std::uint32_t fadeSettings[kMaximumLODLevels];
    std::uint8_t reserved0[8];
    // Non-zero: this mask replaces the selection.
    std::uint32_t forcedMask;
    std::uint32_t reserved1;
};
static_assert(sizeof(LODGroupRecord) == 104);

// What selection needs of a camera.
struct CameraLODParameters
{
    bool orthographic = false;
    Vector3f position;
    float fieldOfView = 60.0f;  // vertical, degrees
    float orthographicSize = 5.0f;
};

// One camera's selection in one manager.
struct CameraLODData
{
    explicit CameraLODData(MemoryLabel label) : levelMasks(label), fades(label) {}

    // Identity only; never dereferenced.
    const Camera* camera = nullptr;
    double lastEvaluation = 0.0;
    dynamic_array<std::uint8_t> levelMasks;
    dynamic_array<float> fades;
};

class LODManager
{
public:
    LODManager();
    ~LODManager();
    LODManager(const LODManager&) = delete;
    LODManager& operator=(const LODManager&) = delete;

    std::uint32_t GetManagerID() const { return m_ManagerID; }

    // The selection of every group for the camera. A camera culled again
    // within 0.001 s gets its earlier arrays unchanged.
    LODCameraResults ComputeCameraLODs(const CameraLODParameters& parameters, const Camera& camera, float deltaTime);
    // Drops the cameras that have not culled for the cross-fade duration.
    void ExpireCameraData();
    void RemoveCameraData(const Camera& camera);
    int GetCameraDataCount() const { return int(m_CameraData.size()); }

    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return int(m_MaximumLODLevel); }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = std::uint32_t(level < 0 ? 0 : level); }
    float GetCrossFadeDuration() const { return m_CrossFadeDuration; }

    // Group records; index 0 is the empty record. Tests add records here.
    dynamic_array<LODGroupRecord>& GetGroups() { return m_Groups; }
    int GetGroupCount() const { return int(m_Groups.size()); }

private:
    CameraLODData* FindOrCreateCameraData(const Camera& camera);
    void FreeCameraData(std::size_t index);
    void EvaluateGroups(const CameraLODParameters& parameters, float deltaTime, CameraLODData& data) const;

    std::uint32_t m_ManagerID;
    dynamic_array<LODGroupRecord> m_Groups;
    float m_LODBias = 1.0f;
    std::uint32_t m_MaximumLODLevel = 0;
    float m_CrossFadeDuration = 0.5f;
    dynamic_array<CameraLODData*> m_CameraData;
};

// The global manager, made on first access.
LODManager& GetLODManager();
// Runtime start-up and shutdown of the global manager and its id pool.
void InitializeLODManager();
void CleanupLODManager();

// The bit of a start level: 1 << level, or 128 above level 7.
std::uint32_t GetLODStartBit(int startLevel);

// Selects one group's level from the start level and bit, the view size and
// the fade step; mask and fade hold the group's previous state and receive
// the new one.
void SelectLODLevel(const LODGroupRecord& group, int startLevel, std::uint32_t startBit, float viewSize,
                    float fadeStep, std::uint8_t& mask, float& fade);

// Sized to the number of manager ids handed out, null but for the global
// manager in slot 0; the optional module that would fill the others is
// asked only when skipModules is false (none registers in this system).
void GetCameraLODManagers(const Camera& camera, dynamic_array<LODManager*>& out, bool skipModules);

// One result per manager slot for the camera (empty where a slot has no
// manager), each manager's stale cameras expired afterwards.
void ComputeCameraLODResults(const Camera& camera, const CameraLODParameters& parameters, float deltaTime,
                             dynamic_array<LODCameraResults>& out);
// Every manager forgets the camera (it is being destroyed).
void RemoveCameraLODData(const Camera& camera);

// The renderer's fade for a node from its scene entry and the per-manager
// results: 0 outside a group, negative in the continuous mode, otherwise
// kept off 0, 0.5 and 1 while two levels cross-fade.
float ComputeLODFade(const LODCameraResults* results, const RendererSceneEntry& entry);

// A renderer's place in a group: the group's record index and, per level,
// the instance ids of the level's renderers.
struct LODGroupRenderers
{
    std::uint16_t groupIndex = 0;
    const std::int32_t* levelRenderers[kMaximumLODLevels] = {};
    int levelRendererCounts[kMaximumLODLevels] = {};
};
struct LODMembership
{
    std::uint16_t groupIndex = 0;
    std::uint32_t levelMask = 0;
};
LODMembership GetRendererLODMembership(const LODGroupRenderers& group, std::int32_t rendererInstanceID);
