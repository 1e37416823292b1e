#include "Scripts/EngineUI/UI/Selectable.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"

#include <cmath>
#include <limits>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        bool Same(const OrvanEngine::Object* a, const OrvanEngine::Object* b)
        {
            return OrvanEngine::Object::CompareEngineObjects(a, b);
        }
        Color FromBytes(int r, int g, int b, int a)
        {
            return Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f);
        }
        bool IsNullOrEmpty(const Scripting::StringRef& text) { return text == nullptr || text->GetLength() == 0; }
    }

    // ---- Value types ----

    Navigation Navigation::get_defaultNavigation()
    {
        Navigation navigation{};
        navigation.m_Mode = Mode::Automatic;
        return navigation;
    }

    bool Navigation::operator==(const Navigation& other) const
    {
        return m_Mode == other.m_Mode && Same(m_SelectOnUp.Get(), other.m_SelectOnUp.Get()) &&
               Same(m_SelectOnDown.Get(), other.m_SelectOnDown.Get()) &&
               Same(m_SelectOnLeft.Get(), other.m_SelectOnLeft.Get()) &&
               Same(m_SelectOnRight.Get(), other.m_SelectOnRight.Get());
    }

    ColorBlock ColorBlock::get_defaultColorBlock()
    {
        ColorBlock block{};
        block.m_NormalColor = FromBytes(255, 255, 255, 255);
        block.m_HighlightedColor = FromBytes(245, 245, 245, 255);
        block.m_PressedColor = FromBytes(200, 200, 200, 255);
        block.m_DisabledColor = FromBytes(200, 200, 200, 128);
        block.m_ColorMultiplier = 1.0f;
        block.m_FadeDuration = 0.1f;
        return block;
    }

    bool ColorBlock::operator==(const ColorBlock& other) const
    {
        return Color::op_Equality(m_NormalColor, other.m_NormalColor) &&
               Color::op_Equality(m_HighlightedColor, other.m_HighlightedColor) &&
               Color::op_Equality(m_PressedColor, other.m_PressedColor) &&
               Color::op_Equality(m_DisabledColor, other.m_DisabledColor) &&
               m_ColorMultiplier == other.m_ColorMultiplier && m_FadeDuration == other.m_FadeDuration;
    }

    bool SpriteState::operator==(const SpriteState& other) const
    {
        return Same(m_HighlightedSprite.Get(), other.m_HighlightedSprite.Get()) &&
               Same(m_PressedSprite.Get(), other.m_PressedSprite.Get()) &&
               Same(m_DisabledSprite.Get(), other.m_DisabledSprite.Get());
    }

    Scripting::Ref<AnimationTriggers> AnimationTriggers::New()
    {
        Scripting::Ref<AnimationTriggers> triggers(static_cast<AnimationTriggers*>(NewScriptingObject(s_ScriptingClass)));
        triggers->Construct();
        return triggers;
    }

    void AnimationTriggers::Construct()
    {
        m_NormalTrigger = Scripting::NewString("Normal");
        m_HighlightedTrigger = Scripting::NewString("Highlighted");
        m_PressedTrigger = Scripting::NewString("Pressed");
        m_DisabledTrigger = Scripting::NewString("Disabled");
    }

    // ---- Selectable ----

    void Selectable::Construct()
    {
        m_Navigation = Navigation::get_defaultNavigation();
        m_Transition = Transition::ColorTint;
        m_Colors = ColorBlock::get_defaultColorBlock();
        m_AnimationTriggers = AnimationTriggers::New();
        m_Interactable = true;
        m_GroupsAllowInteraction = true;
        m_CurrentSelectionState = SelectionState::Normal;
        m_CanvasGroupCache = Scripting::NewList<Scripting::Ref<CanvasGroup>>();
    }

    Scripting::Ref<Selectable::SelectableList> Selectable::get_allSelectables()
    {
        if (s_List == nullptr)
            s_List = Scripting::NewList<Scripting::Ref<Selectable>>();
        return s_List;
    }

    void Selectable::set_navigation(Navigation value)
    {
        if (SetPropertyUtility::SetStruct(m_Navigation, value))
            OnPropertyChanged();
    }

    void Selectable::set_transition(Transition value)
    {
        if (SetPropertyUtility::SetStruct(m_Transition, value))
            OnPropertyChanged();
    }

    void Selectable::set_colors(ColorBlock value)
    {
        if (SetPropertyUtility::SetStruct(m_Colors, value))
            OnPropertyChanged();
    }

    void Selectable::set_spriteState(SpriteState value)
    {
        if (SetPropertyUtility::SetStruct(m_SpriteState, value))
            OnPropertyChanged();
    }

    void Selectable::set_animationTriggers(Scripting::Ref<AnimationTriggers> value)
    {
        if (SetPropertyUtility::SetClass(m_AnimationTriggers, value))
            OnPropertyChanged();
    }

    void Selectable::set_targetGraphic(Scripting::Ref<Graphic> value)
    {
        if (SetPropertyUtility::SetClass(m_TargetGraphic, value))
            OnPropertyChanged();
    }

    void Selectable::set_interactable(bool value)
    {
        if (bool(m_Interactable) == value)
            return;
        m_Interactable = value;
        const Scripting::Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
        if (!value && Alive(system.Get()) && Same(system->get_currentSelectedGameObject().Get(), get_gameObject().Get()))
            system->SetSelectedGameObject(nullptr);
        OnPropertyChanged();
    }

    Scripting::Ref<Image> Selectable::get_image() const
    {
        return CastAs<Image>(m_TargetGraphic);
    }

    void Selectable::Awake()
    {
        UIBehaviour::Awake();
        if (m_TargetGraphic == nullptr)
            m_TargetGraphic = GetComponent<Graphic>();
    }

    void Selectable::OnCanvasGroupChanged()
    {
        bool groupAllowInteraction = true;
        for (Scripting::Ref<Transform> t = get_transform(); Alive(t.Get()); t = t->get_parent())
        {
            t->GetComponents<CanvasGroup>(m_CanvasGroupCache);
            bool shouldBreak = false;
            for (std::int32_t i = 0; i < m_CanvasGroupCache->Count(); ++i)
            {
                const Scripting::Ref<CanvasGroup> group = (*m_CanvasGroupCache)[i];
                if (!group->get_interactable())
                {
                    groupAllowInteraction = false;
                    shouldBreak = true;
                }
                if (group->get_ignoreParentGroups())
                    shouldBreak = true;
            }
            if (shouldBreak)
                break;
        }
        if (groupAllowInteraction != bool(m_GroupsAllowInteraction))
        {
            m_GroupsAllowInteraction = groupAllowInteraction;
            OnPropertyChanged();
        }
    }

    void Selectable::OnEnable()
    {
        UIBehaviour::OnEnable();
        get_allSelectables()->Add(Scripting::Ref<Selectable>(this));
        m_CurrentSelectionState = hasSelection ? SelectionState::Highlighted : SelectionState::Normal;
        ApplyCurrentState(true);
    }

    void Selectable::OnDisable()
    {
        const auto list = get_allSelectables();
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            if ((*list)[i].Get() == this)
            {
                list->RemoveAt(i);
                break;
            }
        }
        ClearStateInstantly();
        UIBehaviour::OnDisable();
    }

    void Selectable::ApplyCurrentState(bool instant)
    {
        SelectionState state = m_CurrentSelectionState;
        if (IsActive() && !IsInteractable())
            state = SelectionState::Disabled;
        ApplyTransition(state, instant);
    }

    void Selectable::ClearStateInstantly()
    {
        isPointerInside = false;
        isPointerDown = false;
        hasSelection = false;
        switch (m_Transition)
        {
        case Transition::ColorTint:
            StartColorFade(Color(1.0f, 1.0f, 1.0f, 1.0f), true);
            break;
        case Transition::SpriteSwap:
            SwapSprite(nullptr);
            break;
        case Transition::Animation:
            FireAnimationTrigger(m_AnimationTriggers->m_NormalTrigger);
            break;
        default:
            break;
        }
    }

    void Selectable::ApplyTransition(SelectionState state, bool instant)
    {
        Color tintColor;
        Scripting::Ref<Sprite> transitionSprite;
        Scripting::StringRef triggerName;
        switch (state)
        {
        case SelectionState::Normal:
            tintColor = m_Colors.m_NormalColor;
            triggerName = m_AnimationTriggers->m_NormalTrigger;
            break;
        case SelectionState::Highlighted:
            tintColor = m_Colors.m_HighlightedColor;
            transitionSprite = m_SpriteState.m_HighlightedSprite;
            triggerName = m_AnimationTriggers->m_HighlightedTrigger;
            break;
        case SelectionState::Pressed:
            tintColor = m_Colors.m_PressedColor;
            transitionSprite = m_SpriteState.m_PressedSprite;
            triggerName = m_AnimationTriggers->m_PressedTrigger;
            break;
        case SelectionState::Disabled:
            tintColor = m_Colors.m_DisabledColor;
            transitionSprite = m_SpriteState.m_DisabledSprite;
            triggerName = m_AnimationTriggers->m_DisabledTrigger;
            break;
        default:
            tintColor = Color(0.0f, 0.0f, 0.0f, 0.0f);
            break;
        }
        if (!get_gameObject()->get_activeInHierarchy())
            return;
        switch (m_Transition)
        {
        case Transition::ColorTint:
            StartColorFade(Color::op_Multiply(tintColor, m_Colors.m_ColorMultiplier), instant);
            break;
        case Transition::SpriteSwap:
            SwapSprite(transitionSprite);
            break;
        case Transition::Animation:
            FireAnimationTrigger(triggerName);
            break;
        default:
            break;
        }
    }

    void Selectable::StartColorFade(Color color, bool instant)
    {
        if (m_TargetGraphic == nullptr)
            return;
        m_TargetGraphic->CrossFadeColor(color, instant ? 0.0f : m_Colors.m_FadeDuration, true, true);
    }

    void Selectable::SwapSprite(const Scripting::Ref<Sprite>& sprite)
    {
        if (const Scripting::Ref<Image> image = get_image())
            image->set_overrideSprite(sprite);
    }

    void Selectable::FireAnimationTrigger(const Scripting::StringRef& trigger)
    {
        const Scripting::Ref<Animator> animator = get_animator();
        if (!Alive(animator.Get()) || !animator->get_isActiveAndEnabled() ||
            !Alive(animator->get_runtimeAnimatorController().Get()) || IsNullOrEmpty(trigger))
            return;
        animator->ResetTrigger(m_AnimationTriggers->m_NormalTrigger);
        animator->ResetTrigger(m_AnimationTriggers->m_PressedTrigger);
        animator->ResetTrigger(m_AnimationTriggers->m_HighlightedTrigger);
        animator->ResetTrigger(m_AnimationTriggers->m_DisabledTrigger);
        animator->SetTrigger(trigger);
    }

    Vector3 Selectable::PointOnRectEdge(Scripting::Ref<RectTransform> rect, Vector2 dir)
    {
        if (!Alive(rect.Get()))
            return Vector3(0.0f, 0.0f, 0.0f);
        if (dir.get_sqrMagnitude() >= 9.99999944e-11f)
        {
            const float scale = std::max(std::fabs(dir.x), std::fabs(dir.y));
            dir = Vector2(dir.x / scale, dir.y / scale);
        }
        const Rect r = rect->get_rect();
        const Vector2 center = r.get_center();
        return Vector3(center.x + r.width * dir.x * 0.5f, center.y + r.height * dir.y * 0.5f, 0.0f);
    }

    Scripting::Ref<Selectable> Selectable::FindSelectableInDirection(Vector3 dir)
    {
        dir = dir.get_normalized();
        const Quaternion rotation = get_transform()->get_rotation();
        const Vector3 localDir = Quaternion::op_Multiply(Quaternion::Inverse(rotation), dir);
        const Vector3 pos = get_transform()->TransformPoint(
            PointOnRectEdge(CastAs<RectTransform>(get_transform()), Vector2(localDir.x, localDir.y)));
        float maxScore = -std::numeric_limits<float>::infinity();
        Scripting::Ref<Selectable> bestPick;
        const auto list = get_allSelectables();
        for (std::int32_t i = 0; i < list->Count(); ++i)
        {
            const Scripting::Ref<Selectable> sel = (*list)[i];
            if (sel.Get() == this || !Alive(sel.Get()))
                continue;
            if (!sel->IsInteractable() || sel->m_Navigation.m_Mode == Navigation::Mode::None)
                continue;
            const Scripting::Ref<RectTransform> selRect = CastAs<RectTransform>(sel->get_transform());
            const Vector3 center = Alive(selRect.Get())
                                       ? Vector3(selRect->get_rect().get_center().x, selRect->get_rect().get_center().y, 0.0f)
                                       : Vector3(0.0f, 0.0f, 0.0f);
            const Vector3 myVector = Vector3::op_Subtraction(sel->get_transform()->TransformPoint(center), pos);
            const float dot = Vector3::Dot(dir, myVector);
            if (!(dot > 0.0f))
                continue;
            const float score = dot / myVector.get_sqrMagnitude();
            if (score > maxScore)
            {
                maxScore = score;
                bestPick = sel;
            }
        }
        return bestPick;
    }

    namespace
    {
        bool HasBit(Navigation::Mode mode, std::int32_t bit) { return (std::int32_t(mode) & bit) != 0; }
    }

    Scripting::Ref<Selectable> Selectable::FindSelectableLeft()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
            return m_Navigation.m_SelectOnLeft;
        if (!HasBit(m_Navigation.m_Mode, 1))
            return nullptr;
        return FindSelectableInDirection(Quaternion::op_Multiply(get_transform()->get_rotation(), Vector3(-1.0f, 0.0f, 0.0f)));
    }

    Scripting::Ref<Selectable> Selectable::FindSelectableRight()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
            return m_Navigation.m_SelectOnRight;
        if (!HasBit(m_Navigation.m_Mode, 1))
            return nullptr;
        return FindSelectableInDirection(Quaternion::op_Multiply(get_transform()->get_rotation(), Vector3(1.0f, 0.0f, 0.0f)));
    }

    Scripting::Ref<Selectable> Selectable::FindSelectableUp()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
            return m_Navigation.m_SelectOnUp;
        if (!HasBit(m_Navigation.m_Mode, 2))
            return nullptr;
        return FindSelectableInDirection(Quaternion::op_Multiply(get_transform()->get_rotation(), Vector3(0.0f, 1.0f, 0.0f)));
    }

    Scripting::Ref<Selectable> Selectable::FindSelectableDown()
    {
        if (m_Navigation.m_Mode == Navigation::Mode::Explicit)
            return m_Navigation.m_SelectOnDown;
        if (!HasBit(m_Navigation.m_Mode, 2))
            return nullptr;
        return FindSelectableInDirection(Quaternion::op_Multiply(get_transform()->get_rotation(), Vector3(0.0f, -1.0f, 0.0f)));
    }

    void Selectable::Select()
    {
        const Scripting::Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
        if (!Alive(system.Get()) || system->get_alreadySelecting())
            return;
        system->SetSelectedGameObject(get_gameObject());
    }

    void Selectable::MoveSelectionTo(const Scripting::Ref<EventSystems::AxisEventData>& eventData,
                                     const Scripting::Ref<Selectable>& selectable)
    {
        if (Alive(selectable.Get()) && selectable->IsActive())
            eventData->set_selectedObject(selectable->get_gameObject());
    }

    void Selectable::OnMove(Scripting::Ref<EventSystems::AxisEventData> eventData)
    {
        using EventSystems::MoveDirection;
        switch (eventData->moveDir)
        {
        case MoveDirection::Left:
            MoveSelectionTo(eventData, FindSelectableLeft());
            break;
        case MoveDirection::Up:
            MoveSelectionTo(eventData, FindSelectableUp());
            break;
        case MoveDirection::Right:
            MoveSelectionTo(eventData, FindSelectableRight());
            break;
        case MoveDirection::Down:
            MoveSelectionTo(eventData, FindSelectableDown());
            break;
        default:
            break;
        }
    }

    bool Selectable::IsPressed()
    {
        return IsActive() && isPointerInside && isPointerDown;
    }

    bool Selectable::IsHighlighted(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        if (!IsActive() || IsPressed())
            return false;
        bool selected = hasSelection;
        const Scripting::Ref<EventSystems::PointerEventData> pointer = CastAs<EventSystems::PointerEventData>(eventData);
        if (pointer != nullptr)
        {
            const Scripting::Ref<GameObject> press = pointer->get_pointerPress();
            const bool pressedHere = Same(press.Get(), get_gameObject().Get());
            selected |= (isPointerDown && !isPointerInside && pressedHere) ||
                        (!isPointerDown && isPointerInside && (pressedHere || !Alive(press.Get())));
        }
        else
            selected |= isPointerInside;
        return selected;
    }

    void Selectable::RecomputeSelectionState(const Scripting::Ref<EventSystems::BaseEventData>& eventData)
    {
        if (IsPressed())
            m_CurrentSelectionState = SelectionState::Pressed;
        else if (IsHighlighted(eventData))
            m_CurrentSelectionState = SelectionState::Highlighted;
        else
            m_CurrentSelectionState = SelectionState::Normal;
    }

    void Selectable::RefreshState(const Scripting::Ref<EventSystems::BaseEventData>& eventData)
    {
        if (!IsActive() || !IsInteractable())
            return;
        RecomputeSelectionState(eventData);
        ApplyCurrentState(false);
    }

    void Selectable::OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
            return;
        const Scripting::Ref<EventSystems::EventSystem> system = EventSystems::EventSystem::get_current();
        if (IsInteractable() && m_Navigation.m_Mode != Navigation::Mode::None && Alive(system.Get()))
            system->SetSelectedGameObject(get_gameObject(), Scripting::Ref<EventSystems::BaseEventData>(eventData));
        isPointerDown = true;
        RefreshState(Scripting::Ref<EventSystems::BaseEventData>(eventData));
    }

    void Selectable::OnPointerUp(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
            return;
        isPointerDown = false;
        RefreshState(Scripting::Ref<EventSystems::BaseEventData>(eventData));
    }

    void Selectable::OnPointerEnter(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        isPointerInside = true;
        RefreshState(Scripting::Ref<EventSystems::BaseEventData>(eventData));
    }

    void Selectable::OnPointerExit(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        isPointerInside = false;
        RefreshState(Scripting::Ref<EventSystems::BaseEventData>(eventData));
    }

    void Selectable::OnSelect(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        hasSelection = true;
        RefreshState(eventData);
    }

    void Selectable::OnDeselect(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        hasSelection = false;
        RefreshState(eventData);
    }

    // ---- Button ----

    void Button::Construct()
    {
        Selectable::Construct();
        m_OnClick = ButtonClickedEvent::New();
    }

    void Button::Press()
    {
        if (!IsActive() || !IsInteractable())
            return;
        m_OnClick->Invoke();
    }

    void Button::OnPointerClick(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
            return;
        Press();
    }

    namespace
    {
        Scripting::Enumerator FadeBackAfterSubmit(Scripting::Ref<Button> button)
        {
            const float fadeTime = button->m_Colors.m_FadeDuration;
            float elapsedTime = 0.0f;
            while (elapsedTime < fadeTime)
            {
                elapsedTime += Time::get_unscaledDeltaTime();
                co_yield nullptr;
            }
            button->ApplyTransition(button->m_CurrentSelectionState, false);
        }
    }

    void Button::OnSubmit(Scripting::Ref<EventSystems::BaseEventData> eventData)
    {
        (void)eventData;
        Press();
        if (!IsActive() || !IsInteractable())
            return;
        ApplyTransition(SelectionState::Pressed, false);
        StartCoroutine(FadeBackAfterSubmit(Scripting::Ref<Button>(this)));
    }
}
