// The chain's screen half on a headless UI scene: its start-up, the add
// picker opened from the footer with each kind picked by a tap, the layout
// of the rows under one another with the footer below and the content
// growing, the meter bars, and the output knobs.

#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Effects/MixerSlots.h"
#include "App/Scripts/Effects/SharedField.h"
#include "App/Scripts/Effects/Tests/MixerTestSupport.h"
#include "App/Scripts/SmallControllers.h"
#include "App/Scripts/UIChoiceWindow.h"
#include "App/UIToolkit/Interaction/EventRelays.h"
#include "Runtime/Objects/InputManager.h"
#include "Scripts/EngineApi/Core/Transform.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace MixerTests;
using namespace AppScripts;

namespace
{
    const std::string kAddedLine =
        std::string(Corvalin::EventManager::kLogEventName) + Corvalin::EventManager::kNamedLineSeparator +
        EffectChain::kAddEffectEvent;

    class ScreenTest : public MixerTest
    {
    protected:
        ScreenTest() : screen(Screen()) {}

        // The open picker, or null.
        static Ref<UIChoiceWindow> OpenPicker()
        {
            const auto windows = OrvanEngine::Object::FindObjectsOfType<UIChoiceWindow>();
            return windows.Length() > 0 ? windows[0] : nullptr;
        }

        // World y of a widget's top and bottom edges.
        static float Top(const Ref<UIWidget>& w) { return w->get_worldCorners()[1].y; }
        static float Bottom(const Ref<UIWidget>& w) { return w->get_worldCorners()[0].y; }

        MixerScreen screen;
    };
}

TEST_F(ScreenTest, StartUpSizesTheContentScrollsToTheTopAndTakesTheOutputFromTheKnobs)
{
    // The start schedules the scroll to the top through the bar's name: a
    // bar the scroll view does not drive shows it alone.
    screen.scrollView->verticalScrollBar = nullptr;
    screen.scrollBar->set_value(0.7f);
    Frames(2);
    EXPECT_EQ(screen.scrollBar->get_value(), 0.0f) << "scrolled to the top shortly after the start";
    EXPECT_TRUE(screen.chain->IsReady());
    const std::int32_t least = std::int32_t(kViewHeight) - 2 * std::int32_t(kSoftness);
    EXPECT_EQ(screen.chain->minContentHeight, least);
    EXPECT_EQ(screen.content->get_height(), least);
    EXPECT_EQ(screen.chain->GetLeftGain(), 1.0f);

    // The power knob dragged all the way up; balance stays in the middle.
    Drag(screen.chain->powerKnob->get_gameObject(), 0.0f, 300.0f);
    EXPECT_EQ(screen.chain->powerKnob->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(screen.chain->GetLeftGain(), 5.472136f);
    EXPECT_FLOAT_EQ(screen.chain->GetRightGain(), 5.472136f);
    // Balance to the right silences the left.
    screen.chain->balanceKnob->SetValue(1.0f);
    EXPECT_EQ(screen.chain->GetLeftGain(), 0.0f);
    EXPECT_FLOAT_EQ(screen.chain->GetRightGain(), 5.472136f);
}

TEST_F(ScreenTest, EachKindPickedOnTheChoiceWindowAddsItsRowBelowTheLast)
{
    const char* const kClasses[] = {"MixerSlotGain",          "MixerSlotBassBoost", "MixerSlotEqualizer",
                                    "MixerSlotDelay",         "MixerSlotCompressor", "MixerSlotStereoWidener",
                                    "MixerSlotReverb",        "MixerSlotMeterOnly"};
    Frames(2);
    for (std::int32_t kind = 0; kind < EffectChain::kKindCount; ++kind)
    {
        // The footer opens the picker the first time; the chain's own
        // operation after that (the footer scrolls out of the clip region).
        if (kind == 0)
            Tap(screen.footer->get_gameObject());
        else
            screen.chain->ShowAddPicker();
        Settle();
        Ref<UIChoiceWindow> picker = OpenPicker();
        ASSERT_NE(picker, nullptr) << kind;
        EXPECT_EQ(Logged(kAddedLine.c_str()), kind + 1) << kind;
        Tap(picker->choiceButtons[kind]->get_gameObject());
        Settle();
        EXPECT_EQ(OpenPicker(), nullptr) << kind << ": the window closed";
        EXPECT_NEAR(screen.scrollBar->get_value(), EffectChain::kAddedScroll, 1e-6f) << kind << ": scrolled down";

        ASSERT_EQ(screen.chain->GetSlotCount(), kind + 1) << kind;
        Ref<EffectRow> row = screen.chain->GetSlot(kind);
        EXPECT_STREQ(ScriptingClassGetName(row->GetScriptingClass()), kClasses[kind]);
        EXPECT_EQ(row->type, kind);
        EXPECT_EQ(row->chain, screen.chain);
        EXPECT_EQ(row->get_transform()->get_parent(), screen.container->get_transform());

        Ref<UIWidget> frame = row->GetComponent<UIWidget>();
        const bool first = kind == 0;
        EXPECT_EQ(frame->topAnchor->target,
                  first ? screen.content->get_transform() : screen.chain->GetSlot(kind - 1)->get_transform())
            << kind;
        EXPECT_EQ(frame->topAnchor->relative, first ? 1.0f : 0.0f) << kind;
        EXPECT_EQ(frame->topAnchor->absolute, 0) << kind;
        const Ref<UIWidget> above = first ? screen.content : screen.chain->GetSlot(kind - 1)->GetComponent<UIWidget>();
        EXPECT_NEAR(Top(frame), first ? Top(above) : Bottom(above), 1e-3f) << kind;
    }

    // The footer hangs 20 pixels under the last row, the content holds all.
    Ref<UIWidget> footer = screen.footer->GetComponent<UIWidget>();
    const Ref<EffectRow> last = screen.chain->GetSlot(EffectChain::kKindCount - 1);
    EXPECT_EQ(footer->topAnchor->target, last->get_transform());
    EXPECT_EQ(footer->topAnchor->absolute, -20);
    EXPECT_EQ(footer->bottomAnchor->absolute, -kFooterHeight - 20);
    std::int32_t sum = 0;
    for (std::int32_t i = 0; i < screen.chain->GetSlotCount(); ++i)
        sum += screen.chain->GetSlot(i)->GetHeight();
    EXPECT_EQ(screen.content->get_height(), sum + kFooterHeight + 20);
    EXPECT_GT(screen.content->get_height(), screen.chain->minContentHeight);

    // Cleared, the footer goes back under the content's top and the content
    // to its least height.
    screen.chain->ClearSlots();
    Frames(1);
    EXPECT_EQ(footer->topAnchor->target, screen.content->get_transform());
    EXPECT_EQ(footer->topAnchor->relative, 1.0f);
    EXPECT_EQ(screen.content->get_height(), screen.chain->minContentHeight);
}

TEST_F(ScreenTest, TheBarsFollowTheMetersWhileTheSourcePlaysAndFallWhenItStops)
{
    Frames(2);
    SetPlaying(true);
    float left = 0.0f;
    float right = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        // What the audio callback left for this frame.
        StoreField(screen.chain->leftMeter, 0.8f);
        StoreField(screen.chain->rightMeter, 0.4f);
        left = 0.5f * left + 0.5f * 0.8f;
        right = 0.5f * right + 0.5f * 0.4f;
        Frames(1);
        EXPECT_FLOAT_EQ(screen.chain->leftMeterBar->get_value(), left) << frame;
        EXPECT_FLOAT_EQ(screen.chain->rightMeterBar->get_value(), right) << frame;
    }

    SetPlaying(false);
    StoreField(screen.chain->leftMeter, 0.8f);
    StoreField(screen.chain->rightMeter, 0.4f);
    Frames(1);
    EXPECT_EQ(screen.chain->GetLeftMeter(), 0.0f);
    EXPECT_EQ(screen.chain->GetRightMeter(), 0.0f);
    EXPECT_FLOAT_EQ(screen.chain->leftMeterBar->get_value(), 0.5f * left);
    Frames(40);
    EXPECT_LT(screen.chain->leftMeterBar->get_value(), 1e-6f);
    EXPECT_LT(screen.chain->rightMeterBar->get_value(), 1e-6f);
}

TEST_F(ScreenTest, KeysOneToSevenAddTheirKindsAndTheShortcutsRunTheirControls)
{
    std::vector<std::string> ran;
    auto record = [&ran](EventDelegate::ListRef list, const char* name) {
        EventDelegate::Add(list, Scripting::NewClosureDelegate<EventDelegate::Handler>([&ran, name] { ran.push_back(name); }));
    };
    const Ref<UIEventTrigger> play = UiTestScene::NewObject("Play")->AddComponent<UIEventTrigger>();
    const Ref<UIEventTrigger> arrows = UiTestScene::NewObject("Arrows")->AddComponent<UIEventTrigger>();
    const Ref<UIToggle> toggle = UiTestScene::NewObject("Browse")->AddComponent<UIToggle>();
    const Ref<UIButton> save = UiTestScene::NewObject("Save")->AddComponent<UIButton>();
    record(play->onClick, "play");
    record(play->onDoubleClick, "play second");
    record(arrows->onClick, "left");
    record(arrows->onDoubleClick, "right");
    record(toggle->onChange, "browse");
    record(save->clickEvents, "save");
    const Ref<KeyboardShortcuts> keys = UiTestScene::NewObject("Keys")->AddComponent<KeyboardShortcuts>();
    keys->chain = screen.chain;
    keys->playControl = play;
    keys->arrowControl = arrows;
    keys->toggleControl = toggle;
    keys->saveControl = save;
    Frames(2);
    ran.clear();

    // Held keys first, then one pressed: the frame it goes down.
    auto press = [this](std::initializer_list<std::int32_t> held, std::int32_t key) {
        for (std::int32_t h : held)
            GetInputManager()->SetKeyState(h, true);
        GetInputManager()->SetKeyState(key, true);
        Frames(1);
        GetInputManager()->SetKeyState(key, false);
        for (std::int32_t h : held)
            GetInputManager()->SetKeyState(h, false);
        Frames(1);
    };
    for (std::int32_t kind = 0; kind < 8; ++kind)
    {
        press({}, 49 + kind);
        const std::int32_t rows = std::min(kind + 1, 7);
        ASSERT_EQ(screen.chain->GetSlotCount(), rows) << "key " << kind + 1;
        EXPECT_EQ(screen.chain->GetSlot(rows - 1)->type, std::min(kind, 6)) << "key " << kind + 1;
    }
    EXPECT_TRUE(ran.empty());

    press({}, 32);
    press({}, 276);
    press({}, 275);
    press({}, 111);
    press({}, 115);
    EXPECT_EQ(ran, (std::vector<std::string>{"play", "left", "right"})) << "O and S want a Command key";
    ran.clear();
    press({310}, 111);
    EXPECT_EQ(ran, (std::vector<std::string>{"browse", "play second"}));
    toggle->set_value(true);
    ran.clear();
    press({309}, 111);
    press({309}, 115);
    EXPECT_EQ(ran, (std::vector<std::string>{"play second", "save"})) << "a toggle that is on is left alone";
}
