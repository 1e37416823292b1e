#pragma once
// OrvanEngine.Color (four floats r, g, b, a, never clamped) and
// OrvanEngine.Color32 (four bytes; as a little-endian word r is the lowest
// byte). Both cross to native code as their bytes. Nothing raises. Any
// thread; ToString allocates.

#include "Scripts/EngineApi/Math/Vectors.h"

#include <bit>

namespace OrvanEngine
{
    struct Color
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float r;
        float g;
        float b;
        float a;

        Color() = default;
        constexpr Color(float inR, float inG, float inB, float inA) : r(inR), g(inG), b(inB), a(inA) {}
        constexpr Color(float inR, float inG, float inB) : r(inR), g(inG), b(inB), a(1.0f) {}

        static Color Lerp(Color from, Color to, float t)
        {
            t = ClampUnit(t);
            return Color(from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
                         from.a + (to.a - from.a) * t);
        }

        static Color get_red() { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
        static Color get_green() { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
        static Color get_white() { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
        static Color get_black() { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
        // 235/255 and 4/255 as floats.
        static Color get_yellow()
        {
            return Color(1.0f, std::bit_cast<float>(0x3F6BEBECu), std::bit_cast<float>(0x3C808081u), 1.0f);
        }
        static Color get_gray() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
        static Color get_grey() { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
        static Color get_clear() { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

        static Color op_Multiply(Color x, Color y) { return Color(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a); }
        static Color op_Multiply(Color x, float d) { return Color(x.r * d, x.g * d, x.b * d, x.a * d); }
        // The vector rule: equal when the squared distance is below the
        // threshold; NaN makes them unequal.
        static bool op_Equality(Color x, Color y) { return Vector4::op_Equality(op_Implicit(x), op_Implicit(y)); }
        static bool op_Inequality(Color x, Color y) { return !op_Equality(x, y); }
        static Vector4 op_Implicit(Color c) { return Vector4(c.r, c.g, c.b, c.a); }

        std::int32_t GetHashCode() const { return op_Implicit(*this).GetHashCode(); }
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    struct Color32
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        std::uint8_t r;
        std::uint8_t g;
        std::uint8_t b;
        std::uint8_t a;

        Color32() = default;
        constexpr Color32(std::uint8_t inR, std::uint8_t inG, std::uint8_t inB, std::uint8_t inA)
            : r(inR), g(inG), b(inB), a(inA)
        {
        }

        // Each channel clamped to 0..1, times 255, truncated (NaN gives 0).
        static Color32 op_Implicit(Color c);
        static Color op_Implicit(Color32 c)
        {
            return Color(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
        }

        Scripting::StringRef ToString() const;
    };

    inline bool operator==(Color x, Color y) { return Color::op_Equality(x, y); }
    inline bool operator!=(Color x, Color y) { return Color::op_Inequality(x, y); }

    static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4, "plain layouts");
}
