#include "App/UIToolkit/Interaction/UIImageButton.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Widgets/UIAtlas.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }
    bool IsEmpty(const Ref<System::String>& s) { return s == nullptr || s->GetLength() == 0; }
}

bool UIImageButton::get_isEnabled()
{
    Ref<Collider> collider = GetComponent<Collider>();
    return Exists(collider) && collider->get_enabled();
}

void UIImageButton::set_isEnabled(bool value)
{
    Ref<Collider> collider = GetComponent<Collider>();
    if (!Exists(collider) || collider->get_enabled() == value)
        return;
    collider->set_enabled(value);
    UpdateImage();
}

void UIImageButton::OnEnable()
{
    if (!Exists(target))
        target = get_gameObject()->GetComponentInChildren<UISprite>();
    UpdateImage();
}

void UIImageButton::OnValidate()
{
    if (!Exists(target))
        return;
    Ref<System::String> current = target->get_spriteName();
    for (Ref<System::String>* field : {&normalSprite, &hoverSprite, &pressedSprite, &disabledSprite})
        if (IsEmpty(*field))
            *field = current;
}

void UIImageButton::UpdateImage()
{
    if (!Exists(target))
        return;
    if (get_isEnabled())
        SetSprite(UICamera::IsHighlighted(get_gameObject()) ? hoverSprite : normalSprite);
    else
        SetSprite(disabledSprite);
}

void UIImageButton::SetSprite(Ref<System::String> spriteName)
{
    if (!Exists(target) || IsEmpty(spriteName))
        return;
    Ref<UIAtlas> atlas = target->get_atlas();
    if (!Exists(atlas) || atlas->GetSprite(spriteName) == nullptr)
        return;
    target->set_spriteName(spriteName);
    if (pixelSnap)
        target->MakePixelPerfect();
}

void UIImageButton::OnHover(bool isOver)
{
    if (get_isEnabled() && Exists(target))
        SetSprite(isOver ? hoverSprite : normalSprite);
}

void UIImageButton::OnPress(bool isPressed)
{
    if (isPressed)
        SetSprite(pressedSprite);
    else
        UpdateImage();
}
