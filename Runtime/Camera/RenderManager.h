#pragma once
// The render manager's list of behaviours that want OnRenderObject, and the
// image filters a camera runs after rendering. Cameras themselves are not
// built yet: a camera component reaches its filter list through the
// installed ICameraImageFilters (none by default, so nothing is added).
//
// Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Objects/BehaviourManager.h"

class Object;
namespace Orvan
{
class Component;
}

// What render targets and temporary textures ask of the camera being
// rendered. Cameras implement it once they exist; until then tests do.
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

class RenderManager
{
public:
    RenderManager() { m_OnRenderObjects.MakeEmptyHead(); }
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;
    ~RenderManager();

    // The head of the list, in joining order; members unlink their own
    // nodes when they leave.
    BehaviourListNode& GetOnRenderObjectList() { return m_OnRenderObjects; }
    // Unlinks the node if linked and appends it.
    void AddOnRenderObject(BehaviourListNode& node);

    // The camera being rendered (also the one of immediate grabs), or null.
    RenderCamera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetCurrentCamera(RenderCamera* camera) { m_CurrentCamera = camera; }

private:
    RenderCamera* m_CurrentCamera = nullptr;
    BehaviourListNode m_OnRenderObjects;
};

// One per process, made on first use.
RenderManager& GetRenderManager();

// A camera calls function(behaviour, source, destination) with its source
// and destination render textures.
using RenderImageFilterFunction = void (*)(Object* behaviour, Object* source, Object* destination);

struct ImageFilter
{
    Object* behaviour = nullptr;
    RenderImageFilterFunction function = nullptr;
    bool transformsToLDR = false;
    bool opaque = false;
};

// A camera's image filter list (Camera::AddImageFilter, RemoveImageFilter).
class ICameraImageFilters
{
public:
    virtual void AddImageFilter(Orvan::Component& camera, const ImageFilter& filter) = 0;
    // Removes the filter of that behaviour and function.
    virtual void RemoveImageFilter(Orvan::Component& camera, const ImageFilter& filter) = 0;

protected:
    ~ICameraImageFilters() = default;
};

// Null until cameras exist; then image filters are neither added nor removed.
ICameraImageFilters* GetCameraImageFilters();
void SetCameraImageFilters(ICameraImageFilters* filters);

// Whole pixels of a rectangle: each edge rounded to the nearest pixel.
RectInt RoundRectToPixels(const Rectf& rect);
