/*
 * Keeps a few child transforms moving through a scroll window instead of creating one object for
 * each row. Start caches the panel, scroll view and axis, lays the sorted children out one item
 * size apart and runs a first wrap, then hooks the panel's clip-move delegate so that each later
 * move repeats only the wrap. An item's real index is worked out from its position, so layout,
 * wrapping and the item callback must agree on itemSize and the axis.
 */
#include "App/UIToolkit/Widgets/UIWrapContent.h"

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/LayoutInternal.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "Scripts/EngineApi/Math/Mathf.h"

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    bool Exists(const Ref<Object>& object) { return Object::op_Implicit(object); }

    float Axis(Vector3 v, bool horizontal) { return horizontal ? v.x : v.y; }
    void SetAxis(Vector3& v, bool horizontal, float value) { (horizontal ? v.x : v.y) = value; }
}

void UIWrapContent::Construct()
{
    itemSize = 100;
    cullContent = true;
    // Stays true through the first wrap in Start, so items that need no jump are still passed to
    // UpdateItem there.
    mFirstTime = true;
    mChildren = Scripting::NewList<Ref<Transform>>();
}

void UIWrapContent::Start()
{
    SortBasedOnScrollMovement();
    // Without a panel and its scroll view there is no window to wrap in.
    if (!Exists(mPanel) || !Exists(mScroll))
        return;
    WrapContent();
    // Assignment, not a combine: a handler already in onClipMove is replaced.
    mPanel->onClipMove = Scripting::NewDelegate<UIPanel::OnClippingMoved, &UIWrapContent::OnMove>(Ref<UIWrapContent>(this));
    mFirstTime = false;
}

void UIWrapContent::OnValidate()
{
    if (maxIndex < minIndex)
        maxIndex = minIndex;
}

void UIWrapContent::OnMove(Ref<UIPanel>)
{
    WrapContent();
}

void UIWrapContent::SortBasedOnScrollMovement()
{
    SortChildren(false);
}

void UIWrapContent::SortAlphabetically()
{
    SortChildren(true);
}

void UIWrapContent::SortChildren(bool byName)
{
    if (!CacheScrollView())
        return;
    mChildren = LayoutInternal::Children(mTrans, false);
    if (byName)
        LayoutInternal::Sort(*mChildren, &LayoutInternal::CompareByName);
    else if (mHorizontal)
        LayoutInternal::Sort(*mChildren, &LayoutInternal::CompareHorizontally);
    else
        LayoutInternal::Sort(*mChildren, &LayoutInternal::CompareVertically);
    ResetChildPositions();
}

bool UIWrapContent::CacheScrollView()
{
    mTrans = get_transform();
    mPanel = LoomTools::FindInParents<UIPanel>(get_gameObject());
    mScroll = Exists(mPanel) ? mPanel->GetComponent<UIScrollView>() : nullptr;
    if (!Exists(mScroll))
        return false;
    // Any other movement has no single axis to wrap along; SortChildren then leaves mChildren and
    // the positions untouched.
    if (mScroll->movement == UIScrollView::Movement::Horizontal)
        mHorizontal = true;
    else if (mScroll->movement == UIScrollView::Movement::Vertical)
        mHorizontal = false;
    else
        return false;
    return true;
}

void UIWrapContent::ResetChildPositions()
{
    for (std::int32_t i = 0; i < mChildren->Count(); ++i)
    {
        const Ref<Transform> t = (*mChildren)[i];
        const float offset = float(i * itemSize);
        // With itemSize 100, child 2 lands at x 200, or at y -200 in a vertical list, whose real
        // indexes therefore run downwards from 0.
        t->set_localPosition(mHorizontal ? Vector3(offset, 0.0f, 0.0f) : Vector3(0.0f, -offset, 0.0f));
        UpdateItem(t, i);
    }
}

void UIWrapContent::WrapContent()
{
    // The real index divides by the item size: a list without one stays
    // where it is.
    if (itemSize <= 0 || !Exists(mPanel) || !Exists(mScroll) || !Exists(mTrans))
        return;
    // Six items of size 100 give extents 300 and span 600: with the centre at -20, an item at 300
    // is 320 away, so it jumps to -300 and gets real index -3.
    const float extents = float(itemSize) * float(mChildren->Count()) * 0.5f;
    const float span = extents * 2.0f;
    const auto corners = mPanel->get_worldCorners();
    Vector3 local[4];
    for (std::int32_t i = 0; i < 4; ++i)
        local[i] = mTrans->InverseTransformPoint(corners[i]);
    const Vector3 center = (local[0] + local[2]) * 0.5f;
    const bool h = mHorizontal;
    const float lo = Axis(local[0], h) - float(itemSize);
    const float hi = Axis(local[2], h) + float(itemSize);
    bool allWithinRange = true;

    for (std::int32_t i = 0; i < mChildren->Count(); ++i)
    {
        const Ref<Transform> t = (*mChildren)[i];
        Vector3 p = t->get_localPosition();
        float distance = Axis(p, h) - Axis(center, h);
        if (distance < -extents || distance > extents)
        {
            SetAxis(p, h, Axis(p, h) + (distance < -extents ? span : -span));
            distance = Axis(p, h) - Axis(center, h);
            const std::int32_t realIndex = Mathf::RoundToInt(Axis(p, h) / float(itemSize));
            // Equal limits mean no limit. A vertical list of ten rows needs minIndex -9 and
            // maxIndex 0, because its indexes fall as y falls.
            if (minIndex == maxIndex || (minIndex <= realIndex && realIndex <= maxIndex))
            {
                t->set_localPosition(p);
                UpdateItem(t, i);
            }
            else
                allWithinRange = false;
        }
        else if (mFirstTime)
            UpdateItem(t, i);

        if (cullContent)
        {
            const Vector2 clipOffset = mPanel->get_clipOffset();
            distance += (h ? clipOffset.x : clipOffset.y) - Axis(mTrans->get_localPosition(), h);
            const Ref<GameObject> go = t->get_gameObject();
            // A pressed item keeps its active state, so culling can't switch it off in the middle
            // of a press.
            if (!UICamera::IsPressedByAny(go))
                LoomTools::SetActiveState(go, distance > lo && distance < hi, false);
        }
    }
    // An item refused by the limits means an end of the list is reached, so the scroll view is
    // held to its content again.
    mScroll->restrictWithinPanel = !allWithinRange;
}

void UIWrapContent::UpdateItem(Ref<Transform> item, std::int32_t index)
{
    if (onInitializeItem == nullptr)
        return;
    const Vector3 p = item->get_localPosition();
    const bool vertical = Exists(mScroll) && mScroll->movement == UIScrollView::Movement::Vertical;
    const std::int32_t realIndex = Mathf::RoundToInt((vertical ? p.y : p.x) / float(itemSize));
    onInitializeItem->Invoke(item->get_gameObject(), index, realIndex);
}
