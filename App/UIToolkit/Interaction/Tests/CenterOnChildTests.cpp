// Centring a horizontal scroll view on one of five items 200 apart in a
// 200 x 100 window, the items laid out by a sorted grid and dragged by a
// finger.

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UICenterScrollViewOnChild.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIGrid.h"

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using OrvanEngine::Vector4;

namespace
{
    // Fixture that builds the window, its grid of items and, on request, the centring component.
    // Scrolling moves the window's own transform, so its local x tells which item is in the
    // middle.
    class CenterOnChildTest : public EventCameraTest
    {
    protected:
        // The threshold is used with centring alone. Without it center stays null, so Centred must
        // not be called.
        void Build(float threshold, bool centring = true)
        {
            window = LoomTools::AddChild(scene.panel->get_gameObject(), false);
            Ref<UIPanel> panel = window->AddComponent<UIPanel>();
            panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
            panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 200.0f, 100.0f));
            // With no softness the clip region's edges are sharp, and the window is exactly 200 x
            // 100.
            panel->set_clipSoftness(Vector2(0.0f, 0.0f));
            view = window->AddComponent<UIScrollView>();
            view->movement = UIScrollView::Movement::Horizontal;
            view->smoothDragStart = false;
            GameObjectRef items = LoomTools::AddChild(window, false);
            Ref<UIGrid> grid = items->AddComponent<UIGrid>();
            grid->arrangement = UIGrid::Arrangement::Horizontal;
            // Item0 to Item4 sort in the order they are created, so an index into item is also a
            // place in the row.
            grid->sorting = UIGrid::Sorting::Alphabetic;
            grid->cellWidth = 200.0f;
            grid->cellHeight = 100.0f;
            for (int i = 0; i < 5; ++i)
            {
                const std::string name = "Item" + std::to_string(i);
                Ref<UIWidget> w = Button(name.c_str(), 200.0f * float(i), 0.0f, 1 + i, 100, 50, items);
                w->get_gameObject()->AddComponent<UIDragScrollView>();
                item.push_back(w->get_gameObject());
            }
            if (centring)
            {
                center = items->AddComponent<UICenterScrollViewOnChild>();
                center->nextPageThreshold = threshold;
            }
            scene.StepFrame();
            Settle();
        }

        void Settle()
        {
            // Long enough for a spring to reach its target and snap, so positions can be compared
            // closely.
            for (int i = 0; i < 600; ++i)
                fingers.Frame();
        }

        // Swipes the middle of the window by dx units over the given frames,
        // holds still for hold frames, and lets go.
        void Swipe(float dx, int frames, int hold)
        {
            const Vector2 start = ScreenOf(window);
            // Screen pixels for one panel unit, so a swipe is given in the same units as the item
            // spacing.
            const float unit = ScreenOf(window, 1.0f).x - start.x;
            fingers.Down(1, start.x, start.y);
            fingers.Frame();
            for (int i = 1; i <= frames; ++i)
            {
                // Measured from the start and not added up, so rounding does not build up: -60
                // over 8 frames moves 7.5 units a frame and ends at exactly -60.
                fingers.Move(1, start.x + dx * unit * float(i) / float(frames), start.y);
                fingers.Frame();
            }
            // Holding still lets the drag's momentum fade, so the distance alone decides where the
            // view settles.
            for (int i = 0; i < hold; ++i)
                fingers.Frame();
            fingers.Up(1, start.x + dx * unit, start.y);
            fingers.Frame();
            Settle();
        }

        // Gives the index of the centred item, or -1 when none of them is.
        int Centred()
        {
            for (std::size_t i = 0; i < item.size(); ++i)
                if (center->get_centeredObject() == item[i])
                    return int(i);
            return -1;
        }

        float ContentX() { return window->get_transform()->get_localPosition().x; }

        GameObjectRef window;
        Ref<UIScrollView> view;
        Ref<UICenterScrollViewOnChild> center;
        std::vector<GameObjectRef> item;
    };
}

// With a threshold of 50, a swipe of 40 springs back to Item0 while one of 60 moves on to Item1.
// The item at index i is centred at x = -200 * i, so the last one stays at -800.
TEST_F(CenterOnChildTest, PastTheThresholdASlowSwipePagesOneItemAndAShortOneRecentres)
{
    Build(50.0f);
    ASSERT_EQ(Centred(), 0);
    EXPECT_EQ(view->centerOnChild, center);

    Swipe(-40.0f, 8, 60);
    EXPECT_EQ(Centred(), 0);
    EXPECT_NEAR(ContentX(), 0.0f, 1e-2f);

    Swipe(-60.0f, 8, 60);
    EXPECT_EQ(Centred(), 1) << "still nearest, but past the threshold: one item on";
    EXPECT_NEAR(ContentX(), -200.0f, 1e-2f);

    center->CenterOn(item[4]->get_transform());
    Settle();
    Swipe(-60.0f, 8, 60);
    EXPECT_EQ(Centred(), 4) << "nothing past the last";
    EXPECT_NEAR(ContentX(), -800.0f, 1e-2f);
}

TEST_F(CenterOnChildTest, AFastFlickPicksAChildFurtherOn)
{
    Build(0.0f);
    // The momentum of a flick to the left, as world units a frame.
    const float perUnit = (item[1]->get_transform()->get_position().x - item[0]->get_transform()->get_position().x) / 200.0f;
    view->set_currentMomentum(Vector3(-100.0f * perUnit, 0.0f, 0.0f));
    // Called directly, without a drag, so the momentum is the one thing that can lead away from
    // Item0.
    center->Recenter();
    EXPECT_GT(Centred(), 0) << "the nearest without momentum is the first";
}

TEST_F(CenterOnChildTest, InactiveChildrenAreNeverCentred)
{
    Build(0.0f);
    item[1]->SetActive(false);
    // After 140 units Item1 would be nearest, 60 from the middle against 140 for Item0, so it
    // would win if inactive items counted.
    Swipe(-140.0f, 14, 60);
    EXPECT_NE(Centred(), 1);
    EXPECT_NE(Centred(), -1);
}

// Without a centring component the click springs the panel itself: Item2 lies at 400, so the
// window goes to -400.
TEST_F(CenterOnChildTest, AClickedItemSpringsThePanelTowardsItUnlessItsCentringIsDisabled)
{
    Build(0.0f, false);
    Ref<UICenterScrollViewOnClick> click = item[2]->AddComponent<UICenterScrollViewOnClick>();
    click->OnClick();
    Settle();
    EXPECT_NEAR(ContentX(), -400.0f, 1e-2f);
    EXPECT_EQ(window->GetComponent<SpringPanel>()->strength, 6.0f);

    // Placed on the items' parent, where a click on Item0 finds it. Had the click fallen back to
    // springing the panel, the window would have gone to 0.
    Ref<UICenterScrollViewOnChild> off = item[0]->get_transform()->get_parent()->get_gameObject()->AddComponent<UICenterScrollViewOnChild>();
    off->set_enabled(false);
    item[0]->AddComponent<UICenterScrollViewOnClick>()->OnClick();
    Settle();
    EXPECT_NEAR(ContentX(), -400.0f, 1e-2f) << "a disabled centring component is found and does nothing";
}
