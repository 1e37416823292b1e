// The UI camera panned over a wide strip of content through a forwarder on
// the content: the smooth start, a locked axis, the spring back over the
// content, the wheel and the forwarder's own conditions.

#include "App/UIToolkit/Interaction/Springs.h"
#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"
#include "App/UIToolkit/Interaction/UIDraggableCamera.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Camera.h"

#include <cmath>

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;

namespace
{
    // Pans the UI camera over a strip of content and checks its position, momentum and spring. The
    // tests call the forwarder's OnPress, OnDrag and OnScroll directly instead of using fingers,
    // and the forwarder hands them to the draggable camera, which moves at once or on later
    // frames. Build must come first in tests that use the strip, since it creates the content,
    // links the two components and runs the first frame.
    class DraggableCameraTest : public EventCameraTest
    {
    protected:
        // A strip three screens wide and one high, centred where the camera
        // looks, and the camera made draggable over it.
        void Build(UIDragObject::DragEffect effect = UIDragObject::DragEffect::MomentumAndSpring)
        {
            // The orthographic size is half the view's height in world units. Doubling it and
            // dividing by the panel's scale gives the full height in UI units.
            const float height = 2.0f * scene.camera->get_orthographicSize() / Scale();
            const float width = height * float(scene.camera->get_aspect());
            // Three screens wide with the camera in the middle leaves one screen of travel to each
            // side before the view runs off the strip.
            Ref<UIWidget> strip = Button("Strip", 0.0f, 0.0f, 1, std::int32_t(std::lround(width * 3.0f)),
                                         std::int32_t(std::lround(height)));
            content = strip->get_gameObject();
            forwarder = content->AddComponent<UIDragCamera>();
            camGo = scene.camera->get_gameObject();
            draggable = camGo->AddComponent<UIDraggableCamera>();
            // The content under this transform sets the limits of the camera, and the strip is
            // what fills them here.
            draggable->rootForBounds = scene.panel->get_transform();
            draggable->dragEffect = effect;
            forwarder->draggableCamera = draggable;
            scene.StepFrame();
        }

        // World units per UI unit.
        float Scale() { return scene.panel->get_transform()->get_lossyScale().x; }
        // Local to the camera's parent, so it is in UI units like the distances it is compared
        // with.
        Vector3 CamPos() { return camGo->get_transform()->get_localPosition(); }

        GameObjectRef content;
        GameObjectRef camGo;
        Ref<UIDragCamera> forwarder;
        Ref<UIDraggableCamera> draggable;
    };
}

TEST_F(DraggableCameraTest, TheSmoothStartIgnoresTheFirstDragAndALockedAxisStaysPut)
{
    Build();
    // A factor for each axis: x moves in full and 0 locks y, so the 30 units of vertical drag
    // below must have no effect.
    draggable->scale = Vector2(1.0f, 0.0f);
    const Vector3 start = CamPos();
    forwarder->OnPress(true);
    forwarder->OnDrag(Vector2(40.0f, 30.0f));
    EXPECT_EQ(CamPos(), start) << "the first drag event of a press";
    forwarder->OnDrag(Vector2(40.0f, 30.0f));
    const float adjust = scene.root->get_pixelSizeAdjustment();
    // Only the second drag counts. Had the first one moved the camera too, the distance would be
    // 80 times the adjustment.
    EXPECT_NEAR(CamPos().x, start.x - 40.0f * adjust, 1e-3f) << "the camera moves against the drag";
    EXPECT_EQ(CamPos().y, start.y);
    // A very loose lower bound that still fails for minus infinity or NaN.
    EXPECT_GT(draggable->get_currentMomentum().x, -1e30f);
    EXPECT_LT(draggable->get_currentMomentum().x, 0.0f);
    EXPECT_EQ(draggable->get_currentMomentum().y, 0.0f);
}

TEST_F(DraggableCameraTest, ReleasedBeyondTheContentItSpringsBack)
{
    Build();
    // With the smooth start off, the single drag below moves the camera instead of being swallowed
    // as the first of the press.
    draggable->smoothDragStart = false;
    forwarder->OnPress(true);
    // Two and a half screens to the right: past the strip's right end.
    const float screen = 2.0f * scene.camera->get_orthographicSize() / Scale() * float(scene.camera->get_aspect());
    // Dividing by the pixel size adjustment cancels the factor the camera applies to drags, so it
    // travels exactly 2.5 screens. The drag is negative because the camera goes the opposite way.
    forwarder->OnDrag(Vector2(-2.5f * screen / scene.root->get_pixelSizeAdjustment(), 0.0f));
    ASSERT_GT(draggable->CalculateConstrainOffset().get_magnitude(), 0.0f) << "the view shows empty space";
    forwarder->OnPress(false);
    const Ref<SpringPosition> sp = camGo->GetComponent<SpringPosition>();
    // The camera had no spring before. Releasing it out of bounds is what adds one.
    ASSERT_NE(sp, nullptr);
    EXPECT_TRUE(sp->get_enabled());
    EXPECT_EQ(sp->strength, 13.0f);
    EXPECT_TRUE(sp->worldSpace);
    // The spring switches itself off on arrival. The frame limit keeps one that never arrives from
    // hanging the test.
    for (int i = 0; i < 600 && sp->get_enabled(); ++i)
        scene.StepFrame();
    EXPECT_FALSE(sp->get_enabled());
    // The strip ends 1.5 screens from the centre and the view reaches half a screen to each side,
    // so the camera stops at 1.5 - 0.5 = 1.
    EXPECT_NEAR(CamPos().x, screen, 2.0f)
        << "one screen right of the centre: the view's right edge on the strip's";
    EXPECT_LT(draggable->CalculateConstrainOffset().get_magnitude(), 1e-3f);
}

TEST_F(DraggableCameraTest, WithoutEffectTheGlideIsKeptOverTheContentAtOnce)
{
    Build(UIDragObject::DragEffect::None);
    draggable->smoothDragStart = false;
    forwarder->OnPress(true);
    forwarder->OnDrag(Vector2(-200.0f, 0.0f));
    forwarder->OnPress(false);
    // Set after the release, so the glide starts from a known value, one large enough to overshoot
    // the strip's end within a single frame.
    draggable->set_currentMomentum(Vector2(5000.0f, 0.0f));
    scene.StepFrame();
    EXPECT_LT(draggable->CalculateConstrainOffset().get_magnitude(), 1e-3f) << "put back in the same frame";
    const float screen = 2.0f * scene.camera->get_orthographicSize() / Scale() * float(scene.camera->get_aspect());
    EXPECT_NEAR(CamPos().x, screen, 2.0f) << "the glide ran to the strip's right end";
    const Ref<SpringPosition> sp = camGo->GetComponent<SpringPosition>();
    // The camera was put back directly, so no spring may be running, whether the component exists
    // or not.
    EXPECT_TRUE(sp == nullptr || !sp->get_enabled());
}

TEST_F(DraggableCameraTest, ReversingTheWheelDropsTheRestOfItsMomentum)
{
    Build();
    draggable->scrollWheelFactor = 2.0f;
    forwarder->OnScroll(1.0f);
    forwarder->OnScroll(0.5f);
    // Wheel steps in one direction add up: 1 x 2 + 0.5 x 2 = 3.
    EXPECT_EQ(draggable->mScroll, 3.0f);
    forwarder->OnScroll(-0.25f);
    // The sign changed, so the 3 is thrown away before -0.25 x 2 is added. Without that the result
    // would be 2.5.
    EXPECT_EQ(draggable->mScroll, -0.5f);
    forwarder->OnScroll(0.0f);
    // After a negative value, 0 is a change of direction as well, so the -0.5 is dropped and
    // nothing is added.
    EXPECT_EQ(draggable->mScroll, 0.0f) << "0 counts as positive";
}

TEST_F(DraggableCameraTest, AnInactiveOrDisabledForwarderForwardsNothing)
{
    Build();
    draggable->scrollWheelFactor = 1.0f;
    // A direct call reaches a disabled component all the same, so the forwarder has to check its
    // own state before passing anything on.
    forwarder->set_enabled(false);
    forwarder->OnScroll(1.0f);
    forwarder->OnPress(true);
    EXPECT_EQ(draggable->mScroll, 0.0f);
    EXPECT_FALSE(draggable->mPressed);
    forwarder->set_enabled(true);
    // The component is enabled again first, so the inactive object alone must stop the wheel.
    content->SetActive(false);
    forwarder->OnScroll(1.0f);
    EXPECT_EQ(draggable->mScroll, 0.0f);
}

TEST_F(DraggableCameraTest, WithoutARootForBoundsItLogsItsPathAndDisablesItself)
{
    // Capturing starts before the component exists, so a message logged at any point of its setup
    // is caught.
    ScopedLogCapture log;
    GameObjectRef go = LoomTools::AddChild(scene.panel->get_gameObject(), false);
    go->set_name(Scripting::NewString("Viewer"));
    Ref<UIDraggableCamera> cam = go->AddComponent<UIDraggableCamera>();
    scene.StepFrame();
    EXPECT_FALSE(cam->get_enabled());
    // The object's name in the message lets a reader find which camera is set up wrongly, and the
    // field's name tells what it lacks.
    EXPECT_TRUE(log.Contains("Viewer"));
    EXPECT_TRUE(log.Contains("rootForBounds"));
}
