#pragma once
// A button that shows a different atlas sprite for each state (normal,
// hovered, pressed, disabled) on a target sprite instead of tinting. Its
// enabled state is its collider's enabled flag. Main thread only.

#include "Scripts/EngineApi/Core/EngineObjects.h"

class UISprite;

class UIImageButton : public OrvanEngine::MonoBehaviour
{
    ORVAN_SCRIPTING_CLASS(UIImageButton)
public:
    void Construct() { pixelSnap = true; }

    // False without a collider; setting it then does nothing.
    bool get_isEnabled();
    void set_isEnabled(bool value);
    void UpdateImage();
    // Names the atlas lacks (and empty ones) keep the shown sprite.
    void SetSprite(Scripting::Ref<System::String> spriteName);

    void OnEnable();
    void OnValidate();
    void OnHover(bool isOver);
    void OnPress(bool isPressed);

    // Stored.
    Scripting::Ref<UISprite> target;
    Scripting::Ref<System::String> normalSprite;
    Scripting::Ref<System::String> hoverSprite;
    Scripting::Ref<System::String> pressedSprite;
    Scripting::Ref<System::String> disabledSprite;
    bool pixelSnap;
};
