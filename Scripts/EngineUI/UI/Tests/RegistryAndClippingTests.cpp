// The rebuild registry's frame and the rectangular masks over real
// rectangles and canvases.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Math/Matrix4x4.h"
#include "Scripts/EngineApi/Math/Quaternion.h"
#include "Scripts/EngineApi/UI/Canvas.h"
#include "Scripts/EngineUI/UI/Image.h"
#include "Scripts/EngineUI/UI/Tests/LayoutTestSupport.h"

#include <cstring>

namespace EngineUITests
{
    using namespace OrvanEngine::UI;
    using Strings = std::vector<std::string>;

    namespace
    {
        // The object's name is what shows up in the recorded events, so each element in a test
        // gets its own.
        Ref<QueuedElement> Element(const char* name, const Ref<RectTransform>& parent)
        {
            return LayoutTest::NewRect(name, parent, Vector2(10.0f, 10.0f))->get_gameObject()->AddComponent<QueuedElement>();
        }
        // The registry's queues take the element interface, not the component. Separate calls for
        // one component must count as the same element, which the refused second registration
        // below depends on.
        Ref<ICanvasElement> As(const Ref<QueuedElement>& element) { return CanvasUpdateRegistry::AsElement(element.Get()); }
    }

    // Checks the order within the layout half of a canvas frame: each stage goes through the whole
    // queue before the next begins, and completion follows the last stage.
    TEST_F(LayoutTest, LayoutStagesRunParentsFirstAndOncePerStage)
    {
        const Ref<QueuedElement> parent = Element("parent", nullptr);
        const Ref<QueuedElement> child = Element("child", parent->GetComponent<RectTransform>());
        const Ref<QueuedElement> late = Element("late", nullptr);
        // The late element joins while stage 0 is still running. It must be picked up in that same
        // stage, so the queue's length has to be read afresh as the loop goes on.
        child->registerDuringPrelayout = late;
        // Registered child first on purpose: the queue is sorted by depth in the hierarchy before
        // the stages, which puts the parent ahead.
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(As(child));
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(As(parent));
        EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(As(child))) << "already queued";
        OrvanEngine::Canvas::SendWillRenderCanvases();
        // The numbers are the stages. Late has no parent, so another sort would move it ahead of
        // child; it stays last in stages 1 and 2 because sorting happens once, before stage 0.
        EXPECT_EQ(Events(), (Strings{"parent:0", "child:0", "late:0", "parent:1", "child:1", "late:1", "parent:2",
                                     "child:2", "late:2", "parent:layout done", "child:layout done", "late:layout done"}));
        Events().clear();
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_TRUE(Events().empty()) << "the queues are empty after a frame";
    }

    // Checks the graphic half of the frame, stages 3 and 4, with one element that throws, one that
    // tries to queue itself again during its rebuild, and one destroyed while queued.
    TEST_F(LayoutTest, GraphicStagesRefuseRequeueingAndLogFailuresOnce)
    {
        const Ref<QueuedElement> failing = Element("failing", nullptr);
        failing->throws = true;
        const Ref<QueuedElement> again = Element("again", nullptr);
        again->registerGraphicAgain = true;
        const Ref<QueuedElement> destroyed = Element("destroyed", nullptr);
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(As(failing));
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(As(again));
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(As(destroyed));
        // Destroys only the component, after it was queued, so the registry still holds an entry
        // whose element is dead when the frame starts.
        OrvanEngine::Object::DestroyImmediate(destroyed);
        // Opened after the setup, so that only messages from the frame itself are counted.
        ScopedLogCapture log;
        OrvanEngine::Canvas::SendWillRenderCanvases();
        // The destroyed one is completed while the queue is cleaned.
        EXPECT_EQ(Events(), (Strings{"(destroyed):graphic done", "failing:3", "again:3", "refused", "failing:4", "again:4",
                                     "failing:graphic done", "again:graphic done"}));
        const auto messages = log.GetMessages();
        // Two failures, one each for stages 3 and 4, and one refusal make three; the loop tells
        // them apart by text, the refusal by the element's name.
        ASSERT_EQ(messages.size(), 3u);
        std::size_t failures = 0;
        std::size_t refusals = 0;
        for (const std::string& message : messages)
        {
            failures += message.find("rebuild failed") != std::string::npos;
            refusals += message.find("again") != std::string::npos;
        }
        EXPECT_EQ(failures, 2u) << "one per stage";
        EXPECT_EQ(refusals, 1u);
    }

    // The element was queued for layout alone, yet removal reports completion for both halves, so
    // an element must accept a completion call with no rebuild before it.
    TEST_F(LayoutTest, UnregisteringCompletesTheElement)
    {
        const Ref<QueuedElement> element = Element("element", nullptr);
        CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(As(element));
        CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(As(element));
        EXPECT_EQ(Events(), (Strings{"element:layout done", "element:graphic done"}));
        Events().clear();
        OrvanEngine::Canvas::SendWillRenderCanvases();
        EXPECT_TRUE(Events().empty());
    }

    TEST_F(LayoutTest, RectIntersectionsAndTheEmptyCanvasRect)
    {
        // The overlap runs from x = max(0, 10) to min(10, 20), both 10: a width of 0 is still a
        // valid result and keeps its height of 10.
        const Rect touching = Clipping::RectIntersect(Rect(0, 0, 10, 10), Rect(10, 0, 10, 10));
        EXPECT_EQ(touching.width, 0.0f);
        EXPECT_EQ(touching.height, 10.0f);
        // Here the left edge would be 20 and the right edge 10; such a negative extent becomes the
        // zero rectangle instead of an inverted one.
        const Rect disjoint = Clipping::RectIntersect(Rect(0, 0, 10, 10), Rect(20, 20, 10, 10));
        EXPECT_EQ(disjoint.width + disjoint.height + disjoint.x + disjoint.y, 0.0f);
        const Ref<RectTransform> rect = NewRect("rect", nullptr, Vector2(10.0f, 10.0f));
        const Rect none = RectangularVertexClipper::New()->GetCanvasRect(rect, nullptr);
        EXPECT_EQ(none.width, 0.0f);
        const Ref<RectMask2D> mask = rect->get_gameObject()->AddComponent<RectMask2D>();
        // Enabling the mask has already registered it, so this is a duplicate, and the null after
        // it is dropped: one clipper remains.
        ClipperRegistry::Register(ClipperRegistry::AsClipper(mask.Get()));
        ClipperRegistry::Register(nullptr);
        EXPECT_EQ(ClipperRegistry::get_instance()->m_Clippers->get_Count(), 1);
    }

    namespace
    {
        // References into one nested hierarchy, so a test can move or disable either mask and read
        // what the target was handed.
        struct ClipScene
        {
            Ref<RectTransform> root;
            Ref<RectMask2D> outer;
            Ref<RectMask2D> inner;
            Ref<ClipTarget> target;
        };
        // A canvas of 200 x 200 holding an outer mask (0, 0)-(100, 100) and,
        // inside it, an inner mask at (50, 50) of size innerSize with a
        // target.
        ClipScene BuildClipScene(Vector2 innerOffset, Vector2 innerSize)
        {
            ClipScene s;
            s.root = LayoutTest::NewRect("canvas", nullptr, Vector2(200.0f, 200.0f));
            // The canvas comes before the masks because clip rectangles are expressed in the space
            // of the outermost canvas.
            s.root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            const Ref<RectTransform> outerRect = LayoutTest::NewRect("outer", s.root, Vector2(100.0f, 100.0f));
            s.outer = outerRect->get_gameObject()->AddComponent<RectMask2D>();
            const Ref<RectTransform> innerRect = LayoutTest::NewRect("inner", outerRect, innerSize);
            innerRect->set_anchoredPosition(innerOffset);
            s.inner = innerRect->get_gameObject()->AddComponent<RectMask2D>();
            const Ref<RectTransform> targetRect = LayoutTest::NewRect("target", innerRect, Vector2(10.0f, 10.0f));
            // Added last: the target looks for its mask when it is enabled, so both masks must
            // already be in place above it.
            s.target = targetRect->get_gameObject()->AddComponent<ClipTarget>();
            return s;
        }
    }

    // Follows one target through overlapping masks, disjoint masks, and the loss of first the
    // inner and then the outer mask.
    TEST_F(LayoutTest, NestedMasksIntersectAndDisjointOnesCull)
    {
        ClipScene s = BuildClipScene(Vector2(50.0f, 50.0f), Vector2(100.0f, 100.0f));
        EXPECT_EQ(s.target->mask, s.inner) << "the nearest mask";
        ClipperRegistry::Cull();
        EXPECT_TRUE(s.target->clipping);
        // Outer covers 0 to 100 and inner 50 to 150 on both axes, so the target gets the common
        // part: from 50, size 50.
        EXPECT_EQ(s.target->clip.x, 50.0f);
        EXPECT_EQ(s.target->clip.y, 50.0f);
        EXPECT_EQ(s.target->clip.width, 50.0f);
        EXPECT_EQ(s.target->clip.height, 50.0f);
        EXPECT_FALSE(s.target->culled);

        // Inner now covers 150 to 250, clear of outer. The target is handed an invalid rectangle,
        // which turns clipping off, and is culled instead.
        s.inner->get_rectTransform()->set_anchoredPosition(Vector2(150.0f, 150.0f));
        ClipperRegistry::Cull();
        EXPECT_FALSE(s.target->clipping);
        EXPECT_TRUE(s.target->culled);

        // Disabling the mask turns the target's clipping off and un-culls it.
        s.inner->set_enabled(false);
        // No Cull runs between disabling and these checks: finding the next mask and lifting the
        // cull both happen while the mask is being disabled.
        EXPECT_EQ(s.target->mask, s.outer);
        EXPECT_FALSE(s.target->culled);
        s.outer->set_enabled(false);
        EXPECT_EQ(s.target->mask, nullptr);
        EXPECT_FALSE(s.target->clipping);
    }

    // An overriding canvas ends the search for masks upward, both for a mask looking for outer
    // masks and for a target looking for its own.
    TEST_F(LayoutTest, AnOverrideSortingCanvasCutsTheOuterMaskOff)
    {
        ClipScene s = BuildClipScene(Vector2(50.0f, 50.0f), Vector2(100.0f, 100.0f));
        const Ref<OrvanEngine::Canvas> nested = s.inner->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
        nested->set_overrideSorting(true);
        // Called directly so that the mask drops what it had worked out about its canvas and outer
        // masks and looks them up again in the Cull below.
        s.inner->OnCanvasHierarchyChanged();
        ClipperRegistry::Cull();
        // The inner mask alone: its own rectangle in the outermost canvas.
        EXPECT_EQ(s.target->clip.width, 100.0f);
        EXPECT_EQ(s.target->clip.x, 50.0f);

        // Between a target and its nearest mask, the canvas leaves the
        // target unmasked.
        const Ref<RectTransform> loose = NewRect("loose", s.outer->get_rectTransform(), Vector2(10.0f, 10.0f));
        loose->get_gameObject()->AddComponent<OrvanEngine::Canvas>()->set_overrideSorting(true);
        const Ref<RectTransform> cut = NewRect("cut", loose, Vector2(5.0f, 5.0f));
        // The canvas on loose sits between cut and the outer mask, so the walk up ends before
        // reaching that mask.
        EXPECT_EQ(cut->get_gameObject()->AddComponent<ClipTarget>()->mask, nullptr);
        // A mask on the target's own object does not clip it.
        const Ref<RectTransform> own = NewRect("own", s.root, Vector2(5.0f, 5.0f));
        own->get_gameObject()->AddComponent<RectMask2D>();
        // The parent is the canvas root, which has no mask above it, so null can only mean that
        // the mask on the same object was passed over.
        EXPECT_EQ(own->get_gameObject()->AddComponent<ClipTarget>()->mask, nullptr);
    }

    namespace
    {
        // Image rows under a mask in a turned, scaled and moved root canvas;
        // every third row sits in a nested, scaled canvas, and the rows are
        // listed with the mask in an order that switches between the two.
        struct RowScene
        {
            Ref<RectTransform> root;
            Ref<RectMask2D> mask;
            std::vector<Ref<Image>> rows;
        };
        RowScene BuildRowScene()
        {
            RowScene s;
            s.root = LayoutTest::NewRect("canvas", nullptr, Vector2(300.0f, 300.0f));
            s.root->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            // Uneven scale, rotation and offset make the matrices round, so a different order of
            // multiplication would show in the last bits.
            s.root->set_position(OrvanEngine::Vector3(12.3f, -7.7f, 0.1f));
            s.root->set_rotation(OrvanEngine::Quaternion::Euler(0.0f, 0.0f, 23.0f));
            s.root->set_localScale(OrvanEngine::Vector3(1.3f, 0.7f, 1.0f));
            const Ref<RectTransform> maskRect = LayoutTest::NewRect("mask", s.root, Vector2(120.0f, 90.0f));
            s.mask = maskRect->get_gameObject()->AddComponent<RectMask2D>();
            const Ref<RectTransform> nested = LayoutTest::NewRect("nested", maskRect, Vector2(60.0f, 60.0f));
            // This canvas does not override sorting, so the mask still reaches the rows below it
            // and their root canvas is the same as for the other rows.
            nested->get_gameObject()->AddComponent<OrvanEngine::Canvas>();
            nested->set_localScale(OrvanEngine::Vector3(0.9f, 1.1f, 1.0f));
            nested->set_anchoredPosition(Vector2(3.3f, -4.1f));
            for (int i = 0; i < 24; ++i)
            {
                // Rows 2, 5, 8 and so on to 23 go into the nested canvas, so consecutive rows keep
                // changing canvas.
                const Ref<RectTransform> parent = i % 3 == 2 ? nested : maskRect;
                const Ref<RectTransform> row =
                    LayoutTest::NewRect("row", parent, Vector2(10.0f + 0.37f * float(i), 7.0f + 0.11f * float(i)));
                row->get_gameObject()->AddComponent<OrvanEngine::CanvasRenderer>();
                s.rows.push_back(row->get_gameObject()->AddComponent<Image>());
                // Set after the renderer is there, so that the renderer has moved.
                row->set_pivot(Vector2(0.1f * float(i % 7), 0.3f));
                row->set_anchoredPosition(Vector2(9.1f * float(i % 5) - 20.0f, 4.7f * float(i) - 50.0f));
                row->set_localRotation(OrvanEngine::Quaternion::Euler(0.0f, 0.0f, 7.0f * float(i)));
                // The y scale falls to 1 - 0.02 x 23 = 0.54 and stays positive, so the rows are
                // turned and stretched but not mirrored.
                row->set_localScale(OrvanEngine::Vector3(1.0f + 0.05f * float(i), 1.0f - 0.02f * float(i), 1.0f));
            }
            return s;
        }

        // The rectangle as the corners' own walk makes it: all four local
        // corners, each carried by the row's matrix and then the root's.
        Rect CornersRect(const Ref<Image>& row)
        {
            auto corners = Scripting::ArrayRef<OrvanEngine::Vector3>::New(4);
            row->get_rectTransform()->GetLocalCorners(corners);
            const OrvanEngine::Matrix4x4 toWorld = row->get_rectTransform()->get_localToWorldMatrix();
            const OrvanEngine::Matrix4x4 toRoot =
                row->get_canvas()->get_rootCanvas()->get_transform()->get_worldToLocalMatrix();
            // Carries each corner through two separate products. Multiplying the matrices first
            // would round differently and break the bitwise comparison.
            for (int i = 0; i < 4; ++i)
                corners[i] = toRoot.MultiplyPoint3x4(toWorld.MultiplyPoint3x4(corners[i]));
            // Corners 0 and 2 are lower left and upper right before turning. Row 21 is turned by
            // 147 degrees, so its second corner ends up left of the first and the width is
            // negative; users of this rectangle must allow for that.
            return Rect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
        }

        // Compares bytes instead of values, so one differing last bit, or 0 against -0, counts as
        // a difference.
        bool SameBits(const Rect& a, const Rect& b) { return std::memcmp(&a, &b, sizeof(Rect)) == 0; }
    }

    // Checks that the root matrix kept for a pass gives the very bits that each row would work out
    // alone, then that a real pass culls by those rectangles.
    TEST_F(LayoutTest, RowsOfOnePassShareTheRootMatrixBitForBit)
    {
        RowScene s = BuildRowScene();
        // One object for the whole loop: the root's matrix found for one row is available to the
        // rows after it, including those whose own canvas is the nested one.
        MaskableGraphic::RootCanvasSpace space;
        for (std::size_t i = 0; i < s.rows.size(); ++i)
        {
            const Rect expected = CornersRect(s.rows[i]);
            EXPECT_TRUE(SameBits(s.rows[i]->get_rootCanvasRect(), expected)) << "row " << i;
            EXPECT_TRUE(SameBits(s.rows[i]->RootCanvasRect(&space), expected)) << "row " << i << " in a pass";
        }

        // The pass culls each row as its own rectangle says.
        for (const Ref<Image>& row : s.rows)
            ASSERT_TRUE(row->get_canvasRenderer()->get_hasMoved());
        ClipperRegistry::Cull();
        // The clip rectangle the pass has just used, read from the mask so that the expectation
        // does not work it out a second way.
        const Rect clip = s.mask->m_LastClipRectCanvasSpace;
        int culled = 0;
        for (std::size_t i = 0; i < s.rows.size(); ++i)
        {
            // The flag lets Overlaps accept rectangles of negative width or height, which the
            // turned rows have.
            const bool outside = !clip.Overlaps(CornersRect(s.rows[i]), true);
            culled += outside;
            EXPECT_EQ(s.rows[i]->get_canvasRenderer()->get_cull(), outside) << "row " << i;
        }
        // Both outcomes have to occur; with all rows inside or all outside, the loop above would
        // pass without telling the rows apart.
        EXPECT_GT(culled, 0);
        EXPECT_LT(culled, int(s.rows.size()));
    }

    // The root's matrix is shared between the rows of a pass, so it must be refreshed when code
    // run by an earlier row moves the root.
    TEST_F(LayoutTest, ACullListenerMovingTheRootCanvasIsSeenByTheRowsAfterIt)
    {
        RowScene s = BuildRowScene();
        // The first row listed lies outside; every other row inside.
        s.rows[0]->get_rectTransform()->set_anchoredPosition(Vector2(900.0f, 900.0f));
        for (std::size_t i = 1; i < s.rows.size(); ++i)
            s.rows[i]->get_rectTransform()->set_anchoredPosition(Vector2(0.0f, 0.0f));
        const Ref<RectTransform> root = s.root;
        // Row 0 lies far outside, so its cull state changes and this runs in the middle of the
        // pass. Moving the root carries the rows along, so their place within the canvas stays the
        // same.
        s.rows[0]->get_onCullStateChanged()->AddListener(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<bool>>(
            [root](bool) { root->set_position(root->get_position() + OrvanEngine::Vector3(5000.0f, 3000.0f, 0.0f)); }));
        for (const Ref<Image>& row : s.rows)
            ASSERT_TRUE(row->get_canvasRenderer()->get_hasMoved());
        ClipperRegistry::Cull();
        EXPECT_TRUE(s.rows[0]->get_canvasRenderer()->get_cull());
        // With the old root matrix the moved rows would appear thousands of units away and be
        // culled; staying visible shows that the new one was used.
        for (std::size_t i = 1; i < s.rows.size(); ++i)
            EXPECT_FALSE(s.rows[i]->get_canvasRenderer()->get_cull()) << "row " << i;
    }

    // Each way of running code during a pass gets its own scene, and the same row 5 is moved out
    // by it.
    TEST_F(LayoutTest, ARowMovedOutByCodeRunBetweenItsTwoVisitsIsCulled)
    {
        // The rows are foreseen to stay as they are while their rectangle is
        // handed over; code that runs before their Cull may move them out: a
        // listener of an earlier row's cull change, that row's dirty
        // callback, another kind of target handed its rectangle after them.
        enum class Mover
        {
            Listener,
            DirtyCallback,
            OtherTarget
        };
        for (const Mover mover : {Mover::Listener, Mover::DirtyCallback, Mover::OtherTarget})
        {
            SCOPED_TRACE(int(mover));
            // Built anew for each mover, since the last one left row 5 outside and its callbacks
            // attached.
            RowScene s = BuildRowScene();
            for (std::size_t i = 0; i < s.rows.size(); ++i)
                s.rows[i]->get_rectTransform()->set_anchoredPosition(Vector2(0.0f, 0.0f));
            // The first row's cull changes when its code is to run.
            const bool firstCulled = mover != Mover::OtherTarget;
            if (firstCulled)
                s.rows[0]->get_rectTransform()->set_anchoredPosition(Vector2(900.0f, 900.0f));
            // Row 5 comes after row 0, whose callbacks move it, and sits in the nested canvas.
            const Ref<RectTransform> moved = s.rows[5]->get_rectTransform();
            // Captures the reference by value, so the delegates made from it keep working without
            // the local variable.
            const auto moveOut = [moved] { moved->set_anchoredPosition(Vector2(900.0f, 900.0f)); };
            if (mover == Mover::Listener)
                s.rows[0]->get_onCullStateChanged()->AddListener(
                    Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<bool>>([moveOut](bool) { moveOut(); }));
            else if (mover == Mover::DirtyCallback)
                s.rows[0]->RegisterDirtyVerticesCallback(Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<>>(moveOut));
            else
            {
                const Ref<RectTransform> other = NewRect("other", s.mask->get_rectTransform(), Vector2(5.0f, 5.0f));
                const Ref<ClipTarget> target = other->get_gameObject()->AddComponent<ClipTarget>();
                // Without this mask the target would not be handed a rectangle in the pass, and
                // the mover would not run at all.
                ASSERT_EQ(target->mask, s.mask);
                target->onClipRect =
                    Scripting::NewClosureDelegate<OrvanEngine::OrvanAction<bool>>([moveOut](bool) { moveOut(); });
            }
            ClipperRegistry::Cull();
            // Row 5 must be culled for each mover; row 0 only in the two cases where it was placed
            // outside. A decision kept from before the move would leave row 5 visible.
            for (std::size_t i = 0; i < s.rows.size(); ++i)
                EXPECT_EQ(s.rows[i]->get_canvasRenderer()->get_cull(), (firstCulled && i == 0) || i == 5) << "row " << i;
        }
    }
}
