#pragma once
// Brings a scroll view to rest with one item in the middle.
// UICenterScrollViewOnChild sits on the object whose children are the
// items: each time a drag of the view or one of its bars ends it picks the
// child nearest to where the momentum would carry the centre (two seconds
// of damped momentum), optionally pages exactly one item through a sorted
// grid after a long swipe, and springs the panel to centre it.
// UICenterScrollViewOnClick centres its own item when clicked. Main thread
// only.

#include "App/UIToolkit/Interaction/Springs.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Vectors.h"

class UIScrollView;
namespace OrvanEngine
{
    class Transform;
}

class UICenterScrollViewOnChild : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UICenterScrollViewOnChild)
public:
    class OnCenterCallback final : public Scripting::Delegate<void(Scripting::Ref<OrvanEngine::GameObject>)>
    {
        ORVAN_SCRIPTING_CLASS(OnCenterCallback)
    };

    void Construct();

    Scripting::Ref<OrvanEngine::GameObject> get_centeredObject() { return mCenteredObject; }

    void Start() { Recenter(); }
    void OnEnable();
    void OnDisable();
    void OnValidate();
    void OnDragFinished();
    void Recenter();
    void CenterOn(Scripting::Ref<OrvanEngine::Transform> target);

    // Stored.
    float springStrength;
    float nextPageThreshold;
    Scripting::Ref<SpringPanel::FinishHandler> onFinished;
    Scripting::Ref<OnCenterCallback> onCenter;
    // Run-time.
    Scripting::Ref<UIScrollView> mScrollView;
    Scripting::Ref<OrvanEngine::GameObject> mCenteredObject;

private:
    void CenterOn(Scripting::Ref<OrvanEngine::Transform> target, OrvanEngine::Vector3 panelCenter);
};

class UICenterScrollViewOnClick : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UICenterScrollViewOnClick)
public:
    void Construct() {}
    void OnClick();
};

void RegisterCenterOnChildClasses(ScriptingImagePtr image);
