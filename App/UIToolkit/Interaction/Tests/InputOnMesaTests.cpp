// An input field typed into, drawn through the engine on the real driver:
// the read-back shows the caret quad after the typed text, where the test
// places it from the block font's advances.

#include "App/UIToolkit/Interaction/Tests/OnMesaSupport.h"
#include "App/UIToolkit/Interaction/UIInput.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "Runtime/Objects/InputManager.h"
#include "Tests/Support/TestBitmapFont.h"

using namespace InteractionTests;
using OrvanEngine::Color;
using OrvanEngine::Vector3;

TEST_F(ControlsOnMesa, TheCaretIsDrawnAfterTheTypedTextAtTheFontsAdvances)
{
    // The caret is two units wide: drawn at the screen's own size and the
    // label scaled up, it spans whole pixels.
    UiTestScene scene(EngineScene());
    if (!scene.DeviceReady())
        GTEST_SKIP() << "no EGL context on the surfaceless platform here";
    UiTouchScript fingers(scene);
    scene.StepFrame(1.0);
    constexpr float kScale = 4.0f;
    const Vector3 origin(-200.0f, 0.0f, 0.0f);
    Ref<UILabel> text = LoomTools::AddWidgetChild<UILabel>(scene.panel->get_gameObject(), 1);
    text->set_bitmapFont(TestBitmapFont::NewBlockFont("block"));
    text->set_pivot(UIWidget::Pivot::Left);
    text->SetDimensions(100, TestBitmapFont::kCharSize);
    text->set_maxLineCount(1);
    text->set_overflowMethod(UILabel::Overflow::ClampContent);
    GameObjectRef go = text->get_gameObject();
    go->get_transform()->set_localPosition(origin);
    go->get_transform()->set_localScale(Vector3(kScale, kScale, 1.0f));
    Ref<OrvanEngine::BoxCollider> box = go->AddComponent<OrvanEngine::BoxCollider>();
    box->set_center(Vector3(50.0f, 0.0f, 0.0f));
    box->set_size(Vector3(100.0f, float(TestBitmapFont::kCharSize), 1.0f));
    go->SetActive(false);
    Ref<UIInput> input = go->AddComponent<UIInput>();
    input->label = text;
    // Glyphs in black over the black target: only the caret shows.
    input->activeTextColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    go->SetActive(true);
    scene.StepFrame();

    const Vector3 p = scene.camera->WorldToScreenPoint(go->get_transform()->TransformPoint(Vector3(50.0f, 0.0f, 0.0f)));
    fingers.Down(1, p.x, p.y);
    fingers.Frame();
    fingers.Up(1, p.x, p.y);
    fingers.Frame();
    fingers.Frame();
    ASSERT_TRUE(input->get_isSelected());
    // Typed on a hardware keyboard: the on-screen one is forgotten.
    UIInput::mKeyboard = nullptr;
    GetInputManager()->GetInputString() = "ab";
    fingers.Frame();
    GetInputManager()->GetInputString().clear();
    ASSERT_EQ(input->get_cursorPosition(), 2);

    // Two advances from the label's left edge, one unit either side; one
    // line of the font's height centred on the pivot.
    const float caretX = 2.0f * float(TestBitmapFont::kLetterAdvance);
    const float half = float(TestBitmapFont::kCharSize) / 2.0f;
    const Color c = input->caretColor;
    const std::array<int, 3> caret = Rgb(Color(c.r * c.a, c.g * c.a, c.b * c.a, 1.0f));
    const std::vector<Paint> paints = {PanelRect(scene, origin.x + kScale * (caretX - 1.0f), -kScale * half,
                                                 origin.x + kScale * (caretX + 1.0f), kScale * half, caret)};
    std::string where;
    EXPECT_EQ(0, WrongPixels(Draw(scene, "ui-input-caret"), paints, where)) << where;
    input->RemoveFocus();
    fingers.Frame();
}
