/*
 * Moves text between the system clipboard and a single-line field by calling the engine's own
 * clipboard getter and setter. Pasted text has its line breaks turned into spaces on the way in,
 * while copied text goes out unchanged.
 */
#include "Scripts/EngineApi/Core/TextEditor.h"

#include "Platform/ManagedRuntime/ManagedString.h"
#include "Runtime/Mono/EngineInternalCallSites.h"

#include <string>

namespace OrvanEngine::TextEditorClipboard
{
    using Scripting::Ref;

    namespace
    {
        // Line breaks are single bytes in UTF-8, so the text is edited there.
        std::string ReplaceNewlinesWithSpaces(const std::string& text)
        {
            std::string replaced;
            replaced.reserve(text.size());
            for (std::size_t i = 0; i < text.size(); ++i)
            {
                // A "\r\n" pair counts as one break, so "a\r\nb" becomes "a b". Without the extra
                // step over '\n' it would get two spaces.
                if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                {
                    replaced.push_back(' ');
                    ++i;
                }
                else
                    replaced.push_back(text[i] == '\n' || text[i] == '\r' ? ' ' : text[i]);
            }
            return replaced;
        }
    }

    Ref<System::String> PasteSingleLine()
    {
        const Ref<System::String> buffer(static_cast<System::String*>(
            ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "get_systemCopyBuffer").Call<ScriptingStringPtr>()));
        // A null buffer is treated like an empty one, so callers get an empty string and not null.
        if (buffer == nullptr || buffer->GetLength() == 0)
            return Scripting::NewString("");
        return Scripting::NewString(ReplaceNewlinesWithSpaces(Scripting::ToUTF8(buffer)));
    }

    void CopyAll(Ref<System::String> text)
    {
        // Copying nothing leaves the clipboard's present content in place.
        if (text == nullptr || text->GetLength() == 0)
            return;
        ORVAN_ENGINE_ICALL("OrvanEngine.GUIUtility", "set_systemCopyBuffer")
            .Call<void>(static_cast<ScriptingStringPtr>(text.Get()));
    }
}
