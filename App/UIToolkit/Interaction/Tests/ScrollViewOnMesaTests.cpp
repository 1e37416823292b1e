// A clipped list of 20 sprite rows dragged by a finger, drawn on the real
// driver: inside the window the read-back shows the rows shifted by the
// drag, cut at the window's edges, and nothing outside it.

#include "App/UIToolkit/Interaction/Tests/OnMesaSupport.h"
#include "App/UIToolkit/Interaction/UIScrollView.h"
#include "App/UIToolkit/Widgets/UIDrawCall.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Tests/Support/TestAtlas.h"

using namespace InteractionTests;
using OrvanEngine::Vector2;
using OrvanEngine::Vector3;
using OrvanEngine::Vector4;

TEST_F(ControlsOnMesa, ADraggedScrollViewShowsItsRowsShiftedInsideTheClipRegion)
{

    UiTestScene scene(EngineScene());
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    UiTouchScript fingers(scene);
    scene.StepFrame(1.0);
    const Ref<UIAtlas> atlas = TestAtlas::New("rows", 32, 16,
                                              {{.name = "Even", .x = 0, .width = 16, .height = 16},
                                               {.name = "Odd", .x = 16, .width = 16, .height = 16}});
    // A 200 x 200 window centred on the screen, rows 200 x 40 from its top.
    GameObjectRef window = LoomTools::AddChild(scene.panel->get_gameObject(), false);
    Ref<UIPanel> panel = window->AddComponent<UIPanel>();
    panel->set_depth(scene.panel->get_depth() + 1);
    panel->set_clipping(std::int32_t(UIDrawCall::Clipping::SoftClip));
    panel->set_baseClipRegion(Vector4(0.0f, 0.0f, 200.0f, 200.0f));
    panel->set_clipSoftness(Vector2(0.0f, 0.0f));
    Ref<UIScrollView> view = window->AddComponent<UIScrollView>();
    view->movement = UIScrollView::Movement::Vertical;
    view->smoothDragStart = false;
    constexpr int kRows = 20;
    GameObjectRef first;
    for (int i = 0; i < kRows; ++i)
    {
        Ref<UISprite> row =
            LoomTools::AddSpriteChild(window, atlas, Scripting::NewString(i % 2 == 0 ? "Even" : "Odd"));
        row->SetDimensions(200, 40);
        GameObjectRef go = row->get_gameObject();
        go->get_transform()->set_localPosition(Vector3(0.0f, 80.0f - 40.0f * float(i), 0.0f));
        Ref<OrvanEngine::BoxCollider> box = go->AddComponent<OrvanEngine::BoxCollider>();
        box->set_size(Vector3(200.0f, 40.0f, 1.0f));
        go->AddComponent<UIDragScrollView>();
        if (i == 0)
            first = go;
    }
    scene.StepFrame();
    scene.StepFrame();

    // Row i centred at 80 - 40 i plus the content's move, cut by the
    // window's fixed region on the screen.
    auto expected = [&](float moved) {
        std::vector<Paint> paints;
        for (int i = 0; i < kRows; ++i)
        {
            const float y = 80.0f - 40.0f * float(i) + moved;
            const float y0 = std::max(y - 20.0f, -100.0f), y1 = std::min(y + 20.0f, 100.0f);
            if (y0 < y1)
                paints.push_back(PanelRect(scene, -100.0f, y0, 100.0f, y1, Rgb(TestAtlas::SolidColor(1 + i % 2))));
        }
        return paints;
    };
    std::string where;
    EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-scroll-view-start"), expected(0.0f), where)) << where;

    // 60 units up in two moves, one a frame.
    const Vector3 start = scene.camera->WorldToScreenPoint(first->get_transform()->get_position());
    const Vector3 above =
        scene.camera->WorldToScreenPoint(first->get_transform()->TransformPoint(Vector3(0.0f, 1.0f, 0.0f)));
    const float unit = above.y - start.y;
    fingers.Down(1, start.x, start.y);
    fingers.Frame();
    fingers.Move(1, start.x, start.y + 30.0f * unit);
    fingers.Frame();
    fingers.Move(1, start.x, start.y + 60.0f * unit);
    fingers.Frame();
    ASSERT_NEAR(window->get_transform()->get_localPosition().y, 60.0f, 1e-3f);
    ASSERT_NEAR(panel->get_clipOffset().y, -60.0f, 1e-3f);
    where.clear();
    EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-scroll-view-dragged"), expected(60.0f), where)) << where;
    fingers.Up(1, start.x, start.y + 60.0f * unit);
    fingers.Frame();
}
