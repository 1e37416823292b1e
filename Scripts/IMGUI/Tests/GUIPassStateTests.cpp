// The pass record script controls read in place of asking the GUI depth and
// the current event's kind: at every change the native side makes, it holds
// what the two calls answer, and where it cannot (another display's event,
// a kind written behind its back) the script side still sees the calls'
// answers.

#include "Runtime/IMGUI/ControlIdList.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUILayoutUtility.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;

    class GUIPassStateTest : public IMGUIScriptTest
    {
    protected:
        void SetUp() override
        {
            IMGUIScriptTest::SetUp();
            Script::Event::Internal_MakeMasterEventCurrent(0);
            m_Current = Script::Event::get_current();
            m_Record = reinterpret_cast<InputEvent*>(m_Current->m_Ptr.m_Value);
            m_Style = Script::GUIStyle::New();
            m_Style->set_fixedWidth(40);
            m_Style->set_fixedHeight(10);
        }
        void TearDown() override
        {
            m_Current = nullptr;
            m_Style = nullptr;
            Script::GUILayoutUtility::ResetStatics();
            Script::GUISkin::ClearStatics();
            Script::GUI::ResetStatics();
            Script::Event::ResetStatics();
            SetNativeEvent(*m_Context, &m_Event);
            IMGUIScriptTest::TearDown();
        }

        static std::int32_t DepthCall()
        {
            return ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "Internal_GetGUIDepth").Call<std::int32_t>();
        }
        std::int32_t TypeCall() const
        {
            return ORVAN_ENGINE_ICALL("OrvanEngine.Event", "get_type").Call<std::int32_t>(
                reinterpret_cast<ScriptingObjectPtr>(m_Current.Get()));
        }

        // kept: the record is the one of the script's current event, so
        // scripts read it rather than call.
        void ExpectMatchesCalls(const char* step, std::int32_t depth, std::int32_t type, bool kept = true)
        {
            SCOPED_TRACE(step);
            const GUIPassState& pass = GetGUIPassState();
            EXPECT_EQ(DepthCall(), depth);
            EXPECT_EQ(TypeCall(), type);
            EXPECT_EQ(pass.guiDepth, depth);
            EXPECT_EQ(std::int32_t(m_Current->get_type()), type);
            EXPECT_EQ(pass.event == m_Record && pass.rawType == m_Record->type, kept);
            if (kept)
            {
                EXPECT_EQ(pass.eventType, type);
            }
        }

        InputEvent* m_Record = nullptr;
        Ref<Script::Event> m_Current;
        Ref<Script::GUIStyle> m_Style;
        ControlIdList m_Ids;
        ControlIdList m_NestedIds;
    };
}

TEST_F(GUIPassStateTest, TheRecordAnswersAsTheCallsThroughUseNestingClipsAndDisplays)
{
    m_Record->type = GUIEventKind::kMouseDown;
    m_Record->mousePosition = Vector2f(5.0f, 5.0f);
    m_Context->clipStack.Begin(*m_Record);
    ExpectMatchesCalls("outside OnGUI", 0, GUIEventKind::kMouseDown);
    EXPECT_EQ(Raised([] { Script::GUIUtility::RequireOnGUI(); }),
              "ArgumentException: GUI calls are only allowed during an OnGUI pass.");

    BeginOnGUI(*m_Context, m_Ids);
    ExpectMatchesCalls("in OnGUI", 1, GUIEventKind::kMouseDown);
    Vector2f scroll(0.0f, 0.0f);
    m_Context->clipStack.Push(*m_Record, Rectf(20.0f, 20.0f, 10.0f, 10.0f), scroll, Vector2f(0.0f, 0.0f), false);
    ExpectMatchesCalls("clipped away from the mouse", 1, GUIEventKind::kIgnore);
    m_Context->clipStack.Pop(*m_Record);
    ExpectMatchesCalls("the clip popped", 1, GUIEventKind::kMouseDown);

    BeginOnGUI(*m_Context, m_NestedIds);
    ExpectMatchesCalls("nested OnGUI", 2, GUIEventKind::kMouseDown);
    m_Current->Use();
    ExpectMatchesCalls("used in the nested OnGUI", 2, GUIEventKind::kUsed);
    EndOnGUI(*m_Context);
    ExpectMatchesCalls("the nested OnGUI ended", 1, GUIEventKind::kUsed);

    // Another display's context becomes current: its depth counts, and the
    // script's event (of display 0) is no longer the one recorded.
    CreateGUIContext(1);
    ASSERT_TRUE(PushGUIDisplay(1));
    ExpectMatchesCalls("display 1 pushed", 0, GUIEventKind::kUsed, false);
    EXPECT_EQ(Raised([] { Script::GUIUtility::RequireOnGUI(); }),
              "ArgumentException: GUI calls are only allowed during an OnGUI pass.");
    EXPECT_EQ(PopGUIDisplay(), 1);
    ExpectMatchesCalls("display 1 popped", 1, GUIEventKind::kUsed);
    DestroyGUIContext(1);
    ExpectMatchesCalls("display 1 gone", 1, GUIEventKind::kUsed);

    // A kind written straight into the event goes past the record: scripts
    // see the call's answer until the next change refreshes it.
    m_Record->type = GUIEventKind::kKeyDown;
    ExpectMatchesCalls("kind written behind the record", 1, GUIEventKind::kKeyDown, false);
    EndOnGUI(*m_Context);
    ExpectMatchesCalls("OnGUI ended", 0, GUIEventKind::kKeyDown);
}

TEST_F(GUIPassStateTest, ALayoutThenARepaintPassKeepTheRecordAtEveryControl)
{
    // As the dispatcher runs a frame: each event after its layout pass.
    for (const int kind : {GUIEventKind::kLayout, GUIEventKind::kMouseDown, GUIEventKind::kLayout, GUIEventKind::kRepaint})
    {
        SCOPED_TRACE(kind);
        m_Record->type = kind;
        m_Record->mousePosition = Vector2f(5.0f, 5.0f);
        m_Context->clipStack.Begin(*m_Record);
        BeginOnGUI(*m_Context, m_Ids);
        Script::GUIUtility::BeginGUI(0, 77, 1);
        ExpectMatchesCalls("pass begun", 1, kind);
        EXPECT_FALSE(Script::GUILayout::Button(Script::GUIContent::get_none(), m_Style));
        // The button took the mouse-down over it.
        const int afterButton = kind == GUIEventKind::kMouseDown ? GUIEventKind::kUsed : kind;
        ExpectMatchesCalls("after the button", 1, afterButton);
        Script::GUILayout::Label(Script::GUIContent::get_none(), m_Style);
        ExpectMatchesCalls("after the label", 1, afterButton);
        Script::GUIUtility::EndGUI(1);
        EndOnGUI(*m_Context);
        m_Context->clipStack.End(*m_Record);
        ExpectMatchesCalls("pass ended", 0, afterButton);
    }
    GetGlobalControlState().hotControl = 0;
}
