#include "Scripts/EngineApi/Math/Rect.h"

#include "Scripts/EngineApi/Math/ValueText.h"

namespace OrvanEngine
{
    Rect Rect::OrderMinMax(Rect rect)
    {
        const float xMax = rect.get_xMax();
        const float yMax = rect.get_yMax();
        if (rect.x > xMax)
        {
            rect.width = rect.x - xMax;
            rect.x = xMax;
        }
        if (rect.y > yMax)
        {
            rect.height = rect.y - yMax;
            rect.y = yMax;
        }
        return rect;
    }

    bool Rect::Overlaps(Rect other, bool allowInverse) const
    {
        if (!allowInverse)
            return Overlaps(other);
        return OrderMinMax(*this).Overlaps(OrderMinMax(other));
    }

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
