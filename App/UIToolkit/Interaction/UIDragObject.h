#pragma once
// Moving and resizing parts of the UI with the pointer. UIDragObject drags
// a target (typically a window) along a plane facing the viewer, per axis
// of the target, optionally keeps its content inside its panel's clip
// region (at once or by a spring) and lets it glide with momentum after
// release; the wheel pushes it too. UIDragResizeWidget moves the edges of
// a widget that belong to a pivot, applying the whole offset since the drag
// began each time. Both sit on an object with a collider and hear the
// event camera. Main thread only.

#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineApi/Math/Quaternion.h"

#include <cstdint>

class UIAnchoredRect;
class UIPanel;

class UIDragObject : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDragObject)
public:
    using Vector2 = OrvanEngine::Vector2;
    using Vector3 = OrvanEngine::Vector3;

    enum class DragEffect : std::int32_t
    {
        None = 0,
        Momentum = 1,
        MomentumAndSpring = 2,
    };

    void Construct();

    Vector3 get_dragMovement() { return dragMovement; }
    void set_dragMovement(Vector3 value) { dragMovement = value; }

    void OnEnable();
    void OnDisable() { mStarted = false; }
    void FindPanel();
    void UpdateBounds();
    void OnPress(bool pressed);
    void OnDrag(Vector2 delta);
    void Move(Vector3 worldDelta);
    void LateUpdate();
    void CancelMovement();
    void CancelSpring();
    void OnScroll(float delta);

    // Stored.
    Scripting::Ref<OrvanEngine::Transform> target;
    Scripting::Ref<UIPanel> panelRegion;
    Vector3 scrollMomentum;
    bool restrictWithinPanel;
    Scripting::Ref<UIAnchoredRect> contentRect;
    DragEffect dragEffect;
    float momentumAmount;
    Vector3 dragMovement;
    float scrollWheelFactor;
    // Run-time.
    OrvanEngine::Plane mPlane;
    Vector3 mTargetPos;
    Vector3 mLastPos;
    Vector3 mMomentum;
    Vector3 mScroll;
    OrvanEngine::Bounds mBounds;
    std::int32_t mTouchID;
    bool mStarted;
    bool mPressed;

private:
    // Keeps the target's content inside the panel; true when it moved it
    // or started a spring.
    bool ConstrainToPanel(bool immediate);
};

class UIDragResizeWidget : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDragResizeWidget)
public:
    void Construct();

    void OnDragStart();
    void OnDrag(OrvanEngine::Vector2 delta);
    void OnDragEnd() { mDragging = false; }

    // Stored.
    Scripting::Ref<UIWidget> target;
    UIWidget::Pivot pivot;
    std::int32_t minWidth;
    std::int32_t minHeight;
    std::int32_t maxWidth;
    std::int32_t maxHeight;
    // Run-time.
    OrvanEngine::Plane mPlane;
    OrvanEngine::Vector3 mRayPos;
    OrvanEngine::Vector3 mLocalPos;
    std::int32_t mWidth;
    std::int32_t mHeight;
    bool mDragging;
};

void RegisterDragObjectClasses(ScriptingImagePtr image);
