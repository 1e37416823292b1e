/*
 * Declares the scrolling component, whose state falls into three groups. The first holds the
 * settings, reached through properties; setters that affect the bars or the viewport also mark the
 * layout. The second holds the motion: the boxes, the velocity, the drag start and the remembered
 * state that LateUpdate compares against. The third holds layout data that is cached before a
 * layout pass and read during it. Input handlers and bar listeners change the content's position,
 * and LateUpdate reports the result once per frame.
 */
#pragma once
// The engine UI's scroll rect ("OrvanEngine.UI.dll"): moves a content rect
// inside a viewport by drags and the wheel, keeps it covering the view
// elastically, clamped or not at all, carries a fling on with inertia,
// drives two scroll bars both ways, hides them when nothing needs scrolling
// and takes room for them from the viewport in the layout passes. All
// motion runs on unscaled time. Main thread only.

#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineUI/UI/Slider.h"

namespace OrvanEngine::UI
{
    class ScrollRect : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(ScrollRect)
    public:
        // Decides what happens when the content no longer covers the view. Unrestricted turns off
        // the edge offset, Elastic allows an overshoot that springs back, and Clamped adds the
        // offset at once so the content stops at the edge.
        enum class MovementType : std::int32_t
        {
            Unrestricted = 0,
            Elastic = 1,
            Clamped = 2,
        };
        // Permanent leaves a bar's active state alone, and the other two switch it by need. The
        // last one also takes room from the viewport, but only if view and bars are direct
        // children of this object.
        enum class ScrollbarVisibility : std::int32_t
        {
            Permanent = 0,
            AutoHide = 1,
            AutoHideAndExpandViewport = 2,
        };

        // Carries the normalized position on both axes to its listeners, x for horizontal and y
        // for vertical.
        class PositionChangedEvent final : public Events::OrvanEvent<Vector2>
        {
            ORVAN_SCRIPTING_CLASS(PositionChangedEvent)
        public:
            static Scripting::Ref<PositionChangedEvent> New() { return NewOf<PositionChangedEvent>(s_ScriptingClass); }
        };

        void Construct();

        Scripting::Ref<RectTransform> get_content() const { return m_Content; }
        void set_content(Scripting::Ref<RectTransform> value) { m_Content = value; }
        bool get_horizontal() const { return m_Horizontal; }
        void set_horizontal(bool value) { m_Horizontal = value; }
        bool get_vertical() const { return m_Vertical; }
        void set_vertical(bool value) { m_Vertical = value; }
        MovementType get_movementType() const { return m_MovementType; }
        void set_movementType(MovementType value) { m_MovementType = value; }
        float get_elasticity() const { return m_Elasticity; }
        void set_elasticity(float value) { m_Elasticity = value; }
        bool get_inertia() const { return m_Inertia; }
        void set_inertia(bool value) { m_Inertia = value; }
        float get_decelerationRate() const { return m_DecelerationRate; }
        void set_decelerationRate(float value) { m_DecelerationRate = value; }
        float get_scrollSensitivity() const { return m_ScrollSensitivity; }
        void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
        Scripting::Ref<RectTransform> get_viewport() const { return m_Viewport; }
        void set_viewport(Scripting::Ref<RectTransform> value);
        Scripting::Ref<Scrollbar> get_horizontalScrollbar() const { return m_HorizontalScrollbar; }
        void set_horizontalScrollbar(Scripting::Ref<Scrollbar> value);
        Scripting::Ref<Scrollbar> get_verticalScrollbar() const { return m_VerticalScrollbar; }
        void set_verticalScrollbar(Scripting::Ref<Scrollbar> value);
        ScrollbarVisibility get_horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
        void set_horizontalScrollbarVisibility(ScrollbarVisibility value);
        ScrollbarVisibility get_verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
        void set_verticalScrollbarVisibility(ScrollbarVisibility value);
        float get_horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
        void set_horizontalScrollbarSpacing(float value);
        float get_verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
        void set_verticalScrollbarSpacing(float value);
        Scripting::Ref<PositionChangedEvent> get_onValueChanged() const { return m_OnValueChanged; }
        void set_onValueChanged(Scripting::Ref<PositionChangedEvent> value) { m_OnValueChanged = value; }
        Vector2 get_velocity() const { return m_Velocity; }
        // In units per second. The value takes effect in the next LateUpdate without a drag, where
        // it decays with inertia and is cleared without it.
        void set_velocity(Vector2 value) { m_Velocity = value; }
        Scripting::Ref<RectTransform> get_rectTransform();
        Scripting::Ref<RectTransform> get_viewRect();

        // The canvas element: bar layout data before the layout, bounds
        // and bars after it.
        void Rebuild(CanvasUpdate executing);
        void LayoutComplete() {}
        void GraphicUpdateComplete() {}
        bool IsDestroyed() { return UIBehaviour::IsDestroyed(); }
        // Has to run before SetLayoutHorizontal and SetLayoutVertical, which read the values it
        // stores.
        void CacheLayoutData();

        void OnEnable() override;
        void OnDisable() override;
        bool IsActive() override;
        void EnsureLayoutBuilt();
        void StopMovement() { m_Velocity = Vector2(0.0f, 0.0f); }

        virtual void OnScroll(Scripting::Ref<EventSystems::PointerEventData> data);
        virtual void OnInitializePotentialDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnBeginDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnEndDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        virtual void OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData);
        // Both input and inertia go through here, so an override sees those moves. Setting a
        // normalized position writes the content's local position directly and goes past it.
        virtual void MoveContentTo(Vector2 position);
        void LateUpdate();

        Vector2 get_normalizedPosition();
        // Sets x and then y, each with its own refresh of the bounds, so the second axis works
        // from the result of the first.
        void set_normalizedPosition(Vector2 value);
        float get_horizontalNormalizedPosition();
        void set_horizontalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 0); }
        float get_verticalNormalizedPosition();
        void set_verticalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 1); }
        // The forms the scroll bars' value-changed events call.
        void SetHorizontalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 0); }
        void SetVerticalNormalizedPosition(float value) { SetNormalizedPositionOnAxis(value, 1); }
        void SetNormalizedPositionOnAxis(float value, std::int32_t axis);
        static float RubberBand(float overStretching, float viewSize);
        // A new size of this object changes the room for the viewport and the bars, so the layout
        // has to run again.
        void OnRectTransformDimensionsChange() override { MarkLayoutDirty(); }

        bool get_horizontalScrollingNeeded();
        bool get_verticalScrollingNeeded();

        // The layout element: it asks for nothing.
        void CalculateLayoutInputHorizontal() {}
        void CalculateLayoutInputVertical() {}
        float get_minWidth() const { return -1.0f; }
        float get_preferredWidth() const { return -1.0f; }
        float get_flexibleWidth() const { return -1.0f; }
        float get_minHeight() const { return -1.0f; }
        float get_preferredHeight() const { return -1.0f; }
        float get_flexibleHeight() const { return -1.0f; }
        std::int32_t get_layoutPriority() const { return -1; }
        void SetLayoutHorizontal();
        void SetLayoutVertical();

        Scripting::Ref<RectTransform> m_Content;
        Scripting::Bool m_Horizontal;
        Scripting::Bool m_Vertical;
        MovementType m_MovementType;
        // The smoothing time, in seconds, of the spring that brings overstretched content back;
        // smaller values pull harder.
        float m_Elasticity;
        Scripting::Bool m_Inertia;
        // The share of the velocity that remains after one second: 0 stops at once, and 1 doesn't
        // slow down.
        float m_DecelerationRate;
        // Multiplies the wheel delta to give the distance in the content's units.
        float m_ScrollSensitivity;
        Scripting::Ref<RectTransform> m_Viewport;
        Scripting::Ref<Scrollbar> m_HorizontalScrollbar;
        Scripting::Ref<Scrollbar> m_VerticalScrollbar;
        ScrollbarVisibility m_HorizontalScrollbarVisibility;
        ScrollbarVisibility m_VerticalScrollbarVisibility;
        // Added to the bar's thickness when the viewport gives up room, so a bar of 20 with a
        // spacing of -3 takes 17.
        float m_HorizontalScrollbarSpacing;
        float m_VerticalScrollbarSpacing;
        Scripting::Ref<PositionChangedEvent> m_OnValueChanged;

        // Where the drag began, in the view's local space. Together with the content position
        // below it is valid only while a drag is on.
        Vector2 m_DragStartCursor;
        Vector2 m_DragStartContentPosition;
        Scripting::Ref<RectTransform> m_ViewRect;
        // Lies in the view rect's local space. After RecomputeBounds it is at least as large as
        // the view, while the layout methods store the content's real size.
        Bounds m_ContentBounds;
        Bounds m_ViewBounds;
        Vector2 m_Velocity;
        // Set by the left button's drag only; while it is set, LateUpdate measures the velocity
        // instead of applying it.
        Scripting::Bool m_Dragging;
        // The three remembered values are stored together by RememberFrameState. LateUpdate uses
        // them to detect a change, and this one also to measure the speed of a drag.
        Vector2 m_PrevContentPosition;
        Bounds m_PrevContentBounds;
        Bounds m_PrevViewBounds;
        // False until the first PostLayout rebuild after enabling, which tells EnsureLayoutBuilt
        // that the boxes can't be relied on yet.
        Scripting::Bool m_HasRebuiltLayout;
        Scripting::Bool m_HorizontalBarExpands;
        Scripting::Bool m_VerticalBarExpands;
        // Thickness of the horizontal bar, or zero without one, as it was before the running
        // layout.
        float m_HorizontalBarHeight;
        float m_VerticalBarWidth;
        Scripting::Ref<RectTransform> m_OwnRect;
        Scripting::Ref<RectTransform> m_HorizontalBarRect;
        Scripting::Ref<RectTransform> m_VerticalBarRect;
        DrivenRectTransformTracker m_Tracker;
        Scripting::ArrayRef<Vector3> m_CornerScratch;

        void UpdateBarVisibility();
        void LayoutBars();
        void RememberFrameState();
        void SyncScrollbars(Vector2 offset);
        void RecomputeBounds();
        Bounds ContentBoundsInView();
        Vector2 OffsetToBounds(Vector2 delta);
        void MarkLayoutDirty();
        void MarkLayoutAndCacheDirty();
        void BindScrollbar(const Scripting::Ref<Scrollbar>& bar, std::int32_t axis, bool add);
        void SetViewAndContentBounds();
    };
}
