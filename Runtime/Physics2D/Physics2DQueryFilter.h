#pragma once
// The filter every 2D query applies, shared by the query files of this
// folder only.

#include "Runtime/Math/Vector2f.h"

#include <vector>

class b2Fixture;
class Collider2D;
struct RaycastHit2D;

struct DepthRange
{
    float min;
    float max;
};

// Infinite bounds become the largest finite floats; reversed bounds swap.
DepthRange NormaliseDepths(float minDepth, float maxDepth);
// The fixture's collider when the fixture passes: triggers only when the
// settings let queries hit them, not the ignored collider, a layer inside
// the mask, a world z inside the depths.
Collider2D* PassesFilter(b2Fixture* fixture, int layerMask, const Collider2D* ignored, const DepthRange& depths);

// Where a cast from origin along direction for distance ends; an endless
// (or overflowing) distance reaches 100000 units.
struct CastReach
{
    Vector2f end{0.0f, 0.0f};
    bool infinite = false;
};
CastReach ComputeCastReach(const Vector2f& origin, const Vector2f& direction, float distance);
// Copies at most maxHits results; an endless cast's fractions become world
// units. The number copied.
int CopyCastHits(const std::vector<RaycastHit2D>& results, RaycastHit2D* hits, int maxHits, bool infinite);
