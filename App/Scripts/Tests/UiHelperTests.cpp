// The app's UI helpers on the windows' headless scene: colours from hex
// texts, popup lists from the factory, and a clickable made from code,
// tapped through the touch input, whose clicks are tracked once each.

#include "App/Scripts/AppUiHelpers.h"
#include "App/Scripts/Tests/WindowTestSupport.h"
#include "App/UIToolkit/Interaction/UIPopupList.h"
#include "App/UIToolkit/Interaction/UIProgressBar.h"
#include "App/UIToolkit/Interaction/UIToggle.h"
#include "App/UIToolkit/Text/UILabel.h"
#include "App/UIToolkit/Widgets/UISprite.h"
#include "App/UIToolkit/Widgets/UIStretch.h"
#include "App/UIToolkit/Widgets/UIWidget.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Scripts/EngineApi/Physics/Colliders.h"

#include <cmath>

using namespace WindowTests;
using namespace AppScripts;

namespace
{
    // Adds nothing to WindowTest; it gives these tests a suite name of their own with the shared
    // scene, fingers and log.
    class UiHelperTest : public WindowTest
    {
    };

    // True when the text is refused with a scripting exception. Another kind of exception is not
    // caught here and fails the test that called it.
    bool Raises(const char* text)
    {
        try
        {
            AppUiUtility::colorFromHex(Scripting::NewString(text));
        }
        catch (const ThrownScriptingException&)
        {
            return true;
        }
        return false;
    }
}

TEST_F(UiHelperTest, AHexColourReadsEitherCaseWithOrWithoutThePrefix)
{
    // The last text has its '#' in the middle: the sign is dropped wherever it stands, not just at
    // the front.
    for (const char* text : {"ff8000", "FF8000", "#ff8000", "#FF8000", "ff#8000"})
    {
        const OrvanEngine::Color c = AppUiUtility::colorFromHex(Scripting::NewString(text));
        EXPECT_EQ(c.r, 1.0f) << text;
        // Hex 80 is 128, so green is 128/255; ff gives 255/255 = 1 and 00 gives 0. The texts carry
        // no alpha, which comes out as 1.
        EXPECT_EQ(c.g, 128.0f / 255.0f) << text;
        EXPECT_EQ(c.b, 0.0f) << text;
        EXPECT_EQ(c.a, 1.0f) << text;
    }
    // Refused are a text with too few digits, one with letters outside a to f, and one with
    // nothing left after the '#'.
    for (const char* text : {"ff80", "gg8000", "#"})
        EXPECT_TRUE(Raises(text)) << text;
}

TEST_F(UiHelperTest, TheFactorysPopupListTakesEveryItem)
{
    const GameObjectRef go = UiTestScene::NewObject("Factory");
    const Ref<UiFactory> factory = go->AddComponent<UiFactory>();
    // A managed array has a fixed length, so the 3 here must match the loop that fills it.
    auto items = Scripting::ArrayRef<Scripting::StringRef>::New(3);
    for (int i = 0; i < 3; ++i)
        items[i] = Scripting::NewString(("item " + std::to_string(i)).c_str());
    const GameObjectRef target = UiTestScene::NewObject("Popup");
    factory->setupPopupList(target, items);
    const Ref<UIPopupList> list = target->GetComponent<UIPopupList>();
    // These two checks stop the test on failure, because the next line reads through the list and
    // its index 2.
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items->Count(), 3);
    EXPECT_EQ(Scripting::ToUTF8((*list->items)[2]), "item 2");

    // The four numbers differ, so a mix-up of the arguments shows: the height has to be the last
    // one, 4.
    factory->setColliderValues(target, 1, 2, 3, 4);
    EXPECT_EQ(target->GetComponent<ColliderValues>()->height, 4.0f);
}

TEST_F(UiHelperTest, AClickablesThirdClickSendsOneEventNotThree)
{
    const Ref<UiFactory> factory = UiTestScene::NewObject("Factory")->AddComponent<UiFactory>();
    const Ref<UIWidget> quad = Quad("Clickable", 0, 0, 120, 80, scene.panel->get_gameObject());
    // Quad makes a widget without a collider, so the one found below comes from this call.
    factory->makeClickable(quad->get_gameObject());
    const Ref<OrvanEngine::BoxCollider> collider = quad->get_gameObject()->GetComponent<OrvanEngine::BoxCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(quad->autoResizeBoxCollider);
    // The new components get a frame before the first tap.
    scene.StepFrame();
    // A click that added its handler again would log 1, 2 and then 3 events. Taking the count
    // before each tap shows one new event per click, while the total of the "clicked" lines runs
    // 1, 2, 3.
    for (int click = 1; click <= 3; ++click)
    {
        const int before = Logged("LogEvent: Clickable");
        Tap(quad->get_gameObject());
        EXPECT_EQ(Logged("LogEvent: Clickable") - before, 1) << "click " << click;
        EXPECT_EQ(Logged("Clickable clicked"), click);
    }
}

TEST_F(UiHelperTest, TheFactoryBuildsLabelsWidgetsAndSpritesUnderAParentWidget)
{
    const Ref<UiFactory> factory = UiTestScene::NewObject("Factory")->AddComponent<UiFactory>();
    // Depth 7 and 200 x 120 are the values the children are measured against: the label and the
    // sprite land one above at 8, while the plain widget takes the same depth and size.
    const Ref<UIWidget> parent = Quad("Parent", 0, 0, 200, 120, scene.panel->get_gameObject(), 7);
    const GameObjectRef go = parent->get_gameObject();

    const GameObjectRef label = factory->createLabel(go, Scripting::NewString("Caption"), Scripting::NewString("Hello"));
    const Ref<UILabel> text = label->GetComponent<UILabel>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Scripting::ToUTF8(text->get_text()), "Hello");
    EXPECT_EQ(text->get_depth(), 8);
    EXPECT_EQ(text->get_fontSize(), 100);
    // Get() compares the raw object pointers, so this checks identity and not the engine's own
    // equality.
    EXPECT_EQ(label->get_transform()->get_parent().Get(), go->get_transform().Get());

    const GameObjectRef plain = factory->createWidget(go, Scripting::NewString("Plain"));
    const Ref<UIWidget> widget = plain->GetComponent<UIWidget>();
    EXPECT_EQ(widget->get_width(), 200);
    EXPECT_EQ(widget->get_height(), 120);
    EXPECT_EQ(widget->get_depth(), 7);
    // The stretch is bound to the parent object itself, so the plain widget takes its measure from
    // there.
    EXPECT_EQ(plain->GetComponent<UIStretch>()->container.Get(), go.Get());

    // No atlas, so no sprite: the warning names the object.
    const GameObjectRef icon = factory->createSprite(go, Scripting::NewString("Icon"), Scripting::NewString("Star"));
    EXPECT_EQ(Logged("UiFactory: the atlas has no sprite for Icon"), 1);
    // A missing sprite is a warning and not a failure: the object and its UISprite exist, with the
    // depth set.
    EXPECT_EQ(icon->GetComponent<UISprite>()->get_depth(), 8);

    // Asking for both directions is refused with a log line that names the object; the test needs
    // that line and not the returned object.
    const GameObjectRef both = factory->createStretchedSprite(go, Scripting::NewString("Both"), Scripting::NewString("Star"),
                                                              true, true, 40);
    EXPECT_EQ(Logged("UiFactory: stretch one way only, not both or neither: Both"), 1);
    const GameObjectRef wide = factory->createStretchedSprite(go, Scripting::NewString("Wide"), Scripting::NewString("Star"),
                                                              true, false, 64);
    const Ref<UIWidget> stretched = wide->GetComponent<UIWidget>();
    // Stretched across, the width is the given 64 and the height follows from the aspect ratio.
    EXPECT_EQ(stretched->keepAspectRatio, UIWidget::AspectRatioSource::BasedOnWidth);
    EXPECT_EQ(stretched->get_width(), 64);
    // The search text ends in the object's name, so the line logged for "Both" does not count
    // here.
    EXPECT_EQ(Logged("stretch one way only, not both or neither: Wide"), 0);
    (void)both;
}

TEST_F(UiHelperTest, AFactorySliderHasItsThumbForegroundStepsAndAClickableThumb)
{
    const Ref<UiFactory> factory = UiTestScene::NewObject("Factory")->AddComponent<UiFactory>();
    const Ref<UIWidget> parent = Quad("SliderParent", 0, 0, 300, 60, scene.panel->get_gameObject(), 3);
    // The slider gets a bar sprite name but no thumb sprite name, runs across and not up, is 240
    // long and starts at 0.25 with 5 steps.
    const Ref<UiSliderParts> parts =
        factory->createSlider(parent->get_gameObject(), Scripting::NewString("Volume"), Scripting::NewString("Bar"), nullptr,
                              true, false, 240, 0.25f, 5);
    const Ref<UISlider> slider = parts->slider->GetComponent<UISlider>();
    ASSERT_NE(slider, nullptr);
    // Five even steps from 0 to 1 lie a quarter apart, so both 0.25 and the later 0.5 fall on a
    // step and need no rounding.
    EXPECT_EQ(slider->numberOfSteps, 5);
    EXPECT_EQ(slider->get_value(), 0.25f);
    EXPECT_EQ(Scripting::ToUTF8(slider->thumb->get_gameObject()->get_name()), "Thumb");
    EXPECT_EQ(Scripting::ToUTF8(slider->get_foregroundWidget()->get_gameObject()->get_name()), "Foreground");
    ASSERT_NE(parts->thumbCollider, nullptr);
    EXPECT_NE(slider->thumb->get_gameObject()->GetComponent<UIButton>(), nullptr) << "the thumb is clickable";
    slider->set_value(0.5f);
    // The line carries the slider's name and new value, so a line for the starting 0.25 would not
    // match.
    EXPECT_EQ(Logged("UiFactory: slider Volume 0.5"), 1);
}

TEST_F(UiHelperTest, ATogglePanelSizesItsColliderStartsHiddenAndFollowsItsToggle)
{
    // The toggle has started (and told its change list) before the panel.
    const Ref<UIButton> face = Button("PanelToggle", -300, 200);
    const Ref<UIToggle> toggle = face->get_gameObject()->AddComponent<UIToggle>();
    scene.StepFrame();
    const GameObjectRef go = UiTestScene::NewObject("Panel");
    go->get_transform()->set_localPosition(OrvanEngine::Vector3(40.0f, 0.0f, 0.0f));
    const Ref<ToggleTweenPanel> panel = go->AddComponent<ToggleTweenPanel>();
    panel->toggle = toggle;
    panel->valueSource = UiTestScene::NewObject("Source")->AddComponent<PanelValue>();
    // The source and the target differ in each component, so the checks below can tell where a
    // number came from.
    panel->valueSource->value = OrvanEngine::Vector4(0.5f, 2.0f, 3.0f, 4.0f);
    panel->valueTarget = UiTestScene::NewObject("Target")->AddComponent<PanelValue>();
    panel->valueTarget->value = OrvanEngine::Vector4(1.0f, 6.0f, 7.0f, 8.0f);
    const Ref<UIWidget> size = Quad("PanelSize", 0, 0, 100, 50, scene.panel->get_gameObject());
    const Ref<OrvanEngine::BoxCollider> collider = size->get_gameObject()->AddComponent<OrvanEngine::BoxCollider>();
    // Disabled beforehand, so finding it enabled after the frame shows that the panel did it.
    collider->set_enabled(false);
    panel->sizeWidget = size->get_gameObject();
    scene.StepFrame();

    EXPECT_EQ(collider->get_center(), OrvanEngine::Vector3(0.0f, 90.0f, 0.0f));
    EXPECT_TRUE(collider->get_enabled());
    // At the start just x is cleared; 6, 7 and 8 are the target's own numbers, so nothing was
    // copied from the source yet. No event is logged for this first state.
    EXPECT_EQ(panel->valueTarget->value, OrvanEngine::Vector4(0.0f, 6.0f, 7.0f, 8.0f)) << "hidden at start";
    EXPECT_EQ(Logged("LogEvent: PanelToggled"), 0);

    Tap(face->get_gameObject());
    ASSERT_TRUE(panel->toggle->get_value());
    // Switching on sets x to 1 and takes y, z and w from the source. The source's own x of 0.5 is
    // not used.
    EXPECT_EQ(panel->valueTarget->value, OrvanEngine::Vector4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(Logged("LogEvent: PanelToggled"), 1);
    Tap(face->get_gameObject());
    // Switching off clears x again and keeps the 2, 3 and 4 copied before. Each of the two taps
    // logs one event.
    EXPECT_EQ(panel->valueTarget->value, OrvanEngine::Vector4(0.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_EQ(Logged("LogEvent: PanelToggled"), 2);
}
