#pragma once
// Moves its object to one of nine points of a reference rectangle (a target
// widget's bounds, a target panel's clip region or the screen area of an
// unclipped one, any other target's widget bounds, or a camera's pixel
// rectangle), plus a fraction of the rectangle's size and a pixel offset.
// With runOnce it places the object once, disables itself and places it
// again on every screen-size change; otherwise every frame. An animation
// playing on the object keeps it where the animation puts it. Main thread
// only.

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

namespace OrvanEngine
{
    class Animation;
}
class UIWidget;
class UIRoot;

class UIAnchor : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIAnchor)
public:
    enum class Side : std::int32_t
    {
        BottomLeft = 0,
        Left = 1,
        TopLeft = 2,
        Top = 3,
        TopRight = 4,
        Right = 5,
        BottomRight = 6,
        Bottom = 7,
        Center = 8,
    };

    // The field initialisers.
    void Construct();

    // Engine messages.
    void Awake();
    void OnDestroy();
    void Start();
    void Update();
    // The event camera's screen-resize hook.
    void HandleScreenResize();

    // Settings, in stored order.
    Scripting::Ref<OrvanEngine::Camera> targetCamera;
    Scripting::Ref<OrvanEngine::GameObject> target;
    Side side;
    bool runOnce;
    OrvanEngine::Vector2 relativeOffset;
    OrvanEngine::Vector2 pixelOffset;
    // Older data's target; moved into target at start.
    Scripting::Ref<UIWidget> widgetTarget;

    // Run time.
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<OrvanEngine::Animation> mAnim;
    OrvanEngine::Rect mRect;
    Scripting::Ref<UIRoot> mRoot;
    bool mStarted;
};
