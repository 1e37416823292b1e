/*
 * Converts float colours to bytes and gives both colour types their text form; Color equality with
 * a boxed object goes through the Vector4 conversion, as the hash code does.
 */
#include "Scripts/EngineApi/Math/Color.h"

#include "Platform/ManagedRuntime/ManagedArithmetic.h"
#include "Scripts/EngineApi/Math/ValueText.h"

namespace OrvanEngine
{
    namespace
    {
        std::uint8_t ChannelByte(float value)
        {
            // Clamping first keeps the product within 0 to 255. The fraction is dropped, not
            // rounded: 0.5 gives 127.5 and is stored as 127.
            return static_cast<std::uint8_t>(Scripting::ConvertToInt32(ClampUnit(value) * 255.0f) & 0xFF);
        }
    }

    bool Color::Equals(Scripting::Ref<System::Object> other) const
    {
        const Color* value = UnboxExactly<Color>(other);
        return value != nullptr && op_Implicit(*this).EqualsValue(op_Implicit(*value));
    }

    Scripting::StringRef Color::ToString() const
    {
        return FormatBoxed("Color({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a);
    }

    Color32 Color32::op_Implicit(Color c)
    {
        return Color32(ChannelByte(c.r), ChannelByte(c.g), ChannelByte(c.b), ChannelByte(c.a));
    }

    Scripting::StringRef Color32::ToString() const
    {
        return FormatBoxed("Color32({0}, {1}, {2}, {3})", r, g, b, a);
    }
}
