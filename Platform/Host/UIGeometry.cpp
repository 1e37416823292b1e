/*
 * Affine transforms in the row-vector convention: x' = a*x + c*y + tx and y' = b*x + d*y + ty.
 */
#include "Platform/Host/UIGeometry.h"

#include <cmath>

CGAffineTransform CGAffineTransformMakeRotation(double angle)
{
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    return CGAffineTransform{cosine, sine, -sine, cosine, 0.0, 0.0};
}

// Applies t1 first, then t2: a move by 10 followed by a scale of 2 gives tx 20, the reverse order
// 10.
CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2)
{
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,
                             t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,
                             t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                             t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t)
{
    const double determinant = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane has no inverse and comes back unchanged.
    if (determinant == 0.0)
        return t;
    const double a = t.d / determinant;
    const double b = -t.b / determinant;
    const double c = -t.c / determinant;
    const double d = t.a / determinant;
    return CGAffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

bool CGAffineTransformIsIdentity(const CGAffineTransform& t)
{
    // Compared exactly, so a rotation by a full turn may fail through rounding in the sine.
    return t.a == 1.0 && t.b == 0.0 && t.c == 0.0 && t.d == 1.0 && t.tx == 0.0 && t.ty == 0.0;
}
