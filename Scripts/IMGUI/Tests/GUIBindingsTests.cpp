// The GUI's internal calls through the script classes' wrappers: each
// answers from the native context, record or queue.

#include "Runtime/Core/Utilities/InitCleanup.h"
#include "Runtime/IMGUI/ClipStack.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/EngineInternalCallSites.h"
#include "Runtime/Objects/GUIEventManager.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;
    using GUIBindingsTest = IMGUIScriptTest;
}

// Writes go through the script wrappers and are checked in the native record; a second group of
// checks reads back through the getters.
TEST_F(GUIBindingsTest, StylePropertiesReadAndWriteTheNativeRecord)
{
    // m_Ptr holds the address of the native record, so the reference taken from it sees every
    // later setter call without being fetched again.
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    ::GUIStyle& native = *reinterpret_cast<::GUIStyle*>(style->m_Ptr.m_Value);
    style->set_name(Scripting::NewString("plain"));
    style->set_imagePosition(2);
    style->set_alignment(4);
    style->set_wordWrap(true);
    style->set_clipping(1);
    // The components differ, so a setter that swapped x and y would fail. Each offset is checked
    // once natively and once through its getter: for (1, 2) the record gives y = 2 and the getter
    // gives x = 1.
    style->set_contentOffset(Script::Vector2(1, 2));
    style->set_Internal_clipOffset(Script::Vector2(3, 4));
    style->set_fixedWidth(5);
    style->set_fixedHeight(6);
    style->set_stretchWidth(false);
    style->set_stretchHeight(true);
    style->set_fontSize(12);
    style->set_fontStyle(2);
    style->set_richText(false);
    EXPECT_EQ(native.m_Name, "plain");
    EXPECT_EQ(native.m_ImagePosition, 2);
    EXPECT_EQ(native.m_Alignment, 4);
    EXPECT_TRUE(native.m_WordWrap);
    EXPECT_EQ(native.m_TextClipping, 1);
    EXPECT_EQ(native.m_ContentOffset.y, 2.0f);
    EXPECT_EQ(native.m_ClipOffset.x, 3.0f);
    EXPECT_EQ(native.m_FixedWidth, 5.0f);
    EXPECT_EQ(native.m_FixedHeight, 6.0f);
    EXPECT_FALSE(native.m_StretchWidth);
    EXPECT_TRUE(native.m_StretchHeight);
    EXPECT_EQ(native.m_FontSize, 12);
    EXPECT_EQ(native.m_FontStyle, 2);
    EXPECT_FALSE(native.m_RichText);
    EXPECT_EQ(ScriptingStringToUTF8(style->get_name().Get()), "plain");
    EXPECT_EQ(style->get_alignment(), 4);
    EXPECT_EQ(style->get_contentOffset().x, 1.0f);
    EXPECT_EQ(style->get_Internal_clipOffset().y, 4.0f);
    EXPECT_EQ(style->get_fontSize(), 12);
    EXPECT_FALSE(style->get_richText());
    // The fixed width of 5 set above decides the measured width, whatever the content.
    EXPECT_EQ(style->CalcSize(Script::GUIContent::get_none()).x, 5.0f);
}

TEST_F(GUIBindingsTest, AReleasedStyleAndANullStylePointerRaiseGetRef)
{
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    // Finalize is called directly, so the native record is released at this point and not at some
    // later collection. The script object itself stays reachable, which is what the calls below
    // rely on.
    style->Finalize();
    // Raised gives the exception as "type: message", so both the kind and the text are compared.
    EXPECT_EQ(Raised([&] { style->get_wordWrap(); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { style->CalcSize(Script::GUIContent::get_none()); }), "NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { style->Draw(Script::Rect(0, 0, 1, 1), Script::GUIContent::get_none(), 0, false); }),
              "NullReferenceException: GetRef");
    // A second release does nothing.
    style->Finalize();
}

TEST_F(GUIBindingsTest, PopEventDrainsTheQueueOldestFirst)
{
    // The queue is one of the runtime statics the player builds at start.
    RunInitCallbacks();
    // The next line dereferences the pointer, so the test has to stop here if the callbacks built
    // no queue.
    ASSERT_NE(GetGUIEventManager(), nullptr);
    GUIEventManager& queue = *GetGUIEventManager();
    // The queue is shared, and events left in it by earlier code would be popped ahead of the two
    // queued here.
    queue.Clear();
    for (int kind : {GUIEventKind::kMouseDown, GUIEventKind::kMouseUp})
    {
        InputEvent event;
        event.type = kind;
        // The x coordinate carries the kind as a number. After the second pop it must be 1, the
        // value of kMouseUp, which shows that the position travels with the type.
        event.mousePosition = Vector2f(float(kind), 7.0f);
        queue.QueueEvent(event);
    }
    // One event object takes both pops; each successful pop overwrites what the one before left in
    // it.
    const Ref<Script::Event> event = Script::Event::New(0);
    ASSERT_TRUE(Script::Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), Script::EventType::MouseDown);
    ASSERT_TRUE(Script::Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), Script::EventType::MouseUp);
    EXPECT_EQ(event->get_mousePosition().x, 1.0f);
    // Two events went in, so the third pop finds the queue empty and reports false.
    EXPECT_FALSE(Script::Event::PopEvent(event));
}

TEST_F(GUIBindingsTest, EventAndUtilityCallsAnswerFromTheCurrentContext)
{
    // The master event becomes the context's current event.
    Script::Event::Internal_MakeMasterEventCurrent(0);
    const Ref<Script::Event> current = Script::Event::get_current();
    ASSERT_NE(current, nullptr);
    // The script event wraps the context's own record, not a copy. Writes through this pointer are
    // therefore seen by the getters and by the clip stack.
    auto* record = reinterpret_cast<InputEvent*>(current->m_Ptr.m_Value);
    EXPECT_EQ(m_Context->currentEvent, record);
    record->type = GUIEventKind::kMouseDown;
    record->mousePosition = Vector2f(-50.0f, -50.0f);
    // Begin starts the stack for this event, so it comes after the type and position are set and
    // before the push. The mouse at (-50, -50) lies outside the 10 by 10 clip pushed next.
    m_Context->clipStack.Begin(*record);
    Vector2f scroll(0, 0);
    m_Context->clipStack.Push(*record, Rectf(0, 0, 10, 10), scroll, Vector2f(0, 0), false);
    // Outside the clip: the context hides the mouse-down, the raw kind stays.
    EXPECT_EQ(current->get_type(), Script::EventType::Ignore);
    EXPECT_EQ(current->get_rawType(), Script::EventType::MouseDown);
    // Use reaches the native record even while the clip makes the event read as Ignore.
    current->Use();
    EXPECT_EQ(record->type, GUIEventKind::kUsed);

    Script::GUIUtility::set_hotControl(42);
    EXPECT_EQ(GetGlobalControlState().hotControl, 42);
    EXPECT_EQ(Script::GUIUtility::get_hotControl(), 42);
    // The hot control sits in the global state and not in m_Context, so it is put back to 0 by
    // hand.
    Script::GUIUtility::set_hotControl(0);
    Script::GUI::set_changed(true);
    EXPECT_EQ(m_Context->changed, 1);
    // The context stores the flag as a number while the script getter answers with a bool; both
    // values are tried.
    m_Context->enabled = 0;
    EXPECT_FALSE(Script::GUI::get_enabled());
    m_Context->enabled = 1;
    EXPECT_TRUE(Script::GUI::get_enabled());
    Script::GUI::set_contentColor(Script::Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(m_Context->contentColor.g, 0.5f);
    EXPECT_EQ(m_Context->color.g, 1.0f); // the other two colours stay
    m_Context->keyboardControl = 9;
    // From here some internal calls are looked up by class and method name, without a wrapper. The
    // template argument names the return type, and integer arguments are written as std::int32_t
    // to make their width explicit.
    EXPECT_EQ(ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "get_keyboardControl").Call<std::int32_t>(), 9);
    ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "set_mouseUsed").Call<void>(std::int32_t(1));
    EXPECT_EQ(m_Context->mouseUsed, 1);
    EXPECT_EQ(ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "Internal_GetPixelsPerPoint").Call<float>(), 1.0f);
    EXPECT_EQ(ORVAN_ENGINE_ICALL("OrvanEngine.GUISettings", "Internal_GetCursorFlashSpeed").Call<float>(), 2.0f);
    // Asking twice with the same arguments gives two ids in sequence: ids count requests, so equal
    // hints do not share one.
    const int id = ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "GetControlID").Call<std::int32_t>(std::int32_t(5), std::int32_t(1));
    EXPECT_EQ(ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "GetControlID").Call<std::int32_t>(std::int32_t(5), std::int32_t(1)), id + 1);

    // The clip calls push and pop on the context's stack.
    const int depth = m_Context->clipStack.GetCount();
    Script::Rect area(5, 5, 20, 20);
    Script::Vector2 offset(0, 0);
    // Structs are passed by address, and the one zero vector serves as both offset arguments.
    ORVAN_ENGINE_ICALL("OrvanEngine.GUIClip", "INTERNAL_CALL_Push").Call<void>(&area, &offset, &offset, std::int32_t(0));
    EXPECT_EQ(m_Context->clipStack.GetCount(), depth + 1);
    ORVAN_ENGINE_ICALL("OrvanEngine.GUIClip", "Pop").Call<void>();
    EXPECT_EQ(m_Context->clipStack.GetCount(), depth);
    // The context still points at the master event's record, so the fixture's own event is put
    // back before the test ends.
    SetNativeEvent(*m_Context, &m_Event);
    Script::Event::ResetStatics();
}
