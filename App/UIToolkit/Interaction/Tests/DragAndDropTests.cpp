// Items dragged between two grids by fingers: when a drag may start, the
// lift under the drag root, the drop into a container with the layout
// after it, cloned drags and a second finger.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIDragAndDrop.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/UIGrid.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;

namespace
{
    // Drives draggable items with scripted fingers and checks their parent, position and collider
    // after each step. The constructor lays out the two rows, and the tests then chain Press and
    // MoveBy, each of which runs one frame and returns the finger's screen point for the next
    // call. An item's parent shows its state: its own grid at rest, the drag root while lifted,
    // the container's grid after a drop. The active pointer id and the current drag root are
    // static, so they are shared by every item in the scene.
    class DragAndDropTest : public EventCameraTest
    {
    protected:
        // Two rows of 100 x 100 cells: the source grid with two items at
        // the left of y = 150, the container's grid with one at the left of
        // y = -150. A drag root at the top of the panel.
        DragAndDropTest()
        {
            dragRoot = LoomTools::AddChild(scene.panel->get_gameObject(), false);
            dragRoot->set_name(Scripting::NewString("DragRoot"));
            dragRoot->AddComponent<UIDragAndDropRoot>();
            source = Grid("Source", 150.0f);
            target = Grid("Target", -150.0f);
            // Only the target gets a container, so a release over the source row is not a drop
            // into one.
            target->get_gameObject()->AddComponent<UIDragAndDropContainer>();
            first = Item("A", source);
            second = Item("B", source);
            resident = Item("C", target);
            // Tests read item positions straight away, so the layout must have run by the end of
            // the constructor.
            scene.StepFrame();
            scene.StepFrame();
        }

        Ref<UIGrid> Grid(const char* name, float y)
        {
            GameObjectRef go = LoomTools::AddChild(scene.panel->get_gameObject(), false);
            go->set_name(Scripting::NewString(name));
            go->get_transform()->set_localPosition(Vector3(-300.0f, y, 0.0f));
            Ref<UIGrid> grid = go->AddComponent<UIGrid>();
            grid->cellWidth = 100.0f;
            grid->cellHeight = 100.0f;
            return grid;
        }

        Ref<UIDragAndDropItem> Item(const char* name, const Ref<UIGrid>& grid)
        {
            Ref<UIWidget> w = Button(name, 0.0f, 0.0f, 1, 90, 90, grid->get_gameObject());
            return w->get_gameObject()->AddComponent<UIDragAndDropItem>();
        }

        // The screen offset of one UI unit on each axis. Subtracting the object's own point
        // cancels its position, so the result depends on scale alone and the tests can give
        // distances in UI units at any screen size.
        Vector2 Unit(GameObjectRef go) { return ScreenOf(go, 1.0f, 1.0f) - ScreenOf(go); }

        // A finger down on go, moved by each step in UI units, one frame
        // each.
        Vector2 Press(int id, GameObjectRef go)
        {
            // The position is read at the time of the press, so a second press finds the item
            // wherever it has gone since the first.
            const Vector2 at = ScreenOf(go);
            fingers.Down(id, at.x, at.y);
            fingers.Frame();
            return at;
        }
        Vector2 MoveBy(int id, Vector2 from, Vector2 units, Vector2 unit)
        {
            // The step is relative to the point passed in, not to the press. Moves of (60, 0) and
            // then (30, -40) leave the finger at (90, -40) from where it went down, provided each
            // result is passed on to the next call.
            const Vector2 to(from.x + units.x * unit.x, from.y + units.y * unit.y);
            fingers.Move(id, to.x, to.y);
            fingers.Frame();
            return to;
        }

        Ref<OrvanEngine::Transform> ParentOf(const Ref<UIDragAndDropItem>& item)
        {
            return item->get_transform()->get_parent();
        }

        GameObjectRef dragRoot;
        Ref<UIGrid> source;
        Ref<UIGrid> target;
        Ref<UIDragAndDropItem> first;
        Ref<UIDragAndDropItem> second;
        Ref<UIDragAndDropItem> resident;
    };
}

TEST_F(DragAndDropTest, AHorizontalItemLiftsOnlyOnAMostlyHorizontalDrag)
{
    first->restriction = UIDragAndDropItem::Restriction::Horizontal;
    const Vector2 unit = Unit(first->get_gameObject());
    Vector2 at = Press(1, first->get_gameObject());
    // This move and the (70, 10) one below are equally long, about 70.7 units, so direction alone
    // decides which of them lifts the item.
    at = MoveBy(1, at, Vector2(10.0f, 70.0f), unit);
    EXPECT_FALSE(first->mDragging) << "mostly vertical";
    EXPECT_EQ(ParentOf(first), source->get_transform());
    // The same finger id is used for both attempts, so the first must be lifted before the second
    // press begins.
    fingers.Up(1, at.x, at.y);
    fingers.Frame();

    at = Press(1, first->get_gameObject());
    at = MoveBy(1, at, Vector2(70.0f, 10.0f), unit);
    EXPECT_TRUE(first->mDragging);
    EXPECT_EQ(ParentOf(first), dragRoot->get_transform()) << "lifted under the drag root";
    // With its collider off, the item does not block the finger from hitting what lies below it,
    // which is how a drop finds its target. It must come back on at release or the item could not
    // be picked up again.
    EXPECT_FALSE(first->GetComponent<OrvanEngine::BoxCollider>()->get_enabled()) << "inert while dragged";
    fingers.Up(1, at.x, at.y);
    fingers.Frame();
    EXPECT_FALSE(first->mDragging);
    EXPECT_EQ(ParentOf(first), source->get_transform()) << "released over nothing: back home";
    EXPECT_TRUE(first->GetComponent<OrvanEngine::BoxCollider>()->get_enabled());
}

TEST_F(DragAndDropTest, APressAndHoldItemLiftsAfterTheDelayWithoutMoving)
{
    first->restriction = UIDragAndDropItem::Restriction::PressAndHold;
    const Vector2 at = Press(1, first->get_gameObject());
    // The finger stays still throughout. The two frames add up to 0.5 + 0.6 = 1.1 seconds, one on
    // each side of the one second delay.
    fingers.Frame(0.5);
    EXPECT_FALSE(first->mDragging) << "held half a second";
    fingers.Frame(0.6);
    EXPECT_TRUE(first->mDragging) << "held past one second";
    EXPECT_EQ(ParentOf(first), dragRoot->get_transform());
    // Read after the lift, because the local position is now relative to the drag root and one
    // taken in the grid could not be compared with it.
    const Vector3 lifted = first->get_transform()->get_localPosition();
    const Vector2 to = MoveBy(1, at, Vector2(60.0f, 0.0f), Unit(first->get_gameObject()));
    EXPECT_GT(first->get_transform()->get_localPosition().x, lifted.x) << "the holding finger moves it";
    fingers.Up(1, to.x, to.y);
    fingers.Frame();
    EXPECT_FALSE(first->mDragging);
}

TEST_F(DragAndDropTest, DroppedOnAContainersChildItJoinsTheContainerAndTheGridLaysItOut)
{
    const Vector2 unit = Unit(first->get_gameObject());
    Vector2 at = Press(1, first->get_gameObject());
    at = MoveBy(1, at, Vector2(60.0f, 0.0f), unit);
    // The rest of the test needs an item in flight, so a drag that never started ends it here.
    ASSERT_TRUE(first->mDragging);
    // Over the resident item of the container: 300 down, back to its x.
    const Vector2 over = ScreenOf(resident->get_gameObject());
    // An absolute move to the resident's own screen point, since it sits in another row and a drop
    // needs a collider under the finger.
    fingers.Move(1, over.x, over.y);
    fingers.Frame();
    fingers.Up(1, over.x, over.y);
    fingers.Frame();
    EXPECT_EQ(ParentOf(first), target->get_transform()) << "the container itself, not the child under the finger";
    EXPECT_EQ(first->get_transform()->get_localPosition().z, 0.0f);
    // The release frame settles the parent. The cell positions are checked only after another
    // frame, in which the grid can lay out its new child.
    scene.StepFrame();
    // The second cell of the container's row; B closes up in the source.
    EXPECT_EQ(first->get_transform()->get_localPosition(), Vector3(100.0f, 0.0f, 0.0f));
    EXPECT_EQ(second->get_transform()->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(resident->get_transform()->get_localPosition(), Vector3(0.0f, 0.0f, 0.0f));
    const Vector3 world = first->get_transform()->get_position();
    // Maps the expected cell through the container's transform, so the item is shown to be in the
    // right place in the world and not just to hold the right local numbers. Float error in the
    // transforms calls for a tolerance here.
    const Vector3 expected = target->get_transform()->TransformPoint(Vector3(100.0f, 0.0f, 0.0f));
    EXPECT_NEAR(world.x, expected.x, 1e-4f);
    EXPECT_NEAR(world.y, expected.y, 1e-4f);
}

TEST_F(DragAndDropTest, AClonedDragLeavesTheSourceInPlaceAndNoCopyBehind)
{
    first->cloneOnDrag = true;
    // The child count and the position are taken before the press, so any trace of the drag in the
    // source shows up as a difference.
    const std::int32_t children = source->get_transform()->get_childCount();
    const Vector3 home = first->get_transform()->get_localPosition();
    const Vector2 unit = Unit(first->get_gameObject());
    Vector2 at = Press(1, first->get_gameObject());
    at = MoveBy(1, at, Vector2(60.0f, 0.0f), unit);
    // The finger ends at (90, -40) from A's centre, which is over B. B's grid is no container, so
    // the copy has nowhere to go and must vanish.
    at = MoveBy(1, at, Vector2(30.0f, -40.0f), unit);
    EXPECT_EQ(dragRoot->get_transform()->get_childCount(), 1) << "the copy is dragged";
    EXPECT_FALSE(first->mDragging);
    fingers.Up(1, at.x, at.y);
    fingers.Frame();
    // One more frame after the release, so the copy is gone before the children are counted.
    fingers.Frame();
    EXPECT_EQ(dragRoot->get_transform()->get_childCount(), 0);
    EXPECT_EQ(source->get_transform()->get_childCount(), children);
    EXPECT_EQ(ParentOf(first), source->get_transform());
    EXPECT_EQ(first->get_transform()->get_localPosition(), home);
}

TEST_F(DragAndDropTest, ASecondFingerCannotMoveTheDraggedItem)
{
    const Vector2 unit = Unit(first->get_gameObject());
    Vector2 at = Press(1, first->get_gameObject());
    at = MoveBy(1, at, Vector2(60.0f, 0.0f), unit);
    ASSERT_TRUE(first->mDragging);
    const Vector3 held = first->get_transform()->get_localPosition();
    // Drag events of another pointer reaching the item (it is inert, so a
    // finger can only reach it through its own drag) are ignored.
    const std::int32_t own = UICamera::activePointerId;
    // Any id other than the dragging one will do. Both a move and an end of drag are tried, as
    // either could disturb the item if the id were not compared.
    UICamera::activePointerId = own + 1;
    first->OnDrag(Vector2(50.0f, 50.0f));
    first->OnDragEnd();
    UICamera::activePointerId = own;
    EXPECT_EQ(first->get_transform()->get_localPosition(), held) << "not the dragging pointer";
    EXPECT_TRUE(first->mDragging);
    const Vector2 other = ScreenOf(second->get_gameObject());
    fingers.Down(2, other.x, other.y);
    fingers.Frame();
    // The second finger starts a drag of its own on B, which must leave A where it is and still
    // held.
    MoveBy(2, other, Vector2(80.0f, 0.0f), unit);
    EXPECT_EQ(first->get_transform()->get_localPosition(), held);
    EXPECT_TRUE(first->mDragging);
    // Shows that finger 1 kept its hold: 20 UI units of finger travel become 20 units of local
    // movement.
    at = MoveBy(1, at, Vector2(20.0f, 0.0f), unit);
    EXPECT_NEAR(first->get_transform()->get_localPosition().x - held.x, 20.0f, 0.01f) << "its own finger still moves it";
}

TEST_F(DragAndDropTest, OnlyTheRootThatIsSetIsClearedOnDisable)
{
    GameObjectRef other = LoomTools::AddChild(scene.panel->get_gameObject(), false);
    Ref<UIDragAndDropRoot> second_ = other->AddComponent<UIDragAndDropRoot>();
    EXPECT_EQ(UIDragAndDropRoot::root, other->get_transform()) << "the most recently enabled wins";
    // The root now belongs to the other object, so disabling this one must leave it alone.
    dragRoot->GetComponent<UIDragAndDropRoot>()->set_enabled(false);
    EXPECT_EQ(UIDragAndDropRoot::root, other->get_transform());
    // Enabling takes the root over again, so the other component is no longer the owner and its
    // disabling on the next line clears nothing.
    dragRoot->GetComponent<UIDragAndDropRoot>()->set_enabled(true);
    second_->set_enabled(false);
    EXPECT_EQ(UIDragAndDropRoot::root, dragRoot->get_transform());
    // Takes the root back. The next call sets a flag that is already true, so no enable event runs
    // and ownership does not change.
    second_->set_enabled(true);
    dragRoot->GetComponent<UIDragAndDropRoot>()->set_enabled(true);
    EXPECT_EQ(UIDragAndDropRoot::root, other->get_transform()) << "enabling an enabled root changes nothing";
    second_->set_enabled(false);
    // There is no fallback to a root enabled earlier. Until a root is enabled again, the static
    // stays null.
    EXPECT_EQ(UIDragAndDropRoot::root, nullptr) << "cleared though another root is still enabled";
}

TEST_F(DragAndDropTest, TheScrollViewForwarderIsOffWhileDraggedAndBackAfterTheDropsFrame)
{
    Ref<UIDragScrollView> forwarder = second->get_gameObject()->AddComponent<UIDragScrollView>();
    // The frames in the constructor have already started the item, before the forwarder existed,
    // so its start is run again by hand.
    second->Start(); // the item finds its forwarder when it starts
    scene.StepFrame();
    const Vector2 unit = Unit(second->get_gameObject());
    Vector2 at = Press(1, second->get_gameObject());
    at = MoveBy(1, at, Vector2(60.0f, 0.0f), unit);
    ASSERT_TRUE(second->mDragging);
    EXPECT_FALSE(forwarder->get_enabled()) << "the drag is the item's, not the view's";
    // Released 60 units to the right of B, over no container. The single frame that follows must
    // both end the drag and restore the forwarder.
    fingers.Up(1, at.x, at.y);
    fingers.Frame();
    EXPECT_FALSE(second->mDragging);
    EXPECT_TRUE(forwarder->get_enabled()) << "back at the end of the drop's frame";
}
