// The UI root and the orthographic camera sizing in a headless scene: the
// active height by scaling style and screen, the root's scale set once at
// start, the pixel-size adjustment, broadcasts through the roots, and the
// camera sizing with and without a root above it.

#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/Tests/UiSceneTestSupport.h"
#include "App/UIToolkit/Widgets/UIOrthographicCamera.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/Core/Camera.h"
#include "Scripts/EngineApi/Math/Rect.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using UiSceneTests::Receiver;

    TEST(UIRootTest, ActiveHeightFollowsTheScalingStyleAndTheScreen)
    {
        // No frame is stepped in this test. The getter works the height out from the root's
        // current fields and the screen whenever it is called, so Start need not have run.
        UiTestScene scene;
        Ref<UIRoot> root = scene.root;
        struct Case
        {
            const char* name;
            int width, height;
            UIRoot::Scaling scaling;
            bool fitWidth, fitHeight, shrinkPortrait, adjustByDPI;
            float dpi;
            int expected;
        };
        using S = UIRoot::Scaling;
        // The four flags in each row are fitWidth, fitHeight, shrinkPortrait and adjustByDPI, in
        // that order. The 2016 row passes the upper limit of 1536, so the portrait step is not
        // clamped again. The dpi rows agree with a factor of 96 / dpi: 640 * 96 / 192 = 320, and
        // 640 * 96 / 326 = 188.5, which becomes 188. In the constrained rows, fitting the width
        // gives 1280 / (1024 / 768) = 960, or 1280 / (2436 / 1125) = 591. Fitting both sides takes
        // the larger of that and 720, and filling takes the smaller.
        const Case cases[] = {
            // Flexible within, above and below the limits 320 and 1536.
            {"flexible 1136x640", 1136, 640, S::Flexible, false, true, false, false, 326.0f, 640},
            {"flexible 2048x1536", 2048, 1536, S::Flexible, false, true, false, false, 326.0f, 1536},
            {"flexible 480x320", 480, 320, S::Flexible, false, true, false, false, 326.0f, 320},
            {"flexible above the limit", 2732, 2048, S::Flexible, false, true, false, false, 326.0f, 1536},
            {"flexible below the limit", 400, 240, S::Flexible, false, true, false, false, 326.0f, 320},
            // Portrait shrunk so the width fits: 1136 / (640 / 1136).
            {"portrait shrunk", 640, 1136, S::Flexible, false, true, true, false, 326.0f, 2016},
            {"portrait kept", 640, 1136, S::Flexible, false, true, false, false, 326.0f, 1136},
            // Scaled by the screen's dots per inch, made even.
            {"dpi 192", 1136, 640, S::Flexible, false, true, false, true, 192.0f, 320},
            {"dpi 326", 1136, 640, S::Flexible, false, true, false, true, 326.0f, 188},
            // Constrained 1280 x 720 by constraint; a 4:3 screen is narrower.
            {"fit on 4:3", 1024, 768, S::Constrained, true, true, false, false, 326.0f, 960},
            {"fit on a wide screen", 2436, 1125, S::Constrained, true, true, false, false, 326.0f, 720},
            {"fit height only", 1024, 768, S::Constrained, false, true, false, false, 326.0f, 720},
            {"fill on 4:3", 1024, 768, S::Constrained, false, false, false, false, 326.0f, 720},
            {"fill on a wide screen", 2436, 1125, S::Constrained, false, false, false, false, 326.0f, 591},
            {"fit width", 1024, 768, S::Constrained, true, false, false, false, 326.0f, 960},
            {"on mobiles as constrained", 1024, 768, S::ConstrainedOnMobiles, true, true, false, false, 326.0f, 960},
            // Constrained ignores the dpi.
            {"constrained ignores dpi", 1024, 768, S::Constrained, false, true, false, true, 192.0f, 720},
        };
        // One root serves all the rows, so each pass sets the screen, the dpi and every field the
        // height depends on. A field left out here would carry over from the row before.
        for (const Case& c : cases)
        {
            UiTestScene::SetScreenSize(c.width, c.height);
            UiTestScene::SetDpi(c.dpi);
            root->scalingStyle = c.scaling;
            root->fitWidth = c.fitWidth;
            root->fitHeight = c.fitHeight;
            root->shrinkPortraitUI = c.shrinkPortrait;
            root->adjustByDPI = c.adjustByDPI;
            EXPECT_EQ(root->get_activeHeight(), c.expected) << c.name;
        }
    }

    TEST(UIRootTest, TheScaleIsSetOnceAtStart)
    {
        UiTestScene scene;
        Ref<Transform> t = scene.root->get_transform();
        EXPECT_EQ(t->get_localScale().x, 1.0f) << "nothing before Start";
        // The first frame runs the root's Start, which writes the scale.
        scene.StepFrame();
        // The active height of 640 units is mapped onto 2 world units, which is the full height
        // seen by an orthographic camera of size 1. Writing it as the same division lets the exact
        // float comparisons below hold.
        const float expected = 2.0f / 640.0f;
        EXPECT_EQ(t->get_localScale().x, expected);
        EXPECT_EQ(t->get_localScale().y, expected);
        EXPECT_EQ(t->get_localScale().z, expected);

        // No per-frame update: a new screen leaves the scale alone.
        UiTestScene::SetScreenSize(2048, 1536);
        // Both 640 and 1536 lie within the flexible limits, so an update in either frame would
        // change the scale from 2 / 640 to 2 / 1536 and show up here.
        scene.StepFrame();
        scene.StepFrame();
        EXPECT_EQ(t->get_localScale().y, expected);
        // Asked again, the root takes the new height.
        scene.root->UpdateScale();
        EXPECT_EQ(t->get_localScale().y, 2.0f / 1536.0f);
    }

    TEST(UIRootTest, PixelSizeAdjustment)
    {
        UiTestScene scene;
        Ref<UIRoot> root = scene.root;
        // Flexible: 1 within the limits, the limit over the height outside.
        EXPECT_EQ(root->get_pixelSizeAdjustment(), 1.0f);
        // 1536 / 3072 = 0.5 above the upper limit, and 320 / 160 = 2 below the lower one.
        EXPECT_EQ(root->GetPixelSizeAdjustment(3072), 0.5f);
        EXPECT_EQ(root->GetPixelSizeAdjustment(160), 2.0f);
        // A height below 2 counts as 2.
        EXPECT_EQ(root->GetPixelSizeAdjustment(1), 160.0f);
        // Raising the height to 2 first gives 320 / 2 = 160 and keeps zero and negative heights
        // out of the division.
        EXPECT_EQ(root->GetPixelSizeAdjustment(-5), 160.0f);
        // Constrained: the active height over the height.
        root->scalingStyle = UIRoot::Scaling::Constrained;
        // The constrained height is 720 here, so 720 / 1440 = 0.5. The style stays set for the
        // rest of the test, and the lookup by object relies on it.
        EXPECT_EQ(root->GetPixelSizeAdjustment(1440), 0.5f);
        EXPECT_EQ(root->get_pixelSizeAdjustment(), 720.0f / 640.0f);

        // By object: the nearest root above, 1 without one.
        Ref<GameObject> below = LoomTools::AddChild(scene.panel->get_gameObject(), false);
        // The new object hangs below the panel rather than directly under the root, so the search
        // has to climb more than one level.
        EXPECT_EQ(UIRoot::GetPixelSizeAdjustment(below), 720.0f / 640.0f);
        EXPECT_EQ(UIRoot::GetPixelSizeAdjustment(UiTestScene::NewObject("loose")), 1.0f);
    }

    TEST(UIRootTest, BroadcastReachesEveryEnabledRootTree)
    {
        UiTestScene scene;
        Ref<GameObject> child = LoomTools::AddChild(scene.panel->get_gameObject(), false);
        Ref<Receiver> underRoot = child->AddComponent<Receiver>();
        Ref<GameObject> secondRoot = UiTestScene::NewObject("second root");
        secondRoot->AddComponent<UIRoot>();
        // This receiver sits on the root object itself, which shows that a broadcast includes the
        // root's own object and not just its children.
        Ref<Receiver> underSecond = secondRoot->AddComponent<Receiver>();
        Ref<Receiver> outside = UiTestScene::NewObject("outside")->AddComponent<Receiver>();
        // The list is shared by all roots, so the count covers the scene's own root and the second
        // one. A root left over from another scene would break it.
        EXPECT_EQ(UIRoot::get_list()->size, 2);

        UIRoot::Broadcast(Scripting::NewString("OnPing"));
        // A message that no receiver handles is ignored, so the two pings counted below come from
        // OnPing and OnPingWith.
        UIRoot::Broadcast(Scripting::NewString("NoSuchMessage"));
        const Ref<System::Object> argument = Scripting::NewString("arg");
        UIRoot::Broadcast(Scripting::NewString("OnPingWith"), argument);
        EXPECT_EQ(underRoot->pings, 2);
        EXPECT_EQ(underSecond->pings, 2);
        EXPECT_EQ(outside->pings, 0);
        // Compares the pointers, so the receiver must get the very same object and not an equal
        // string.
        EXPECT_EQ(underRoot->lastArgument.Get(), argument.Get());

        // A disabled root leaves the list and hears nothing.
        secondRoot->SetActive(false);
        EXPECT_EQ(UIRoot::get_list()->size, 1);
        UIRoot::Broadcast(Scripting::NewString("OnPing"));
        EXPECT_EQ(underSecond->pings, 2);

        ScopedLogCapture log;
        UIRoot::Broadcast(Scripting::NewString("OnPingWith"), nullptr);
        EXPECT_TRUE(log.Contains(UIRoot::kNullArgumentMessage));
        // The third ping is the OnPing sent after the second root was disabled. The broadcast with
        // a null argument is logged and not delivered, otherwise this would be 4.
        EXPECT_EQ(underRoot->pings, 3);
    }

    TEST(UIRootTest, ARootOverAnOrthographicCameraDisablesItAndSetsSizeOne)
    {
        // Without the ready-made hierarchy, the root and camera built here are the only ones in
        // play.
        UiTestScene scene({.createHierarchy = false});
        Ref<GameObject> rootObject = UiTestScene::NewObject("root");
        rootObject->AddComponent<UIRoot>();
        Ref<GameObject> cameraObject = LoomTools::AddChild(rootObject, false);
        Ref<Camera> cam = cameraObject->AddComponent<Camera>();
        Ref<UIOrthographicCamera> sizing = cameraObject->AddComponent<UIOrthographicCamera>();

        // Capturing has to begin before the first frame, because the warning is logged while that
        // frame runs.
        ScopedLogCapture log;
        scene.StepFrame();
        EXPECT_TRUE(log.Contains(UIRoot::kOrthographicCameraWarning));
        EXPECT_FALSE(sizing->get_enabled());
        EXPECT_EQ(cam->get_orthographicSize(), 1.0f);
        // The root keeps its scale in this case.
        EXPECT_EQ(rootObject->get_transform()->get_localScale().y, 1.0f);
        // A second frame shows that the disabled sizing component does not overwrite the size of
        // 1.
        scene.StepFrame();
        EXPECT_EQ(cam->get_orthographicSize(), 1.0f);
    }

    TEST(UIRootTest, AnUnrootedCameraFollowsItsPixelHeight)
    {
        UiTestScene scene({.screenWidth = 640, .screenHeight = 1136, .createHierarchy = false});
        Ref<GameObject> cameraObject = UiTestScene::NewObject("camera");
        Ref<Camera> cam = cameraObject->AddComponent<Camera>();
        cameraObject->AddComponent<UIOrthographicCamera>();
        scene.StepFrame();
        EXPECT_TRUE(cam->get_orthographic());
        // The orthographic size is half the visible height: 1136 / 2 = 568.
        EXPECT_EQ(cam->get_orthographicSize(), 568.0f);

        // Approximately the size already: not written again.
        cam->set_orthographicSize(568.00003f);
        scene.StepFrame();
        EXPECT_EQ(cam->get_orthographicSize(), 568.00003f);

        struct Case
        {
            const char* name;
            Rect viewport;
            // The camera object has no parent, so the local scale set below is also its world
            // scale.
            float worldScale;
            float expected;
        };
        // The expected size is the viewport's pixel height / 2 * the vertical scale. The lower
        // half covers 568 pixels, giving 284 at scale 1 and 284 * 2 / 1136 = 0.5 when scaled. The
        // full height gives 568 * 2 / 1136 = 1.
        const Case cases[] = {
            {"lower half", Rect(0.0f, 0.0f, 1.0f, 0.5f), 1.0f, 284.0f},
            {"scaled to two units", Rect(0.0f, 0.0f, 1.0f, 1.0f), 2.0f / 1136.0f, 1.0f},
            {"lower half scaled", Rect(0.0f, 0.0f, 1.0f, 0.5f), 2.0f / 1136.0f, 0.5f},
        };
        for (const Case& c : cases)
        {
            cam->set_rect(c.viewport);
            // Only y differs from 1, since the size follows the vertical scale.
            cameraObject->get_transform()->set_localScale(Vector3(1.0f, c.worldScale, 1.0f));
            // Unlike the root's scale, the camera size is worked out again each frame, so one step
            // is enough to pick up the new viewport and scale.
            scene.StepFrame();
            // The scaled rows go through a rounded 2 / 1136, so the comparison allows a few units
            // of float error.
            EXPECT_FLOAT_EQ(cam->get_orthographicSize(), c.expected) << c.name;
        }
    }
}
