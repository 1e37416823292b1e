#pragma once
// The filter every 2D query applies, shared by the query files of this
// folder only.

class b2Fixture;
class Collider2D;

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
