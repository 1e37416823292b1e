#pragma once
// OrvanEngine.Mathf, the script API's float helpers, and
// OrvanEngine.MathfInternal, the float limits it reads. Single precision,
// one rounding per operation, except where a function says it works in
// double. Every float-to-integer conversion saturates (NaN gives 0). Min
// and Max over a null array raise System.NullReferenceException; nothing
// else raises. Any thread.

#include "Platform/ManagedRuntime/ManagedArray.h"
#include "Scripts/EngineApi/Math/Vectors.h"

#include <bit>
#include <cstdint>

namespace OrvanEngine
{
    struct MathfInternal
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        // Constant-initialised, so they hold before anything runs.
        inline static float FloatMinNormal = std::bit_cast<float>(0x00800000u);
        inline static float FloatMinDenormal = std::bit_cast<float>(0x00000001u);
        inline static Scripting::Bool IsFlushToZeroEnabled = true;
    };

    struct Mathf
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        // The smallest value that differs from zero where denormals are
        // flushed: 1.17549435e-38.
        inline static float Epsilon = std::bit_cast<float>(0x00800000u);
        // The type initialiser: Epsilon from MathfInternal's limits.
        static void StaticConstructor();

        static float Sin(float f);
        static float Cos(float f);
        static float Atan2(float y, float x);
        static float Pow(float f, float p);
        static float Exp(float power);
        static float Log(float f);
        static float Log(float f, float p);
        static float Log10(float f);
        static float Sqrt(float f);

        static float Abs(float f) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) & 0x7FFFFFFFu); }
        // The most negative value stays itself (the folder builds with
        // -fwrapv, and the negation is done unsigned anyway).
        static std::int32_t Abs(std::int32_t value)
        {
            return value < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
        }
        static float Min(float a, float b) { return a < b ? a : b; }
        static float Max(float a, float b) { return a > b ? a : b; }
        static std::int32_t Min(std::int32_t a, std::int32_t b) { return a >= b ? b : a; }
        static std::int32_t Max(std::int32_t a, std::int32_t b) { return a <= b ? b : a; }
        static float Min(Scripting::ArrayRef<float> values);
        static std::int32_t Min(Scripting::ArrayRef<std::int32_t> values);
        static float Max(Scripting::ArrayRef<float> values);

        static float Ceil(float f);
        static float Floor(float f);
        static float Round(float f);
        static std::int32_t CeilToInt(float f);
        static std::int32_t FloorToInt(float f);
        static std::int32_t RoundToInt(float f);
        // 1 for every f >= 0 (-0 included), -1 otherwise (NaN included).
        static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

        static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            return value > max ? max : value;
        }
        static std::int32_t Clamp(std::int32_t value, std::int32_t min, std::int32_t max)
        {
            if (value < min)
                return min;
            return value > max ? max : value;
        }
        static float Clamp01(float value) { return ClampUnit(value); }
        static float Lerp(float a, float b, float t) { return (b - a) * Clamp01(t) + a; }
        static float InverseLerp(float a, float b, float value)
        {
            if (a == b)
                return 0.0f;
            return Clamp01((value - a) / (b - a));
        }
        static float Repeat(float t, float length) { return t - Floor(t / length) * length; }
        static bool Approximately(float a, float b);
        static float SmoothDamp(float current, float target, float* currentVelocity, float smoothTime, float maxSpeed,
                                float deltaTime);
        // The form scripts call, the velocity passed by reference.
        static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                                float deltaTime)
        {
            return SmoothDamp(current, target, &currentVelocity, smoothTime, maxSpeed, deltaTime);
        }
    };
}
