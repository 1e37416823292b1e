// A sprite button held by a finger, drawn through the engine on the real driver: past the
// colour transition the read-back shows the sprite's texels times the
// pressed colour, and the release brings back its own colour.

#include "App/UIToolkit/Interaction/Tests/OnMesaSupport.h"
#include "App/UIToolkit/Interaction/UIButton.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "Tests/Support/TestAtlas.h"

using namespace InteractionTests;
using OrvanEngine::Color;
using OrvanEngine::Vector3;

namespace
{
    // Gives the 8-bit colour expected on screen, channel by channel and without alpha. A texel
    // channel of 1 under a tint of 0.8 gives 204; under 0.5 it gives 127.5, which rounds up to
    // 128.
    std::array<int, 3> Times(Color texel, Color tint)
    {
        return {int(std::lround(texel.r * tint.r * 255.0f)), int(std::lround(texel.g * tint.g * 255.0f)),
                int(std::lround(texel.b * tint.b * 255.0f))};
    }
}

TEST_F(ControlsOnMesa, AHeldButtonShowsItsSpriteTimesThePressedColour)
{

    UiTestScene scene(EngineScene());
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    UiTouchScript fingers(scene);
    scene.StepFrame(1.0);
    const Ref<UIAtlas> atlas = TestAtlas::New("buttons", 16, 16, {{.name = "Play", .width = 16, .height = 16}});
    Ref<UISprite> sprite =
        LoomTools::AddSpriteChild(scene.panel->get_gameObject(), atlas, Scripting::NewString("Play"));
    sprite->SetDimensions(240, 160);
    // The tint's channels differ from one another, as do those of the pressed colour, so swapped
    // channels would show in the read-back.
    const Color tint(1.0f, 0.8f, 0.6f, 1.0f);
    sprite->set_color(tint);
    GameObjectRef go = sprite->get_gameObject();
    go->get_transform()->set_localPosition(Vector3(-100.0f, 40.0f, 0.0f));
    Ref<OrvanEngine::BoxCollider> box = go->AddComponent<OrvanEngine::BoxCollider>();
    box->set_size(Vector3(240.0f, 160.0f, 1.0f));
    // Added after the tint is set, so the button finds the tint as its normal colour and can
    // return to it.
    Ref<UIButton> button = go->AddComponent<UIButton>();
    button->pressedColor = Color(0.5f, 0.75f, 0.25f, 1.0f);
    scene.StepFrame();
    scene.StepFrame();

    const Color texel = TestAtlas::SolidColor(1);
    auto expected = [&](Color widgetColor) {
        // The sprite is 240 x 160 around (-100, 40), which spans x from -220 to 20 and y from -40
        // to 120.
        return std::vector<Paint>{PanelRect(scene, -220.0f, -40.0f, 20.0f, 120.0f, Times(texel, widgetColor))};
    };
    std::string where;
    EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-button-normal"), expected(tint), where)) << where;

    const Vector3 p = scene.camera->WorldToScreenPoint(go->get_transform()->get_position());
    fingers.Down(1, p.x, p.y);
    // Past the 0.2 s transition on the scene's clock.
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    where.clear();
    // The pressed colour replaces the tint rather than multiplying it: green is expected at 0.75
    // of the texel, not 0.75 * 0.8 = 0.6.
    EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-button-pressed"), expected(button->pressedColor), where)) << where;

    fingers.Up(1, p.x, p.y);
    for (int i = 0; i < 15; ++i)
        fingers.Frame();
    where.clear();
    EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-button-released"), expected(tint), where)) << where;
}
