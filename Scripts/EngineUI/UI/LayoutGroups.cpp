/*
 * Measures and places the children of a row, column or grid. The horizontal input calculation has
 * to come first, because it gathers the children that take part into m_RectChildren and the other
 * three passes work from that list as it stands. Calculation turns sizes into totals for each
 * axis; row and column placement reads those totals back, compares them with the rectangle's real
 * size and ends in SetChildAlongAxis. Rows and columns share one pair of methods, told apart by
 * axis and isVertical, while the grid works from a fixed cell size. Setters and engine callbacks
 * place nothing themselves: they ask LayoutRebuilder for a later rebuild.
 */
#include "Scripts/EngineUI/UI/LayoutGroups.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"

#include <climits>
#include <cmath>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
        // Lower bound first: a preferred size below the minimum gives the
        // minimum.
        float Clamp(float value, float lower, float upper)
        {
            if (value < lower)
                return lower;
            return value > upper ? upper : value;
        }
        std::int32_t CeilToInt(float value) { return Scripting::ConvertToInt32(std::ceil(value)); }
        std::int32_t FloorToInt(float value) { return Scripting::ConvertToInt32(std::floor(value)); }
        std::int32_t ClampInt(std::int32_t value, std::int32_t lower, std::int32_t upper)
        {
            if (value < lower)
                return lower;
            return value > upper ? upper : value;
        }
        // One value for both places that register a child with the tracker, so a child is driven
        // alike whether a row, a column or the grid places it.
        constexpr std::int32_t kDrivenPlacement = 0x3F06;
    }

    // ---- Base ----

    void LayoutGroup::Construct()
    {
        // A padding object that is already there is kept; the alignment and the child list are set
        // afresh.
        if (m_Padding == nullptr)
            m_Padding = RectOffset::New();
        m_ChildAlignment = TextAnchor::UpperLeft;
        m_RectChildren = Scripting::NewList<Scripting::Ref<RectTransform>>();
    }

    void LayoutGroup::set_padding(Scripting::Ref<RectOffset> value)
    {
        // Compares the object, not its numbers: handing back the same RectOffset after editing it
        // asks for no rebuild, while another object with equal numbers does.
        if (m_Padding.Get() == value.Get())
            return;
        m_Padding = value;
        SetDirty();
    }

    void LayoutGroup::set_childAlignment(TextAnchor value) { SetProperty(m_ChildAlignment, value); }

    Scripting::Ref<RectTransform> LayoutGroup::get_rectTransform()
    {
        // Looked up on first use and again once the cached one is no longer alive, so callers
        // should come through here rather than read m_Rect.
        if (!Alive(m_Rect.Get()))
            m_Rect = GetComponent<RectTransform>();
        return m_Rect;
    }

    void LayoutGroup::CalculateLayoutInputHorizontal()
    {
        // The list object is reused from pass to pass; clearing it drops the children of the last
        // pass, so removed or deactivated ones do not linger.
        if (m_RectChildren == nullptr)
            m_RectChildren = Scripting::NewList<Scripting::Ref<RectTransform>>();
        m_RectChildren->Clear();
        const Scripting::Ref<RectTransform> rect = get_rectTransform();
        const std::int32_t count = rect->get_childCount();
        for (std::int32_t i = 0; i < count; ++i)
        {
            const Scripting::Ref<RectTransform> child = CastAs<RectTransform>(rect->GetChild(i));
            // An inactive child takes no room at all. The liveness test also covers a child that
            // is not a RectTransform, and it has to precede the lookup below, whose result is
            // dereferenced unchecked.
            if (!Alive(child.Get()) || !child->get_gameObject()->get_activeInHierarchy())
                continue;
            // Holds the found list in place for this child: ignoreLayout is a call into the
            // component, and if the cache is dropped meanwhile, the entries must outlive the loop.
            const ImplementersScope scope;
            const Implementers& found = *FindImplementers(child.Get(), ILayoutIgnorer::s_ScriptingClass);
            // A child without any ILayoutIgnorer takes part. With several, one that answers false
            // is enough: answers of true and false take the child, true and true leave it out.
            bool take = found.entries.empty();
            for (const Implementers::Entry& entry : found.entries)
            {
                if (take)
                    break;
                if (!Implementers::CallsOf<ILayoutIgnorer>(entry).ignoreLayout(entry.component))
                    take = true;
            }
            if (take)
                m_RectChildren->Add(child);
        }
        // Placement registers the children again, so a child that has just left the list is no
        // longer held as driven by this group.
        m_Tracker.Clear();
    }

    void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, std::int32_t axis)
    {
        (axis == 0 ? m_TotalMinSize.x : m_TotalMinSize.y) = totalMin;
        (axis == 0 ? m_TotalPreferredSize.x : m_TotalPreferredSize.y) = totalPreferred;
        (axis == 0 ? m_TotalFlexibleSize.x : m_TotalFlexibleSize.y) = totalFlexible;
    }

    float LayoutGroup::RectSize(std::int32_t axis)
    {
        // The rectangle's present size, not a total from the calculation. During a rebuild the
        // width is therefore settled by the horizontal passes before the vertical ones read it.
        const Rect rect = get_rectTransform()->get_rect();
        return axis == 0 ? rect.width : rect.height;
    }

    float LayoutGroup::GetStartOffset(std::int32_t axis, float requiredSpaceWithoutPadding)
    {
        const float requiredSpace =
            requiredSpaceWithoutPadding + float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
        // Negative when the content does not fit; the alignment factor then shares out the
        // overflow in the same way as spare room.
        const float surplus = RectSize(axis) - requiredSpace;
        const std::int32_t alignment = std::int32_t(m_ChildAlignment);
        // The alignment counts row by row, three to a row: the remainder is the column and the
        // quotient the row, each 0, 1 or 2, which become 0, 0.5 or 1. Value 5 gives column 2 and
        // row 1, so factor 1 across and 0.5 down.
        const float factor = float(axis == 0 ? alignment % 3 : alignment / 3) * 0.5f;
        // With size 200, left padding 10, right padding 20 and content 100, the surplus is 70;
        // centred content starts at 10 + 35 = 45.
        return float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) + surplus * factor;
    }

    void LayoutGroup::SetChildAlongAxis(Scripting::Ref<RectTransform> rect, std::int32_t axis, float pos, float size)
    {
        if (!Alive(rect.Get()))
            return;
        // Registered before the rectangle is changed, so that the values written next count as
        // driven by this group.
        m_Tracker.Add(Scripting::Ref<OrvanEngine::Object>(this), rect, kDrivenPlacement);
        // The position is a distance inward from the left or top edge, so on the vertical axis
        // larger values lie further down.
        rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
    }

    bool LayoutGroup::get_isRootLayoutGroup()
    {
        const Scripting::Ref<Transform> parent = get_transform()->get_parent();
        if (!Alive(parent.Get()))
            return true;
        const auto groups = ListPool<Scripting::Ref<Component>>::Get();
        // The last argument lets disabled groups count too, so a disabled group on the parent
        // still makes this one a nested group. This differs from MarkLayoutForRebuild, which
        // climbs through enabled groups.
        GetComponentsImplementing(Scripting::Ref<Component>(parent), ILayoutGroup::s_ScriptingClass, groups, false);
        const bool root = groups->Count() == 0;
        ListPool<Scripting::Ref<Component>>::Release(groups);
        return root;
    }

    void LayoutGroup::SetDirty()
    {
        if (!IsActive())
            return;
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    }

    void LayoutGroup::OnEnable()
    {
        UIBehaviour::OnEnable();
        SetDirty();
    }

    void LayoutGroup::OnDisable()
    {
        m_Tracker.Clear();
        // Goes straight to the rebuilder, since the activity check in SetDirty could drop the
        // request of a group that is being switched off. The remaining layout still has to close
        // up without it.
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
        UIBehaviour::OnDisable();
    }

    void LayoutGroup::OnRectTransformDimensionsChange()
    {
        UIBehaviour::OnRectTransformDimensionsChange();
        // A nested group is resized by its parent while a layout runs; answering each such change
        // with a new request would be needless work, so the root alone answers.
        if (get_isRootLayoutGroup())
            SetDirty();
    }

    // ---- Row and column ----

    void HorizontalOrVerticalLayoutGroup::Construct()
    {
        LayoutGroup::Construct();
        m_Spacing = 0.0f;
        m_ChildForceExpandWidth = true;
        m_ChildForceExpandHeight = true;
    }

    float HorizontalOrVerticalLayoutGroup::ChildFlexible(float flexible, std::int32_t axis)
    {
        // Force-expand raises the flexible size to at least 1: 0 becomes 1, 3 stays 3. Both
        // calculation and placement must come through here, or the shares handed out would not add
        // up to the total flexible size.
        if (axis == 0 ? bool(m_ChildForceExpandWidth) : bool(m_ChildForceExpandHeight))
            flexible = std::max(flexible, 1.0f);
        return flexible;
    }

    void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(std::int32_t axis, bool isVertical)
    {
        const float combinedPadding = float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
        float totalMin = combinedPadding;
        float totalPreferred = combinedPadding;
        float totalFlexible = 0.0f;
        // True on the axis across the line of children. A row (isVertical false) gives false on
        // axis 0 and true on axis 1; a column gives the reverse.
        const bool alongOtherAxis = isVertical ^ (axis == 1);
        for (std::int32_t i = 0; i < m_RectChildren->Count(); ++i)
        {
            const Scripting::Ref<RectTransform> child = (*m_RectChildren)[i];
            const LayoutUtility::Sizes sizes = LayoutUtility::GetSizes(child, axis);
            const float min = sizes.min;
            const float preferred = sizes.preferred;
            const float flexible = ChildFlexible(sizes.flexible, axis);
            if (alongOtherAxis)
            {
                // Across the line the children lie side by side, so the largest one decides.
                // Padding is added to each candidate because the running total already contains
                // it.
                totalMin = std::max(min + combinedPadding, totalMin);
                totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
                totalFlexible = std::max(flexible, totalFlexible);
            }
            else
            {
                // Along the line sizes add up, each child bringing one gap with it; the surplus
                // gap is taken off after the loop.
                totalMin += min + m_Spacing;
                totalPreferred += preferred + m_Spacing;
                totalFlexible += flexible;
            }
        }
        // Three children of minimum 10 with spacing 5 and padding 4 give 4 + 45 - 5 = 44. An empty
        // group has added no gap, so it keeps its bare padding.
        if (!alongOtherAxis && m_RectChildren->Count() > 0)
        {
            totalMin -= m_Spacing;
            totalPreferred -= m_Spacing;
        }
        // Keeps preferred from falling below minimum, which the interpolation in
        // SetChildrenAlongAxis relies on for a divisor that is not negative.
        totalPreferred = std::max(totalMin, totalPreferred);
        SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
    }

    void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(std::int32_t axis, bool isVertical)
    {
        const float size = RectSize(axis);
        const bool alongOtherAxis = isVertical ^ (axis == 1);
        if (alongOtherAxis)
        {
            const float innerSize = size - float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
            for (std::int32_t i = 0; i < m_RectChildren->Count(); ++i)
            {
                const Scripting::Ref<RectTransform> child = (*m_RectChildren)[i];
                const LayoutUtility::Sizes sizes = LayoutUtility::GetSizes(child, axis);
                const float min = sizes.min;
                const float preferred = sizes.preferred;
                const float flexible = ChildFlexible(sizes.flexible, axis);
                // A child without flexible size stops at its preferred size; a flexible one may
                // fill the inner space. With size 200 and padding 20, a child preferring 50 gets
                // 50, or 180 if flexible. A minimum of 190 wins over the inner 180 and overflows.
                const float requiredSpace = Clamp(innerSize, min, flexible > 0.0f ? size : preferred);
                // Worked out for each child, since every one is aligned on its own across the
                // line.
                const float startOffset = GetStartOffset(axis, requiredSpace);
                SetChildAlongAxis(child, axis, startOffset, requiredSpace);
            }
            return;
        }
        float pos = float(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
        // Alignment matters along the line when there is room to spare and no child to absorb it.
        // The padding is taken off the total first because GetStartOffset adds it again.
        if (GetTotalFlexibleSize(axis) == 0.0f && size > GetTotalPreferredSize(axis))
            pos = GetStartOffset(axis, GetTotalPreferredSize(axis) -
                                           float(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical()));
        // How far every child goes from minimum to preferred. With totals of 100 and 200 and a
        // size of 150 it is 0.5, so a child of 20 and 60 gets 40. Equal totals skip the division,
        // and the clamp keeps children at their minimum when space runs short.
        float minMaxLerp = 0.0f;
        if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
            minMaxLerp = Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
        // Space beyond the preferred total, per unit of flexible size: size 300, preferred 200 and
        // flexible total 4 give 25, so a child of flexible 1 grows by 25.
        float itemFlexibleMultiplier = 0.0f;
        if (size > GetTotalPreferredSize(axis) && GetTotalFlexibleSize(axis) > 0.0f)
            itemFlexibleMultiplier = (size - GetTotalPreferredSize(axis)) / GetTotalFlexibleSize(axis);
        for (std::int32_t i = 0; i < m_RectChildren->Count(); ++i)
        {
            const Scripting::Ref<RectTransform> child = (*m_RectChildren)[i];
            const LayoutUtility::Sizes sizes = LayoutUtility::GetSizes(child, axis);
            const float min = sizes.min;
            const float preferred = sizes.preferred;
            const float flexible = ChildFlexible(sizes.flexible, axis);
            float childSize = min + (preferred - min) * minMaxLerp;
            childSize += flexible * itemFlexibleMultiplier;
            SetChildAlongAxis(child, axis, pos, childSize);
            // The next child starts after this one's assigned size, so positions depend on the
            // order of the list.
            pos += childSize + m_Spacing;
        }
    }

    void HorizontalLayoutGroup::CalculateLayoutInputHorizontal()
    {
        // Refills m_RectChildren, which the summing in the next line walks.
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, false);
    }

    void VerticalLayoutGroup::CalculateLayoutInputHorizontal()
    {
        LayoutGroup::CalculateLayoutInputHorizontal();
        CalcAlongAxis(0, true);
    }

    // ---- Grid ----

    void GridLayoutGroup::Construct()
    {
        LayoutGroup::Construct();
        m_StartCorner = Corner::UpperLeft;
        m_StartAxis = Axis::Horizontal;
        m_CellSize = Vector2(100.0f, 100.0f);
        m_Spacing = Vector2(0.0f, 0.0f);
        m_Constraint = Constraint::Flexible;
        m_ConstraintCount = 2;
    }

    void GridLayoutGroup::set_cellSize(Vector2 value)
    {
        if (m_CellSize.x == value.x && m_CellSize.y == value.y)
            return;
        m_CellSize = value;
        SetDirty();
    }

    void GridLayoutGroup::set_spacing(Vector2 value)
    {
        if (m_Spacing.x == value.x && m_Spacing.y == value.y)
            return;
        m_Spacing = value;
        SetDirty();
    }

    namespace
    {
        // Cells that fit along one axis; one row or column when a cell takes
        // no room, as the placement does.
        std::int32_t CellsThatFit(float size, float padding, float cell, float spacing)
        {
            // The result is used as a divisor and a modulus, so for any child index i, i % INT_MAX
            // is i and i / INT_MAX is 0: all children land in one line. This also avoids dividing
            // by zero.
            if (cell + spacing <= 0.0f)
                return INT_MAX;
            // One spacing is added because n cells need only n - 1 gaps. Size 320, padding 10,
            // cell 100 and spacing 5 give 315 / 105 = 3. The 0.001 keeps an exact fit from
            // rounding down to 2, and a grid too small for one cell still gets one.
            return std::max(1, FloorToInt((size - padding + spacing + 0.001f) / (cell + spacing)));
        }
    }

    void GridLayoutGroup::CalculateLayoutInputHorizontal()
    {
        LayoutGroup::CalculateLayoutInputHorizontal();
        const std::int32_t n = m_RectChildren->Count();
        std::int32_t minColumns;
        std::int32_t preferredColumns;
        if (m_Constraint == Constraint::FixedColumnCount)
            minColumns = preferredColumns = m_ConstraintCount;
        else if (m_Constraint == Constraint::FixedRowCount)
            minColumns = preferredColumns = CeilToInt(float(n) / float(m_ConstraintCount) - 0.001f);
        else
        {
            // Free to wrap, the grid can shrink to one column and would like to be about square:
            // 10 children give a root of 3.16 and so 4 columns.
            minColumns = 1;
            preferredColumns = CeilToInt(std::sqrt(float(n)));
        }
        const float padding = float(m_Padding->get_horizontal());
        // Each column brings a gap and the last is taken off: padding 10, cell 100, spacing 5 and
        // 3 columns give 320. The flexible size of -1 is negative, which LayoutUtility skips, so
        // the grid states no flexible size.
        SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * float(minColumns) - m_Spacing.x,
                              padding + (m_CellSize.x + m_Spacing.x) * float(preferredColumns) - m_Spacing.x, -1.0f, 0);
    }

    void GridLayoutGroup::CalculateLayoutInputVertical()
    {
        const std::int32_t n = m_RectChildren->Count();
        std::int32_t minRows;
        if (m_Constraint == Constraint::FixedColumnCount)
            minRows = CeilToInt(float(n) / float(m_ConstraintCount) - 0.001f);
        else if (m_Constraint == Constraint::FixedRowCount)
            minRows = m_ConstraintCount;
        else
        {
            // Guarded as the placement is: a cell that takes no room puts
            // every child in one row.
            const std::int32_t cellCountX = CellsThatFit(RectSize(0), float(m_Padding->get_horizontal()), m_CellSize.x,
                                                         m_Spacing.x);
            // The width read above is the one the horizontal placement has already set, so the
            // rows match the real wrapping: 7 children at 3 across need 3 rows.
            minRows = CeilToInt(float(n) / float(cellCountX));
        }
        const float minSpace = float(m_Padding->get_vertical()) + (m_CellSize.y + m_Spacing.y) * float(minRows) - m_Spacing.y;
        // Minimum and preferred are the same, as the row count is settled by now.
        SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
    }

    void GridLayoutGroup::SetLayoutHorizontal()
    {
        // Sizes the children but leaves their positions to the vertical pass, because the cell
        // counts there depend on both width and height.
        for (std::int32_t i = 0; i < m_RectChildren->Count(); ++i)
        {
            const Scripting::Ref<RectTransform> rect = (*m_RectChildren)[i];
            m_Tracker.Add(Scripting::Ref<OrvanEngine::Object>(this), rect, kDrivenPlacement);
            // Both anchors sit on the parent's upper left corner; with the anchors on one point,
            // sizeDelta is the size itself.
            rect->set_anchorMin(Vector2(0.0f, 1.0f));
            rect->set_anchorMax(Vector2(0.0f, 1.0f));
            rect->set_sizeDelta(m_CellSize);
        }
    }

    void GridLayoutGroup::SetLayoutVertical()
    {
        const std::int32_t n = m_RectChildren->Count();
        const float width = RectSize(0);
        const float height = RectSize(1);
        std::int32_t cellCountX;
        std::int32_t cellCountY;
        if (m_Constraint == Constraint::FixedColumnCount)
        {
            cellCountX = m_ConstraintCount;
            // The small subtraction keeps a quotient that rounding has lifted just above a whole
            // number from adding a line: 6 / 3 gives 1.999 and so 2, while 7 / 3 still gives 3.
            cellCountY = CeilToInt(float(n) / float(cellCountX) - 0.001f);
        }
        else if (m_Constraint == Constraint::FixedRowCount)
        {
            cellCountY = m_ConstraintCount;
            cellCountX = CeilToInt(float(n) / float(cellCountY) - 0.001f);
        }
        else
        {
            cellCountX = CellsThatFit(width, float(m_Padding->get_horizontal()), m_CellSize.x, m_Spacing.x);
            cellCountY = CellsThatFit(height, float(m_Padding->get_vertical()), m_CellSize.y, m_Spacing.y);
        }
        // Splits the corner into its right-hand and lower bits: LowerRight, 3, gives 1 and 1,
        // LowerLeft, 2, gives 0 and 1.
        const std::int32_t cornerX = std::int32_t(m_StartCorner) % 2;
        const std::int32_t cornerY = std::int32_t(m_StartCorner) / 2;
        std::int32_t cellsPerMainAxis;
        std::int32_t actualCellCountX;
        std::int32_t actualCellCountY;
        if (m_StartAxis == Axis::Horizontal)
        {
            // Wrapping uses the full cell count, but alignment and mirroring need the cells really
            // occupied. Two children in a line that fits 5 occupy 2, so they are centred as 2
            // cells, not 5.
            cellsPerMainAxis = cellCountX;
            actualCellCountX = ClampInt(cellCountX, 1, n);
            actualCellCountY = ClampInt(cellCountY, 1, CeilToInt(float(n) / float(cellsPerMainAxis)));
        }
        else
        {
            cellsPerMainAxis = cellCountY;
            actualCellCountY = ClampInt(cellCountY, 1, n);
            actualCellCountX = ClampInt(cellCountX, 1, CeilToInt(float(n) / float(cellsPerMainAxis)));
        }
        const Vector2 requiredSpace(float(actualCellCountX) * m_CellSize.x + float(actualCellCountX - 1) * m_Spacing.x,
                                    float(actualCellCountY) * m_CellSize.y + float(actualCellCountY - 1) * m_Spacing.y);
        // Found once for the whole block, so a last line that is not full follows the grid's start
        // and is not aligned separately.
        const Vector2 startOffset(GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y));
        for (std::int32_t i = 0; i < n; ++i)
        {
            std::int32_t positionX;
            std::int32_t positionY;
            if (m_StartAxis == Axis::Horizontal)
            {
                positionX = i % cellsPerMainAxis;
                positionY = i / cellsPerMainAxis;
            }
            else
            {
                positionX = i / cellsPerMainAxis;
                positionY = i % cellsPerMainAxis;
            }
            // Mirrors the index for a right-hand or lower start: with 3 columns, column 0 becomes
            // 2. The block's offset stays measured from the left and top.
            if (cornerX == 1)
                positionX = actualCellCountX - 1 - positionX;
            if (cornerY == 1)
                positionY = actualCellCountY - 1 - positionY;
            SetChildAlongAxis((*m_RectChildren)[i], 0, startOffset.x + (m_CellSize.x + m_Spacing.x) * float(positionX),
                              m_CellSize.x);
            SetChildAlongAxis((*m_RectChildren)[i], 1, startOffset.y + (m_CellSize.y + m_Spacing.y) * float(positionY),
                              m_CellSize.y);
        }
    }
}
