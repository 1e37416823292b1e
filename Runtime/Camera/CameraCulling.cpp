#include "Runtime/Camera/CameraCulling.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Camera/LODManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/GlobalCallbacks.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/RenderLoops/Culling/RendererCulling.h"
#include "Runtime/Shaders/ShaderPropertyID.h"

#include <algorithm>
#include <vector>

namespace
{
void AllocateVisibleList(CullingIndexList& list, int capacity)
{
    list.size = 0;
    list.capacity = capacity;
    list.indices = capacity > 0 ? static_cast<std::int32_t*>(LabelledAlloc(
                                      std::uint64_t(capacity) * sizeof(std::int32_t), 16, kMemTempJobAlloc,
                                      kAllocateOptionNone, __FILE__, __LINE__))
                                : nullptr;
}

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
    for (int i = 0; i < kRendererListCount; ++i)
        AllocateVisibleList(results.visibleLists[i], parameters.renderers[i].count);
    CameraLODParameters lod;
    lod.orthographic = parameters.isOrthographic;
    lod.position = parameters.lodPosition;
    lod.fieldOfView = parameters.lodFieldOfView;
    lod.orthographicSize = parameters.lodOrthoSize;
    const TimeManager* time = GetTimeManager();
    ComputeCameraLODResults(camera, lod, time != nullptr ? time->GetDeltaTime() : 0.0f, results.lodResults);
    parameters.lodData = results.lodResults.data();
}

const RendererSceneEntry& EntryOf(const CullResults& results, int list, int position)
{
    return results.parameters.renderers[list].nodes[results.visibleLists[list].indices[position]];
}

// Step 5 to 8 of post-culling: the engine's culling-finished callbacks, then
// "OnWillRenderObject" and the type callbacks of the visible renderers.
void NotifyVisibleRenderers(Camera& camera, CullResults& results)
{
    CullingOutput output;
    for (int list = 0; list < 2; ++list)
    {
        output.visible[list] = results.visibleLists[list].indices;
        output.visibleCount[list] = results.visibleLists[list].size;
    }
    GlobalCallbacks::Get().cullingFinished.Invoke(&output, &results.parameters);

    // The lists of renderers that want a callback, in visible order.
    std::vector<BaseRenderer*> willRender;
    std::vector<BaseRenderer*> perType[GlobalCallbacks::kRendererTypeCount];
    bool typeWanted[GlobalCallbacks::kRendererTypeCount] = {};
    for (int type = 0; type < GlobalCallbacks::kRendererTypeCount; ++type)
        typeWanted[type] = !GlobalCallbacks::Get().rendererTypeVisible[type].IsEmpty();
    for (int list = 0; list < kRendererListCount; ++list)
    {
        for (int i = 0; i < results.visibleLists[list].size; ++i)
        {
            BaseRenderer* renderer = EntryOf(results, list, i).renderer;
            if (renderer == nullptr)
                continue;
            if (renderer->GetOwnerInstanceID() != 0)
                willRender.push_back(renderer);
            const int type = renderer->GetRendererType();
            if (type < GlobalCallbacks::kRendererTypeCount && typeWanted[type])
                perType[type].push_back(renderer);
        }
    }

    RendererScene& scene = GetRendererScene();
    scene.SetRendering(true);
    for (BaseRenderer* renderer : willRender)
    {
        auto* owner = dynamic_cast<Orvan::Component*>(InstanceIDToObject(renderer->GetOwnerInstanceID()));
        if (owner != nullptr && owner->GetGameObjectPtr() != nullptr)
        {
            MessageData data{};
            owner->GetGameObjectPtr()->SendMessageAny(kOnWillRenderObject, data);
        }
    }
    scene.SetRendering(false);

    for (int type = 0; type < GlobalCallbacks::kRendererTypeCount; ++type)
    {
        if (!perType[type].empty())
            GlobalCallbacks::Get().rendererTypeVisible[type].Invoke(perType[type].data(), int(perType[type].size()),
                                                                   &camera, camera.GetWorldToCameraMatrix());
    }
}

void CullLights(CullResults& results)
{
    // No light manager exists yet: with no lights the first step ends it.
    results.activeLights.hasMainLight = false;
    results.activeLights.hasShadows = false;
    results.activeLights.anyDirectionalShadows = false;
}

void PostCulling(Camera& camera, const CullingRequest& request, CullResults& results)
{
    ScheduleRendererCullingJobs(results.sceneCullingFence, results.occlusionFence, results.visibleLists,
                                results.parameters, SceneCullingState{results.occlusionActive,
                                                                      results.occlusionVisibility});
    if ((request.flags & kCullRequestLights) != 0)
        CullLights(results);
    SyncFence(results.sceneCullingFence);
    NotifyVisibleRenderers(camera, results);
}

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
    const bool active = camera.GetGameObject().IsActiveInHierarchy() && camera.GetEnabled();
    if (!active && (request.flags & kCullRequestEvenIfDisabled) == 0)
        return;

    camera.SetIsCulling(true);
    PrepareCullingParameters(request, camera.GetRenderingPath(), results);
    GetRendererScene().UpdateDirtyBounds();
    FillRendererLists(camera, results);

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
    // FIXME: with lights requested, the shadow code fills its culling data
    // here once shadows exist.

    PostCulling(camera, request, results);
    results.culled = true;
    camera.SetIsCulling(false);
}
} // namespace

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
        std::copy(distances, distances + kCullingLayerCount, parameters.layerFarCullDistances);
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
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

void Cull(Camera& camera, CullResults& cullResults, bool stereo)
{
    CullingRequest request;
    request.camera = &camera;
    request.flags = kCullRequestLights | (camera.GetOcclusionCulling() ? kCullRequestOcclusion : 0) |
                    (stereo ? kCullRequestStereo : 0);
    CullCamera(request, cullResults);
}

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
