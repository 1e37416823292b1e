/*
 * Turns pointer and navigation input into a clamped float and reports changes through a
 * ValueChangedEvent. In both classes the value setter and the one-argument Set forward to the
 * virtual two-argument Set with the callback on, so an override there sees both routes. Press,
 * drag and move handlers are the input side; UpdateCachedReferences and UpdateVisuals are the side
 * that ties the stored value to the rects. Slider and Scrollbar share no base beyond Selectable,
 * so a change to one does not reach the other.
 */
#pragma once
// Value controls of the engine UI ("OrvanEngine.UI.dll"): Slider holds a
// value between a minimum and a maximum, shown by the anchors of a fill and
// a handle (or a filled image's amount), set by presses and drags on its
// track and stepped by move events; Scrollbar holds a 0..1 value and a
// handle size, pages towards a held pointer one size per frame and snaps to
// its number of steps. Main thread only.

#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineUI/UI/Selectable.h"

namespace OrvanEngine::UI
{
    class Slider : public Selectable
    {
        ORVAN_SCRIPTING_CLASS(Slider)
    public:
        // Each name gives the way the value grows: with RightToLeft the minimum lies at the right
        // end, with TopToBottom at the top. The numbers are explicit, so reordering the names does
        // not change them.
        enum class Direction : std::int32_t
        {
            LeftToRight = 0,
            RightToLeft = 1,
            BottomToTop = 2,
            TopToBottom = 3,
        };
        // Not stored anywhere: get_axis works it out from the direction, so the two cannot
        // disagree.
        enum class Axis : std::int32_t
        {
            Horizontal = 0,
            Vertical = 1,
        };

        class ValueChangedEvent final : public Events::OrvanEvent<float>
        {
            ORVAN_SCRIPTING_CLASS(ValueChangedEvent)
        public:
            // Reads s_ScriptingClass when called, so the class has to be registered before the
            // first event is made.
            static Scripting::Ref<ValueChangedEvent> New() { return NewOf<ValueChangedEvent>(s_ScriptingClass); }
        };

        void Construct();

        Scripting::Ref<RectTransform> get_fillRect() const { return m_FillRect; }
        void set_fillRect(Scripting::Ref<RectTransform> value);
        Scripting::Ref<RectTransform> get_handleRect() const { return m_HandleRect; }
        void set_handleRect(Scripting::Ref<RectTransform> value);
        Direction get_direction() const { return m_Direction; }
        void set_direction(Direction value);
        float get_minValue() const { return m_MinValue; }
        // Raising the minimum above the value pulls the value up and fires the event: at 2.5, a
        // new minimum of 4 gives 4.
        void set_minValue(float value);
        float get_maxValue() const { return m_MaxValue; }
        void set_maxValue(float value);
        bool get_wholeNumbers() const { return m_WholeNumbers; }
        void set_wholeNumbers(bool value);
        virtual float get_value();
        // Virtual apart from Set: an override here is not seen by callers that use Set directly.
        virtual void set_value(float value) { Set(value, true); }
        // Position of the value in its range, 0 to 1. When minimum and maximum are equal it is 0,
        // so the empty range never ends in a division by zero.
        float get_normalizedValue();
        void set_normalizedValue(float value);
        Scripting::Ref<ValueChangedEvent> get_onValueChanged() const { return m_OnValueChanged; }
        // Swaps the whole event object; listeners added to the former one are not carried over.
        void set_onValueChanged(Scripting::Ref<ValueChangedEvent> value) { m_OnValueChanged = value; }
        // One move event's worth of change: a tenth of the range, or exactly 1 for whole numbers.
        // A range of 0 to 10 gives 1 either way, a range of 0 to 50 gives 5 or 1.
        float get_stepSize() const { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }
        Axis get_axis() const;
        bool get_reverseValue() const;

        void Set(float input) { Set(input, true); }
        virtual void Set(float input, bool sendCallback);
        // Limits the input to the range and, for whole numbers, rounds a half to the even
        // neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        float ClampValue(float input);
        // The flag decides whether the rect layouts are changed along with the direction;
        // set_direction takes no such choice.
        void SetDirection(Direction direction, bool includeRectLayouts);
        bool MayDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData);
        void UpdateCachedReferences();
        void UpdateVisuals();

        void OnEnable() override;
        void OnDisable() override;
        void OnDidApplyAnimationProperties() override;
        void OnRectTransformDimensionsChange() override;
        void OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData) override;
        virtual void OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        void OnMove(Scripting::Ref<EventSystems::AxisEventData> eventData) override;
        Scripting::Ref<Selectable> FindSelectableLeft() override;
        Scripting::Ref<Selectable> FindSelectableRight() override;
        Scripting::Ref<Selectable> FindSelectableUp() override;
        Scripting::Ref<Selectable> FindSelectableDown() override;
        virtual void OnInitializePotentialDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);

        // The three canvas update steps are empty here, so taking part in a canvas rebuild costs
        // nothing unless a step is filled in.
        void Rebuild(CanvasUpdate) {}
        void LayoutComplete() {}
        void GraphicUpdateComplete() {}
        // The qualified call matters: without UIBehaviour:: the method would call itself without
        // end.
        bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }

        Scripting::Ref<RectTransform> m_FillRect;
        Scripting::Ref<RectTransform> m_HandleRect;
        Direction m_Direction;
        float m_MinValue;
        float m_MaxValue;
        Scripting::Bool m_WholeNumbers;
        float m_Value;
        Scripting::Ref<ValueChangedEvent> m_OnValueChanged;
        // Looked up from the fill and handle rects rather than set by callers. An Image added to
        // the fill after set_fillRect is not picked up until the references are refreshed.
        Scripting::Ref<Image> m_FillImage;
        Scripting::Ref<Transform> m_FillTransform;
        Scripting::Ref<RectTransform> m_FillContainerRect;
        Scripting::Ref<Transform> m_HandleTransform;
        Scripting::Ref<RectTransform> m_HandleContainerRect;
        // Distance between the pointer and the handle's reference point when the handle is
        // grabbed. Drags take it off again, so a handle held 4 units off centre does not jump by 4
        // units.
        Vector2 m_Offset;
        DrivenRectTransformTracker m_Tracker;

    private:
        void UpdateDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData,
                        const Scripting::Ref<Camera>& camera);
    };

    // Keeps the raw 0..1 value and snaps it on reading, unlike Slider, whose stored value is
    // already clamped and rounded. The stored and the shown value can therefore differ.
    class Scrollbar : public Selectable
    {
        ORVAN_SCRIPTING_CLASS(Scrollbar)
    public:
        enum class Direction : std::int32_t
        {
            LeftToRight = 0,
            RightToLeft = 1,
            BottomToTop = 2,
            TopToBottom = 3,
        };
        enum class Axis : std::int32_t
        {
            Horizontal = 0,
            Vertical = 1,
        };

        class ValueChangedEvent final : public Events::OrvanEvent<float>
        {
            ORVAN_SCRIPTING_CLASS(ValueChangedEvent)
        public:
            static Scripting::Ref<ValueChangedEvent> New() { return NewOf<ValueChangedEvent>(s_ScriptingClass); }
        };

        void Construct();

        Scripting::Ref<RectTransform> get_handleRect() const { return m_HandleRect; }
        void set_handleRect(Scripting::Ref<RectTransform> value);
        Direction get_direction() const { return m_Direction; }
        void set_direction(Direction value);
        // The stored value snapped to the steps.
        float get_value() const;
        void set_value(float value) { Set(value, true); }
        float get_size() const { return m_Size; }
        void set_size(float value);
        std::int32_t get_numberOfSteps() const { return m_NumberOfSteps; }
        void set_numberOfSteps(std::int32_t value);
        Scripting::Ref<ValueChangedEvent> get_onValueChanged() const { return m_OnValueChanged; }
        void set_onValueChanged(Scripting::Ref<ValueChangedEvent> value) { m_OnValueChanged = value; }
        // With n steps there are n - 1 gaps, so 5 steps move by 0.25 and 11 by 0.1. The test for
        // more than 1 also keeps a count of 1 from dividing by zero; 0 and 1 fall back to 0.1.
        float get_stepSize() const { return m_NumberOfSteps > 1 ? 1.0f / float(m_NumberOfSteps - 1) : 0.1f; }
        Axis get_axis() const;
        bool get_reverseValue() const;

        void Set(float input) { Set(input, true); }
        // Fires by comparing the value stored before with the snapped value after. With 3 steps,
        // going from 0 to 0.25 still shows 0 and stays silent, while going from a stored 0.75 to 1
        // fires although 1 was already shown.
        virtual void Set(float input, bool sendCallback);
        void SetDirection(Direction direction, bool includeRectLayouts);
        bool MayDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData);
        void UpdateCachedReferences();
        void UpdateVisuals();

        void OnEnable() override;
        void OnDisable() override;
        void OnRectTransformDimensionsChange() override;
        virtual void OnBeginDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        void OnPointerDown(Scripting::Ref<EventSystems::PointerEventData> eventData) override;
        void OnPointerUp(Scripting::Ref<EventSystems::PointerEventData> eventData) override;
        void OnMove(Scripting::Ref<EventSystems::AxisEventData> eventData) override;
        Scripting::Ref<Selectable> FindSelectableLeft() override;
        Scripting::Ref<Selectable> FindSelectableRight() override;
        Scripting::Ref<Selectable> FindSelectableUp() override;
        Scripting::Ref<Selectable> FindSelectableDown() override;
        virtual void OnInitializePotentialDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        // One page towards the held pointer a frame, until released or
        // dragged.
        Scripting::Enumerator PageTowardsPointer(Scripting::Ref<EventSystems::PointerEventData> eventData);

        void Rebuild(CanvasUpdate) {}
        void LayoutComplete() {}
        void GraphicUpdateComplete() {}
        bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }

        Scripting::Ref<RectTransform> m_HandleRect;
        Direction m_Direction;
        float m_Value;
        float m_Size;
        std::int32_t m_NumberOfSteps;
        Scripting::Ref<ValueChangedEvent> m_OnValueChanged;
        Scripting::Ref<RectTransform> m_ContainerRect;
        Vector2 m_Offset;
        DrivenRectTransformTracker m_Tracker;
        // Paging runs over several frames, so its coroutine and the flag below have to outlive the
        // press handler that starts it.
        Scripting::Ref<Coroutine> m_PointerDownRepeat;
        Scripting::Bool isPointerDownAndNotDragging;

    private:
        void UpdateDrag(const Scripting::Ref<EventSystems::PointerEventData>& eventData);
    };
}
