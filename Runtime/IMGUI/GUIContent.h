#pragma once
// The native view of a script GUIContent that every style call takes: its
// text and tooltip in UTF-16 and its image as a texture instance id. Two
// process-wide records are filled from script contents: the shared one of
// every internal call that takes a content, and one kept for the prefix
// label, which converts a second content while the first is in use.
//
// A null script content logs "GUIContent is null. Use GUIContent.none." and
// gives the empty content. Main thread only.

#include "Platform/ManagedRuntime/Forward.h"

#include <cstdint>
#include <string>

struct GUIContentData
{
    std::u16string text;
    std::u16string tooltip;
    std::int32_t image = 0;
};

// The script content's first three fields are its text, image and tooltip.
GUIContentData& ConvertGUIContent(ScriptingObjectPtr content);
GUIContentData& ConvertGUIContentForPrefixLabel(ScriptingObjectPtr content);
// The script string's UTF-16 units (empty for null).
std::u16string ScriptingStringToUTF16(ScriptingStringPtr string);
