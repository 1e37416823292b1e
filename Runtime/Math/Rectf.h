#pragma once
// Axis-aligned rectangle: position of the minimum corner, width and height
// (16 bytes, x, y, width, height), shared bit for bit with the script side's
// Rect. A negative width or height is kept as given; such a rectangle is
// empty and contains nothing.

#include "Runtime/Math/Vector2f.h"

#include <cstddef>
#include <type_traits>

struct Rectf
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight)
    {
    }

    static Rectf FromMinMax(float xMin, float yMin, float xMax, float yMax)
    {
        return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
    }

    float GetXMin() const { return x; }
    float GetYMin() const { return y; }
    float GetXMax() const { return x + width; }
    float GetYMax() const { return y + height; }
    Vector2f GetPosition() const { return Vector2f(x, y); }
    Vector2f GetSize() const { return Vector2f(width, height); }
    Vector2f GetCenter() const { return Vector2f(x + width / 2.0f, y + height / 2.0f); }
    bool IsEmpty() const { return !(width > 0.0f && height > 0.0f); }

    // Half-open: the minimum edges are inside, the maximum edges are not.
    bool Contains(const Vector2f& p) const { return p.x >= x && p.x < GetXMax() && p.y >= y && p.y < GetYMax(); }

    // True when the interiors share some area (touching edges do not count).
    bool Overlaps(const Rectf& other) const
    {
        return other.GetXMax() > x && other.x < GetXMax() && other.GetYMax() > y && other.y < GetYMax();
    }
};

inline bool operator==(const Rectf& a, const Rectf& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const Rectf& a, const Rectf& b) { return !(a == b); }

// The common part of a and b; a zero-sized rectangle at the clamped corner
// when they do not overlap.
inline Rectf Intersection(const Rectf& a, const Rectf& b)
{
    const float xMin = a.x > b.x ? a.x : b.x;
    const float yMin = a.y > b.y ? a.y : b.y;
    float xMax = a.GetXMax() < b.GetXMax() ? a.GetXMax() : b.GetXMax();
    float yMax = a.GetYMax() < b.GetYMax() ? a.GetYMax() : b.GetYMax();
    xMax = xMax < xMin ? xMin : xMax;
    yMax = yMax < yMin ? yMin : yMax;
    return Rectf::FromMinMax(xMin, yMin, xMax, yMax);
}

static_assert(sizeof(Rectf) == 16 && offsetof(Rectf, width) == 8 && offsetof(Rectf, height) == 12);
static_assert(std::is_standard_layout_v<Rectf> && std::is_trivially_copyable_v<Rectf>);
