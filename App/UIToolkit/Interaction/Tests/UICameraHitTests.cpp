// Hit testing through the event cameras over real colliders.

#include "App/UIToolkit/Interaction/Tests/InteractionTestSupport.h"

#include "Scripts/EngineApi/Math/Rect.h"

using namespace InteractionTests;
using OrvanEngine::Vector3;

namespace
{
    // Casts screen points through the event cameras against real colliders and compares the name
    // of the object hit with the expected one. The tests on this fixture build buttons, panels and
    // bare colliders under the scene's panel, step a frame so the changes are in place, then hand
    // a projected point to HitAt. HitAt wraps the static UICamera::Raycast and reads its result
    // from the static UICamera::rayTarget. The 2D test needs different scene options, so it builds
    // its own scene and calls Raycast directly.
    class HitTest : public EventCameraTest
    {
    protected:
        std::string HitAt(OrvanEngine::Vector2 p)
        {
            // The target is static, so it is cleared first: a name left by an earlier cast must
            // not pass for this one's result.
            UICamera::rayTarget = nullptr;
            if (!UICamera::Raycast(Vector3(p.x, p.y, 0.0f)))
                return "nothing";
            return Scripting::ToUTF8(UICamera::rayTarget->get_name());
        }
    };

    // A namespace-scope function rather than a lambda, because the delegate takes its address as a
    // template argument.
    bool ReturnsFalse(Vector3)
    {
        return false;
    }
}

TEST_F(HitTest, TheHigherRaycastDepthWinsAmongWidgetsThatPassTheFilter)
{
    struct Case
    {
        const char* what;
        // A plain function pointer: the lambdas below capture nothing, so whatever a case alters
        // has to arrive as a parameter.
        void (*change)(Ref<UIWidget> top, GameObjectRef clipPanel);
        const char* expected;
    };
    const Case cases[] = {
        {"both visible", [](Ref<UIWidget>, GameObjectRef) {}, "Top"},
        {"top at alpha 0", [](Ref<UIWidget> top, GameObjectRef) { top->set_alpha(0.0f); }, "Bottom"},
        {"top inactive", [](Ref<UIWidget> top, GameObjectRef) { top->get_gameObject()->SetActive(false); }, "Bottom"},
        {"top's hit check refuses",
         [](Ref<UIWidget> top, GameObjectRef) {
             top->hitCheck = Scripting::NewStaticDelegate<UIWidget::HitCheck, &ReturnsFalse>();
         },
         "Bottom"},
        {"top's panel clips the point",
         [](Ref<UIWidget>, GameObjectRef clip) {
             Ref<UIPanel> panel = clip->GetComponent<UIPanel>();
             panel->set_clipping(3);
             // The region lies wholly to the right of local x 0, where the top button has its
             // centre, so the tested point falls outside it.
             panel->set_baseClipRegion(OrvanEngine::Vector4(40.0f, 0.0f, 50.0f, 50.0f));
         },
         "Bottom"},
    };
    // Side by side, each pair under its own clipping panel.
    std::vector<Ref<UIWidget>> bottoms;
    // Five cases at a step of 160 run from -400 to 240. The top buttons are 100 wide, which leaves
    // 60 units between neighbouring pairs, so one case's change cannot affect another's point.
    float x = -400.0f;
    for (const Case& c : cases)
    {
        Ref<UIWidget> bottom = Button("Bottom", x, 0.0f, 1);
        GameObjectRef clipObject = LoomTools::AddChild(scene.panel->get_gameObject());
        clipObject->get_transform()->set_localPosition(Vector3(x, 0.0f, 0.0f));
        // Both buttons have widget depth 1, so the depth of this panel is what puts Top in front
        // of Bottom.
        clipObject->AddComponent<UIPanel>()->set_depth(5);
        Ref<UIWidget> top = Button("Top", 0.0f, 0.0f, 1, 100, 100, clipObject);
        // Each pair goes through a frame before its change, so the change meets widgets that are
        // already set up.
        scene.StepFrame();
        c.change(top, clipObject);
        bottoms.push_back(bottom);
        x += 160.0f;
    }
    scene.StepFrame();
    for (std::size_t i = 0; i < bottoms.size(); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        // The point comes from the bottom button because one case deactivates the top one. The two
        // share a centre, so the ray still goes through both.
        EXPECT_EQ(HitAt(ScreenOf(bottoms[i]->get_gameObject())), cases[i].expected);
    }
}

TEST_F(HitTest, AWidgetlessColliderCountsAloneButNotAmongOthers)
{
    // Its only widget is switched off: no raycast depth at all.
    GameObjectRef bare = LoomTools::AddChild(scene.panel->get_gameObject());
    bare->set_name(Scripting::NewString("Bare"));
    Collider(bare, 100.0f, 100.0f);
    LoomTools::AddWidgetChild<SolidQuadWidget>(bare, 0)->set_enabled(false);
    scene.StepFrame();
    // The largest 32-bit int stands for "no depth". Compared as an ordinary depth it would beat
    // the widget added below, yet the second cast expects the widget to win.
    ASSERT_EQ(LoomTools::GetRaycastDepth(bare), 2147483647);
    EXPECT_EQ(HitAt(ScreenOf(bare)), "Bare");

    // Same centre as Bare, so the ray now meets two colliders and the depths have to decide.
    Button("Widget", 0.0f, 0.0f, 0);
    scene.StepFrame();
    EXPECT_EQ(HitAt(ScreenOf(bare)), "Widget");
}

TEST_F(HitTest, TransparentAnchoredRectanglesHideTheirWidgetlessChildren)
{
    GameObjectRef holder = LoomTools::AddChild(scene.panel->get_gameObject());
    Ref<UIPanel> faded = holder->AddComponent<UIPanel>();
    GameObjectRef bare = LoomTools::AddChild(holder);
    bare->set_name(Scripting::NewString("Bare"));
    Collider(bare, 100.0f, 100.0f);
    // Bare has no widget whose alpha could be tested, so the miss has to come from the panel above
    // it.
    faded->set_alpha(0.0f);
    scene.StepFrame();
    EXPECT_EQ(HitAt(ScreenOf(bare)), "nothing");
}

TEST_F(HitTest, APointOutsideACamerasViewportSkipsThatCamera)
{
    Ref<UIWidget> right = Button("Right", 300.0f, 0.0f, 0);
    scene.StepFrame();
    // Taken while the camera still fills the screen. Projecting again after the viewport change
    // would give a different point.
    const auto p = ScreenOf(right->get_gameObject());
    ASSERT_EQ(HitAt(p), "Right");

    // The viewport shrinks to the left half, while the button at x 300 was projected into the
    // right half.
    scene.camera->set_rect(OrvanEngine::Rect(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_EQ(HitAt(p), "nothing");
    EXPECT_TRUE(OrvanEngine::Object::op_Equality(UICamera::hitCamera, scene.camera)) << "the last camera tried";
}

TEST_F(HitTest, WorldModeReportsTheBodyAboveTheColliderUnlessAPanelIsBetween)
{
    scene.eventCamera->hitTestMode = UICamera::HitTestMode::World3D;
    GameObjectRef body = LoomTools::AddChild(scene.panel->get_gameObject());
    body->set_name(Scripting::NewString("Body"));
    // Kinematic, so that physics does not move the body between the frame and the cast.
    body->AddComponent<OrvanEngine::Rigidbody>()->set_isKinematic(true);
    GameObjectRef part = LoomTools::AddChild(body);
    part->set_name(Scripting::NewString("Part"));
    Collider(part, 100.0f, 100.0f);
    scene.StepFrame();
    EXPECT_EQ(HitAt(ScreenOf(part)), "Body");

    scene.eventCamera->sendToCollider = true;
    EXPECT_EQ(HitAt(ScreenOf(part)), "Part");
    scene.eventCamera->sendToCollider = false;

    // The panel sits on the body's own object, and that is already enough for the upward search to
    // give null.
    body->AddComponent<UIPanel>();
    EXPECT_EQ(UICamera::FindBodyObject(part->get_transform()).Get(), nullptr);
}

namespace
{
    UiTestScene::Options With2DPhysics()
    {
        UiTestScene::Options options;
        options.physics2D = true;
        return options;
    }

    GameObjectRef Box2D(GameObjectRef parent, const char* name, std::int32_t widgetDepth)
    {
        GameObjectRef go = LoomTools::AddChild(parent);
        go->set_name(Scripting::NewString(name));
        // A negative depth leaves the widget out and makes a bare collider, as for Part below.
        if (widgetDepth >= 0)
            go->AddComponent<SolidQuadWidget>()->set_depth(widgetDepth);
        go->AddComponent<OrvanEngine::BoxCollider2D>()->set_size(OrvanEngine::Vector2(100.0f, 100.0f));
        return go;
    }
}

TEST(HitTest2D, FlatModesFindOverlapsOnThePlaneThroughTheOrigin)
{
    UiTestScene scene(With2DPhysics());
    scene.StepFrame(1.0);
    GameObjectRef host = scene.panel->get_gameObject();
    Box2D(host, "Low", 1);
    // Low and High cover the same square, so widget depth 2 against 1 decides between them.
    GameObjectRef high = Box2D(host, "High", 2);
    scene.StepFrame();
    const Vector3 world = high->get_transform()->get_position();
    const Vector3 point = scene.camera->WorldToScreenPoint(world);

    scene.eventCamera->hitTestMode = UICamera::HitTestMode::UI2D;
    ASSERT_TRUE(UICamera::Raycast(point));
    EXPECT_EQ(Scripting::ToUTF8(UICamera::rayTarget->get_name()), "High");

    // The world mode takes the body above a collider unless this camera
    // sends to the collider itself.
    scene.eventCamera->hitTestMode = UICamera::HitTestMode::World2D;
    GameObjectRef body = LoomTools::AddChild(host);
    body->set_name(Scripting::NewString("Body"));
    // Moved 300 units aside: Low and High reach only 50 units from the host's centre, so they
    // cannot be hit at the part's point.
    body->get_transform()->set_localPosition(Vector3(300.0f, 0.0f, 0.0f));
    body->AddComponent<OrvanEngine::Rigidbody2D>();
    GameObjectRef part = Box2D(body, "Part", -1);
    scene.StepFrame();
    // Read after the frame, from wherever the part then is, since this body is not made kinematic
    // and may have moved.
    const Vector3 partPoint = scene.camera->WorldToScreenPoint(part->get_transform()->get_position());
    ASSERT_TRUE(UICamera::Raycast(partPoint));
    EXPECT_EQ(Scripting::ToUTF8(UICamera::rayTarget->get_name()), "Body");
    scene.eventCamera->sendToCollider = true;
    ASSERT_TRUE(UICamera::Raycast(partPoint));
    EXPECT_EQ(Scripting::ToUTF8(UICamera::rayTarget->get_name()), "Part");
}
