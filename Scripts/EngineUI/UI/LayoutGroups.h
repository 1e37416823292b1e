/*
 * Declares the layout groups as both sides of a layout: towards the parent they report sizes,
 * towards the children they place them. The calculation passes store totals for each axis, which
 * the size getters return and the row and column placement uses, so a getter is as fresh as the
 * last calculation. The child list filled by the horizontal calculation is the other shared state,
 * and the remaining passes depend on it. Derived groups override the passes, and their setters go
 * through a change test that asks for a rebuild when a value differs.
 */
#pragma once
// Layout groups ("OrvanEngine.UI.dll"): LayoutGroup collects the children
// that take part, keeps the group's own sizes (a group is a layout element
// of its parent), aligns and places children; the horizontal and vertical
// groups lay children out in one row or column; the grid group in cells.
// The layout rebuilder drives them through its four passes. Main thread
// only.

#include "Scripts/EngineApi/Core/Display.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/EngineApi/Text/TextGenerator.h"
#include "Scripts/EngineUI/EventSystems/UIBehaviour.h"
#include "Scripts/EngineUI/UI/UIInterfaces.h"

namespace OrvanEngine::UI
{
    class LayoutGroup : public EventSystems::UIBehaviour
    {
        ORVAN_SCRIPTING_CLASS(LayoutGroup)
    public:
        using RectList = System::Collections::Generic::List<Scripting::Ref<RectTransform>>;

        // Not virtual: a derived group's Construct hides this one and has to call it first, or the
        // padding and child list are missing.
        void Construct();

        Scripting::Ref<RectOffset> get_padding() const { return m_Padding; }
        void set_padding(Scripting::Ref<RectOffset> value);
        TextAnchor get_childAlignment() const { return m_ChildAlignment; }
        void set_childAlignment(TextAnchor value);
        Scripting::Ref<RectTransform> get_rectTransform();
        Scripting::Ref<RectList> get_rectChildren() const { return m_RectChildren; }

        // Collects the children; derived groups call it first.
        virtual void CalculateLayoutInputHorizontal();
        // Empty defaults, so a derived group overrides the passes it needs.
        virtual void CalculateLayoutInputVertical() {}
        virtual void SetLayoutHorizontal() {}
        virtual void SetLayoutVertical() {}
        // This getter and the five after it return stored totals and compute nothing, so a changed
        // child shows here after the next calculation.
        float get_minWidth() const { return GetTotalMinSize(0); }
        float get_preferredWidth() const { return GetTotalPreferredSize(0); }
        float get_flexibleWidth() const { return GetTotalFlexibleSize(0); }
        float get_minHeight() const { return GetTotalMinSize(1); }
        float get_preferredHeight() const { return GetTotalPreferredSize(1); }
        float get_flexibleHeight() const { return GetTotalFlexibleSize(1); }
        // LayoutUtility prefers higher priorities, so a component on the same object with a
        // priority above 0 and a value that is not negative overrides the group's own size.
        std::int32_t get_layoutPriority() const { return 0; }

        float GetTotalMinSize(std::int32_t axis) const { return axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y; }
        float GetTotalPreferredSize(std::int32_t axis) const
        {
            return axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y;
        }
        float GetTotalFlexibleSize(std::int32_t axis) const
        {
            return axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y;
        }
        void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, std::int32_t axis);
        // The start of content of that size on the axis, by the alignment.
        float GetStartOffset(std::int32_t axis, float requiredSpaceWithoutPadding);
        void SetChildAlongAxis(Scripting::Ref<RectTransform> rect, std::int32_t axis, float pos, float size);
        bool get_isRootLayoutGroup();
        void SetDirty();

        void OnEnable() override;
        void OnDisable() override;
        void OnDidApplyAnimationProperties() override { SetDirty(); }
        void OnRectTransformDimensionsChange() override;
        // Asks for a rebuild but leaves m_RectChildren as it is; the list catches up in the next
        // horizontal calculation.
        void OnTransformChildrenChanged() { SetDirty(); }

        // The change-only rule of every group setter.
        template <class T>
        void SetProperty(T& current, const T& value)
        {
            // Setting an equal value returns before SetDirty and costs no rebuild. The grid's
            // Vector2 setters repeat this rule by hand, comparing x and y.
            if (current == value)
                return;
            current = value;
            SetDirty();
        }

        // Read without a null check by the calculations and GetStartOffset, so it must be set
        // before the first pass.
        Scripting::Ref<RectOffset> m_Padding;
        TextAnchor m_ChildAlignment;
        Scripting::Ref<RectTransform> m_Rect;
        DrivenRectTransformTracker m_Tracker;
        // In the three totals x belongs to axis 0 and y to axis 1. Minimum and preferred include
        // the padding.
        Vector2 m_TotalMinSize;
        Vector2 m_TotalPreferredSize;
        Vector2 m_TotalFlexibleSize;
        // In sibling order, which is the order of placement.
        Scripting::Ref<RectList> m_RectChildren;

    protected:
        float RectSize(std::int32_t axis);
    };

    class HorizontalOrVerticalLayoutGroup : public LayoutGroup
    {
        ORVAN_SCRIPTING_CLASS(HorizontalOrVerticalLayoutGroup)
    public:
        void Construct();

        float get_spacing() const { return m_Spacing; }
        void set_spacing(float value) { SetProperty(m_Spacing, value); }
        bool get_childForceExpandWidth() const { return m_ChildForceExpandWidth; }
        void set_childForceExpandWidth(bool value) { SetFlag(m_ChildForceExpandWidth, value); }
        bool get_childForceExpandHeight() const { return m_ChildForceExpandHeight; }
        void set_childForceExpandHeight(bool value) { SetFlag(m_ChildForceExpandHeight, value); }

        void CalcAlongAxis(std::int32_t axis, bool isVertical);
        void SetChildrenAlongAxis(std::int32_t axis, bool isVertical);

        // The gap between neighbours along the line; none is added before the first child or after
        // the last, and it plays no part across the line.
        float m_Spacing;
        Scripting::Bool m_ChildForceExpandWidth;
        Scripting::Bool m_ChildForceExpandHeight;

    private:
        void SetFlag(Scripting::Bool& current, bool value)
        {
            // SetProperty takes one type for both arguments, so the stored Scripting::Bool passes
            // through a plain bool and is written back.
            bool flag = current;
            SetProperty(flag, value);
            current = flag;
        }
        // A child's flexible size, at least 1 when the axis force-expands.
        float ChildFlexible(float flexible, std::int32_t axis);
    };

    // A row: axis 0 runs along the line and axis 1 across it. The fixed false tells the shared
    // methods so.
    class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup
    {
        ORVAN_SCRIPTING_CLASS(HorizontalLayoutGroup)
    public:
        void CalculateLayoutInputHorizontal() override;
        void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
        void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
        void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
    };

    // A column: the same four passes with isVertical true, which swaps the roles of the two axes.
    class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup
    {
        ORVAN_SCRIPTING_CLASS(VerticalLayoutGroup)
    public:
        void CalculateLayoutInputHorizontal() override;
        void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
        void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
        void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
    };

    // Gives every child the same cell size, whatever minimum or preferred size the child reports.
    // The start axis decides whether rows or columns fill first, the start corner from which side.
    class GridLayoutGroup : public LayoutGroup
    {
        ORVAN_SCRIPTING_CLASS(GridLayoutGroup)
    public:
        // The numbers matter: SetLayoutVertical takes the remainder by 2 as right-hand and the
        // quotient by 2 as lower, so new or reordered values would break the mirroring.
        enum class Corner : std::int32_t
        {
            UpperLeft = 0,
            UpperRight = 1,
            LowerLeft = 2,
            LowerRight = 3,
        };
        enum class Axis : std::int32_t
        {
            Horizontal = 0,
            Vertical = 1,
        };
        // Flexible derives both counts from the available size; the fixed kinds take one count
        // from m_ConstraintCount and derive the other from the number of children.
        enum class Constraint : std::int32_t
        {
            Flexible = 0,
            FixedColumnCount = 1,
            FixedRowCount = 2,
        };

        void Construct();

        Corner get_startCorner() const { return m_StartCorner; }
        void set_startCorner(Corner value) { SetProperty(m_StartCorner, value); }
        Axis get_startAxis() const { return m_StartAxis; }
        void set_startAxis(Axis value) { SetProperty(m_StartAxis, value); }
        Vector2 get_cellSize() const { return m_CellSize; }
        void set_cellSize(Vector2 value);
        Vector2 get_spacing() const { return m_Spacing; }
        void set_spacing(Vector2 value);
        Constraint get_constraint() const { return m_Constraint; }
        void set_constraint(Constraint value) { SetProperty(m_Constraint, value); }
        std::int32_t get_constraintCount() const { return m_ConstraintCount; }
        // At least 1.
        void set_constraintCount(std::int32_t value) { SetProperty(m_ConstraintCount, value < 1 ? 1 : value); }

        void CalculateLayoutInputHorizontal() override;
        void CalculateLayoutInputVertical() override;
        void SetLayoutHorizontal() override;
        void SetLayoutVertical() override;

        Corner m_StartCorner;
        Axis m_StartAxis;
        Vector2 m_CellSize;
        Vector2 m_Spacing;
        Constraint m_Constraint;
        // Divides the number of children, which is why the setter holds it at 1 or more. Unused
        // while the constraint is Flexible.
        std::int32_t m_ConstraintCount;
    };

    void RegisterLayoutGroupClasses(ScriptingImagePtr image);
}
