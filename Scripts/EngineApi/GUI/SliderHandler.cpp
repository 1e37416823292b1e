/*
 * Works out a slider's new value from the current GUI event, and draws the slider on repaint.
 * Handle picks a handler by event type, and the handlers turn mouse positions into values and
 * values into the thumb's rectangle, both through the scale from ValuesPerPixel. A press makes the
 * control hot and starts either a drag, recorded in the SliderState for the id, or paging, whose
 * due time and trough side are kept through GUI's static functions. Drags and releases then act
 * only while the control is hot, and repaints carry on the paging.
 */
#include "Scripts/EngineApi/GUI/SliderHandler.h"

#include "Platform/ManagedRuntime/ManagedCollections.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

namespace OrvanEngine
{
    using Scripting::Ref;

    namespace
    {
        Ref<Event> CurrentEvent() { return Event::get_current(); }
        Vector2 MouseAt() { return CurrentEvent()->get_mousePosition(); }

        // Adds milliseconds as ticks and keeps the kind: at .NET's 10,000,000 ticks a second, 250
        // ms adds 2,500,000.
        System::DateTime After(const System::DateTime& time, std::int64_t milliseconds)
        {
            return System::DateTime{time.m_Ticks + milliseconds * (System::DateTime::kTicksPerSecond / 1000), time.m_Kind};
        }
    }

    void SliderHandler::Construct(Rect inPosition, float inCurrentValue, float inSize, float inStart, float inEnd,
                                  Ref<GUIStyle> inSlider, Ref<GUIStyle> inThumb, bool inHoriz, std::int32_t inId)
    {
        position = inPosition;
        currentValue = inCurrentValue;
        size = inSize;
        start = inStart;
        end = inEnd;
        slider = inSlider;
        thumb = inThumb;
        horiz = inHoriz;
        id = inId;
    }

    float SliderHandler::Handle()
    {
        if (slider == nullptr || thumb == nullptr)
            return currentValue;
        switch (CurrentEvent()->GetTypeForControl(id))
        {
        case EventType::MouseDown: return OnMouseDown();
        case EventType::MouseUp: return OnMouseUp();
        case EventType::MouseDrag: return OnMouseDrag();
        case EventType::Repaint: return OnRepaint();
        default: return currentValue;
        }
    }

    float SliderHandler::OnMouseDown()
    {
        // An empty slider is turned away here because its zero span would be the divisor in
        // ValuesPerPixel.
        if (!position.Contains(MouseAt()) || IsEmptySlider())
            return currentValue;
        // Zero matches neither side that CurrentScrollTrackSide can return, so a press that goes
        // on to drag does not set off paging in OnRepaint.
        GUI::set_scrollTrackSide(0);
        GUIUtility::set_hotControl(id);
        CurrentEvent()->Use();
        if (ThumbSelectionRect().Contains(MouseAt()))
        {
            StartDraggingWithValue(ClampedCurrentValue());
            return currentValue;
        }
        GUI::set_changed(true);
        if (SupportsPageMovements())
        {
            // Clears a flag left by an earlier drag; the control is hot now, so OnMouseDrag would
            // otherwise move the value during paging.
            SliderStateObject()->isDragging = false;
            GUI::set_scrollRepeatTime(After(System::DateTime::get_Now(), kFirstScrollStepMs));
            GUI::set_scrollTrackSide(CurrentScrollTrackSide());
            return PageMovementValue();
        }
        const float value = ValueForCurrentMousePosition();
        // The drag keeps the unclamped value, so later movement is measured from the point
        // pressed, while the caller gets the clamped one.
        StartDraggingWithValue(value);
        return Clamp(value);
    }

    float SliderHandler::OnMouseDrag()
    {
        if (GUIUtility::get_hotControl() != id)
            return currentValue;
        const Ref<SliderState> state = SliderStateObject();
        if (!state->isDragging)
            return currentValue;
        GUI::set_changed(true);
        CurrentEvent()->Use();
        const float delta = MousePosition() - state->dragStartPos;
        // Measured from the start of the drag and not from the last event, so clamping at an end
        // loses no movement. At 1.8 pixels per unit, 36 pixels from value 20 give 20 + 36 / 1.8 =
        // 40.
        return Clamp(state->dragStartValue + delta / ValuesPerPixel());
    }

    float SliderHandler::OnMouseUp()
    {
        if (GUIUtility::get_hotControl() == id)
        {
            CurrentEvent()->Use();
            GUIUtility::set_hotControl(0);
        }
        return currentValue;
    }

    float SliderHandler::OnRepaint()
    {
        slider->Draw(position, id);
        if (!IsEmptySlider())
            thumb->Draw(ThumbRect(), id);
        if (GUIUtility::get_hotControl() != id || !position.Contains(MouseAt()) || IsEmptySlider())
            return currentValue;
        if (ThumbRect().Contains(MouseAt()))
        {
            // A non-zero side means the press was paging and the thumb has reached the mouse, so
            // the hold ends here. In a drag the side is 0 and the control stays hot.
            if (GUI::get_scrollTrackSide() != 0)
                GUIUtility::set_hotControl(0);
            return currentValue;
        }
        GUI::InternalRepaintEditorWindow();
        const System::DateTime now = System::DateTime::get_Now();
        // No step is made before the due time, nor once the thumb's start has passed the mouse:
        // that flips the side and keeps paging from swinging back and forth.
        if (now.m_Ticks < GUI::get_scrollRepeatTime().m_Ticks || CurrentScrollTrackSide() != GUI::get_scrollTrackSide())
            return currentValue;
        GUI::set_scrollRepeatTime(After(now, kScrollStepMs));
        if (!SupportsPageMovements())
            return ClampedCurrentValue();
        SliderStateObject()->isDragging = false;
        GUI::set_changed(true);
        return PageMovementValue();
    }

    float SliderHandler::MinValue() const { return Mathf::Min(start, end); }
    // The value is the low edge of the span, so the ceiling leaves room for size: 0 to 100 with
    // size 20 allows 0 to 80, in either direction.
    float SliderHandler::MaxValue() const { return Mathf::Max(start, end) - size; }
    float SliderHandler::Clamp(float value) const { return Mathf::Clamp(value, MinValue(), MaxValue()); }

    float SliderHandler::MousePosition() const
    {
        const Vector2 mouse = MouseAt();
        return horiz ? mouse.x - position.x : mouse.y - position.y;
    }

    float SliderHandler::ThumbSize() const
    {
        if (horiz)
        {
            const float fixedWidth = thumb->get_fixedWidth();
            return fixedWidth != 0.0f ? fixedWidth : float(thumb->get_padding()->get_horizontal());
        }
        const float fixedHeight = thumb->get_fixedHeight();
        return fixedHeight != 0.0f ? fixedHeight : float(thumb->get_padding()->get_vertical());
    }

    // Gives pixels per unit of value, so callers multiply to get pixels and divide to get values.
    // A 200 pixel trough without padding and a 20 pixel thumb over 0 to 100 give (200 - 20) / 100
    // = 1.8. A reversed range gives a negative scale; start and end must differ.
    float SliderHandler::ValuesPerPixel() const
    {
        if (horiz)
            return (position.width - float(slider->get_padding()->get_horizontal()) - ThumbSize()) / (end - start);
        return (position.height - float(slider->get_padding()->get_vertical()) - ThumbSize()) / (end - start);
    }

    Rect SliderHandler::ThumbRect() const { return horiz ? HorizontalThumbRect() : VerticalThumbRect(); }

    Rect SliderHandler::HorizontalThumbRect() const
    {
        const float p = ValuesPerPixel();
        const Ref<RectOffset> padding = slider->get_padding();
        if (start < end)
            return Rect((ClampedCurrentValue() - start) * p + position.x + float(padding->get_left()),
                        position.y + float(padding->get_top()), size * p + ThumbSize(),
                        position.height - float(padding->get_vertical()));
        // The scale is negative here, so value + size marks where the thumb begins. From 100 to 0
        // with size 20 and scale -1.8, value 80 begins at offset 0 and value 0 at -80 * -1.8 =
        // 144.
        return Rect((ClampedCurrentValue() + size - start) * p + position.x + float(padding->get_left()), position.y,
                    size * -p + ThumbSize(), position.height);
    }

    Rect SliderHandler::VerticalThumbRect() const
    {
        const float p = ValuesPerPixel();
        const Ref<RectOffset> padding = slider->get_padding();
        const float x = position.x + float(padding->get_left());
        const float width = position.width - float(padding->get_horizontal());
        if (start < end)
            return Rect(x, (ClampedCurrentValue() - start) * p + position.y + float(padding->get_top()), width,
                        size * p + ThumbSize());
        return Rect(x, (ClampedCurrentValue() + size - start) * p + position.y + float(padding->get_top()), width,
                    size * -p + ThumbSize());
    }

    Rect SliderHandler::ThumbSelectionRect() const
    {
        Rect rect = ThumbRect();
        // Widened evenly about the centre for hit testing only: a thumb 4 wide at x 50 is hit from
        // 46 to 58 but still drawn 4 wide.
        if (rect.width < kMinThumbSelectionSize)
        {
            rect.x -= (kMinThumbSelectionSize - rect.width) / 2.0f;
            rect.width = kMinThumbSelectionSize;
        }
        if (rect.height < kMinThumbSelectionSize)
        {
            rect.y -= (kMinThumbSelectionSize - rect.height) / 2.0f;
            rect.height = kMinThumbSelectionSize;
        }
        return rect;
    }

    float SliderHandler::ValueForCurrentMousePosition() const
    {
        const Rect thumbRect = ThumbRect();
        const float half = horiz ? thumbRect.width * 0.5f : thumbRect.height * 0.5f;
        // With size 0 and no padding this centres the thumb on the mouse: at 100 pixels, with a 20
        // pixel thumb and scale 1.8, (100 - 10) / 1.8 + 0 = 50.
        return (MousePosition() - half) / ValuesPerPixel() + start - size * 0.5f;
    }

    float SliderHandler::PageUpMovementBound() const
    {
        const Rect thumbRect = ThumbRect();
        return horiz ? thumbRect.get_xMax() - position.x : thumbRect.get_yMax() - position.y;
    }

    float SliderHandler::PageMovementValue() const
    {
        float value = currentValue;
        // The sign turns the step in a reversed range, so the thumb still moves towards the mouse.
        // A step is nine tenths of size, which keeps a tenth of the old span in view: value 70
        // with size 20 over 0 to 100 goes to 88, clamped to 80.
        const float sign = start > end ? -1.0f : 1.0f;
        if (MousePosition() > PageUpMovementBound())
            value += size * sign * 0.9f;
        else
            value -= size * sign * 0.9f;
        return Clamp(value);
    }

    std::int32_t SliderHandler::CurrentScrollTrackSide() const
    {
        const Vector2 mouse = MouseAt();
        const Rect thumbRect = ThumbRect();
        const float along = horiz ? mouse.x : mouse.y;
        const float thumbStart = horiz ? thumbRect.x : thumbRect.y;
        return along > thumbStart ? 1 : -1;
    }

    // A page step is a share of size, so a slider of size 0 could not move by pages.
    bool SliderHandler::SupportsPageMovements() const { return size != 0.0f && GUI::get_usePageScrollbars(); }

    void SliderHandler::StartDraggingWithValue(float dragStartValue)
    {
        const Ref<SliderState> state = SliderStateObject();
        state->dragStartPos = MousePosition();
        state->dragStartValue = dragStartValue;
        state->isDragging = true;
    }

    Ref<SliderState> SliderHandler::SliderStateObject() const { return GUIUtility::GetStateObject<SliderState>(id); }

    void RegisterSliderClasses(ScriptingImagePtr image)
    {
        constexpr char kNamespace[] = "OrvanEngine";
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        {
            Scripting::ClassBuilder<SliderState> builder(image, kNamespace, "SliderState",
                                                         GetScriptingCorlibClasses().m_Object);
            builder.Flags(kTypeAttributeSealed);
            ORVAN_SCRIPTING_FIELD(builder, dragStartPos);
            ORVAN_SCRIPTING_FIELD(builder, dragStartValue);
            ORVAN_SCRIPTING_FIELD(builder, isDragging);
            builder.Method<&SliderState::Construct>(".ctor", kConstructor);
            builder.Register();
        }
        {
            using H = SliderHandler;
            // Registered as a value type with private fields: scripts get only the constructor and
            // Handle, and the geometry helpers stay native.
            Scripting::ClassBuilder<H> builder(image, kNamespace, "SliderHandler", nullptr, Scripting::ClassKind::ValueType);
            builder.Flags(0);
            builder.Field("position", &H::position, kFieldAttributePrivate);
            builder.Field("currentValue", &H::currentValue, kFieldAttributePrivate);
            builder.Field("size", &H::size, kFieldAttributePrivate);
            builder.Field("start", &H::start, kFieldAttributePrivate);
            builder.Field("end", &H::end, kFieldAttributePrivate);
            builder.Field("slider", &H::slider, kFieldAttributePrivate);
            builder.Field("thumb", &H::thumb, kFieldAttributePrivate);
            builder.Field("horiz", &H::horiz, kFieldAttributePrivate);
            builder.Field("id", &H::id, kFieldAttributePrivate);
            builder.Method<&H::Construct>(".ctor", kConstructor);
            builder.Method<&H::Handle>("Handle");
            builder.Register();
        }
    }
}
