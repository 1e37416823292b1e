/*
 * Scrolls a content rect behind a view rect by comparing two boxes, both held in the view rect's
 * local space. RecomputeBounds refreshes the boxes, OffsetToBounds tells how far the content has
 * to go back to cover the view, and MoveContentTo applies a new position on the unlocked axes.
 * Drags and the wheel move the content directly, while LateUpdate adds the spring, the inertia,
 * the bar updates and the change event. The layout passes run Rebuild at Prelayout, then the
 * horizontal and vertical layout, then Rebuild at PostLayout, and each step uses what the one
 * before it stored. Code that reads the boxes must refresh them first, since they are plain copies
 * that don't follow the transforms.
 */
#include "Scripts/EngineUI/UI/ScrollRect.h"

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/Application.h"
#include "Scripts/EngineApi/Core/Input.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"

#include <cmath>
#include <limits>

namespace OrvanEngine::UI
{
    namespace
    {
        bool Alive(const OrvanEngine::Object* object) { return OrvanEngine::Object::IsAlive(object); }
        float At(const Vector3& v, std::int32_t axis) { return axis == 0 ? v.x : v.y; }
        float& At(Vector2& v, std::int32_t axis) { return axis == 0 ? v.x : v.y; }
        float At(const Vector2& v, std::int32_t axis) { return axis == 0 ? v.x : v.y; }
        Vector2 Flat(Vector3 v) { return Vector2(v.x, v.y); }
        bool IsZero(Vector2 v) { return v.x == 0.0f && v.y == 0.0f; }
        using Left = EventSystems::PointerEventData::InputButton;

        // Gives the scroll position on one axis, 0 with the content's low edge on the view's low
        // edge and 1 with the high edges together. Content from -150 to 350 in a view from 0 to
        // 200 gives 150 / (500 - 200) = 0.5. Results outside 0 to 1 are possible while the content
        // is overstretched.
        float NormalizedOnAxis(const Bounds& content, const Bounds& view, std::int32_t axis)
        {
            const float contentMin = At(content.get_min(), axis);
            const float viewMin = At(view.get_min(), axis);
            const float contentSize = At(content.get_size(), axis);
            const float viewSize = At(view.get_size(), axis);
            // With nothing hidden the division would be by zero or a negative length, so the
            // answer is just one end or the other.
            if (contentSize <= viewSize)
                return viewMin > contentMin ? 1.0f : 0.0f;
            return (viewMin - contentMin) / (contentSize - viewSize);
        }
        Vector2 NormalizedPair(const Bounds& content, const Bounds& view)
        {
            return Vector2(NormalizedOnAxis(content, view, 0), NormalizedOnAxis(content, view, 1));
        }
    }

    void ScrollRect::Construct()
    {
        m_Horizontal = true;
        m_Vertical = true;
        m_MovementType = MovementType::Elastic;
        m_Elasticity = 0.1f;
        m_Inertia = true;
        m_DecelerationRate = 0.135f;
        m_ScrollSensitivity = 1.0f;
        m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
        m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
        m_OnValueChanged = PositionChangedEvent::New();
        // Holds the four world corners of the content. It is made once and reused, as the bounds
        // are recomputed several times a frame.
        m_CornerScratch = Scripting::ArrayRef<Vector3>::New(4);
    }

    // ---- Properties ----

    void ScrollRect::set_viewport(Scripting::Ref<RectTransform> value)
    {
        m_Viewport = value;
        MarkLayoutAndCacheDirty();
    }

    // Adds or removes this object's listener on a bar, with axis 0 for horizontal and 1 for
    // vertical. Removal also passes a newly made delegate, so it relies on listeners being matched
    // by target and method and not by identity.
    void ScrollRect::BindScrollbar(const Scripting::Ref<Scrollbar>& bar, std::int32_t axis, bool add)
    {
        if (!Alive(bar.Get()))
            return;
        const Scripting::Ref<ScrollRect> self(this);
        const Scripting::Ref<OrvanAction<float>> listener =
            axis == 0 ? Scripting::NewDelegate<OrvanAction<float>, &ScrollRect::SetHorizontalNormalizedPosition>(self)
                      : Scripting::NewDelegate<OrvanAction<float>, &ScrollRect::SetVerticalNormalizedPosition>(self);
        if (add)
            bar->get_onValueChanged()->AddListener(listener);
        else
            bar->get_onValueChanged()->RemoveListener(listener);
    }

    void ScrollRect::set_horizontalScrollbar(Scripting::Ref<Scrollbar> value)
    {
        // The old bar has to be released before the field is overwritten; afterwards there would
        // be no reference left to unbind it with, and it would go on moving this content.
        BindScrollbar(m_HorizontalScrollbar, 0, false);
        m_HorizontalScrollbar = value;
        BindScrollbar(m_HorizontalScrollbar, 0, true);
        MarkLayoutAndCacheDirty();
    }

    void ScrollRect::set_verticalScrollbar(Scripting::Ref<Scrollbar> value)
    {
        BindScrollbar(m_VerticalScrollbar, 1, false);
        m_VerticalScrollbar = value;
        BindScrollbar(m_VerticalScrollbar, 1, true);
        MarkLayoutAndCacheDirty();
    }

    void ScrollRect::set_horizontalScrollbarVisibility(ScrollbarVisibility value)
    {
        m_HorizontalScrollbarVisibility = value;
        MarkLayoutAndCacheDirty();
    }

    void ScrollRect::set_verticalScrollbarVisibility(ScrollbarVisibility value)
    {
        m_VerticalScrollbarVisibility = value;
        MarkLayoutAndCacheDirty();
    }

    void ScrollRect::set_horizontalScrollbarSpacing(float value)
    {
        m_HorizontalScrollbarSpacing = value;
        // Spacing doesn't enter the data that CacheLayoutData stores, so marking the layout is
        // enough and no canvas rebuild is registered.
        MarkLayoutDirty();
    }

    void ScrollRect::set_verticalScrollbarSpacing(float value)
    {
        m_VerticalScrollbarSpacing = value;
        MarkLayoutDirty();
    }

    Scripting::Ref<RectTransform> ScrollRect::get_rectTransform()
    {
        if (!Alive(m_OwnRect.Get()))
            m_OwnRect = GetComponent<RectTransform>();
        return m_OwnRect;
    }

    // Resolves the rect that the content is measured against: the viewport if it is alive,
    // otherwise this object's own rect. The result is kept and looked up again only once it is no
    // longer alive. An own transform that isn't a RectTransform raises an invalid cast.
    Scripting::Ref<RectTransform> ScrollRect::get_viewRect()
    {
        if (!Alive(m_ViewRect.Get()))
            m_ViewRect = m_Viewport;
        if (!Alive(m_ViewRect.Get()))
        {
            const Scripting::Ref<Transform> own = get_transform();
            m_ViewRect = CastAs<RectTransform>(own);
            if (m_ViewRect == nullptr)
                ThrowScriptingInvalidCast();
        }
        return m_ViewRect;
    }

    // ---- Rebuild and lifecycle ----

    void ScrollRect::Rebuild(CanvasUpdate executing)
    {
        if (executing == CanvasUpdate::Prelayout)
            CacheLayoutData();
        if (executing == CanvasUpdate::PostLayout)
        {
            RecomputeBounds();
            // Right after a layout the bars are sized with no overstretch taken off.
            SyncScrollbars(Vector2(0.0f, 0.0f));
            // Remembering the state here keeps a change made by the layout itself from being
            // reported as a scroll in the next LateUpdate.
            RememberFrameState();
            m_HasRebuiltLayout = true;
        }
    }

    // Works out before the layout whether each bar takes room from the viewport, and how thick the
    // bars are. The layout methods depend on these values and don't work them out again.
    void ScrollRect::CacheLayoutData()
    {
        m_HorizontalBarRect = Alive(m_HorizontalScrollbar.Get())
                                  ? CastAs<RectTransform>(m_HorizontalScrollbar->get_transform())
                                  : nullptr;
        m_VerticalBarRect =
            Alive(m_VerticalScrollbar.Get()) ? CastAs<RectTransform>(m_VerticalScrollbar->get_transform()) : nullptr;
        const Scripting::Ref<Transform> own = get_transform();
        const auto childOfOwn = [&](const Scripting::Ref<RectTransform>& rect) {
            return OrvanEngine::Object::CompareEngineObjects(rect->get_parent().Get(), own.Get());
        };
        // Anchors and sizes are relative to the parent, so trading room between view and bars only
        // works when they are all direct children of this object. If the view is this object's own
        // rect the test fails and no bar expands the viewport. A bar that isn't there counts as a
        // child, so it doesn't block the other one.
        const bool viewIsChild = childOfOwn(get_viewRect());
        const bool horizontalIsChild = !Alive(m_HorizontalBarRect.Get()) || childOfOwn(m_HorizontalBarRect);
        const bool verticalIsChild = !Alive(m_VerticalBarRect.Get()) || childOfOwn(m_VerticalBarRect);
        const bool allAreChildren = viewIsChild && horizontalIsChild && verticalIsChild;
        m_HorizontalBarExpands = allAreChildren && Alive(m_HorizontalBarRect.Get()) &&
                                 m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
        m_VerticalBarExpands = allAreChildren && Alive(m_VerticalBarRect.Get()) &&
                               m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
        m_HorizontalBarHeight = Alive(m_HorizontalBarRect.Get()) ? m_HorizontalBarRect->get_rect().height : 0.0f;
        m_VerticalBarWidth = Alive(m_VerticalBarRect.Get()) ? m_VerticalBarRect->get_rect().width : 0.0f;
    }

    void ScrollRect::OnEnable()
    {
        UIBehaviour::OnEnable();
        BindScrollbar(m_HorizontalScrollbar, 0, true);
        BindScrollbar(m_VerticalScrollbar, 1, true);
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(CanvasUpdateRegistry::AsElement(this));
    }

    void ScrollRect::OnDisable()
    {
        CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(CanvasUpdateRegistry::AsElement(this));
        BindScrollbar(m_HorizontalScrollbar, 0, false);
        BindScrollbar(m_VerticalScrollbar, 1, false);
        // Makes the first EnsureLayoutBuilt after enabling again force a layout, as the stored
        // boxes may be stale by then.
        m_HasRebuiltLayout = false;
        m_Tracker.Clear();
        m_Velocity = Vector2(0.0f, 0.0f);
        // Calls the rebuilder directly because MarkLayoutDirty returns early when IsActive is
        // false.
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
        UIBehaviour::OnDisable();
    }

    // Counts as active only with live content, which is why the handlers that check this can use
    // m_Content without a test of their own.
    bool ScrollRect::IsActive()
    {
        return UIBehaviour::IsActive() && Alive(m_Content.Get());
    }

    // Forces a canvas update if the boxes haven't been through a layout since enabling. It is
    // skipped while a layout rebuild is running, since forcing one there would start an update
    // inside the update.
    void ScrollRect::EnsureLayoutBuilt()
    {
        if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
            Canvas::ForceUpdateCanvases();
    }

    void ScrollRect::MarkLayoutDirty()
    {
        if (!IsActive())
            return;
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    }

    void ScrollRect::MarkLayoutAndCacheDirty()
    {
        if (!IsActive())
            return;
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(CanvasUpdateRegistry::AsElement(this));
        LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    }

    // ---- Pointer and wheel ----

    void ScrollRect::OnScroll(Scripting::Ref<EventSystems::PointerEventData> data)
    {
        if (!IsActive())
            return;
        EnsureLayoutBuilt();
        RecomputeBounds();
        Vector2 delta = data->scrollDelta;
        // The wheel's y and the content's y run in opposite directions: a wheel delta of 1 with a
        // sensitivity of 20 moves the content by -20.
        delta.y *= -1.0f;
        // With one axis enabled, the larger of the two deltas drives it, so a sideways wheel also
        // scrolls a vertical list. A scroll delta of (3, 1) becomes (3, -1) above and (0, 3) here.
        if (m_Vertical && !m_Horizontal)
        {
            if (std::fabs(delta.x) > std::fabs(delta.y))
                delta.y = delta.x;
            delta.x = 0.0f;
        }
        if (m_Horizontal && !m_Vertical)
        {
            if (std::fabs(delta.y) > std::fabs(delta.x))
                delta.x = delta.y;
            delta.y = 0.0f;
        }
        const Vector2 contentPosition = m_Content->get_anchoredPosition();
        Vector2 position = contentPosition + delta * m_ScrollSensitivity;
        // Takes back what would go past the edge: with 30 left to scroll and a step of 50, the
        // offset is -20 and the content stops at the edge. In elastic mode the step may overshoot,
        // and LateUpdate pulls the content back.
        if (m_MovementType == MovementType::Clamped)
            position = position + OffsetToBounds(position - contentPosition);
        MoveContentTo(position);
        RecomputeBounds();
    }

    void ScrollRect::OnInitializePotentialDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != Left::Left)
            return;
        // Pressing on a moving list stops it, even if no drag follows.
        m_Velocity = Vector2(0.0f, 0.0f);
    }

    void ScrollRect::OnBeginDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != Left::Left || !IsActive())
            return;
        RecomputeBounds();
        m_DragStartCursor = Vector2(0.0f, 0.0f);
        RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position,
                                                                 eventData->get_pressEventCamera(), &m_DragStartCursor);
        // Cursor and content position are both kept from the start, and OnDrag works from this
        // pair each time, so rounding doesn't add up over a long drag.
        m_DragStartContentPosition = m_Content->get_anchoredPosition();
        m_Dragging = true;
    }

    void ScrollRect::OnEndDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != Left::Left)
            return;
        // The velocity is left as it is, and LateUpdate carries it on as the fling. Activity isn't
        // checked, so the flag is cleared even if the content has gone during the drag.
        m_Dragging = false;
    }

    void ScrollRect::OnDrag(Scripting::Ref<EventSystems::PointerEventData> eventData)
    {
        if (eventData->button != Left::Left || !IsActive())
            return;
        Vector2 localCursor;
        if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect(), eventData->position,
                                                                      eventData->get_pressEventCamera(), &localCursor))
            return;
        RecomputeBounds();
        Vector2 position = m_DragStartContentPosition + (localCursor - m_DragStartCursor);
        // The bounds describe the content where it is now, so the offset is asked for the step
        // from there to the wanted position, not for the whole drag.
        const Vector2 offset = OffsetToBounds(position - m_Content->get_anchoredPosition());
        position = position + offset;
        // The position now sits on the edge, which is all that clamped mode needs. Elastic mode
        // lets part of the pull through again: 100 past the edge of a 200 long view gives an
        // offset of -100, RubberBand returns about -43, and subtracting that leaves the content 43
        // past the edge.
        if (m_MovementType == MovementType::Elastic)
        {
            const Vector3 viewSize = m_ViewBounds.get_size();
            for (std::int32_t axis = 0; axis < 2; ++axis)
            {
                if (At(offset, axis) != 0.0f)
                    At(position, axis) -= RubberBand(At(offset, axis), At(viewSize, axis));
            }
        }
        MoveContentTo(position);
    }

    // Sets the content's position while keeping the present value on a locked axis. The bounds are
    // recomputed after a write so that later reads in the same frame match, and an unchanged
    // position causes no write at all.
    void ScrollRect::MoveContentTo(Vector2 position)
    {
        const Vector2 current = m_Content->get_anchoredPosition();
        if (!m_Horizontal)
            position.x = current.x;
        if (!m_Vertical)
            position.y = current.y;
        if (position != current)
        {
            m_Content->set_anchoredPosition(position);
            RecomputeBounds();
        }
    }

    // ---- The frame ----

    void ScrollRect::LateUpdate()
    {
        if (!Alive(m_Content.Get()))
            return;
        EnsureLayoutBuilt();
        // Runs before the bounds are refreshed, so the bars are shown or hidden by the boxes of
        // the last update.
        UpdateBarVisibility();
        RecomputeBounds();
        const float deltaTime = Time::get_unscaledDeltaTime();
        // Measured before anything moves in this frame. The same value later shortens the bar
        // handles.
        const Vector2 offset = OffsetToBounds(Vector2(0.0f, 0.0f));
        // A frame that took no time (the first one, a manual tick) moves
        // nothing and measures no speed: both would divide by it.
        const bool timePassed = deltaTime > 0.0f;
        // While a drag is on, the pointer alone decides the position; spring and inertia take over
        // once it ends.
        if (timePassed && !m_Dragging && (!IsZero(offset) || !IsZero(m_Velocity)))
        {
            const Vector2 contentPosition = m_Content->get_anchoredPosition();
            Vector2 position = contentPosition;
            for (std::int32_t axis = 0; axis < 2; ++axis)
            {
                // An overstretched axis is pulled to its edge, with the current speed as the
                // starting speed, so a fling that runs past the end turns round smoothly. The
                // other axis can still be coasting in the same frame.
                if (m_MovementType == MovementType::Elastic && At(offset, axis) != 0.0f)
                {
                    float speed = At(m_Velocity, axis);
                    At(position, axis) =
                        Mathf::SmoothDamp(At(contentPosition, axis), At(contentPosition, axis) + At(offset, axis), &speed,
                                          m_Elasticity, std::numeric_limits<float>::infinity(), deltaTime);
                    // Speeds below one unit per second are cut to zero, which ends a motion that
                    // would otherwise only fade out.
                    if (std::fabs(speed) < 1.0f)
                        speed = 0.0f;
                    At(m_Velocity, axis) = speed;
                }
                else if (m_Inertia)
                {
                    // The rate is the share of speed left after one second, so the decay doesn't
                    // depend on the frame rate. At 0.135, a speed of 1000 falls to 135 in a
                    // second, and to about 961 in a frame of 0.02 seconds.
                    At(m_Velocity, axis) *= std::pow(m_DecelerationRate, deltaTime);
                    if (std::fabs(At(m_Velocity, axis)) < 1.0f)
                        At(m_Velocity, axis) = 0.0f;
                    At(position, axis) += At(m_Velocity, axis) * deltaTime;
                }
                else
                    At(m_Velocity, axis) = 0.0f;
            }
            if (!IsZero(m_Velocity))
            {
                if (m_MovementType == MovementType::Clamped)
                    position = position + OffsetToBounds(position - contentPosition);
                MoveContentTo(position);
            }
        }
        if (timePassed && m_Dragging && m_Inertia)
        {
            // The speed of the drag is measured from the movement since the last remembered state,
            // and blended in to even out jerky pointer input. A frame of 0.02 seconds gives a
            // weight of 0.2, so the old velocity still counts for four fifths.
            const Vector2 newVelocity = Vector2::op_Division(m_Content->get_anchoredPosition() - m_PrevContentPosition,
                                                             deltaTime);
            m_Velocity = Vector2::Lerp(m_Velocity, newVelocity, deltaTime * 10.0f);
        }
        // Bars and listeners are only bothered when a box or the position differs from the
        // remembered state.
        if (Bounds::op_Inequality(m_ViewBounds, m_PrevViewBounds) ||
            Bounds::op_Inequality(m_ContentBounds, m_PrevContentBounds) ||
            m_Content->get_anchoredPosition() != m_PrevContentPosition)
        {
            // A synced bar may move the content (through its listeners).
            // Without one nothing has run since the bounds were last
            // recomputed, and they give the pair as the getter would.
            const bool barsToSync = Alive(m_HorizontalScrollbar.Get()) || Alive(m_VerticalScrollbar.Get());
            SyncScrollbars(offset);
            m_OnValueChanged->Invoke(barsToSync ? get_normalizedPosition()
                                                : NormalizedPair(m_ContentBounds, m_ViewBounds));
            // Stored after the listeners have run, so a move they make is part of the remembered
            // state and doesn't raise the event again by itself.
            RememberFrameState();
        }
    }

    void ScrollRect::RememberFrameState()
    {
        m_PrevContentPosition = Alive(m_Content.Get()) ? m_Content->get_anchoredPosition() : Vector2(0.0f, 0.0f);
        m_PrevViewBounds = m_ViewBounds;
        m_PrevContentBounds = m_ContentBounds;
    }

    // Sets each bar's handle size and then its value. The size is the visible share of the
    // content, less the overstretch: a view of 200 on content of 500 gives 0.4, and 0.3 when the
    // content is pulled 50 past its end. Content without length gives a full handle instead of a
    // division by zero.
    void ScrollRect::SyncScrollbars(Vector2 offset)
    {
        const Vector3 contentSize = m_ContentBounds.get_size();
        const Vector3 viewSize = m_ViewBounds.get_size();
        if (Alive(m_HorizontalScrollbar.Get()))
        {
            m_HorizontalScrollbar->set_size(
                contentSize.x > 0.0f ? Mathf::Clamp01((viewSize.x - std::fabs(offset.x)) / contentSize.x) : 1.0f);
            m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
        }
        if (Alive(m_VerticalScrollbar.Get()))
        {
            m_VerticalScrollbar->set_size(
                contentSize.y > 0.0f ? Mathf::Clamp01((viewSize.y - std::fabs(offset.y)) / contentSize.y) : 1.0f);
            m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
        }
    }

    // ---- Normalized positions ----

    void ScrollRect::set_normalizedPosition(Vector2 value)
    {
        SetNormalizedPositionOnAxis(value.x, 0);
        SetNormalizedPositionOnAxis(value.y, 1);
    }

    float ScrollRect::get_horizontalNormalizedPosition()
    {
        RecomputeBounds();
        return NormalizedOnAxis(m_ContentBounds, m_ViewBounds, 0);
    }

    float ScrollRect::get_verticalNormalizedPosition()
    {
        RecomputeBounds();
        return NormalizedOnAxis(m_ContentBounds, m_ViewBounds, 1);
    }

    Vector2 ScrollRect::get_normalizedPosition()
    {
        // Each axis's getter recomputes the bounds; between the two nothing
        // can move, so one recompute gives the pair (the late update asks
        // for it each frame the content moves).
        RecomputeBounds();
        return NormalizedPair(m_ContentBounds, m_ViewBounds);
    }

    // Moves the content so that NormalizedOnAxis would return the value. With content of 500, a
    // view from 0 to 200 and a value of 0.5, 300 is hidden and the content's low edge belongs at
    // -150; if it is at -300 now, the local position grows by 150. When the content has been
    // widened to the view's size, nothing is hidden and every value leads to the same place.
    void ScrollRect::SetNormalizedPositionOnAxis(float value, std::int32_t axis)
    {
        EnsureLayoutBuilt();
        RecomputeBounds();
        const float hiddenLength = At(m_ContentBounds.get_size(), axis) - At(m_ViewBounds.get_size(), axis);
        const float contentBoundsMinPosition = At(m_ViewBounds.get_min(), axis) - value * hiddenLength;
        Vector3 localPosition = m_Content->get_localPosition();
        const float current = axis == 0 ? localPosition.x : localPosition.y;
        const float newLocalPosition = current + contentBoundsMinPosition - At(m_ContentBounds.get_min(), axis);
        // Tiny differences are ignored. This also stops the round trip in which a synced bar calls
        // back here with the value it was just given, which would otherwise clear the velocity.
        if (std::fabs(current - newLocalPosition) > 0.0001f)
        {
            (axis == 0 ? localPosition.x : localPosition.y) = newLocalPosition;
            m_Content->set_localPosition(localPosition);
            At(m_Velocity, axis) = 0.0f;
            RecomputeBounds();
        }
    }

    // Turns a pull past the edge into a shorter one that grows ever more slowly and stays below
    // the view's size. For 100 in a view of 200: 100 * 0.55 / 200 + 1 = 1.275, and (1 - 1 / 1.275)
    // * 200 is about 43. The sign of the input is kept.
    float ScrollRect::RubberBand(float overStretching, float viewSize)
    {
        return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize *
               Mathf::Sign(overStretching);
    }

    // ---- Bounds ----

    void ScrollRect::RecomputeBounds()
    {
        const Rect view = get_viewRect()->get_rect();
        m_ViewBounds = Bounds(Vector3(view.get_center().x, view.get_center().y, 0.0f),
                              Vector3(view.width, view.height, 0.0f));
        m_ContentBounds = ContentBoundsInView();
        if (!Alive(m_Content.Get()))
            return;
        Vector3 contentSize = m_ContentBounds.get_size();
        Vector3 contentPos = m_ContentBounds.get_center();
        const Vector2 pivot = m_Content->get_pivot();
        // Content smaller than the view is treated as being as large as the view, so it has one
        // resting place and can't gape at both edges. The box grows away from the pivot: content
        // from 0 to 100 with pivot 0 in a view of 200 has its center moved from 50 to 100, which
        // gives 0 to 200.
        const Vector3 excess = m_ViewBounds.get_size() - contentSize;
        if (excess.x > 0.0f)
        {
            contentPos.x -= excess.x * (pivot.x - 0.5f);
            contentSize.x = m_ViewBounds.get_size().x;
        }
        if (excess.y > 0.0f)
        {
            contentPos.y -= excess.y * (pivot.y - 0.5f);
            contentSize.y = m_ViewBounds.get_size().y;
        }
        m_ContentBounds.set_size(contentSize);
        m_ContentBounds.set_center(contentPos);
    }

    // Boxes the content's four corners in the view's local space. Going through world space makes
    // it work with any parents in between; rotated content gets the box that encloses it.
    Bounds ScrollRect::ContentBoundsInView()
    {
        if (!Alive(m_Content.Get()))
            return Bounds(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
        constexpr float kMax = 3.4028235e38f;
        // The extremes start out reversed so that the first corner replaces both.
        Vector3 vMin(kMax, kMax, kMax);
        Vector3 vMax(-kMax, -kMax, -kMax);
        const Matrix4x4 toLocal = get_viewRect()->get_worldToLocalMatrix();
        m_Content->GetWorldCorners(m_CornerScratch);
        for (std::int32_t j = 0; j < 4; ++j)
        {
            const Vector3 v = toLocal.MultiplyPoint3x4(m_CornerScratch[j]);
            vMin = Vector3::Min(v, vMin);
            vMax = Vector3::Max(v, vMax);
        }
        Bounds bounds(vMin, Vector3(0.0f, 0.0f, 0.0f));
        bounds.Encapsulate(vMax);
        return bounds;
    }

    // Tells how far the content must move to cover the view again if it were first moved by delta;
    // zero means that it still covers it. Content from 10 to 510 over a view from 0 to 200 gives
    // -10. Locked axes and the unrestricted mode give zero.
    Vector2 ScrollRect::OffsetToBounds(Vector2 delta)
    {
        Vector2 offset(0.0f, 0.0f);
        if (m_MovementType == MovementType::Unrestricted)
            return offset;
        Vector2 min = Flat(m_ContentBounds.get_min());
        Vector2 max = Flat(m_ContentBounds.get_max());
        const Vector3 viewMin = m_ViewBounds.get_min();
        const Vector3 viewMax = m_ViewBounds.get_max();
        if (m_Horizontal)
        {
            min.x += delta.x;
            max.x += delta.x;
            if (min.x > viewMin.x)
                offset.x = viewMin.x - min.x;
            else if (max.x < viewMax.x)
                offset.x = viewMax.x - max.x;
        }
        if (m_Vertical)
        {
            min.y += delta.y;
            max.y += delta.y;
            // The top edge is tested first here, whereas the horizontal axis starts with the left
            // edge.
            if (max.y < viewMax.y)
                offset.y = viewMax.y - max.y;
            else if (min.y > viewMin.y)
                offset.y = viewMin.y - min.y;
        }
        return offset;
    }

    // ---- Bars and the viewport's layout ----

    bool ScrollRect::get_horizontalScrollingNeeded()
    {
        // Outside play mode both axes count as needing to scroll, so hideable bars stay visible
        // and keep their room.
        if (!Application::get_isPlaying())
            return true;
        // The small margin keeps rounding in the layout from switching a bar on for content that
        // just fits.
        return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
    }

    bool ScrollRect::get_verticalScrollingNeeded()
    {
        if (!Application::get_isPlaying())
            return true;
        return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
    }

    void ScrollRect::UpdateBarVisibility()
    {
        const auto follow = [](const Scripting::Ref<Scrollbar>& bar, ScrollbarVisibility visibility, bool needed) {
            if (!Alive(bar.Get()) || visibility == ScrollbarVisibility::Permanent)
                return;
            const Scripting::Ref<GameObject> object = bar->get_gameObject();
            // The state is changed only when it differs, so an unchanged bar isn't activated again
            // every frame.
            if (object->get_activeSelf() != needed)
                object->SetActive(needed);
        };
        follow(m_VerticalScrollbar, m_VerticalScrollbarVisibility, get_verticalScrollingNeeded());
        follow(m_HorizontalScrollbar, m_HorizontalScrollbarVisibility, get_horizontalScrollingNeeded());
    }

    // Takes both boxes as they are, without widening small content, because the layout passes only
    // need to compare sizes.
    void ScrollRect::SetViewAndContentBounds()
    {
        const Rect view = get_viewRect()->get_rect();
        m_ViewBounds = Bounds(Vector3(view.get_center().x, view.get_center().y, 0.0f),
                              Vector3(view.width, view.height, 0.0f));
        m_ContentBounds = ContentBoundsInView();
    }

    // Gives the viewport the full area first and then takes off room for each expanding bar that
    // turns out to be needed. The order matters, because narrowing the view can change the
    // content's height, and a lower view can make the vertical bar necessary after all.
    void ScrollRect::SetLayoutHorizontal()
    {
        m_Tracker.Clear();
        const Scripting::Ref<RectTransform> view = get_viewRect();
        if (m_HorizontalBarExpands || m_VerticalBarExpands)
        {
            // With the anchors on the parent's corners, a sizeDelta of zero fills the parent and a
            // negative one is the room left free.
            view->set_anchorMin(Vector2(0.0f, 0.0f));
            view->set_anchorMax(Vector2(1.0f, 1.0f));
            view->set_sizeDelta(Vector2(0.0f, 0.0f));
            view->set_anchoredPosition(Vector2(0.0f, 0.0f));
            LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content);
            SetViewAndContentBounds();
        }
        if (m_VerticalBarExpands && get_verticalScrollingNeeded())
        {
            view->set_sizeDelta(Vector2(-(m_VerticalBarWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
            // The content is laid out again at the smaller width before its size is compared, as
            // wrapped content may have become taller.
            LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content);
            SetViewAndContentBounds();
        }
        if (m_HorizontalBarExpands && get_horizontalScrollingNeeded())
        {
            view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(m_HorizontalBarHeight + m_HorizontalScrollbarSpacing)));
            SetViewAndContentBounds();
        }
        // Catches the vertical bar that became necessary only through the horizontal one. An x of
        // zero says that no width has been given up yet, and a negative y that the horizontal bar
        // has taken its height.
        if (m_VerticalBarExpands && get_verticalScrollingNeeded() && view->get_sizeDelta().x == 0.0f &&
            view->get_sizeDelta().y < 0.0f)
            view->set_sizeDelta(Vector2(-(m_VerticalBarWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
    }

    void ScrollRect::SetLayoutVertical()
    {
        LayoutBars();
        // The bounds are taken once more because the view may have changed size since they were
        // last stored.
        SetViewAndContentBounds();
    }

    // Stretches each bar along its side of the parent and shortens it by the room of the other
    // one, so the two don't meet in the corner. A vertical bar 20 wide with a spacing of -3 makes
    // the horizontal bar 17 shorter. Only the long direction is touched; thickness and the
    // position across it stay as set.
    void ScrollRect::LayoutBars()
    {
        if (m_VerticalBarExpands && Alive(m_HorizontalBarRect.Get()))
        {
            const Scripting::Ref<RectTransform> bar = m_HorizontalBarRect;
            bar->set_anchorMin(Vector2(0.0f, bar->get_anchorMin().y));
            bar->set_anchorMax(Vector2(1.0f, bar->get_anchorMax().y));
            bar->set_anchoredPosition(Vector2(0.0f, bar->get_anchoredPosition().y));
            const float x = get_verticalScrollingNeeded() ? -(m_VerticalBarWidth + m_VerticalScrollbarSpacing) : 0.0f;
            bar->set_sizeDelta(Vector2(x, bar->get_sizeDelta().y));
        }
        if (m_HorizontalBarExpands && Alive(m_VerticalBarRect.Get()))
        {
            const Scripting::Ref<RectTransform> bar = m_VerticalBarRect;
            bar->set_anchorMin(Vector2(bar->get_anchorMin().x, 0.0f));
            bar->set_anchorMax(Vector2(bar->get_anchorMax().x, 1.0f));
            bar->set_anchoredPosition(Vector2(bar->get_anchoredPosition().x, 0.0f));
            const float y =
                get_horizontalScrollingNeeded() ? -(m_HorizontalBarHeight + m_HorizontalScrollbarSpacing) : 0.0f;
            bar->set_sizeDelta(Vector2(bar->get_sizeDelta().x, y));
        }
    }
}
