/*
 * Edits a text by cutting and joining UTF-16 units between two indices, and registers the editor
 * as a script class. Each edit reads the current text, builds a new string, stores it through
 * SetText and only then moves the indices, because the index setters clamp against the text stored
 * at that moment. Paste goes through ReplaceSelection, which runs DeleteSelection first. Replacing
 * the content leaves the indices alone, so Copy and the edits bound them again before cutting.
 */
#include "Scripts/EngineApi/GUI/TextEditor.h"

#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"
#include "Scripts/EngineApi/Math/Mathf.h"
#include "Scripts/IMGUI/GUIStyle.h"
#include "Scripts/IMGUI/GUIUtility.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace OrvanEngine
{
    using Scripting::Ref;
    using Scripting::StringRef;

    namespace
    {
        // The pair the clipboard may bring and what a single line makes of it.
        constexpr char16_t kLineBreakPair[] = u"\r\n";
        constexpr char16_t kLineBreakReplacement[] = u" ";

        // The units of a text; a null text raises
        // System.NullReferenceException, as reading it in script code does.
        std::u16string_view Units(const StringRef& text)
        {
            // The view points into the managed string and copies nothing. Lengths and indices
            // count UTF-16 units, so a character stored as a surrogate pair takes two.
            const System::String* string = text.operator->();
            return std::u16string_view(string->GetChars(), std::size_t(string->GetLength()));
        }

        // An index as a position in text: a content replaced after the
        // indices were set may be shorter than they say.
        std::size_t Position(std::int32_t index, std::u16string_view text)
        {
            // The sign is tested before the cast: a negative index would become a huge std::size_t
            // and land at the end of the text instead of the start. Index 5 in "Hi" gives 2.
            return index <= 0 ? 0 : std::min(std::size_t(index), text.size());
        }

        // The search continues in the source text behind each match, so replacements are not
        // searched again. An empty from would never advance the position, and the loop would not
        // end.
        std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from, std::u16string_view to)
        {
            std::u16string result;
            std::size_t at = 0;
            for (std::size_t found = text.find(from); found != std::u16string_view::npos; found = text.find(from, at))
            {
                result.append(text.substr(at, found - at));
                result.append(to);
                at = found + from.size();
            }
            result.append(text.substr(at));
            return result;
        }
    }

    Ref<TextEditor> TextEditor::New()
    {
        Ref<TextEditor> editor(static_cast<TextEditor*>(NewScriptingObject(s_ScriptingClass)));
        editor->Construct();
        return editor;
    }

    // Runs both from New and as the script constructor, registered as .ctor below.
    void TextEditor::Construct()
    {
        style = GUIStyle::get_none();
        scrollOffset = Vector2(0.0f, 0.0f);
        m_Content = GUIContent::New();
        m_iAltCursorPos = -1;
    }

    StringRef TextEditor::get_text() const { return m_Content->get_text(); }

    void TextEditor::SetText(const std::u16string& text) { m_Content->set_text(Scripting::NewString(std::u16string_view(text))); }

    void TextEditor::set_cursorIndex(std::int32_t value)
    {
        const std::int32_t previous = m_CursorIndex;
        m_CursorIndex = Mathf::Clamp(value, 0, std::int32_t(Units(get_text()).size()));
        // Compares the clamped value: with the cursor at 5 in "Hello", setting 100 stores 5 again
        // and asks for no reveal.
        if (m_CursorIndex != previous)
            m_RevealCursor = true;
    }

    void TextEditor::set_selectIndex(std::int32_t value)
    {
        m_SelectIndex = Mathf::Clamp(value, 0, std::int32_t(Units(get_text()).size()));
    }

    void TextEditor::ClearCursorPos()
    {
        hasHorizontalCursorPos = false;
        m_iAltCursorPos = -1;
    }

    void TextEditor::OnFocus()
    {
        if (multiline)
        {
            set_selectIndex(0);
            set_cursorIndex(0);
        }
        else
        {
            SelectAll();
        }
        // Set last: with a null content the calls above raise first and the flag keeps its old
        // value.
        m_HasFocus = true;
    }

    void TextEditor::SelectAll()
    {
        set_cursorIndex(0);
        set_selectIndex(std::int32_t(Units(get_text()).size()));
        ClearCursorPos();
    }

    bool TextEditor::DeleteSelection()
    {
        if (m_CursorIndex == m_SelectIndex)
            return false;
        const std::u16string_view text = Units(get_text());
        const std::size_t first = Position(Mathf::Min(m_CursorIndex, m_SelectIndex), text);
        const std::size_t last = Position(Mathf::Max(m_CursorIndex, m_SelectIndex), text);
        std::u16string remaining(text.substr(0, first));
        remaining.append(text.substr(last));
        const bool cursorFirst = m_CursorIndex < m_SelectIndex;
        SetText(remaining);
        // The index at the front of the cut stays and the other one joins it, which empties the
        // selection. In "Gain boost" with the cursor at 9 and the selection index at 4, units 4 to
        // 8 go, "Gaint" remains and the cursor becomes 4.
        if (cursorFirst)
            set_selectIndex(m_CursorIndex);
        else
            set_cursorIndex(m_SelectIndex);
        ClearCursorPos();
        return true;
    }

    void TextEditor::ReplaceSelection(StringRef replace)
    {
        // Checked before the deletion, so a null replacement raises with the selected text still
        // in place.
        if (replace == nullptr)
            ThrowScriptingException(NewScriptingException(System::ArgumentNullException::s_ScriptingClass, "value"));
        DeleteSelection();
        // Read after DeleteSelection, which may have stored a new text and moved the cursor.
        // Inserting " ou" at 4 in "Gaint" gives "Gain out" and puts both indices at 4 + 3 = 7;
        // clamped against the old text they would stop at 5.
        const std::u16string_view text = Units(get_text());
        const std::u16string_view inserted = Units(replace);
        const std::size_t at = Position(m_CursorIndex, text);
        std::u16string edited(text.substr(0, at));
        edited.append(inserted);
        edited.append(text.substr(at));
        SetText(edited);
        const std::int32_t after = std::int32_t(at + inserted.size());
        set_cursorIndex(after);
        set_selectIndex(after);
        ClearCursorPos();
    }

    void TextEditor::Copy()
    {
        if (m_SelectIndex == m_CursorIndex || isPasswordField)
            return;
        const std::u16string_view text = Units(get_text());
        const std::size_t first = Position(Mathf::Min(m_CursorIndex, m_SelectIndex), text);
        const std::size_t last = Position(Mathf::Max(m_CursorIndex, m_SelectIndex), text);
        GUIUtility::set_systemCopyBuffer(Scripting::NewString(text.substr(first, last - first)));
    }

    bool TextEditor::Paste()
    {
        StringRef pasted = GUIUtility::get_systemCopyBuffer();
        // Leaving here keeps the selection; ReplaceSelection with an empty text would delete it.
        if (Units(pasted).empty())
            return false;
        if (!multiline)
            pasted = ReplaceNewlinesWithSpaces(pasted);
        ReplaceSelection(pasted);
        return true;
    }

    StringRef TextEditor::ReplaceNewlinesWithSpaces(StringRef value)
    {
        // Pairs go before single units, or each CR LF would become two spaces. CR CR LF gives two:
        // one for the lone CR, one for the pair.
        std::u16string text = ReplaceAll(Units(value), kLineBreakPair, kLineBreakReplacement);
        for (char16_t& unit : text)
        {
            if (unit == u'\n' || unit == u'\r')
                unit = u' ';
        }
        return Scripting::NewString(std::u16string_view(text));
    }

    void RegisterTextEditorClass(ScriptingImagePtr image)
    {
        using T = TextEditor;
        constexpr std::uint32_t kConstructor = kMethodAttributePublic | kMethodAttributeSpecialName;
        Scripting::ClassBuilder<T> builder(image, "OrvanEngine", "TextEditor", GetScriptingCorlibClasses().m_Object);
        ORVAN_SCRIPTING_FIELD(builder, style);
        ORVAN_SCRIPTING_FIELD(builder, multiline);
        ORVAN_SCRIPTING_FIELD(builder, hasHorizontalCursorPos);
        ORVAN_SCRIPTING_FIELD(builder, isPasswordField);
        // Family access opens this field to derived script classes, while the other m_ fields are
        // private to scripts, although all of them are public in C++.
        builder.Field("m_HasFocus", &T::m_HasFocus, kFieldAttributeFamily);
        ORVAN_SCRIPTING_FIELD(builder, scrollOffset);
        builder.Field("m_Content", &T::m_Content, kFieldAttributePrivate);
        builder.Field("m_CursorIndex", &T::m_CursorIndex, kFieldAttributePrivate);
        builder.Field("m_SelectIndex", &T::m_SelectIndex, kFieldAttributePrivate);
        builder.Field("m_RevealCursor", &T::m_RevealCursor, kFieldAttributePrivate);
        builder.Field("m_iAltCursorPos", &T::m_iAltCursorPos, kFieldAttributePrivate);
        builder.Method<&T::Construct>(".ctor", kConstructor);
        ORVAN_SCRIPTING_METHOD(builder, get_content);
        ORVAN_SCRIPTING_METHOD(builder, set_content);
        ORVAN_SCRIPTING_METHOD(builder, get_text);
        ORVAN_SCRIPTING_METHOD(builder, get_cursorIndex);
        ORVAN_SCRIPTING_METHOD(builder, set_cursorIndex);
        ORVAN_SCRIPTING_METHOD(builder, get_selectIndex);
        ORVAN_SCRIPTING_METHOD(builder, set_selectIndex);
        ORVAN_SCRIPTING_METHOD(builder, ClearCursorPos);
        ORVAN_SCRIPTING_METHOD(builder, OnFocus);
        ORVAN_SCRIPTING_METHOD(builder, SelectAll);
        ORVAN_SCRIPTING_METHOD(builder, DeleteSelection);
        ORVAN_SCRIPTING_METHOD(builder, ReplaceSelection);
        ORVAN_SCRIPTING_METHOD(builder, Copy);
        ORVAN_SCRIPTING_METHOD(builder, Paste);
        builder.Method<&T::ReplaceNewlinesWithSpaces>("ReplaceNewlinesWithSpaces",
                                                      kMethodAttributePrivate | kMethodAttributeStatic);
        // Properties name their accessors by string, so these must match the methods registered
        // above. The text property has no setter: scripts change the text through content or the
        // editing methods.
        builder.Property("content", "get_content", "set_content")
            .Property("text", "get_text")
            .Property("cursorIndex", "get_cursorIndex", "set_cursorIndex")
            .Property("selectIndex", "get_selectIndex", "set_selectIndex");
        builder.Register();
    }
}
