#pragma once
// The rectangle helpers the script API offers beside the canvas: whether a
// screen point lies in a UI element's rectangle, and the snapping of points
// and rectangles of UI elements to their canvas's pixel grid.
//
// Main thread. Null arguments give the documented neutral answers.

#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;
} // namespace UI

namespace RectTransformUtility
{
// With a camera, whether its ray through the point hits the rectangle's two
// triangles in world space; without one, whether the point lies inside the
// quadrilateral of the world-space corners' x and y (even-odd rule). A null
// rectangle gives false.
bool RectangleContainsScreenPoint(UI::RectTransform* rect, const Vector2f& screenPoint, Camera* camera);
// The point of the element's space snapped to the canvas's pixel grid; the
// point unchanged for a null element or canvas, a world-space canvas, a
// scale factor of 0 or a canvas without a RectTransform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, UI::Canvas* canvas);
// The element's rectangle with the midpoints of its edges snapped as above;
// all zero for a null rectangle, unchanged where a point would be.
Rectf PixelAdjustRect(UI::RectTransform* rect, UI::Canvas* canvas);
} // namespace RectTransformUtility
