// The log console on the headless scene with the GUI module: messages
// written to the engine log reach its two lists through the default
// logger's handler; its window is drawn by the GUI pass (the rows the
// native controls receive) and its tool bar tapped through the touch
// input; the toggle key, the half size and a missing icon.

#include "App/Scripts/Ads/AdRegistration.h"
#include "App/Scripts/Ads/RBDebugConsole.h"
#include "App/Scripts/Ads/RBScriptLogger.h"
#include "App/Scripts/Ads/Tests/AdTestSupport.h"

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Objects/InputManager.h"
#include "Scripts/EngineApi/Core/Debug.h"
#include "Scripts/EngineApi/Rendering/RenderingApi.h"
#include "Tests/Support/GUIDrawRecorder.h"
#include "Tests/Support/ImageFixtures.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace
{
    using AdScripts::RBDebugConsole;
    using AdTests::Utf8;
    using GUIDrawRecorder::Call;
    using Scripting::NewString;
    using Scripting::Ref;

    // A 200 x 200 icon of one colour, as the console's image files are.
    std::string IconFile(std::uint8_t shade)
    {
        // Each call builds a real PNG byte stream, which the tests then serve as a resource file.
        PngFixture png;
        png.width = RBDebugConsole::kIconSize;
        png.height = RBDebugConsole::kIconSize;
        png.colorType = 6; // RGBA
        // All four channels of each pixel get the same byte, so alpha equals the shade too: 200 *
        // 200 * 4 gives 160000 bytes.
        png.rows.assign(std::size_t(png.width * png.height * 4), shade);
        const std::vector<std::uint8_t> bytes = WritePngFile(png);
        return std::string(bytes.begin(), bytes.end());
    }

    // Each entry becomes its text, a hash and its count, as in "again#3", so one comparison checks
    // text, order and count together.
    std::vector<std::string> Messages(const Ref<RBDebugConsole::EntryList>& list)
    {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < list->Count(); ++i)
            out.push_back(Utf8((*list)[i].message) + "#" + std::to_string((*list)[i].count));
        return out;
    }

    class ConsoleTest : public AdTests::AdClientTest
    {
    protected:
        // The init callbacks run before the GUI module is created, and the recorder is emptied
        // last so that a test starts without recorded calls.
        ConsoleTest()
        {
            RunInitCallbacks();
            CreateIMGUIModule();
            GUIDrawRecorder::Calls().clear();
        }
        ~ConsoleTest() override
        {
            // The half-size test changes the screen, so the size is put back here for the tests
            // that follow.
            DestroyIMGUIModule();
            UiTestScene::SetScreenSize(1136, 640);
        }

        // The five icons in the resources (the first count of them).
        void PlaceIcons(int count = 5)
        {
            // The assignment destroys the previous folder before Install puts the new one in
            // place, so a test may place its icons repeatedly.
            m_Resources = std::make_unique<AdTests::ResourceFolder>();
            for (int i = 0; i < count; ++i)
            {
                const std::u16string path = std::u16string(RBDebugConsole::kIconFolder) + RBDebugConsole::kIconNames[i];
                // The shades run 40, 80, 120, 160, 200, which keeps the five icons distinct and
                // within a byte.
                m_Resources->Add(Scripting::ToUTF8(NewString(path)), IconFile(std::uint8_t(40 * (i + 1))));
            }
            m_Resources->Install();
        }

        // A console on an object with a renderer, started by a frame.
        Ref<RBDebugConsole> StartConsole(bool enabled = true)
        {
            // The settings go in before the component exists, so its first frame already sees
            // them.
            RBDebugConsole::Configure(enabled, RBDebugConsole::kBackQuote, 5.0f);
            const Ref<OrvanEngine::GameObject> go = UiTestScene::NewObject("Console");
            go->AddComponent<OrvanEngine::MeshRenderer>();
            const Ref<RBDebugConsole> console = go->AddComponent<RBDebugConsole>();
            scene.StepFrame();
            return console;
        }

        static void Say(const std::string& text) { OrvanEngine::Debug::Log(Ref<System::Object>(NewString(text))); }

        // Counts what the recorder holds at that moment; a test that wants the rows of one frame
        // empties the recorder and steps once before asking.
        std::vector<Call> Rows(const std::string& text)
        {
            std::vector<Call> out;
            for (const Call& call : GUIDrawRecorder::Repainted("label"))
                if (call.text == text)
                    out.push_back(call);
            return out;
        }

        // A tap on a control of the window, whose rectangles are the
        // window's own.
        void TapInWindow(const Ref<RBDebugConsole>& console, const std::string& control, const std::string& text)
        {
            const std::vector<Call> calls = GUIDrawRecorder::Repainted(control);
            // The search runs from the last call backwards, so that a control drawn in several
            // frames is tapped where it was drawn most recently.
            const auto it = std::find_if(calls.rbegin(), calls.rend(), [&](const Call& c) { return c.text == text; });
            ASSERT_NE(it, calls.rend()) << text;
            // Aims at the control's centre in screen space: with the window at x 100 and a control
            // at x 10, 40 wide, the tap lands at 100 + 10 + 20 = 130.
            AdTests::TapGUI(scene, console->windowRect.x + it->rect.x + it->rect.width / 2,
                            console->windowRect.y + it->rect.y + it->rect.height / 2);
        }

        std::unique_ptr<AdTests::ResourceFolder> m_Resources = std::make_unique<AdTests::ResourceFolder>();
    };
}

TEST_F(ConsoleTest, FiftyOneMessagesKeepTheNewestFiftyInEachList)
{
    PlaceIcons();
    StartConsole();
    EXPECT_NE(RBDebugConsole::iconMap, nullptr) << "started";
    // One message more than the lists hold, so exactly "message 1" has to go and "message 2" moves
    // to the front.
    for (int i = 1; i <= 51; ++i)
        Say("message " + std::to_string(i));
    const auto captured = Messages(RBDebugConsole::get_capturedLogs());
    const auto collapsed = Messages(RBDebugConsole::get_collapsedLogs());
    ASSERT_EQ(captured.size(), 50u);
    ASSERT_EQ(collapsed.size(), 50u);
    EXPECT_EQ(captured.front(), "message 2#1");
    EXPECT_EQ(captured.back(), "message 51#1");
    EXPECT_EQ(collapsed.front(), "message 2#1");
    EXPECT_EQ(Utf8(AdScripts::RBScriptLogger::get_defaultLogger()->lastMessage), "message 51");
}

TEST_F(ConsoleTest, OneMessageThreeTimesGivesThreeRowsOrOneCountingThree)
{
    PlaceIcons();
    const Ref<RBDebugConsole> console = StartConsole();
    for (int i = 0; i < 3; ++i)
        Say("again");
    // Equal messages share a single collapsed entry whose count rises, while the capture list
    // keeps one entry for each.
    EXPECT_EQ(Messages(RBDebugConsole::get_collapsedLogs()), std::vector<std::string>{"again#3"});
    GUIDrawRecorder::Calls().clear();
    scene.StepFrame();
    EXPECT_EQ(Rows("again").size(), 3u);

    // The control is matched by its whole text, including the leading space.
    TapInWindow(console, "toggle", " Collapse");
    EXPECT_TRUE(console->collapsed);
    // Without this the three rows of the uncollapsed frame would still be in the recorder and be
    // counted again.
    GUIDrawRecorder::Calls().clear();
    scene.StepFrame();
    EXPECT_EQ(Rows("again").size(), 1u);
    // The count is not part of the row's label; it arrives as a separate draw call with the text
    // "3".
    const auto counts = GUIDrawRecorder::Repainted("draw");
    EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [](const Call& c) { return c.text == "3"; }))
        << "the row's count";
}

TEST_F(ConsoleTest, AMessageReturnsToTheCollapsedListOnlyAfterItLeftIt)
{
    PlaceIcons();
    StartConsole();
    // The first message leaves the capture list but stays collapsed.
    Say("first");
    for (int i = 0; i < 50; ++i)
        Say("repeated");
    Say("first");
    // Of the 52 messages the newest fifty are 49 "repeated" and one "first", and the counts match
    // them. "first" still stands in front, so its entry was kept even while no captured message
    // was left for it.
    EXPECT_EQ(Messages(RBDebugConsole::get_collapsedLogs()), (std::vector<std::string>{"first#1", "repeated#49"}));

    // Fifty distinct messages push it out of both; then it is new again.
    RBDebugConsole::get_capturedLogs()->Clear();
    RBDebugConsole::get_collapsedLogs()->Clear();
    Say("first");
    for (int i = 0; i < 50; ++i)
        Say("other " + std::to_string(i));
    Say("first");
    const auto collapsed = Messages(RBDebugConsole::get_collapsedLogs());
    // Here the entry did leave the list, so the message comes back as a new one at the end, with
    // its count at 1.
    EXPECT_EQ(collapsed.back(), "first#1");
    EXPECT_EQ(std::count(collapsed.begin(), collapsed.end(), "first#1"), 1);
}

TEST_F(ConsoleTest, TheToggleKeyHidesAndShowsTheWindowAndDisablingEmptiesTheLists)
{
    PlaceIcons();
    const Ref<RBDebugConsole> console = StartConsole();
    EXPECT_TRUE(console->visible) << "shown when enabled";
    for (bool expected : {false, true})
    {
        // One frame with the key down and one with it up make a single press, so each pass toggles
        // the window once: first hidden, then shown.
        GetInputManager()->SetKeyState(RBDebugConsole::kBackQuote, true);
        scene.StepFrame();
        GetInputManager()->SetKeyState(RBDebugConsole::kBackQuote, false);
        scene.StepFrame();
        EXPECT_EQ(bool(console->visible), expected);
    }
    // Gives both lists an entry, so the zero counts below are the result of disabling the console.
    Say("kept until disabled");
    RBDebugConsole::Configure(false, RBDebugConsole::kBackQuote, 5.0f);
    scene.StepFrame();
    EXPECT_FALSE(console->visible);
    EXPECT_EQ(RBDebugConsole::get_capturedLogs()->Count(), 0);
    EXPECT_EQ(RBDebugConsole::get_collapsedLogs()->Count(), 0);
}

TEST_F(ConsoleTest, HalfSizeHalvesTheLongSideAndClearStartsTheCountsAgain)
{
    struct Case
    {
        const char* name;
        int width, height;
        bool portrait;
    };
    const Case cases[] = {{"portrait", 750, 1334, true}, {"landscape", 1334, 750, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The console's state is static and outlives a pass of the loop, so each case resets it
        // before placing icons and starting.
        AdScripts::ResetAdStatics();
        UiTestScene::SetScreenSize(c.width, c.height);
        PlaceIcons();
        const Ref<RBDebugConsole> console = StartConsole();
        scene.StepFrame();
        TapInWindow(console, "toggle", "Half");
        EXPECT_TRUE(console->halfSize);
        scene.StepFrame();
        // The long side is 1334 in both cases; half of it is 667 and the window takes 40 less,
        // 627. Portrait checks the height, landscape the width.
        EXPECT_EQ(c.portrait ? console->windowRect.height : console->windowRect.width, 627.0f);
        // Removes this case's console at once, so that the next one is the only console to draw
        // and take taps.
        OrvanEngine::Object::DestroyImmediate(console->get_gameObject());
    }

    AdScripts::ResetAdStatics();
    PlaceIcons();
    const Ref<RBDebugConsole> console = StartConsole();
    Say("twice");
    Say("twice");
    scene.StepFrame();
    TapInWindow(console, "button", "Clear");
    EXPECT_EQ(RBDebugConsole::get_capturedLogs()->Count(), 0);
    EXPECT_EQ(RBDebugConsole::get_collapsedLogs()->Count(), 0);
    Say("twice");
    // A count of 3 here would mean that Clear had emptied the list but kept the old tally.
    EXPECT_EQ(Messages(RBDebugConsole::get_collapsedLogs()), std::vector<std::string>{"twice#1"});
}

TEST_F(ConsoleTest, AMissingIconFailsStartWithAnError)
{
    // Four of the five names are present, so the last icon cannot be loaded.
    PlaceIcons(4);
    StartConsole();
    EXPECT_FALSE(LinesWith("NullReferenceException").empty());
    // The map stays null when one icon fails, so a non-null map tells that the start went through,
    // as the first test uses it.
    EXPECT_EQ(RBDebugConsole::iconMap, nullptr);
}
