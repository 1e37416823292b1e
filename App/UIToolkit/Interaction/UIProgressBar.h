#pragma once
// The value controls. UIProgressBar shows a value in 0..1 by cutting its
// foreground widget (or filling a filled sprite) in one of four directions,
// optionally snapped to a number of steps, moves an optional thumb and runs
// its change events. UISlider is a bar the user drags (jump to the pointer
// on the background, keep the offset on the thumb) and steps with the arrow
// keys. UIScrollBar is a slider whose foreground is a bar of relative size
// sliding along the background. UIProgressBar::current is shared by all
// three: a control whose value changes inside another's change events runs
// no events of its own. Main thread only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

class UIWidget;
namespace OrvanEngine
{
    class Camera;
    class Transform;
}

class UIProgressBar : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIProgressBar)
public:
    using GameObjectRef = Scripting::Ref<OrvanEngine::GameObject>;
    using Vector2 = OrvanEngine::Vector2;
    using Vector3 = OrvanEngine::Vector3;

    enum class FillDirection : std::int32_t
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };
    class OnDragFinished final : public Scripting::Delegate<void()>
    {
        ORVAN_SCRIPTING_CLASS(OnDragFinished)
    };

    void Construct();

    Scripting::Ref<OrvanEngine::Transform> get_cachedTransform();
    Scripting::Ref<OrvanEngine::Camera> get_cachedCamera();
    Scripting::Ref<UIWidget> get_foregroundWidget() { return mFG; }
    void set_foregroundWidget(Scripting::Ref<UIWidget> value);
    Scripting::Ref<UIWidget> get_backgroundWidget() { return mBG; }
    void set_backgroundWidget(Scripting::Ref<UIWidget> value);
    FillDirection get_fillDirection() { return mFill; }
    void set_fillDirection(FillDirection value);
    float get_value();
    void set_value(float value);
    float get_alpha();
    void set_alpha(float value);
    bool get_isHorizontal() { return mFill == FillDirection::LeftToRight || mFill == FillDirection::RightToLeft; }
    bool get_isInverted() { return mFill == FillDirection::RightToLeft || mFill == FillDirection::TopToBottom; }

    void Start();
    void Update();
    void OnValidate();

    float ScreenToValue(Vector2 screenPos);
    void SetThumbPosition(Vector3 worldPos);

    // Overridable, in slot order.
    virtual void Upgrade() {}
    virtual void OnStart() {}
    virtual float LocalToValue(Vector2 localPos);
    virtual void ForceUpdate();

    static void ResetStatics() { current = nullptr; }

    // Stored.
    Scripting::Ref<OnDragFinished> onDragFinished;
    Scripting::Ref<OrvanEngine::Transform> thumb;
    Scripting::Ref<UIWidget> mBG;
    Scripting::Ref<UIWidget> mFG;
    float mValue;
    FillDirection mFill;
    // Run-time.
    Scripting::Ref<OrvanEngine::Transform> mTrans;
    bool mIsDirty;
    Scripting::Ref<OrvanEngine::Camera> mCam;
    float mOffset;
    // Stored.
    std::int32_t numberOfSteps;
    EventDelegate::ListRef onChange;

    inline static Scripting::Ref<UIProgressBar> current;

protected:
    void RunChangeEvents();
    static float SteppedValue(float raw, std::int32_t steps);
};

class UISlider : public UIProgressBar
{
    ORVAN_SCRIPTING_CLASS(UISlider)
public:
    enum class Direction : std::int32_t
    {
        Horizontal = 0,
        Vertical = 1,
        Upgraded = 2,
    };

    void Construct();

    float get_sliderValue() { return get_value(); }
    void set_sliderValue(float v) { set_value(v); }
    bool get_inverted() { return get_isInverted(); }
    void set_inverted(bool) {}

    void Upgrade() override;
    void OnStart() override;

    void OnPressBackground(GameObjectRef go, bool isPressed);
    void OnDragBackground(GameObjectRef go, Vector2 delta);
    void OnPressForeground(GameObjectRef go, bool isPressed);
    void OnDragForeground(GameObjectRef go, Vector2 delta);
    void OnKey(OrvanEngine::KeyCode key);

    // Stored, legacy layout.
    Scripting::Ref<OrvanEngine::Transform> foreground;
    float rawValue;
    Direction direction;
    bool mInverted;

protected:
    // Presses and drags from a controller change nothing; others take the
    // camera of the event.
    bool TakeEventCamera();
    void ListenOnForeground(GameObjectRef go);
};

class UIScrollBar : public UISlider
{
    ORVAN_SCRIPTING_CLASS(UIScrollBar)
public:
    void Construct();

    float get_barSize() { return mSize; }
    void set_barSize(float value);
    float get_scrollValue() { return get_value(); }
    void set_scrollValue(float v) { set_value(v); }

    void Upgrade() override;
    void OnStart() override;
    float LocalToValue(Vector2 localPos) override;
    void ForceUpdate() override;

    // Stored.
    float mSize;
    float mScroll;
    Direction mDir;
};

void RegisterValueControlClasses(ScriptingImagePtr image);
