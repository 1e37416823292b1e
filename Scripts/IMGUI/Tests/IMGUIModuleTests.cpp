// The OnGUI pass through the module with behaviours of the test program:
// which behaviour sees which event in which order, focus, display masks and
// exceptions.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Scripts/EngineApi/Core/EngineObjects.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Scripts/IMGUI/Tests/IMGUIModuleProbe.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;
    using IMGUIProbes::GUIProbe;

    // Works with the real module instead of a hand-made context. Tests add probes, set the shared
    // hook and enter through DispatchGUIEvent, RepaintGUIForDisplay or ProcessGUIInputEvents; the
    // hook usually notes each call in m_Seen, whose order is then compared.
    class IMGUIModuleTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            UiTestScene::Options options;
            options.createHierarchy = false;
            m_Scene = std::make_unique<UiTestScene>(options);
            CreateIMGUIModule();
            GUIProbe::s_Hook = nullptr;
        }
        void TearDown() override
        {
            // Hooks capture the test body's locals by reference, and those are gone by now, so the
            // hook must be cleared before anything else is taken down.
            GUIProbe::s_Hook = nullptr;
            m_Probes.clear();
            DestroyIMGUIModule();
            // These statics belong to the program, not the fixture. Without the resets the next
            // test would start with this one's current event and control state.
            Script::GUILayoutUtility::ResetStatics();
            Script::GUI::ResetStatics();
            Script::GUIUtility::ResetStatics();
            Script::Event::ResetStatics();
            m_Scene.reset();
        }

        // The order of the Add calls is the registration order the tests compare against. The
        // layout flag decides whether the behaviour gets a layout event before the real one.
        Ref<GUIProbe> Add(int tag, bool layout, bool maskTwo = false)
        {
            const Ref<Script::GameObject> object = UiTestScene::NewObject("probe");
            Ref<GUIProbe> probe;
            if (maskTwo)
                probe = Scripting::As<GUIProbe>(Ref<System::Object>(object->AddComponent<IMGUIProbes::GUIProbeOnTwo>().Get()));
            else
                probe = object->AddComponent<GUIProbe>();
            probe->tag = tag;
            probe->set_useGUILayout(layout);
            m_Probes.push_back(probe);
            return probe;
        }

        static InputEvent Event(int kind, Vector2f mouse = Vector2f(10, 10))
        {
            InputEvent event;
            event.type = kind;
            event.mousePosition = mouse;
            return event;
        }

        std::unique_ptr<UiTestScene> m_Scene;
        std::vector<Ref<GUIProbe>> m_Probes;
        std::vector<std::string> m_Seen;
    };

    // Gives "tag:kind", so "3:8" is probe 3 during layout. The kinds used below are 0 mouse down,
    // 4 key down, 7 repaint and 8 layout. It reads the current event and so belongs inside a hook.
    std::string Seen(const GUIProbe& probe)
    {
        const auto kind = Script::Event::get_current()->get_type();
        return std::to_string(probe.tag) + ":" + std::to_string(int(kind));
    }
}

TEST_F(IMGUIModuleTest, WithoutBehavioursAnEventKeepsItsKind)
{
    InputEvent event = Event(GUIEventKind::kMouseDown);
    DispatchGUIEvent(event, true);
    EXPECT_EQ(event.type, GUIEventKind::kMouseDown);
}

// Probe 1 works without layout and so sees the key at once, as "1:4". After it uses the key, probe
// 2 is not called at all and leaves no entry.
TEST_F(IMGUIModuleTest, ANonLayoutBehaviourThatUsesAKeyDownStopsTheOthers)
{
    Add(1, false);
    Add(2, false);
    Add(3, true);
    GUIProbe::s_Hook = [this](GUIProbe& probe) {
        // Noted before Use, which changes the current event's kind.
        m_Seen.push_back(Seen(probe));
        if (probe.tag == 1 && Script::Event::get_current()->get_type() == Script::EventType::KeyDown)
            Script::Event::get_current()->Use();
    };
    InputEvent key = Event(GUIEventKind::kKeyDown);
    key.character = 'a';
    DispatchGUIEvent(key, true);
    // The layout behaviour still records its layout, but gets no key-down.
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"1:4", "3:8"}));
    // Use reaches the caller's native event, which is how the sender learns that the GUI took the
    // key.
    EXPECT_EQ(key.type, GUIEventKind::kUsed);
}

TEST_F(IMGUIModuleTest, LayoutBehavioursGetInputInRegistrationOrderAndArePaintedTheOtherWay)
{
    Add(1, true);
    Add(2, true);
    GUIProbe::s_Hook = [this](GUIProbe& probe) { m_Seen.push_back(Seen(probe)); };
    InputEvent down = Event(GUIEventKind::kMouseDown);
    DispatchGUIEvent(down, true);
    // The passes do not interleave: every behaviour finishes its layout before the first one gets
    // the mouse down.
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"1:8", "2:8", "1:0", "2:0"}));
    m_Seen.clear();
    RepaintGUIForDisplay(0);
    // Layout keeps the registration order and only painting is reversed. The behaviour that gets
    // input first is thus painted last, on top of the others.
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"1:8", "2:8", "2:7", "1:7"}));
}

TEST_F(IMGUIModuleTest, AnUnusedMouseDownClearsFocusAndTabMovesIt)
{
    Add(1, true);
    std::vector<int> ids;
    GUIProbe::s_Hook = [&](GUIProbe&) {
        // OnGUI runs for the layout and again for the event, so the list is emptied on each call
        // and ends up with the three ids of the last one.
        ids.clear();
        for (int i = 0; i < 3; ++i)
            ids.push_back(Script::GUIUtility::GetControlID(5, 1));
    };
    InputEvent tab = Event(GUIEventKind::kKeyDown);
    tab.character = 9;
    DispatchGUIEvent(tab, true);
    // Focus lives in the dispatcher between events: the next tab moves on.
    DispatchGUIEvent(tab, true);
    // The id of the second control, where two tabs should have led. If the hook did not collect
    // three ids, -1 makes the comparison below fail.
    const int afterTwo = ids.size() == 3 ? ids[1] : -1;
    InputEvent backTab = tab;
    // Modifier 1 turns the tab backwards. The focus goes first, second, back to first, then second
    // again, so it must end on the id kept above.
    backTab.modifiers = 1;
    DispatchGUIEvent(backTab, true);
    InputEvent again = tab;
    DispatchGUIEvent(again, true);
    // Read the focus through a dispatch that shows it.
    int focused = 0;
    GUIProbe::s_Hook = [&](GUIProbe&) { focused = Script::GUIUtility::get_keyboardControl(); };
    // A key-up neither moves nor clears the focus, so it can be sent just to look at it.
    InputEvent probe = Event(GUIEventKind::kKeyUp);
    DispatchGUIEvent(probe, true);
    EXPECT_EQ(focused, afterTwo);

    InputEvent down = Event(GUIEventKind::kMouseDown);
    // The hook now only reads the focus and leaves the mouse down unused, and that is what makes
    // the dispatcher clear it.
    DispatchGUIEvent(down, true);
    DispatchGUIEvent(probe, true);
    EXPECT_EQ(focused, 0);
}

TEST_F(IMGUIModuleTest, ABehaviourOnDisplayTwoOnlySeesNoEventOfDisplayZero)
{
    // The mask has one bit per display: 2 is bit 1, so display 0 is left out and display 1 is
    // served.
    Add(1, true, true);
    GUIProbe::s_Hook = [this](GUIProbe& probe) { m_Seen.push_back(Seen(probe)); };
    RepaintGUIForDisplay(0);
    EXPECT_TRUE(m_Seen.empty());
    // The same probe must answer here, or the empty list above could just mean that the hook never
    // ran.
    RepaintGUIForDisplay(1);
    EXPECT_FALSE(m_Seen.empty());
}

TEST_F(IMGUIModuleTest, AHandledExitLogsNothingAnotherExceptionIsLoggedAndTheFrameGoesOn)
{
    Add(1, true);
    Add(2, true);
    bool exit = true;
    GUIProbe::s_Hook = [&](GUIProbe& probe) {
        m_Seen.push_back(Seen(probe));
        // Throws in the repaint only, after the call was noted, so the layout completes and all
        // four entries appear in both rounds.
        if (probe.tag == 1 && Script::Event::get_current()->get_type() == Script::EventType::Repaint)
        {
            // Left open: the pass empties the clip stack.
            Script::Rect area(0, 0, 10, 10);
            Script::Vector2 none(0, 0);
            ORVAN_ENGINE_ICALL("OrvanEngine.GUIClip", "INTERNAL_CALL_Push").Call<void>(&area, &none, &none, std::int32_t(0));
            // The hook captures this flag by reference, so changing it between the two repaints
            // swaps the exception without a new hook.
            if (exit)
                ThrowScriptingException(
                    static_cast<ScriptingExceptionPtr>(NewScriptingObject(Script::ExitOnGUIException::s_ScriptingClass)));
            RaiseManagedException("System", "InvalidOperationException", "%s", "broken OnGUI");
        }
    };
    {
        // The block ends this capture before the second repaint, which gets a log of its own.
        ScopedLogCapture log;
        RepaintGUIForDisplay(0);
        EXPECT_TRUE(log.GetEntries().empty()) << log.GetMessages()[0];
    }
    exit = false;
    m_Seen.clear();
    ScopedLogCapture log;
    RepaintGUIForDisplay(0);
    EXPECT_TRUE(log.Contains("broken OnGUI")) << (log.GetMessages().empty() ? "nothing logged" : log.GetMessages()[0]);
    // Painted back to front: 2 first, then 1 throws; the frame goes on.
    EXPECT_EQ(m_Seen, (std::vector<std::string>{"1:8", "2:8", "2:7", "1:7"}));
    // The hook pushed a clip and threw before any pop. A count of 0 shows that the pass empties
    // the stack itself, so the next frame does not start clipped.
    EXPECT_EQ(GetGUIContext(0)->clipStack.GetCount(), 0);
}

TEST_F(IMGUIModuleTest, MouseMovesInTheQueueAreNeverDelivered)
{
    Add(1, false);
    GUIProbe::s_Hook = [this](GUIProbe& probe) { m_Seen.push_back(Seen(probe)); };
    RunInitCallbacks();
    ASSERT_NE(GetGUIEventManager(), nullptr);
    GUIEventManager& queue = *GetGUIEventManager();
    // The queue is shared by the whole program, and events left in it would spoil the count of 1
    // below.
    queue.Clear();
    InputEvent move = Event(GUIEventKind::kMouseMove);
    queue.QueueEvent(move);
    ProcessGUIInputEvents();
    EXPECT_TRUE(m_Seen.empty());
    // The move is neither delivered nor removed: it is still queued after processing, so the test
    // has to empty the queue itself.
    EXPECT_EQ(queue.GetEventCount(), 1);
    queue.Clear();
}

TEST_F(IMGUIModuleTest, TapsOnALaidOutWindowClickItsButtonOnceAndDragTheWindow)
{
    Add(1, true);
    const Ref<Script::GUIStyle> plain = Script::GUIStyle::New();
    plain->set_fixedWidth(150);
    plain->set_fixedHeight(20);
    int clicks = 0;
    // Carries the window's rect from pass to pass: the hook hands it in and stores what comes
    // back, so sizing and dragging both show up here.
    Script::Rect shown(10, 10, 100, 100);
    const Ref<Script::GUI::WindowFunction> contents =
        Scripting::NewClosureDelegate<Script::GUI::WindowFunction>([&clicks, plain](std::int32_t) {
            // The button must come before DragWindow. The drag area covers the whole window and
            // would otherwise take the press meant for the button.
            if (Script::GUILayout::Button(Script::GUIContent::get_none(), plain))
                ++clicks;
            Script::GUI::DragWindow(Script::Rect(0, 0, 10000, 10000));
        });
    GUIProbe::s_Hook = [&](GUIProbe&) {
        shown = Script::GUILayout::Window(3, shown, contents, Scripting::NewString("window"));
    };
    // A first repaint with its layout gives the window its final size before anything is tapped.
    RepaintGUIForDisplay(0);
    // Widened to its contents, never narrowed below the size given.
    EXPECT_EQ(shown.width, 150.0f);
    EXPECT_EQ(shown.height, 100.0f);

    // A tap on the button: pressed and released inside.
    InputEvent down = Event(GUIEventKind::kMouseDown, Vector2f(20, 15));
    DispatchGUIEvent(down, true);
    EXPECT_EQ(down.type, GUIEventKind::kUsed);
    InputEvent up = Event(GUIEventKind::kMouseUp, Vector2f(20, 15));
    DispatchGUIEvent(up, true);
    // The contents run in several passes during the tap, yet one press and release count as one
    // click.
    EXPECT_EQ(clicks, 1);
    RepaintGUIForDisplay(0);
    EXPECT_EQ(clicks, 1) << "a repaint clicks nothing";

    // Pressed beside the button, on the window: the window is dragged.
    InputEvent grab = Event(GUIEventKind::kMouseDown, Vector2f(20, 80));
    DispatchGUIEvent(grab, true);
    InputEvent drag = Event(GUIEventKind::kMouseDrag, Vector2f(50, 120));
    DispatchGUIEvent(drag, true);
    InputEvent release = Event(GUIEventKind::kMouseUp, Vector2f(50, 120));
    DispatchGUIEvent(release, true);
    // Runs the hook once more, so that shown holds the rect after the release.
    RepaintGUIForDisplay(0);
    // The mouse moved from (20, 80) to (50, 120), a step of (30, 40), which takes the corner from
    // (10, 10) to (40, 50).
    EXPECT_EQ(shown.x, 40.0f);
    EXPECT_EQ(shown.y, 50.0f);
    EXPECT_EQ(clicks, 1);
}
