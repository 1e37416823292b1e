#pragma once
// OrvanEngine.CharacterInfo: the metrics of one font glyph, in the layout
// native font code fills (index, texture rectangle, vertex rectangle,
// advance, size, style, flipped). The vertex rectangle's y is the glyph's
// top edge and y + height its bottom edge. Integer metrics sum in single
// precision and then truncate toward zero. A flipped glyph is stored
// rotated in the texture: only its bottom-right and top-left texture
// corners swap. Nothing raises. Any thread.

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Scripts/EngineApi/Math/Rect.h"

#include <cstdint>

namespace OrvanEngine
{
    enum class FontStyle : std::int32_t
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3,
    };

    struct CharacterInfo
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        // What the four raw fields tell a script that still uses them.
        static constexpr const char* kUvDeprecation =
            "CharacterInfo.uv is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead.";
        static constexpr const char* kVertDeprecation =
            "CharacterInfo.vert is deprecated. Use minX, maxX, minY, maxY instead.";
        static constexpr const char* kWidthDeprecation = "CharacterInfo.width is deprecated. Use advance instead.";
        static constexpr const char* kFlippedDeprecation =
            "CharacterInfo.flipped is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead, "
            "which will be correct regardless of orientation.";

        std::int32_t index;
        Rect uv;
        Rect vert;
        float width;
        std::int32_t size;
        FontStyle style;
        Scripting::Bool flipped;

        std::int32_t get_advance() const { return Truncate(width); }
        std::int32_t get_minX() const { return Truncate(vert.x); }
        std::int32_t get_maxX() const { return Truncate(vert.x + vert.width); }
        std::int32_t get_minY() const { return Truncate(vert.y + vert.height); }
        std::int32_t get_maxY() const { return Truncate(vert.y); }

        Vector2 get_uvBottomLeft() const { return BottomLeftUnflipped(); }
        Vector2 get_uvBottomRight() const { return flipped ? TopLeftUnflipped() : BottomRightUnflipped(); }
        Vector2 get_uvTopRight() const { return TopRightUnflipped(); }
        Vector2 get_uvTopLeft() const { return flipped ? BottomRightUnflipped() : TopLeftUnflipped(); }

        // The corners of the texture rectangle as it is stored.
        Vector2 BottomLeftUnflipped() const { return Vector2(uv.x, uv.y); }
        Vector2 BottomRightUnflipped() const { return Vector2(uv.x + uv.width, uv.y); }
        Vector2 TopRightUnflipped() const { return Vector2(uv.x + uv.width, uv.y + uv.height); }
        Vector2 TopLeftUnflipped() const { return Vector2(uv.x, uv.y + uv.height); }

    private:
        static std::int32_t Truncate(float value) { return Scripting::ConvertToInt32(value); }
    };
}
