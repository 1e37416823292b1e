/*
 * Reads the fields of a script content object straight from its memory into native records that
 * are reused from call to call. Both public converters go through Convert and differ only in the
 * record they fill. A returned reference stays valid, but the next call of the same converter
 * overwrites what it shows, so a caller that needs two contents at once has to use one of each.
 */
#include "Runtime/IMGUI/GUIContent.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingObjectHelpers.h"

#include <cstring>

namespace
{
    GUIContentData& SharedContent()
    {
        // Allocated once and never freed, so the reference outlives static destruction.
        static GUIContentData* s_Content = new GUIContentData();
        return *s_Content;
    }

    GUIContentData& PrefixLabelContent()
    {
        static GUIContentData* s_Content = new GUIContentData();
        return *s_Content;
    }

    template <class T>
    T FieldAt(ScriptingObjectPtr object, int index)
    {
        T value;
        // The index counts pointer-sized slots after the object header, so this holds only while
        // the fields before the wanted one are references. A change in the order of the script
        // class's fields must be followed in Convert.
        std::memcpy(&value, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize + index * sizeof(void*),
                    sizeof(value));
        return value;
    }

    [[gnu::noinline]] void Replace(std::u16string& out, const char16_t* units, std::size_t length)
    {
        out.assign(units, length);
    }

    inline void AssignUTF16(std::u16string& out, ScriptingStringPtr string)
    {
        if (string == nullptr)
        {
            out.clear();
            return;
        }
        const auto* managed = reinterpret_cast<const System::String*>(string);
        const std::size_t length = std::size_t(managed->GetLength());
        // A frame draws the same texts again and again: a record already
        // holding them is left as it is.
        if (out.size() == length &&
            (length == 0 || std::memcmp(out.data(), managed->GetChars(), length * sizeof(char16_t)) == 0))
            return;
        Replace(out, managed->GetChars(), length);
    }

    GUIContentData& Convert(GUIContentData& out, ScriptingObjectPtr content)
    {
        if (content == nullptr)
        {
            ReportLogEntry("GUIContent is null. Use GUIContent.none.", 0, "", 0, kLogModeWarning, 0);
            // All three fields are emptied, or the control would show what the previous one left
            // in the record.
            out.text.clear();
            out.tooltip.clear();
            out.image = 0;
            return out;
        }
        // Copied into the shared record's own buffers, which keep their room
        // from one control to the next.
        AssignUTF16(out.text, FieldAt<ScriptingStringPtr>(content, 0));
        const auto image = FieldAt<ScriptingObjectPtr>(content, 1);
        out.image = image != nullptr ? GetInstanceIDFromScriptingWrapper(image) : 0;
        AssignUTF16(out.tooltip, FieldAt<ScriptingStringPtr>(content, 2));
        return out;
    }
}

// Unlike the converters, gives the caller a string of its own that later calls do not touch.
std::u16string ScriptingStringToUTF16(ScriptingStringPtr string)
{
    if (string == nullptr)
        return {};
    const auto* managed = reinterpret_cast<const System::String*>(string);
    return std::u16string(managed->GetChars(), std::size_t(managed->GetLength()));
}

GUIContentData& ConvertGUIContent(ScriptingObjectPtr content) { return Convert(SharedContent(), content); }

GUIContentData& ConvertGUIContentForPrefixLabel(ScriptingObjectPtr content)
{
    return Convert(PrefixLabelContent(), content);
}
