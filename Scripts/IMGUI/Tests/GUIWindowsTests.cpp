// Windows through whole dispatches: a layout pass in which the OnGUI code
// shows the windows, then the event itself; the script references go after
// each dispatch. Window functions are script delegates.

#include "Platform/ManagedRuntime/ManagedDelegate.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;

    // What the window functions do, by window id.
    std::function<void(int)> s_Inside;

    // Drives the native window code by hand. A single delegate serves all windows and passes the
    // window's id on to s_Inside, so a test chooses the contents by setting that hook and then
    // reads the window records after Dispatch.
    class GUIWindowsTest : public IMGUIScriptTest
    {
    protected:
        void SetUp() override
        {
            IMGUIScriptTest::SetUp();
            // The hook is looked up at call time, so a test may set it after SetUp; with no hook
            // the window function does nothing.
            m_Function = Scripting::NewClosureDelegate<Script::GUI::WindowFunction>([](std::int32_t id) {
                if (s_Inside)
                    s_Inside(id);
            });
        }
        void TearDown() override
        {
            // The hook outlives the fixture and may hold the finished test's this or its locals,
            // so it is dropped here. The delegate goes before the base class destroys the scene.
            s_Inside = nullptr;
            m_Function = nullptr;
            IMGUIScriptTest::TearDown();
        }

        // One dispatch: layout with the windows shown, then the event.
        void Dispatch(int kind, Vector2f mouse, const std::vector<std::pair<int, Rectf>>& windows)
        {
            m_Event.type = GUIEventKind::kLayout;
            m_Event.mousePosition = mouse;
            BeginGUIWindows(*m_Context, true);
            m_Context->clipStack.Begin(m_Event);
            // Keeps the rect the call returned, which for a dragged window differs from the one
            // passed in.
            for (const auto& [id, rect] : windows)
                m_Shown[id] = NativeDoWindow(*m_Context, id, rect, m_Function.Get(), GUIContentData(), nullptr, nullptr, false);
            EndGUIWindows(*m_Context);
            m_Context->clipStack.End(m_Event);
            // The same event object serves both passes, so its kind and mouse position are set
            // again after the layout.
            m_Event.type = kind;
            m_Event.mousePosition = mouse;
            BeginGUIWindows(*m_Context, true);
            // Only painting needs the closing step. For mouse events BeginGUIWindows alone does
            // the work, as the focus and drag tests rely on.
            if (kind == GUIEventKind::kRepaint)
            {
                m_Context->clipStack.Begin(m_Event);
                EndGUIWindows(*m_Context);
                m_Context->clipStack.End(m_Event);
            }
            // Drops the script references but leaves the records, so depths, rects and focus can
            // still be checked after a dispatch.
            ReleaseWindowScriptReferences(m_Context->windows);
        }

        // Depth 0 is the front window and larger numbers lie further back. A window without a
        // record gives -2, so a wrong expectation fails instead of dereferencing null.
        int Depth(int id) const
        {
            const WindowRecord* window = m_Context->windows->Find(id);
            return window != nullptr ? window->depth : -2;
        }

        Ref<Script::GUI::WindowFunction> m_Function;
        std::map<int, Rectf> m_Shown;
    };
}

TEST_F(GUIWindowsTest, AMouseDownRaisesAndFocusesTheBackWindowAndAnUnshownWindowGoes)
{
    // Window 1 ends at 100 and window 2 covers 50 to 150 on both axes. On first showing, the
    // window shown first lies in front.
    const std::vector<std::pair<int, Rectf>> both = {{1, Rectf(0, 0, 100, 100)}, {2, Rectf(50, 50, 100, 100)}};
    Dispatch(GUIEventKind::kRepaint, Vector2f(0, 0), both);
    EXPECT_EQ(Depth(1), 0);
    EXPECT_EQ(Depth(2), 1);

    // Only window 2 lies under (120, 120).
    Dispatch(GUIEventKind::kMouseDown, Vector2f(120, 120), both);
    EXPECT_EQ(Depth(2), 0);
    EXPECT_EQ(Depth(1), 1);
    EXPECT_EQ(m_Context->windows->focusedWindow, 2);
    // Outside every window: no focus.
    Dispatch(GUIEventKind::kMouseDown, Vector2f(500, 500), both);
    EXPECT_EQ(m_Context->windows->focusedWindow, -1);

    // A layout pass that does not show window 2 destroys it.
    Dispatch(GUIEventKind::kRepaint, Vector2f(0, 0), {both[0]});
    EXPECT_EQ(m_Context->windows->Find(2), nullptr);
    // Asking for a window that is gone gives an empty rect and raises nothing.
    EXPECT_EQ(GetWindowRect(*m_Context, 2), Rectf(0, 0, 0, 0));
    EXPECT_EQ(GetWindowRect(*m_Context, 1), Rectf(0, 0, 100, 100));
}

TEST_F(GUIWindowsTest, ADraggedWindowIsShownAtItsDraggedRect)
{
    s_Inside = [this](int) { NativeDragWindow(*m_Context, Rectf(0, 0, 100, 20)); };
    const std::vector<std::pair<int, Rectf>> window = {{7, Rectf(10, 10, 100, 80)}};
    // (20, 15) is (10, 5) inside the window, within the 100 by 20 strip the hook makes draggable.
    Dispatch(GUIEventKind::kMouseDown, Vector2f(20, 15), window);
    EXPECT_EQ(m_Event.type, GUIEventKind::kUsed);
    // The hot control stays set between dispatches; it ties the coming drag event to this press.
    EXPECT_NE(m_Context->shared->hotControl, 0);
    Dispatch(GUIEventKind::kMouseDrag, Vector2f(50, 55), window);
    EXPECT_EQ(m_Event.type, GUIEventKind::kUsed);
    // The mouse went from (20, 15) to (50, 55), a step of (30, 40), so the corner moves from (10,
    // 10) to (40, 50) and the size stays.
    EXPECT_EQ(GetWindowRect(*m_Context, 7), Rectf(40, 50, 100, 80));
    // The next GUI.Window call passes the script's old rect and gets the
    // dragged one back.
    Dispatch(GUIEventKind::kMouseUp, Vector2f(50, 55), window);
    EXPECT_EQ(m_Shown[7], Rectf(40, 50, 100, 80));
    EXPECT_EQ(m_Context->shared->hotControl, 0);
}

TEST_F(GUIWindowsTest, AWindowInsideAWindowFunctionAndADragOutsideOneAreRefused)
{
    ScopedLogCapture log;
    // Starts as a rect the refused call cannot return, so the zero rect below also proves that the
    // hook ran.
    Rectf inner(1, 1, 1, 1);
    s_Inside = [&](int) {
        inner = NativeDoWindow(*m_Context, 9, Rectf(0, 0, 10, 10), m_Function.Get(), GUIContentData(), nullptr, nullptr,
                               false);
    };
    Dispatch(GUIEventKind::kRepaint, Vector2f(0, 0), {{3, Rectf(0, 0, 50, 50)}});
    EXPECT_EQ(inner, Rectf(0, 0, 0, 0));
    EXPECT_TRUE(log.Contains("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it "
                             "in a OnGUI code path."));
    EXPECT_EQ(m_Context->windows->Find(9), nullptr);

    // Called from the test body, where no window function is running.
    NativeDragWindow(*m_Context, Rectf(0, 0, 10, 10));
    EXPECT_TRUE(log.Contains("Dragwindow can only be called within a window callback"));
}
