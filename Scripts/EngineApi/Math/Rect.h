#pragma once
// OrvanEngine.Rect: x, y, width, height as floats, passed by value to and
// from native code. Negative extents are stored as they are; only
// OrderMinMax and Overlaps with allowInverse reorder. The maximum edges are
// width + x and height + y, in that order of operands. Nothing raises. Any
// thread; ToString allocates.

#include "Scripts/EngineApi/Math/Vectors.h"

namespace OrvanEngine
{
    struct Rect
    {
        inline static ScriptingClassPtr s_ScriptingClass = nullptr;

        float x;
        float y;
        float width;
        float height;

        Rect() = default;
        constexpr Rect(float inX, float inY, float inWidth, float inHeight) : x(inX), y(inY), width(inWidth), height(inHeight) {}

        static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax)
        {
            return Rect(xmin, ymin, xmax - xmin, ymax - ymin);
        }

        float get_x() const { return x; }
        float get_y() const { return y; }
        float get_xMin() const { return x; }
        float get_yMin() const { return y; }
        float get_width() const { return width; }
        float get_height() const { return height; }
        float get_xMax() const { return width + x; }
        float get_yMax() const { return height + y; }
        Vector2 get_position() const { return Vector2(x, y); }
        Vector2 get_min() const { return Vector2(x, y); }
        Vector2 get_max() const { return Vector2(get_xMax(), get_yMax()); }
        Vector2 get_size() const { return Vector2(width, height); }
        Vector2 get_center() const { return Vector2(x + width * 0.5f, y + height * 0.5f); }

        // The width stays: the right edge moves.
        void set_x(float value) { x = value; }
        void set_y(float value) { y = value; }
        void set_width(float value) { width = value; }
        void set_height(float value) { height = value; }
        // The right edge stays.
        void set_xMin(float value)
        {
            const float oldXMax = get_xMax();
            width = oldXMax - value;
            x = value;
        }
        void set_yMin(float value)
        {
            const float oldYMax = get_yMax();
            height = oldYMax - value;
            y = value;
        }
        void set_xMax(float value) { width = value - x; }
        void set_yMax(float value) { height = value - y; }

        // Left and top edges inside, right and bottom outside.
        bool Contains(Vector2 point) const
        {
            return point.x >= x && point.x < get_xMax() && point.y >= y && point.y < get_yMax();
        }
        bool Contains(Vector3 point) const { return Contains(Vector2(point.x, point.y)); }

        // In line: the clipping pass tests every moved row with it each
        // frame.
        static Rect OrderMinMax(Rect rect)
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
        // Strict on all four sides: rectangles that share an edge do not
        // overlap.
        bool Overlaps(Rect other) const
        {
            return other.get_xMax() > x && other.x < get_xMax() && other.get_yMax() > y &&
                   other.y < get_yMax();
        }
        bool Overlaps(Rect other, bool allowInverse) const
        {
            if (!allowInverse)
                return Overlaps(other);
            return OrderMinMax(*this).Overlaps(OrderMinMax(other));
        }

        static bool op_Equality(Rect a, Rect b)
        {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        }
        static bool op_Inequality(Rect a, Rect b)
        {
            return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
        }

        std::int32_t GetHashCode() const
        {
            return CombineHash4(FloatHash(x), FloatHash(width), FloatHash(y), FloatHash(height));
        }
        bool Equals(Scripting::Ref<System::Object> other) const;
        Scripting::StringRef ToString() const;
    };

    inline bool operator==(Rect a, Rect b) { return Rect::op_Equality(a, b); }
    inline bool operator!=(Rect a, Rect b) { return Rect::op_Inequality(a, b); }

    static_assert(sizeof(Rect) == 16 && offsetof(Rect, height) == 12, "x, y, width, height");
}
