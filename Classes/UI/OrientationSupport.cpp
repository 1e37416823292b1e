#include "Classes/UI/OrientationSupport.h"

#include "Classes/ShellFlags.h"
#include "Platform/Host/UIViewController.h"

#include <cmath>
#include <cstdio>
#include <numbers>

int ConvertToIosScreenOrientation(long orientation)
{
    return orientation >= 0 && orientation <= 4 ? int(orientation) : 1;
}

int OrientationAfterTransform(int orientation, const CGAffineTransform& transform)
{
    const long rotDeg = std::lround(double(std::atan2(float(transform.b), float(transform.a))) * 57.29577951308232);
    if (rotDeg == 0)
        return orientation;
    if (rotDeg != 90 && rotDeg != -90 && rotDeg != 180 && rotDeg != -180)
    {
        ShellAssertionFailure("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180");
        return orientation;
    }
    if (orientation < 1 || orientation > 4)
    {
        std::printf("rotation unhandled: %d\n", int(rotDeg));
        return orientation;
    }
    // Rows: +90, -90, 180; columns: from 1..4.
    static const int kAfter[3][4] = {{3, 4, 2, 1}, {4, 3, 1, 2}, {2, 1, 4, 3}};
    const int row = rotDeg == 90 ? 0 : (rotDeg == -90 ? 1 : 2);
    return kAfter[row][orientation - 1];
}

CGAffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
    case 2:
        return CGAffineTransformMakeRotation(std::numbers::pi);
    case 3:
        return CGAffineTransformMakeRotation(std::numbers::pi / 2.0);
    case 4:
        return CGAffineTransformMakeRotation(-std::numbers::pi / 2.0);
    default:
        return CGAffineTransformIdentity;
    }
}

CGAffineTransform TransformBetweenOrientations(int fromOrientation, int toOrientation)
{
    return CGAffineTransformConcat(CGAffineTransformInvert(TransformForOrientation(fromOrientation)),
                                   TransformForOrientation(toOrientation));
}

void ApplyOrientationTransform(const UIViewController& controller, UIView* view, int orientation)
{
    const CGAffineTransform target =
        GetShellFlags().isOS8OrLater
            ? TransformBetweenOrientations(ConvertToIosScreenOrientation(controller.interfaceOrientation()), orientation)
            : TransformForOrientation(orientation);
    if (view == nullptr)
        return;
    const CGAffineTransform change = CGAffineTransformConcat(CGAffineTransformInvert(view->transform()), target);
    const CGSize old = view->bounds().size;
    view->setTransform(target);
    view->setBounds(CGRectMake(0.0, 0.0, std::fabs(old.width * change.a + old.height * change.c),
                               std::fabs(old.width * change.b + old.height * change.d)));
}
