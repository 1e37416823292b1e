/*
 * Culls one camera and leaves the outcome in the caller's CullResults. Cull and StandaloneCull
 * only build a request; CullCamera runs it, first filling the parameters, then the renderer lists
 * and shadow state, and last PostCulling. Renderer culling and the collection of callback
 * renderers run as jobs chained by the fences in CullResults, while lights are culled on the
 * calling thread in the meantime. NotifyVisibleRenderers waits for those jobs before any callback
 * sees a visible list. The order matters because later steps read what earlier ones wrote into the
 * results, such as the planes, the replacement shader and the shadow state.
 */
#include "Runtime/Camera/CameraCulling.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/LODManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/RenderLoops/Culling/CullingGroup.h"
#include "Runtime/RenderLoops/Culling/RendererCulling.h"
#include "Runtime/RenderLoops/Culling/ShadowCulling.h"
#include "Runtime/Shaders/Renderers/QualitySettings.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <algorithm>
#include <new>
#include <vector>

namespace
{
// The capacity is the full length of the matching renderer list, so culling can write an index for
// every renderer without growing the array. Size starts at zero and is the count that readers must
// use. A list without renderers gets a null array and no allocation.
void AllocateVisibleList(CullingIndexList& list, int capacity)
{
    list.size = 0;
    list.capacity = capacity;
    list.indices = capacity > 0 ? static_cast<std::int32_t*>(LabelledAlloc(
                                      std::uint64_t(capacity) * sizeof(std::int32_t), 16, kMemTempJobAlloc,
                                      kAllocateOptionNone, __FILE__, __LINE__))
                                : nullptr;
}

// Slot i of the renderer lists and slot i of the visible lists belong together: a visible index is
// a position in the entries and bounds of the same slot. The slots are static, dynamic, global
// intermediate and the camera's own intermediate renderers. The function reads LOD inputs back
// from the parameters, so PrepareCullingParameters has to run first.
void FillRendererLists(Camera& camera, CullResults& results)
{
    RendererScene& scene = GetRendererScene();
    SceneCullingParameters& parameters = results.parameters;
    parameters.renderers[0] = RendererCullingList{scene.GetEntries(), scene.GetBounds(), scene.GetStaticCount()};
    parameters.renderers[1] =
        RendererCullingList{scene.GetDynamicEntries(), scene.GetDynamicBounds(), scene.GetDynamicCount()};
    IntermediateRenderers& global = scene.GetGlobalIntermediateRenderers();
    parameters.renderers[2] = RendererCullingList{global.GetEntries(), global.GetBounds(), int(global.size())};
    IntermediateRenderers& own = camera.GetIntermediateRenderers();
    parameters.renderers[3] = RendererCullingList{own.GetEntries(), own.GetBounds(), int(own.size())};
    // Extra renderers come only from an optional module none registers.
    parameters.renderers[4] = RendererCullingList{};
    // This has to follow the filling of all slots, since each visible list is sized from its
    // slot's count. With 300 static and 40 dynamic renderers the first two lists get room for 300
    // and 40 indices.
    for (int i = 0; i < kRendererListCount; ++i)
        AllocateVisibleList(results.visibleLists[i], parameters.renderers[i].count);
    CameraLODParameters lod;
    lod.orthographic = parameters.isOrthographic;
    lod.position = parameters.lodPosition;
    lod.fieldOfView = parameters.lodFieldOfView;
    lod.orthographicSize = parameters.lodOrthoSize;
    const TimeManager* time = GetTimeManager();
    // Without a time manager the elapsed time is zero, so the LOD step sees no time passing.
    ComputeCameraLODResults(camera, lod, time != nullptr ? time->GetDeltaTime() : 0.0f, results.lodResults);
    // The pointer is taken only after the results were computed, because filling the array may
    // move its storage. Resizing lodResults later would leave the parameters pointing at old
    // memory while the jobs read them.
    parameters.lodData = results.lodResults.data();
}

// The renderers that want a callback after culling, collected by jobs
// behind the renderer culling: a first job lays the visible lists end to end
// and notes which renderer types have callbacks; one job per list splits it
// into ranges, each range writing the positions of its renderers that want
// "OnWillRenderObject" or a type callback from its first slot on; the last
// step appends those renderers, in visible order, to the cull results.
constexpr int kCallbackCollectionMinItems = 500;
constexpr int kMaxCallbackRanges = 16;

// Working memory of one collection, shared by all of its jobs. The jobs need no locks: the first
// job writes the starts and type flags before the others run, and each range afterwards writes
// only its own slice of the positions and its own found counter. The last step destroys the
// object.
struct CallbackCollection
{
    CullResults* results = nullptr;
    std::int32_t* positions = nullptr;  // room for every visible renderer
    bool typeWanted[kCullingCallbackTypeCount] = {};
    bool anyTypeWanted = false;
    // Where each list's slice of the positions begins. Visible sizes 300, 40, 0, 5 and 0 give the
    // starts 0, 300, 340, 340 and 345.
    std::int32_t listStart[kRendererListCount] = {};
    struct ListRanges
    {
        CallbackCollection* collection = nullptr;
        int list = 0;
        int rangeCount = 0;
        BlockRange ranges[kMaxCallbackRanges] = {};
        // How many positions each range wrote from the start of its slice. The rest of the slice
        // is uninitialised and must not be read.
        std::int32_t found[kMaxCallbackRanges] = {};
    } lists[kRendererListCount];
};

// Runs as a job behind renderer culling, because the visible sizes it adds up are final only then.
// It also samples which renderer types have callbacks registered, so the range jobs can test a
// plain flag instead of the callback lists.
void PrepareCallbackCollection(void* userData)
{
    CallbackCollection& collection = *static_cast<CallbackCollection*>(userData);
    std::int32_t start = 0;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        collection.listStart[list] = start;
        start += collection.results->visibleLists[list].size;
    }
    for (int type = 0; type < kCullingCallbackTypeCount; ++type)
    {
        collection.typeWanted[type] = !GlobalCallbacks::Get().rendererTypeVisible[type].IsEmpty();
        collection.anyTypeWanted = collection.anyTypeWanted || collection.typeWanted[type];
    }
}

// Handles one range of one list. The output begins at the list's start plus the range's start, and
// a range writes at most one position per renderer it looks at, so neighbouring ranges cannot
// overlap. For a list starting at 300 and a range starting at 500, the first position goes to slot
// 800.
void CollectCallbackRange(void* userData, unsigned index)
{
    CallbackCollection::ListRanges& ranges = *static_cast<CallbackCollection::ListRanges*>(userData);
    const CallbackCollection& collection = *ranges.collection;
    const CullResults& results = *collection.results;
    const CullingIndexList& visible = results.visibleLists[ranges.list];
    const RendererSceneEntry* entries = results.parameters.renderers[ranges.list].nodes;
    const BlockRange& range = ranges.ranges[index];
    std::int32_t* out = collection.positions + collection.listStart[ranges.list] + range.start;
    std::int32_t found = 0;
    for (std::uint64_t i = range.start; i < range.start + range.count; ++i)
    {
        const RendererSceneEntry& entry = entries[visible.indices[i]];
        // Entries without a renderer are dropped here, which is why the append step can use the
        // renderer pointer without testing it.
        if (entry.renderer == nullptr)
            continue;
        bool wanted = entry.willRender != 0;
        // The renderer itself is only touched when some type has a callback and the entry's own
        // flag has not already decided the matter. Otherwise the scan stays within the entry
        // array.
        if (!wanted && collection.anyTypeWanted)
        {
            const int type = entry.renderer->GetRendererType();
            wanted = type < kCullingCallbackTypeCount && collection.typeWanted[type];
        }
        // What is stored is the position within the visible list, not the scene index; the append
        // step goes through the visible list once more to reach the entry.
        if (wanted)
            out[found++] = std::int32_t(i);
    }
    ranges.found[index] = found;
}

// Sets up one list and splits it by size. An empty list gets zero ranges, which makes the append
// step pass over it.
void CollectCallbackList(void* userData, unsigned list)
{
    CallbackCollection& collection = *static_cast<CallbackCollection*>(userData);
    CallbackCollection::ListRanges& ranges = collection.lists[list];
    ranges.collection = &collection;
    ranges.list = int(list);
    const int size = collection.results->visibleLists[list].size;
    ranges.rangeCount =
        size > 0 ? ConfigureBlockRangesWithMinIndicesPerJob(ranges.ranges, size, kCallbackCollectionMinItems) : 0;
    // A single range is run in place, which spares the cost of scheduling a job and waiting for
    // it.
    if (ranges.rangeCount == 1)
    {
        CollectCallbackRange(&ranges, 0);
        return;
    }
    JobFence rangeFence;
    ScheduleJobForEach(rangeFence, &CollectCallbackRange, &ranges, ranges.rangeCount, nullptr);
    // The wait keeps this list job from finishing before its ranges do. The append step depends on
    // the list jobs only, so without the wait it could read found counters that are not written
    // yet.
    SyncFence(rangeFence);
}

// Runs once after all the list jobs, so the appends to the results need no lock. Walking lists,
// ranges and positions in ascending order makes the outcome independent of which job finished
// first. It also ends the life of the collection: the object was made by placement new, so its
// destructor is called by hand before the memory goes back under the label it came from.
void AppendCallbackRenderers(void* userData)
{
    CallbackCollection* collection = static_cast<CallbackCollection*>(userData);
    CullResults& results = *collection->results;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const CallbackCollection::ListRanges& ranges = collection->lists[list];
        const CullingIndexList& visible = results.visibleLists[list];
        const RendererSceneEntry* entries = results.parameters.renderers[list].nodes;
        for (int r = 0; r < ranges.rangeCount; ++r)
        {
            const std::int32_t* positions =
                collection->positions + collection->listStart[list] + ranges.ranges[r].start;
            for (std::int32_t i = 0; i < ranges.found[r]; ++i)
            {
                const RendererSceneEntry& entry = entries[visible.indices[positions[i]]];
                // A position says only that the renderer wants something, so both reasons are
                // tested again. A renderer with the entry flag and a wanted type lands in both
                // lists.
                if (entry.willRender != 0)
                    results.willRenderRenderers.push_back(entry.renderer);
                const int type = entry.renderer->GetRendererType();
                if (type < kCullingCallbackTypeCount && collection->typeWanted[type])
                    results.perTypeRenderers[type].push_back(entry.renderer);
            }
        }
    }
    LabelledFree(collection->positions, kMemTempJobAlloc);
    collection->~CallbackCollection();
    LabelledFree(collection, kMemTempJobAlloc);
}

// Starts the chain of prepare, collect and append behind scene culling; callbackFence marks its
// end. The results are referenced, not copied, so they must stay in place until that fence has
// been waited for.
void ScheduleCallbackCollection(CullResults& results)
{
    int capacity = 0;
    // The sizes are not known while culling is still running, so the position buffer is sized from
    // the capacities, the upper bound of what can become visible. When there are no renderers at
    // all, no job is scheduled and callbackFence is left as it was.
    for (const CullingIndexList& list : results.visibleLists)
        capacity += list.capacity;
    if (capacity == 0)
        return;
    void* memory = LabelledAlloc(sizeof(CallbackCollection), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__,
                                 __LINE__);
    CallbackCollection* collection = new (memory) CallbackCollection();
    collection->results = &results;
    collection->positions = static_cast<std::int32_t*>(LabelledAlloc(
        std::uint64_t(capacity) * sizeof(std::int32_t), 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__));
    JobFence prepared;
    ScheduleJobDepends(prepared, &PrepareCallbackCollection, collection, results.sceneCullingFence.fence);
    ScheduleJobForEachDepends(results.callbackFence, &CollectCallbackList, collection, kRendererListCount,
                              &AppendCallbackRenderers, prepared);
}

// Steps 4 to 8 of post-culling: the engine's culling-finished callbacks,
// then "OnWillRenderObject" and the type callbacks of the visible renderers.
void NotifyVisibleRenderers(Camera& camera, CullResults& results)
{
    // The visible sizes and indices are written by jobs until this point, and the code below hands
    // them to callbacks.
    SyncFence(results.sceneCullingFence);
    CullingOutput output;
    // The output describes only the static and dynamic scene lists; intermediate renderers are not
    // passed to the culling-finished callbacks.
    for (int list = 0; list < 2; ++list)
    {
        output.visible[list] = results.visibleLists[list].indices;
        output.visibleCount[list] = results.visibleLists[list].size;
    }
    InvokeCullingDoneCallbacks(GlobalCallbacks::Get().cullingFinished, &output, &results.parameters);
    // The append job fills willRenderRenderers and perTypeRenderers, so neither may be read before
    // this wait.
    SyncFence(results.callbackFence);

    RendererScene& scene = GetRendererScene();
    // Marks the scene as rendering for as long as user code runs from these messages; the mark is
    // taken off again before the type callbacks.
    scene.SetRendering(true);
    for (BaseRenderer* renderer : results.willRenderRenderers)
    {
        // The owner is looked up by its instance ID. When the ID yields no component, or the
        // component has no game object, the renderer gets no message and the loop goes on.
        auto* owner = dynamic_cast<Orvan::Component*>(DereferenceInstanceID(renderer->GetOwnerInstanceID()));
        if (owner != nullptr && owner->GetGameObjectPtr() != nullptr)
        {
            MessageData data{};
            owner->GetGameObjectPtr()->SendMessageAny(kOnWillRenderObject, data);
        }
    }
    scene.SetRendering(false);

    for (int type = 0; type < kCullingCallbackTypeCount; ++type)
    {
        const dynamic_array<BaseRenderer*>& list = results.perTypeRenderers[type];
        if (!list.empty())
            InvokeRendererTypeCallbacks(GlobalCallbacks::Get().rendererTypeVisible[type], list.data(),
                                        int(list.size()), &camera, camera.GetWorldToCameraMatrix());
    }
}

// Builds the view that light culling works with and fills activeLights. The planes and the mask
// come from the culling parameters, the rest from the camera, so the parameters must be ready. The
// shadow fields are filled only if SetupShadowCullingData ran before.
void CullLights(Camera& camera, CullResults& results)
{
    LightCullingCamera view;
    const SceneCullingParameters& parameters = results.parameters;
    view.planes = parameters.cullingPlanes;
    view.planeCount = parameters.cullingPlaneCount;
    view.cullingMask = parameters.cullingMask;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    view.position = cameraToWorld.GetPosition();
    // The view space looks down its negative z axis.
    view.forward = -Normalize(cameraToWorld.GetAxisZ());
    view.nearDistance = camera.GetNear();
    view.farDistance = camera.GetFar();
    view.nearPlanePoint = view.position + view.forward * view.nearDistance;
    view.stereo = parameters.stereo;
    // Slot 0 holds the camera's own matrix in the mono case; in stereo both slots are overwritten
    // with the matrices of the two eyes.
    view.viewProjection[0] = camera.GetWorldToClipMatrix();
    if (view.stereo)
        for (int eye = 0; eye < 2; ++eye)
            view.viewProjection[eye] = camera.GetStereoWorldToClipMatrix(eye);
    if (const ShadowCullingState* shadows = results.shadowCullingData)
    {
        view.shadowDistance = shadows->shadowDistance;
        // Shadows that end before the near plane cannot be seen: a shadow distance of 0.2 with a
        // near distance of 0.3 counts as out of range.
        view.shadowsInRange = shadows->shadowDistance > view.nearDistance;
        view.hasShadowCullSphere = shadows->useSphericalShadowRange != 0;
        view.shadowCullCentre = shadows->shadowRangeSphere.center;
        view.shadowCullRadius = shadows->shadowRangeSphere.radius;
        view.shadowCulling = shadows;
    }
    CullLightsForCamera(view, results.activeLights);
}

// The camera as shadow-caster culling sees it.
void SetupShadowCullingData(Camera& camera, CullResults& results)
{
    ShadowCullingCamera view;
    view.cameraToWorld = camera.GetCameraToWorldMatrix();
    view.worldToCamera = camera.GetWorldToCameraMatrix();
    view.worldToClip = camera.GetWorldToClipMatrix();
    view.cullingMatrix = camera.GetCullingMatrix();
    if (results.parameters.stereo)
    {
        for (int eye = 0; eye < 2; ++eye)
            view.stereoWorldToClip[eye] = camera.GetStereoWorldToClipMatrix(eye);
    }
    view.cullingMask = camera.GetCullingMask();
    view.isOrthographic = camera.GetOrthographic();
    view.orthoSize = camera.GetOrthographicSize();
    const Rectf pixels = camera.GetPixelRect();
    view.pixelWidth = pixels.width;
    view.pixelHeight = pixels.height;
    view.screenPixelHeight = int(pixels.height);
    view.projectionNear = camera.GetProjectionNear();
    view.projectionFar = camera.GetProjectionFar();
    view.nearClip = camera.GetNear();
    view.farClip = camera.GetFar();
    view.fieldOfView = camera.GetFov();
    view.aspect = camera.GetAspect();
    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + kCullingLayerCount,
              view.layerCullDistances);
    view.layerCullSpherical = camera.GetLayerCullSpherical();
    // The shadow distance begins as the far clip distance and quality settings can only shorten
    // it. Far 1000 with a quality distance of 150 gives 150, while far 100 with the same setting
    // stays at 100.
    view.shadowDistance = camera.GetFar();
    if (const QualitySettings* quality = GetQualitySettingsPointer())
    {
        view.shadowDistance = std::min(view.shadowDistance, quality->GetCurrent().shadowDistance);
        view.shadowProjection = quality->GetCurrent().shadowProjection;
    }

    void* memory = LabelledAlloc(sizeof(ShadowCullingState), alignof(ShadowCullingState), kMemTempJobAlloc,
                                 kAllocateOptionNone, __FILE__, __LINE__);
    results.shadowCullingData = new (memory) ShadowCullingState();
    // Takes the culling parameters and the replacement shader and tag from the results, so
    // CullCamera must have set these first.
    SetupShadowCullingState(view, results.replacementShader, results.replacementTag, results.parameters,
                            *results.shadowCullingData);
}

// Caster lists for every active light whose shadows this camera may draw;
// the render loops find a light's entry through its shadowed-light index.
void ScheduleShadowCasterCulling(CullResults& results)
{
    if (results.shadowCullingData == nullptr || !results.activeLights.hasShadows || !IsShadowingSupported(1))
        return;
    std::vector<VisibleLightRecord> records;
    for (ActiveLight& light : results.activeLights.lights)
    {
        // Lights without shadows, without a light object or of the area type get no record, and
        // their shadowed-light index is left untouched.
        if (!light.castsShadows || light.light == nullptr || light.light->m_Shadows.m_Type == 0 ||
            light.type == kLightArea)
            continue;
        VisibleLightRecord record;
        record.light = light.light;
        record.lightType = light.type;
        // The record, its caster entry and the light's shadowedLightIndex share one number,
        // counted over accepted lights only. For a shadowed directional light, an area light and a
        // shadowed spot light, the first gets 0 and the third gets 1.
        record.shadowEntryIndex = int(records.size());
        light.shadowedLightIndex = int(records.size());
        records.push_back(record);
    }
    const int count = int(records.size());
    if (count == 0)
        return;
    results.shadowCasterEntries = new ShadowCasterCullEntry[std::size_t(count)];
    results.shadowCasterEntryCount = count;
    for (int i = 0; i < count; ++i)
        results.shadowCasterEntries[i].visibleLightIndex = i;
    results.parameters.cullShadowCasters = true;
    ShadowCullResults shadows;
    shadows.shadowCullState = results.shadowCullingData;
    shadows.visibleLights = records.data();
    shadows.shadowEntries = results.shadowCasterEntries;
    shadows.shadowEntryCount = count;
    shadows.sceneCullingState = SceneCullingState{results.occlusionActive, results.occlusionVisibility};
    ScheduleShadowCasterCullingJobs(count, results.parameters, shadows);
}

// Renderer culling is scheduled first so that its jobs work while the lights are culled here.
// Shadow casters come after the lights because they are chosen from activeLights, and the
// notifications come last because they wait for the jobs.
void PostCulling(Camera& camera, const CullingRequest& request, CullResults& results)
{
    ScheduleRendererCullingJobs(results.sceneCullingFence, results.occlusionFence, results.visibleLists,
                                results.parameters, SceneCullingState{results.occlusionActive,
                                                                      results.occlusionVisibility});
    ScheduleCallbackCollection(results);
    if ((request.flags & kCullRequestLights) != 0)
    {
        CullLights(camera, results);
        ScheduleShadowCasterCulling(results);
    }
    NotifyVisibleRenderers(camera, results);
}

// Runs one request from start to finish. On each early return the culled flag is not set, and
// Render in turn refuses results without it.
void CullCamera(const CullingRequest& request, CullResults& results)
{
    Camera& camera = *request.camera;
    if (camera.IsCulling())
    {
        ReportLogEntry("Recursive culling with the same camera is not possible.", 0, __FILE__, __LINE__,
                       kLogModeError, camera.GetInstanceID());
        return;
    }
    if (!camera.IsValidToRender())
        return;
    {
        MessageData data{};
        camera.GetGameObject().SendMessageAny(kOnPreCull, data);
        InvokeCameraScriptEvent(camera, 0);
    }
    // The state is read after the pre-cull message and script event, so a script that enables or
    // disables the camera there affects this very cull. A disabled camera still receives both,
    // even when the request is then dropped.
    const bool active = camera.GetGameObject().IsActiveInHierarchy() && camera.GetEnabled();
    if (!active && (request.flags & kCullRequestEvenIfDisabled) == 0)
        return;

    // From here until the end of the notifications, culling the same camera again from a callback
    // runs into the check at the top. Code that leaves this stretch early has to reset the flag,
    // or the camera could not be culled again.
    camera.SetIsCulling(true);
    PrepareCullingParameters(request, camera.GetRenderingPath(), results);
    // No occlusion module exists, so there are no occlusion jobs for the
    // culling groups to wait for.
    if (CullingGroupManager* groups = GetCullingGroupManager())
        groups->CullAndSendEvents(results.parameters, camera.GetInstanceID(),
                                  SceneCullingState{results.occlusionActive, results.occlusionVisibility},
                                  results.occlusionFence);
    // The lists filled next point at the scene's bounds, so pending changes have to be applied
    // first or culling would test old boxes.
    GetRendererScene().UpdateDirtyBounds();
    FillRendererLists(camera, results);

    // A shader in the request wins together with its tag. Otherwise both come from the camera,
    // where an empty tag becomes -1.
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTag = request.replacementTag;
    }
    else
    {
        results.replacementShader = camera.GetReplacementShader();
        const std::string& tag = camera.GetReplacementTag();
        results.replacementTag = tag.empty() ? -1 : GetShaderTagID(tag.c_str());
    }
    // Must stay behind the replacement choice above and ahead of PostCulling, where light culling
    // reads the shadow state.
    if ((request.flags & kCullRequestLights) != 0)
        SetupShadowCullingData(camera, results);

    PostCulling(camera, request, results);
    results.culled = true;
    camera.SetIsCulling(false);
}
} // namespace

// Turns the camera into planes, per-layer distances and flags. A point is inside a plane when the
// dot product with the normal plus the distance is not negative.
void PrepareCullingParameters(const CullingRequest& request, int renderingPath, CullResults& results)
{
    Camera& camera = *request.camera;
    SceneCullingParameters& parameters = results.parameters;

    Plane planes[6];
    const Matrix4x4f& cullingMatrix = camera.GetCullingMatrix();
    ExtractProjectionPlanes(cullingMatrix, planes);
    const float farClip = camera.GetFar();
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    float farBase = 0.0f;
    if (camera.IsWorldToCameraImplicit())
    {
        // The extracted planes lose precision far away: rebuild near and far
        // from the viewing direction.
        Vector3f view = -cameraToWorld.GetAxisZ();
        const float length = Magnitude(view);
        view = length > 0.00001f ? view / length : Vector3f::zero;
        planes[4].normal = view;
        // Example with the view along +z, the camera at z 10, near 1 and far 100: the near plane
        // gets distance -11 and the far plane 110, so z values from 11 to 110 are inside.
        planes[4].distance = -Dot(view, position) - camera.GetNear();
        planes[5].normal = -view;
        planes[5].distance = Dot(view, position) + farClip;
        farBase = Dot(view, position);
    }
    else
        farBase = planes[5].distance - farClip;

    const Rectf pixels = camera.GetPixelRect();
    parameters.SetCullingPlanes(camera.GetOrthographic(), position, camera.GetFov(), camera.GetOrthographicSize(),
                                int(pixels.height), camera.GetCullingMask(), planes, 6);
    parameters.cullingMatrix = cullingMatrix;
    parameters.position = position;

    const float* distances = camera.GetLayerCullDistances();
    if (camera.GetLayerCullSpherical())
    {
        // Spherical distances are measured from the camera position, so they are copied as they
        // are, including zeros.
        std::copy(distances, distances + kCullingLayerCount, parameters.layerFarCullDistances);
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        // Planar distances are stored as plane distances that go with the far plane's normal. With
        // a base of 10 and far 100, a layer distance of 50 becomes 60, and a layer distance of
        // zero falls back to far and becomes 110, the same as the far plane.
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
            parameters.layerFarCullDistances[layer] = farBase + (distances[layer] != 0.0f ? distances[layer] : farClip);
        parameters.layerCull = kLayerCullPlanar;
    }
    parameters.layerCullPlaneNormal = planes[5].normal;

    parameters.visibleLists = results.visibleLists;
    // No occlusion module exists: no data and no gate.
    parameters.occlusionData = nullptr;
    parameters.sceneOcclusionGate = nullptr;
    parameters.cameraKind = camera.GetCameraKind();
    parameters.cameraPass = true;
    parameters.cullLights = (request.flags & kCullRequestLights) != 0;
    parameters.stereo = (request.flags & kCullRequestStereo) != 0;
    parameters.renderingPath = renderingPath;
}

// Does not ask for disabled cameras, so culling one of those ends after its pre-cull message and
// the results stay unculled.
void Cull(Camera& camera, CullResults& cullResults, bool stereo)
{
    CullingRequest request;
    request.camera = &camera;
    request.flags = kCullRequestLights | (camera.GetOcclusionCulling() ? kCullRequestOcclusion : 0) |
                    (stereo ? kCullRequestStereo : 0);
    CullCamera(request, cullResults);
}

// Never requests stereo, whatever the camera's own settings are. A null shader makes CullCamera
// use the camera's replacement shader and tag, and the tag given here is then ignored.
void StandaloneCull(Camera& camera, Shader* replacementShader, const std::string& replacementTag,
                    CullResults& cullResults)
{
    CullingRequest request;
    request.camera = &camera;
    request.replacementShader = replacementShader;
    request.replacementTag = replacementTag.empty() ? -1 : GetShaderTagID(replacementTag.c_str());
    request.flags = kCullRequestEvenIfDisabled | kCullRequestLights |
                    (camera.GetOcclusionCulling() ? kCullRequestOcclusion : 0);
    CullCamera(request, cullResults);
}
