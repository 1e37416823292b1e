// The scroll view over a clipped list of 20 rows 200 x 40 in a 200 x 200
// window, dragged by fingers through the rows' forwarders; its restriction,
// bars and the forwarder's choice of view.

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/Tests/HandlerScripts.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using OrvanEngine::Vector4;

namespace
{
    // Builds the clipped list, drags it by its first row and counts the view's stop notifications.
    // Build must run before the drag helpers, which use the objects it makes.
    class ScrollViewTest : public EventCameraTest
    {
    protected:
        // The window is centred on the screen; the rows hang from its top
        // edge, so the list starts at its top.
        void Build(int rows, UIScrollView::DragEffect effect = UIScrollView::DragEffect::MomentumAndSpring)
        {
            window = LoomTools::AddChild(scene.panel->get_gameObject(), false);
            panel = window->AddComponent<UIPanel>();
            panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
            panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 200.0f, 200.0f));
            panel->set_clipSoftness(Vector2(0.0f, 0.0f));
            view = window->AddComponent<UIScrollView>();
            view->movement = UIScrollView::Movement::Vertical;
            view->dragEffect = effect;
            view->smoothDragStart = false;
            for (int i = 0; i < rows; ++i)
            {
                const std::string name = "Row" + std::to_string(i);
                // Row i is centred at 80 - 40 i: row 0 spans 100 to 60 and touches the window's
                // top edge, and row 19 ends at -700. Twenty rows therefore make 800 units of
                // content, 600 more than the window shows.
                Ref<UIWidget> row = Button(name.c_str(), 0.0f, 80.0f - 40.0f * float(i), 1 + i, 200, 40, window);
                row->get_gameObject()->AddComponent<UIDragScrollView>();
                if (i == 0)
                    first = row->get_gameObject();
            }
            view->onStoppedMoving = Scripting::NewClosureDelegate<UIScrollView::OnDragNotification>([this] { ++stops; });
            scene.StepFrame();
        }

        // A finger pressing the first row and moving it by the given UI
        // units, one move a frame.
        void DragFirstRow(std::initializer_list<float> ys)
        {
            // Both points are measured before the press, because the row moves with the content.
            // The difference is the screen height of one UI unit, so the offsets can be given in
            // UI units.
            const Vector2 start = ScreenOf(first);
            const float unit = ScreenOf(first, 0.0f, 1.0f).y - start.y;
            fingers.Down(1, start.x, start.y);
            fingers.Frame();
            // Offsets count from the press, not from the previous move: {30, 60} ends 60 units up
            // after two moves of 30.
            for (float y : ys)
            {
                fingers.Move(1, start.x, start.y + y * unit);
                fingers.Frame();
            }
            lastY = start.y + (ys.size() > 0 ? *(ys.end() - 1) : 0.0f) * unit;
            lastX = start.x;
        }

        void Release()
        {
            fingers.Up(1, lastX, lastY);
            fingers.Frame();
        }

        // The view scrolls by moving the window object itself, so its local y is the scroll
        // distance: 0 at the top of the list, positive further down it.
        float ContentY() { return window->get_transform()->get_localPosition().y; }

        // The bar is returned unattached: the caller assigns it to the view and, where the bar's
        // own start matters, steps a frame first.
        Ref<UIScrollBar> Bar(const char* name, float y)
        {
            Ref<UIWidget> bg = Button(name, 300.0f, y, 50, 200, 20);
            Ref<UIWidget> fg = LoomTools::AddWidgetChild<SolidQuadWidget>(bg->get_gameObject(), 51);
            fg->SetDimensions(200, 20);
            Ref<UIScrollBar> bar = bg->get_gameObject()->AddComponent<UIScrollBar>();
            bar->mBG = bg;
            bar->mFG = fg;
            return bar;
        }

        GameObjectRef window;
        GameObjectRef first;
        Ref<UIPanel> panel;
        Ref<UIScrollView> view;
        int stops = 0;
        float lastX = 0.0f, lastY = 0.0f;
    };
}

TEST_F(ScrollViewTest, ADragMovesTheContentAndTheClipOffsetThenItGlidesAndStopsOnce)
{
    Build(20);
    DragFirstRow({30.0f, 60.0f});
    EXPECT_NEAR(ContentY(), 60.0f, 1e-3f);
    EXPECT_NEAR(panel->get_clipOffset().y, -60.0f, 1e-3f) << "the window stays on screen";
    EXPECT_TRUE(view->get_isDragging());
    Release();
    const float released = ContentY();
    for (int i = 0; i < 10; ++i)
        fingers.Frame();
    EXPECT_GT(ContentY(), released) << "momentum carries it on";
    EXPECT_NEAR(ContentY() + panel->get_clipOffset().y, 0.0f, 1e-3f);
    // The wait ends at the first notification or after 300 frames; the ten frames that follow
    // would expose a second one.
    for (int i = 0; i < 300 && stops == 0; ++i)
        fingers.Frame();
    for (int i = 0; i < 10; ++i)
        fingers.Frame();
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(view->get_isDragging());
}

TEST_F(ScrollViewTest, PastTheEndEdgeResistanceHalvesMovesAndReleaseSpringsBack)
{
    Build(20);
    // The list starts at its top, so a downward drag leaves the bounds at once. Resistance depends
    // on where the content stood before each move, not on where the move ends.
    DragFirstRow({-60.0f, -80.0f});
    EXPECT_NEAR(ContentY(), -70.0f, 1e-3f) << "60 in full, then 20 more while 60 out: 10";
    Release();
    Ref<SpringPanel> sp = window->GetComponent<SpringPanel>();
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(sp->get_enabled());
    EXPECT_EQ(sp->strength, 8.0f);
    EXPECT_EQ(sp->target.y, 0.0f) << "the rounded in-bounds position";
    for (int i = 0; i < 300 && stops == 0; ++i)
        fingers.Frame();
    EXPECT_EQ(ContentY(), 0.0f);
    EXPECT_EQ(stops, 1) << "the rest waits for the spring";
}

TEST_F(ScrollViewTest, WithMomentumOnlyTheContentIsKeptInAtOnceAndThatAxisStops)
{
    // Without the spring effect the content is put back during the drag itself, so the release has
    // nothing to return from and adds no SpringPanel.
    Build(20, UIScrollView::DragEffect::Momentum);
    DragFirstRow({-60.0f});
    EXPECT_NEAR(ContentY(), 0.0f, 1e-3f) << "every drag step past the end is undone at once";
    EXPECT_EQ(view->get_currentMomentum().y, 0.0f);
    Release();
    EXPECT_NEAR(ContentY(), 0.0f, 1e-3f);
    EXPECT_EQ(window->GetComponent<SpringPanel>(), nullptr);
}

TEST_F(ScrollViewTest, ContentThatFitsIgnoresPressesWhenAskedAndSpringsBackOtherwise)
{
    Build(2);
    view->disableDragIfFits = true;
    DragFirstRow({-50.0f});
    EXPECT_EQ(ContentY(), 0.0f);
    Release();

    // Rows from 100 down to 20: dragged 150 down they stick out of the
    // bottom and come back to touch it.
    view->disableDragIfFits = false;
    // A single move starts in bounds and is not halved. It takes the content's bottom edge from 20
    // to -130, 30 below the window's edge at -100, and the spring gives those 30 back: -150 + 30 =
    // -120.
    DragFirstRow({-150.0f});
    EXPECT_NEAR(ContentY(), -150.0f, 1e-3f);
    Release();
    // This loop runs only if the ignored press above raised no stop, since the count is not reset
    // in between.
    for (int i = 0; i < 300 && stops == 0; ++i)
        fingers.Frame();
    EXPECT_EQ(ContentY(), -120.0f);
}

TEST_F(ScrollViewTest, BarsShowAndSetThePositionWithoutEcho)
{
    Build(20);
    Ref<UIScrollBar> vertical = Bar("V", 0.0f);
    scene.StepFrame(); // the bar's own start
    view->verticalScrollBar = vertical;
    // Build has already run a frame without any bar, so the one just assigned is picked up by an
    // explicit call.
    view->CheckScrollbars();

    view->MoveRelative(Vector3(0.0f, 37.0f, 0.0f));
    view->ResetPosition();
    EXPECT_NEAR(ContentY(), 0.0f, 1e-3f) << "top-left pivot: drag amounts (0, 0)";
    EXPECT_NEAR(panel->get_clipOffset().y, 0.0f, 1e-3f);
    EXPECT_NEAR(vertical->get_value(), 0.0f, 1e-5f);
    // The window shows 200 of 800 units, and 200 / 800 = 0.25.
    EXPECT_NEAR(vertical->get_barSize(), 0.25f, 1e-5f);

    // A lone vertical bar at 0.25 with the pivot at the top: (0.5, 0.25).
    view->contentPivot = UIWidget::Pivot::Top;
    // With callbacks ignored, setting the bar does not move the content by itself;
    // RecalculateScrollbars has to read the value from the bar. A quarter of the 600 hidden units
    // is 150.
    view->mIgnoreCallbacks = true;
    vertical->set_value(0.25f);
    view->mIgnoreCallbacks = false;
    view->RecalculateScrollbars();
    EXPECT_NEAR(ContentY(), 150.0f, 1e-3f);
    EXPECT_NEAR(vertical->get_value(), 0.25f, 1e-5f);

    // The app sets the bar: the content follows and the bar keeps its value.
    int changes = 0;
    EventDelegate::Add(vertical->onChange, Scripting::NewClosureDelegate<EventDelegate::Handler>([&changes] { ++changes; }));
    // Half of 600 is 300. A count of 1 shows that moving the content sends no second change back
    // through the bar.
    vertical->set_value(0.5f);
    scene.StepFrame();
    EXPECT_NEAR(ContentY(), 300.0f, 1e-3f);
    EXPECT_NEAR(vertical->get_value(), 0.5f, 1e-5f);
    EXPECT_EQ(changes, 1);
}

TEST_F(ScrollViewTest, ContentAsWideAsTheWindowGivesAHorizontalBarValueOneAndSizeOne)
{
    Build(20);
    Ref<UIScrollBar> horizontal = Bar("H", 100.0f);
    // A size other than 1 beforehand makes the final 1 proof that the update wrote it.
    horizontal->set_barSize(0.3f);
    view->horizontalScrollBar = horizontal;
    view->UpdateScrollbars(true);
    EXPECT_EQ(horizontal->get_value(), 1.0f);
    EXPECT_EQ(horizontal->get_barSize(), 1.0f);
}

TEST_F(ScrollViewTest, BarsShownWhileDraggingFadeOutAtThreeAndInAtSixPerSecond)
{
    Build(20);
    Ref<UIScrollBar> vertical = Bar("V", 0.0f);
    Ref<UIScrollBar> horizontal = Bar("H", 100.0f);
    view->verticalScrollBar = vertical;
    view->horizontalScrollBar = horizontal;
    view->showScrollBars = UIScrollView::ShowCondition::WhenDragging;
    vertical->set_alpha(1.0f);
    // Nothing is being dragged, so the bar fades: 3 per second over 0.1 s takes it from 1.0 to
    // 0.7.
    scene.StepFrame(0.1);
    EXPECT_NEAR(vertical->get_alpha(), 0.7f, 1e-4f);
    vertical->set_alpha(0.2f);
    horizontal->set_alpha(0.5f);
    // A drag id set by hand stands for a held finger. In 0.1 s the vertical bar gains 0.6, from
    // 0.2 to 0.8, while the horizontal one loses 0.3, from 0.5 to 0.2.
    view->mDragID = 1;
    scene.StepFrame(0.1);
    EXPECT_NEAR(vertical->get_alpha(), 0.8f, 1e-4f) << "the content is taller than the window";
    EXPECT_NEAR(horizontal->get_alpha(), 0.2f, 1e-4f) << "but not wider";
    view->mDragID = UIScrollView::kNoDrag;
}

TEST_F(ScrollViewTest, TheForwarderFindsTheViewAboveAndFollowsAHandSetOne)
{
    Build(1);
    Ref<UIDragScrollView> fwd = first->GetComponent<UIDragScrollView>();
    EXPECT_EQ(fwd->scrollView, view);

    // No view stands above this object, so the forwarder's reference stays null and its handlers
    // must cope with that.
    GameObjectRef loose = UiTestScene::NewObject("Loose");
    Ref<UIDragScrollView> none = loose->AddComponent<UIDragScrollView>();
    scene.StepFrame();
    EXPECT_EQ(none->scrollView, nullptr);
    none->OnPress(true);
    none->OnDrag(Vector2(1.0f, 1.0f));
    none->OnScroll(1.0f); // nothing to forward to

    // This view sits beside the row's window, not above it, so a search up the hierarchy could not
    // yield it.
    GameObjectRef other = LoomTools::AddChild(scene.panel->get_gameObject(), false);
    other->AddComponent<UIPanel>();
    Ref<UIScrollView> second = other->AddComponent<UIScrollView>();
    fwd->scrollView = second;
    fwd->OnPress(true);
    fwd->OnPress(false);
    EXPECT_EQ(fwd->scrollView, second) << "set by hand: it stops following the hierarchy";

    // The object is inactive while the legacy field is filled, so the value is there when it is
    // activated. The reference then moves to scrollView and wins over the window's own view above.
    GameObjectRef old = LoomTools::AddChild(window, false);
    old->SetActive(false);
    Ref<UIDragScrollView> legacy = old->AddComponent<UIDragScrollView>();
    legacy->legacyScrollView = second;
    old->SetActive(true);
    EXPECT_EQ(legacy->scrollView, second);
    EXPECT_EQ(legacy->legacyScrollView, nullptr);
}

TEST_F(ScrollViewTest, AWheelTurnTheOtherWayDropsThePendingAmountAndTheRestGlides)
{
    Build(20);
    // Turns add up at 0.25 each. The opposite turn first drops the pending 0.5 and leaves -0.25,
    // where plain adding would leave 0.25.
    view->Scroll(1.0f);
    view->Scroll(1.0f);
    EXPECT_FLOAT_EQ(view->mScroll, 0.5f);
    view->Scroll(-1.0f);
    EXPECT_FLOAT_EQ(view->mScroll, -0.25f);
    for (int i = 0; i < 300 && stops == 0; ++i)
        fingers.Frame();
    EXPECT_GT(ContentY(), 0.0f) << "a turn down moves the list up";
    EXPECT_EQ(stops, 1);
}

TEST_F(ScrollViewTest, ASpringInsideTheViewKeepsItsBarsInStep)
{
    Build(20);
    Ref<UIScrollBar> vertical = Bar("V", 0.0f);
    scene.StepFrame();
    view->verticalScrollBar = vertical;
    view->UpdateScrollbars(true);
    EXPECT_NEAR(vertical->get_value(), 0.0f, 1e-5f);

    // Grid children spring with the refresh switched on: as the last row
    // slides 300 down the content grows and the bar follows.
    const GameObjectRef last = window->get_transform()->GetChild(19)->get_gameObject();
    // The row goes from -680 to -980, so the content's bottom edge goes from -700 to -1000 and its
    // height from 800 to 1100.
    UIPanel::sBeginSpring(last, Vector3(0.0f, -980.0f, 0.0f), 15.0f, true);
    for (int i = 0; i < 300 && last->GetComponent<SpringPosition>()->get_enabled(); ++i)
        scene.StepFrame();
    EXPECT_NEAR(vertical->get_barSize(), 200.0f / 1100.0f, 1e-4f);
}
