// Auto-layout over real rectangles: marking, the rebuilder's passes, the
// priority rule, row, column and grid groups, layout elements and fitters.

#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/LayoutElements.h"
#include "Scripts/EngineUI/UI/LayoutGroups.h"
#include "Scripts/EngineUI/UI/LayoutRebuilder.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <cmath>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;

    namespace
    {
        // Puts one more fixed-size element on the rectangle; calling it again adds a second one
        // beside the first, which the priority test relies on. The fields are written directly, so
        // nothing here asks for a rebuild: callers query LayoutUtility or force a rebuild
        // afterwards.
        Ref<FixedLayoutElement> Fixed(const Ref<RectTransform>& rect, float minWidth, float preferredWidth,
                                      std::int32_t priority = 0)
        {
            const Ref<FixedLayoutElement> element = rect->get_gameObject()->AddComponent<FixedLayoutElement>();
            element->minWidth = minWidth;
            element->preferredWidth = preferredWidth;
            // A negative size means "no opinion" and is skipped by the layout queries, so these
            // elements speak for minimum and preferred width alone.
            element->flexibleWidth = -1.0f;
            element->minHeight = element->preferredHeight = element->flexibleHeight = -1.0f;
            element->priority = priority;
            return element;
        }

        // Padding is 10 left and 10 right, so a row costs 20 before any child, plus 5 between
        // neighbours. Fields are set instead of properties, so the settings take effect at the
        // rebuild the caller forces next.
        Ref<HorizontalLayoutGroup> Row(const Ref<RectTransform>& rect, bool forceExpand)
        {
            const Ref<HorizontalLayoutGroup> group = rect->get_gameObject()->AddComponent<HorizontalLayoutGroup>();
            group->m_Padding = OrvanEngine::RectOffset::New(10, 10, 0, 0);
            group->m_Spacing = 5.0f;
            group->m_ChildForceExpandWidth = forceExpand;
            group->m_ChildForceExpandHeight = false;
            return group;
        }

        // The child's left edge and width inside its parent.
        std::pair<float, float> Placement(const Ref<RectTransform>& child)
        {
            // Holds for children a group has placed: the group pins both anchors to one point on
            // the parent's left edge, so sizeDelta is the size itself and anchoredPosition is the
            // distance to the pivot. With width 100, pivot 0.5 and anchored x 60 the left edge is
            // 60 - 50 = 10.
            const float left = child->get_anchoredPosition().x - child->get_sizeDelta().x * child->get_pivot().x;
            return {left, child->get_rect().width};
        }

        // Counts only the layout queue, not the graphic one. It reads the shared registry, so
        // marks left by earlier steps count until a canvas frame has drained them.
        std::int32_t QueuedLayouts()
        {
            return CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Count();
        }
    }

    // Checks the three regimes of a row: more room than preferred, room between minimum and
    // preferred, and surplus shared out by forced expansion.
    TEST_F(LayoutTest, RowGroupPlacesChildrenByAlignmentAndFlexibility)
    {
        struct Case
        {
            float width;
            bool forceExpand;
            OrvanEngine::TextAnchor alignment;
            float firstLeft, secondLeft, childWidth;
        };
        using OrvanEngine::TextAnchor;
        // Preferred total is 225. At 300 the spare 75 shifts the row by 0, 37.5 or 75 from the
        // padding of 10, and the second child starts 100 + 5 further on. At 175 the width lies
        // halfway between 125 and 225, so each child gets 75 and alignment has nothing left to
        // move. At 400 forced expansion gives each child half of the spare 175: 100 + 87.5 =
        // 187.5, again leaving nothing to align.
        const Case cases[] = {
            {300.0f, false, TextAnchor::UpperLeft, 10.0f, 115.0f, 100.0f},
            {300.0f, false, TextAnchor::UpperCenter, 47.5f, 152.5f, 100.0f},
            {300.0f, false, TextAnchor::UpperRight, 85.0f, 190.0f, 100.0f},
            {175.0f, false, TextAnchor::UpperRight, 10.0f, 90.0f, 75.0f},
            {400.0f, true, TextAnchor::UpperCenter, 10.0f, 202.5f, 187.5f},
        };
        for (const Case& c : cases)
        {
            const Ref<RectTransform> root = NewRect("row", nullptr, Vector2(c.width, 50.0f));
            const Ref<HorizontalLayoutGroup> group = Row(root, c.forceExpand);
            group->m_ChildAlignment = c.alignment;
            const Ref<RectTransform> a = NewRect("a", root, Vector2(1.0f, 1.0f));
            const Ref<RectTransform> b = NewRect("b", root, Vector2(1.0f, 1.0f));
            Fixed(a, 50.0f, 100.0f);
            Fixed(b, 50.0f, 100.0f);
            // Runs the whole layout at once, without queue or canvas frame, so the totals and
            // placements can be read on the next line.
            LayoutRebuilder::ForceRebuildLayoutImmediate(root);
            // Minimum is 50 + 50 + 5 + 20 = 125 and preferred is 100 + 100 + 5 + 20 = 225; neither
            // depends on the row's own width, so they hold in each case.
            EXPECT_EQ(group->get_minWidth(), 125.0f);
            EXPECT_EQ(group->get_preferredWidth(), 225.0f);
            EXPECT_EQ(Placement(a), std::make_pair(c.firstLeft, c.childWidth)) << c.width << " " << int(c.alignment);
            EXPECT_EQ(Placement(b), std::make_pair(c.secondLeft, c.childWidth)) << c.width << " " << int(c.alignment);
            OrvanEngine::Object::DestroyImmediate(root->get_gameObject());
        }
        // Without children the totals are the padding alone.
        const Ref<RectTransform> empty = NewRect("empty", nullptr, Vector2(100.0f, 50.0f));
        const Ref<HorizontalLayoutGroup> group = Row(empty, false);
        LayoutRebuilder::ForceRebuildLayoutImmediate(empty);
        // Spacing belongs between children, so an empty row must neither add nor subtract it;
        // dropping one trailing gap regardless would give 15 here.
        EXPECT_EQ(group->get_minWidth(), 20.0f);
        EXPECT_EQ(group->get_preferredWidth(), 20.0f);
        EXPECT_EQ(group->get_flexibleWidth(), 0.0f);
    }

    // Queries LayoutUtility directly on one rectangle carrying several layout elements, adding or
    // changing one at a time, so each expectation depends on the elements left by the steps before
    // it.
    TEST_F(LayoutTest, PrioritiesAndIgnorersDecideWhatAGroupSees)
    {
        const Ref<RectTransform> rect = NewRect("rect", nullptr, Vector2(10.0f, 10.0f));
        Fixed(rect, -1.0f, 50.0f, 1);
        // Larger but of lower priority, so its 80 loses to 50 until the two priorities are made
        // equal below.
        const Ref<FixedLayoutElement> lower = Fixed(rect, -1.0f, 80.0f, 0);
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(rect), 50.0f) << "the higher priority wins";
        lower->priority = 1;
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(rect), 80.0f) << "equal priorities: the larger";
        // If the highest priority were taken before looking at the value, this element would
        // silence the others and the result would drop from 80 to 0.
        Fixed(rect, -1.0f, -1.0f, 2);
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(rect), 80.0f) << "a negative value does not raise the priority";
        // Gives only a minimum, at priority 1. The preferred query still finds 80, then takes the
        // larger of 120 and 80, so a rectangle does not prefer less than its minimum.
        Fixed(rect, 120.0f, -1.0f, 1);
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(rect), 120.0f) << "the larger of min and preferred";

        // A layout element overrides the other element's sizes; ignore
        // layout takes the rectangle out of its group.
        const Ref<RectTransform> text = NewRect("text", nullptr, Vector2(10.0f, 10.0f));
        Fixed(text, -1.0f, 120.0f);
        const Ref<LayoutElement> element = text->get_gameObject()->AddComponent<LayoutElement>();
        // The new layout element has no sizes set yet and reports negative ones, so the fixed 120
        // still stands.
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(text), 120.0f);
        element->set_preferredWidth(200.0f);
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(text), 200.0f);
        element->set_ignoreLayout(true);
        const Ref<RectTransform> row = NewRect("row", nullptr, Vector2(300.0f, 50.0f));
        const Ref<HorizontalLayoutGroup> group = Row(row, false);
        // The rectangle joins the row with ignoreLayout already on, so the rebuild has to leave it
        // out when the group gathers its children.
        text->SetParent(row, false);
        LayoutRebuilder::ForceRebuildLayoutImmediate(row);
        EXPECT_EQ(group->get_rectChildren()->Count(), 0);
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(text), 200.0f) << "direct queries still see it";
    }

    // A rebuild keeps each rectangle's layout components for the next one:
    // every change of them shows at the next rebuild.
    TEST_F(LayoutTest, KeptLayoutComponentsFollowEachChange)
    {
        // Same row as in the first test: two children preferring 100 each make 225, the figure
        // each undone change has to return to.
        const Ref<RectTransform> root = NewRect("row", nullptr, Vector2(300.0f, 50.0f));
        const Ref<HorizontalLayoutGroup> group = Row(root, false);
        const Ref<RectTransform> a = NewRect("a", root, Vector2(1.0f, 1.0f));
        const Ref<RectTransform> b = NewRect("b", root, Vector2(1.0f, 1.0f));
        Fixed(a, 50.0f, 100.0f);
        Fixed(b, 50.0f, 100.0f);
        // Forces a full rebuild and returns the number of children the group kept with its
        // preferred width. A stale component list shows in one of the two numbers.
        const auto rebuild = [&] {
            LayoutRebuilder::ForceRebuildLayoutImmediate(root);
            return std::make_pair(group->get_rectChildren()->Count(), group->get_preferredWidth());
        };
        EXPECT_EQ(rebuild(), std::make_pair(2, 225.0f));

        // A second element on b with higher priority: its 150 replaces the 100, giving 100 + 150 +
        // 5 + 20 = 275. The row is 300 wide, so b also gets its full 150.
        const Ref<FixedLayoutElement> wider = Fixed(b, 50.0f, 150.0f, 1);
        EXPECT_EQ(rebuild(), std::make_pair(2, 275.0f));
        EXPECT_EQ(Placement(b).second, 150.0f);
        // The component stays on the object and only its enabled state changes, so kept components
        // have to be checked for being enabled at each rebuild, not merely for being there.
        wider->set_enabled(false);
        EXPECT_EQ(rebuild(), std::make_pair(2, 225.0f));
        wider->set_enabled(true);
        EXPECT_EQ(rebuild(), std::make_pair(2, 275.0f));
        // Here the component itself goes while b lives on; a kept reference to it must no longer
        // count.
        OrvanEngine::Object::DestroyImmediate(wider);
        EXPECT_EQ(rebuild(), std::make_pair(2, 225.0f));

        const Ref<LayoutElement> ignorer = a->get_gameObject()->AddComponent<LayoutElement>();
        // An ignorer added between rebuilds changes which children the group sees, not just their
        // sizes, so the count is what is checked.
        ignorer->set_ignoreLayout(true);
        EXPECT_EQ(rebuild().first, 1);
        OrvanEngine::Object::DestroyImmediate(ignorer);
        EXPECT_EQ(rebuild(), std::make_pair(2, 225.0f));

        // With b gone one child is left and no gap: 100 + 20 = 120. Returning it to the root must
        // restore both the count and the spacing.
        b->SetParent(nullptr, false);
        EXPECT_EQ(rebuild(), std::make_pair(1, 120.0f));
        b->SetParent(root, false);
        EXPECT_EQ(rebuild(), std::make_pair(2, 225.0f));
        // The test still holds a reference to a, so the last check queries a rectangle whose
        // object is already destroyed and expects 0 instead of an old 100.
        OrvanEngine::Object::DestroyImmediate(a->get_gameObject());
        EXPECT_EQ(rebuild(), std::make_pair(1, 120.0f));
        EXPECT_EQ(LayoutUtility::GetPreferredWidth(a), 0.0f) << "a destroyed rectangle has no sizes";
    }

    // Checks where the walk up from a marked rectangle ends, and that marks ending at the same
    // root share one queue entry.
    TEST_F(LayoutTest, MarkingQueuesTheTopmostEnabledGroupOnce)
    {
        const Ref<RectTransform> top = NewRect("top", nullptr, Vector2(100.0f, 100.0f));
        const Ref<RectTransform> middle = NewRect("middle", top, Vector2(100.0f, 100.0f));
        const Ref<RectTransform> lower = NewRect("lower", middle, Vector2(100.0f, 100.0f));
        const Ref<RectTransform> leaf = NewRect("leaf", lower, Vector2(10.0f, 10.0f));
        const Ref<RectTransform> sibling = NewRect("sibling", lower, Vector2(10.0f, 10.0f));
        for (const Ref<RectTransform>& rect : {top, middle, lower})
            rect->get_gameObject()->AddComponent<VerticalLayoutGroup>();
        // Adding the groups marks layouts by itself; this frame empties the queue so that the
        // counts below come from the test's own marks.
        OrvanEngine::Canvas::SendWillRenderCanvases();
        LayoutRebuilder::MarkLayoutForRebuild(leaf);
        LayoutRebuilder::MarkLayoutForRebuild(sibling);
        ASSERT_EQ(QueuedLayouts(), 1) << "two marks in one root";
        // The queued item is a rebuilder, not the marked leaf; its transform is the root the
        // rebuild will start from, here the topmost of three nested groups.
        EXPECT_EQ(ICanvasElement::Of(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0).Get())
                      .transform(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0).Get()),
                  Ref<OrvanEngine::Transform>(top));
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_EQ(QueuedLayouts(), 0);

        // A disabled group stops the walk below it.
        middle->get_gameObject()->GetComponent<VerticalLayoutGroup>()->set_enabled(false);
        // Disabling a group marks a layout too, so the queue is drained again before the next
        // mark.
        OrvanEngine::Canvas::SendWillRenderCanvases();
        LayoutRebuilder::MarkLayoutForRebuild(leaf);
        ASSERT_EQ(QueuedLayouts(), 1);
        // The walk goes up only while each parent holds an enabled group. With middle disabled it
        // ends at lower, although top above it is still enabled.
        EXPECT_EQ(ICanvasElement::Of(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0).Get())
                      .transform(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(0).Get()),
                  Ref<OrvanEngine::Transform>(lower));
        OrvanEngine::Canvas::SendWillRenderCanvases();

        // Nothing above and no controller of its own: nothing queued.
        const Ref<RectTransform> alone = NewRect("alone", nullptr, Vector2(10.0f, 10.0f));
        LayoutRebuilder::MarkLayoutForRebuild(alone);
        EXPECT_EQ(QueuedLayouts(), 0);
        // An unchanged setting queues nothing; a change does.
        const Ref<VerticalLayoutGroup> group = lower->get_gameObject()->GetComponent<VerticalLayoutGroup>();
        // Spacing starts at 0, so this sets the value it already has. The queue was empty before,
        // so a count of 0 shows that no mark was made.
        group->set_spacing(0.0f);
        EXPECT_EQ(QueuedLayouts(), 0);
        group->set_spacing(4.0f);
        EXPECT_EQ(QueuedLayouts(), 1);
    }

    // Checks how the column and row counts follow from the constraint, then where cells land when
    // filled from another corner.
    TEST_F(LayoutTest, GridCountsColumnsAndRows)
    {
        struct Case
        {
            GridLayoutGroup::Constraint constraint;
            std::int32_t count;
            std::int32_t children;
            float width;
            float preferredWidth, minHeight;
        };
        using C = GridLayoutGroup::Constraint;
        // Cells are 100 x 100 without spacing. Flexible ignores the count: five children prefer
        // ceil(sqrt(5)) = 3 columns, so 300, but 250 holds only two, making ceil(5 / 2) = 3 rows.
        // With three fixed columns seven children need three rows and six need two, so a full last
        // row must not add another.
        const Case cases[] = {
            {C::Flexible, 2, 5, 250.0f, 300.0f, 300.0f},
            {C::FixedColumnCount, 3, 7, 300.0f, 300.0f, 300.0f},
            {C::FixedColumnCount, 3, 6, 300.0f, 300.0f, 200.0f},
        };
        for (const Case& c : cases)
        {
            const Ref<RectTransform> root = NewRect("grid", nullptr, Vector2(c.width, 400.0f));
            const Ref<GridLayoutGroup> grid = root->get_gameObject()->AddComponent<GridLayoutGroup>();
            grid->m_Constraint = c.constraint;
            grid->m_ConstraintCount = c.count;
            for (std::int32_t i = 0; i < c.children; ++i)
                NewRect("cell", root, Vector2(1.0f, 1.0f));
            LayoutRebuilder::ForceRebuildLayoutImmediate(root);
            EXPECT_EQ(grid->get_preferredWidth(), c.preferredWidth) << c.children;
            EXPECT_EQ(grid->get_minHeight(), c.minHeight) << c.children;
            OrvanEngine::Object::DestroyImmediate(root->get_gameObject());
        }
        // Lower right, horizontal: child 0 in the last column of the last
        // row, child 1 to its left.
        const Ref<RectTransform> root = NewRect("grid", nullptr, Vector2(200.0f, 200.0f));
        const Ref<GridLayoutGroup> grid = root->get_gameObject()->AddComponent<GridLayoutGroup>();
        grid->m_StartCorner = GridLayoutGroup::Corner::LowerRight;
        const Ref<RectTransform> first = NewRect("first", root, Vector2(1.0f, 1.0f));
        const Ref<RectTransform> second = NewRect("second", root, Vector2(1.0f, 1.0f));
        NewRect("third", root, Vector2(1.0f, 1.0f));
        LayoutRebuilder::ForceRebuildLayoutImmediate(root);
        EXPECT_EQ(first->get_anchoredPosition().x, 100.0f);
        EXPECT_EQ(second->get_anchoredPosition().x, 0.0f);
        // Anchored y counts downward from the top edge: the lower row begins at 100 and is 100
        // high, so its bottom edge is at -200.
        EXPECT_EQ(first->get_anchoredPosition().y, -200.0f) << "the lower row, measured from the top";
        // The setter raises the count to at least 1, since the fixed modes divide the number of
        // children by it.
        grid->set_constraintCount(0);
        EXPECT_EQ(grid->get_constraintCount(), 1);
        // No room per cell: one row.
        grid->m_CellSize = Vector2(0.0f, 100.0f);
        grid->m_StartCorner = GridLayoutGroup::Corner::UpperLeft;
        LayoutRebuilder::ForceRebuildLayoutImmediate(root);
        // A zero cell width puts no limit on the cells in a row, so all three children share one
        // row of height 100.
        EXPECT_EQ(grid->get_minHeight(), 100.0f);
        EXPECT_EQ(second->get_anchoredPosition().y, first->get_anchoredPosition().y);
    }

    // Checks fitters that size their own rectangle: to its content during a canvas frame, or to a
    // ratio as soon as a property is set.
    TEST_F(LayoutTest, FittersSizeToContentAndRatio)
    {
        const Ref<RectTransform> parent = NewRect("parent", nullptr, Vector2(400.0f, 100.0f));
        const Ref<RectTransform> fitted = NewRect("fitted", parent, Vector2(0.0f, 0.0f));
        // Stretches the rectangle across the parent's width, so sizeDelta.x becomes the difference
        // from that width: fitting to 150 inside 400 gives 150 - 400 = -250.
        fitted->set_anchorMax(Vector2(1.0f, 0.0f));
        Fixed(fitted, -1.0f, 150.0f);
        const Ref<ContentSizeFitter> fitter = fitted->get_gameObject()->AddComponent<ContentSizeFitter>();
        fitter->set_horizontalFit(ContentSizeFitter::FitMode::PreferredSize);
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_EQ(fitted->get_sizeDelta().x, -250.0f);
        EXPECT_EQ(fitted->get_sizeDelta().y, 0.0f) << "an unconstrained axis is left alone";

        struct Case
        {
            AspectRatioFitter::AspectMode mode;
            float width, height;
        };
        // At ratio 2 in a parent of 400 x 100, fitting inside is limited by height (100 x 2 = 200
        // wide), while enveloping needs the full width (400 / 2 = 200 high).
        const Case cases[] = {
            {AspectRatioFitter::AspectMode::FitInParent, 200.0f, 100.0f},
            {AspectRatioFitter::AspectMode::EnvelopeParent, 400.0f, 200.0f},
        };
        for (const Case& c : cases)
        {
            const Ref<RectTransform> rect = NewRect("aspect", parent, Vector2(10.0f, 10.0f));
            const Ref<AspectRatioFitter> aspect = rect->get_gameObject()->AddComponent<AspectRatioFitter>();
            aspect->set_aspectRatio(2.0f);
            aspect->set_aspectMode(c.mode);
            // Read with no frame in between: the ratio fitter resizes inside the setter instead of
            // waiting for the layout queue.
            EXPECT_EQ(rect->get_rect().width, c.width);
            EXPECT_EQ(rect->get_rect().height, c.height);
        }
        const Ref<RectTransform> rect = NewRect("ratio", parent, Vector2(300.0f, 10.0f));
        const Ref<AspectRatioFitter> aspect = rect->get_gameObject()->AddComponent<AspectRatioFitter>();
        aspect->set_aspectRatio(2.0f);
        aspect->set_aspectMode(AspectRatioFitter::AspectMode::WidthControlsHeight);
        // Width is the given side here: 300 / 2 = 150; the height of 10 it was made with is
        // overwritten.
        EXPECT_EQ(rect->get_rect().height, 150.0f);
        // A ratio of 0 keeps the stored value but never divides by it.
        aspect->set_aspectRatio(0.0f);
        EXPECT_EQ(aspect->get_aspectRatio(), 0.0f);
        EXPECT_TRUE(std::isfinite(rect->get_rect().height));
        // Disabling has to come before the new ratio: while enabled, a ratio of 1 would set the
        // height to 300 / 1 = 300.
        aspect->set_enabled(false);
        aspect->set_aspectRatio(1.0f);
        EXPECT_NE(rect->get_rect().height, 300.0f) << "a disabled fitter changes nothing";
    }
}
