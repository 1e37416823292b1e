// The script input event over stand-in event records: the master switch
// native code calls by name, the type tests, equality and hashing, text.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/EngineApi/GUI/Tests/GUITestNatives.h"

#include <gtest/gtest.h>

#include <string>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    class EventTest : public testing::Test
    {
    protected:
        void SetUp() override { GUITestNatives::Reset(); }

        // Builds an event by writing its native record directly, as Event declares no setters for
        // these fields. Refresh comes last so that display 0 holds the finished record; get_type
        // uses the kept answer only when both the record and its type match.
        static Ref<Event> Make(std::int32_t type, std::int32_t modifiers, std::int32_t keyCode, Vector2 mouse = {0, 0})
        {
            const Ref<Event> made = Event::New(0);
            InputEvent& record = GUITestNatives::RecordOf(made.Get());
            record.type = type;
            record.modifiers = modifiers;
            record.keyCode = std::uint16_t(keyCode);
            record.mousePosition = Vector2f(mouse.x, mouse.y);
            GUITestNatives::Refresh(record);
            return made;
        }
    };
}

TEST_F(EventTest, MasterSwitchByNameMakesOneMasterEventCurrent)
{
    // Holds because Reset cleared the statics; a master event left by an earlier test would fail
    // here.
    EXPECT_EQ(Event::get_current(), nullptr);
    // Looks the method up by name and argument count, as native callers do, so a rename or a
    // changed parameter count fails the test.
    const ScriptingMethodPtr makeCurrent =
        ScriptingFindMethod(Event::s_ScriptingClass, "Internal_MakeMasterEventCurrent", 1);
    ASSERT_NE(makeCurrent, nullptr);

    std::int32_t display = 2;
    void* arguments[] = {&display};
    ScriptingExceptionPtr exception = nullptr;
    InvokeScriptingMethod(makeCurrent, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    const Ref<Event> master = Event::get_current();
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(GUITestNatives::RecordOf(master.Get()).displayIndex, 2);
    // The display's context must point at the master's own record, not at a copy.
    EXPECT_EQ(GetGUIContext(2)->currentEvent, &GUITestNatives::RecordOf(master.Get()));

    // A second switch must reuse the same object and only move it to display 0.
    Event::Internal_MakeMasterEventCurrent(0);
    EXPECT_EQ(Event::get_current(), master);
    EXPECT_EQ(GUITestNatives::RecordOf(master.Get()).displayIndex, 0);
}

TEST_F(EventTest, EqualityIgnoresCapsLockWhichTheHashKeeps)
{
    constexpr std::int32_t kKeyDown = 4, kMouseDown = 0, kUsed = 12, kCapsLock = 32, kShift = 1;
    const Ref<Event> key = Make(kKeyDown, kShift, 'a');
    const Ref<Event> keyWithCapsLock = Make(kKeyDown, kShift | kCapsLock, 'a');
    EXPECT_TRUE(key->get_isKey());
    EXPECT_FALSE(key->get_isMouse());
    EXPECT_TRUE(key->Equals(keyWithCapsLock));
    EXPECT_NE(key->GetHashCode(), keyWithCapsLock->GetHashCode());
    // 97 * 37 is 3589, an odd number, so Shift's bit 1 is already set; bit 32 is clear in it,
    // which leaves room for caps lock to change the hash.
    EXPECT_EQ(key->GetHashCode(), 'a' * 37 | kShift);

    struct Case
    {
        const char* name;
        Ref<Event> other;
        bool equal;
    };
    const Ref<Event> mouse = Make(kMouseDown, 0, 0, Vector2(10.0f, 20.0f));
    const Ref<Event> used = Make(kUsed, 0, 0);
    const Case cases[] = {
        {"other key", Make(kKeyDown, kShift, 'b'), false},
        {"other modifier", Make(kKeyDown, 0, 'a'), false},
        {"key up", Make(5, kShift, 'a'), false},
        {"null", nullptr, false},
        {"itself", key, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(key->Equals(Ref<System::Object>(c.other)), c.equal) << c.name;
    // 20.000001f becomes the next float above 20, about 0.000002 away, so positions must compare
    // with a small tolerance and not bit for bit.
    EXPECT_TRUE(mouse->Equals(Make(kMouseDown, 0, 0, Vector2(10.0f, 20.000001f))));
    EXPECT_FALSE(mouse->Equals(Make(kMouseDown, 0, 0, Vector2(10.0f, 21.0f))));
    // An object of another class must be rejected, not read as an event.
    EXPECT_FALSE(mouse->Equals(Scripting::NewString("Event")));
    // A used event is neither key nor mouse, and equals only itself.
    EXPECT_FALSE(used->get_isKey() || used->get_isMouse());
    EXPECT_FALSE(used->Equals(Make(kUsed, 0, 0)));
    EXPECT_TRUE(used->Equals(used));
}

TEST_F(EventTest, TextNamesTypeModifiersAndKey)
{
    const Ref<Event> key = Make(4, 32 | 1, 'a');
    EXPECT_EQ(Scripting::ToUTF8(key->ToString()), "Event:KeyDown Modifiers:Shift, CapsLock KeyCode:A");
    // The character was left out of the text while it was 0; once set it shows as a number, 65 for
    // 'A'.
    GUITestNatives::RecordOf(key.Get()).character = u'A';
    EXPECT_EQ(Scripting::ToUTF8(key->ToString()), "Event:KeyDown Character:65 Modifiers:Shift, CapsLock KeyCode:A");
    const Ref<Event> command = Make(14, 0, 0);
    GUITestNatives::RecordOf(command.Get()).SetCommandName("Copy");
    EXPECT_EQ(Scripting::ToUTF8(command->ToString()), "Event:ExecuteCommand \"Copy\"");
    EXPECT_EQ(Scripting::ToUTF8(Make(7, 0, 0)->ToString()), "Repaint");
    // Only the first 25 characters, up to the colon after Position, are compared, which leaves the
    // number format of the vector open.
    EXPECT_EQ(Scripting::ToUTF8(Make(3, 0, 0, Vector2(1.5f, 2.0f))->ToString()).substr(0, 25), "Event:MouseDrag Position:");
}
