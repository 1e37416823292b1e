#pragma once
// Buttons. UIButtonColor gives an object a look that follows the pointer
// (normal, hover, pressed, disabled), moving its colour there with a short
// colour tween. UIButton adds what makes a button: it is interactive only
// while its object has an enabled collider, it can swap its sprite per
// state, and a click runs its click events with clickingButton set (a click
// arriving while another button's events run does nothing). Main thread
// only.

#include "App/UIToolkit/Interaction/EventDelegate.h"
#include "App/UIToolkit/Widgets/UIWidgetContainer.h"
#include "Scripts/EngineApi/Math/Color.h"

#include <cstdint>

class UIWidget;
class UISprite;
class UINativeSprite;
namespace OrvanEngine
{
    class Sprite;
}

class UIButtonColor : public UIWidgetContainer
{
    ORVAN_SCRIPTING_CLASS(UIButtonColor)
public:
    enum class VisualState : std::int32_t
    {
        Normal = 0,
        Hover = 1,
        Pressed = 2,
        Disabled = 3,
    };

    void Construct();

    VisualState get_visualState() { return visualState; }
    void set_visualState(VisualState value) { SetVisualState(value, false); }
    OrvanEngine::Color get_normalColor();
    void set_normalColor(OrvanEngine::Color value);
    void RestoreStartColor() { set_normalColor(startColor); }
    void ApplyStateColor(bool immediate);

    // Overridable, in slot order.
    virtual bool get_isInteractive() { return get_enabled(); }
    virtual void set_isInteractive(bool value) { set_enabled(value); }
    virtual void Initialize();
    virtual void OnEnable();
    virtual void OnDisable();
    virtual void OnHover(bool isOver);
    virtual void OnPress(bool isPressed);
    virtual void OnDragOver();
    virtual void OnDragOut();
    virtual void OnSelect(bool isSelected);
    virtual void SetVisualState(VisualState state, bool immediate);

    void Start();

    // Stored.
    Scripting::Ref<OrvanEngine::GameObject> colorTarget;
    OrvanEngine::Color hoverColor;
    OrvanEngine::Color pressedColor;
    OrvanEngine::Color disabledColor;
    float transitionDuration;
    // Run-time.
    OrvanEngine::Color startColor;
    OrvanEngine::Color normalColor;
    bool initialized;
    Scripting::Ref<UIWidget> targetWidget;
    VisualState visualState;

protected:
    void InitializeIfNeeded()
    {
        if (!initialized)
            Initialize();
    }
    bool HasColorTarget();
};

class UIButton : public UIButtonColor
{
    ORVAN_SCRIPTING_CLASS(UIButton)
public:
    void Construct();

    bool get_isInteractive() override;
    void set_isInteractive(bool value) override;
    void Initialize() override;
    void OnEnable() override;
    void OnDragOver() override;
    void OnDragOut() override;
    void SetVisualState(VisualState state, bool immediate) override;

    Scripting::Ref<System::String> get_normalSpriteName();
    void set_normalSpriteName(Scripting::Ref<System::String> value);
    Scripting::Ref<OrvanEngine::Sprite> get_normalSpriteAsset();
    void set_normalSpriteAsset(Scripting::Ref<OrvanEngine::Sprite> value);
    void ApplySprite(Scripting::Ref<System::String> spriteName);
    void ApplySprite(Scripting::Ref<OrvanEngine::Sprite> sprite);

    void OnClick();

    static void ResetStatics() { clickingButton = nullptr; }

    // Stored.
    bool highlightOnDragOver;
    Scripting::Ref<System::String> hoverSpriteName;
    Scripting::Ref<System::String> pressedSpriteName;
    Scripting::Ref<System::String> disabledSpriteName;
    Scripting::Ref<OrvanEngine::Sprite> hoverSpriteAsset;
    Scripting::Ref<OrvanEngine::Sprite> pressedSpriteAsset;
    Scripting::Ref<OrvanEngine::Sprite> disabledSpriteAsset;
    bool snapSpriteSize;
    EventDelegate::ListRef clickEvents;
    // Run-time.
    Scripting::Ref<UISprite> atlasSprite;
    Scripting::Ref<UINativeSprite> nativeSprite;
    Scripting::Ref<System::String> normalSpriteName;
    Scripting::Ref<OrvanEngine::Sprite> normalSpriteAsset;

    static Scripting::Ref<UIButton> clickingButton;
};

void RegisterButtonClasses(ScriptingImagePtr image);
