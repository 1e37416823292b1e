// A progress bar of solid sprites at a quarter, drawn through the engine on the real driver:
// the read-back shows the foreground over the quarter its fill direction
// starts from and the background over the rest.

#include "App/UIToolkit/Interaction/Tests/OnMesaSupport.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Tests/Support/TestAtlas.h"

using namespace InteractionTests;
using OrvanEngine::Vector3;
using Fill = UIProgressBar::FillDirection;

TEST_F(ControlsOnMesa, ABarAtAQuarterShowsItsForegroundOverTheFirstQuarter)
{

    UiTestScene scene(EngineScene());
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    scene.StepFrame(1.0);
    const Ref<UIAtlas> atlas = TestAtlas::New("bars", 32, 16,
                                              {{.name = "Back", .x = 0, .width = 16, .height = 16},
                                               {.name = "Fore", .x = 16, .width = 16, .height = 16}});
    // A 400 x 80 bar centred 30 units above the screen's centre.
    Ref<UISprite> bg = LoomTools::AddSpriteChild(scene.panel->get_gameObject(), atlas, Scripting::NewString("Back"));
    bg->SetDimensions(400, 80);
    bg->set_depth(1);
    bg->get_transform()->set_localPosition(Vector3(0.0f, 30.0f, 0.0f));
    Ref<UISprite> fg = LoomTools::AddSpriteChild(bg->get_gameObject(), atlas, Scripting::NewString("Fore"));
    fg->SetDimensions(400, 80);
    fg->set_depth(2);
    Ref<UIProgressBar> bar = bg->get_gameObject()->AddComponent<UIProgressBar>();
    bar->mBG = bg;
    bar->mFG = fg;
    bar->mValue = 0.25f;
    scene.StepFrame();
    scene.StepFrame();

    const auto back = Rgb(TestAtlas::SolidColor(1));
    const auto fore = Rgb(TestAtlas::SolidColor(2));
    const struct
    {
        Fill fill;
        float x0, x1;
        const char* name;
    } cases[] = {
        {Fill::LeftToRight, -200.0f, -100.0f, "ui-progress-left-to-right"},
        {Fill::RightToLeft, 100.0f, 200.0f, "ui-progress-right-to-left"},
    };
    for (const auto& c : cases)
    {
        bar->set_fillDirection(c.fill);
        scene.StepFrame();
        ASSERT_FLOAT_EQ(bar->get_value(), 0.25f);
        const std::vector<Paint> paints = {PanelRect(scene, -200.0f, -10.0f, 200.0f, 70.0f, back),
                                           PanelRect(scene, c.x0, -10.0f, c.x1, 70.0f, fore)};
        std::string where;
        EXPECT_EQ(0, WrongPixels(Draw(scene, c.name), paints, where)) << c.name << " " << where;
    }
}
