#include "App/UIToolkit/Interaction/UIDraggableCamera.h"

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

#include <string>

using Scripting::Ref;
using namespace OrvanEngine;

// ---- UIDraggableCamera ----

void UIDraggableCamera::Construct()
{
    scale = Vector2(1.0f, 1.0f);
    dragEffect = UIDragObject::DragEffect::MomentumAndSpring;
    smoothDragStart = true;
    momentumAmount = 35.0f;
}

void UIDraggableCamera::Start()
{
    mCam = GetComponent<Camera>();
    mTrans = get_transform();
    mRoot = LoomTools::FindInParents<UIRoot>(get_gameObject());
    if (!Object::op_Implicit(rootForBounds))
    {
        const std::string path = Scripting::ToUTF8(LoomTools::GetHierarchyPath(get_gameObject()));
        Debug::LogError(Scripting::NewString(path + kMissingRootText), Ref<Object>(this));
        set_enabled(false);
    }
}

Vector3 UIDraggableCamera::CalculateConstrainOffset()
{
    if (!Object::op_Implicit(rootForBounds) || rootForBounds->get_childCount() == 0 || !Object::op_Implicit(mCam))
        return Vector3(0.0f, 0.0f, 0.0f);
    const Rect rect = mCam->get_rect();
    const float w = float(Screen::get_width());
    const float h = float(Screen::get_height());
    const Vector3 min = mCam->ScreenToWorldPoint(Vector3(rect.get_xMin() * w, rect.get_yMin() * h, 0.0f));
    const Vector3 max = mCam->ScreenToWorldPoint(Vector3(rect.get_xMax() * w, rect.get_yMax() * h, 0.0f));
    const Vector3 bmin = mBounds.get_min();
    const Vector3 bmax = mBounds.get_max();
    const Vector2 offset = LoomMath::ConstrainRect(Vector2(bmin.x, bmin.y), Vector2(bmax.x, bmax.y), Vector2(min.x, min.y),
                                                   Vector2(max.x, max.y));
    return Vector3(offset.x, offset.y, 0.0f);
}

bool UIDraggableCamera::ConstrainToBounds(bool immediate)
{
    if (!Object::op_Implicit(mTrans) || !Object::op_Implicit(rootForBounds))
        return false;
    const Vector3 offset = CalculateConstrainOffset();
    if (Vector3::SqrMagnitude(offset) <= 0.0f)
        return false;
    if (immediate)
    {
        mTrans->set_position(mTrans->get_position() - offset);
        return true;
    }
    const Ref<SpringPosition> sp = SpringPosition::Begin(get_gameObject(), mTrans->get_position() - offset, 13.0f);
    if (sp != nullptr)
    {
        sp->worldSpace = true;
        sp->useUnscaledTime = true;
    }
    return true;
}

void UIDraggableCamera::StopSpring()
{
    const Ref<SpringPosition> sp = GetComponent<SpringPosition>();
    if (Object::op_Implicit(sp))
        sp->set_enabled(false);
}

void UIDraggableCamera::Press(bool isPressed)
{
    if (isPressed)
        mDragStarted = false;
    if (!Object::op_Implicit(rootForBounds))
        return;
    mPressed = isPressed;
    if (isPressed)
    {
        mBounds = LoomMath::WorldWidgetBounds(rootForBounds);
        mMomentum = Vector2(0.0f, 0.0f);
        mScroll = 0.0f;
        StopSpring();
    }
    else if (dragEffect == UIDragObject::DragEffect::MomentumAndSpring)
        ConstrainToBounds(false);
}

void UIDraggableCamera::Drag(Vector2 delta)
{
    if (smoothDragStart && !mDragStarted)
    {
        mDragStarted = true;
        return;
    }
    if (UICamera::activePointer != nullptr)
        UICamera::activePointer->clickMode = UICamera::ClickMode::WithinThreshold;
    if (Object::op_Implicit(mRoot))
        delta = delta * mRoot->get_pixelSizeAdjustment();
    const Vector2 off = Vector2::Scale(delta, Vector2(-scale.x, -scale.y));
    mTrans->set_localPosition(mTrans->get_localPosition() + Vector3(off.x, off.y, 0.0f));
    mMomentum = Vector2::Lerp(mMomentum, mMomentum + off * (0.01f * momentumAmount), 0.67f);
    if (dragEffect != UIDragObject::DragEffect::MomentumAndSpring && ConstrainToBounds(true))
    {
        mMomentum = Vector2(0.0f, 0.0f);
        mScroll = 0.0f;
    }
}

void UIDraggableCamera::Scroll(float delta)
{
    if (!get_enabled() || !LoomTools::GetActive(get_gameObject()))
        return;
    if (Mathf::Sign(mScroll) != Mathf::Sign(delta))
        mScroll = 0.0f;
    mScroll += delta * scrollWheelFactor;
}

void UIDraggableCamera::Update()
{
    const float dt = UnscaledClock::get_deltaTime();
    if (mPressed)
        StopSpring();
    else
    {
        mMomentum = mMomentum + scale * (mScroll * 20.0f);
        mScroll = LoomMath::SpringLerp(mScroll, 0.0f, 20.0f, dt);
        if (mMomentum.get_magnitude() > 0.01f)
        {
            const Vector2 step = LoomMath::DampenVelocity(mMomentum, 9.0f, dt);
            mTrans->set_localPosition(mTrans->get_localPosition() + Vector3(step.x, step.y, 0.0f));
            if (Object::op_Implicit(rootForBounds))
                mBounds = LoomMath::WorldWidgetBounds(rootForBounds);
            if (!ConstrainToBounds(dragEffect == UIDragObject::DragEffect::None))
                StopSpring();
            return;
        }
    }
    mScroll = 0.0f;
    LoomMath::DampenVelocity(mMomentum, 9.0f, dt);
}

// ---- UIDragCamera ----

void UIDragCamera::Awake()
{
    if (!Object::op_Implicit(draggableCamera))
        draggableCamera = LoomTools::FindInParents<UIDraggableCamera>(get_gameObject());
}

bool UIDragCamera::CanForward()
{
    return get_enabled() && LoomTools::GetActive(get_gameObject()) && Object::op_Implicit(draggableCamera);
}

void UIDragCamera::OnPress(bool isPressed)
{
    if (CanForward())
        draggableCamera->Press(isPressed);
}

void UIDragCamera::OnDrag(OrvanEngine::Vector2 delta)
{
    if (CanForward())
        draggableCamera->Drag(delta);
}

void UIDragCamera::OnScroll(float delta)
{
    if (CanForward())
        draggableCamera->Scroll(delta);
}

// ---- Registration ----

void RegisterDraggableCameraClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;

    using C = UIDraggableCamera;
    Scripting::ClassBuilder<C> cam(image, "", "UIDraggableCamera", MonoBehaviour::s_ScriptingClass);
    cam.Method<&C::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(cam, rootForBounds);
    ORVAN_SCRIPTING_FIELD(cam, scale);
    ORVAN_SCRIPTING_FIELD(cam, scrollWheelFactor);
    ORVAN_SCRIPTING_FIELD(cam, dragEffect);
    ORVAN_SCRIPTING_FIELD(cam, smoothDragStart);
    ORVAN_SCRIPTING_FIELD(cam, momentumAmount);
    cam.Field("mCam", &C::mCam, kRunTime);
    cam.Field("mTrans", &C::mTrans, kRunTime);
    cam.Field("mPressed", &C::mPressed, kRunTime);
    cam.Field("mMomentum", &C::mMomentum, kRunTime);
    cam.Field("mBounds", &C::mBounds, kRunTime);
    cam.Field("mScroll", &C::mScroll, kRunTime);
    cam.Field("mRoot", &C::mRoot, kRunTime);
    cam.Field("mDragStarted", &C::mDragStarted, kRunTime);
    ORVAN_SCRIPTING_METHOD(cam, get_currentMomentum);
    ORVAN_SCRIPTING_METHOD(cam, set_currentMomentum);
    ORVAN_SCRIPTING_METHOD(cam, Start);
    ORVAN_SCRIPTING_METHOD(cam, Update);
    ORVAN_SCRIPTING_METHOD(cam, Press);
    ORVAN_SCRIPTING_METHOD(cam, Drag);
    ORVAN_SCRIPTING_METHOD(cam, Scroll);
    ORVAN_SCRIPTING_METHOD(cam, ConstrainToBounds);
    ORVAN_SCRIPTING_METHOD(cam, CalculateConstrainOffset);
    cam.Property("currentMomentum", "get_currentMomentum", "set_currentMomentum");
    cam.Register();

    using D = UIDragCamera;
    Scripting::ClassBuilder<D> drag(image, "", "UIDragCamera", MonoBehaviour::s_ScriptingClass);
    ORVAN_SCRIPTING_FIELD(drag, draggableCamera);
    ORVAN_SCRIPTING_METHOD(drag, Awake);
    ORVAN_SCRIPTING_METHOD(drag, OnPress);
    ORVAN_SCRIPTING_METHOD(drag, OnDrag);
    ORVAN_SCRIPTING_METHOD(drag, OnScroll);
    drag.Register();
}
