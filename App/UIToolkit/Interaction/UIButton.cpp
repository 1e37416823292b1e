/*
 * Turns pointer, selection and enabled changes into one of four visual states and shows that state
 * on a target. The event methods pick a state and pass it to SetVisualState; the colour part
 * ignores a repeated state and otherwise begins a TweenColor, while the button part also swaps the
 * sprite. Initialize finds the target and records its present look as the normal one, so it has to
 * run before another state is shown. Clicks take a separate path: they run the handlers and leave
 * the visual state alone.
 */
#include "App/UIToolkit/Interaction/UIButton.h"

#include "App/UIToolkit/Interaction/Tweens.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UINativeSprite.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Physics/Colliders.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"

using Scripting::Ref;
using namespace OrvanEngine;

// Set while a button's click handlers run, so they can find out which button was clicked. It is
// shared by all buttons and also blocks nested clicks.
Ref<UIButton> UIButton::clickingButton;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }
    bool IsEmpty(const Ref<System::String>& s) { return s == nullptr || Scripting::ToUTF8(s).empty(); }
    // A null string and an empty one count as different here, although IsEmpty treats both as
    // empty.
    bool SameText(const Ref<System::String>& a, const Ref<System::String>& b)
    {
        return (a == nullptr) == (b == nullptr) && Scripting::ToUTF8(a) == Scripting::ToUTF8(b);
    }
    bool Is(const Ref<GameObject>& a, const Ref<GameObject>& b) { return Object::op_Equality(a, b); }
}

// ---- UIButtonColor ----

void UIButtonColor::Construct()
{
    hoverColor = Color(225.0f / 255.0f, 200.0f / 255.0f, 150.0f / 255.0f, 1.0f);
    pressedColor = Color(183.0f / 255.0f, 163.0f / 255.0f, 123.0f / 255.0f, 1.0f);
    disabledColor = Color(0.5f, 0.5f, 0.5f, 1.0f);
    transitionDuration = 0.2f;
}

bool UIButtonColor::HasColorTarget()
{
    return Exists(colorTarget);
}

Color UIButtonColor::get_normalColor()
{
    InitializeIfNeeded();
    return normalColor;
}

void UIButtonColor::set_normalColor(Color value)
{
    InitializeIfNeeded();
    normalColor = value;
    const VisualState shown = visualState;
    // SetVisualState ignores a state that is already current, so another one is put in first to
    // make the new colour take effect. If Disabled was showing, nothing is reapplied, and nothing
    // needs to be, because the normal colour is not visible then.
    visualState = VisualState::Disabled;
    SetVisualState(shown, false);
}

// Looks for a colour on a widget, then a renderer, then a light, and stops at the first kind
// found. If there is none, it drops the target and clears `initialized`, so a later call searches
// again from the button's own object.
void UIButtonColor::Initialize()
{
    initialized = true;
    if (!Exists(colorTarget))
        colorTarget = get_gameObject();
    if (Exists(colorTarget))
        targetWidget = colorTarget->GetComponent<UIWidget>();
    if (Exists(targetWidget))
    {
        startColor = normalColor = targetWidget->get_color();
        return;
    }
    if (!Exists(colorTarget))
        return;
    Ref<Renderer> renderer = colorTarget->GetComponent<Renderer>();
    if (Exists(renderer))
    {
        Ref<Material> material = Application::get_isPlaying() ? renderer->get_material() : renderer->get_sharedMaterial();
        if (Exists(material))
            startColor = normalColor = material->get_color();
        // A renderer without a material still ends the search; the colours then keep the values
        // they had.
        return;
    }
    Ref<Light> light = colorTarget->GetComponent<Light>();
    if (Exists(light))
    {
        startColor = normalColor = light->get_color();
        return;
    }
    colorTarget = nullptr;
    initialized = false;
}

void UIButtonColor::Start()
{
    InitializeIfNeeded();
    // Applied at once, so a button that starts out disabled does not fade into that look.
    if (!get_isInteractive())
        SetVisualState(VisualState::Disabled, true);
}

void UIButtonColor::OnEnable()
{
    // Events may have been missed while disabled, so the hover state is worked out afresh. The
    // active pointer is looked at next, and a press on this object takes precedence over a hover.
    if (initialized)
        OnHover(UICamera::IsHighlighted(get_gameObject()));
    Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    if (pointer != nullptr)
    {
        if (Is(pointer->pressedTarget, get_gameObject()))
            OnPress(true);
        else if (Is(pointer->currentTarget, get_gameObject()))
            OnHover(true);
    }
}

void UIButtonColor::OnDisable()
{
    if (!initialized || !Exists(colorTarget))
        return;
    SetVisualState(VisualState::Normal, true);
    Ref<TweenColor> tween = colorTarget->GetComponent<TweenColor>();
    if (Exists(tween))
    {
        // Needed even after the call above: if the state was already Normal, that call did
        // nothing, and a fade back to normal could be left halfway.
        tween->set_value(normalColor);
        tween->set_enabled(false);
    }
}

void UIButtonColor::OnHover(bool isOver)
{
    if (!get_isInteractive())
        return;
    InitializeIfNeeded();
    if (Exists(colorTarget))
        SetVisualState(isOver ? VisualState::Hover : VisualState::Normal, false);
}

void UIButtonColor::OnPress(bool isPressed)
{
    Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    if (!get_isInteractive() || pointer == nullptr)
        return;
    InitializeIfNeeded();
    if (!Exists(colorTarget))
        return;
    VisualState state = VisualState::Normal;
    // On release, hover returns only if the pointer is still on this object, and for a mouse the
    // ray must hit it too. With any scheme other than controller or mouse the state goes to
    // Normal.
    if (isPressed)
        state = VisualState::Pressed;
    else if (Is(pointer->currentTarget, get_gameObject()) &&
             (UICamera::activeScheme == UICamera::InputScheme::Controller ||
              (UICamera::activeScheme == UICamera::InputScheme::Mouse && Is(UICamera::rayTarget, get_gameObject()))))
        state = VisualState::Hover;
    SetVisualState(state, false);
}

void UIButtonColor::OnDragOver()
{
    if (!get_isInteractive())
        return;
    InitializeIfNeeded();
    if (Exists(colorTarget))
        SetVisualState(VisualState::Pressed, false);
}

void UIButtonColor::OnDragOut()
{
    if (!get_isInteractive())
        return;
    InitializeIfNeeded();
    if (Exists(colorTarget))
        SetVisualState(VisualState::Normal, false);
}

void UIButtonColor::OnSelect(bool isSelected)
{
    if (!get_isInteractive() || !Exists(colorTarget))
        return;
    // A controller's selection acts as its hover. With the other schemes, gaining selection
    // changes nothing, and losing it clears the hover only while fewer than two pointers are
    // pressed.
    if (UICamera::activeScheme == UICamera::InputScheme::Controller)
        OnHover(isSelected);
    else if (!isSelected && UICamera::get_pressedPointerCount() < 2)
        OnHover(false);
}

void UIButtonColor::SetVisualState(VisualState state, bool immediate)
{
    if (!initialized)
    {
        initialized = true;
        Initialize();
    }
    // Repeated events for the same state stop here, so they do not restart a running transition.
    if (state == visualState)
        return;
    visualState = state;
    ApplyStateColor(immediate);
}

void UIButtonColor::ApplyStateColor(bool immediate)
{
    if (!Exists(colorTarget))
        return;
    Color color = normalColor;
    switch (visualState)
    {
    case VisualState::Hover:
        color = hoverColor;
        break;
    case VisualState::Pressed:
        color = pressedColor;
        break;
    case VisualState::Disabled:
        color = disabledColor;
        break;
    default:
        break;
    }
    Ref<TweenColor> tween = TweenColor::Begin(colorTarget, transitionDuration, color);
    // Begin has just started a transition from the present colour; this jumps to its end and stops
    // it. For example, with a transitionDuration of 0.2 the disabled colour shows now and not 0.2
    // s later.
    if (immediate && Exists(tween))
    {
        tween->set_value(tween->to);
        tween->set_enabled(false);
    }
}

// ---- UIButton ----

void UIButton::Construct()
{
    UIButtonColor::Construct();
    clickEvents = Scripting::NewList<Ref<EventDelegate>>();
}

// Needs the component enabled and at least one enabled collider. A disabled 3D collider does not
// settle the matter, as the 2D one is still tried.
bool UIButton::get_isInteractive()
{
    if (!get_enabled())
        return false;
    Ref<Collider> collider = GetComponent<Collider>();
    if (Exists(collider) && collider->get_enabled())
        return true;
    Ref<Collider2D> collider2D = GetComponent<Collider2D>();
    return Exists(collider2D) && collider2D->get_enabled();
}

void UIButton::set_isInteractive(bool value)
{
    if (get_isInteractive() == value)
        return;
    // Switches a single collider, the 3D one if there is one and the 2D one otherwise. The
    // component itself is switched only when the object has neither.
    Ref<Collider> collider = GetComponent<Collider>();
    if (Exists(collider))
        collider->set_enabled(value);
    else
    {
        Ref<Collider2D> collider2D = GetComponent<Collider2D>();
        if (!Exists(collider2D))
        {
            set_enabled(value);
            return;
        }
        collider2D->set_enabled(value);
    }
    SetVisualState(value ? VisualState::Normal : VisualState::Disabled, false);
}

// The base has to go first, as it finds targetWidget. The casts give null for a widget of another
// type, which turns off the matching sprite branch elsewhere. The sprite showing at this moment is
// recorded as the normal one.
void UIButton::Initialize()
{
    UIButtonColor::Initialize();
    atlasSprite = OrvanEngine::CastAs<UISprite>(targetWidget);
    nativeSprite = OrvanEngine::CastAs<UINativeSprite>(targetWidget);
    if (Exists(atlasSprite))
        normalSpriteName = atlasSprite->get_spriteName();
    if (Exists(nativeSprite))
        normalSpriteAsset = nativeSprite->get_sprite2D();
}

void UIButton::OnEnable()
{
    if (!get_isInteractive())
    {
        SetVisualState(VisualState::Disabled, true);
        return;
    }
    // Before initialization the normal look is not recorded yet, so there is nothing to bring
    // back.
    if (!initialized)
        return;
    // Hover depends on the input in use: a controller hovers what is selected and a mouse what its
    // ray hits. Other schemes start from Normal.
    switch (UICamera::activeScheme)
    {
    case UICamera::InputScheme::Controller:
        OnHover(Is(UICamera::get_selectionTarget(), get_gameObject()));
        break;
    case UICamera::InputScheme::Mouse:
        OnHover(Is(UICamera::rayTarget, get_gameObject()));
        break;
    default:
        SetVisualState(VisualState::Normal, false);
        break;
    }
}

void UIButton::OnDragOver()
{
    Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    // Unless highlightOnDragOver is set, a drag shows the pressed look only on the button where
    // the press began.
    if (get_isInteractive() &&
        (highlightOnDragOver || (pointer != nullptr && Is(pointer->pressedTarget, get_gameObject()))))
        UIButtonColor::OnDragOver();
}

void UIButton::OnDragOut()
{
    Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    if (get_isInteractive() &&
        (highlightOnDragOver || (pointer != nullptr && Is(pointer->pressedTarget, get_gameObject()))))
        UIButtonColor::OnDragOut();
}

void UIButton::SetVisualState(VisualState state, bool immediate)
{
    // The base skips a repeated state, but the sprite step below still runs and relies on
    // ApplySprite to leave an unchanged sprite alone.
    UIButtonColor::SetVisualState(state, immediate);
    if (Exists(atlasSprite))
    {
        switch (state)
        {
        case VisualState::Normal:
            ApplySprite(normalSpriteName);
            break;
        case VisualState::Hover:
            // Hover alone falls back to the normal sprite. An empty pressed or disabled name makes
            // ApplySprite return early, so going from hover to pressed without a pressed sprite
            // keeps the hover one.
            ApplySprite(IsEmpty(hoverSpriteName) ? normalSpriteName : hoverSpriteName);
            break;
        case VisualState::Pressed:
            ApplySprite(pressedSpriteName);
            break;
        case VisualState::Disabled:
            ApplySprite(disabledSpriteName);
            break;
        }
    }
    else if (Exists(nativeSprite))
    {
        switch (state)
        {
        case VisualState::Normal:
            ApplySprite(normalSpriteAsset);
            break;
        case VisualState::Hover:
            ApplySprite(Exists(hoverSpriteAsset) ? hoverSpriteAsset : normalSpriteAsset);
            break;
        case VisualState::Pressed:
            ApplySprite(pressedSpriteAsset);
            break;
        case VisualState::Disabled:
            ApplySprite(disabledSpriteAsset);
            break;
        }
    }
}

void UIButton::ApplySprite(Ref<System::String> spriteName)
{
    // An empty name means no change, and a name already showing is skipped, so the sprite is not
    // resized again for nothing.
    if (!Exists(atlasSprite) || IsEmpty(spriteName) || SameText(spriteName, atlasSprite->get_spriteName()))
        return;
    atlasSprite->set_spriteName(spriteName);
    if (snapSpriteSize)
        atlasSprite->MakePixelPerfect();
}

void UIButton::ApplySprite(Ref<Sprite> sprite)
{
    if (!Exists(sprite) || !Exists(nativeSprite) || Object::op_Equality(nativeSprite->get_sprite2D(), sprite))
        return;
    nativeSprite->set_sprite2D(sprite);
    if (snapSpriteSize)
        nativeSprite->MakePixelPerfect();
}

Ref<System::String> UIButton::get_normalSpriteName()
{
    InitializeIfNeeded();
    return normalSpriteName;
}

void UIButton::set_normalSpriteName(Ref<System::String> value)
{
    InitializeIfNeeded();
    // Compares with the old name, so it has to come before the assignment. If the widget still
    // shows the old normal sprite, it is replaced whatever the state: a hovered button without a
    // hover sprite changes at once. Otherwise the new name shows now only in the Normal state.
    if (Exists(atlasSprite) && !IsEmpty(normalSpriteName) && SameText(normalSpriteName, atlasSprite->get_spriteName()))
    {
        normalSpriteName = value;
        ApplySprite(value);
        LoomTools::MarkObjectChanged(atlasSprite);
        return;
    }
    normalSpriteName = value;
    if (visualState == VisualState::Normal)
        ApplySprite(value);
}

Ref<Sprite> UIButton::get_normalSpriteAsset()
{
    InitializeIfNeeded();
    return normalSpriteAsset;
}

void UIButton::set_normalSpriteAsset(Ref<Sprite> value)
{
    InitializeIfNeeded();
    // Works like the name setter, with the comparison made on the asset itself; the old value is
    // again needed before it is overwritten.
    if (Exists(nativeSprite) && Object::op_Equality(normalSpriteAsset, nativeSprite->get_sprite2D()))
    {
        normalSpriteAsset = value;
        ApplySprite(value);
        LoomTools::MarkObjectChanged(nativeSprite);
        return;
    }
    normalSpriteAsset = value;
    if (visualState == VisualState::Normal)
        ApplySprite(value);
}

void UIButton::OnClick()
{
    // While one button's handlers run, a click on any button is ignored, which also keeps a
    // handler from setting itself off again.
    if (Exists(clickingButton) || !get_isInteractive())
        return;
    // Has to be set before the handlers run, for them to read it and for the test above to stop
    // nested clicks.
    clickingButton = Ref<UIButton>(this);
    EventDelegate::Execute(clickEvents);
    clickingButton = nullptr;
}
