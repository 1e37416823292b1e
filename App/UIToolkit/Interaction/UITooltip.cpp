/*
 * Shows one shared tooltip at the mouse pointer, sized to its text and kept on the screen. The
 * static calls forward to mInstance and do nothing without one. SetText fills, measures and places
 * the tooltip and sets mTarget to 1; Update then moves mCurrent towards mTarget each frame and
 * derives alpha, position and scale from it. The tooltip belongs to the object hovered when the
 * text was set, and fades out once the hover target changes.
 */
#include "App/UIToolkit/Interaction/UITooltip.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UnscaledClock.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UISpriteBase.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedCorlib.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using Scripting::Ref;
using namespace OrvanEngine;

void UITooltip::Construct()
{
    appearSpeed = 10.0f;
    scalingTransitions = true;
}

bool UITooltip::get_isVisible()
{
    // Tells where the fade is heading, not how far it is: true from the first frame of fading in,
    // false as soon as fading out begins. The exact comparison works because mTarget is only ever
    // assigned 0 or 1 here.
    return Object::op_Implicit(mInstance) && mInstance->mTarget == 1.0f;
}

void UITooltip::Show(Scripting::StringRef tooltipText)
{
    // A null or empty text makes SetText start the fade-out, so Show can also hide.
    if (Object::op_Implicit(mInstance))
        mInstance->SetText(tooltipText);
}

void UITooltip::Hide()
{
    if (!Object::op_Implicit(mInstance))
        return;
    mInstance->mHover = nullptr;
    mInstance->mTarget = 0.0f;
}

void UITooltip::Start()
{
    mTrans = get_transform();
    // Collected once, so widgets added below this object later do not take part in the fade.
    mWidgets = GetComponentsInChildren<UIWidget>();
    mPos = mTrans->get_localPosition();
    if (!Object::op_Implicit(uiCamera))
        uiCamera = LoomTools::FindCameraForLayer(get_gameObject()->get_layer());
    SetAlpha(0.0f);
}

void UITooltip::Update()
{
    if (!Object::op_Equality(Ref<Object>(mHover.Get()), Ref<Object>(UICamera::hoverTarget.Get())))
    {
        mHover = nullptr;
        mTarget = 0.0f;
    }
    if (mCurrent == mTarget)
        return;
    // Closes a share of the remaining gap each frame, on unscaled time. At speed 10 and a frame of
    // 0.02 s the share is 0.2, so mCurrent goes 0, 0.2, 0.36.
    mCurrent = Mathf::Lerp(mCurrent, mTarget, UnscaledClock::get_deltaTime() * appearSpeed);
    // Snaps the last small step, so that the equality test above can end the work.
    if (Mathf::Abs(mCurrent - mTarget) < 0.001f)
        mCurrent = mTarget;
    // Squared, so alpha trails the movement: at mCurrent 0.5 it is 0.25.
    SetAlpha(mCurrent * mCurrent);
    if (scalingTransitions)
    {
        // Grows into place from the upper left. With mSize (200, 40) the offset is (50, -10), so
        // it starts 50 left of mPos and 10 above it at scale 1.5, and ends at mPos at scale 1.
        Vector3 offset = mSize * 0.25f;
        offset.y = -offset.y;
        const float s = 1.5f - mCurrent * 0.5f;
        mTrans->set_localPosition(Vector3::Lerp(mPos - offset, mPos, mCurrent));
        mTrans->set_localScale(Vector3(s, s, s));
    }
}

void UITooltip::SetAlpha(float value)
{
    // Null until Start has collected the widgets.
    if (mWidgets.IsNull())
        return;
    for (std::intptr_t i = 0; i < mWidgets.Length(); ++i)
    {
        const Ref<UIWidget> w = mWidgets[i];
        if (!Object::op_Implicit(w))
            continue;
        Color c = w->get_color();
        c.a = value;
        w->set_color(c);
    }
}

void UITooltip::SetText(Scripting::StringRef tooltipText)
{
    if (!Object::op_Implicit(text) || tooltipText == nullptr || tooltipText->GetLength() == 0)
    {
        mHover = nullptr;
        mTarget = 0.0f;
        return;
    }
    // The text may be set before Start has cached the transform.
    if (mTrans == nullptr)
        mTrans = get_transform();
    mTarget = 1.0f;
    mHover = UICamera::hoverTarget;
    text->set_text(tooltipText);
    mPos = Input::get_mousePosition();

    const Ref<Transform> textTrans = text->get_cachedTransform();
    const Vector3 o = textTrans->get_localPosition();
    const Vector3 s = textTrans->get_localScale();
    const Vector2 printed = text->get_printedSize();
    mSize = Vector3(printed.x * s.x, printed.y * s.y, 0.0f);
    if (Object::op_Implicit(background))
    {
        const Vector4 b = background->get_border();
        // With equal borders this adds twice the text's inset. For borders of 6 and a text at x =
        // 10 it adds 12 + 8 = 20. The y offset is negated because the text hangs below the top
        // edge.
        mSize.x += b.x + b.z + (o.x - b.x) * 2.0f;
        mSize.y += b.y + b.w + (-o.y - b.y) * 2.0f;
        background->set_width(Mathf::RoundToInt(mSize.x));
        background->set_height(Mathf::RoundToInt(mSize.y));
    }

    const float screenWidth = float(Screen::get_width());
    const float screenHeight = float(Screen::get_height());
    if (Object::op_Implicit(uiCamera))
    {
        // From here mPos is in viewport units, 0 to 1 across the screen.
        mPos.x = Mathf::Clamp01(mPos.x / screenWidth);
        mPos.y = Mathf::Clamp01(mPos.y / screenHeight);
        const Ref<Transform> parent = mTrans->get_parent();
        const float parentScale = Object::op_Implicit(parent) ? parent->get_lossyScale().y : 1.0f;
        // Half the view's height in the parent's units, which makes ratio the screen pixels per
        // local unit.
        const float activeSize = uiCamera->get_orthographicSize() / parentScale;
        const float ratio = (screenHeight * 0.5f) / activeSize;
        const Vector2 max(ratio * mSize.x / screenWidth, ratio * mSize.y / screenHeight);
        // The tooltip extends right and down from mPos, so x is held back from the right edge and
        // y kept above the bottom. A width of 200 at ratio 1 on a 1000 pixel screen gives max.x
        // 0.2, so x stops at 0.8.
        mPos.x = Mathf::Min(mPos.x, 1.0f - max.x);
        mPos.y = Mathf::Max(mPos.y, max.y);
        mTrans->set_position(uiCamera->ViewportToWorldPoint(mPos));
        // Read back in local space, because Update interpolates the local position towards mPos,
        // and rounded to whole units.
        mPos = mTrans->get_localPosition();
        mPos.x = Mathf::Round(mPos.x);
        mPos.y = Mathf::Round(mPos.y);
        mTrans->set_localPosition(mPos);
    }
    else
    {
        // Without a camera the same limits apply in pixels, and the origin then moves to the
        // screen's centre. On a 1000 pixel screen, x = 900 with width 200 becomes 800, then 300.
        if (mPos.x + mSize.x > screenWidth)
            mPos.x = screenWidth - mSize.x;
        if (mPos.y - mSize.y < 0.0f)
            mPos.y = mSize.y;
        mPos.x -= screenWidth * 0.5f;
        mPos.y -= screenHeight * 0.5f;
    }
}

void RegisterTooltipClasses(ScriptingImagePtr image)
{
    constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
    // Marks run-time state as private and not serialized, unlike the settings registered above it.
    constexpr std::uint32_t kRunTime = kFieldAttributePrivate | kFieldAttributeNotSerialized;
    constexpr std::uint32_t kStatic = kMethodAttributePublic | kMethodAttributeStatic;
    constexpr std::uint32_t kVirtual = kMethodAttributePublic | kMethodAttributeVirtual;

    using T = UITooltip;
    Scripting::ClassBuilder<T> tip(image, "", "UITooltip", MonoBehaviour::s_ScriptingClass);
    tip.Method<&T::Construct>(".ctor", kConstructor);
    ORVAN_SCRIPTING_FIELD(tip, uiCamera);
    ORVAN_SCRIPTING_FIELD(tip, text);
    ORVAN_SCRIPTING_FIELD(tip, background);
    ORVAN_SCRIPTING_FIELD(tip, appearSpeed);
    ORVAN_SCRIPTING_FIELD(tip, scalingTransitions);
    tip.Field("mHover", &T::mHover, kRunTime);
    tip.Field("mTrans", &T::mTrans, kRunTime);
    tip.Field("mTarget", &T::mTarget, kRunTime);
    tip.Field("mCurrent", &T::mCurrent, kRunTime);
    tip.Field("mPos", &T::mPos, kRunTime);
    tip.Field("mSize", &T::mSize, kRunTime);
    tip.Field("mWidgets", &T::mWidgets, kRunTime);
    ORVAN_SCRIPTING_STATIC_FIELD(tip, mInstance);
    tip.Method<&T::get_isVisible>("get_isVisible", kStatic);
    tip.Method<&T::Show>("Show", kStatic);
    tip.Method<&T::ShowText>("ShowText", kStatic)
        .Attribute<System::ObsoleteAttribute>("Use UITooltip.Show instead");
    tip.Method<&T::Hide>("Hide", kStatic);
    ORVAN_SCRIPTING_METHOD(tip, Awake);
    ORVAN_SCRIPTING_METHOD(tip, OnDestroy);
    ORVAN_SCRIPTING_METHOD(tip, Start);
    ORVAN_SCRIPTING_METHOD(tip, Update);
    tip.Method<&T::SetAlpha>("SetAlpha", kVirtual);
    tip.Method<&T::SetText>("SetText", kVirtual);
    tip.Property("isVisible", "get_isVisible");
    tip.Register();
}
