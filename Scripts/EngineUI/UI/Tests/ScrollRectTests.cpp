// Scroll rects on an overlay canvas under the scene's fixed tick: flings,
// the elastic pull-back, clamping, the wheel, bars both ways, and the bars'
// visibility and room in the layout passes.

#include "Runtime/Objects/TimeManager.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/EventSystems/EventSystem.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"
#include "Scripts/EngineUI/UI/ScrollRect.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <cmath>
#include <limits>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    namespace ES = OrvanEngine::EventSystems;
    using OrvanEngine::Vector3;

    namespace
    {
        // A 100 x 100 scroll rect whose viewport fills it, with a content
        // of the given size hanging from the viewport's top left corner.
        class ScrollRectTest : public LayoutTest
        {
        protected:
            // The content is 500 tall in a view of 100, so it can travel 400. With anchors and
            // pivot at the top left, its anchored y is 0 at the top and grows to 400 at the
            // bottom. The numbers in the tests below rest on this.
            ScrollRectTest()
            {
                system = UiTestScene::NewObject("system")->AddComponent<ES::EventSystem>();
                root = NewRect("canvas", nullptr, Vector2(400.0f, 400.0f));
                root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
                own = NewRect("scroll", root, Vector2(100.0f, 100.0f));
                own->set_anchoredPosition(Vector2(100.0f, 100.0f));
                viewport = NewRect("viewport", own, Vector2(0.0f, 0.0f));
                // The viewport has a size delta of zero and gets its size from its anchors alone,
                // so a negative delta later reads directly as the room a bar has taken from it.
                viewport->set_anchorMax(Vector2(1.0f, 1.0f));
                viewport->set_pivot(Vector2(0.5f, 0.5f));
                content = NewRect("content", viewport, Vector2(100.0f, 500.0f));
                content->set_anchorMin(Vector2(0.0f, 1.0f));
                content->set_anchorMax(Vector2(0.0f, 1.0f));
                content->set_pivot(Vector2(0.0f, 1.0f));
                scroll = own->get_gameObject()->AddComponent<ScrollRect>();
                // Both are assigned before the first frame steps, because the scroll rect keeps
                // the view rect it resolves first and a later assignment would not replace it.
                scroll->set_viewport(viewport);
                scroll->set_content(content);
            }

            // The tests pass this data straight to the scroll rect's handlers, with no raycast or
            // input module between. A drag changes the position on the same object between calls.
            Ref<ES::PointerEventData> Pointer(Vector2 position)
            {
                const Ref<ES::PointerEventData> data = ES::PointerEventData::New(system);
                data->button = ES::PointerEventData::InputButton::Left;
                data->position = position;
                return data;
            }

            // A horizontal or vertical bar at the scroll rect's bottom or
            // right edge, 10 thick, with a handle.
            Ref<Scrollbar> AddBar(bool vertical)
            {
                // The bar stretches along its edge through its anchors, so its size delta is 0 in
                // that direction and 10 across. A bar that is shortened to make room for the other
                // one then shows a negative delta along its length.
                const Ref<RectTransform> rect = NewRect(vertical ? "vertical" : "horizontal", own,
                                                        vertical ? Vector2(10.0f, 0.0f) : Vector2(0.0f, 10.0f));
                rect->set_anchorMin(vertical ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 0.0f));
                rect->set_anchorMax(vertical ? Vector2(1.0f, 1.0f) : Vector2(1.0f, 0.0f));
                rect->set_pivot(vertical ? Vector2(1.0f, 0.0f) : Vector2(0.0f, 0.0f));
                const Ref<RectTransform> handle = NewRect("handle", rect, Vector2(0.0f, 0.0f));
                const Ref<Scrollbar> bar = rect->get_gameObject()->AddComponent<Scrollbar>();
                bar->set_handleRect(handle);
                // With this direction a value of 1 stands for the top, which matches a vertical
                // normalized position of 1 at the top of the content.
                if (vertical)
                    bar->set_direction(Scrollbar::Direction::BottomToTop);
                return bar;
            }

            // Pointer data is created against this event system, so the fixture makes it first and
            // holds it for the whole test.
            Ref<ES::EventSystem> system;
            Ref<RectTransform> root;
            Ref<RectTransform> own;
            Ref<RectTransform> viewport;
            Ref<RectTransform> content;
            Ref<ScrollRect> scroll;
        };

        // Seconds per frame. Ten frames make one second, which is what the decay test counts on.
        constexpr double kTick = 0.1;

        Ref<RectTransform> RectOfBar(const Ref<Scrollbar>& bar)
        {
            return OrvanEngine::CastAs<RectTransform>(bar->get_transform());
        }
    }

    TEST_F(ScrollRectTest, AFlingDecaysToItsRatePerSecondAndStops)
    {
        // Without edges there is neither a spring nor a clamp, so the decay alone decides where
        // the content goes.
        scroll->set_movementType(ScrollRect::MovementType::Unrestricted);
        scene.StepFrame(kTick);
        scroll->set_velocity(Vector2(0.0f, 100.0f));
        // Each moving frame reports where it left the content, with no bar
        // in between.
        Vector2* const reported = new Vector2(-1.0f, -1.0f);
        // The closure captures a plain pointer to a heap value, which the test deletes itself once
        // it has stepped its last frame.
        scroll->get_onValueChanged()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<Vector2>>(
            [reported](Vector2 value) { *reported = value; }));
        float y = content->get_anchoredPosition().y;
        float expectedSpeed = 100.0f;
        for (int i = 0; i < 10; ++i)
        {
            scene.StepFrame(kTick);
            // The speed decays before it moves the content, and the order shows in the sum. The
            // first frame gives 100 * 0.135^0.1, about 81.9, and so moves the content by about
            // 8.19 instead of 10.
            expectedSpeed *= std::pow(0.135f, float(kTick));
            y += expectedSpeed * float(kTick);
            EXPECT_EQ(*reported, scroll->get_normalizedPosition()) << "frame " << i;
        }
        EXPECT_NEAR(scroll->get_velocity().y, 13.5f, 0.01f) << "13.5 % after a second";
        EXPECT_NEAR(content->get_anchoredPosition().y, y, 0.01f);
        // Decay alone would still leave a speed of about 0.03 after 30 more frames, so reaching
        // exactly zero needs a cutoff. With a cutoff at 1 that takes about 13 frames, and the
        // loop's limit only keeps a failure from running on forever.
        for (int i = 0; i < 30 && scroll->get_velocity().y != 0.0f; ++i)
            scene.StepFrame(kTick);
        EXPECT_EQ(scroll->get_velocity().y, 0.0f);
        const float stopped = content->get_anchoredPosition().y;
        scene.StepFrame(kTick);
        EXPECT_EQ(content->get_anchoredPosition().y, stopped);
        EXPECT_GT(stopped, 0.0f) << "left where it went, unrestricted";
        delete reported;
    }

    TEST_F(ScrollRectTest, TheElasticPullBackRunsAtTimeScaleZero)
    {
        scene.StepFrame(kTick);
        // Pulled 30 below its top edge: the spring brings it back.
        content->set_anchoredPosition(Vector2(0.0f, -30.0f));
        // Scaled time now stands still while frames still last a tenth of a second, so the content
        // can only move if the spring runs on unscaled time.
        GetTimeManager()->SetTimeScale(0.0f);
        float position = -30.0f;
        float speed = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            scene.StepFrame(kTick);
            // This is a model of the spring run side by side with the real one: a smooth time of
            // 0.1, no speed limit and the edge at 0 as target. The speed is carried from frame to
            // frame, so a difference in one frame would show in the later ones too.
            position = OrvanEngine::Mathf::SmoothDamp(position, 0.0f, &speed, 0.1f,
                                                      std::numeric_limits<float>::infinity(), float(kTick));
            // The scroll rect drops speeds below 1 to zero, and the model has to do the same or
            // the two drift apart near the end.
            if (std::fabs(speed) < 1.0f)
                speed = 0.0f;
            EXPECT_NEAR(content->get_anchoredPosition().y, position, 1e-3f) << "frame " << i;
        }
        for (int i = 0; i < 20; ++i)
            scene.StepFrame(kTick);
        // The time scale belongs to the shared time manager, not to this scene's objects, so it is
        // put back before the test ends.
        GetTimeManager()->SetTimeScale(1.0f);
        EXPECT_NEAR(content->get_anchoredPosition().y, 0.0f, 0.5f);
    }

    TEST_F(ScrollRectTest, DragsStretchElasticallyOrStopAtTheEdge)
    {
        scene.StepFrame(kTick);
        const Vector2 start(150.0f, 150.0f);
        // One whole gesture from press to release. Each call starts again at the same point, so
        // the delta is measured from wherever the content stands at that moment.
        const auto dragBy = [&](Vector2 delta) {
            const Ref<ES::PointerEventData> data = Pointer(start);
            scroll->OnInitializePotentialDrag(data);
            scroll->OnBeginDrag(data);
            data->position = start + delta;
            scroll->OnDrag(data);
            scroll->OnEndDrag(data);
        };
        // Down by 40 from the top: 40 past the edge.
        dragBy(Vector2(0.0f, -40.0f));
        const float stretched = content->get_anchoredPosition().y;
        // The overshoot is 40 in a view of 100. The rubber band turns it into a smaller pull,
        // negative because the content hangs below its top edge.
        EXPECT_NEAR(stretched, -ScrollRect::RubberBand(40.0f, 100.0f), 1e-4f);
        EXPECT_GT(stretched, -40.0f);
        content->set_anchoredPosition(Vector2(0.0f, 0.0f));

        scroll->set_movementType(ScrollRect::MovementType::Clamped);
        dragBy(Vector2(0.0f, -40.0f));
        EXPECT_EQ(content->get_anchoredPosition().y, 0.0f);
        // The drag asks for 1000 but there is only 500 - 100 = 400 of travel.
        dragBy(Vector2(0.0f, 1000.0f));
        EXPECT_EQ(content->get_anchoredPosition().y, 400.0f) << "the other edge";
        // The wheel: clamped too, and its y negated.
        const Ref<ES::PointerEventData> wheel = Pointer(start);
        wheel->scrollDelta = Vector2(0.0f, 30.0f);
        scroll->OnScroll(wheel);
        // The content stood at 400, and a wheel delta of +30 takes 30 off.
        EXPECT_EQ(content->get_anchoredPosition().y, 370.0f);
        wheel->scrollDelta = Vector2(0.0f, -300.0f);
        scroll->OnScroll(wheel);
        // A delta of -300 would lead to 370 + 300 = 670, which is cut to the edge at 400.
        EXPECT_EQ(content->get_anchoredPosition().y, 400.0f);
        // Horizontal only: a vertical wheel moves it along x.
        scroll->set_vertical(false);
        // The content is exactly as wide as the view, so a clamped scroll rect would have no room
        // to show any movement along x.
        scroll->set_movementType(ScrollRect::MovementType::Unrestricted);
        wheel->scrollDelta = Vector2(0.0f, 30.0f);
        scroll->OnScroll(wheel);
        EXPECT_EQ(content->get_anchoredPosition(), Vector2(-30.0f, 400.0f));
    }

    TEST_F(ScrollRectTest, AFrameTakingNoTimeWhileDraggingLeavesTheContentFinite)
    {
        scene.StepFrame(kTick);
        const Ref<ES::PointerEventData> data = Pointer(Vector2(150.0f, 150.0f));
        scroll->OnBeginDrag(data);
        data->position = Vector2(150.0f, 170.0f);
        scroll->OnDrag(data);
        // A frame of zero length in the middle of a drag: the content has moved by 20 since the
        // last frame, and a speed taken as distance over time would divide by zero.
        scene.StepFrame(0.0);
        EXPECT_TRUE(std::isfinite(scroll->get_velocity().x) && std::isfinite(scroll->get_velocity().y));
        scroll->OnEndDrag(data);
        // The same once the drag is over, when the content moves by its own speed. The normal
        // frame after it would spread any infinity or NaN into the position.
        scene.StepFrame(0.0);
        scene.StepFrame(kTick);
        const Vector2 position = content->get_anchoredPosition();
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
        // The drag left the content at 20. The wide tolerance allows for the movement that follows
        // a release, since only a sane, finite place matters here.
        EXPECT_NEAR(position.y, 20.0f, 20.0f);
    }

    TEST_F(ScrollRectTest, NormalizedPositionsAndBarsDriveEachOther)
    {
        const Ref<Scrollbar> bar = AddBar(true);
        scroll->set_verticalScrollbar(bar);
        scene.StepFrame(kTick);
        EXPECT_FLOAT_EQ(scroll->get_verticalNormalizedPosition(), 1.0f) << "at the top";
        // The handle covers the visible share of the content, 100 / 500.
        EXPECT_FLOAT_EQ(bar->get_size(), 0.2f);
        EXPECT_FLOAT_EQ(bar->get_value(), 1.0f);

        std::int32_t* const changes = new std::int32_t(0);
        Vector2* const reported = new Vector2(-1.0f, -1.0f);
        // Added after the first frame, so that whatever the initial layout reports is not counted.
        scroll->get_onValueChanged()->AddListener(
            Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<Vector2>>([changes, reported](Vector2 value) {
                ++*changes;
                *reported = value;
            }));
        bar->set_value(0.25f);
        // A value of 0.25 leaves three quarters of the travel above the view: (1 - 0.25) * 400 =
        // 300.
        EXPECT_FLOAT_EQ(content->get_anchoredPosition().y, 300.0f);
        // The second frame would reveal a change that is reported again although nothing moved.
        scene.StepFrame(kTick);
        scene.StepFrame(kTick);
        EXPECT_EQ(*changes, 1) << "one change, reported once";
        // The pair reported is each axis's own position.
        EXPECT_EQ(*reported,
                  Vector2(scroll->get_horizontalNormalizedPosition(), scroll->get_verticalNormalizedPosition()));
        EXPECT_EQ(scroll->get_normalizedPosition(), *reported);
        EXPECT_FLOAT_EQ(reported->y, 0.25f);

        // Past the edge: not clamped, and the spring brings it back.
        scroll->set_verticalNormalizedPosition(2.0f);
        // The same formula outside its usual range: (1 - 2) * 400 = -400.
        EXPECT_FLOAT_EQ(content->get_anchoredPosition().y, -400.0f);
        for (int i = 0; i < 30; ++i)
            scene.StepFrame(kTick);
        EXPECT_NEAR(content->get_anchoredPosition().y, 0.0f, 0.5f);

        // A fling that carries it past the bottom edge stops at the edge
        // in that frame: the bar feeds its clamped value back.
        content->set_anchoredPosition(Vector2(0.0f, 390.0f));
        scene.StepFrame(kTick);
        // Left alone, the frame would move the content by about 500 * 0.8185 * 0.1 = 41, to 431.
        // The bar cannot hold a value below 0, so the content comes back to 400.
        scroll->set_velocity(Vector2(0.0f, 500.0f));
        scene.StepFrame(kTick);
        EXPECT_FLOAT_EQ(content->get_anchoredPosition().y, 400.0f);
        EXPECT_EQ(scroll->get_velocity().y, 0.0f);

        // Content that fits the view counts as view-sized, placed by its
        // pivot: 1 only once the view's bottom lies above its own.
        content->set_sizeDelta(Vector2(100.0f, 50.0f));
        // The content is 50 tall with its pivot at the top, so the missing 50 is added below it.
        // Its bottom then meets the view's bottom exactly, which does not count as above and gives
        // 0.
        content->set_anchoredPosition(Vector2(0.0f, 0.0f));
        EXPECT_EQ(scroll->get_verticalNormalizedPosition(), 0.0f);
        content->set_anchoredPosition(Vector2(0.0f, -80.0f));
        EXPECT_EQ(scroll->get_verticalNormalizedPosition(), 1.0f);

        // The view rect resolved first stays in use.
        const Ref<RectTransform> other = NewRect("other", own, Vector2(10.0f, 10.0f));
        scroll->set_viewport(other);
        EXPECT_EQ(scroll->get_viewRect(), viewport);

        // Disabled, it no longer listens to the bar.
        scroll->set_enabled(false);
        const Vector2 before = content->get_anchoredPosition();
        bar->set_value(0.5f);
        EXPECT_EQ(content->get_anchoredPosition(), before);
        delete changes;
        delete reported;
    }

    TEST_F(ScrollRectTest, AutoHidingBarsTakeRoomFromTheViewportAndShortenEachOther)
    {
        const Ref<Scrollbar> horizontal = AddBar(false);
        const Ref<Scrollbar> vertical = AddBar(true);
        scroll->set_horizontalScrollbar(horizontal);
        scroll->set_verticalScrollbar(vertical);
        scroll->set_horizontalScrollbarSpacing(2.0f);
        scroll->set_verticalScrollbarSpacing(2.0f);
        scroll->set_horizontalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
        scroll->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::AutoHideAndExpandViewport);
        // Resizes the content and runs the layout until the bars have settled. The second round
        // lets a layout pass see what the first one changed, such as a bar that was just switched
        // on.
        const auto settle = [&](Vector2 size) {
            content->set_sizeDelta(size);
            LayoutRebuilder::MarkLayoutForRebuild(own);
            // This scene's frames send no will-render notification: each
            // frame's late update is followed by the canvases' pass here.
            for (int frame = 0; frame < 2; ++frame)
            {
                scene.StepFrame(kTick);
                OrvanEngine::Canvas::SendWillRenderCanvases();
            }
        };
        struct Case
        {
            Vector2 size;
            bool horizontalShown, verticalShown;
            // Expected size deltas after settling. Each -12 is a bar's thickness of 10 plus the
            // spacing of 2.
            Vector2 viewportDelta, horizontalDelta, verticalDelta;
        };
        // The cases run in order on the same objects, so each starts from the bars the previous
        // one left. The last one follows a case with both bars shown and checks that all the room
        // is given back. In the second, the horizontal bar is shortened even though it is hidden.
        const Case kCases[] = {
            // Within 0.01 of the view: nothing to scroll.
            {Vector2(100.005f, 100.005f), false, false, Vector2(0.0f, 0.0f), Vector2(0.0f, 10.0f), Vector2(10.0f, 0.0f)},
            {Vector2(80.0f, 500.0f), false, true, Vector2(-12.0f, 0.0f), Vector2(-12.0f, 10.0f), Vector2(10.0f, 0.0f)},
            // Wider only, but the horizontal bar's room makes it taller
            // than the view too.
            {Vector2(150.0f, 95.0f), true, true, Vector2(-12.0f, -12.0f), Vector2(-12.0f, 10.0f), Vector2(10.0f, -12.0f)},
            {Vector2(80.0f, 80.0f), false, false, Vector2(0.0f, 0.0f), Vector2(0.0f, 10.0f), Vector2(10.0f, 0.0f)},
        };
        for (const Case& c : kCases)
        {
            settle(c.size);
            SCOPED_TRACE(testing::Message() << "content " << c.size.x << " x " << c.size.y);
            EXPECT_EQ(horizontal->get_gameObject()->get_activeSelf(), c.horizontalShown);
            EXPECT_EQ(vertical->get_gameObject()->get_activeSelf(), c.verticalShown);
            EXPECT_EQ(viewport->get_sizeDelta(), c.viewportDelta);
            EXPECT_EQ(RectOfBar(horizontal)->get_sizeDelta(), c.horizontalDelta);
            EXPECT_EQ(RectOfBar(vertical)->get_sizeDelta(), c.verticalDelta);
        }

        // A permanent bar is left alone; a viewport that is no child of the
        // scroll rect is not resized.
        scroll->set_verticalScrollbarVisibility(ScrollRect::ScrollbarVisibility::Permanent);
        // Hidden by hand although the content below is taller than the view. An automatic bar
        // would be switched on again.
        vertical->get_gameObject()->SetActive(false);
        // The viewport comes out of the last case with a delta of zero, so any resizing by the
        // scroll rect would show. The horizontal bar still appears, because visibility does not
        // depend on the parent.
        viewport->SetParent(root, false);
        settle(Vector2(500.0f, 500.0f));
        EXPECT_FALSE(vertical->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(horizontal->get_gameObject()->get_activeSelf());
        EXPECT_EQ(viewport->get_sizeDelta(), Vector2(0.0f, 0.0f));
    }
}
