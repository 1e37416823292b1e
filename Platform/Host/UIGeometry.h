#pragma once
// Stand-in for the device's geometry values: points, sizes, rectangles and
// affine transforms (a, b, c, d, tx, ty; a point maps to
// (a x + c y + tx, b x + d y + ty)). Doubles, as on a 64-bit device.

struct CGPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct CGSize
{
    double width = 0.0;
    double height = 0.0;
    bool operator==(const CGSize&) const = default;
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
};

inline CGRect CGRectMake(double x, double y, double width, double height)
{
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

struct CGAffineTransform
{
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double d = 0.0;
    double tx = 0.0;
    double ty = 0.0;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{1.0, 0.0, 0.0, 1.0, 0.0, 0.0};

CGAffineTransform CGAffineTransformMakeRotation(double angle);
// t1 then t2.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2);
// A transform that cannot be inverted is returned unchanged.
CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t);
bool CGAffineTransformIsIdentity(const CGAffineTransform& t);
