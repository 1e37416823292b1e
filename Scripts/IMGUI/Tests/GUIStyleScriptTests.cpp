// GUIStyle, GUIStyleState, GUIContent and GUISettings as script code uses
// them, over the native records.

#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Scripts/EngineApi/Text/Font.h"
#include "Tests/Support/GridFont.h"
#include "Scripts/EngineApi/Core/RectTransform.h"
#include "Scripts/IMGUI/GUISkin.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/Tests/IMGUIScriptTest.h"

#include <gtest/gtest.h>

namespace
{
    namespace Script = OrvanEngine;
    using Scripting::Ref;
    using GUIStyleScriptTest = IMGUIScriptTest;

    ::GUIStyle& Native(const Ref<Script::GUIStyle>& style) { return *reinterpret_cast<::GUIStyle*>(style->m_Ptr.m_Value); }
}

// The getter hands out one wrapper per slot and the setter keeps it: assigning a state copies its
// values into the style's record instead of swapping the object. After set_normal(free) the getter
// still answers the first wrapper, and green 1 shows both in the style's record and through the
// wrapper's own pointer.
TEST_F(GUIStyleScriptTest, AStateIsReadOnceAndShowsWhatIsAssignedToItsSlot)
{
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    const Ref<Script::GUIStyleState> normal = style->get_normal();
    EXPECT_EQ(style->get_normal(), normal);
    EXPECT_EQ(normal->m_SourceStyle, style);

    const Ref<Script::GUIStyleState> free = Script::GUIStyleState::New();
    free->set_textColor(Script::Color(0.0f, 1.0f, 0.0f, 1.0f));
    style->set_normal(free);
    EXPECT_EQ(style->get_normal(), normal);
    EXPECT_EQ(Native(style).m_Normal.m_TextColor.g, 1.0f);
    EXPECT_EQ(reinterpret_cast<::GUIStyleState*>(normal->m_Ptr.m_Value)->m_TextColor.g, 1.0f);
    // rfind with position 0 is a prefix test, so the exception's class is pinned and its message
    // is left open.
    EXPECT_EQ(Raised([&] { style->set_hover(nullptr); }).rfind("NullReferenceException", 0), 0u);

    // Offsets are the style's own slots, padding among them.
    style->get_padding()->set_left(3);
    // Read from the native record, not through the getter, so a padding object that merely held
    // its own copy would fail here.
    EXPECT_EQ(Native(style).m_Padding.m_Left, 3);
    style->get_margin()->set_top(5);
    EXPECT_EQ(Native(style).m_Margin.m_Top, 5);
}

TEST_F(GUIStyleScriptTest, ACopiedStyleHasItsOwnRecord)
{
    const Ref<Script::GUIStyle> source = Script::GUIStyle::New();
    source->set_name(Scripting::NewString("source"));
    source->set_fixedWidth(40.0f);
    const Ref<Script::GUIStyle> copy = Script::GUIStyle::New(source);
    EXPECT_NE(copy->m_Ptr.m_Value, source->m_Ptr.m_Value);
    EXPECT_EQ(copy->get_fixedWidth(), 40.0f);
    // Both writes come after the copy was made; had the two styles shared a record, the source
    // would now answer 10 and wrap.
    copy->set_fixedWidth(10.0f);
    copy->set_wordWrap(true);
    EXPECT_EQ(source->get_fixedWidth(), 40.0f);
    EXPECT_FALSE(source->get_wordWrap());
    EXPECT_EQ(copy->m_Normal, nullptr);
}

// Who owns the record decides what Finalize does: a state taken from a style only points into that
// style's record, one made with New owns its record and frees it. Finalize is called directly, so
// the result does not hang on when the collector runs.
TEST_F(GUIStyleScriptTest, AFreeStateFreesItsRecordWhenFinalisedAStylesDoesNot)
{
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    const Ref<Script::GUIStyleState> slot = style->get_hover();
    slot->Finalize();
    // The style's record is untouched and still in use.
    slot->set_textColor(Script::Color(0.25f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Native(style).m_Hover.m_TextColor.r, 0.25f);

    const Ref<Script::GUIStyleState> free = Script::GUIStyleState::New();
    // Checked before Finalize, so the zero below is known to come from it.
    ASSERT_NE(free->m_Ptr.m_Value, 0);
    free->Finalize();
    EXPECT_EQ(free->m_Ptr.m_Value, 0);
    // The zeroed pointer turns a late use into a managed exception instead of a write to freed
    // memory.
    EXPECT_EQ(Raised([&] { free->set_textColor(Script::Color(1, 1, 1, 1)); }), "NullReferenceException: GetRef");
}

TEST_F(GUIStyleScriptTest, LineHeightRoundsHalfToEvenAndScreenSizeCeilsWithThePadding)
{
    const Ref<Script::GUIStyle> style = Script::GUIStyle::New();
    using TextRenderingPrivate::Font;
    auto* font = static_cast<Font*>(Produce(Font::kClassID, 0, kMemFont, ObjectCreationMode::Default));
    GridFont::Fill(*font);
    style->set_font(Scripting::As<Script::Font>(Ref<System::Object>(InstanceIDToScriptingObject(font->GetInstanceID()))));
    // Both values are needed to pin half-to-even: rounding half up would give 15 for 14.5, and
    // cutting the fraction would give 15 for 15.5.
    for (const auto& [spacing, expected] : {std::pair{14.5f, 14.0f}, std::pair{15.5f, 16.0f}})
    {
        // Changed after the font was assigned, so the style has to read the spacing at the call
        // and not keep an earlier one.
        font->SetLineSpacing(spacing);
        EXPECT_EQ(style->get_lineHeight(), expected) << spacing;
    }

    style->get_padding()->set_left(3);
    style->get_padding()->set_right(4);
    // Width: 10.2 + 3 + 4 = 17.2, raised to 18, where rounding to nearest would give 17. Height
    // stays 5, as no top or bottom padding was set.
    const Script::Vector2 size = style->CalcScreenSize(Script::Vector2(10.2f, 5.0f));
    EXPECT_EQ(size.x, 18.0f);
    EXPECT_EQ(size.y, 5.0f);
    style->set_fixedHeight(7.0f);
    EXPECT_EQ(style->CalcScreenSize(Script::Vector2(10.2f, 5.0f)).y, 7.0f);

    struct Case
    {
        const char* name;
        float fixedHeight;
        bool wordWrap;
        std::int32_t imagePosition;
        bool expected;
    };
    // The first case meets every condition, and each later one breaks a single condition: a fixed
    // height, no wrapping, or image position 2.
    for (const Case& c : {Case{"wrapping", 0, true, 0, true}, Case{"fixed height", 5, true, 0, false},
                          Case{"no wrap", 0, false, 0, false}, Case{"image only", 0, true, 2, false}})
    {
        SCOPED_TRACE(c.name);
        // All three inputs are set in each round, because the cases share one style and the fixed
        // height of 7 from above would otherwise leak into the first.
        style->set_fixedHeight(c.fixedHeight);
        style->set_wordWrap(c.wordWrap);
        style->set_imagePosition(c.imagePosition);
        EXPECT_EQ(style->get_heightDependsOnWidth(), c.expected);
    }
}

TEST_F(GUIStyleScriptTest, TemporariesAreSharedAndResetToANullText)
{
    const Ref<Script::GUIContent> first = Script::GUIContent::TempText(Scripting::NewString("one"));
    // The second call overwrites the object the first one returned, so a caller must be done with
    // a temporary before asking for the next.
    const Ref<Script::GUIContent> second = Script::GUIContent::TempText(Scripting::NewString("two"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(ScriptingStringToUTF8(second->get_text().Get()), "two");
    Script::GUIContent::ResetTemporaries();
    // Read through the reference taken before the reset: the shared object is changed in place.
    // Its text becomes null while its tooltip is an empty string, and the empty content below has
    // an empty text, so null and empty must be kept apart.
    EXPECT_EQ(second->get_text(), nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(second->get_tooltip().Get()), "");
    const Ref<Script::GUIContent> none = Script::GUIContent::get_none();
    EXPECT_EQ(ScriptingStringToUTF8(none->get_text().Get()), "");
    EXPECT_EQ(none->m_Image, nullptr);

    const Ref<Script::GUIContent> copy = Script::GUIContent::New(second);
    // Copying keeps the null text and does not turn it into an empty string.
    EXPECT_EQ(copy->get_text(), nullptr);
    EXPECT_EQ(Raised([] { Script::GUIContent::New(Ref<Script::GUIContent>()); }).rfind("NullReferenceException", 0), 0u);
}

TEST_F(GUIStyleScriptTest, FreshSettingsFlashAtThePlatformsRate)
{
    const Ref<Script::GUISettings> settings = Script::GUISettings::New();
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    EXPECT_EQ(settings->get_cursorColor().r, 1.0f);
    EXPECT_EQ(settings->get_selectionColor().r, 0.5f);
    EXPECT_EQ(settings->get_selectionColor().b, 1.0f);
    // Zero counts as a set value: the getter hands it back and does not fall back to 2.
    settings->cursorFlashSpeed = 0.0f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.0f);
}
