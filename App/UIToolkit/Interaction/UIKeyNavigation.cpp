/*
 * Turns key presses into selection changes, presses and clicks. Enabled navigation components sit
 * in one shared static list, filled by OnEnable and emptied by OnDisable, and the directional
 * search runs over that list. OnKey asks the four direction getters for a target, which prefer an
 * explicit link over the search, and hands the result to UICamera's selection target. UIButtonKeys
 * converts its old links before it joins the list. UIKeyBinding works apart from this: it polls
 * its key in Update and sends press, click or selection through UICamera, with flags carrying a
 * press over to its release.
 */
#include "App/UIToolkit/Interaction/UIKeyNavigation.h"

#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"

using Scripting::Ref;
using namespace OrvanEngine;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    constexpr KeyCode kLeftShift = KeyCode(304);
    constexpr KeyCode kRightShift = KeyCode(303);
    // Candidates more than about 45 degrees off the direction are not in it.
    constexpr float kMinAlignment = 0.707f;

    // A link to an inactive object counts as no link, so the direction getters go on to their
    // constraint check and search.
    UIKeyNavigation::GameObjectRef ActiveOrNone(const UIKeyNavigation::GameObjectRef& go)
    {
        return Exists(go) && go->get_activeInHierarchy() ? go : nullptr;
    }
}

// ---- UIKeyNavigation ----

Ref<FastList<Ref<UIKeyNavigation>>> UIKeyNavigation::get_list()
{
    // Created on first use, and again after ResetStatics has dropped it.
    if (list == nullptr)
        list = FastList<Ref<UIKeyNavigation>>::New();
    return list;
}

void UIKeyNavigation::OnEnable()
{
    get_list()->Add(Ref<UIKeyNavigation>(this));
    if (!startsSelected)
        return;
    // Takes the selection only when nothing active holds it, so a control enabled later does not
    // steal it from the one in use.
    GameObjectRef selected = UICamera::get_selectionTarget();
    if (!Exists(selected) || !LoomTools::GetActive(selected))
    {
        UICamera::activeScheme = UICamera::InputScheme::Controller;
        UICamera::set_selectionTarget(get_gameObject());
    }
}

void UIKeyNavigation::OnDisable()
{
    get_list()->Remove(Ref<UIKeyNavigation>(this));
}

// With an event camera the result is in screen units with z forced to 0, so depth plays no part in
// the distances that Get compares.
Vector3 UIKeyNavigation::GetCenter(GameObjectRef go)
{
    Ref<UIWidget> widget = go->GetComponent<UIWidget>();
    Vector3 point;
    if (Exists(widget))
    {
        Scripting::ArrayRef<Vector3> corners = widget->get_worldCorners();
        // Corners 0 and 2 are diagonal opposites, so halfway between them is the middle of the
        // widget whatever its pivot.
        point = Vector3::Lerp(corners[0], corners[2], 0.5f);
    }
    else
        point = go->get_transform()->get_position();
    Ref<UICamera> eventCamera = UICamera::FindEventCameraForLayer(go->get_layer());
    if (!Exists(eventCamera))
        return point;
    const Vector3 screen = eventCamera->get_ownCamera()->WorldToScreenPoint(point);
    return Vector3(screen.x, screen.y, 0.0f);
}

// Scores each listed control by its squared distance and keeps the smallest. For a horizontal
// search, a control at offset (100, 40) passes the angle test at about 0.93 and scores 100² + 80²
// = 16400, so one at (120, 0) with 14400 beats it.
UIKeyNavigation::GameObjectRef UIKeyNavigation::Get(Vector3 direction, bool horizontal)
{
    Ref<Transform> own = get_transform();
    const Vector3 dir = own->TransformDirection(direction);
    const Vector3 myCenter = GetCenter(get_gameObject());
    Ref<FastList<Ref<UIKeyNavigation>>> all = get_list();
    Ref<UIKeyNavigation> best;
    // The largest float, so the first candidate that passes the tests is accepted.
    float bestScore = 3.4028235e38f;
    for (std::int32_t i = 0; i < all->size; ++i)
    {
        Ref<UIKeyNavigation> nav = all->buffer[i];
        if (nav.Get() == this || !Exists(nav))
            continue;
        Ref<UIButton> button = nav->GetComponent<UIButton>();
        if (Exists(button) && !button->get_isInteractive())
            continue;
        Vector3 delta = GetCenter(nav->get_gameObject()) - myCenter;
        if (Vector3::Dot(dir, delta.get_normalized()) < kMinAlignment)
            continue;
        // Back in this object's own axes, so that x and y mean along and across the direction even
        // when the object is rotated. The angle test above needs the unturned delta because dir
        // was turned the other way.
        delta = own->InverseTransformDirection(delta);
        if (horizontal)
            delta.y *= 2.0f;
        else
            delta.x *= 2.0f;
        const float score = delta.get_sqrMagnitude();
        // Not larger: on a tie the later in the list wins.
        if (score > bestScore)
            continue;
        best = nav;
        bestScore = score;
    }
    return Exists(best) ? best->get_gameObject() : nullptr;
}

UIKeyNavigation::GameObjectRef UIKeyNavigation::GetLeft()
{
    // The explicit link is tried before the constraint, so it works even on an axis that the
    // constraint closes to the search.
    if (GameObjectRef go = ActiveOrNone(onLeft))
        return go;
    if (constraint == Constraint::Vertical || constraint == Constraint::Explicit)
        return nullptr;
    return Get(Vector3(-1.0f, 0.0f, 0.0f), true);
}

UIKeyNavigation::GameObjectRef UIKeyNavigation::GetRight()
{
    if (GameObjectRef go = ActiveOrNone(onRight))
        return go;
    if (constraint == Constraint::Vertical || constraint == Constraint::Explicit)
        return nullptr;
    return Get(Vector3(1.0f, 0.0f, 0.0f), true);
}

UIKeyNavigation::GameObjectRef UIKeyNavigation::GetUp()
{
    if (GameObjectRef go = ActiveOrNone(onUp))
        return go;
    if (constraint == Constraint::Horizontal || constraint == Constraint::Explicit)
        return nullptr;
    return Get(Vector3(0.0f, 1.0f, 0.0f), false);
}

UIKeyNavigation::GameObjectRef UIKeyNavigation::GetDown()
{
    if (GameObjectRef go = ActiveOrNone(onDown))
        return go;
    if (constraint == Constraint::Horizontal || constraint == Constraint::Explicit)
        return nullptr;
    return Get(Vector3(0.0f, -1.0f, 0.0f), false);
}

void UIKeyNavigation::OnKey(KeyCode key)
{
    if (!LoomTools::GetActive(Ref<Behaviour>(this)))
        return;
    GameObjectRef target;
    switch (key)
    {
    case KeyCode::LeftArrow:
        target = GetLeft();
        break;
    case KeyCode::RightArrow:
        target = GetRight();
        break;
    case KeyCode::UpArrow:
        target = GetUp();
        break;
    case KeyCode::DownArrow:
        target = GetDown();
        break;
    case KeyCode::Tab:
        // Tab tries the directions in the order right, down, up, left, and Shift+Tab in exactly
        // the reverse. With a Vertical constraint and no side links, Tab therefore goes down, or
        // up when nothing is below.
        if (UICamera::KeyHeld(kLeftShift) || UICamera::KeyHeld(kRightShift))
        {
            target = GetLeft();
            if (!Exists(target))
                target = GetUp();
            if (!Exists(target))
                target = GetDown();
            if (!Exists(target))
                target = GetRight();
        }
        else
        {
            target = GetRight();
            if (!Exists(target))
                target = GetDown();
            if (!Exists(target))
                target = GetUp();
            if (!Exists(target))
                target = GetLeft();
        }
        break;
    default:
        break;
    }
    // When no direction gave a target the selection stays where it is.
    if (Exists(target))
        UICamera::set_selectionTarget(target);
}

void UIKeyNavigation::OnClick()
{
    if (LoomTools::GetActive(Ref<Behaviour>(this)) && ActiveOrNone(onClick) != nullptr)
        UICamera::set_selectionTarget(onClick);
}

// ---- UIButtonKeys ----

void UIButtonKeys::OnEnable()
{
    // Comes before the base call, which may already hand the selection to this object.
    MigrateLegacyTargets();
    UIKeyNavigation::OnEnable();
}

void UIButtonKeys::MigrateLegacyTargets()
{
    // A navigation link that is already set wins and its old link stays untouched. Otherwise the
    // old link is cleared once moved, so later enables find nothing to move.
    const auto move = [this](GameObjectRef& target, Ref<UIButtonKeys>& legacy) {
        if (Exists(target) || !Exists(legacy))
            return;
        target = legacy->get_gameObject();
        legacy = nullptr;
        LoomTools::MarkObjectChanged(Ref<UIButtonKeys>(this));
    };
    move(onClick, legacyClickTarget);
    move(onLeft, legacyLeftTarget);
    move(onRight, legacyRightTarget);
    move(onUp, legacyUpTarget);
    move(onDown, legacyDownTarget);
}

// ---- UIKeyBinding ----

void UIKeyBinding::Start()
{
    Ref<UIInput> input = GetComponent<UIInput>();
    mIsInput = Exists(input);
    // Submitting the field is reported to OnSubmit, which lets Update tell that key press from one
    // meant to select the field.
    if (mIsInput)
        EventDelegate::Add(input->onSubmit, EventDelegate::MakeHandler<&UIKeyBinding::OnSubmit>(Ref<UIKeyBinding>(this)));
}

void UIKeyBinding::OnSubmit()
{
    // The key that submitted the text is still down here. Without the flag its release would
    // select the same field again at once.
    if (UICamera::activeKey == keyCode && IsModifierActive())
        mIgnoreUp = true;
}

bool UIKeyBinding::IsModifierActive()
{
    switch (modifier)
    {
    case Modifier::None:
        return true;
    case Modifier::Shift:
        return UICamera::KeyHeld(KeyCode(304)) || UICamera::KeyHeld(KeyCode(303));
    case Modifier::Control:
        return UICamera::KeyHeld(KeyCode(306)) || UICamera::KeyHeld(KeyCode(305));
    case Modifier::Alt:
        return UICamera::KeyHeld(KeyCode(308)) || UICamera::KeyHeld(KeyCode(307));
    }
    return false;
}

void UIKeyBinding::Update()
{
    // While a text field has focus its keystrokes are typing, so neither the press nor the release
    // is looked at.
    if (UICamera::textInputFocused || keyCode == KeyCode::None || !IsModifierActive())
        return;
    const bool down = UICamera::KeyDown(keyCode);
    const bool up = UICamera::KeyUp(keyCode);
    if (down)
        mPress = true;

    if (action == Action::PressAndClick || action == Action::All)
    {
        UICamera::EnsureState();
        // Handlers of the notifications read the active pointer, so it is pointed at this object
        // before they run and its target is cleared afterwards.
        UICamera::activePointer = UICamera::controllerState;
        UICamera::activeScheme = UICamera::InputScheme::Mouse;
        UICamera::activePointer->currentTarget = get_gameObject();
        if (down)
            OnBindingPress(true);
        // A release counts only if the press was seen here as well. A key pressed while a text
        // field had focus gives no click.
        if (mPress && up)
        {
            OnBindingPress(false);
            OnBindingClick();
        }
        UICamera::activePointer->currentTarget = nullptr;
    }

    if (up && (action == Action::Select || action == Action::All))
    {
        if (mIsInput)
        {
            // Focus is tested again because, with Action::All, the click just sent may have
            // focused a text field.
            if (!mIgnoreUp && !UICamera::textInputFocused && mPress)
                UICamera::set_selectionTarget(get_gameObject());
            mIgnoreUp = false;
        }
        else if (mPress)
            UICamera::set_selectionTarget(get_gameObject());
    }

    // Cleared last, since both the click and the selection branch above still need it on the
    // release frame.
    if (up)
        mPress = false;
}

void UIKeyBinding::OnBindingPress(bool pressed)
{
    UICamera::Notify(get_gameObject(), "OnPress", Scripting::Box(pressed));
}

void UIKeyBinding::OnBindingClick()
{
    UICamera::Notify(get_gameObject(), "OnClick", nullptr);
}
