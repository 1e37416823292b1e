#pragma once
// The toolkit's text layout: class-wide settings and operations, no
// instances. This part holds the inline markup codes (colours, alpha,
// styles, sub- and superscript, links) and the colour texts they use.
//
// A text that merely looks like a code is not one and stays visible.
// Class-wide state: one layout at a time, main thread only.

#include "App/UIToolkit/Widgets/FastList.h"
#include "Platform/ManagedRuntime/ManagedString.h"
#include "Scripts/EngineApi/Math/Color.h"

#include <cstdint>

class LoomText
{
public:
    // The alpha set by the last alpha code.
    inline static float codeAlpha = 1.0f;

    // Recognises one code starting at index; on success applies it, moves
    // index past it and returns true; otherwise index is left alone. sub is
    // 0 for normal text, 1 for subscript, 2 for superscript.
    static bool ParseCode(Scripting::StringRef text, std::int32_t& index);
    static bool ParseCode(Scripting::StringRef text, std::int32_t& index,
                          Scripting::Ref<FastList<OrvanEngine::Color>> colors, bool premultiply, std::int32_t& sub,
                          bool& bold, bool& italic, bool& underline, bool& strike, bool& ignoreColor);
    // Null stays null.
    static Scripting::StringRef StripSymbols(Scripting::StringRef text);

    static bool IsHexDigit(char16_t ch);
    // Two digits after index, as 0..1.
    static float ParseAlpha(Scripting::StringRef text, std::int32_t index);
    static OrvanEngine::Color ParseColor(Scripting::StringRef text, std::int32_t offset)
    {
        return ParseColor24(text, offset);
    }
    static OrvanEngine::Color ParseColor24(Scripting::StringRef text, std::int32_t offset);
    static OrvanEngine::Color ParseColor32(Scripting::StringRef text, std::int32_t offset);
    static Scripting::StringRef EncodeColor(OrvanEngine::Color c) { return EncodeColor24(c); }
    static Scripting::StringRef EncodeColor24(OrvanEngine::Color c);
    static Scripting::StringRef EncodeColor32(OrvanEngine::Color c);
    static Scripting::StringRef EncodeAlpha(float a);
};
