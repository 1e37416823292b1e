/*
 * Out-of-line members of Rect: a boxed comparison that takes only an exact Rect box and holds NaN
 * equal to NaN, and a text with two decimals.
 */
#include "Scripts/EngineApi/Math/Rect.h"

#include "Scripts/EngineApi/Math/ValueText.h"

namespace OrvanEngine
{
    bool Rect::Equals(Scripting::Ref<System::Object> other) const
    {
        const Rect* value = UnboxExactly<Rect>(other);
        return value != nullptr && FloatEquals(x, value->x) && FloatEquals(y, value->y) &&
               FloatEquals(width, value->width) && FloatEquals(height, value->height);
    }

    Scripting::StringRef Rect::ToString() const
    {
        return FormatBoxed("Rect(x {0:F2}, y {1:F2}, w {2:F2}, h {3:F2})", x, y, width, height);
    }
}
