#pragma once
// Interface orientations (0 unknown, 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left) and the rotations between them.

#include "Platform/Host/UIGeometry.h"

class UIView;
class UIViewController;

// 0..4 kept; anything above 4 becomes portrait.
int ConvertToIosScreenOrientation(long orientation);
// The orientation o turns into under the transform's rotation. A rotation
// other than a multiple of 90 degrees is an assertion failure; an o outside
// 1..4 prints "rotation unhandled: %d\n" with the angle. Both answer o.
int OrientationAfterTransform(int orientation, const CGAffineTransform& transform);
CGAffineTransform TransformForOrientation(int orientation);
// The inverse of f's transform, then t's.
CGAffineTransform TransformBetweenOrientations(int fromOrientation, int toOrientation);
// Turns the view to orientation o relative to the controller (from OS 8) or
// absolutely, its bounds taking the rotated size.
void ApplyOrientationTransform(const UIViewController& controller, UIView* view, int orientation);
