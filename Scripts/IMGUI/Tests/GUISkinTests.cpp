// The skin's slots and style lookup by name.

#include "Runtime/Core/Logging/LogCapture.h"
#include "Scripts/EngineApi/GUI/Event.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;

    class GUISkinTest : public IMGUIScriptTest
    {
    protected:
        Ref<Script::GUISkin> NewSkin()
        {
            const Ref<Script::GUISkin> skin = Script::ScriptableObject::CreateInstance<Script::GUISkin>();
            EXPECT_NE(skin, nullptr);
            return skin;
        }
        static Ref<Script::GUIStyle> Named(const char* name)
        {
            const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
            style->set_name(Scripting::NewString(name));
            return style;
        }
        static Scripting::StringRef Text(const char* text) { return Scripting::NewString(text); }
    };
}

TEST_F(GUISkinTest, SlotsAreFoundInAnyLetterCaseAndCustomStylesShadowThemInTheLookupOnly)
{
    const Ref<Script::GUISkin> skin = NewSkin();
    ASSERT_NE(skin, nullptr);
    // A new skin: one null custom style and every slot filled.
    ASSERT_NE(skin->get_customStyles(), nullptr);
    EXPECT_EQ(skin->get_customStyles().Length(), 1);
    skin->Apply();
    for (int slot = 0; slot < Script::GUISkin::kSlotCount; ++slot)
        ASSERT_NE(skin->GetSlot(slot), nullptr) << slot;
    EXPECT_EQ(skin->FindStyle(Text("BuTTon")), skin->get_button());
    EXPECT_EQ(ScriptingStringToUTF8(skin->get_button()->get_name().Get()), "button");

    // A slot's setter: the lookup finds the new style under the slot's name.
    const Ref<Script::GUIStyle> label = Named("whatever");
    skin->set_label(label);
    EXPECT_EQ(skin->FindStyle(Text("LABEL")), label);
    EXPECT_EQ(ScriptingStringToUTF8(label->get_name().Get()), "label");

    // Of two customs differing in case the later wins; a custom named like
    // a slot shadows it in the lookup, the slot's getter keeps the slot.
    auto customs = Scripting::ArrayRef<Ref<Script::GUIStyle>>::New(3);
    customs[0] = Named("Panel");
    customs[1] = Named("PANEL");
    customs[2] = Named("Box");
    const Ref<Script::GUIStyle> box = skin->get_box();
    skin->set_customStyles(customs);
    EXPECT_EQ(skin->FindStyle(Text("panel")), customs[1]);
    EXPECT_EQ(skin->GetStyle(Text("box")), customs[2]);
    EXPECT_EQ(skin->get_box(), box);
}

TEST_F(GUISkinTest, AMissingNameGivesTheOneErrorStyleOfEverySkinWithAWarning)
{
    const Ref<Script::GUISkin> first = NewSkin();
    const Ref<Script::GUISkin> second = NewSkin();
    ASSERT_NE(first, nullptr);
    Script::Event::Internal_MakeMasterEventCurrent(0);
    ScopedLogCapture log;
    const Ref<Script::GUIStyle> error = first->GetStyle(Text("nothing"));
    EXPECT_EQ(second->GetStyle(Text("nothing")), error);
    EXPECT_EQ(error, Script::GUISkin::get_error());
    EXPECT_TRUE(error->get_stretchHeight());
    EXPECT_TRUE(log.Contains("nothing"));

    // Without a current skin a name converts to the error style.
    Script::GUISkin::current = nullptr;
    EXPECT_EQ(Script::GUIStyle::FromName(Text("button")), error);
    first->MakeCurrent();
    EXPECT_EQ(Script::GUIStyle::FromName(Text("button")), first->get_button());
    Script::GUISkin::ClearStatics();
    Script::Event::ResetStatics();
}
