#pragma once
// The logic of one immediate-mode GUI slider or scroll bar for one GUI
// event ("OrvanEngine.dll"): hit testing, dragging the thumb, and paging by
// presses on the trough, repeated while the button stays down (first after
// 250 ms, then every 30 ms, timed by the engine's calendar clock). The GUI's
// slider function makes a SliderHandler per call and returns what Handle
// computes; the drag state of a control lives on in its SliderState, kept by
// the GUI per control id. Main thread only, inside the GUI pass.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class GUIStyle;

    class SliderState : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(SliderState)
    public:
        void Construct() {}

        // Mouse position along the slider, relative to it, when the drag
        // began.
        float dragStartPos;
        float dragStartValue;
        Scripting::Bool isDragging;
    };

    struct SliderHandler
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        // The span between the repeated page steps of a held press.
        static constexpr std::int64_t kFirstScrollStepMs = 250;
        static constexpr std::int64_t kScrollStepMs = 30;
        // The smallest thumb a press can hit, in pixels each way.
        static constexpr float kMinThumbSelectionSize = 12.0f;

        void Construct(Rect inPosition, float inCurrentValue, float inSize, float inStart, float inEnd,
                       Scripting::Ref<GUIStyle> inSlider, Scripting::Ref<GUIStyle> inThumb, bool inHoriz,
                       std::int32_t inId);

        // The value after the current event; currentValue unchanged when
        // either style is missing.
        float Handle();

        // size is the span the thumb covers (0 for a plain slider); start
        // may exceed end for a reversed slider.
        Rect position;
        float currentValue;
        float size;
        float start;
        float end;
        Scripting::Ref<GUIStyle> slider;
        Scripting::Ref<GUIStyle> thumb;
        Scripting::Bool horiz;
        std::int32_t id;

        // The derived values of one call.
        bool IsEmptySlider() const { return start == end; }
        float MinValue() const;
        float MaxValue() const;
        float Clamp(float value) const;
        float ClampedCurrentValue() const { return Clamp(currentValue); }
        float MousePosition() const;
        float ThumbSize() const;
        float ValuesPerPixel() const;
        Rect ThumbRect() const;
        Rect ThumbSelectionRect() const;
        float ValueForCurrentMousePosition() const;
        float PageUpMovementBound() const;
        float PageMovementValue() const;
        std::int32_t CurrentScrollTrackSide() const;
        bool SupportsPageMovements() const;

    private:
        float OnMouseDown();
        float OnMouseDrag();
        float OnMouseUp();
        float OnRepaint();
        Rect HorizontalThumbRect() const;
        Rect VerticalThumbRect() const;
        void StartDraggingWithValue(float dragStartValue);
        Scripting::Ref<SliderState> SliderStateObject() const;
    };

    void RegisterSliderClasses(ScriptingImagePtr image);
}
