#include "Scripts/EngineApi/Math/Mathf.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"

#include <cmath>
#include <limits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace OrvanEngine
{
    void Mathf::StaticConstructor()
    {
        Epsilon = MathfInternal::IsFlushToZeroEnabled ? MathfInternal::FloatMinNormal : MathfInternal::FloatMinDenormal;
    }

    float Mathf::Sin(float f) { return static_cast<float>(std::sin(static_cast<double>(f))); }
    float Mathf::Cos(float f) { return static_cast<float>(std::cos(static_cast<double>(f))); }
    float Mathf::Atan2(float y, float x) { return static_cast<float>(std::atan2(double(y), double(x))); }
    float Mathf::Pow(float f, float p) { return static_cast<float>(std::pow(double(f), double(p))); }
    float Mathf::Exp(float power) { return static_cast<float>(std::exp(double(power))); }
    float Mathf::Log(float f) { return static_cast<float>(std::log(double(f))); }
    float Mathf::Log10(float f) { return static_cast<float>(std::log10(double(f))); }
    float Mathf::Sqrt(float f) { return std::sqrt(f); }

    // The base library's logarithm in a base: NaN for base 1, and for a
    // base of 0 or +infinity unless the argument is 1.
    float Mathf::Log(float f, float p)
    {
        const double a = f;
        const double newBase = p;
        if (std::isnan(a))
            return static_cast<float>(a);
        if (std::isnan(newBase))
            return static_cast<float>(newBase);
        if (newBase == 1.0)
            return std::numeric_limits<float>::quiet_NaN();
        if (a != 1.0 && (newBase == 0.0 || (std::isinf(newBase) && newBase > 0.0)))
            return std::numeric_limits<float>::quiet_NaN();
        return static_cast<float>(std::log(a) / std::log(newBase));
    }

    namespace
    {
        // 0 for an empty array; else the first element, replaced by each
        // later one that Replaces (strictly smaller or larger, so a NaN
        // first element stays and a later NaN never wins).
        template <class T, class Replaces>
        T Extreme(Scripting::ArrayRef<T> values, Replaces replaces)
        {
            const std::int32_t length = values.Length();
            if (length == 0)
                return T(0);
            T result = values[0];
            for (std::int32_t i = 1; i < length; ++i)
            {
                if (replaces(values[i], result))
                    result = values[i];
            }
            return result;
        }
    }

    float Mathf::Min(Scripting::ArrayRef<float> values)
    {
        return Extreme(values, [](float candidate, float best) { return candidate < best; });
    }

    std::int32_t Mathf::Min(Scripting::ArrayRef<std::int32_t> values)
    {
        return Extreme(values, [](std::int32_t candidate, std::int32_t best) { return candidate < best; });
    }

    float Mathf::Max(Scripting::ArrayRef<float> values)
    {
        return Extreme(values, [](float candidate, float best) { return candidate > best; });
    }

    float Mathf::Ceil(float f) { return std::ceil(f); }
    float Mathf::Floor(float f) { return std::floor(f); }
    float Mathf::Round(float f) { return static_cast<float>(Scripting::RoundHalfToEven(f)); }
    std::int32_t Mathf::CeilToInt(float f) { return Scripting::ConvertToInt32(std::ceil(f)); }
    std::int32_t Mathf::FloorToInt(float f) { return Scripting::ConvertToInt32(std::floor(f)); }
    std::int32_t Mathf::RoundToInt(float f)
    {
#if defined(__SSE__)
        // Inside the Int32 range (NaN fails both tests) the processor's own
        // conversion gives the same integer: it rounds to the nearest, ties
        // to even, in the rounding mode nothing here changes. Text layout
        // rounds every pen step, which made the general form show in frames.
        if (f > -2147483648.0f && f < 2147483648.0f)
            return _mm_cvtss_si32(_mm_set_ss(f));
#endif
        return Scripting::ConvertToInt32(Scripting::RoundHalfToEven(f));
    }

    bool Mathf::Approximately(float a, float b)
    {
        const float diff = Abs(b - a);
        const float absA = Abs(a);
        const float absB = Abs(b);
        const float larger = absA > absB ? absA : absB;
        float tolerance = larger * 1e-6f;
        const float floor = Epsilon * 8.0f;
        if (!(tolerance > floor))
            tolerance = floor;
        return diff < tolerance;
    }

    float Mathf::SmoothDamp(float current, float target, float* currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime)
    {
        smoothTime = Max(0.0001f, smoothTime);
        const float omega = 2.0f / smoothTime;
        const float x = omega * deltaTime;
        const float k = 1.0f / (((x + 1.0f) + x * (x * 0.48f)) + x * (x * (x * 0.235f)));
        float change = current - target;
        const float maxChange = maxSpeed * smoothTime;
        change = Clamp(change, -maxChange, maxChange);
        const float newTarget = current - change;
        const float temp = (*currentVelocity + omega * change) * deltaTime;
        float output = newTarget + (change + temp) * k;
        if ((target - current > 0.0f) == (output > target))
        {
            output = target;
            *currentVelocity = (output - target) / deltaTime;
        }
        else
            *currentVelocity = (*currentVelocity - omega * temp) * k;
        return output;
    }
}
