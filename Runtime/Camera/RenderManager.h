#pragma once
// RenderManager: the camera manager, one per process. It keeps every enabled
// camera in draw order (ascending depth, equal depths in the order they were
// added) in two lists, on-screen and off-screen (a target texture), and
// drives the per-frame walks over them. Cameras are held by instance id: an
// id that no longer resolves is skipped. Additions and removals requested
// while a walk runs are queued and applied when it ends, removals first.
//
// It also names the current camera (the one culled or rendered, else the
// first on-screen camera), forwards render-texture release notifications,
// refreshes aspects after a screen change and calls "OnRenderObject" on the
// behaviours that implement it.
//
// Main thread only; the walks are not re-entrant.

#include "Runtime/Camera/DeviceMatrices.h"
#include "Runtime/Core/Containers/LabelledContainers.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/BehaviourManager.h"

#include <cstdint>
#include <list>

class Camera;
class Object;
class Projector;
class RenderTexture;
namespace Orvan
{
class Component;
}

// What render targets and temporary textures ask of the camera being
// rendered.
class RenderCamera
{
public:
    // The camera's viewport in pixels of its target.
    virtual Rectf GetPixelRect() const = 0;
    // Set for the duration of the camera's render.
    virtual bool IsRendering() const = 0;
    // The rectangle rendered into; the pixel rectangle unless the camera
    // renders elsewhere.
    virtual Rectf GetRenderRectangle() const { return GetPixelRect(); }
    virtual bool IsHDR() const { return false; }

protected:
    ~RenderCamera() = default;
};

// The managed exception text of an enumeration into a short array.
constexpr const char* kCamerasArrayTooSmallMessage =
    "Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount "
    "to get the needed size.";

class RenderManager
{
public:
    using CameraList = std::list<std::int32_t, LabelledStlAllocator<std::int32_t, kMemRenderer>>;

    RenderManager() { m_OnRenderObjectBehaviours.MakeEmptyHead(); }
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;
    ~RenderManager();

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // The off-screen cameras, then the reflection probes.
    void RenderOffscreenCameras();
    // The on-screen cameras of the display.
    void RenderCameras(int display);

    // Null when there is none or its id no longer resolves.
    Camera* GetCurrentCamera() const;
    std::int32_t GetCurrentCameraID() const { return m_CurrentCameraID; }
    void SetCurrentCamera(Camera* camera);
    void SetCurrentCameraID(std::int32_t id) { m_CurrentCameraID = id; }

    // What render textures and the temporary pool size themselves by: the
    // stand-in when one is set, else the current camera.
    RenderCamera* GetCurrentRenderCamera() const;
    void SetRenderCameraStandIn(RenderCamera* camera) { m_RenderCameraStandIn = camera; }

    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffScreenCameras; }

    // Camera enumeration for scripts: on-screen cameras in order, then
    // off-screen ones (an unresolved entry gives null), surplus entries
    // null. False, with nothing written, when size is below the count.
    int GetCameraCount() const { return int(m_Cameras.size() + m_OffScreenCameras.size()); }
    [[nodiscard]] bool GetAllCameras(Camera** cameras, int size, int& count) const;

    void UpdatePreviousViewProjectionMatrices();
    bool AnyCameraWantsMotionVectors() const;
    void ClearAllIntermediateRenderers();
    // Runs "OnRenderObject" on every listed behaviour; behaviours that join
    // or leave during the calls change the manager's list, not the one
    // being walked.
    void InvokeOnRenderObject();
    // ResetAspect on every on-screen camera whose aspect is implicit.
    void UpdateCameraAspects();
    void OnRenderBufferReleased(const RenderSurfaceBase* surface, const RenderTexture* texture);
    void OnRenderTextureDestroyed(const RenderTexture* texture);
    // The frame's pre-render step.
    void BeforeRendering();

    bool IsInsideRenderLoop() const { return m_InsideRenderLoop; }

    // Projectors by render-queue position. No projector component exists in
    // this system, so only tests fill the map.
    using ProjectorMap = LabelledMap<std::int32_t, Projector*, kMemRenderer>;
    ProjectorMap& GetProjectors() { return m_Projectors; }
    const ProjectorMap& GetProjectors() const { return m_Projectors; }

    // The head of the list, in joining order; members unlink their own
    // nodes when they leave.
    BehaviourListNode& GetOnRenderObjectList() { return m_OnRenderObjectBehaviours; }
    // Unlinks the node if linked and appends it.
    void AddOnRenderObject(BehaviourListNode& node);

private:
    friend class RenderManagerTestAccess;

    void RenderOneCamera(std::int32_t id);
    void ApplyPendingChanges();

    std::int32_t m_CurrentCameraID = 0;
    CameraList m_Cameras;
    CameraList m_OffScreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderLoop = false;
    BehaviourListNode m_OnRenderObjectBehaviours;
    ProjectorMap m_Projectors;
    RenderCamera* m_RenderCameraStandIn = nullptr;
};

// The global manager; made here when the graphics settings class has not
// started it.
RenderManager& GetRenderManager();
// Null before CreateRenderManager and after DestroyRenderManager.
RenderManager* GetRenderManagerPtr();
// Run by the graphics settings class: the manager, the halo manager and
// the callback that clears the cameras' intermediate renderers.
void CreateRenderManager();
void DestroyRenderManager();

// How "OnRenderObject" reaches a behaviour; the scripting bridge installs it.
using OnRenderObjectInvoker = void (*)(Behaviour& behaviour);
void SetOnRenderObjectInvoker(OnRenderObjectInvoker invoker);

// A camera calls function(behaviour, source, destination) with its source
// and destination render textures.
using RenderImageFilterFunction = void (*)(Object* behaviour, Object* source, Object* destination);

// One image effect of a camera: the component that owns it and the function
// that runs it. Two entries are equal when both are.
struct ImageFilter
{
    Object* component = nullptr;
    RenderImageFilterFunction renderFunc = nullptr;
    // The effect turns an HDR source into an LDR result.
    bool transformsToLDR = false;
    // It runs after opaque geometry instead of at the end.
    bool afterOpaque = false;
};

// A camera's image filter list (Camera::AddImageEffect, RemoveImageEffect).
class ICameraImageFilters
{
public:
    virtual void AddImageFilter(Orvan::Component& camera, const ImageFilter& filter) = 0;
    // Removes the filter of that behaviour and function.
    virtual void RemoveImageFilter(Orvan::Component& camera, const ImageFilter& filter) = 0;

protected:
    ~ICameraImageFilters() = default;
};

// Null before the camera class started; then filters are neither added nor
// removed.
ICameraImageFilters* GetCameraImageFilters();
void SetCameraImageFilters(ICameraImageFilters* filters);
