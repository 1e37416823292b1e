#pragma once
// The content of a clipping panel made draggable. The view sits on the
// panel's object: dragging moves that object and shifts the clip offset the
// other way, so the content slides under a window that stays put. Momentum
// after release, a spring back into the window, the wheel, and optional
// bars that both show and set the position. Bars and view update each other
// without echo: the view ignores bar changes while it writes them. The
// widgets' scroll-bar hook (UIPanel::sScrollBars) reaches it. Main thread
// only.

#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineApi/Math/Quaternion.h"

#include <cstdint>

class UIPanel;
class UIProgressBar;
class UICenterScrollViewOnChild;
template <class T>
class FastList;

class UIScrollView : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIScrollView)
public:
    using Vector2 = OrvanEngine::Vector2;
    using Vector3 = OrvanEngine::Vector3;

    enum class Movement : std::int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Unrestricted = 2,
        Custom = 3,
    };
    enum class DragEffect : std::int32_t
    {
        None = 0,
        Momentum = 1,
        MomentumAndSpring = 2,
    };
    enum class ShowCondition : std::int32_t
    {
        Always = 0,
        OnlyIfNeeded = 1,
        WhenDragging = 2,
    };
    class OnDragNotification final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(OnDragNotification)
    };

    static constexpr std::int32_t kNoDrag = -10;

    void Construct();

    Scripting::Ref<UIPanel> get_panel() { return mPanel; }
    bool get_isDragging() { return mPressed && mDragStarted; }
    bool get_canMoveHorizontally();
    bool get_canMoveVertically();
    Vector3 get_currentMomentum() { return mMomentum; }
    void set_currentMomentum(Vector3 value);

    // Overridable, in slot order.
    virtual OrvanEngine::Bounds get_bounds();
    virtual bool get_shouldMoveHorizontally();
    virtual bool get_shouldMoveVertically();
    virtual bool get_shouldMove();
    virtual void UpdateScrollbars(bool recalculateBounds);
    virtual void SetDragAmount(float x, float y, bool updateScrollbars);
    virtual void MoveRelative(Vector3 relative);

    bool RestrictWithinBounds(bool instant);
    bool RestrictWithinBounds(bool instant, bool horizontal, bool vertical);
    void DisableSpring();
    void InvalidateBounds() { mCalculatedBounds = false; }
    void ResetPosition();
    void RecalculateScrollbars();
    void OnScrollBar();
    void MoveAbsolute(Vector3 absolute);
    void Press(bool pressed);
    void Drag();
    void Scroll(float delta);
    void CheckScrollbars();

    void Awake();
    void OnEnable();
    void Start();
    void OnDisable();
    void LateUpdate();

    static Scripting::Ref<FastList<Scripting::Ref<UIScrollView>>> get_list();
    static void ResetStatics() { list = nullptr; }

    // Stored.
    Movement movement;
    DragEffect dragEffect;
    bool restrictWithinPanel;
    bool disableDragIfFits;
    bool smoothDragStart;
    bool edgeResistance;
    float scrollWheelFactor;
    float momentumAmount;
    Scripting::Ref<UIProgressBar> horizontalScrollBar;
    Scripting::Ref<UIProgressBar> verticalScrollBar;
    ShowCondition showScrollBars;
    Vector2 customMovement;
    UIWidget::Pivot contentPivot;
    Scripting::Ref<OnDragNotification> onDragStarted;
    Scripting::Ref<OnDragNotification> onDragFinished;
    Scripting::Ref<OnDragNotification> onMomentumMove;
    Scripting::Ref<OnDragNotification> onStoppedMoving;
    Vector3 legacyScale;
    Vector2 legacyResetPosition;
    // Run-time.
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<UIPanel> mPanel;
    OrvanEngine::Plane mPlane;
    Vector3 mLastPos;
    bool mPressed;
    Vector3 mMomentum;
    float mScroll;
    OrvanEngine::Bounds mBounds;
    bool mCalculatedBounds;
    bool mShouldMove;
    bool mIgnoreCallbacks;
    std::int32_t mDragID;
    Vector2 mDragStartOffset;
    bool mDragStarted;
    bool mStarted;
    Scripting::Ref<UICenterScrollViewOnChild> centerOnChild;

    inline static Scripting::Ref<FastList<Scripting::Ref<UIScrollView>>> list;

private:
    void UpdateScrollbar(Scripting::Ref<UIProgressBar> bar, float contentMin, float contentMax, float contentSize,
                         float viewSize, bool inverted);
    void Notify(const Scripting::Ref<OnDragNotification>& n);
};

// Lets the items inside a scroll view drag and scroll it: forwards the
// event camera's press, drag and scroll on its object to a scroll view, by
// default the nearest one above, found again on release while it follows
// the hierarchy (an item may have moved to another view while dragged).
class UIDragScrollView : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIDragScrollView)
public:
    void Construct() {}

    void OnEnable();
    void Start();
    void FindScrollView();
    void OnPress(bool pressed);
    void OnDrag(OrvanEngine::Vector2 delta);
    void OnScroll(float delta);

    // Stored.
    Scripting::Ref<UIScrollView> scrollView;
    // The same setting under its older stored name; moved on enable.
    Scripting::Ref<UIScrollView> legacyScrollView;
    // Run-time.
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    Scripting::Ref<UIScrollView> mScroll;
    bool mAutoFind;
    bool mStarted;
};

void RegisterScrollViewClasses(ScriptingImagePtr image);
