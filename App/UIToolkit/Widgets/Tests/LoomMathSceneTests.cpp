// The toolkit math that works on scene objects: dragging a widget's pivot
// point to resize it, world bounds of widgets, and mapping screen and world
// points into UI space through the cameras that draw the layers.

#include "App/UIToolkit/Widgets/LoomMath.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Pivot = UIWidget::Pivot;

    Ref<UIWidget> AddWidget(Ref<GameObject> parent)
    {
        return LoomTools::AddChild(parent, false)->AddComponent<UIWidget>();
    }

    void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    }

    TEST(LoomMathSceneTest, ResizingByDraggingAPivotPoint)
    {
        UiTestScene scene;
        struct Case
        {
            const char* what;
            Pivot dragged;
            float x, y;
            std::int32_t maxWidth;
            std::int32_t width, height;
            float posX, posY;
        };
        // A centred 100 x 100 widget at the origin; the edges that are not
        // dragged stay where they were.
        const Case cases[] = {
            {"right edge", Pivot::Right, 10.0f, 0.0f, 100000, 110, 100, 5.0f, 0.0f},
            {"odd drag of one edge of a centred widget", Pivot::Right, 11.0f, 0.0f, 100000, 110, 100, 5.0f, 0.0f},
            {"top-left corner", Pivot::TopLeft, -10.0f, 6.0f, 100000, 110, 106, -5.0f, 3.0f},
            {"below the minimum keeps the right edge", Pivot::Left, 60.0f, 0.0f, 100000, 50, 100, 25.0f, 0.0f},
            {"above the maximum keeps the left edge", Pivot::Right, 100.0f, 0.0f, 150, 150, 100, 25.0f, 0.0f},
            {"bottom edge", Pivot::Bottom, 0.0f, -20.0f, 100000, 100, 120, 0.0f, -10.0f},
            {"centre: size 1 larger has no even part", Pivot::Center, 101.0f, 101.0f, 100000, 100, 100, 0.0f, 0.0f},
            {"centre: 3 larger grows by 2", Pivot::Center, 103.0f, 100.0f, 100000, 102, 100, 0.0f, 0.0f},
            {"centre: the maximum does not apply", Pivot::Center, 1000.0f, 100.0f, 150, 1000, 100, 0.0f, 0.0f},
            {"not a pivot", Pivot(9), 40.0f, 40.0f, 100000, 100, 100, 0.0f, 0.0f},
        };
        for (const Case& c : cases)
        {
            Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject());
            LoomMath::ResizeWidget(w, c.dragged, c.x, c.y, 50, 2, c.maxWidth, 100000);
            EXPECT_EQ(w->get_width(), c.width) << c.what;
            EXPECT_EQ(w->get_height(), c.height) << c.what;
            ExpectNear(w->get_cachedTransform()->get_localPosition(), Vector3(c.posX, c.posY, 0.0f), c.what);
        }

        // A drag in the parent's space is turned into the widget's frame:
        // upwards on a widget turned a quarter left moves its right edge.
        Ref<UIWidget> turned = AddWidget(scene.panel->get_gameObject());
        turned->get_cachedTransform()->set_localRotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
        LoomMath::ResizeWidget(turned, Pivot::Right, 0.0f, 10.0f);
        EXPECT_EQ(turned->get_width(), 110);
        EXPECT_EQ(turned->get_height(), 100);
        ExpectNear(turned->get_cachedTransform()->get_localPosition(), Vector3(0.0f, 5.0f, 0.0f), "turned");
    }

    TEST(LoomMathSceneTest, WorldBoundsCountEnabledWidgetsOnActiveObjects)
    {
        UiTestScene scene;
        EXPECT_EQ(LoomMath::WorldWidgetBounds(nullptr).get_size(), Vector3(0.0f, 0.0f, 0.0f));

        const Ref<GameObject> group = LoomTools::AddChild(scene.panel->get_gameObject(), false);
        const Ref<Transform> t = group->get_transform();
        t->set_localPosition(Vector3(300.0f, 0.0f, 0.0f));
        const Vector3 groupPosition = t->get_position();
        Ref<UIWidget> a = AddWidget(group);
        a->SetDimensions(20, 10);
        Ref<UIWidget> b = AddWidget(group);
        b->get_cachedTransform()->set_localPosition(Vector3(50.0f, 0.0f, 0.0f));
        Ref<UIWidget> hidden = AddWidget(group);
        hidden->SetDimensions(1000, 1000);
        hidden->get_gameObject()->SetActive(false);

        // Both visible widgets, from a's left edge to b's right edge, in
        // world units.
        const Vector3 left = a->get_worldCorners()[0];
        const Vector3 right = b->get_worldCorners()[2];
        Bounds bounds = LoomMath::WorldWidgetBounds(t);
        EXPECT_NEAR(bounds.get_min().x, left.x, 1e-5f);
        EXPECT_NEAR(bounds.get_max().x, right.x, 1e-5f);
        EXPECT_NEAR(bounds.get_max().y, right.y, 1e-5f);

        // Nothing enabled: empty bounds where the object is.
        a->set_enabled(false);
        b->set_enabled(false);
        bounds = LoomMath::WorldWidgetBounds(t);
        EXPECT_EQ(bounds.get_size(), Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(bounds.get_center(), groupPosition);
    }

    TEST(LoomMathSceneTest, ScreenPointsIntoUiSpace)
    {
        UiTestScene scene;
        const Ref<GameObject> host = LoomTools::AddChild(scene.panel->get_gameObject(), false);
        const Ref<Transform> t = host->get_transform();
        t->set_localPosition(Vector3(100.0f, 50.0f, 0.0f));
        const Ref<Transform> child = LoomTools::AddChild(host, false)->get_transform();
        child->set_localPosition(Vector3(10.0f, 0.0f, 0.0f));

        // The screen point over host's origin is its own origin, and 10 to
        // the left of its child's origin.
        const Vector3 onScreen = scene.camera->WorldToScreenPoint(t->get_position());
        const Vector2 pos(onScreen.x, onScreen.y);
        const Vector2 local = LoomMath::ScreenToLocal(pos, t);
        EXPECT_NEAR(local.x, 0.0f, 1e-2f);
        EXPECT_NEAR(local.y, 0.0f, 1e-2f);
        const Vector2 inChild = LoomMath::ScreenToLocal(pos, child);
        EXPECT_NEAR(inChild.x, -10.0f, 1e-2f);
        const Vector2 inParent = LoomMath::ScreenToParentLocal(pos, child);
        EXPECT_NEAR(inParent.x, 0.0f, 1e-2f);
        EXPECT_NEAR(inParent.y, 0.0f, 1e-2f);

        // No camera draws the layer: a warning, and the point as given.
        const Ref<GameObject> unseen = UiTestScene::NewObject("unseen");
        unseen->set_layer(31);
        scene.camera->set_cullingMask(scene.camera->get_cullingMask() & ~(1 << 31));
        ScopedLogCapture log;
        const Vector2 same = LoomMath::ScreenToParentLocal(Vector2(7.0f, 9.0f), unseen->get_transform());
        EXPECT_EQ(same, Vector2(7.0f, 9.0f));
        EXPECT_TRUE(log.Contains("31"));
    }

    TEST(LoomMathSceneTest, WorldPointsPlacedOverTheUi)
    {
        UiTestScene scene;
        // A world camera drawing only layer 5, at the origin looking along z.
        const Ref<GameObject> worldCameraObject = UiTestScene::NewObject("world camera");
        const Ref<Camera> worldCam = worldCameraObject->AddComponent<Camera>();
        worldCam->set_cullingMask(1 << 5);
        const Ref<GameObject> target = UiTestScene::NewObject("target");
        target->set_layer(5);

        const Ref<Transform> label = LoomTools::AddChild(scene.panel->get_gameObject(), false)->get_transform();
        const Ref<Transform> labelParent = label->get_parent();

        // Straight ahead of the world camera is the middle of the UI screen.
        target->get_transform()->set_position(Vector3(0.0f, 0.0f, 10.0f));
        LoomMath::PlaceOverWorldPoint(label, target->get_transform());
        const Vector3 middle = scene.camera->ViewportToWorldPoint(Vector3(0.5f, 0.5f, 0.0f));
        ExpectNear(label->get_localPosition(), labelParent->InverseTransformPoint(middle), "middle");

        // Off to the side: the same viewport point on the UI camera.
        const Vector3 aside(2.0f, -1.0f, 10.0f);
        const Vector3 viewport = worldCam->WorldToViewportPoint(aside);
        const Vector3 expected = labelParent->InverseTransformPoint(scene.camera->ViewportToWorldPoint(viewport));
        ExpectNear(LoomMath::WorldToUiLocal(aside, worldCam, scene.camera, label), expected, "to UI local");
        LoomMath::PlaceOverWorldPoint(label, aside, worldCam);
        ExpectNear(label->get_localPosition(), expected, "three-argument form");
        EXPECT_GT(std::fabs(expected.x - labelParent->InverseTransformPoint(middle).x), 0.1f) << "off the middle";

        // Without a camera for the target's layer nothing moves.
        target->set_layer(6);
        LoomMath::PlaceOverWorldPoint(label, target->get_transform());
        ExpectNear(label->get_localPosition(), expected, "no world camera");
    }
}
