// Anchored rectangles in a headless scene: the edge operations, evaluation
// once per frame with targets first, the three update modes, the camera ray
// distance, the shared sides buffer and the rectangle tree.

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "App/UIToolkit/Widgets/UIAnchoredRect.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using UiSceneTests::Probe;
    using Edge = UIAnchoredRect::Edge;

    // A probe on a new child of parent.
    Ref<Probe> AddProbe(Ref<GameObject> parent)
    {
        return LoomTools::AddChild(parent, false)->AddComponent<Probe>();
    }

    TEST(UIAnchoredRectTest, EdgeSetRoundsAndSetToNearestPicksTheStrictlySmallest)
    {
        UiTestScene scene({.createHierarchy = false});
        Ref<Edge> edge = Edge::New(0.0f);
        struct SetCase
        {
            float absolute;
            std::int32_t stored;
        };
        for (const SetCase& c : {SetCase{-2.5f, -2}, SetCase{2.5f, 3}, SetCase{-2.6f, -3}, SetCase{0.49f, 0}})
        {
            edge->Set(0.5f, c.absolute);
            EXPECT_EQ(edge->relative, 0.5f);
            EXPECT_EQ(edge->absolute, c.stored) << c.absolute;
        }

        struct NearestCase
        {
            const char* name;
            float abs0, abs1, abs2;
            float relative;
            std::int32_t absolute;
        };
        const NearestCase cases[] = {
            // 3 and -3 tie: neither is strictly smaller, so the third wins.
            {"tie goes to the third", 3.0f, -3.0f, 10.0f, 1.0f, 10},
            {"first", -2.0f, 5.0f, 7.0f, 0.0f, -2},
            {"second", 5.0f, -1.0f, 7.0f, 0.5f, -1},
            {"third", 5.0f, 6.0f, 4.0f, 1.0f, 4},
        };
        for (const NearestCase& c : cases)
        {
            edge->SetToNearest(c.abs0, c.abs1, c.abs2);
            EXPECT_EQ(edge->relative, c.relative) << c.name;
            EXPECT_EQ(edge->absolute, c.absolute) << c.name;
        }
    }

    TEST(UIAnchoredRectTest, RectanglesAnchoredToEachOtherEvaluateOncePerFrame)
    {
        UiTestScene scene;
        Ref<Probe> a = AddProbe(scene.panel->get_gameObject());
        Ref<Probe> b = AddProbe(scene.panel->get_gameObject());
        a->leftAnchor->target = b->get_transform();
        b->rightAnchor->target = a->get_transform();
        a->ResetAnchors();
        b->ResetAnchors();
        EXPECT_EQ(a->leftAnchor->rect.Get(), static_cast<UIAnchoredRect*>(b.Get()));

        for (int frame = 1; frame <= 3; ++frame)
        {
            scene.StepFrame();
            EXPECT_EQ(a->anchors, frame);
            EXPECT_EQ(b->anchors, frame);
            EXPECT_EQ(a->updates, frame);
        }
        // Called again within the frame it has evaluated, nothing runs.
        a->Update();
        EXPECT_EQ(a->anchors, 3);
        EXPECT_EQ(a->updates, 3);
    }

    TEST(UIAnchoredRectTest, TargetsAreEvaluatedBeforeTheRectanglesAnchoredToThem)
    {
        UiTestScene scene;
        Ref<Probe> follower = AddProbe(scene.panel->get_gameObject());
        Ref<Probe> target = AddProbe(scene.panel->get_gameObject());
        Ref<Probe> loose = AddProbe(scene.panel->get_gameObject());
        follower->SetAnchor(target->get_gameObject());
        EXPECT_EQ(follower->anchors, 1) << "SetAnchor anchors at once";
        scene.StepFrame();
        // The follower's Update ran the target's first; the target's own
        // Update in the same frame then found it done.
        EXPECT_EQ(target->updates, 1);
        EXPECT_EQ(target->updateFrame, follower->updateFrame);
        EXPECT_EQ(follower->anchors, 2);
        // Without targets nothing is anchored, but OnUpdate runs.
        EXPECT_EQ(loose->anchors, 0);
        EXPECT_EQ(loose->updates, 1);
    }

    TEST(UIAnchoredRectTest, UpdateModes)
    {
        UiTestScene scene;
        Ref<GameObject> panelObject = scene.panel->get_gameObject();
        Ref<Probe> first = AddProbe(panelObject);
        Ref<Probe> second = AddProbe(panelObject);

        // OnEnable: once after the anchors are resolved, again at each enable,
        // with the anchors resolved afresh.
        Ref<Probe> onEnable = AddProbe(panelObject);
        onEnable->updateAnchors = UIAnchoredRect::AnchorUpdate::OnEnable;
        onEnable->leftAnchor->target = first->get_transform();
        scene.StepFrame();
        scene.StepFrame();
        EXPECT_EQ(onEnable->anchors, 1);
        EXPECT_EQ(onEnable->updates, 2);
        onEnable->leftAnchor->target = second->get_transform();
        scene.StepFrame();
        EXPECT_EQ(onEnable->leftAnchor->rect.Get(), static_cast<UIAnchoredRect*>(first.Get()))
            << "the cache stays until the anchors are reset";
        onEnable->set_enabled(false);
        onEnable->set_enabled(true);
        scene.StepFrame();
        EXPECT_EQ(onEnable->anchors, 2);
        EXPECT_EQ(onEnable->leftAnchor->rect.Get(), static_cast<UIAnchoredRect*>(second.Get()));

        // OnStart: evaluated once; UpdateAnchors does nothing in this mode.
        Ref<Probe> onStart = AddProbe(panelObject);
        onStart->updateAnchors = UIAnchoredRect::AnchorUpdate::OnStart;
        onStart->leftAnchor->target = first->get_transform();
        scene.StepFrame();
        scene.StepFrame();
        EXPECT_EQ(onStart->anchors, 1);
        onStart->UpdateAnchors();
        EXPECT_EQ(onStart->anchors, 1);
        onStart->set_enabled(false);
        onStart->set_enabled(true);
        scene.StepFrame();
        EXPECT_EQ(onStart->anchors, 1);

        // The broadcast of a screen change re-applies every anchor at once.
        Ref<Probe> onUpdate = AddProbe(panelObject);
        onUpdate->leftAnchor->target = first->get_transform();
        onUpdate->ResetAnchors();
        UIRoot::Broadcast(Scripting::NewString("UpdateAnchors"));
        EXPECT_EQ(onUpdate->anchors, 1);
        EXPECT_EQ(onStart->anchors, 1);
    }

    TEST(UIAnchoredRectTest, CameraRayDistance)
    {
        UiTestScene scene;
        Ref<Probe> probe = AddProbe(scene.panel->get_gameObject());
        // Orthographic: the middle of the clip range wherever the object is.
        scene.camera->set_nearClipPlane(1.0f);
        scene.camera->set_farClipPlane(9.0f);
        for (const Vector3 position : {Vector3(0.0f, 0.0f, 0.0f), Vector3(3.0f, -4.0f, 7.0f)})
        {
            probe->get_transform()->set_position(position);
            EXPECT_EQ(probe->get_cameraRayDistance(), 5.0f);
        }
        // Perspective: along the camera's forward ray to the object's plane.
        scene.camera->set_orthographic(false);
        scene.camera->get_transform()->set_position(Vector3(0.0f, 0.0f, -700.0f));
        probe->get_transform()->set_position(Vector3(0.0f, 0.0f, 50.0f));
        EXPECT_FLOAT_EQ(probe->get_cameraRayDistance(), 750.0f);
        // No camera sees the object's layer: 0.
        Ref<Probe> unseen = UiTestScene::NewObject("unseen")->AddComponent<Probe>();
        unseen->get_gameObject()->set_layer(30);
        EXPECT_EQ(unseen->get_cameraRayDistance(), 0.0f);
    }

    TEST(UIAnchoredRectTest, SidesWithoutACameraShareOneBuffer)
    {
        UiTestScene scene;
        Ref<Probe> a = UiTestScene::NewObject("a")->AddComponent<Probe>();
        Ref<Probe> b = UiTestScene::NewObject("b")->AddComponent<Probe>();
        a->get_gameObject()->set_layer(30);
        b->get_gameObject()->set_layer(30);
        a->get_transform()->set_position(Vector3(1.0f, 2.0f, 3.0f));
        b->get_transform()->set_position(Vector3(4.0f, 5.0f, 6.0f));
        UIAnchoredRect::Corners first = a->GetSides(nullptr);
        EXPECT_EQ(first[0].x, 1.0f);
        UIAnchoredRect::Corners second = b->GetSides(a->get_transform());
        EXPECT_EQ(first.Get(), second.Get());
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(second[i].x, 3.0f) << i;
            EXPECT_EQ(second[i].z, 3.0f) << i;
        }
        // With the event camera, the camera's sides at the ray distance.
        Ref<Probe> seen = AddProbe(scene.panel->get_gameObject());
        UIAnchoredRect::Corners sides = seen->GetSides(nullptr);
        EXPECT_EQ(sides.Get(), LoomTools::mSides.Get());
        EXPECT_FLOAT_EQ(sides[2].x, 1136.0f / 640.0f);
        EXPECT_FLOAT_EQ(sides[1].y, 1.0f);
    }

    TEST(UIAnchoredRectTest, EdgeOffsetsAndPointsSeenThroughAnotherCamera)
    {
        UiTestScene scene;
        // World units are pixels: the screen is 1136 x 640.
        scene.camera->set_orthographicSize(320.0f);
        Ref<Probe> anchored = AddProbe(scene.panel->get_gameObject());
        Ref<Probe> target = AddProbe(scene.panel->get_gameObject());

        // Offsets from the target rectangle's sides (x +-568, y +-320).
        Ref<Edge> edge = anchored->leftAnchor;
        edge->Set(target->get_transform(), 0.5f, 0.0f);
        anchored->ResetAnchors();
        edge->SetHorizontal(nullptr, 10.4f);
        EXPECT_EQ(edge->absolute, 10);
        edge->relative = 1.0f;
        edge->SetHorizontal(nullptr, 600.0f);
        EXPECT_EQ(edge->absolute, 32);
        edge->SetVertical(nullptr, 300.0f);
        EXPECT_EQ(edge->absolute, -20);

        // A plain object on another layer, seen by a camera on the right half
        // of the screen: its point lands where that camera shows it.
        Ref<GameObject> plain = UiTestScene::NewObject("plain");
        plain->set_layer(9);
        Ref<Camera> other = UiTestScene::NewObject("other camera")->AddComponent<Camera>();
        other->set_orthographic(true);
        other->set_orthographicSize(1.0f);
        other->set_cullingMask(1 << 9);
        other->set_rect(Rect(0.5f, 0.0f, 0.5f, 1.0f));
        edge->target = plain->get_transform();
        anchored->ResetAnchors();
        ASSERT_EQ(edge->targetCam.Get(), other.Get());
        EXPECT_EQ(edge->rect.Get(), nullptr);
        struct Case
        {
            Vector3 target;
            float x, y;
        };
        for (const Case& c : {Case{Vector3(0.0f, 0.0f, 0.0f), 284.0f, 0.0f}, Case{Vector3(0.0f, 0.5f, 0.0f), 284.0f, 160.0f},
                              Case{Vector3(0.0f, 0.3015f, 0.0f), 284.0f, 96.0f}})
        {
            plain->get_transform()->set_position(c.target);
            const Vector3 point = anchored->GetLocalPos(edge, nullptr);
            EXPECT_EQ(point.x, c.x) << c.target.y;
            EXPECT_EQ(point.y, c.y) << c.target.y;
        }
        // A plain target's own position without a rectangle.
        plain->get_transform()->set_position(Vector3(7.0f, 0.0f, 0.0f));
        edge->SetHorizontal(nullptr, 10.0f);
        EXPECT_EQ(edge->absolute, 3);

        // Without a camera for the target's layer: this object's position.
        plain->set_layer(30);
        anchored->ResetAnchors();
        anchored->get_transform()->set_localPosition(Vector3(2.0f, 3.0f, 0.0f));
        EXPECT_EQ(anchored->GetLocalPos(edge, nullptr).y, 3.0f);
    }

    TEST(UIAnchoredRectTest, TheRectangleTreeFollowsEnableReparentAndDisable)
    {
        UiTestScene scene;
        Ref<Probe> parent = AddProbe(scene.panel->get_gameObject());
        Ref<Probe> other = AddProbe(scene.panel->get_gameObject());
        Ref<Probe> child = AddProbe(parent->get_gameObject());
        Ref<GameObject> plainBetween = LoomTools::AddChild(child->get_gameObject(), false);
        Ref<Probe> grandchild = AddProbe(plainBetween);
        scene.StepFrame();
        EXPECT_EQ(child->get_parent().Get(), static_cast<UIAnchoredRect*>(parent.Get()));
        EXPECT_EQ(grandchild->get_parent().Get(), static_cast<UIAnchoredRect*>(child.Get()));
        EXPECT_TRUE(parent->children->Contains(child));
        EXPECT_EQ(child->get_root().Get(), scene.root.Get());
        // Invalidating a subtree reaches every rectangle below.
        child->changed = false;
        grandchild->changed = false;
        parent->Invalidate(true);
        EXPECT_TRUE(child->changed);
        EXPECT_TRUE(grandchild->changed);

        child->get_transform()->set_parent(other->get_transform());
        LoomTools::NotifyParentChanged(child->get_gameObject());
        EXPECT_FALSE(parent->children->Contains(child));
        EXPECT_TRUE(other->children->Contains(child));
        EXPECT_EQ(child->get_parent().Get(), static_cast<UIAnchoredRect*>(other.Get()));

        child->set_enabled(false);
        EXPECT_FALSE(other->children->Contains(child));
        child->set_enabled(true);
        EXPECT_TRUE(other->children->Contains(child)) << "re-enabled after Start: OnInit from OnEnable";
    }
}
