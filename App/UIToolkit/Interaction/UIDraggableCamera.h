#pragma once
// Scrolling by moving the camera instead of the content. UIDraggableCamera
// sits on a camera: pointer drags and the wheel pan it, momentum carries it
// on after release, and the view is kept over the widgets of a content root
// (at once or by a spring). UIDragCamera sits on the touched content and
// forwards its press, drag and scroll to the draggable camera. Main thread
// only.

#include "App/UIToolkit/Interaction/UIDragObject.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Bounds.h"

class UIRoot;
namespace OrvanEngine
{
    class Camera;
    class Transform;
}

class UIDraggableCamera : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDraggableCamera)
public:
    using Vector2 = OrvanEngine::Vector2;
    using Vector3 = OrvanEngine::Vector3;

    static constexpr char kMissingRootText[] = " needs a root for bounds (rootForBounds) to keep the view over; disabled";

    void Construct();

    Vector2 get_currentMomentum() { return mMomentum; }
    void set_currentMomentum(Vector2 value) { mMomentum = value; }

    void Start();
    void Update();
    void Press(bool isPressed);
    void Drag(Vector2 delta);
    void Scroll(float delta);
    bool ConstrainToBounds(bool immediate);
    Vector3 CalculateConstrainOffset();

    // Stored.
    Scripting::Ref<OrvanEngine::Transform> rootForBounds;
    Vector2 scale;
    float scrollWheelFactor;
    UIDragObject::DragEffect dragEffect;
    bool smoothDragStart;
    float momentumAmount;
    // Run-time.
    Scripting::Ref<OrvanEngine::Camera> mCam;
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    bool mPressed;
    Vector2 mMomentum;
    OrvanEngine::Bounds mBounds;
    float mScroll;
    Scripting::Ref<UIRoot> mRoot;
    bool mDragStarted;

private:
    void StopSpring();
};

class UIDragCamera : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDragCamera)
public:
    void Construct() {}

    void Awake();
    void OnPress(bool isPressed);
    void OnDrag(OrvanEngine::Vector2 delta);
    void OnScroll(float delta);

    // Stored.
    Scripting::Ref<UIDraggableCamera> draggableCamera;

private:
    bool CanForward();
};

void RegisterDraggableCameraClasses(ScriptingImagePtr image);
