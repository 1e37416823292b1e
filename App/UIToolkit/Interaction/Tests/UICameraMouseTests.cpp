// The mouse, several event cameras and single-touch mode.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"

#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Runtime/Objects/InputManager.h"

using namespace InteractionTests;
using Lines_t = std::vector<std::string>;

namespace
{
    // Moves a simulated mouse over two buttons and checks the recorded hover, drag, click and
    // tooltip lines in order. The fixture turns touch off and the mouse on, steps once and clears
    // the log, so each test starts with idle buttons. Position and button state go to the input
    // manager and are acted on in the next StepFrame. The last test uses the base fixture instead,
    // because it needs touch input.
    class MouseTest : public EventCameraTest
    {
    protected:
        void SetUp() override
        {
            a = Button("A", -150.0f, 0.0f, 1)->get_gameObject();
            b = Button("B", 150.0f, 0.0f, 1)->get_gameObject();
            // The handheld platform reads only touches.
            scene.eventCamera->touchInput = false;
            scene.eventCamera->mouseInput = true;
            scene.StepFrame();
            NotificationRecorder::Clear();
        }

        void MouseAt(OrvanEngine::Vector2 p) { GetInputManager()->SetMousePosition(Vector2f(p.x, p.y)); }
        static void Button0(bool pressed) { GetInputManager()->SetKeyState(UICamera::kMouseKeyBase, pressed); }

        GameObjectRef a;
        GameObjectRef b;
    };
}

TEST_F(MouseTest, AFivePixelDragReleasedOverThePressedObjectStillClicks)
{
    const auto p = ScreenOf(a);
    // The mouse rests on A for a frame first, so the hover is logged and cleared before the press.
    MouseAt(p);
    scene.StepFrame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnHover true"}));
    NotificationRecorder::Clear();

    Button0(true);
    scene.StepFrame();
    MouseAt(OrvanEngine::Vector2(p.x + 5.0f, p.y));
    scene.StepFrame();
    Button0(false);
    scene.StepFrame();

    // Five pixels already start a drag, yet the click still comes at the end, after the drag has
    // been closed and the hover sent again.
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true", "A OnSelect true", "A OnDragStart", "A OnDragOver A",
                                "A OnDrag (5, 0)", "A OnDragOut A", "A OnDragEnd", "A OnPress false",
                                "A OnHover true", "A OnClick"}));
}

TEST_F(MouseTest, HoverMovesWithTheMouseAndATooltipFollowsTheDelay)
{
    MouseAt(ScreenOf(a));
    scene.StepFrame();
    scene.StepFrame(0.5);
    EXPECT_EQ(Lines(), (Lines_t{"A OnHover true"}));
    // At about 0.5 s there is no tooltip, and at about 1.1 s there is one, so the delay lies
    // between the two.
    scene.StepFrame(0.6);
    scene.StepFrame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnHover true", "A OnTooltip true"}));

    NotificationRecorder::Clear();
    MouseAt(ScreenOf(b));
    scene.StepFrame();
    // The tooltip closes before the hover leaves A, and A is left before B is entered.
    EXPECT_EQ(Lines(), (Lines_t{"A OnTooltip false", "A OnHover false", "B OnHover true"}));
}

TEST_F(MouseTest, OnlyTheDeepestEnabledEventCameraProcessesInput)
{
    Ref<OrvanEngine::Camera> second = LoomTools::AddChild<OrvanEngine::Camera>(scene.root->get_gameObject(), false);
    // One above the fixture's camera, which makes this one the handler.
    second->set_depth(scene.camera->get_depth() + 1.0f);
    second->set_cullingMask(0);
    Ref<UICamera> upper = second->get_gameObject()->AddComponent<UICamera>();
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_eventHandlerCamera(), upper));

    // The new handler starts with the handheld defaults: touches only.
    MouseAt(ScreenOf(a));
    scene.StepFrame();
    EXPECT_TRUE(Lines().empty());

    upper->set_enabled(false);
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::get_eventHandlerCamera(), scene.eventCamera));
    // No new mouse move is needed: the position set earlier is still there, and the fixture's
    // camera now reads it.
    scene.StepFrame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnHover true"}));
}

TEST_F(EventCameraTest, WithoutMultiTouchOnlyTheFirstFingerCountsAsFingerOne)
{
    GameObjectRef a = Button("A", -150.0f, 0.0f, 1)->get_gameObject();
    GameObjectRef b = Button("B", 150.0f, 0.0f, 1)->get_gameObject();
    scene.eventCamera->multiTouch = false;
    scene.StepFrame();
    NotificationRecorder::Clear();

    const auto pa = ScreenOf(a);
    const auto pb = ScreenOf(b);
    // The engine's ids are 7 and 8, so the 1 checked below cannot simply be a copied id. The
    // second finger gets neither a notification nor an entry.
    fingers.Down(7, pa.x, pa.y);
    fingers.Down(8, pb.x, pb.y);
    fingers.Frame();
    EXPECT_EQ(Lines(), (Lines_t{"A OnPress true", "A OnSelect true"}));
    ASSERT_EQ(UICamera::touchIds->size, 1);
    EXPECT_EQ(UICamera::touchIds->buffer[0], 1);
}
