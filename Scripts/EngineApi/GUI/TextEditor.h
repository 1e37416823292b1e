#pragma once
// OrvanEngine.TextEditor ("OrvanEngine.dll"): the editing state of one
// immediate-mode text field (its content, a cursor index and a selection
// index) with the selection and clipboard operations. The clipboard is the
// GUI's system copy buffer. Script code also uses an editor as its bridge
// to the clipboard: Paste into a fresh editor and read its text, or give it
// a content, OnFocus (which selects all of a single-line editor) and Copy.
//
// The selection is the text between the two indices, in either order. Every
// write of an index clamps it to the text. A null content makes everything
// that reads the text raise System.NullReferenceException. Main thread only.

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <cstdint>

namespace OrvanEngine
{
    class GUIContent;
    class GUIStyle;

    class TextEditor : public System::Object
    {
        ORVAN_SCRIPTING_CLASS(TextEditor)
    public:
        static Scripting::Ref<TextEditor> New();
        // The "none" style, an empty content, both indices 0.
        void Construct();

        Scripting::Ref<GUIContent> get_content() const { return m_Content; }
        void set_content(Scripting::Ref<GUIContent> value) { m_Content = value; }
        Scripting::StringRef get_text() const;
        std::int32_t get_cursorIndex() const { return m_CursorIndex; }
        // A change of the cursor index reveals the cursor.
        void set_cursorIndex(std::int32_t value);
        std::int32_t get_selectIndex() const { return m_SelectIndex; }
        void set_selectIndex(std::int32_t value);

        void ClearCursorPos();
        // A multiline editor puts both indices at the start; a single-line
        // one selects everything.
        void OnFocus();
        void SelectAll();
        // False when nothing is selected.
        bool DeleteSelection();
        // The replacement takes the selection's place; the cursor and the
        // selection end after it.
        void ReplaceSelection(Scripting::StringRef replace);
        // Puts the selection on the clipboard; an empty selection and a
        // password field leave the clipboard as it is.
        void Copy();
        // False when the clipboard is empty; a single-line editor takes the
        // clipboard's line breaks as spaces (a CR LF pair as one).
        bool Paste();
        static Scripting::StringRef ReplaceNewlinesWithSpaces(Scripting::StringRef value);

        Scripting::Ref<GUIStyle> style;
        Scripting::Bool multiline;
        Scripting::Bool hasHorizontalCursorPos;
        Scripting::Bool isPasswordField;
        Scripting::Bool m_HasFocus;
        Vector2 scrollOffset;
        Scripting::Ref<GUIContent> m_Content;
        std::int32_t m_CursorIndex;
        std::int32_t m_SelectIndex;
        Scripting::Bool m_RevealCursor;
        std::int32_t m_iAltCursorPos;

    private:
        void SetText(const std::u16string& text);
    };

    void RegisterTextEditorClass(ScriptingImagePtr image);
}
