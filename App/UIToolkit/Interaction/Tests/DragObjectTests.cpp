// Windows dragged by a handle and widgets resized by one, with fingers:
// the first drag event, per-axis movement, the glide after release, the
// panel restriction and the resize from the start size.

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIDragObject.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"

#include <cmath>

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using OrvanEngine::Vector4;

namespace
{
    // Presses a handle with one finger, moves it in UI units and checks how the target window
    // moves or the target widget resizes. Build makes the usual window, handle and drag component,
    // while tests needing another hierarchy fill the same fields themselves. DragHandle records
    // the press point, the screen size of a unit and the last finger position, and Release lifts
    // the finger at that last position, so it only makes sense after DragHandle.
    class DragObjectTest : public EventCameraTest
    {
    protected:
        // A 200 x 100 window centred on the screen, its title bar (the
        // handle) along its top.
        void Build(UIDragObject::DragEffect effect = UIDragObject::DragEffect::MomentumAndSpring)
        {
            window = Button("Window", 0.0f, 0.0f, 1, 200, 100);
            handle = Button("Handle", 0.0f, 40.0f, 2, 200, 20, window->get_gameObject());
            // Half the window's height less half the handle's, 50 - 10 = 40, puts the handle flush
            // with the top edge.
            handle->get_gameObject()->get_transform()->set_localPosition(Vector3(0.0f, 40.0f, 0.0f));
            drag = handle->get_gameObject()->AddComponent<UIDragObject>();
            // The handle receives the finger but the window is what moves. As a child of the
            // window, the handle travels along with it.
            drag->target = window->get_gameObject()->get_transform();
            drag->dragEffect = effect;
            scene.StepFrame();
        }

        // Presses the handle, then moves the finger by each (x, y) in UI
        // units from the press point, one move a frame.
        void DragHandle(std::initializer_list<Vector2> moves)
        {
            start = ScreenOf(handle->get_gameObject());
            // Measured along x and used for y as well, so it relies on the UI being scaled evenly.
            unit = ScreenOf(handle->get_gameObject(), 1.0f, 0.0f).x - start.x;
            fingers.Down(1, start.x, start.y);
            fingers.Frame();
            for (Vector2 m : moves)
            {
                // Offsets count from the press point and do not add up. The moves 60, 75, 95 take
                // the finger 60, then 15, then 20 units further.
                last = Vector2(start.x + m.x * unit, start.y + m.y * unit);
                fingers.Move(1, last.x, last.y);
                fingers.Frame();
            }
        }

        void Release()
        {
            // Lifting at the last point adds no movement of its own, so whatever happens after
            // this comes from the drag already made.
            fingers.Up(1, last.x, last.y);
            fingers.Frame();
        }

        Vector3 WindowPos() { return window->get_gameObject()->get_transform()->get_localPosition(); }

        Ref<UIWidget> window;
        Ref<UIWidget> handle;
        Ref<UIDragObject> drag;
        Vector2 start;
        Vector2 last;
        float unit = 1.0f;
    };
}

TEST_F(DragObjectTest, TheFirstDragEventNeverMovesAndALockedAxisStaysPut)
{
    Build();
    drag->set_dragMovement(Vector3(1.0f, 0.0f, 0.0f));
    DragHandle({Vector2(50.0f, 40.0f)});
    EXPECT_EQ(WindowPos(), Vector3(0.0f, 0.0f, 0.0f)) << "the first drag event only starts the drag";
    // Also measured from the press, so this is 90 - 50 = 40 units across and 70 - 40 = 30 up since
    // the first drag event. The locked axis drops the 30.
    fingers.Move(1, start.x + 90.0f * unit, start.y + 70.0f * unit);
    fingers.Frame();
    EXPECT_NEAR(WindowPos().x, 40.0f, 0.5f);
    EXPECT_EQ(WindowPos().y, 0.0f) << "y is locked";
}

TEST_F(DragObjectTest, AReleasedWindowGlidesAndComesToRestOnWholeUnits)
{
    Build();
    // The first 60 only start the drag, which leaves 95 - 60 = 35 units of movement. The 3 units
    // of y in the last move give the glide a vertical part too, so that both axes have something
    // to round at rest.
    DragHandle({Vector2(60.0f, 0.0f), Vector2(75.0f, 0.0f), Vector2(95.0f, 3.0f)});
    const float released = WindowPos().x;
    EXPECT_NEAR(released, 35.0f, 0.5f);
    Release();
    fingers.Frame();
    EXPECT_GT(WindowPos().x, released) << "momentum carries it on";
    // The limit of 600 frames makes a glide that never dies fail the check below instead of
    // hanging the test.
    for (int i = 0; i < 600 && drag->mMomentum.get_magnitude() >= 0.0001f; ++i)
        fingers.Frame();
    EXPECT_LT(drag->mMomentum.get_magnitude(), 0.0001f);
    const Vector3 rest = WindowPos();
    // Compared exactly: the window must come to rest on a whole unit, not merely close to one.
    EXPECT_EQ(rest.x, std::round(rest.x));
    EXPECT_EQ(rest.y, std::round(rest.y));
    fingers.Frame();
    EXPECT_EQ(WindowPos(), rest) << "at rest it stays";
}

TEST_F(DragObjectTest, WithoutEffectTheRestrictionKeepsTheWindowInsideAtOnce)
{
    // A 300 x 300 clipping panel holding the window.
    GameObjectRef clip = LoomTools::AddChild(scene.panel->get_gameObject(), false);
    Ref<UIPanel> region = clip->AddComponent<UIPanel>();
    region->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
    region->set_baseClipRegion(Vector4(0.0f, 0.0f, 300.0f, 300.0f));
    region->set_clipSoftness(Vector2(0.0f, 0.0f));
    // Build is not used here, since it would put the window directly under the scene's panel and
    // not under the clipping one.
    window = Button("Window", 0.0f, 0.0f, 1, 200, 100, clip);
    handle = Button("Handle", 0.0f, 40.0f, 2, 200, 20, window->get_gameObject());
    drag = handle->get_gameObject()->AddComponent<UIDragObject>();
    drag->target = window->get_gameObject()->get_transform();
    drag->dragEffect = UIDragObject::DragEffect::None;
    drag->restrictWithinPanel = true;
    scene.StepFrame();

    // The finger asks for 210 - 60 = 150 units. The window's half width is 100 and the region ends
    // at 150, so it may go no further than 50.
    DragHandle({Vector2(60.0f, 0.0f), Vector2(210.0f, 0.0f)});
    // The test never assigns the region. The component has found the panel around its target by
    // itself.
    EXPECT_EQ(drag->panelRegion, region);
    EXPECT_NEAR(WindowPos().x, 50.0f, 1e-3f) << "the right edge stops at the region's, 150";
    Release();
    for (int i = 0; i < 5; ++i)
        fingers.Frame();
    EXPECT_NEAR(WindowPos().x, 50.0f, 1e-3f) << "no glide";
    const Ref<SpringPosition> sp = window->GetComponent<SpringPosition>();
    // No spring at all and a spring that is switched off both count as no effect.
    EXPECT_TRUE(sp == nullptr || !sp->get_enabled());
}

TEST_F(DragObjectTest, TheWheelPushesAlongItsMomentumAxis)
{
    Build();
    drag->scrollMomentum = Vector3(0.0f, 1.0f, 0.0f);
    drag->OnScroll(-2.0f);
    // At least two frames run whatever the momentum is, because right after the wheel event it may
    // still be below the limit and the loop would end before anything moved.
    for (int i = 0; i < 600 && (drag->mMomentum.get_magnitude() >= 0.0001f || i < 2); ++i)
        scene.StepFrame();
    EXPECT_LT(WindowPos().y, 0.0f) << "a negative wheel delta moves it down";
    EXPECT_EQ(WindowPos().x, 0.0f);
    EXPECT_EQ(WindowPos().y, std::round(WindowPos().y));
}

TEST_F(DragObjectTest, ResizingFromTheBottomRightKeepsTheTopLeftAndStopsAtTheMinimum)
{
    Ref<UIWidget> box = Button("Box", 0.0f, 0.0f, 1, 200, 200);
    // The grip sits on the box's bottom right corner but is not its child, so resizing the box
    // does not carry it along.
    handle = Button("Grip", 100.0f, -100.0f, 2, 20, 20);
    Ref<UIDragResizeWidget> resize = handle->get_gameObject()->AddComponent<UIDragResizeWidget>();
    resize->target = box;
    scene.StepFrame();
    // Corner 1 is the top left in the box's own space. Adding the box's position gives a point in
    // the parent's space, which can be compared even though the box's centre shifts as it grows.
    const Vector3 topLeft = box->get_localCorners()[1] + box->get_transform()->get_localPosition();

    auto dragGrip = [&](Vector2 by) {
        const Vector2 at = ScreenOf(handle->get_gameObject());
        unit = ScreenOf(handle->get_gameObject(), 1.0f, 0.0f).x - at.x;
        // The first move passes the drag distance and starts the drag
        // there; the resize counts from that point.
        const float kick = by.x < 0.0f ? -60.0f : 60.0f;
        fingers.Down(1, at.x, at.y);
        fingers.Frame();
        for (float f : {0.0f, 0.5f, 1.0f})
        {
            fingers.Move(1, at.x + (kick + by.x * f) * unit, at.y + by.y * f * unit);
            fingers.Frame();
        }
        fingers.Up(1, at.x + (kick + by.x) * unit, at.y + by.y * unit);
        fingers.Frame();
    };

    dragGrip(Vector2(40.0f, -30.0f));
    // 200 + 40 wide, and 200 + 30 high because pulling the bottom edge down makes the box taller.
    EXPECT_NEAR(box->get_width(), 240, 1);
    EXPECT_NEAR(box->get_height(), 230, 1);
    Vector3 corner = box->get_localCorners()[1] + box->get_transform()->get_localPosition();
    EXPECT_NEAR(corner.x, topLeft.x, 1.0f);
    EXPECT_NEAR(corner.y, topLeft.y, 1.0f);

    const std::int32_t width = box->get_width();
    // The grip stayed behind in the first resize and is moved by hand. It need not be exactly on
    // the edge, as only the finger's travel counts.
    handle->get_transform()->set_localPosition(Vector3(box->get_localCorners()[3].x, 0.0f, 0.0f));
    scene.StepFrame();
    // 240 - 400 would be negative, so the width stops at the minimum of 100 and the left edge
    // still has to hold.
    dragGrip(Vector2(-400.0f, 0.0f));
    EXPECT_EQ(box->get_width(), 100) << "not below minWidth";
    corner = box->get_localCorners()[1] + box->get_transform()->get_localPosition();
    EXPECT_NEAR(corner.x, topLeft.x, 1.0f);
    // The width before this drag was about 240, so the 100 above is the result of shrinking.
    EXPECT_NE(width, 100);

    // A second drag starts from the new size.
    dragGrip(Vector2(30.0f, 0.0f));
    // 100 + 30. The part of the previous drag beyond the minimum is not remembered.
    EXPECT_NEAR(box->get_width(), 130, 1);
}
