#pragma once
// Text helpers of the ad client's scripts: managed texts are UTF-16, and the
// client builds its lines by joining texts, so it works on the units as they
// are (an unpaired surrogate stays what it was).

#include "Platform/ManagedRuntime/ManagedString.h"

#include <string>
#include <string_view>

namespace AdScripts
{
    // The units of a text; empty for null.
    inline std::u16string Units(const Scripting::StringRef& text)
    {
        return text == nullptr ? std::u16string() : std::u16string(text->GetChars(), std::size_t(text->GetLength()));
    }

    inline Scripting::StringRef Text(std::u16string_view units)
    {
        return Scripting::NewString(units);
    }

    // The runtime's default text of a boolean and an integer.
    inline std::u16string BoolText(bool value)
    {
        return value ? u"True" : u"False";
    }
    std::u16string IntText(long long value);
    // A finite number in the invariant culture's general form with at most
    // digits significant digits: no trailing zeros, "E+XX" exponents.
    std::u16string GeneralNumberText(double value, int digits);
    // ASCII texts as units.
    std::u16string Ascii(std::string_view text);
}
