/*
 * Turns pointer positions and key presses into a value from 0 to 1 and shows it by filling or
 * cropping a foreground widget and moving a thumb. A pointer event goes through ScreenToValue and
 * LocalToValue to set_value, which redraws and then runs the listeners. The slider adds the input
 * handlers, and the scroll bar reuses them with its own LocalToValue and ForceUpdate, because its
 * foreground is a handle of variable size. Stored older settings must pass through Upgrade before
 * the first draw. The static current marks a running change event and holds back nested ones.
 */
#include "App/UIToolkit/Interaction/UIProgressBar.h"

#include "App/UIToolkit/Interaction/EventRelays.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UISpriteBase.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    bool HasCollider(const Ref<GameObject>& go)
    {
        return Exists(go->GetComponent<Collider>()) || Exists(go->GetComponent<Collider2D>());
    }

    // The widget's alpha, with its object's collider enabled exactly while
    // the widget can be seen.
    void SetAlphaAndCollider(const Ref<UIWidget>& widget, float alpha)
    {
        widget->set_alpha(alpha);
        // Alpha is read back from the widget rather than taken from the argument, so the collider
        // follows what the widget reports. At 0.0005 the collider goes off, at 0.01 it stays on.
        const bool visible = widget->get_alpha() > 0.001f;
        Ref<Collider> collider = widget->GetComponent<Collider>();
        if (Exists(collider))
        {
            collider->set_enabled(visible);
            // A 3D collider takes precedence; the 2D one is looked up just when there is none.
            return;
        }
        Ref<Collider2D> collider2D = widget->GetComponent<Collider2D>();
        if (Exists(collider2D))
            collider2D->set_enabled(visible);
    }

    // Clears current on leaving instead of restoring an earlier bar, so scopes must not nest. The
    // callers of RunChangeEvents test that current is null first.
    struct CurrentScope
    {
        explicit CurrentScope(UIProgressBar* bar) { UIProgressBar::current = bar; }
        ~CurrentScope() { UIProgressBar::current = nullptr; }
    };
}

// ---- UIProgressBar ----

void UIProgressBar::Construct()
{
    mValue = 1.0f;
    onChange = Scripting::NewList<Ref<EventDelegate>>();
}

Ref<Transform> UIProgressBar::get_cachedTransform()
{
    if (!Exists(mTrans))
        mTrans = get_transform();
    return mTrans;
}

Ref<Camera> UIProgressBar::get_cachedCamera()
{
    // Looked up by layer when no camera is held. The slider overwrites mCam with the camera of the
    // pointer event, and later calls then use that one.
    if (!Exists(mCam))
        mCam = LoomTools::FindCameraForLayer(get_gameObject()->get_layer());
    return mCam;
}

void UIProgressBar::set_foregroundWidget(Ref<UIWidget> value)
{
    if (Object::op_Inequality(mFG, value))
    {
        mFG = value;
        // Redrawing waits for the next Update, so several assignments in one frame cost a single
        // redraw.
        mIsDirty = true;
    }
}

void UIProgressBar::set_backgroundWidget(Ref<UIWidget> value)
{
    if (Object::op_Inequality(mBG, value))
    {
        mBG = value;
        mIsDirty = true;
    }
}

void UIProgressBar::set_fillDirection(FillDirection value)
{
    if (mFill != value)
    {
        mFill = value;
        ForceUpdate();
    }
}

float UIProgressBar::SteppedValue(float raw, std::int32_t steps)
{
    // With 5 steps the divisor is 4, so 0.6 becomes 2.4, rounds to 2 and gives 0.5. Below 2 steps
    // the value stays continuous, which also avoids dividing by zero at 1.
    if (steps < 2)
        return raw;
    const float last = float(steps - 1);
    return Mathf::Round(raw * last) / last;
}

float UIProgressBar::get_value()
{
    // mValue keeps the unrounded number; steps are applied on reading, so changing numberOfSteps
    // loses no precision.
    return SteppedValue(mValue, numberOfSteps);
}

void UIProgressBar::RunChangeEvents()
{
    CurrentScope scope(this);
    EventDelegate::Execute(onChange);
}

void UIProgressBar::set_value(float v)
{
    if (!LoomMath::AcceptFinite("UIProgressBar.value", {v}))
        return;
    v = Mathf::Clamp01(v);
    if (mValue == v)
        return;
    // Compares what readers see, not the raw number. With 5 steps, going from 0.5 to 0.6 stores
    // 0.6, but both read as 0.5, so there is no redraw and no event.
    const float before = get_value();
    mValue = v;
    if (before == get_value())
        return;
    // Drawn before the listeners run, so they find the bar in its new state. A value set from
    // inside a change event, on this or another bar, is still stored and drawn but raises no
    // further event.
    ForceUpdate();
    if (current == nullptr && LoomTools::GetActive(Ref<Behaviour>(this)) && EventDelegate::IsValid(onChange))
        RunChangeEvents();
}

float UIProgressBar::get_alpha()
{
    if (Exists(mFG))
        return mFG->get_alpha();
    if (Exists(mBG))
        return mBG->get_alpha();
    return 1.0f;
}

void UIProgressBar::set_alpha(float value)
{
    if (!LoomMath::AcceptFinite("UIProgressBar.alpha", {value}))
        return;
    if (Exists(mFG))
        SetAlphaAndCollider(mFG, value);
    if (Exists(mBG))
        SetAlphaAndCollider(mBG, value);
    if (Exists(thumb))
    {
        Ref<UIWidget> widget = thumb->GetComponent<UIWidget>();
        if (Exists(widget))
            SetAlphaAndCollider(widget, value);
    }
}

void UIProgressBar::Start()
{
    // Comes first because the older fields may still have to supply the value and direction used
    // below.
    Upgrade();
    if (Application::get_isPlaying())
    {
        if (Exists(mBG))
            mBG->autoResizeBoxCollider = true;
        OnStart();
        // Listeners see the initial value.
        if (current == nullptr && onChange != nullptr)
            RunChangeEvents();
    }
    // Also runs outside play mode, where the listeners and input handlers above are not set up.
    ForceUpdate();
}

void UIProgressBar::Update()
{
    if (mIsDirty)
        ForceUpdate();
}

void UIProgressBar::OnValidate()
{
    const bool active = LoomTools::GetActive(Ref<Behaviour>(this));
    if (active)
    {
        Upgrade();
        mIsDirty = true;
    }
    // Follows Upgrade, which can copy an unclamped older value into mValue. The limits apply to
    // inactive bars too; just the upgrade and redraw need an active one.
    mValue = Mathf::Clamp01(mValue);
    numberOfSteps = std::clamp(numberOfSteps, 0, 20);
    if (active)
        ForceUpdate();
}

float UIProgressBar::ScreenToValue(Vector2 screenPos)
{
    Ref<Transform> trans = get_cachedTransform();
    // The bar's own plane, so a tilted or rotated bar still maps the pointer correctly. If there
    // is no camera or the ray misses, the current value comes back and the bar stays put.
    const Plane plane(trans->get_rotation() * Vector3(0.0f, 0.0f, -1.0f), trans->get_position());
    Ref<Camera> cam = get_cachedCamera();
    if (!Exists(cam))
        return get_value();
    const Ray ray = cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    float dist = 0.0f;
    if (!plane.Raycast(ray, &dist))
        return get_value();
    const Vector3 local = trans->InverseTransformPoint(ray.GetPoint(dist));
    return LocalToValue(Vector2(local.x, local.y));
}

float UIProgressBar::LocalToValue(Vector2 localPos)
{
    if (!Exists(mFG))
        return get_value();
    const UIWidget::Corners corners = mFG->get_localCorners();
    const Vector3 bottomLeft = corners[0];
    const Vector3 size = corners[2] - bottomLeft;
    const bool horizontal = get_isHorizontal();
    // A foreground without size on the axis has no fraction to give.
    const float extent = horizontal ? size.x : size.y;
    if (extent == 0.0f)
        return get_value();
    // Corner 0 is bottom left and corner 2 top right. With x from -100 to 100, a pointer at 50
    // gives 150 / 200 = 0.75, or 0.25 when inverted. Points outside give results below 0 or above
    // 1, which set_value clamps.
    const float t = horizontal ? (localPos.x - bottomLeft.x) / extent : (localPos.y - bottomLeft.y) / extent;
    return get_isInverted() ? 1.0f - t : t;
}

void UIProgressBar::ForceUpdate()
{
    mIsDirty = false;
    bool turnOff = false;
    if (Exists(mFG))
    {
        Ref<UISpriteBase> sprite = CastAs<UISpriteBase>(mFG);
        const float v = get_value();
        if (Exists(sprite) && sprite->get_type() == UISpriteBase::Type::Filled)
        {
            const UISpriteBase::FillDirection fill = sprite->get_fillDirection();
            // Other kinds of fill keep their own direction and receive just the amount.
            if (fill == UISpriteBase::FillDirection::Horizontal || fill == UISpriteBase::FillDirection::Vertical)
            {
                sprite->set_fillDirection(get_isHorizontal() ? UISpriteBase::FillDirection::Horizontal
                                                             : UISpriteBase::FillDirection::Vertical);
                sprite->set_invert(get_isInverted());
            }
            sprite->set_fillAmount(v);
        }
        else
        {
            // The region is left, bottom, right, top as fractions of the widget. At 0.25,
            // RightToLeft keeps 0.75 to 1 of the width, so the visible part grows from the right
            // edge.
            switch (mFill)
            {
            case FillDirection::LeftToRight: mFG->set_drawRegion(Vector4(0.0f, 0.0f, v, 1.0f)); break;
            case FillDirection::RightToLeft: mFG->set_drawRegion(Vector4(1.0f - v, 0.0f, 1.0f, 1.0f)); break;
            case FillDirection::BottomToTop: mFG->set_drawRegion(Vector4(0.0f, 0.0f, 1.0f, v)); break;
            case FillDirection::TopToBottom: mFG->set_drawRegion(Vector4(0.0f, 1.0f - v, 1.0f, 1.0f)); break;
            }
            // Undoes the switch-off of an earlier pass near zero. A new switch-off is only noted
            // here and applied after the thumb has been placed from this widget.
            mFG->set_enabled(true);
            turnOff = v < 0.001f;
        }
    }

    if (Exists(thumb) && (Exists(mFG) || Exists(mBG)))
    {
        Ref<UIWidget> widget = Exists(mFG) ? mFG : mBG;
        const UIWidget::Corners shared = widget->get_localCorners();
        Vector3 corners[4] = {shared[0], shared[1], shared[2], shared[3]};
        Ref<UISpriteBase> sprite = CastAs<UISpriteBase>(widget);
        const Vector4 border = Exists(sprite) ? sprite->get_border() : Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        // Moves the corners inward by the sprite's border, so the thumb travels within the frame
        // rather than over it.
        corners[0] = corners[0] + Vector3(border.x, border.y, 0.0f);
        corners[1] = corners[1] + Vector3(border.x, -border.w, 0.0f);
        corners[2] = corners[2] + Vector3(-border.z, -border.w, 0.0f);
        corners[3] = corners[3] + Vector3(-border.z, border.y, 0.0f);
        Ref<Transform> t = widget->get_cachedTransform();
        for (Vector3& corner : corners)
            corner = t->TransformPoint(corner);
        const bool horizontal = get_isHorizontal();
        // The ends of the thumb's path: the middles of the left and right edges for a horizontal
        // bar, of the bottom and top edges for a vertical one.
        const Vector3 a = horizontal ? Vector3::Lerp(corners[0], corners[1], 0.5f) : Vector3::Lerp(corners[0], corners[3], 0.5f);
        const Vector3 b = horizontal ? Vector3::Lerp(corners[2], corners[3], 0.5f) : Vector3::Lerp(corners[1], corners[2], 0.5f);
        const float v = get_value();
        SetThumbPosition(Vector3::Lerp(a, b, get_isInverted() ? 1.0f - v : v));
    }

    if (turnOff)
        mFG->set_enabled(false);
}

void UIProgressBar::SetThumbPosition(Vector3 worldPos)
{
    Ref<Transform> parent = thumb->get_parent();
    if (Exists(parent))
    {
        Vector3 q = parent->InverseTransformPoint(worldPos);
        // Whole local units keep the thumb on the grid of its parent, so 12.4 becomes 12. The
        // distance test skips writes that would move nothing.
        q.x = Mathf::Round(q.x);
        q.y = Mathf::Round(q.y);
        q.z = 0.0f;
        if (Vector3::Distance(thumb->get_localPosition(), q) > 0.001f)
            thumb->set_localPosition(q);
    }
    else if (Vector3::Distance(thumb->get_position(), worldPos) > 0.00001f)
    {
        // Without a parent there is no local grid, so the world position is used unrounded.
        thumb->set_position(worldPos);
    }
}

// ---- UISlider ----

void UISlider::Construct()
{
    UIProgressBar::Construct();
    rawValue = 1.0f;
    // Marks a new slider as already converted, so Upgrade leaves its value and direction alone.
    direction = Direction::Upgraded;
}

void UISlider::Upgrade()
{
    // Converts once: the older fields are copied over, then the marker at the end stops a later
    // call from overwriting newer settings.
    if (direction == Direction::Upgraded)
        return;
    mValue = rawValue;
    if (Exists(foreground))
        mFG = foreground->GetComponent<UIWidget>();
    if (direction == Direction::Horizontal)
        mFill = mInverted ? FillDirection::RightToLeft : FillDirection::LeftToRight;
    else
        mFill = mInverted ? FillDirection::TopToBottom : FillDirection::BottomToTop;
    direction = Direction::Upgraded;
}

void UISlider::ListenOnForeground(GameObjectRef go)
{
    Ref<UIEventListener> listener = UIEventListener::Get(go);
    Ref<UISlider> self(this);
    // Combining keeps handlers that other code has put on the same listener; assigning would drop
    // them.
    listener->onPress = Scripting::Combine(
        listener->onPress, Scripting::NewDelegate<UIEventListener::BoolDelegate, &UISlider::OnPressForeground>(self));
    listener->onDrag = Scripting::Combine(
        listener->onDrag, Scripting::NewDelegate<UIEventListener::VectorDelegate, &UISlider::OnDragForeground>(self));
}

void UISlider::OnStart()
{
    // Presses are taken from the background if it has a collider, otherwise from the slider's own
    // object.
    const GameObjectRef background =
        Exists(mBG) && HasCollider(mBG->get_gameObject()) ? mBG->get_gameObject() : get_gameObject();
    Ref<UIEventListener> listener = UIEventListener::Get(background);
    Ref<UISlider> self(this);
    listener->onPress = Scripting::Combine(
        listener->onPress, Scripting::NewDelegate<UIEventListener::BoolDelegate, &UISlider::OnPressBackground>(self));
    listener->onDrag = Scripting::Combine(
        listener->onDrag, Scripting::NewDelegate<UIEventListener::VectorDelegate, &UISlider::OnDragBackground>(self));

    if (Exists(thumb) && HasCollider(thumb->get_gameObject()) &&
        (!Exists(mFG) || Object::op_Inequality(thumb, mFG->get_cachedTransform())))
        ListenOnForeground(thumb->get_gameObject());
}

// Returns false for controller input, which has no pointer position to convert. Otherwise it also
// sets the camera ScreenToValue will use, so it must be called first.
bool UISlider::TakeEventCamera()
{
    if (UICamera::activeScheme == UICamera::InputScheme::Controller)
        return false;
    mCam = UICamera::hitCamera;
    return true;
}

void UISlider::OnPressBackground(GameObjectRef, bool isPressed)
{
    if (!TakeEventCamera())
        return;
    // Runs on press and on release, so the final position is applied before onDragFinished.
    set_value(ScreenToValue(UICamera::lastPointerPosition));
    if (!isPressed && onDragFinished != nullptr)
        onDragFinished->Invoke();
}

void UISlider::OnDragBackground(GameObjectRef, Vector2)
{
    if (!TakeEventCamera())
        return;
    set_value(ScreenToValue(UICamera::lastPointerPosition));
}

void UISlider::OnPressForeground(GameObjectRef, bool isPressed)
{
    if (!TakeEventCamera())
        return;
    // Remembers the gap between value and pointer so that grabbing the thumb off-centre does not
    // make it jump. At value 0.5 with the pointer at 0.45 the offset is 0.05, and dragging to 0.65
    // gives 0.7.
    if (isPressed)
        mOffset = Exists(mFG) ? get_value() - ScreenToValue(UICamera::lastPointerPosition) : 0.0f;
    else if (onDragFinished != nullptr)
        onDragFinished->Invoke();
}

void UISlider::OnDragForeground(GameObjectRef, Vector2)
{
    if (!TakeEventCamera())
        return;
    set_value(mOffset + ScreenToValue(UICamera::lastPointerPosition));
}

void UISlider::OnKey(KeyCode key)
{
    if (!get_enabled())
        return;
    // One key press moves one step: 0.25 with 5 steps, or 0.125 for a continuous slider.
    const float step = numberOfSteps > 1 ? 1.0f / float(numberOfSteps - 1) : 0.125f;
    KeyCode up = KeyCode::RightArrow;
    KeyCode down = KeyCode::LeftArrow;
    // The keys follow the fill, so the arrow pointing along the growing side raises the value.
    // Arrows across the bar do nothing.
    switch (mFill)
    {
    case FillDirection::LeftToRight: break;
    case FillDirection::RightToLeft: std::swap(up, down); break;
    case FillDirection::BottomToTop: up = KeyCode::UpArrow; down = KeyCode::DownArrow; break;
    case FillDirection::TopToBottom: up = KeyCode::DownArrow; down = KeyCode::UpArrow; break;
    }
    if (key == up)
        set_value(mValue + step);
    else if (key == down)
        set_value(mValue - step);
}

// ---- UIScrollBar ----

void UIScrollBar::Construct()
{
    UISlider::Construct();
    mSize = 1.0f;
    mDir = Direction::Upgraded;
}

void UIScrollBar::set_barSize(float value)
{
    if (!LoomMath::AcceptFinite("UIScrollBar.barSize", {value}))
        return;
    value = Mathf::Clamp01(value);
    if (mSize == value)
        return;
    mSize = value;
    // Set before the active test, so an inactive bar still redraws at its next Update. Unlike in
    // set_value, the listeners here run before the redraw.
    mIsDirty = true;
    if (!LoomTools::GetActive(Ref<Behaviour>(this)))
        return;
    if (current == nullptr && onChange != nullptr)
        RunChangeEvents();
    ForceUpdate();
}

void UIScrollBar::Upgrade()
{
    // Does not call the slider's Upgrade, since the scroll bar has older fields of its own,
    // mScroll and mDir.
    if (mDir == Direction::Upgraded)
        return;
    mValue = mScroll;
    // The vertical mapping is the reverse of the slider's.
    if (mDir == Direction::Horizontal)
        mFill = mInverted ? FillDirection::RightToLeft : FillDirection::LeftToRight;
    else
        mFill = mInverted ? FillDirection::BottomToTop : FillDirection::TopToBottom;
    mDir = Direction::Upgraded;
}

void UIScrollBar::OnStart()
{
    UISlider::OnStart();
    // The foreground is the handle to drag. It is skipped when it sits on the bar's own object,
    // which may already carry the background handlers.
    if (Exists(mFG) && Object::op_Inequality(mFG->get_gameObject(), get_gameObject()) &&
        HasCollider(mFG->get_gameObject()))
    {
        ListenOnForeground(mFG->get_gameObject());
        mFG->autoResizeBoxCollider = true;
    }
}

float UIScrollBar::LocalToValue(Vector2 localPos)
{
    if (!Exists(mFG))
        return UIProgressBar::LocalToValue(localPos);
    // Half the handle, because the value describes where its centre lies. On a track from 0 to 100
    // with size 0.2, the centre moves between 10 and 90, so a pointer at 30 gives 20 / 80 = 0.25.
    const float h = Mathf::Clamp01(mSize) * 0.5f;
    const UIWidget::Corners corners = mFG->get_localCorners();
    float lo = 0.0f;
    float hi = 0.0f;
    float coordinate = 0.0f;
    if (get_isHorizontal())
    {
        lo = Mathf::Lerp(corners[0].x, corners[2].x, h);
        hi = Mathf::Lerp(corners[0].x, corners[2].x, 1.0f - h);
        coordinate = localPos.x;
    }
    else
    {
        lo = Mathf::Lerp(corners[0].y, corners[2].y, h);
        hi = Mathf::Lerp(corners[0].y, corners[2].y, 1.0f - h);
        coordinate = localPos.y;
    }
    const float range = hi - lo;
    // A handle of size 1 fills the track and has no room to move, so the value is kept.
    if (range == 0.0f)
        return get_value();
    return get_isInverted() ? (hi - coordinate) / range : (coordinate - lo) / range;
}

void UIScrollBar::ForceUpdate()
{
    if (!Exists(mFG))
    {
        UIProgressBar::ForceUpdate();
        return;
    }
    mIsDirty = false;
    const float h = Mathf::Clamp01(mSize) * 0.5f;
    // The reverse of LocalToValue: size 0.2 and value 0.25 put the centre at 0.3 and draw the
    // region from 0.2 to 0.4.
    const float c = Mathf::Lerp(h, 1.0f - h, get_value());
    const float x0 = c - h;
    const float x1 = c + h;
    switch (mFill)
    {
    case FillDirection::LeftToRight: mFG->set_drawRegion(Vector4(x0, 0.0f, x1, 1.0f)); break;
    case FillDirection::RightToLeft: mFG->set_drawRegion(Vector4(1.0f - x1, 0.0f, 1.0f - x0, 1.0f)); break;
    case FillDirection::BottomToTop: mFG->set_drawRegion(Vector4(0.0f, x0, 1.0f, x1)); break;
    case FillDirection::TopToBottom: mFG->set_drawRegion(Vector4(0.0f, 1.0f - x1, 1.0f, 1.0f - x0)); break;
    }
    if (Exists(thumb))
    {
        // Taken after the crop above, so the thumb lands on the middle of the drawn handle, not of
        // the whole track.
        const Vector4 d = mFG->get_drawingDimensions();
        const Vector3 centre((d.x + d.z) * 0.5f, (d.y + d.w) * 0.5f, 0.0f);
        SetThumbPosition(mFG->get_cachedTransform()->TransformPoint(centre));
    }
}
