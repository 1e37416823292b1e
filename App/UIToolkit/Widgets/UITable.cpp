/*
 * Lays out the child transforms in two passes, one that measures every child and one that places
 * it. Start does one layout and disables the component; set_repositionNow raises mReposition and
 * enables it again, so the next LateUpdate lays out and disables it once more. Reposition fetches
 * the sorted children, places them, may pull the table back inside its panel and then invokes
 * onReposition. It can also be called directly, and in play mode it runs Init first if Start has
 * not.
 */
#include "App/UIToolkit/Widgets/UITable.h"

#include "App/UIToolkit/Widgets/LayoutInternal.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Math/Bounds.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <vector>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    Bounds EmptyAtOrigin() { return Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)); }

    Vector3 SizeOf(const Bounds& b) { return b.get_max() - b.get_min(); }
}

void UITable::Construct()
{
    pivot = UIWidget::Pivot::TopLeft;
    cellAlignment = UIWidget::Pivot::TopLeft;
    hideInactive = true;
}

void UITable::set_repositionNow(bool value)
{
    if (!value)
        return;
    mReposition = true;
    // LateUpdate runs only on an enabled component, so the flag alone would wait forever after the
    // first layout.
    set_enabled(true);
}

Ref<UITable::TransformList> UITable::GetChildList()
{
    Ref<TransformList> list = LayoutInternal::Children(get_transform(), hideInactive);
    Ref<UIGrid::TransformComparison> custom = onCustomSort;
    LayoutInternal::Compare compare;
    // The lambda holds its own reference to the delegate, so it stays alive while the sort runs.
    if (custom != nullptr)
        compare = [custom](const Ref<Transform>& a, const Ref<Transform>& b) { return custom->Invoke(a, b); };
    LayoutInternal::SortBy(*list, std::int32_t(sorting), compare, [&] { Sort(list); });
    return list;
}

void UITable::Sort(Ref<TransformList> list)
{
    // Name order is the default for this hook; a subclass overrides it to sort in its own way.
    LayoutInternal::Sort(*list, &LayoutInternal::CompareByName);
}

void UITable::Start()
{
    Init();
    Reposition();
    set_enabled(false);
}

void UITable::Init()
{
    mInitDone = true;
    mPanel = LoomTools::FindInParents<UIPanel>(get_gameObject());
}

void UITable::LateUpdate()
{
    if (mReposition)
        Reposition();
    set_enabled(false);
}

void UITable::OnValidate()
{
    if (!Application::get_isPlaying() && get_isActiveAndEnabled())
        Reposition();
}

void UITable::Reposition()
{
    if (Application::get_isPlaying() && !mInitDone && LoomTools::GetActive(Ref<Behaviour>(this)))
        Init();
    mReposition = false;
    const Ref<TransformList> children = GetChildList();
    if (children->Count() > 0)
        RepositionVariableSize(children);
    if (keepWithinPanel && Exists(mPanel))
    {
        const Ref<Transform> t = get_transform();
        const Bounds b = LoomMath::RelativeWidgetBounds(mPanel->get_cachedTransform(), t);
        UIPanel::Bounds bounds{b.m_Center, b.m_Extents};
        mPanel->ConstrainTargetToBounds(t, bounds, true);
        if (UIPanel::sScrollBars != nullptr)
            UIPanel::sScrollBars(mPanel->get_gameObject(), true);
    }
    if (onReposition != nullptr)
        onReposition->Invoke();
}

// Placing needs a second pass, because a cell's position depends on the widest child of its column
// and the tallest of its row, known only once all are measured.
void UITable::RepositionVariableSize(Ref<TransformList> children)
{
    // The padding is a script's field: a non-finite one would place every
    // child at NaN. The children stay where they are.
    if (!LoomMath::AcceptFinite("UITable.padding", {padding.x, padding.y}))
        return;
    const std::int32_t n = children->Count();
    const std::int32_t cols = columns > 0 ? columns : n;
    // With 3 columns, 7 children give 7 / 3 + 1 = 3 rows; 6 children also give 3, the last left
    // empty. Without a column count everything goes in one row.
    const std::int32_t rows = columns > 0 ? n / columns + 1 : 1;
    std::vector<Bounds> cells(std::size_t(rows) * std::size_t(cols), EmptyAtOrigin());
    // Column and row bounds start as a point at the origin, which therefore stays inside them: a
    // lone child spanning 10 to 30 gives a column 30 wide, not 20.
    std::vector<Bounds> colBounds(std::size_t(cols), EmptyAtOrigin());
    std::vector<Bounds> rowBounds(std::size_t(rows), EmptyAtOrigin());
    const auto cell = [&](std::int32_t y, std::int32_t x) -> Bounds& {
        return cells[std::size_t(y) * std::size_t(cols) + std::size_t(x)];
    };

    std::int32_t x = 0, y = 0;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const Ref<Transform> t = (*children)[i];
        Bounds b = LoomMath::RelativeWidgetBounds(t, !hideInactive);
        const Vector3 scale = t->get_localScale();
        // The bounds are in the child's own space, so its local scale is applied to bring them to
        // the table's units.
        b.SetMinMax(Vector3::Scale(b.get_min(), scale), Vector3::Scale(b.get_max(), scale));
        cell(y, x) = b;
        colBounds[std::size_t(x)].Encapsulate(b);
        rowBounds[std::size_t(y)].Encapsulate(b);
        if (++x >= columns && columns > 0)
        {
            x = 0;
            ++y;
        }
    }

    x = 0;
    y = 0;
    const Vector2 align = LoomMath::GetPivotOffset(cellAlignment);
    float xOffset = 0.0f, yOffset = 0.0f;
    for (std::int32_t i = 0; i < n; ++i)
    {
        const Ref<Transform> t = (*children)[i];
        const Bounds b = cell(y, x);
        const Bounds bc = colBounds[std::size_t(x)];
        const Bounds br = rowBounds[std::size_t(y)];
        Vector3 pos = t->get_localPosition();
        pos.x = xOffset + b.get_extents().x - b.get_center().x;
        // A child 40 wide in a column of 100 with align.x 0.5 gets Lerp(0, -60, 0.5) = -30
        // subtracted, so it moves 30 to the right, plus the padding.
        pos.x -= Mathf::Lerp(0.0f, SizeOf(b).x - SizeOf(bc).x, align.x) -
                 padding.x;
        if (direction == Direction::Down)
        {
            pos.y = -yOffset - b.get_extents().y - b.get_center().y;
            // The child's top starts at the row's top. With align.y 1 it stays there; with 0 a
            // child 20 high in a row of 50 drops by 30.
            pos.y += Mathf::Lerp(SizeOf(b).y - SizeOf(br).y, 0.0f, align.y) -
                     padding.y;
        }
        else
        {
            pos.y = yOffset + b.get_extents().y - b.get_center().y;
            pos.y -= Mathf::Lerp(0.0f, SizeOf(b).y - SizeOf(br).y, align.y) -
                     padding.y;
        }
        xOffset += SizeOf(bc).x + padding.x * 2.0f;
        t->set_localPosition(pos);
        if (++x >= columns && columns > 0)
        {
            x = 0;
            ++y;
            xOffset = 0.0f;
            yOffset += SizeOf(br).y + padding.y * 2.0f;
        }
    }

    if (pivot == UIWidget::Pivot::TopLeft)
        return;
    const Vector2 po = LoomMath::GetPivotOffset(pivot);
    const Bounds all = LoomMath::RelativeWidgetBounds(get_transform());
    const float fx = Mathf::Lerp(0.0f, SizeOf(all).x, po.x);
    // For contents of 300 by 200 and a centre pivot the shift handed on is (150, -100).
    const float fy = Mathf::Lerp(-SizeOf(all).y, 0.0f, po.y);
    LayoutInternal::ShiftChildren(get_transform(), Vector3(fx, fy, 0.0f));
}
