#pragma once
// GUILayer (class id 92): the behaviour next to a camera that draws the
// screen-space GUI elements after the camera's scene and answers which
// element lies under a screen position. Elements register their instance
// ids with one global registry through pending changes, which only the
// layer's render applies; ids that no longer resolve are skipped.
//
// Main thread only: the registry has no lock.

#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Objects/Behaviour.h"

#include <cstdint>

// The base of the screen-space element classes; their draw and pick order
// is their transform's local z, their layer their game object's.
class GUIElement : public Behaviour
{
public:
    virtual void RenderGUIElement(const Rectf& cameraPixelRect) = 0;
    virtual Rectf GetGUIElementScreenRect(const Rectf& cameraPixelRect) = 0;

protected:
    explicit GUIElement(MemoryLabel label) : Behaviour(label) {}
    ~GUIElement() override = default;
};

class GUILayer : public Behaviour
{
    ORVAN_OBJECT_CLASS(GUILayer, Behaviour, 92, "GUILayer", false)

public:
    void AddToManager() override {}
    void RemoveFromManager() override {}

    // Applies the pending registrations, then draws the elements in the
    // camera's culling mask back to front with sRGB writes off.
    void Render();
    // The element with the greatest z whose screen rectangle holds the
    // point (equal z: the lowest id); null outside the viewport.
    GUIElement* HitTest(const Vector2f& screenPosition);

protected:
    explicit GUILayer(MemoryLabel label) : Behaviour(label) {}
    ~GUILayer() override = default;
};

namespace GUIElementRegistry
{
// Queued; applied in request order by the next GUILayer::Render.
void AddElement(std::int32_t instanceID);
void RemoveElement(std::int32_t instanceID);
void ApplyPendingChanges();
// The registered ids, ascending (without the pending changes).
int GetRegisteredCount();
}

// Null for id 0 and for ids that resolve to something else.
GUIElement* FindGUIElement(std::int32_t instanceID);

void RegisterGUILayerClass();
