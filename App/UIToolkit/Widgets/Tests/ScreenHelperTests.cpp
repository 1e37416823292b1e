// The screen helpers in a headless scene: stretching to panels, cameras and
// the screen, the viewport camera's rectangle from two markers, anchoring
// to the nine sides with rounding, and wrap content recycling list items as
// the clip moves, with its index limits, culling and pressed items.

#include "App/UIToolkit/Interaction/UICamera.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/LoomTools.h"
#include "App/UIToolkit/Widgets/UIAnchor.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UIPanel.h"
#include "App/UIToolkit/Widgets/UIRoot.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIStretch.h"
#include "App/UIToolkit/Widgets/UIViewportCamera.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "App/UIToolkit/Widgets/UIWrapContent.h"
#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Scripts/EngineApi/Core/Transform.h"
#include "Tests/Support/TestAtlas.h"
#include "Tests/Support/UiTestScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using namespace OrvanEngine;
    using Scripting::Ref;
    using Pivot = UIWidget::Pivot;
    using Style = UIStretch::Style;

    // Builds small interface scenes and checks where layout components put things after a frame
    // has run. The tests create objects, set a component's fields, call StepFrame so that the
    // component acts, and then read back widget sizes, clip regions, camera rectangles or
    // transforms. The fields have to be set before that step, because a stretch or an anchor that
    // runs once switches itself off afterwards. The wrap content tests share one prepared list and
    // a record of initialise callbacks; after the first step they move the list themselves and
    // call the wrap pass directly, clearing the record first so that it holds one pass only.
    Ref<UIWidget> AddWidget(const Ref<GameObject>& parent, std::int32_t width, std::int32_t height)
    {
        Ref<UIWidget> w = LoomTools::AddWidgetChild<UIWidget>(parent);
        w->SetDimensions(width, height);
        return w;
    }

    // The region is a centre in x and y and a size in z and w, so (30, -20, 400, 300) is a window
    // 400 wide and 300 high, off the panel's origin. Soft clipping is turned on so that the region
    // counts as the panel's size instead of the screen.
    Ref<UIPanel> AddClippedPanel(const Ref<GameObject>& parent, Vector4 region)
    {
        Ref<UIPanel> panel = LoomTools::AddChild(parent)->AddComponent<UIPanel>();
        panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
        panel->set_baseClipRegion(region);
        return panel;
    }

    // A camera of its own: orthographic, one unit to a pixel of a screen
    // of the given height, looking down +z from the origin.
    Ref<Camera> AddPixelCamera(float screenHeight)
    {
        Ref<GameObject> go = UiTestScene::NewObject("pixel camera");
        Ref<Camera> cam = go->AddComponent<Camera>();
        cam->set_orthographic(true);
        // The orthographic size is half the visible height: for a screen 640 high it is 320, which
        // makes the view 640 units high and one unit equal to one pixel.
        cam->set_orthographicSize(screenHeight * 0.5f);
        // At z = -10 an object at z = 20 lies 30 in front of the camera, the depth the camera
        // anchor test passes to ScreenToWorldPoint.
        go->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
        return cam;
    }

    class ScreenHelperTest : public testing::Test
    {
    protected:
        // googletest constructs the fixture anew for each test, so objects, root limits and camera
        // settings made in one test are gone before the next.
        UiTestScene scene;
    };

    // ---- Stretch ----

    TEST_F(ScreenHelperTest, StretchSizesAWidgetToAClippedPanel)
    {
        struct Case
        {
            Style style;
            Vector2 relative;
            Vector2 padding;
            std::int32_t width, height;
        };
        // The panel measures 400 x 300. Padding comes off once per axis, not once per side: 0.5 *
        // 400 - 10 = 190 and 300 - 20 = 280. A one-axis style leaves the other side at the
        // widget's 50. BasedOnHeight takes both sides from the height: 0.5 * 300 = 150 and 0.25 *
        // 300 = 75.
        const Case cases[] = {
            {Style::Both, Vector2(0.5f, 1.0f), Vector2(0.0f, 0.0f), 200, 300},
            {Style::Both, Vector2(0.5f, 1.0f), Vector2(10.0f, 20.0f), 190, 280},
            {Style::Horizontal, Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f), 400, 50},
            {Style::Vertical, Vector2(1.0f, 0.5f), Vector2(0.0f, 0.0f), 50, 150},
            {Style::BasedOnHeight, Vector2(0.5f, 0.25f), Vector2(0.0f, 0.0f), 150, 75},
        };
        // The centre lies off the origin to show that only the size of the region matters to a
        // stretch, not its place.
        const Ref<UIPanel> container = AddClippedPanel(scene.panel->get_gameObject(), Vector4(30.0f, -20.0f, 400.0f, 300.0f));
        for (const Case& c : cases)
        {
            // Each case gets a fresh widget that starts at 50 x 50, so a side the style should
            // leave alone can be told from one that was set.
            const Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject(), 50, 50);
            const Ref<UIStretch> s = w->get_gameObject()->AddComponent<UIStretch>();
            s->container = container->get_gameObject();
            s->style = c.style;
            s->relativeSize = c.relative;
            s->borderPadding = c.padding;
            scene.StepFrame();
            EXPECT_EQ(w->get_width(), c.width) << int(c.style);
            EXPECT_EQ(w->get_height(), c.height) << int(c.style);
            EXPECT_FALSE(s->get_enabled()) << "runs once while playing";
        }
    }

    TEST_F(ScreenHelperTest, StretchSizesASpriteInAtlasPixelsAndAPanelClip)
    {
        // The odd width puts the half exactly between two integers, which is the only place where
        // rounding to even shows.
        const Ref<UIPanel> container = AddClippedPanel(scene.panel->get_gameObject(), Vector4(0.0f, 0.0f, 401.0f, 300.0f));
        const Ref<UIAtlas> atlas = TestAtlas::New("atlas", 32, 32, {{.name = "s", .width = 16, .height = 16}});
        // Border padding on a sprite counts in atlas pixels: with a pixel size of 2, a padding of
        // (5, 0.25) takes off 10 and 0.5 units.
        atlas->set_pixelSize(2.0f);
        const Ref<UISprite> sprite = LoomTools::AddSpriteChild(scene.panel->get_gameObject(), atlas, Scripting::NewString("s"));
        const Ref<UIStretch> s = sprite->get_gameObject()->AddComponent<UIStretch>();
        s->container = container->get_gameObject();
        s->style = Style::Both;
        s->relativeSize = Vector2(0.5f, 0.5f);
        s->borderPadding = Vector2(5.0f, 0.25f);
        // Half of 401, less 5 atlas pixels of 2, is 190.5: 190, the even
        // neighbour; 150 - 0.5 = 149.5 gives 150.
        const Ref<UIPanel> clip = AddClippedPanel(scene.panel->get_gameObject(), Vector4(7.0f, 9.0f, 20.0f, 30.0f));
        const Ref<UIStretch> p = clip->get_gameObject()->AddComponent<UIStretch>();
        p->container = container->get_gameObject();
        p->style = Style::Horizontal;
        // No atlas is involved here, so the padding counts as plain units: 401 - 1 = 400.
        p->borderPadding = Vector2(1.0f, 1.0f);
        scene.StepFrame();
        EXPECT_EQ(sprite->get_width(), 190);
        EXPECT_EQ(sprite->get_height(), 150);
        const Vector4 region = clip->get_baseClipRegion();
        EXPECT_FLOAT_EQ(region.x, 7.0f);
        EXPECT_FLOAT_EQ(region.y, 9.0f);
        EXPECT_FLOAT_EQ(region.z, 400.0f);
        EXPECT_FLOAT_EQ(region.w, 30.0f) << "a horizontal stretch keeps the height";
        // A panel takes its new size in the clip region; had the stretch fallen back to scaling
        // the transform, everything inside the panel would be stretched as well.
        EXPECT_FLOAT_EQ(clip->get_transform()->get_localScale().x, 1.0f);
    }

    TEST_F(ScreenHelperTest, StretchKeepsTheAspectRatioOfACameraRectangle)
    {
        UiTestScene::SetScreenSize(1920, 1080);
        const Ref<Camera> cam = AddPixelCamera(1080.0f);
        // The initial size 4 x 3 is scaled by one factor on both axes. The screen offers 1920 / 4
        // = 480 and 1080 / 3 = 360. Filling takes the larger, giving 1920 x 1440, which overflows
        // the height; fitting takes the smaller, giving 1440 x 1080, which stays inside.
        for (const auto& [style, x, y] : {std::tuple{Style::FillKeepingRatio, 1920.0f, 1440.0f},
                                          std::tuple{Style::FitInternalKeepingRatio, 1440.0f, 1080.0f}})
        {
            // A plain object outside any root: its scale is the target.
            const Ref<UIStretch> s = UiTestScene::NewObject("scaled")->AddComponent<UIStretch>();
            s->uiCamera = cam;
            s->style = style;
            s->initialSize = Vector2(4.0f, 3.0f);
            scene.StepFrame();
            const Vector3 scale = s->get_transform()->get_localScale();
            EXPECT_FLOAT_EQ(scale.x, x) << int(style);
            EXPECT_FLOAT_EQ(scale.y, y) << int(style);
            EXPECT_FLOAT_EQ(scale.z, 1.0f);
        }
    }

    TEST_F(ScreenHelperTest, StretchRescalesACameraRectangleToTheRootsHeight)
    {
        // A screen above the root's largest height: one UI unit is more
        // than a pixel, and the camera's 1600 x 1200 pixels are 960 x 720
        // units.
        UiTestScene::SetScreenSize(1600, 1200);
        // The root shows 1200 pixels as 720 units, a factor of 0.6, so the width becomes 1600 *
        // 0.6 = 960.
        scene.root->maximumHeight = 720;
        const Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject(), 10, 10);
        const Ref<UIStretch> s = w->get_gameObject()->AddComponent<UIStretch>();
        s->uiCamera = scene.camera;
        s->style = Style::Both;
        scene.StepFrame();
        EXPECT_EQ(w->get_width(), 960);
        EXPECT_EQ(w->get_height(), 720);
    }

    TEST_F(ScreenHelperTest, AStretchThatRanOnceFollowsEveryScreenResize)
    {
        // The limits enclose the screen heights used below, so the root does not rescale and one
        // unit stays one pixel; the expected sizes are then simply the screen's.
        scene.root->minimumHeight = 100;
        scene.root->maximumHeight = 2000;
        UiTestScene::SetScreenSize(800, 600);
        const Ref<UIWidget> w = AddWidget(scene.panel->get_gameObject(), 10, 10);
        const Ref<UIStretch> s = w->get_gameObject()->AddComponent<UIStretch>();
        s->container = scene.panel->get_gameObject();
        s->style = Style::Both;
        scene.StepFrame();
        EXPECT_EQ(w->get_width(), 800);
        EXPECT_EQ(w->get_height(), 600);
        // The second half means something only if the component is off by now: the update after
        // the resize has to come from its screen resize handler, not from its per-frame update.
        ASSERT_FALSE(s->get_enabled());

        UiTestScene::SetScreenSize(1024, 768);
        scene.StepFrame();
        EXPECT_FALSE(s->get_enabled());
        EXPECT_EQ(w->get_width(), 1024);
        EXPECT_EQ(w->get_height(), 768);

        // Once destroyed it no longer listens.
        Object::DestroyImmediate(s);
        UiTestScene::SetScreenSize(640, 480);
        scene.StepFrame();
        // The widget stays at the 1024 of the earlier resize although the screen is now 640 wide.
        EXPECT_EQ(w->get_width(), 1024);
    }

    TEST_F(ScreenHelperTest, ViewportCameraSpansTheMarkers)
    {
        UiTestScene::SetScreenSize(800, 800);
        // The camera shows 800 units around the origin, so a world position becomes a screen point
        // by adding 400: (-300, 300) gives (100, 700).
        const Ref<Camera> source = AddPixelCamera(800.0f);
        const Ref<Transform> topLeft = UiTestScene::NewObject("tl")->get_transform();
        const Ref<Transform> bottomRight = UiTestScene::NewObject("br")->get_transform();
        // Screen points (100, 700) and (500, 300).
        topLeft->set_position(Vector3(-300.0f, 300.0f, 0.0f));
        bottomRight->set_position(Vector3(100.0f, -100.0f, 0.0f));
        const Ref<GameObject> go = UiTestScene::NewObject("viewport");
        // The viewport camera changes the Camera on its own object, while the source camera only
        // serves to project the markers; the two must not be confused when reading the result.
        const Ref<Camera> own = go->AddComponent<Camera>();
        const Ref<UIViewportCamera> v = go->AddComponent<UIViewportCamera>();
        v->sourceCamera = source;
        v->topLeft = topLeft;
        v->bottomRight = bottomRight;
        scene.StepFrame();
        const Rect r = own->get_rect();
        // Screen points divided by the 800 pixel screen: left 100 / 800 = 0.125, bottom 300 / 800
        // = 0.375, and 400 / 800 = 0.5 for both width and height. The y runs upwards, so the
        // bottom right marker gives the rectangle's y.
        EXPECT_FLOAT_EQ(r.x, 0.125f);
        EXPECT_FLOAT_EQ(r.y, 0.375f);
        EXPECT_FLOAT_EQ(r.width, 0.5f);
        EXPECT_FLOAT_EQ(r.height, 0.5f);
        // The orthographic size follows the rectangle's height, 0.5, so that the contents keep
        // their scale when the viewport shrinks.
        EXPECT_FLOAT_EQ(own->get_orthographicSize(), 0.5f);
    }

    // ---- Anchor ----

    TEST_F(ScreenHelperTest, AnchorPlacesOnTheScreenAreaOfAnUnclippedPanel)
    {
        UiTestScene::SetScreenSize(2560, 1440);
        // 1440 pixels are shown as 720 units, so the panel's area is 1280 x 720 and reaches 640
        // and 360 from its centre.
        scene.root->maximumHeight = 720;
        // The root takes up the new screen size before the first object's world depth is noted; a
        // root rescaled after that would change the depth and spoil the comparison.
        scene.StepFrame();
        struct Case
        {
            UIAnchor::Side side;
            float x, y;
        };
        // The last entry is a value outside the enumeration. It matches none of the sides and ends
        // up at the bottom left corner, the same place as the first entry.
        const Case cases[] = {
            {UIAnchor::Side::BottomLeft, -640.0f, -360.0f}, {UIAnchor::Side::Left, -640.0f, 0.0f},
            {UIAnchor::Side::TopLeft, -640.0f, 360.0f},     {UIAnchor::Side::Top, 0.0f, 360.0f},
            {UIAnchor::Side::TopRight, 640.0f, 360.0f},     {UIAnchor::Side::Right, 640.0f, 0.0f},
            {UIAnchor::Side::BottomRight, 640.0f, -360.0f}, {UIAnchor::Side::Bottom, 0.0f, -360.0f},
            {UIAnchor::Side::Center, 0.0f, 0.0f},           {UIAnchor::Side(42), -640.0f, -360.0f},
        };
        const Ref<Transform> panelTrans = scene.panel->get_cachedTransform();
        for (const Case& c : cases)
        {
            const Ref<GameObject> go = LoomTools::AddChild(scene.panel->get_gameObject());
            // A local depth other than zero makes it visible if the anchor were to write the
            // target's z along with x and y.
            go->get_transform()->set_localPosition(Vector3(0.0f, 0.0f, 5.0f));
            const float z = go->get_transform()->get_position().z;
            const Ref<UIAnchor> a = go->AddComponent<UIAnchor>();
            a->target = scene.panel->get_gameObject();
            a->side = c.side;
            scene.StepFrame();
            const Vector3 local = panelTrans->InverseTransformPoint(go->get_transform()->get_position());
            EXPECT_NEAR(local.x, c.x, 1e-3f) << int(c.side);
            EXPECT_NEAR(local.y, c.y, 1e-3f) << int(c.side);
            EXPECT_FLOAT_EQ(go->get_transform()->get_position().z, z) << "keeps its depth";
            EXPECT_FALSE(a->get_enabled());
        }
    }

    TEST_F(ScreenHelperTest, AnchorOffsetsRoundHalvesToEven)
    {
        const Ref<UIWidget> target = AddWidget(scene.panel->get_gameObject(), 200, 100);
        // Rounding happens in the space of the target's parent, so the results are read in that
        // space as well; world coordinates would hide it behind the root's scale.
        const Ref<Transform> space = target->get_transform()->get_parent();
        const Ref<GameObject> go = UiTestScene::NewObject("anchored");
        const Ref<UIAnchor> a = go->AddComponent<UIAnchor>();
        a->widgetTarget = target;
        // The anchor has to stay on here, because the offset is changed later without a screen
        // resize to wake it.
        a->runOnce = false;
        // Centre (0, 0); a fifth of the width is 40.
        a->relativeOffset = Vector2(0.2f, 0.0f);
        // x is 40 - 29.5 = 10.5, which rounds to 10, and y is 11.5, which rounds to 12. Rounding
        // halves upwards would give 11 for x, so the pair tells the two rules apart.
        a->pixelOffset = Vector2(-29.5f, 11.5f);
        scene.StepFrame();
        EXPECT_EQ(a->target.Get(), target->get_gameObject().Get()) << "the older reference moves over";
        EXPECT_EQ(a->widgetTarget, nullptr);
        // The point is rounded in the target's parent space.
        Vector3 p = space->InverseTransformPoint(go->get_transform()->get_position());
        EXPECT_NEAR(p.x, 10.0f, 1e-3f);
        EXPECT_NEAR(p.y, 12.0f, 1e-3f);

        // Placed every frame; an unchanged position is not written again.
        a->pixelOffset = Vector2(-28.5f, -2.5f);
        scene.StepFrame();
        p = space->InverseTransformPoint(go->get_transform()->get_position());
        EXPECT_NEAR(p.x, 12.0f, 1e-3f);
        EXPECT_NEAR(p.y, -2.0f, 1e-3f);
        // Within the engine's vector equality the place counts as unchanged.
        const Vector3 nudged = go->get_transform()->get_position() + Vector3(5e-6f, 0.0f, 0.0f);
        go->get_transform()->set_position(nudged);
        scene.StepFrame();
        EXPECT_TRUE(a->get_enabled());
        // The comparison is exact on purpose: a write by the anchor would put back the computed
        // place and wipe out the small nudge.
        EXPECT_EQ(go->get_transform()->get_position().x, nudged.x);
    }

    TEST_F(ScreenHelperTest, AnchorToACameraRoundsOnlyForAnOrthographicOne)
    {
        // Screen 1136 x 640; the top right less (10.5, 11.5) is (1125.5, 628.5).
        for (const bool orthographic : {true, false})
        {
            const Ref<Camera> cam = AddPixelCamera(640.0f);
            cam->set_orthographic(orthographic);
            const Ref<GameObject> go = UiTestScene::NewObject("anchored");
            // The object's depth of 20 differs from the camera's and the origin's, so the later
            // check shows that anchoring to a camera keeps it.
            go->get_transform()->set_position(Vector3(0.0f, 0.0f, 20.0f));
            const Ref<UIAnchor> a = go->AddComponent<UIAnchor>();
            a->targetCamera = cam;
            a->side = UIAnchor::Side::TopRight;
            a->pixelOffset = Vector2(-10.5f, -11.5f);
            scene.StepFrame();
            // Halves go to even for the orthographic camera, 1125.5 to 1126 and 628.5 to 628;
            // under a perspective camera the point is left unrounded.
            const Vector3 screen = orthographic ? Vector3(1126.0f, 628.0f, 30.0f) : Vector3(1125.5f, 628.5f, 30.0f);
            const Vector3 expected = cam->ScreenToWorldPoint(screen);
            const Vector3 p = go->get_transform()->get_position();
            EXPECT_NEAR(p.x, expected.x, 1e-3f) << orthographic;
            EXPECT_NEAR(p.y, expected.y, 1e-3f) << orthographic;
            EXPECT_NEAR(p.z, 20.0f, 1e-3f) << orthographic;
            if (orthographic)
            {
                // The same point worked out by hand, without the camera's own projection: 1126 -
                // 1136 / 2 = 558 and 628 - 640 / 2 = 308.
                EXPECT_NEAR(p.x, 558.0f, 1e-3f);
                EXPECT_NEAR(p.y, 308.0f, 1e-3f);
            }
            // The object and its camera are switched off so that the next round runs with only its
            // own pair active.
            go->SetActive(false);
            cam->get_gameObject()->SetActive(false);
        }
    }

    TEST_F(ScreenHelperTest, AnAnchorThatRanOnceFollowsEveryScreenResize)
    {
        scene.root->minimumHeight = 100;
        scene.root->maximumHeight = 2000;
        UiTestScene::SetScreenSize(800, 600);
        const Ref<GameObject> go = LoomTools::AddChild(scene.panel->get_gameObject());
        const Ref<UIAnchor> a = go->AddComponent<UIAnchor>();
        a->target = scene.panel->get_gameObject();
        a->side = UIAnchor::Side::TopRight;
        a->pixelOffset = Vector2(-10.0f, -20.0f);
        scene.StepFrame();
        EXPECT_FALSE(a->get_enabled());
        Vector3 local = go->get_transform()->get_localPosition();
        // Half the screen less the offset: 400 - 10 = 390 and 300 - 20 = 280. After the resize it
        // is 512 - 10 = 502 and 384 - 20 = 364.
        EXPECT_NEAR(local.x, 390.0f, 1e-3f);
        EXPECT_NEAR(local.y, 280.0f, 1e-3f);

        UiTestScene::SetScreenSize(1024, 768);
        scene.StepFrame();
        EXPECT_FALSE(a->get_enabled());
        local = go->get_transform()->get_localPosition();
        EXPECT_NEAR(local.x, 502.0f, 1e-3f);
        EXPECT_NEAR(local.y, 364.0f, 1e-3f);
    }

    TEST_F(ScreenHelperTest, AnchorWithoutTargetOrCameraLeavesTheObject)
    {
        const Ref<GameObject> go = UiTestScene::NewObject("lonely");
        // A layer no camera renders.
        go->set_layer(31);
        go->get_transform()->set_position(Vector3(3.0f, 4.0f, 5.0f));
        const Ref<UIAnchor> a = go->AddComponent<UIAnchor>();
        scene.StepFrame();
        EXPECT_EQ(a->targetCamera, nullptr);
        const Vector3 p = go->get_transform()->get_position();
        EXPECT_FLOAT_EQ(p.x, 3.0f);
        EXPECT_FLOAT_EQ(p.y, 4.0f);
    }

    // ---- Wrap content ----

    struct Initialized
    {
        std::string item;
        // The item's index in the sorted child list, which stays the same however often the item
        // jumps.
        std::int32_t wrapIndex;
        // The item's place in the endless list, its y divided by the item size: y = -500 with
        // items of 100 is -5. Places below the first are negative.
        std::int32_t realIndex;
    };

    // The record lives outside the fixture because the callback captures nothing. It therefore
    // outlasts a test, and SetUp has to empty it.
    std::vector<Initialized>& Calls()
    {
        static std::vector<Initialized> calls;
        return calls;
    }

    class WrapContentTest : public ScreenHelperTest
    {
    protected:
        // Five items of 100 in a vertical list 200 below the centre of a
        // window 300 high: the window's centre is at y = -200 in the list.
        void SetUp() override
        {
            Calls().clear();
            list = AddClippedPanel(scene.panel->get_gameObject(), Vector4(0.0f, 0.0f, 400.0f, 300.0f));
            scroll = list->get_gameObject()->AddComponent<UIScrollView>();
            scroll->movement = UIScrollView::Movement::Vertical;
            const Ref<GameObject> host = LoomTools::AddChild(list->get_gameObject());
            host->get_transform()->set_localPosition(Vector3(0.0f, 200.0f, 0.0f));
            for (int i = 0; i < 5; ++i)
            {
                const Ref<GameObject> item = LoomTools::AddChild(host);
                // Child 0 is item4 at y = 0 and child 4 is item0 at y = 400, so the highest item
                // comes first after sorting although it was created last.
                item->set_name(Scripting::NewString(("item" + std::to_string(4 - i)).c_str()));
                // Out of order: sorting by y puts item0 first.
                item->get_transform()->set_localPosition(Vector3(0.0f, float(i * 100), 0.0f));
            }
            wrap = host->AddComponent<UIWrapContent>();
            wrap->onInitializeItem = Scripting::NewClosureDelegate<UIWrapContent::OnInitializeItem>(
                [](Ref<GameObject> go, std::int32_t wrapIndex, std::int32_t realIndex) {
                    Calls().push_back({Scripting::ToUTF8(go->get_name()), wrapIndex, realIndex});
                });
        }

        // Reads the component's sorted list, not the transform's child order, so it is valid only
        // after a StepFrame has filled that list.
        Ref<Transform> Item(int i) { return (*wrap->mChildren)[i]; }
        // Moves the list up by offset and runs a wrap pass.
        void MoveList(float offset)
        {
            // The offset counts from the starting place, not from the last call: MoveList(100)
            // followed by MoveList(-100) puts the list at 100, not back at 200.
            wrap->get_transform()->set_localPosition(Vector3(0.0f, 200.0f + offset, 0.0f));
            Calls().clear();
            wrap->WrapContent();
        }

        Ref<UIPanel> list;
        Ref<UIScrollView> scroll;
        Ref<UIWrapContent> wrap;
    };

    TEST_F(WrapContentTest, StartLaysOutTheItemsAndTakesOverTheClipMove)
    {
        // A do-nothing callback is put in place before the start, so that the later invoke can
        // show whose handler is installed.
        list->onClipMove = Scripting::NewClosureDelegate<UIPanel::OnClippingMoved>([](Ref<UIPanel>) {});
        scene.StepFrame();
        ASSERT_EQ(wrap->mChildren->Count(), 5);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(Scripting::ToUTF8(Item(i)->get_name()), "item" + std::to_string(i));
            EXPECT_FLOAT_EQ(Item(i)->get_localPosition().y, float(-100 * i));
        }
        // Reset, then the first pass: real indices below the first are
        // negative.
        ASSERT_GE(Calls().size(), 5u);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ(Calls()[std::size_t(i)].wrapIndex, i);
            EXPECT_EQ(Calls()[std::size_t(i)].realIndex, -i);
        }
        EXPECT_FALSE(wrap->mFirstTime);
        // The callback was replaced, not added to.
        ASSERT_NE(list->onClipMove, nullptr);
        Calls().clear();
        // The window's centre is now at -300 in the list, and item0 at 0 is 300 above it, more
        // than half the span of 500. Calling the panel's callback by hand must therefore move
        // exactly that item.
        wrap->get_transform()->set_localPosition(Vector3(0.0f, 300.0f, 0.0f));
        list->onClipMove->Invoke(list);
        ASSERT_EQ(Calls().size(), 1u);
    }

    TEST_F(WrapContentTest, AnItemLeavingTheWindowJumpsByTheSpan)
    {
        scene.StepFrame();
        // The window's centre is now at -300 in the list's space: item0,
        // 300 above it, jumps down by 500.
        MoveList(100.0f);
        EXPECT_FLOAT_EQ(Item(0)->get_localPosition().y, -500.0f);
        ASSERT_EQ(Calls().size(), 1u);
        EXPECT_EQ(Calls()[0].item, "item0");
        EXPECT_EQ(Calls()[0].wrapIndex, 0);
        EXPECT_EQ(Calls()[0].realIndex, -5);
        // The scroll view is held to its panel only when a limit keeps an item back; here every
        // jump went through.
        EXPECT_FALSE(scroll->restrictWithinPanel);

        // Down again, past the start: item0 jumps back up and item4 above
        // it, with real index 1.
        MoveList(-100.0f);
        // The centre is at -100. item0 at -500 is 400 below it and goes up by 500 to 0; item4 at
        // -400 is 300 below and goes to 100. The calls come in the order of the sorted list, not
        // in order of height.
        EXPECT_FLOAT_EQ(Item(0)->get_localPosition().y, 0.0f);
        EXPECT_FLOAT_EQ(Item(4)->get_localPosition().y, 100.0f);
        ASSERT_EQ(Calls().size(), 2u);
        EXPECT_EQ(Calls()[0].item, "item0");
        EXPECT_EQ(Calls()[0].realIndex, 0);
        EXPECT_EQ(Calls()[1].item, "item4");
        EXPECT_EQ(Calls()[1].wrapIndex, 4);
        EXPECT_EQ(Calls()[1].realIndex, 1);
    }

    TEST_F(WrapContentTest, EqualLimitsWrapWithoutEnd)
    {
        scene.StepFrame();
        // The limits keep their default, equal values. Thirty steps carry the list through six
        // full spans, so each item has to jump several times.
        for (int step = 1; step <= 30; ++step)
        {
            const float y = float(step * 100);
            MoveList(y);
            const float centre = -200.0f - y;
            for (int i = 0; i < 5; ++i)
            {
                const float d = Item(i)->get_localPosition().y - centre;
                // Half the span of 500 is the furthest an item may lie from the window's centre
                // once a pass is over.
                EXPECT_LE(d, 250.0f) << "step " << step;
                EXPECT_GE(d, -250.0f) << "step " << step;
            }
        }
        EXPECT_FALSE(scroll->restrictWithinPanel);
    }

    TEST_F(WrapContentTest, LimitsHoldAnItemBackAndRestrictTheScrollView)
    {
        // Real indices from -9 to 0 allow ten places, from y = 0 down to y = -900. The limits are
        // set before the first step so that they hold from the layout on.
        wrap->minIndex = -9;
        wrap->maxIndex = 0;
        scene.StepFrame();
        // Above the first item: item4 would get real index 1.
        MoveList(-100.0f);
        // At centre -100 item4 lies 300 below and would jump to y = 100. Index 1 is past the
        // maximum, so it stays where the layout put it.
        EXPECT_FLOAT_EQ(Item(4)->get_localPosition().y, -400.0f);
        EXPECT_TRUE(scroll->restrictWithinPanel);
        MoveList(100.0f);
        EXPECT_FLOAT_EQ(Item(0)->get_localPosition().y, -500.0f);
        EXPECT_FALSE(scroll->restrictWithinPanel);
        // Centre -800: item0 would go to -1000, real index -10.
        MoveList(600.0f);
        EXPECT_FLOAT_EQ(Item(0)->get_localPosition().y, -500.0f);
        // item1 goes from -100 to -600, index -6, which is allowed: a limit holds back single
        // items, not the whole pass.
        EXPECT_FLOAT_EQ(Item(1)->get_localPosition().y, -600.0f);
        for (const Initialized& c : Calls())
            EXPECT_NE(c.item, "item0");
        EXPECT_TRUE(scroll->restrictWithinPanel);
    }

    TEST_F(WrapContentTest, CullingSparesPressedItems)
    {
        // A window 100 high: items more than 150 from its centre are off.
        list->set_baseClipRegion(Vector4(0.0f, 0.0f, 400.0f, 100.0f));
        // The item is taken from the transform's children because the sorted list is still empty
        // before the first step; child 4 is item0.
        UICamera::GetMouseState(0)->pressedTarget = wrap->get_transform()->GetChild(4)->get_gameObject();
        scene.StepFrame();
        ASSERT_EQ(Scripting::ToUTF8(Item(0)->get_name()), "item0");
        EXPECT_TRUE(Item(0)->get_gameObject()->get_activeSelf()) << "pressed";
        // The centre is at -200, so item1 to item3 lie at most 100 away, while item0 and item4 are
        // both 200 away. Only the press keeps item0 on.
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(Item(i)->get_gameObject()->get_activeSelf()) << i;
        EXPECT_FALSE(Item(4)->get_gameObject()->get_activeSelf());

        UICamera::GetMouseState(0)->pressedTarget = nullptr;
        // The list stays where it is; the released press is the only change, so it alone explains
        // why item0 goes off.
        MoveList(0.0f);
        EXPECT_FALSE(Item(0)->get_gameObject()->get_activeSelf());
    }

    TEST_F(WrapContentTest, WithoutAnItemSizeNothingWraps)
    {
        scene.StepFrame();
        // Set after the layout, so the items already stand 100 apart. A size of 0 makes the span
        // 0, and no jump could bring an item back into the window; the pass has to leave them
        // alone.
        wrap->itemSize = 0;
        const std::vector<float> before = {0.0f, -100.0f, -200.0f, -300.0f, -400.0f};
        MoveList(1000.0f);
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(Item(i)->get_localPosition().y, before[std::size_t(i)]);
        EXPECT_TRUE(Calls().empty());
    }

    TEST_F(WrapContentTest, AFreeScrollViewLeavesTheListEmpty)
    {
        // A view that moves freely has no single axis for the items to run along, so no children
        // are collected.
        scroll->movement = UIScrollView::Movement::Unrestricted;
        // Set to true beforehand so that the pass can be seen to clear it: with no items, nothing
        // is held back.
        scroll->restrictWithinPanel = true;
        scene.StepFrame();
        EXPECT_EQ(wrap->mChildren->Count(), 0);
        EXPECT_FALSE(scroll->restrictWithinPanel);
        // Sorting by name obeys the same condition as sorting by place and must not fill the list
        // either.
        wrap->SortAlphabetically();
        EXPECT_EQ(wrap->mChildren->Count(), 0);
    }

    TEST_F(ScreenHelperTest, WrapContentWithoutAScrollViewDoesNothing)
    {
        const Ref<GameObject> host = LoomTools::AddChild(scene.panel->get_gameObject());
        LoomTools::AddChild(host);
        const Ref<UIWrapContent> wrap = host->AddComponent<UIWrapContent>();
        scene.StepFrame();
        EXPECT_EQ(wrap->mChildren->Count(), 0);
        // Without a scroll view the start ends early: the panel's callback is not taken over, and
        // mFirstTime stays true because no first pass was run.
        EXPECT_EQ(scene.panel->onClipMove, nullptr);
        EXPECT_TRUE(wrap->mFirstTime);
    }
}
