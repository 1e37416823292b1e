#pragma once
// Queries against the 2D world as the last step left it: ray casts (nearest
// first, one hit per collider), point overlaps (ascending world z) and 3D
// rays against the colliders' own z planes. Every query skips sensors when
// the settings say so, the ignored collider, colliders outside the layer
// mask and colliders outside the depth range. Main thread only.

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <vector>

class Collider2D;

struct RaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    Collider2D* collider = nullptr;
};

// Number of hits written (at most maxHits); an infinite distance gives
// fractions in world units.
int Raycast2D(const Vector2f& origin, const Vector2f& direction, int layerMask, const Collider2D* ignored,
              bool startInColliders, RaycastHit2D* hits, int maxHits, float distance, float minDepth,
              float maxDepth);
Collider2D* OverlapPoint2D(const Vector2f& point, int layerMask, const Collider2D* ignored, float minDepth,
                           float maxDepth);
int OverlapPointAll2D(const Vector2f& point, int layerMask, const Collider2D* ignored,
                      std::vector<Collider2D*>& results, float minDepth, float maxDepth);
int GetRayIntersectionAll2D(const Vector3f& origin, const Vector3f& direction, int layerMask,
                            const Collider2D* ignored, std::vector<RaycastHit2D>& results, float distance);
