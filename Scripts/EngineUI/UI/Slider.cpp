/*
 * Implements two draggable controls, Slider and Scrollbar, which turn pointer drags and
 * directional moves into a value and show that value by moving the anchors of child rects. Input
 * handlers compute a new value and pass it to Set, which limits and stores it, redraws through
 * UpdateVisuals and, if asked, raises the change event. UpdateVisuals and UpdateDrag work on
 * container rects cached by UpdateCachedReferences, so the cache must be refreshed whenever a fill
 * or handle rect changes and when the control is enabled. Both controls share the direction and
 * move helpers at the top and fall back to Selectable for navigation between controls.
 */
#include "Scripts/EngineUI/UI/Slider.h"

#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/YieldInstructions.h"
#include "Scripts/EngineApi/Math/Mathf.h"

namespace OrvanEngine::UI
{
    namespace
    {
        // Used instead of a plain null test before an engine object is touched, because a
        // reference can be non-null while the object behind it has been destroyed.
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        // Picks a component by axis index: 0 is x, anything else is y. This overload returns a
        // reference, so layout code can write At(anchorMin, a) = n without branching on the
        // direction.
        float& At(Vector2& v, std::int32_t axis) { return axis == 0 ? v.x : v.y; }
        float At(const Vector2& v, std::int32_t axis) { return axis == 0 ? v.x : v.y; }

        // The rect transform of the transform's parent, or null.
        Scripting::Ref<RectTransform> ParentRect(const Scripting::Ref<Transform>& transform)
        {
            // The transform itself is dereferenced without a test, so callers check their rect
            // first. Only the parent may be missing.
            const Scripting::Ref<Transform> parent = transform->get_parent();
            return Alive(parent.Get()) ? CastAs<RectTransform>(parent) : nullptr;
        }

        // Both controls number their directions alike: left to right,
        // right to left, bottom to top, top to bottom.
        template <class Direction>
        bool IsReversed(Direction direction)
        {
            // The odd numbers are the reversed directions: 1 is right to left and 3 is top to
            // bottom. Reordering the enumerators of either control would break this and AxisOf.
            return std::int32_t(direction) == 1 || std::int32_t(direction) == 3;
        }
        template <class Direction>
        std::int32_t AxisOf(Direction direction)
        {
            // Directions 0 and 1 run along x, 2 and 3 along y. The result is also cast to each
            // control's Axis enum and used as an index for At, so Horizontal has to be 0 and
            // Vertical 1.
            return std::int32_t(direction) < 2 ? 0 : 1;
        }

        // Flips the control's own layout when the axis or the sense of
        // its direction changed.
        template <class Direction>
        void FlipForDirection(Component* control, Direction oldDirection, Direction newDirection)
        {
            // The two tests are independent, so both flips can apply. Left to right (0) to bottom
            // to top (2) only swaps the axes; left to right to top to bottom (3) swaps them and
            // then mirrors. The mirroring uses the new axis because the swap has already been done
            // by then.
            const Scripting::Ref<RectTransform> rect = CastAs<RectTransform>(control->get_transform());
            if (AxisOf(oldDirection) != AxisOf(newDirection))
                RectTransformUtility::FlipLayoutAxes(rect, true, true);
            if (IsReversed(oldDirection) != IsReversed(newDirection))
                RectTransformUtility::FlipLayoutOnAxis(rect, AxisOf(newDirection), true, true);
        }

        // Whether a move along the control's axis changes its value (the
        // search found no neighbour that way).
        template <class Control>
        bool MoveChangesValue(Control* control, EventSystems::MoveDirection dir)
        {
            using EventSystems::MoveDirection;
            // A move across the control's axis gives false, and the caller passes it on as
            // navigation. Along the axis, the control's own Find overrides decide: a neighbour
            // found there takes the move, and null leaves it to the value.
            const bool horizontal = std::int32_t(control->get_axis()) == 0;
            switch (dir)
            {
            case MoveDirection::Left:
                return horizontal && control->FindSelectableLeft() == nullptr;
            case MoveDirection::Right:
                return horizontal && control->FindSelectableRight() == nullptr;
            case MoveDirection::Up:
                return !horizontal && control->FindSelectableUp() == nullptr;
            case MoveDirection::Down:
                return !horizontal && control->FindSelectableDown() == nullptr;
            default:
                return false;
            }
        }

        // The signed step a move takes: towards the higher value for right
        // and up, the opposite when reversed.
        float MoveSign(EventSystems::MoveDirection dir, bool reversed)
        {
            using EventSystems::MoveDirection;
            // On a right to left control, Right starts as +1 and becomes -1, so the handle still
            // travels the way the user pressed.
            const float sign = dir == MoveDirection::Right || dir == MoveDirection::Up ? 1.0f : -1.0f;
            return reversed ? -sign : sign;
        }

        template <class Axis>
        bool AutomaticAlong(const Navigation& navigation, Axis controlAxis, Axis searchAxis)
        {
            // Under automatic navigation a control keeps the moves along its own axis for itself.
            // In the other modes the base search runs, so a neighbour that it finds can still take
            // the move.
            return navigation.m_Mode == Navigation::Mode::Automatic && controlAxis == searchAxis;
        }
    }

    // ---- Slider ----

    void Slider::Construct()
    {
        // The event object has to be created here because Set invokes it without a null test.
        m_Direction = Direction::LeftToRight;
        m_MinValue = 0.0f;
        m_MaxValue = 1.0f;
        m_Value = 0.0f;
        m_OnValueChanged = ValueChangedEvent::New();
        Selectable::Construct();
    }

    Slider::Axis Slider::get_axis() const { return Axis(AxisOf(m_Direction)); }
    bool Slider::get_reverseValue() const { return IsReversed(m_Direction); }

    // Nothing happens when the same rect is assigned again. Otherwise the cache is refreshed
    // before the redraw, since UpdateVisuals positions the fill through the cached container.
    void Slider::set_fillRect(Scripting::Ref<RectTransform> value)
    {
        if (!SetPropertyUtility::SetClass(m_FillRect, value))
            return;
        UpdateCachedReferences();
        UpdateVisuals();
    }

    void Slider::set_handleRect(Scripting::Ref<RectTransform> value)
    {
        if (!SetPropertyUtility::SetClass(m_HandleRect, value))
            return;
        UpdateCachedReferences();
        UpdateVisuals();
    }

    void Slider::set_direction(Direction value)
    {
        if (SetPropertyUtility::SetStruct(m_Direction, value))
            UpdateVisuals();
    }

    // Set brings the value into the new range, but returns early when the value itself stays the
    // same, so the redraw is repeated here. With a range of 0 to 1 and a value of 0, lowering the
    // minimum to -1 leaves the value alone yet moves its position from 0 to 0.5.
    void Slider::set_minValue(float value)
    {
        if (!SetPropertyUtility::SetStruct(m_MinValue, value))
            return;
        Set(m_Value);
        UpdateVisuals();
    }

    void Slider::set_maxValue(float value)
    {
        if (!SetPropertyUtility::SetStruct(m_MaxValue, value))
            return;
        Set(m_Value);
        UpdateVisuals();
    }

    void Slider::set_wholeNumbers(bool value)
    {
        if (bool(m_WholeNumbers) == value)
            return;
        m_WholeNumbers = value;
        // Passing the current value through Set again rounds it when whole numbers are switched
        // on.
        Set(m_Value);
        UpdateVisuals();
    }

    float Slider::get_value()
    {
        // Rounds on reading as well, which covers an m_Value that was written directly and has not
        // been through ClampValue.
        return m_WholeNumbers ? Mathf::Round(m_Value) : m_Value;
    }

    float Slider::get_normalizedValue()
    {
        // A range without extent has no meaningful position, so it is reported as 0. Otherwise a
        // value of 2.5 between 0 and 10 gives 0.25.
        if (Mathf::Approximately(m_MinValue, m_MaxValue))
            return 0.0f;
        return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
    }

    void Slider::set_normalizedValue(float value)
    {
        set_value(Mathf::Lerp(m_MinValue, m_MaxValue, value));
    }

    float Slider::ClampValue(float input)
    {
        // Limits first and rounds afterwards: between 0 and 10 with whole numbers, 12.4 becomes 10
        // and 3.7 becomes 4.
        float newValue = input < m_MinValue ? m_MinValue : (input > m_MaxValue ? m_MaxValue : input);
        if (m_WholeNumbers)
            newValue = Mathf::Round(newValue);
        return newValue;
    }

    // The comparison is made after clamping, so pushing against an end of the range neither
    // redraws nor raises the event. The value is stored before the callback, so a listener that
    // reads the slider sees the new value, and one that sets the same value again returns early
    // instead of recursing.
    void Slider::Set(float input, bool sendCallback)
    {
        const float newValue = ClampValue(input);
        if (m_Value == newValue)
            return;
        m_Value = newValue;
        UpdateVisuals();
        if (sendCallback)
            m_OnValueChanged->Invoke(newValue);
    }

    void Slider::SetDirection(Direction direction, bool includeRectLayouts)
    {
        // Has to be read before set_direction overwrites it, or the flip would compare the new
        // direction with itself.
        const Direction oldDirection = m_Direction;
        set_direction(direction);
        if (includeRectLayouts)
            FlipForDirection(this, oldDirection, direction);
    }

    bool Slider::MayDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData)
    {
        return IsActive() && IsInteractable() && eventData->button == EventSystems::PointerEventData::InputButton::Left;
    }

    void Slider::UpdateCachedReferences()
    {
        // The container is the parent's rect because anchors are fractions of the parent. It is
        // also the area a drag is measured against.
        if (Alive(m_FillRect.Get()))
        {
            m_FillTransform = m_FillRect->get_transform();
            m_FillImage = m_FillRect->GetComponent<Image>();
            if (Alive(m_FillTransform->get_parent().Get()))
                m_FillContainerRect = ParentRect(m_FillTransform);
        }
        else
        {
            // A null container makes UpdateVisuals skip the fill, which also protects its use of
            // m_FillRect.
            m_FillContainerRect = nullptr;
            m_FillImage = nullptr;
        }
        if (Alive(m_HandleRect.Get()))
        {
            m_HandleTransform = m_HandleRect->get_transform();
            if (Alive(m_HandleTransform->get_parent().Get()))
                m_HandleContainerRect = ParentRect(m_HandleTransform);
        }
        else
            m_HandleContainerRect = nullptr;
    }

    void Slider::UpdateVisuals()
    {
        m_Tracker.Clear();
        const std::int32_t a = std::int32_t(get_axis());
        const float n = get_normalizedValue();
        if (Alive(m_FillContainerRect.Get()))
        {
            Vector2 anchorMin(0.0f, 0.0f);
            Vector2 anchorMax(1.0f, 1.0f);
            // A filled image shows the value through its fill amount and stays stretched over the
            // container. Any other fill is resized by its anchors: at 0.25 it spans 0 to 0.25, or
            // 0.75 to 1 when reversed.
            if (Alive(m_FillImage.Get()) && m_FillImage->get_type() == Image::Type::Filled)
                m_FillImage->set_fillAmount(n);
            else if (get_reverseValue())
                At(anchorMin, a) = 1.0f - n;
            else
                At(anchorMax, a) = n;
            m_FillRect->set_anchorMin(anchorMin);
            m_FillRect->set_anchorMax(anchorMax);
        }
        if (Alive(m_HandleContainerRect.Get()))
        {
            Vector2 anchorMin(0.0f, 0.0f);
            Vector2 anchorMax(1.0f, 1.0f);
            // Equal anchors on the value axis pin the handle to one point, while on the other axis
            // it stretches across the container. At 0.25 that point is 0.25, or 0.75 when
            // reversed.
            At(anchorMin, a) = At(anchorMax, a) = get_reverseValue() ? 1.0f - n : n;
            m_HandleRect->set_anchorMin(anchorMin);
            m_HandleRect->set_anchorMax(anchorMax);
        }
    }

    void Slider::UpdateDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData,
                            const Scripting::Ref<Camera>& camera)
    {
        // The handle's container is preferred, and the fill's serves sliders without a handle.
        // With neither there is nothing to measure a drag against.
        const Scripting::Ref<RectTransform> clickRect =
            Alive(m_HandleContainerRect.Get()) ? m_HandleContainerRect : m_FillContainerRect;
        if (!Alive(clickRect.Get()))
            return;
        const std::int32_t a = std::int32_t(get_axis());
        const Rect rect = clickRect->get_rect();
        // Guards the division below; written in this form it also rejects a size that is not a
        // number.
        if (!(At(rect.get_size(), a) > 0.0f))
            return;
        Vector2 localCursor;
        if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(clickRect, eventData->position, camera, &localCursor))
            return;
        // Subtracting the rect's position makes the cursor relative to the container's lower
        // corner, and m_Offset allows for where the handle was grabbed. In a container starting at
        // x = -100 and 200 wide, a cursor at -50 with no offset gives 50, so t is 0.25, or 0.75
        // when reversed.
        const Vector2 local = localCursor - rect.get_position() - m_Offset;
        const float t = Mathf::Clamp01(At(local, a) / At(rect.get_size(), a));
        set_normalizedValue(get_reverseValue() ? 1.0f - t : t);
    }

    void Slider::OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (!MayDrag(eventData))
            return;
        Selectable::OnPointerDown(eventData);
        // Cleared on each press, so that an offset from an earlier grab does not shift this one.
        m_Offset = Vector2(0.0f, 0.0f);
        // A press on the handle leaves the value alone and only records the grab point, so the
        // handle does not jump under the pointer. A press elsewhere moves the value there at once.
        if (Alive(m_HandleContainerRect.Get()) &&
            RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                               eventData->get_enterEventCamera()))
        {
            Vector2 localMousePos;
            if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position,
                                                                         eventData->get_pressEventCamera(), &localMousePos))
                m_Offset = localMousePos;
        }
        else
            UpdateDrag(eventData, eventData->get_pressEventCamera());
    }

    void Slider::OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (MayDrag(eventData))
            UpdateDrag(eventData, eventData->get_pressEventCamera());
    }

    void Slider::OnMove(Scripting::Ref<EventSystems::AxisEventData> eventData)
    {
        if (!IsActive() || !IsInteractable())
        {
            Selectable::OnMove(eventData);
            return;
        }
        if (eventData->moveDir == EventSystems::MoveDirection::None)
            return;
        // False here means that the move crosses the axis or that a neighbour was found, and the
        // base class handles it as navigation.
        if (!MoveChangesValue(this, eventData->moveDir))
        {
            Selectable::OnMove(eventData);
            return;
        }
        // Starts from get_value, so whole-number sliders step from the rounded value. Steps past
        // an end are cut off by the clamping in Set.
        Set(get_value() + MoveSign(eventData->moveDir, get_reverseValue()) * get_stepSize());
    }

    // Returning null under automatic navigation is what lets MoveChangesValue claim the move for
    // the value. The other three overrides do the same for their directions.
    Scripting::Ref<Selectable> Slider::FindSelectableLeft()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Horizontal) ? nullptr : Selectable::FindSelectableLeft();
    }
    Scripting::Ref<Selectable> Slider::FindSelectableRight()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Horizontal) ? nullptr : Selectable::FindSelectableRight();
    }
    Scripting::Ref<Selectable> Slider::FindSelectableUp()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Vertical) ? nullptr : Selectable::FindSelectableUp();
    }
    Scripting::Ref<Selectable> Slider::FindSelectableDown()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Vertical) ? nullptr : Selectable::FindSelectableDown();
    }

    void Slider::OnInitializePotentialDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        // Without a threshold the handle follows the pointer from the first movement instead of
        // lagging until a minimum distance is covered.
        eventData->useDragThreshold = false;
    }

    void Slider::OnEnable()
    {
        Selectable::OnEnable();
        // The cache is rebuilt before anything is drawn. The stored value is then brought into
        // range without raising the event, and the last call draws even when Set found nothing to
        // change.
        UpdateCachedReferences();
        Set(m_Value, false);
        UpdateVisuals();
    }

    void Slider::OnDisable()
    {
        m_Tracker.Clear();
        Selectable::OnDisable();
    }

    void Slider::OnRectTransformDimensionsChange()
    {
        Selectable::OnRectTransformDimensionsChange();
        if (IsActive())
            UpdateVisuals();
    }

    void Slider::OnDidApplyAnimationProperties()
    {
        // Animation writes m_Value directly and bypasses Set, so the previous value is no longer
        // stored. It is recovered from what is still on display, the fill amount or the anchors,
        // which therefore has to be read before UpdateVisuals overwrites it. The event is raised
        // only if the displayed position changed.
        m_Value = ClampValue(m_Value);
        float oldNormalizedValue = get_normalizedValue();
        const std::int32_t a = std::int32_t(get_axis());
        if (Alive(m_FillContainerRect.Get()))
        {
            if (Alive(m_FillImage.Get()) && m_FillImage->get_type() == Image::Type::Filled)
                oldNormalizedValue = m_FillImage->get_fillAmount();
            else
                oldNormalizedValue = get_reverseValue() ? 1.0f - At(m_FillRect->get_anchorMin(), a)
                                                        : At(m_FillRect->get_anchorMax(), a);
        }
        else if (Alive(m_HandleContainerRect.Get()))
            oldNormalizedValue = get_reverseValue() ? 1.0f - At(m_HandleRect->get_anchorMin(), a)
                                                    : At(m_HandleRect->get_anchorMin(), a);
        UpdateVisuals();
        if (oldNormalizedValue != get_normalizedValue())
            m_OnValueChanged->Invoke(m_Value);
    }

    // ---- Scrollbar ----

    void Scrollbar::Construct()
    {
        m_Direction = Direction::LeftToRight;
        m_Value = 0.0f;
        // The size is a fraction of the container, here a fifth. Zero steps means the value moves
        // continuously.
        m_Size = 0.2f;
        m_NumberOfSteps = 0;
        m_OnValueChanged = ValueChangedEvent::New();
        Selectable::Construct();
    }

    Scrollbar::Axis Scrollbar::get_axis() const { return Axis(AxisOf(m_Direction)); }
    bool Scrollbar::get_reverseValue() const { return IsReversed(m_Direction); }

    void Scrollbar::set_handleRect(Scripting::Ref<RectTransform> value)
    {
        if (!SetPropertyUtility::SetClass(m_HandleRect, value))
            return;
        UpdateCachedReferences();
        UpdateVisuals();
    }

    void Scrollbar::set_direction(Direction value)
    {
        if (SetPropertyUtility::SetStruct(m_Direction, value))
            UpdateVisuals();
    }

    float Scrollbar::get_value() const
    {
        // Snaps to evenly spaced positions including both ends: with 5 steps, 0.6 becomes
        // round(2.4) / 4 = 0.5. Requiring more than one step keeps the divisor from being zero.
        if (m_NumberOfSteps > 1)
            return Mathf::Round(m_Value * float(m_NumberOfSteps - 1)) / float(m_NumberOfSteps - 1);
        return m_Value;
    }

    void Scrollbar::set_size(float value)
    {
        if (SetPropertyUtility::SetStruct(m_Size, Mathf::Clamp01(value)))
            UpdateVisuals();
    }

    void Scrollbar::set_numberOfSteps(std::int32_t value)
    {
        if (!SetPropertyUtility::SetStruct(m_NumberOfSteps, value))
            return;
        Set(m_Value);
        UpdateVisuals();
    }

    void Scrollbar::Set(float input, bool sendCallback)
    {
        const float currentValue = m_Value;
        // The clamped input is stored without snapping, while the redraw and the listeners use the
        // snapped value from get_value.
        m_Value = Mathf::Clamp01(input);
        if (currentValue == get_value())
            return;
        UpdateVisuals();
        if (sendCallback)
            m_OnValueChanged->Invoke(get_value());
    }

    void Scrollbar::SetDirection(Direction direction, bool includeRectLayouts)
    {
        const Direction oldDirection = m_Direction;
        set_direction(direction);
        if (includeRectLayouts)
            FlipForDirection(this, oldDirection, direction);
    }

    bool Scrollbar::MayDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData)
    {
        return IsActive() && IsInteractable() && eventData->button == EventSystems::PointerEventData::InputButton::Left;
    }

    void Scrollbar::UpdateCachedReferences()
    {
        if (Alive(m_HandleRect.Get()) && Alive(m_HandleRect->get_parent().Get()))
            m_ContainerRect = ParentRect(m_HandleRect->get_transform());
        else
            m_ContainerRect = nullptr;
    }

    void Scrollbar::UpdateVisuals()
    {
        m_Tracker.Clear();
        if (!Alive(m_ContainerRect.Get()))
            return;
        const std::int32_t a = std::int32_t(get_axis());
        Vector2 anchorMin(0.0f, 0.0f);
        Vector2 anchorMax(1.0f, 1.0f);
        // The handle can only travel the part of the container it does not cover. With a value of
        // 0.25 and a size of 0.2, movement is 0.25 * 0.8 = 0.2, so the anchors are 0.2 and 0.4, or
        // 0.6 and 0.8 when reversed.
        const float movement = get_value() * (1.0f - m_Size);
        if (get_reverseValue())
        {
            At(anchorMin, a) = 1.0f - movement - m_Size;
            At(anchorMax, a) = 1.0f - movement;
        }
        else
        {
            At(anchorMin, a) = movement;
            At(anchorMax, a) = movement + m_Size;
        }
        m_HandleRect->set_anchorMin(anchorMin);
        m_HandleRect->set_anchorMax(anchorMax);
    }

    void Scrollbar::UpdateDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData)
    {
        if (eventData->button != EventSystems::PointerEventData::InputButton::Left || !Alive(m_ContainerRect.Get()))
            return;
        Vector2 localCursor;
        if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(m_ContainerRect, eventData->position,
                                                                     eventData->get_pressEventCamera(), &localCursor))
            return;
        const Rect container = m_ContainerRect->get_rect();
        const Vector2 handleCenterRelativeToContainerCorner = localCursor - m_Offset - container.get_position();
        // Goes from the handle's centre to its lower corner by half the extent that comes from the
        // anchors. The sizeDelta is taken out because it is extra size on top of the anchored
        // span.
        const Vector2 handleCorner =
            handleCenterRelativeToContainerCorner - (m_HandleRect->get_rect().get_size() - m_HandleRect->get_sizeDelta()) * 0.5f;
        const float parentSize = get_axis() == Axis::Horizontal ? container.width : container.height;
        // The reverse of the calculation in UpdateVisuals. A container 200 wide with size 0.2
        // leaves 160 of travel, so a corner at 40 gives 0.25. Right to left, a corner at 120 gives
        // 1 - 0.75 = 0.25. A handle that fills the container has no travel, and the drag is
        // ignored.
        const float remainingSize = parentSize * (1.0f - m_Size);
        if (!(remainingSize > 0.0f))
            return;
        switch (m_Direction)
        {
        case Direction::LeftToRight:
            Set(handleCorner.x / remainingSize);
            break;
        case Direction::RightToLeft:
            Set(1.0f - handleCorner.x / remainingSize);
            break;
        case Direction::BottomToTop:
            Set(handleCorner.y / remainingSize);
            break;
        case Direction::TopToBottom:
            Set(1.0f - handleCorner.y / remainingSize);
            break;
        }
    }

    void Scrollbar::OnBeginDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        // Cleared ahead of the checks, so that paging stops as soon as a drag begins, even one
        // that is then turned down.
        isPointerDownAndNotDragging = false;
        if (!MayDrag(eventData) || !Alive(m_ContainerRect.Get()))
            return;
        m_Offset = Vector2(0.0f, 0.0f);
        if (RectTransformUtility::RectangleContainsScreenPoint(m_HandleRect, eventData->position,
                                                               eventData->get_enterEventCamera()))
        {
            Vector2 localMousePos;
            if (RectTransformUtility::ScreenPointToLocalPointInRectangle(m_HandleRect, eventData->position,
                                                                         eventData->get_pressEventCamera(), &localMousePos))
                m_Offset = localMousePos - m_HandleRect->get_rect().get_center();
        }
    }

    void Scrollbar::OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (MayDrag(eventData) && Alive(m_ContainerRect.Get()))
            UpdateDrag(eventData);
    }

    void Scrollbar::OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (!MayDrag(eventData))
            return;
        Selectable::OnPointerDown(eventData);
        // Set before the coroutine starts, since its loop tests this flag first and would
        // otherwise end at once.
        isPointerDownAndNotDragging = true;
        m_PointerDownRepeat = StartCoroutine(PageTowardsPointer(eventData));
    }

    // While the button is held and no drag has begun, moves the handle one page per frame towards
    // the pointer. Once the handle is under the pointer it stops paging but keeps looping, and
    // OnPointerUp or OnBeginDrag ends the loop by clearing the flag.
    Scripting::Enumerator Scrollbar::PageTowardsPointer(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        const Scripting::Ref<Scrollbar> self(this);
        while (self->isPointerDownAndNotDragging)
        {
            if (!RectTransformUtility::RectangleContainsScreenPoint(self->m_HandleRect, eventData->position,
                                                                    eventData->get_enterEventCamera()))
            {
                Vector2 localMousePos;
                if (RectTransformUtility::ScreenPointToLocalPointInRectangle(
                        self->m_HandleRect, eventData->position, eventData->get_pressEventCamera(), &localMousePos))
                {
                    const float axisCoordinate = self->get_axis() == Axis::Horizontal ? localMousePos.x : localMousePos.y;
                    // A negative coordinate lies to the left of or below the handle's origin,
                    // which means a lower value unless the direction is reversed. On a right to
                    // left bar, a pointer to the right gives false != true, so the value goes
                    // down. One page is the handle's size: 0.5 becomes 0.3 at size 0.2.
                    const bool towardsLower = (axisCoordinate < 0.0f) != self->get_reverseValue();
                    self->Set(towardsLower ? self->get_value() - self->m_Size : self->get_value() + self->m_Size);
                }
            }
            co_yield WaitForEndOfFrame::New();
        }
        // Ending the body ends the coroutine held in m_PointerDownRepeat.
        self->m_PointerDownRepeat = nullptr;
    }

    void Scrollbar::OnPointerUp(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        Selectable::OnPointerUp(eventData);
        // The coroutine is not stopped directly; it sees the cleared flag at its next pass and
        // finishes by itself.
        isPointerDownAndNotDragging = false;
    }

    void Scrollbar::OnMove(Scripting::Ref<EventSystems::AxisEventData> eventData)
    {
        if (!IsActive() || !IsInteractable())
        {
            Selectable::OnMove(eventData);
            return;
        }
        if (eventData->moveDir == EventSystems::MoveDirection::None)
            return;
        if (!MoveChangesValue(this, eventData->moveDir))
        {
            Selectable::OnMove(eventData);
            return;
        }
        // With a step count set, the step is added to the snapped value rather than to the raw
        // m_Value.
        Set(get_value() + MoveSign(eventData->moveDir, get_reverseValue()) * get_stepSize());
    }

    Scripting::Ref<Selectable> Scrollbar::FindSelectableLeft()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Horizontal) ? nullptr : Selectable::FindSelectableLeft();
    }
    Scripting::Ref<Selectable> Scrollbar::FindSelectableRight()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Horizontal) ? nullptr : Selectable::FindSelectableRight();
    }
    Scripting::Ref<Selectable> Scrollbar::FindSelectableUp()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Vertical) ? nullptr : Selectable::FindSelectableUp();
    }
    Scripting::Ref<Selectable> Scrollbar::FindSelectableDown()
    {
        return AutomaticAlong(m_Navigation, get_axis(), Axis::Vertical) ? nullptr : Selectable::FindSelectableDown();
    }

    void Scrollbar::OnInitializePotentialDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        eventData->useDragThreshold = false;
    }

    void Scrollbar::OnEnable()
    {
        Selectable::OnEnable();
        UpdateCachedReferences();
        // Run without the callback, so enabling the scrollbar does not report a change to
        // listeners.
        Set(m_Value, false);
        UpdateVisuals();
    }

    void Scrollbar::OnDisable()
    {
        m_Tracker.Clear();
        Selectable::OnDisable();
    }

    void Scrollbar::OnRectTransformDimensionsChange()
    {
        Selectable::OnRectTransformDimensionsChange();
        // An inactive control skips the redraw; OnEnable rebuilds the cache and draws when it
        // becomes active again.
        if (IsActive())
            UpdateVisuals();
    }
}
