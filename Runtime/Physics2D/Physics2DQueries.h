#pragma once
// Queries against the 2D world as the last step left it: ray casts (nearest
// first, one hit per collider), point overlaps (ascending world z) and 3D
// rays against the colliders' own z planes. Every query skips sensors when
// the settings say so, the ignored collider, colliders outside the layer
// mask and colliders outside the depth range. Main thread only.

#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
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

// One circle cast of a batch: the value the batch does not read keeps the
// record's layout.
struct CircleCastSegment2D
{
    std::int32_t id;
    float startX, startY;
    float unused;
    float endX, endY;
    float z;
    float radius;
};

// One hit of a batch of circle casts. The position is pushed off the
// collider by the settings' penetration allowance.
struct CircleCastContact2D
{
    std::int32_t id;
    float position[3];
    float normal[2];
    float zero;
    std::int32_t colliderInstanceID;
    std::int32_t rigidbodyInstanceID;
};

// A segment tested against colliders; laid out like CircleCastContact2D.
struct ColliderSegmentTest2D
{
    std::int32_t unused0;
    float startX, startY;
    float unused1;
    float endX, endY;
    std::int32_t unused2, unused3;
    std::uint8_t hit;
};

// A circle of radius swept from origin along direction for distance: one
// hit per collider, nearest first, at most maxHits. A radius of 1e-4 or
// less finds nothing. With ignoreBody the ignored collider's whole body is
// passed over.
int CircleCast2D(const Vector2f& origin, const Vector2f& direction, int layerMask, const Collider2D* ignored,
                 bool ignoreBody, RaycastHit2D* hits, int maxHits, float radius, float distance, float minDepth,
                 float maxDepth);
// The batch behind IPhysics2D::CircleCastAll.
int CircleCastAll2D(const CircleCastSegment2D* segments, int segmentCount, CircleCastContact2D* out, int layerMask,
                    int limit);
int GetCollidersOfObjects2D(const int* instanceIDs, Collider2D** out, int count);
void TestSegmentsAgainstColliders2D(ColliderSegmentTest2D* segments, int segmentCount, Collider2D* const* colliders,
                                    int colliderCount);
