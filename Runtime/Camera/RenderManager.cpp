/*
 * Keeps the instance ids of cameras in two lists sorted by depth, one for cameras with a target
 * texture and one for the rest, and renders them by walking those lists. While a walk runs,
 * m_InsideRenderLoop diverts additions and removals into two queues, which ApplyPendingChanges
 * replays once the flag is down. Each id is turned back into a camera just before use, so a camera
 * that vanished in between is skipped when rendering. The off-screen walk also updates the
 * reflection probes before it ends. The manager also holds a linked list of behaviours to call
 * back and passes texture releases on to the cameras.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightProbeProxyVolumes.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Utilities/CallbackArray.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Renderers/Renderer.h"

#include <algorithm>
#include <memory>

namespace
{
// Set from outside through SetCameraImageFilters and not owned here; null until then.
ICameraImageFilters* s_CameraImageFilters = nullptr;
std::unique_ptr<RenderManager> s_RenderManager;
OnRenderObjectInvoker s_OnRenderObjectInvoker = nullptr;

// Gives null for an id that leads to no object or to an object that is not a Camera, so callers
// must test the result.
Camera* ResolveCamera(std::int32_t id)
{
    return dynamic_cast<Camera*>(DereferenceInstanceID(id));
}

void RemoveAll(RenderManager::CameraList& list, std::int32_t id)
{
    list.remove(id);
}

template <class Function>
void ForEachCamera(const RenderManager::CameraList& list, Function function)
{
    // A copy: what a camera does may edit the list.
    const RenderManager::CameraList ids = list;
    // Resolving inside the loop, not up front, means a camera destroyed by an earlier call in the
    // same walk is passed over.
    for (std::int32_t id : ids)
    {
        if (Camera* camera = ResolveCamera(id))
            function(*camera);
    }
}

void ClearIntermediateRenderersCallback()
{
    // The renderers shared by all cameras go first, then those each camera holds. The pointer
    // getter is used below because GetRenderManager would create a manager just to clear it.
    GetRendererScene().GetGlobalIntermediateRenderers().Clear(0);
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        ForEachCamera(manager->GetOffscreenCameras(), [](Camera& camera) { camera.ClearIntermediateRenderers(); });
        ForEachCamera(manager->GetOnscreenCameras(), [](Camera& camera) { camera.ClearIntermediateRenderers(); });
    }
}
} // namespace

// The nodes are not owned here and may outlive the manager, so each is unlinked to leave none
// pointing at the dead list head. Every Unlink moves next on, which ends the loop.
RenderManager::~RenderManager()
{
    while (!m_OnRenderObjectBehaviours.IsEmptyHead())
        m_OnRenderObjectBehaviours.next->Unlink();
}

void RenderManager::AddCamera(Camera& camera)
{
    const std::int32_t id = camera.GetInstanceID();
    if (m_InsideRenderLoop)
    {
        // Cancels a removal queued earlier in the same walk, so the later request wins. The camera
        // may still be in its list; the replay takes it out and sorts it in again.
        RemoveAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    // Taking the id out everywhere first makes a repeated add harmless, and lets a camera whose
    // depth or target texture changed move to its new place by being added again.
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffScreenCameras, id);

    CameraList& list = camera.GetTargetTexture() != nullptr ? m_OffScreenCameras : m_Cameras;
    const float depth = camera.GetDepth();
    // Finds the first camera with a greater depth, so equal depths keep the order of adding: with
    // depths 0, 1, 1, 5 a new camera of depth 1 lands just before the 5. Depth is read only here,
    // so a later change does not reorder the list by itself.
    auto position = std::find_if(list.begin(), list.end(), [depth](std::int32_t other) {
        const Camera* listed = ResolveCamera(other);
        return listed != nullptr && listed->GetDepth() > depth;
    });
    list.insert(position, id);
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const std::int32_t id = camera.GetInstanceID();
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    // Erasing from a list that is being walked would break the loop's iterator, so the removal
    // waits for ApplyPendingChanges.
    if (m_InsideRenderLoop)
        m_CamerasToRemove.push_back(id);
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffScreenCameras, id);
    }
    if (m_CurrentCameraID == id)
        m_CurrentCameraID = m_Cameras.empty() ? 0 : m_Cameras.front();
}

// Must run with m_InsideRenderLoop false, otherwise the calls below would only queue the same
// edits again. Each queue is moved to a local and cleared first, because AddCamera and
// RemoveCamera edit the queues themselves.
void RenderManager::ApplyPendingChanges()
{
    const CameraList removals = std::move(m_CamerasToRemove);
    m_CamerasToRemove.clear();
    for (std::int32_t id : removals)
    {
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(*camera);
    }
    const CameraList additions = std::move(m_CamerasToAdd);
    m_CamerasToAdd.clear();
    for (std::int32_t id : additions)
    {
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
    }
}

// Culls and then renders one camera, leaving it as the current camera afterwards. An id that no
// longer resolves sets the current camera to none.
void RenderManager::RenderOneCamera(std::int32_t id)
{
    Camera* camera = ResolveCamera(id);
    m_CurrentCameraID = camera != nullptr ? id : 0;
    if (camera == nullptr)
        return;
    RendererScene& scene = GetRendererScene();
    scene.RebuildIfOcclusionDataChanged();
    CullResults results;
    if (camera->GetEnabled())
        camera->Cull(results);
    // Scripts run by culling may have switched the camera off.
    if (camera->GetEnabled())
    {
        camera->UpdateVelocity();
        scene.SetRendering(true);
        camera->Render(results, 4);
        scene.SetRendering(false);
        camera->ClearIntermediateRenderers();
    }
    // After every camera of both walks: a renderer removed while this one
    // rendered may already be gone.
    scene.ApplyPendingRemovals();
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderLoop = true;
    // The walk goes over the list as it stands: edits are queued meanwhile.
    for (std::int32_t id : m_OffScreenCameras)
        RenderOneCamera(id);
    // Runs with the flag still up, so cameras added or removed during probe rendering are queued
    // like those of the walk above.
    if (ReflectionProbes* probes = GetReflectionProbes())
        probes->Update();
    m_InsideRenderLoop = false;
    ApplyPendingChanges();
}

// For a display other than 0 every camera is skipped, yet queued edits are still applied at the
// end.
void RenderManager::RenderCameras(int display)
{
    m_InsideRenderLoop = true;
    for (std::int32_t id : m_Cameras)
    {
        const Camera* camera = ResolveCamera(id);
        // Only display 0 is active on this platform.
        if (camera == nullptr || camera->GetTargetDisplay() != display || display != 0)
            continue;
        RenderOneCamera(id);
    }
    m_InsideRenderLoop = false;
    ApplyPendingChanges();
}

Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCameraID);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCameraID = camera != nullptr ? camera->GetInstanceID() : 0;
}

RenderCamera* RenderManager::GetCurrentRenderCamera() const
{
    if (m_RenderCameraStandIn != nullptr)
        return m_RenderCameraStandIn;
    return GetCurrentCamera();
}

// The count is written even on failure, so the caller can retry with a larger array. With 3
// cameras, size 2 returns false and leaves the array alone, while size 5 fills slots 0 to 2,
// on-screen cameras first, and nulls 3 and 4. A filled slot can also be null if its id no longer
// resolves.
bool RenderManager::GetAllCameras(Camera** cameras, int size, int& count) const
{
    count = GetCameraCount();
    if (size < count)
        return false;
    int index = 0;
    for (const CameraList* list : {&m_Cameras, &m_OffScreenCameras})
    {
        for (std::int32_t id : *list)
            cameras[index++] = ResolveCamera(id);
    }
    for (; index < size; ++index)
        cameras[index] = nullptr;
    return true;
}

void RenderManager::UpdatePreviousViewProjectionMatrices()
{
    ForEachCamera(m_Cameras, [](Camera& camera) { camera.UpdatePreviousViewProjectionMatrix(); });
    ForEachCamera(m_OffScreenCameras, [](Camera& camera) { camera.UpdatePreviousViewProjectionMatrix(); });
}

bool RenderManager::AnyCameraWantsMotionVectors() const
{
    for (const CameraList* list : {&m_Cameras, &m_OffScreenCameras})
    {
        for (std::int32_t id : *list)
        {
            const Camera* camera = ResolveCamera(id);
            if (camera != nullptr && camera->GetEnabled() &&
                (camera->GetDepthTextureMode() & kDepthTextureModeMotionVectors) != 0)
                return true;
        }
    }
    return false;
}

void RenderManager::ClearAllIntermediateRenderers()
{
    GetRendererScene().UpdateDirtyBounds();
    ForEachCamera(m_OffScreenCameras, [](Camera& camera) { camera.ClearIntermediateRenderers(); });
    ForEachCamera(m_Cameras, [](Camera& camera) { camera.ClearIntermediateRenderers(); });
}

void RenderManager::InvokeOnRenderObject()
{
    if (m_OnRenderObjectBehaviours.IsEmptyHead())
        return;
    // Splice the whole list onto a local head; each behaviour goes back to
    // the manager's list before it is called.
    BehaviourListNode local;
    local.next = m_OnRenderObjectBehaviours.next;
    local.prev = m_OnRenderObjectBehaviours.prev;
    local.next->prev = &local;
    local.prev->next = &local;
    // Comes after the local head has taken over the links, or the nodes would be lost. From here
    // on, a behaviour added by a callback joins the manager's list and waits for the next
    // invocation.
    m_OnRenderObjectBehaviours.MakeEmptyHead();
    while (local.next != &local)
    {
        // The front is read afresh each round, so a callback may unlink other behaviours, called
        // or not, without upsetting the loop.
        BehaviourListNode& node = *local.next;
        node.Unlink();
        node.InsertBefore(m_OnRenderObjectBehaviours);
        if (s_OnRenderObjectInvoker != nullptr && node.owner != nullptr)
            s_OnRenderObjectInvoker(*node.owner);
    }
    local.prev = nullptr;
    local.next = nullptr;
}

void RenderManager::UpdateCameraAspects()
{
    ForEachCamera(m_Cameras, [](Camera& camera) {
        if (camera.IsAspectImplicit())
            camera.ResetAspect();
    });
}

void RenderManager::OnRenderBufferReleased(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    ForEachCamera(m_OffScreenCameras, [&](Camera& camera) { camera.OnRenderBufferReleased(surface, texture); });
    ForEachCamera(m_Cameras, [&](Camera& camera) { camera.OnRenderBufferReleased(surface, texture); });
}

void RenderManager::OnRenderTextureDestroyed(const RenderTexture* texture)
{
    // Only the off-screen list is walked because AddCamera puts cameras with a target texture
    // there.
    ForEachCamera(m_OffScreenCameras, [&](Camera& camera) { camera.OnTargetTextureReleased(texture); });
}

void RenderManager::BeforeRendering()
{
    if (LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        UpdateAllLightProbeProxyVolumes(*volumes);
    // A probe or stand-alone render mid-frame sees the renderers enabled
    // since the frame's own registration pass.
    ProcessPendingRenderers(true);
}

void RenderManager::AddOnRenderObject(BehaviourListNode& node)
{
    // Unlinking first keeps a node from being in the list twice; adding it again moves it to the
    // end, and so to the last call.
    node.Unlink();
    node.InsertBefore(m_OnRenderObjectBehaviours);
}

// Creates the manager on first use, even after DestroyRenderManager; code that must not revive it
// takes GetRenderManagerPtr and checks for null.
RenderManager& GetRenderManager()
{
    if (s_RenderManager == nullptr)
        s_RenderManager = std::make_unique<RenderManager>();
    return *s_RenderManager;
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager.get();
}

void CreateRenderManager()
{
    (void)GetRenderManager();
    CreateHaloManager();
    GetReleaseGraphicsResourcesCallbacks().Register(&ClearIntermediateRenderersCallback);
}

// Undoes CreateRenderManager in reverse order, so the release callback is gone before the managers
// are.
void DestroyRenderManager()
{
    GetReleaseGraphicsResourcesCallbacks().Unregister(&ClearIntermediateRenderersCallback);
    DestroyHaloManager();
    s_RenderManager.reset();
}

void SetOnRenderObjectInvoker(OnRenderObjectInvoker invoker)
{
    s_OnRenderObjectInvoker = invoker;
}

ICameraImageFilters* GetCameraImageFilters()
{
    return s_CameraImageFilters;
}

void SetCameraImageFilters(ICameraImageFilters* filters)
{
    s_CameraImageFilters = filters;
}
