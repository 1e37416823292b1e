#pragma once
// Sizes its object's sprite, widget, panel clip region or plain scale
// relative to a container (a widget, a panel, any object's widget bounds) or
// to the screen seen by a UI camera. With runOnlyOnce it stretches once,
// disables itself and stretches again on every screen-size change of the
// event camera. Main thread only.

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

namespace OrvanEngine
{
    class Animation;
}
class UIWidget;
class UISprite;
class UIPanel;
class UIRoot;

class UIStretch : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIStretch)
public:
    enum class Style : std::int32_t
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        Both = 3,
        BasedOnHeight = 4,
        FillKeepingRatio = 5,
        FitInternalKeepingRatio = 6,
    };

    // The field initialisers.
    void Construct();

    // Engine messages.
    void Awake();
    void OnDestroy();
    void Start();
    void Update();
    // The event camera's screen-resize hook.
    void ScreenSizeChanged();

    // Settings, in stored order.
    Scripting::Ref<OrvanEngine::Camera> uiCamera;
    Scripting::Ref<OrvanEngine::GameObject> container;
    Style style;
    bool runOnlyOnce;
    OrvanEngine::Vector2 relativeSize;
    OrvanEngine::Vector2 initialSize;
    OrvanEngine::Vector2 borderPadding;
    // Older data's container; moved into container at start.
    Scripting::Ref<UIWidget> widgetContainer;

    // Run time.
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<UIWidget> mWidget;
    Scripting::Ref<UISprite> mSprite;
    Scripting::Ref<UIPanel> mPanel;
    Scripting::Ref<UIRoot> mRoot;
    Scripting::Ref<OrvanEngine::Animation> mAnim;
    OrvanEngine::Rect mRect;
    bool mStarted;
};
