// Widgets in a headless scene: sizes moving anchored edges, the aspect lock,
// pivots that keep the rectangle in place, rectangles set from floats, the
// drawn region and anchoring against another widget.

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Pivot = UIWidget::Pivot;

    Ref<UIWidget> AddWidget(Ref<GameObject> parent)
    {
        return LoomTools::AddChild(parent, false)->AddComponent<UIWidget>();
    }

    TEST(UIWidgetTest, CentredWidgetAnchoredOnBothSidesResizesByEvenSteps)
    {
        UiTestScene scene;
        Ref<UIWidget> frame = AddWidget(scene.panel->get_gameObject());
        frame->SetDimensions(200, 200);
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        // The frame spans -100 to 100, so insets of 50 on both sides put the edges at -50 and 50,
        // a width of 100 once the step has applied the anchors.
        w->SetAnchor(frame->get_gameObject(), 50, 50, -50, -50);
        scene.StepFrame();
        ASSERT_EQ(w->get_width(), 100);

        struct Case
        {
            std::int32_t request;
            std::int32_t width;
        };
        // The odd part of a change cannot be split between two edges.
        for (const Case& c : {Case{101, 100}, Case{103, 102}, Case{101, 100}})
        {
            // Each case starts from the width the one before it left. 103 asks for 3 more than 100
            // and gets 1 on each side, 102; 101 then asks for 1 less than 102 and drops to 100, so
            // the result stays at or below the request.
            w->set_width(c.request);
            EXPECT_EQ(w->get_width(), c.width) << c.request;
            // A width that had not been written back into the anchor offsets would be undone here,
            // when the anchors are applied again.
            scene.StepFrame();
            EXPECT_EQ(w->get_width(), c.width) << "anchors keep the new edges after " << c.request;
            EXPECT_EQ(w->get_cachedTransform()->get_localPosition().x, 0.0f);
        }
        // The left column moves only the right edge.
        w->set_rawPivot(Pivot::Left);
        // The rectangle runs from -50 to 50. With the pivot on the left column the transform has
        // to stand on the left edge, so it moves to -50 to keep the rectangle where the anchors
        // hold it.
        w->get_cachedTransform()->set_localPosition(Vector3(-50.0f, 0.0f, 0.0f));
        w->set_width(105);
        EXPECT_EQ(w->get_width(), 105);
        scene.StepFrame();
        EXPECT_EQ(w->get_width(), 105);
        // All 5 units went to the right edge: its offset goes from -50 to -45 while the left one
        // stays at 50.
        EXPECT_EQ(w->leftAnchor->absolute, 50);
        EXPECT_EQ(w->rightAnchor->absolute, -45);
    }

    TEST(UIWidgetTest, AspectLockAndMinimumSize)
    {
        UiTestScene scene;
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        w->keepAspectRatio = UIWidget::AspectRatioSource::BasedOnHeight;
        w->aspectRatio = 2.0f;
        // A new widget is 100 by 100. With the height in charge the request for 30 is dropped, and
        // the width is not recomputed to 200 at this point either.
        w->set_width(30);
        EXPECT_EQ(w->get_width(), 100) << "width follows height";
        // The height of 40 is taken and the width becomes 40 * 2 = 80; the 50 asked for is
        // ignored.
        w->SetDimensions(50, 40);
        EXPECT_EQ(w->get_width(), 80);
        EXPECT_EQ(w->get_height(), 40);

        w->keepAspectRatio = UIWidget::AspectRatioSource::Free;
        w->set_height(1);
        EXPECT_EQ(w->get_height(), 2);
        // In free mode the ratio follows the size, and it uses the height after the minimum was
        // applied: 80 / 2 = 40, not 80 / 1.
        EXPECT_EQ(w->aspectRatio, 40.0f);
    }

    TEST(UIWidgetTest, SetRectRoundsToWholePixelsAndKeepsCentredSizesEven)
    {
        UiTestScene scene;
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        // The middle of this rectangle is (50.5, 25.5). Both halves round up, to 51 and 26, where
        // rounding halves to even would give 50 for x. The odd sizes drop by one so that the
        // centred edges fall on whole units.
        w->SetRect(0.0f, 0.0f, 101.0f, 51.0f);
        EXPECT_EQ(w->get_width(), 100);
        EXPECT_EQ(w->get_height(), 50);
        const Vector3 pos = w->get_cachedTransform()->get_localPosition();
        EXPECT_EQ(pos.x, 51.0f);
        EXPECT_EQ(pos.y, 26.0f);

        w->set_rawPivot(Pivot::BottomLeft);
        // A corner pivot needs no even size, so 31 is kept. The height of 1 is still raised to the
        // minimum of 2.
        w->SetRect(10.0f, 20.0f, 31.0f, 1.0f);
        EXPECT_EQ(w->get_width(), 31);
        EXPECT_EQ(w->get_height(), 2);
        EXPECT_EQ(w->get_cachedTransform()->get_localPosition().x, 10.0f);
    }

    TEST(UIWidgetTest, PivotChangeKeepsTheRectangleOnScreenAndCornersFollowIt)
    {
        UiTestScene scene;
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        w->SetDimensions(100, 60);
        w->get_cachedTransform()->set_localPosition(Vector3(10.0f, 20.0f, 3.0f));
        const Ref<Transform> parent = w->get_cachedTransform()->get_parent();
        // Corners come in world space; in the parent's space they are in the same units as the
        // local position. Corner 0 is the bottom left, here (-40, -10).
        const Vector3 before = parent->InverseTransformPoint(w->get_worldCorners()[0]);

        // The transform moves to the top right corner, half a size away from the old centre: 10 +
        // 50 = 60 and 20 + 30 = 50. The depth must not change.
        w->set_pivot(Pivot::TopRight);
        const Vector3 pos = w->get_cachedTransform()->get_localPosition();
        EXPECT_EQ(pos.x, 60.0f);
        EXPECT_EQ(pos.y, 50.0f);
        EXPECT_EQ(pos.z, 3.0f);
        const Vector3 after = parent->InverseTransformPoint(w->get_worldCorners()[0]);
        EXPECT_NEAR(after.x, before.x, 1e-3f);
        EXPECT_NEAR(after.y, before.y, 1e-3f);

        // Local corners are measured from the pivot, so the top right corner is now the origin and
        // the bottom left lies a full size below and to the left of it.
        const UIAnchoredRect::Corners local = w->get_localCorners();
        EXPECT_EQ(local[0], Vector3(-100.0f, -60.0f, 0.0f));
        EXPECT_EQ(local[2], Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(w->get_localSize(), Vector2(100.0f, 60.0f));
    }

    TEST(UIWidgetTest, DrawRegionNarrowsTheDrawnArea)
    {
        UiTestScene scene;
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        EXPECT_EQ(w->get_drawingDimensions(), Vector4(-50.0f, -50.0f, 50.0f, 50.0f));
        // The region is left, bottom, right and top as fractions of the rectangle. A right side of
        // 0.5 ends the drawn area at -50 + 0.5 * 100 = 0.
        w->set_drawRegion(Vector4(0.0f, 0.0f, 0.5f, 1.0f));
        EXPECT_EQ(w->get_drawingDimensions(), Vector4(-50.0f, -50.0f, 0.0f, 50.0f));
    }

    TEST(UIWidgetTest, AnchoringOneEdgeKeepsTheSizeAndSidesFollowTheTarget)
    {
        UiTestScene scene;
        Ref<UIWidget> frame = AddWidget(scene.panel->get_gameObject());
        frame->SetDimensions(200, 100);
        Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
        w->SetDimensions(40, 20);
        w->leftAnchor->target = frame->get_cachedTransform();
        // Relative 1 is the frame's right side, and 10 more puts the left edge at 110. The right
        // edge has no target, so the width of 40 has to be carried along.
        w->leftAnchor->Set(1.0f, 10.0f);
        w->ResetAnchors();
        scene.StepFrame();
        EXPECT_EQ(w->get_width(), 40);
        EXPECT_EQ(w->get_height(), 20);
        // The frame's right side is at 100; the centre sits half a width on.
        EXPECT_EQ(w->get_cachedTransform()->get_localPosition().x, 130.0f);

        // Sides are the middles of the edges, given in the space of the transform passed in: entry
        // 0 is the left one and entry 1 the top one.
        const UIAnchoredRect::Corners sides = frame->GetSides(frame->get_cachedTransform()->get_parent());
        EXPECT_EQ(sides[0], Vector3(-100.0f, 0.0f, 0.0f));
        EXPECT_EQ(sides[1], Vector3(0.0f, 50.0f, 0.0f));
    }
}
