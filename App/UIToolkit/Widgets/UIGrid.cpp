/*
 * Lays out child transforms on a grid: GetChildList collects and orders them, ResetPosition turns
 * each one's place in that list into a cell, and a pivot other than top left then shifts the whole
 * block. Start and Update both run Reposition and then disable the component, so a later layout is
 * requested through set_repositionNow, which enables it again. AddChild and RemoveChild go
 * straight to ResetPosition, without the panel constraint or the onReposition callback. The
 * helpers in LayoutInternal take plain values, such as an integer sort mode, so they don't depend
 * on this class's enums.
 */
#include "App/UIToolkit/Widgets/UIGrid.h"

#include "App/UIToolkit/Widgets/LayoutInternal.h"
#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/NameCollation.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Platform/ManagedRuntime/ManagedSort.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Math/Mathf.h"

#include <cmath>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    // The platform's float order: a NaN sorts before every number.
    std::int32_t CompareFloats(float a, float b)
    {
        if (a < b)
            return -1;
        if (a > b)
            return 1;
        if (a == b)
            return 0;
        // Reached when at least one side is NaN, since each comparison above is then false. Two
        // NaNs count as equal, which keeps the order consistent for the sort.
        if (std::isnan(a))
            return std::isnan(b) ? 0 : -1;
        return 1;
    }
}

// ---- What the grid and the table share ----

namespace LayoutInternal
{
    // The collation gives a plain "before" answer, so it is asked in both directions; names where
    // neither comes first compare equal.
    std::int32_t CompareByName(const Ref<Transform>& a, const Ref<Transform>& b)
    {
        const Scripting::StringRef na = a->get_name();
        const Scripting::StringRef nb = b->get_name();
        if (InvariantCollatesBefore(na.Get(), nb.Get()))
            return -1;
        if (InvariantCollatesBefore(nb.Get(), na.Get()))
            return 1;
        return 0;
    }

    std::int32_t CompareHorizontally(const Ref<Transform>& a, const Ref<Transform>& b)
    {
        return CompareFloats(a->get_localPosition().x, b->get_localPosition().x);
    }

    // The arguments are swapped so that the higher child comes first: with a at y 10 and b at y -5
    // this compares -5 to 10 and gives -1, placing a before b.
    std::int32_t CompareVertically(const Ref<Transform>& a, const Ref<Transform>& b)
    {
        return CompareFloats(b->get_localPosition().y, a->get_localPosition().y);
    }

    void Sort(TransformList& list, const Compare& compare)
    {
        if (list.Count() < 2)
            return;
        Scripting::SortRange(list.m_Items.Data(), list.Count(), compare);
    }

    // The numbers are the values of UIGrid::Sorting, so the two must change together. Mode 0 and
    // unknown modes leave the list in hierarchy order; mode 4 without a comparer hands the work to
    // the caller's fallback.
    void SortBy(TransformList& list, std::int32_t sorting, const Compare& custom, const std::function<void()>& fallback)
    {
        switch (sorting)
        {
        case 1:
            Sort(list, &CompareByName);
            break;
        case 2:
            Sort(list, &CompareHorizontally);
            break;
        case 3:
            Sort(list, &CompareVertically);
            break;
        case 4:
            if (custom)
                Sort(list, custom);
            else
                fallback();
            break;
        default:
            break;
        }
    }

    Ref<TransformList> Children(const Ref<Transform>& parent, bool hideInactive)
    {
        Ref<TransformList> list = Scripting::NewList<Ref<Transform>>();
        const std::int32_t n = parent->get_childCount();
        for (std::int32_t i = 0; i < n; ++i)
        {
            const Ref<Transform> t = parent->GetChild(i);
            if (hideInactive && (!Exists(t) || !LoomTools::GetActive(t->get_gameObject())))
                continue;
            list->Add(t);
        }
        return list;
    }

    // Moves every child by minus offset. A child whose spring takes the shift is left where it is,
    // because the spring carries it to the moved target; shifting its position as well would make
    // it jump.
    void ShiftChildren(const Ref<Transform>& parent, Vector3 offset)
    {
        const std::int32_t n = parent->get_childCount();
        for (std::int32_t i = 0; i < n; ++i)
        {
            const Ref<Transform> t = parent->GetChild(i);
            if (UIGrid::sShiftSpringTarget != nullptr && UIGrid::sShiftSpringTarget(t->get_gameObject(), -offset))
                continue;
            t->set_localPosition(t->get_localPosition() - offset);
        }
    }
}

// ---- UIGrid ----

void UIGrid::Construct()
{
    // Top left is the pivot for which ResetPosition needs no final shift: the first cell sits at
    // the parent's origin.
    pivot = UIWidget::Pivot::TopLeft;
    cellWidth = 200.0f;
    cellHeight = 200.0f;
}

void UIGrid::set_repositionNow(bool value)
{
    if (!value)
        return;
    mReposition = true;
    // Enabling lets the next Update do the layout, so several requests before it cost a single
    // pass.
    set_enabled(true);
}

Ref<UIGrid::TransformList> UIGrid::GetChildList()
{
    Ref<TransformList> list = LayoutInternal::Children(get_transform(), hideInactive);
    // Snapping derives each place from the child's own position, not from its index, so the order
    // has no effect and sorting is skipped.
    if (arrangement == Arrangement::CellSnap)
        return list;
    Ref<TransformComparison> custom = onCustomSort;
    LayoutInternal::Compare compare;
    // The lambda holds its own reference to the comparer, so replacing onCustomSort during the
    // sort can't release it. Without a comparer `compare` stays empty and SortBy falls back to the
    // virtual Sort.
    if (custom != nullptr)
        compare = [custom](const Ref<Transform>& a, const Ref<Transform>& b) { return custom->Invoke(a, b); };
    LayoutInternal::SortBy(*list, std::int32_t(sorting), compare, [&] { Sort(list); });
    return list;
}

Ref<Transform> UIGrid::GetChild(std::int32_t index)
{
    Ref<TransformList> list = GetChildList();
    return index < list->Count() ? (*list)[index] : nullptr;
}

// Finds the child by identity in the sorted, filtered list, so the index is its layout place and
// not its sibling index. An inactive child gives -1 while hideInactive is set.
std::int32_t UIGrid::GetIndex(Ref<Transform> trans)
{
    Ref<TransformList> list = GetChildList();
    for (std::int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].Get() == trans.Get())
            return i;
    return -1;
}

void UIGrid::AddChild(Ref<Transform> trans)
{
    AddChild(trans, true);
}

// The flag is ignored: the list is rebuilt after parenting, so the new child lands where the
// current sorting puts it.
void UIGrid::AddChild(Ref<Transform> trans, bool)
{
    if (!Exists(trans))
        return;
    trans->set_parent(get_transform());
    ResetPosition(GetChildList());
}

bool UIGrid::RemoveChild(Ref<Transform> t)
{
    Ref<TransformList> list = GetChildList();
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        if ((*list)[i].Get() == t.Get())
        {
            // The child is dropped from this temporary list alone and stays parented here. Unless
            // the caller moves it elsewhere, the next GetChildList can return it again.
            list->RemoveAt(i);
            ResetPosition(list);
            return true;
        }
    }
    return false;
}

void UIGrid::Init()
{
    mInitDone = true;
    mPanel = LoomTools::FindInParents<UIPanel>(get_gameObject());
}

void UIGrid::Start()
{
    if (!mInitDone)
        Init();
    // The first layout places the children at once.
    const bool smooth = animateSmoothly;
    animateSmoothly = false;
    Reposition();
    animateSmoothly = smooth;
    // Stops Update from running until set_repositionNow enables the component again.
    set_enabled(false);
}

void UIGrid::Update()
{
    Reposition();
    set_enabled(false);
}

// Does nothing here; a subclass overrides it to order the list when sorting is Custom and no
// onCustomSort is set.
void UIGrid::Sort(Ref<TransformList>) {}

void UIGrid::OnValidate()
{
    if (!Application::get_isPlaying() && get_isActiveAndEnabled())
        Reposition();
}

void UIGrid::Reposition()
{
    // Reposition may be called before Start, and the panel has to be looked up before
    // ConstrainWithinPanel can use it.
    if (Application::get_isPlaying() && !mInitDone && LoomTools::GetActive(get_gameObject()))
        Init();
    // A one-time switch: it is cleared at once and turns into alphabetic sorting, unless a sorting
    // mode is already chosen.
    if (sorted)
    {
        sorted = false;
        if (sorting == Sorting::None)
            sorting = Sorting::Alphabetic;
        LoomTools::MarkObjectChanged(Ref<Object>(this));
    }
    ResetPosition(GetChildList());
    // Comes after the layout because the bounds are measured from what lies under this transform.
    if (keepWithinPanel)
        ConstrainWithinPanel();
    if (onReposition != nullptr)
        onReposition->Invoke();
}

void UIGrid::ConstrainWithinPanel()
{
    if (!Exists(mPanel))
        return;
    const Ref<Transform> t = get_transform();
    const Bounds b = LoomMath::RelativeWidgetBounds(mPanel->get_cachedTransform(), t);
    UIPanel::Bounds bounds{b.m_Center, b.m_Extents};
    mPanel->ConstrainTargetToBounds(t, bounds, true);
    if (UIPanel::sScrollBars != nullptr)
        UIPanel::sScrollBars(mPanel->get_gameObject(), true);
}

void UIGrid::ResetPosition(Ref<TransformList> list)
{
    mReposition = false;
    // The cell size is a script's field: a non-finite one would place every
    // child at NaN. The children stay where they are.
    if (!LoomMath::AcceptFinite("UIGrid cell size", {cellWidth, cellHeight}))
        return;
    // x counts along a line and y counts lines. With Horizontal, cells of 200 by 100 and
    // maxPerLine 3, the fifth child has x 1 and y 1 and goes to (200, -100). Vertical swaps the
    // roles, so x runs down a column. A maxPerLine of zero or less never wraps.
    std::int32_t x = 0, y = 0, maxX = 0, maxY = 0;
    const bool springs = animateSmoothly && Application::get_isPlaying() && UIPanel::sBeginSpring != nullptr;
    for (std::int32_t i = 0; i < list->Count(); ++i)
    {
        const Ref<Transform> t = (*list)[i];
        Vector3 p = t->get_localPosition();
        const float depth = p.z;
        if (arrangement == Arrangement::CellSnap)
        {
            // Rounds to the nearest multiple of the cell: at width 50, an x of 130 becomes 150. An
            // axis whose cell size is not positive is left alone, which also avoids dividing by
            // zero.
            if (cellWidth > 0.0f)
                p.x = Mathf::Round(p.x / cellWidth) * cellWidth;
            if (cellHeight > 0.0f)
                p.y = Mathf::Round(p.y / cellHeight) * cellHeight;
        }
        else if (arrangement == Arrangement::Horizontal)
            p = Vector3(cellWidth * float(x), -cellHeight * float(y), depth);
        else
            p = Vector3(cellWidth * float(y), -cellHeight * float(x), depth);

        if (springs)
            UIPanel::sBeginSpring(t->get_gameObject(), p, kSpringStrength, true);
        else
            t->set_localPosition(p);

        // Taken before x advances, so these are the highest indices used, not counts: five
        // children in lines of three leave maxX 2 and maxY 1.
        maxX = Mathf::Max(maxX, x);
        maxY = Mathf::Max(maxY, y);
        ++x;
        if (maxPerLine > 0 && x >= maxPerLine)
        {
            x = 0;
            ++y;
        }
    }

    if (pivot == UIWidget::Pivot::TopLeft)
        return;
    // The offset blends across the span between the first and last cell origins. In the example
    // above, a pivot offset of (0.5, 0.5) gives fx 200 and fy -50, and subtracting them moves the
    // first child from (0, 0) to (-200, 50).
    const Vector2 po = LoomMath::GetPivotOffset(pivot);
    float fx, fy;
    if (arrangement == Arrangement::Horizontal)
    {
        fx = Mathf::Lerp(0.0f, float(maxX) * cellWidth, po.x);
        fy = Mathf::Lerp(-float(maxY) * cellHeight, 0.0f, po.y);
    }
    else
    {
        // Lines are columns here, so the width comes from maxY and the height from maxX.
        fx = Mathf::Lerp(0.0f, float(maxY) * cellWidth, po.x);
        fy = Mathf::Lerp(-float(maxX) * cellHeight, 0.0f, po.y);
    }
    LayoutInternal::ShiftChildren(get_transform(), Vector3(fx, fy, 0.0f));
}
