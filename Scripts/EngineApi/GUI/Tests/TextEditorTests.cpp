// The text editor over the engine's own copy buffer and style natives:
// index clamping, the selection edits, and the clipboard sequences script
// code uses to read and write the clipboard.

#include "Platform/ManagedRuntime/ScriptingClass.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRuntime.h"
#include "Runtime/Core/Utilities/CopyBuffer.h"
#include "Scripts/EngineApi/GUI/Tests/GUITestNatives.h"
#include "Scripts/EngineApi/GUI/TextEditor.h"
#include "Scripts/IMGUI/GUIStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace OrvanEngine;
using Scripting::Ref;

namespace
{
    std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const ThrownScriptingException& thrown)
        {
            return ScriptingClassGetName(GetScriptingObjectClass(thrown.GetException()));
        }
        return "<nothing raised>";
    }

    Ref<TextEditor> EditorWith(const char* text, bool multiline = false)
    {
        const Ref<TextEditor> editor = TextEditor::New();
        editor->set_content(GUIContent::New(Scripting::NewString(text)));
        editor->multiline = multiline;
        return editor;
    }

    std::string TextOf(const Ref<TextEditor>& editor) { return Scripting::ToUTF8(editor->get_text()); }

    // The two sequences of script code that uses an editor as its bridge to
    // the clipboard.
    std::string ReadClipboard()
    {
        const Ref<TextEditor> editor = TextEditor::New();
        editor->Paste();
        return TextOf(editor);
    }
    void WriteClipboard(const char* text)
    {
        const Ref<TextEditor> editor = TextEditor::New();
        editor->set_content(GUIContent::New(Scripting::NewString(text)));
        editor->OnFocus();
        editor->Copy();
    }

    class TextEditorTest : public testing::Test
    {
    protected:
        void SetUp() override
        {
            GUITestNatives::Reset();
            SetCopyBuffer("");
        }
        void TearDown() override { SetCopyBuffer(""); }
    };
}

TEST_F(TextEditorTest, ClipboardSequencesRoundTripAText)
{
    const Ref<TextEditor> fresh = TextEditor::New();
    EXPECT_EQ(fresh->style, OrvanEngine::GUIStyle::get_none());
    EXPECT_EQ(fresh->m_iAltCursorPos, -1);
    EXPECT_EQ(ReadClipboard(), "") << "an empty clipboard pastes nothing";

    WriteClipboard("Preset \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(GetCopyBuffer(), "Preset \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(ReadClipboard(), "Preset \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5");

    // Writing the empty text selects nothing, so the clipboard keeps its text.
    WriteClipboard("");
    EXPECT_EQ(ReadClipboard(), "Preset \xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB5");

    // Reading through a single-line editor turns line breaks into spaces.
    SetCopyBuffer("one\r\ntwo\nthree\rfour");
    EXPECT_EQ(ReadClipboard(), "one two three four");
    const Ref<TextEditor> multiline = EditorWith("", true);
    EXPECT_TRUE(multiline->Paste());
    EXPECT_EQ(TextOf(multiline), "one\r\ntwo\nthree\rfour");
}

TEST_F(TextEditorTest, IndicesAreClampedToTheText)
{
    const Ref<TextEditor> editor = EditorWith("Hello");
    struct Case
    {
        std::int32_t set, stored;
    };
    for (const Case c : {Case{100, 5}, Case{-3, 0}, Case{2, 2}})
    {
        editor->set_cursorIndex(c.set);
        editor->set_selectIndex(c.set);
        EXPECT_EQ(editor->get_cursorIndex(), c.stored) << c.set;
        EXPECT_EQ(editor->get_selectIndex(), c.stored) << c.set;
    }
    EXPECT_TRUE(editor->m_RevealCursor);

    // A content replaced by a shorter one: edits stay inside the text.
    editor->set_cursorIndex(5);
    editor->set_content(GUIContent::New(Scripting::NewString("Hi")));
    editor->ReplaceSelection(Scripting::NewString("!"));
    EXPECT_EQ(TextOf(editor), "Hi!");
    EXPECT_EQ(editor->get_cursorIndex(), 3);

    editor->set_content(nullptr);
    EXPECT_EQ(Raised([&] { editor->get_text(); }), "NullReferenceException");
    EXPECT_EQ(Raised([&] { editor->SelectAll(); }), "NullReferenceException");
}

TEST_F(TextEditorTest, SelectionEditsAndCopyRespectFocusAndPasswords)
{
    const Ref<TextEditor> editor = EditorWith("Gain boost");
    editor->set_cursorIndex(9);
    editor->set_selectIndex(4);
    editor->Copy();
    EXPECT_EQ(GetCopyBuffer(), " boos");
    EXPECT_TRUE(editor->DeleteSelection());
    EXPECT_EQ(TextOf(editor), "Gaint");
    EXPECT_EQ(editor->get_cursorIndex(), 4);
    EXPECT_FALSE(editor->DeleteSelection());
    editor->ReplaceSelection(Scripting::NewString(" ou"));
    EXPECT_EQ(TextOf(editor), "Gain out");
    EXPECT_EQ((std::vector<std::int32_t>{editor->get_cursorIndex(), editor->get_selectIndex()}),
              (std::vector<std::int32_t>{7, 7}));

    // A password field never reaches the clipboard.
    SetCopyBuffer("kept");
    editor->isPasswordField = true;
    editor->SelectAll();
    editor->Copy();
    EXPECT_EQ(GetCopyBuffer(), "kept");

    // Focus selects all of a single line, nothing of several.
    const Ref<TextEditor> lines = EditorWith("a\nb", true);
    lines->OnFocus();
    lines->Copy();
    EXPECT_EQ(GetCopyBuffer(), "kept");
    const Ref<TextEditor> line = EditorWith("Delay");
    line->OnFocus();
    EXPECT_TRUE(line->m_HasFocus);
    line->Copy();
    EXPECT_EQ(GetCopyBuffer(), "Delay");
}
