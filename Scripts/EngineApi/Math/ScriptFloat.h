#pragma once
// Float rules shared by the script value types: the hash of a float is its
// bit pattern as a signed 32-bit integer, and the float equality of Equals
// holds NaN equal to NaN and +0 equal to -0. Script math is single
// precision with one rounding per operation; this folder builds with
// -ffp-contract=off so no multiply-add is fused.

#include "Platform/ManagedRuntime/ManagedObject.h"

#include <bit>
#include <cstdint>

namespace OrvanEngine
{
    inline std::int32_t FloatHash(float value)
    {
        return std::bit_cast<std::int32_t>(value);
    }

    inline bool FloatEquals(float self, float other)
    {
        if (other != other)
            return self != self;
        return self == other;
    }

    // The hash of four floats as the vector types combine them: a ^ (b << 2)
    // ^ (c >> 2) ^ (d >> 1), the right shifts arithmetic.
    inline std::int32_t CombineHash4(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
    {
        return a ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(b) << 2) ^ (c >> 2) ^ (d >> 1);
    }

    // The threshold of the vectors' approximate equality: the float product
    // 1e-5 x 1e-5, one step below the float nearest to 1e-10.
    inline constexpr float kVectorEqualityThreshold = std::bit_cast<float>(0x2EDBE6FEu);
    // Normalisation leaves vectors of this length or less at zero.
    inline constexpr float kVectorNormalizeThreshold = std::bit_cast<float>(0x3727C5ACu);

    // The unboxed value when other is a box of exactly T's class, else null.
    template <class T>
    const T* UnboxExactly(Scripting::Ref<System::Object> other)
    {
        if (other.IsNull() || other.Get()->GetScriptingClass() != T::s_ScriptingClass)
            return nullptr;
        return &static_cast<Scripting::Boxed<T>*>(other.Get())->m_Value;
    }

    // Raises System.IndexOutOfRangeException with message.
    [[noreturn]] void ThrowIndexOutOfRange(const char* message);
}
