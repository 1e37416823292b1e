#include "Platform/ManagedRuntime/ManagedDecimal.h"

#include "Platform/ManagedRuntime/ManagedObject.h"
#include "Platform/ManagedRuntime/ScriptingException.h"
#include "Platform/ManagedRuntime/ScriptingRegistration.h"

namespace System
{
    Decimal Decimal::FromParts(std::uint32_t lo, std::uint32_t mid, std::uint32_t hi, bool negative, std::uint8_t scale)
    {
        if (scale > kMaxScale)
            ThrowScriptingException(NewScriptingException(ArgumentException::s_ScriptingClass,
                                                          "Decimal's scale value must be between 0 and 28, inclusive."));
        Decimal value;
        // The sign takes the top bit and the scale starts at bit 16. Scale 2 with negative set
        // gives 0x80020000, so lo 12345 then stands for -123.45.
        value.flags = std::int32_t((std::uint32_t(scale) << 16) | (negative ? 0x80000000u : 0u));
        value.hi = std::int32_t(hi);
        value.lo = std::int32_t(lo);
        value.mid = std::int32_t(mid);
        return value;
    }

    double Decimal::ToDouble(const Decimal& value)
    {
        const std::uint32_t flags = std::uint32_t(value.flags);
        // Only the sign bit and bits 16 to 23 may be set; a stray bit elsewhere, or too large a
        // scale, raises an overflow.
        if ((flags & 0x7F00FFFFu) != 0 || value.Scale() > kMaxScale)
            ThrowScriptingOverflow();
        // 96 bits and a power of ten up to 10^28 are held exactly enough in
        // the extended format for the one rounding to double at the end.
        const long double magnitude = static_cast<long double>(std::uint32_t(value.hi)) * 18446744073709551616.0L +
                                      static_cast<long double>(std::uint32_t(value.mid)) * 4294967296.0L +
                                      static_cast<long double>(std::uint32_t(value.lo));
        long double divisor = 1.0L;
        for (std::uint8_t i = 0; i < value.Scale(); ++i)
            divisor *= 10.0L;
        // The sign is applied last because the magnitude is unsigned: 12345 / 100 gives 123.45,
        // then -123.45. A negative zero comes out as -0.0.
        const double result = static_cast<double>(magnitude / divisor);
        return value.IsNegative() ? -result : result;
    }
}

void RegisterScriptingDecimal(ScriptingImagePtr corlib)
{
    Scripting::ClassBuilder<System::Decimal> builder(corlib, "System", "Decimal", GetScriptingCorlibClasses().m_ValueType,
                                                     Scripting::ClassKind::ValueType);
    builder.Flags(kTypeAttributePublic | kTypeAttributeSealed | kTypeAttributeSerializable);
    builder.HasReferences(false);
    builder.Field("flags", &System::Decimal::flags, kFieldAttributePrivate);
    builder.Field("hi", &System::Decimal::hi, kFieldAttributePrivate);
    builder.Field("lo", &System::Decimal::lo, kFieldAttributePrivate);
    builder.Field("mid", &System::Decimal::mid, kFieldAttributePrivate);
    builder.Method<&System::Decimal::ToDouble>("ToDouble", kMethodAttributePublic | kMethodAttributeStatic);
    builder.Register();
}
