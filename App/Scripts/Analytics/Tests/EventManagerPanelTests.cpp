// The analytics test panel on the headless scene with the GUI module: the
// cells it lays out (read from the buttons the native control receives),
// the random stream started and stopped by taps through the touch input on
// the fake clock, and the test events by name.

#include "App/Scripts/Ads/Tests/AdTestSupport.h"
#include "App/Scripts/Analytics/EventManager.h"
#include "App/Scripts/Analytics/NativeInfo.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/GUIDrawRecorder.h"

#include <algorithm>
#include <optional>

namespace
{
    using Manager = AppScripts::Corvalin::EventManager;
    using GUIDrawRecorder::Call;
    using Scripting::Ref;

    // Kept at namespace scope because the entry points are plain function pointers, whose lambdas
    // cannot capture a list of their own.
    std::vector<std::string> s_Sent;

    // Shows a null argument as visible text; building a std::string from a null pointer is not
    // allowed.
    std::string Text(const char* text) { return text != nullptr ? text : "<null>"; }

    // Every entry the panel reaches, as one line each.
    AppScripts::NativeInfoEntryPoints Recording()
    {
        auto one = [](const char* n) { s_Sent.push_back(Text(n)); };
        auto two = [](const char* n, const char* m) { s_Sent.push_back(Text(n) + " " + Text(m)); };
        // Listed in the field order of NativeInfoEntryPoints. Only arguments are recorded for most
        // entries, so those sharing a lambda give the same line for the same arguments: level
        // start, win and lose cannot be told apart by it.
        return {one,
                [](const char* n, std::int32_t id) { s_Sent.push_back(Text(n) + " " + std::to_string(id)); },
                two,
                two,
                two,
                [](const char* n, std::int32_t v) { s_Sent.push_back(Text(n) + " " + std::to_string(v)); },
                [](const char* n, std::int32_t v, const char* t) {
                    s_Sent.push_back(Text(n) + " " + std::to_string(v) + " " + Text(t));
                },
                one,
                [] { s_Sent.push_back("shop"); },
                two,
                one,
                one,
                one,
                one,
                [](bool r) { s_Sent.push_back(r ? "restored" : "not restored"); },
                one,
                one,
                two,
                one,
                two,
                one,
                [] {},
                [] {}};
    }

    class PanelTest : public AdTests::AdClientTest
    {
    protected:
        PanelTest()
        {
            AppScripts::Corvalin::ResetAnalyticsStatics();
            // Installed after the reset, because NativeInfo::ResetStatics would put the native
            // library's own entries back.
            AppScripts::NativeInfo::SetEntryPoints(Recording());
            s_Sent.clear();
            RunInitCallbacks();
            CreateIMGUIModule();
            GUIDrawRecorder::Calls().clear();
        }
        ~PanelTest() override
        {
            DestroyIMGUIModule();
            AppScripts::Corvalin::ResetAnalyticsStatics();
            // Puts the size back so that one set by a test does not carry over to the next.
            UiTestScene::SetScreenSize(1136, 640);
        }

        // A component past its first frames (whose scene start is
        // recorded and dropped), then shown or not.
        Ref<Manager> AddPanel(bool visible)
        {
            const Ref<Manager> manager = UiTestScene::NewObject("Analytics")->AddComponent<Manager>();
            scene.StepFrame();
            manager->panelVisible = visible;
            // This second frame draws the panel with the new setting, so Button can find its
            // buttons as soon as the function returns.
            scene.StepFrame();
            s_Sent.clear();
            return manager;
        }

        static std::optional<Call> Button(const std::string& text)
        {
            const std::vector<Call> calls = GUIDrawRecorder::Repainted("button");
            // Searched from the back, so the button drawn last wins when a text occurs twice. A
            // missing text gives nullopt, so callers that dereference the result directly need the
            // button to be on screen.
            const auto it = std::find_if(calls.rbegin(), calls.rend(), [&](const Call& c) { return c.text == text; });
            if (it == calls.rend())
                return std::nullopt;
            return *it;
        }

        void Tap(const Call& button)
        {
            AdTests::TapGUI(scene, button.rect.x + button.rect.width / 2, button.rect.y + button.rect.height / 2);
        }
    };
}

TEST_F(PanelTest, CellsFollowTheScreenWhileHiddenAndTheNamesFillTheGridFromTheThirdRow)
{
    UiTestScene::SetScreenSize(1000, 800);
    const Ref<Manager> panel = AddPanel(false);
    // With 4 columns and 7 rows, 1000 / 5 is 200 and 800 / 8 is 100.
    EXPECT_EQ(panel->cellWidth, 200);
    EXPECT_EQ(panel->cellHeight, 100);
    EXPECT_TRUE(GUIDrawRecorder::Repainted().empty()) << "nothing drawn while hidden";
    // Width and height change in opposite directions, so stale or exchanged sizes would fail: 500
    // / 5 is 100 and 1600 / 8 is 200.
    UiTestScene::SetScreenSize(500, 1600);
    scene.StepFrame();
    EXPECT_EQ(panel->cellWidth, 100);
    EXPECT_EQ(panel->cellHeight, 200);

    UiTestScene::SetScreenSize(1000, 800);
    panel->panelVisible = true;
    scene.StepFrame();
    s_Sent.clear();
    const auto fifth = Button(Manager::kEventNames[5]);
    ASSERT_TRUE(fifth);
    // Index 5 in 4 columns falls in column 5 % 4 + 1 = 2 and row 5 / 4 + 3 = 4, so x is 2 * 200 -
    // 100 = 300 and y is 4 * 100 - 50 = 350.
    EXPECT_EQ(fifth->rect.x, 300);
    EXPECT_EQ(fifth->rect.y, 350);
    EXPECT_EQ(fifth->rect.width, 200);
    EXPECT_EQ(fifth->rect.height, 100);
    EXPECT_EQ(GUIDrawRecorder::Repainted("button").size(), 20u) << "four wide buttons and sixteen names";

    Tap(*fifth);
    EXPECT_EQ(s_Sent, std::vector<std::string>{"test_level test_mode"}) << "LevelWin";
}

TEST_F(PanelTest, StartThenStopSendsAfterThreeTenthsThenEveryTenthUntilTheStop)
{
    AddPanel(true);
    Tap(*Button(Manager::kStartLabel));
    ASSERT_TRUE(s_Sent.empty());
    // Frames half-way between the calls' times on the fake clock.
    const std::size_t expected[] = {0, 0, 0, 1, 2, 3};
    // The checks then fall at 0.05, 0.15, 0.25, 0.35, 0.45 and 0.55 seconds, against calls due at
    // 0.3, 0.4 and 0.5. Staying half a step away keeps rounding from moving a call across a check.
    scene.StepFrame(0.05);
    for (std::size_t sent : expected)
    {
        EXPECT_EQ(s_Sent.size(), sent);
        scene.StepFrame(0.1);
    }
    ASSERT_TRUE(Button(Manager::kStopLabel)) << "the button says stop while running";
    Tap(*Button(Manager::kStopLabel));
    // Counted after the tap, since frames run for the tap itself may still let a call through.
    const std::size_t stopped = s_Sent.size();
    // Half a second would be enough for about five more events if the repeating call were still
    // active.
    for (int i = 0; i < 5; ++i)
        scene.StepFrame(0.1);
    EXPECT_EQ(s_Sent.size(), stopped);
    EXPECT_TRUE(Button(Manager::kStartLabel));
}

TEST_F(PanelTest, ATestEventByNameReachesItsEntryAndAnyOtherTextSendsNothing)
{
    // Three ways to send nothing: a name missing from the table, a known name in the wrong case,
    // and the idle name, which is in the table but has no case in the switch.
    for (const char* text : {"Unknown", "levelwin", Manager::kIdleName})
        Manager::SendTestEvent(Scripting::NewString(text));
    Manager::SendTestEvent(nullptr);
    // The message is evaluated only when the check fails, and then the list has a first element to
    // show.
    EXPECT_TRUE(s_Sent.empty()) << s_Sent[0];

    Manager::SendTestEvent(Scripting::NewString("LootConsume"));
    Manager::SendTestEvent(Scripting::NewString("SceneStart"));
    Manager::SendTestEvent(Scripting::NewString("InAppPurchaseRestored"));
    // The scene's name stands before its id because the recorder sees the native argument order.
    EXPECT_EQ(s_Sent, (std::vector<std::string>{"test_loot 666 test_target", "test_scene 404", "restored"}));
}
